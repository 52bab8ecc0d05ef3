/*
 * Encodes menu pages into MPEG files through MenuVideo and reads them back with the FFmpeg-based
 * media helpers. This checks the stream count, frame size, sound format and GOP layout of the
 * packets. Other tests cover loading music from a generated WAV, the failure when the output
 * cannot be written, and a full MenuBuilder run for every layout. In that run each page is passed
 * through spumux, and the test requires a clean result. A global test environment provides the Qt
 * application that the tests rely on.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "QtAppEnvironment.h"
#include "common/media/MediaInput.h"
#include "lumevora/menus/MenuBuilder.h"
#include "lumevora/menus/MenuDocuments.h"
#include "lumevora/menus/MenuVideo.h"

namespace {

// Registering at static initialisation makes the environment set up before any test runs. The
// variable exists only to force that registration.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Discards the builder's log lines and progress steps so tests stay quiet.
class SilentProgress : public MenuProgress
{
public:
    void logLine(const QString &) override {}
    void step() override {}
};

struct VideoPackets
{
    int videoStreams = 0;
    int width = 0;
    int height = 0;
    QStringList sounds; ///< "codec rate" per sound stream
    QList<int> sizes;   ///< video packet sizes in order
    QList<bool> keys;   ///< key flags of those packets
};

// If the file cannot be opened, the result stays zeroed, so the callers' count checks fail instead
// of crashing. When several video streams exist, only the packets of the last one are recorded.
VideoPackets readPackets(const QString &file)
{
    VideoPackets r;
    QString error;
    media::InputFormatPtr in = media::openLocalInput(file, &error);
    if (!in)
        return r;
    int video = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters *par = in->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++r.videoStreams;
            video = int(i);
            r.width = par->width;
            r.height = par->height;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            r.sounds << QStringLiteral("%1 %2")
                            .arg(QString::fromUtf8(avcodec_get_name(par->codec_id)))
                            .arg(par->sample_rate);
        }
    }
    media::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == video) {
            r.sizes << packet->size;
            r.keys << bool(packet->flags & AV_PKT_FLAG_KEY);
        }
        // Unreferencing after each read lets the one allocated packet be reused for the whole
        // file.
        av_packet_unref(packet.get());
    }
    return r;
}

// A silent page is one closed GOP of the still (an intra picture, then
// pictures that repeat it) with silent AC-3 48 kHz sound.
TEST(MenuVideo, PageIsAHeldStillWithSilentAc3)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        VideoStandard standard;
        int height;
        int gop;
        int frames;
    };
    // In each case the page lasts exactly one GOP: 15 pictures for PAL and 18 for NTSC.
    for (const Case &c : {Case{VideoStandard::Pal, 576, 15, 15}, Case{VideoStandard::Ntsc, 480, 18, 18}}) {
        QImage page(MenuGeometry::frameSize(c.standard), QImage::Format_RGB32);
        // Every pixel value depends on its position, so the picture is not a flat fill.
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                page.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        MenuVideo::Request request;
        request.page = page;
        request.output = dir.path() + QStringLiteral("/m%1.mpg").arg(c.height);
        request.standard = c.standard;
        request.style.headerText = QStringLiteral("Holiday & more");
        QString error;
        ASSERT_TRUE(MenuVideo::encode(request, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();

        const VideoPackets p = readPackets(request.output);
        EXPECT_EQ(p.videoStreams, 1);
        EXPECT_EQ(p.width, 720);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.sounds, QStringList{QStringLiteral("ac3 48000")});
        ASSERT_EQ(p.sizes.size(), c.frames) << c.height;
        for (int i = 0; i < c.frames; ++i) {
            // Only the first picture of each GOP is a key picture. Each later GOP must repeat the
            // earlier one packet for packet. With a single GOP, as here, the size check never
            // runs.
            EXPECT_EQ(p.keys.at(i), i % c.gop == 0) << c.height << " picture " << i;
            if (i >= c.gop) {
                EXPECT_EQ(p.sizes.at(i), p.sizes.at(i - c.gop)) << c.height << " picture " << i;
            }
        }
    }
}

// A 48 kHz 16-bit stereo WAV of @p seconds of a loud square wave.
void writeWav(const QString &file, int seconds)
{
    // The square wave flips sign every 50 samples at ±20000, with the same value on both channels,
    // written little-endian.
    const quint32 frames = quint32(seconds) * 48000;
    QByteArray data;
    for (quint32 i = 0; i < frames; ++i) {
        const qint16 v = (i / 50) % 2 ? 20000 : -20000;
        for (int ch = 0; ch < 2; ++ch) {
            data.append(char(v & 0xff));
            data.append(char((v >> 8) & 0xff));
        }
    }
    const auto le32 = [](quint32 v) {
        const char bytes[] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
        return QByteArray(bytes, 4);
    };
    const auto le16 = [](quint16 v) {
        const char bytes[] = {char(v & 0xff), char(v >> 8)};
        return QByteArray(bytes, 2);
    };
    // Canonical 44-byte header: the RIFF size is 36 plus the data size, the format chunk is PCM
    // (1), with 2 channels, 48000 Hz, 192000 bytes per second, a 4-byte block and 16 bits.
    QByteArray wav = QByteArrayLiteral("RIFF") + le32(36 + quint32(data.size())) +
                     QByteArrayLiteral("WAVEfmt ") + le32(16) + le16(1) + le16(2) + le32(48000) +
                     le32(48000 * 4) + le16(4) + le16(16) + QByteArrayLiteral("data") +
                     le32(quint32(data.size())) + data;
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(wav);
}

// Music is faded in and out so the loop joins silently, and the page lasts as
// long as the music (in whole GOPs); a piece longer than a minute is cut there.
TEST(MenuVideo, MusicIsFadedAtTheLoopPointsAndSetsThePageLength)
{
    QTemporaryDir dir;
    const QString wav = dir.path() + QStringLiteral("/music.wav");
    writeWav(wav, 4);
    QString error;
    const QByteArray pcm = MenuVideo::loadMusic(wav, &error);
    // Four seconds of 16-bit stereo at 48 kHz is 4 * 48000 * 4 = 768000 bytes.
    ASSERT_EQ(pcm.size(), 4 * 48000 * 4) << error.toStdString();
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const auto peak = [&](int from, int to) {
        int p = 0;
        for (int i = from; i < to; ++i)
            p = qMax(p, qAbs(int(s[2 * i])));
        return p;
    };
    const int end = 4 * 48000;
    EXPECT_LT(peak(0, 480), 1000);                    // the first 10 ms, fading in
    EXPECT_GT(peak(48000, 49000), 19000);             // the middle at full strength
    EXPECT_LT(peak(end - 480, end), 1000);            // the last 10 ms, faded out
    // 36000 samples is 0.75 s before the end, where the level must be down to about half of 20000.
    EXPECT_LT(peak(end - 36000, end - 35000), 10500); // half way down 0.75 s before the end

    MenuVideo::Request request;
    request.page = QImage(720, 576, QImage::Format_RGB32);
    request.page.fill(Qt::darkBlue);
    request.standard = VideoStandard::Pal;
    request.output = dir.path() + QStringLiteral("/m1.mpg");
    request.music = std::make_shared<const QByteArray>(pcm);
    ASSERT_TRUE(MenuVideo::encode(request, &error)) << error.toStdString();
    const VideoPackets p = readPackets(request.output);
    EXPECT_EQ(p.sounds, QStringList{QStringLiteral("ac3 48000")});
    // Four seconds at 25 pictures per second is 100 pictures. One more makes 101, which is rounded
    // up to seven GOPs of 15, or 105.
    ASSERT_EQ(p.sizes.size(), 105); // four seconds and a picture, in GOPs of 15
    // Copies of one GOP: the packets repeat GOP after GOP.
    for (int i = 0; i < 105; ++i) {
        EXPECT_EQ(p.keys.at(i), i % 15 == 0) << "picture " << i;
        if (i >= 15) {
            EXPECT_EQ(p.sizes.at(i), p.sizes.at(i - 15)) << "picture " << i;
        }
    }

    const QString longWav = dir.path() + QStringLiteral("/long.wav");
    writeWav(longWav, MenuVideo::MaxMusicSeconds + 2);
    // A WAV two seconds over the limit is cut to exactly MaxMusicSeconds.
    EXPECT_EQ(MenuVideo::loadMusic(longWav).size(), qsizetype(MenuVideo::MaxMusicSeconds) * 48000 * 4);
    // A missing file gives empty sound and sets the error.
    EXPECT_TRUE(MenuVideo::loadMusic(dir.path() + QStringLiteral("/none.wav"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(MenuVideo, UnwritableOutputFailsAndLeavesNothing)
{
    QTemporaryDir dir;
    MenuVideo::Request request;
    request.page = QImage(720, 576, QImage::Format_RGB32);
    request.standard = VideoStandard::Pal;
    // The "missing" subfolder is never created, so the output cannot be opened.
    request.output = dir.path() + QStringLiteral("/missing/m1.mpg");
    QString error;
    EXPECT_FALSE(MenuVideo::encode(request, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(request.output));
}

// Every page of every layout the style allows goes through the subpicture
// multiplexer without a warning: buttons on even rows, highlights inside them,
// the "Play all" and "Back" buttons and the scene pages included.
TEST(MenuTools, SubpictureMultiplexerTakesEveryLayoutWithoutWarnings)
{
    // spumux is only looked for in /usr/bin. The test is skipped when it is not there.
    const QString spumux =
        QStandardPaths::findExecutable(QStringLiteral("spumux"), {QStringLiteral("/usr/bin")});
    if (spumux.isEmpty())
        GTEST_SKIP() << "spumux is not installed";
    for (const VideoStandard standard : {VideoStandard::Ntsc, VideoStandard::Pal}) {
        for (const int perPage : {4, 6, 8}) {
            const QString layout =
                QStringLiteral("%1 at %2 per page")
                    .arg(standard == VideoStandard::Ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL"))
                    .arg(perPage);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            MenuBuilder::Input in;
            // A full first page, a full middle one with both arrows, a last one partly filled.
            for (int i = 0; i < 3 * perPage - 1; ++i) {
                in.thumbnails << dir.path() + QStringLiteral("/none%1.bmp").arg(i);
                in.ready << dir.path() + QStringLiteral("/v%1.mpg").arg(i);
            }
            in.style.perPage = perPage;
            in.standard = standard;
            // The first title's scene pages: a full one and one with a single scene.
            QStringList points;
            // perPage+1 chapter points give the first title a full scene page and one with a
            // single scene, so the plan has 3 + 2 = 5 pages.
            for (int c = 0; c <= perPage; ++c)
                points << QStringLiteral("00:%1:00.00").arg(c, 2, 10, QLatin1Char('0'));
            in.chapters = {points.join(QLatin1Char(','))};
            in.workFolder = dir.path() + QStringLiteral("/work/");
            in.maskFolder = dir.path() + QStringLiteral("/masks/");
            in.dvdFolder = dir.path() + QStringLiteral("/dvd");
            ASSERT_TRUE(QDir().mkpath(in.workFolder) && QDir().mkpath(in.maskFolder));
            SilentProgress progress;
            MenuBuilder builder(in, progress);
            ASSERT_EQ(builder.pages(), 5);
            // The && chain stops at the first failing step, and error() then reports that step's
            // message.
            ASSERT_TRUE(builder.writeHighlightMasks() && builder.writeSelectMasks() &&
                        builder.writeSubpictureDescriptions() && builder.writeMenuVideos())
                << builder.error().toStdString();
            for (int page = 1; page <= builder.pages(); ++page) {
                QProcess mux;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                // spumux reads VIDEO_FORMAT to tell NTSC from PAL.
                env.insert(QStringLiteral("VIDEO_FORMAT"),
                           standard == VideoStandard::Ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
                mux.setProcessEnvironment(env);
                // spumux reads the page's video on standard input, writes the multiplexed menu to
                // standard output, and takes the subpicture description as its argument.
                mux.setStandardInputFile(MenuDocuments::menuVideoFile(in.workFolder, page));
                mux.setStandardOutputFile(MenuDocuments::muxedMenuFile(in.workFolder, page));
                mux.start(spumux, {MenuDocuments::subpictureFile(in.workFolder, page)});
                ASSERT_TRUE(mux.waitForFinished(60000));
                const QString said = QString::fromLocal8Bit(mux.readAllStandardError());
                EXPECT_EQ(mux.exitCode(), 0) << layout.toStdString() << " page " << page << "\n"
                                             << said.toStdString();
                EXPECT_FALSE(said.contains(QLatin1String("WARN")))
                    << layout.toStdString() << " page " << page << "\n"
                    << said.toStdString();
                EXPECT_FALSE(said.contains(QLatin1String("ERR")))
                    << layout.toStdString() << " page " << page << "\n"
                    << said.toStdString();
                // Each page must get exactly one subpicture, with none skipped.
                EXPECT_TRUE(said.contains(QLatin1String("1 subtitles added, 0 subtitles skipped")))
                    << layout.toStdString() << " page " << page << "\n"
                    << said.toStdString();
            }
        }
    }
}

} // namespace
