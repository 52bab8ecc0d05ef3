/*
 * Checks the media layer against real files made by the ffmpeg program: which input names count as
 * protocols, that opening and reading touch only local files, how decoding tells damaged packets
 * from real errors, that frames of any width become images, and the DVD disc settings and
 * B-picture decision. A loopback Listener counts connections, so a test can show that nothing was
 * fetched. makeFile runs ffmpeg to completion and fails the running test on a non-zero exit. Each
 * test builds its own inputs and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "common/media/DvdVideo.h"
#include "common/media/MediaCodec.h"
#include "common/media/MediaImage.h"
#include "common/media/MediaInput.h"
#include "common/media/PcmDecoder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// A listening socket that counts who connects: nothing may fetch from it.
class Listener
{
public:
    // Binds to loopback on a port the system chooses, then accepts and drops every connection on
    // its own thread until destroyed.
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero from value-initialisation, so bind picks a free one; getsockname
        // then reads back which one was given.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 8);
        // Connections are accepted and closed at once, so that a fetch fails fast
        // instead of waiting for an answer.
        m_thread = std::thread([this] {
            // The 50 ms poll timeout bounds how long the thread takes to notice m_stop, so the
            // destructor's join returns within about that time.
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0) {
                    const int c = ::accept(m_fd, nullptr, nullptr);
                    if (c >= 0) {
                        // The counter is atomic because the test thread reads it through
                        // connections() while this thread increments it.
                        ++m_connections;
                        ::close(c);
                    }
                }
            }
        });
    }
    // The thread is stopped and joined before the socket is closed, so it never polls or accepts
    // on a closed descriptor.
    ~Listener()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// Runs ffmpeg synchronously with -y so an existing output is overwritten; the output path goes
// last, after the caller's arguments. The wait is capped at 60 seconds. EXPECT rather than ASSERT
// lets it still return the path, so later steps fail on their own with their own message.
QString makeFile(const QString &file, const QStringList &ffmpegArgs)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-y")} +
                ffmpegArgs + QStringList{file});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << qPrintable(QString::fromLocal8Bit(p.readAllStandardError()));
    return file;
}

TEST(MediaInput, ProtocolNamesAreRecognised)
{
    struct Case
    {
        const char *name;
        bool protocol;
    };
    // Names with a scheme or a protocol prefix count as protocols; plain absolute or relative
    // paths do not, even with a colon inside or shell characters.
    const Case cases[] = {
        {"http://example.com/a.mp4", true},
        {"https://example.com/a.mp4", true},
        {"concat:a.mpg|b.mpg", true},
        {"subfile,,start,0,end,100,,:/etc/passwd", true},
        {"file:/tmp/a.mp4", true},
        {"/tmp/a.mp4", false},
        {"/tmp/with:colon.mp4", false},
        {"relative/clip.mp4", false},
        {"x;touch pwned;|", false},
        {"C:/videos/a.mp4", false}, // a drive letter, as FFmpeg reads it too
    };
    for (const Case &c : cases)
        EXPECT_EQ(media::isProtocolName(QString::fromUtf8(c.name)), c.protocol) << c.name;
}

// Every refused or accepted input is opened and read while the Listener runs, and at the end its
// count must still be zero.
TEST(MediaInput, OnlyLocalFilesAreOpenedAndNothingIsFetched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Listener server;
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    // A one-second 64x48 MPEG-2 transport stream serves as a real local segment for the concat,
    // subfile and playlist cases.
    const QString segment = makeFile(dir.filePath(QStringLiteral("seg.ts")),
                                     {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("testsrc=size=64x48:rate=25:duration=1"),
                                      QStringLiteral("-c:v"), QStringLiteral("mpeg2video")});
    // A local playlist whose pieces lie on the network, and one that stays local.
    auto playlist = [&](const QString &name, const QString &entry) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // A minimal HLS playlist with one one-second entry; the entry is either a URL on the
        // Listener or a name relative to the playlist's own folder.
        f.write(QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n%1\n#EXT-X-ENDLIST\n")
                    .arg(entry)
                    .toUtf8());
        return f.fileName();
    };
    const QString remote = playlist(QStringLiteral("remote.m3u8"), base + QStringLiteral("seg.ts"));
    const QString local = playlist(QStringLiteral("local.m3u8"), QStringLiteral("seg.ts"));

    struct Case
    {
        QString name;
        bool opens;
        const char *message; ///< part of the error when refused
    };
    // An empty message always matches contains(), so for the remote playlist only the refusal is
    // checked. That playlist is itself a local file, so its refusal must come from its network
    // segment.
    const Case cases[] = {
        {base + QStringLiteral("clip.mp4"), false, "not a local file"},
        {QStringLiteral("concat:") + segment + QLatin1Char('|') + segment, false, "not a local file"},
        {QStringLiteral("subfile,,start,0,end,188,,:") + segment, false, "not a local file"},
        {remote, false, ""},
        {segment, true, ""},
        {local, true, ""},
    };
    for (const Case &c : cases) {
        QString error;
        media::InputFormatPtr input = media::openLocalInput(c.name, &error);
        // An opened input is read to the end, so a segment fetched only on demand would still show
        // up as a connection.
        if (input) {
            // Reading on must not reach the network either.
            AVPacket *packet = av_packet_alloc();
            while (av_read_frame(input.get(), packet) >= 0)
                av_packet_unref(packet);
            av_packet_free(&packet);
        }
        EXPECT_EQ(bool(input), c.opens) << qPrintable(c.name) << " " << qPrintable(error);
        if (!c.opens) {
            EXPECT_TRUE(error.contains(QLatin1String(c.message))) << qPrintable(error);
        }
    }
    // The music of a slideshow goes through the same door.
    media::PcmDecoder decoder(44100);
    EXPECT_FALSE(decoder.openFile(base + QStringLiteral("song.mp3")));
    EXPECT_TRUE(decoder.errorText().contains(QStringLiteral("not a local file")));
    EXPECT_EQ(server.connections(), 0);
}

// Feeds a PNG decoder a good picture, a damaged one and a good one again. The damaged one must be
// skipped and counted, not returned as an error. An unopened decoder must return its error without
// being counted as damage.
TEST(MediaCodec, DamagedPacketsAreSkippedAndCountedRealErrorsReported)
{
    QImage picture(33, 17, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));

    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    ASSERT_NE(codec, nullptr);
    media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    ASSERT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);
    media::FramePtr frame(av_frame_alloc());
    media::PacketPtr packet(av_packet_alloc());
    media::DecodeStats stats;
    QList<QSize> sizes;
    // The sink records each delivered frame's size and returns 0 so decoding goes on.
    const media::FrameSink sink = [&](AVFrame *f) {
        sizes << QSize(f->width, f->height);
        return 0;
    };
    // The 8 signature bytes plus 25 bytes of text make the 33 given, so the packet looks like a
    // PNG but holds no picture.
    const QByteArray garbage("\x89PNG\r\n\x1a\nthis is no picture at all", 33);
    for (const QByteArray &bytes : {png, garbage, png}) {
        ASSERT_EQ(av_new_packet(packet.get(), int(bytes.size())), 0);
        memcpy(packet->data, bytes.constData(), size_t(bytes.size()));
        // All three calls return 0: the damaged packet adds to damagedPackets instead of failing
        // the loop.
        EXPECT_EQ(media::decodePacket(decoder.get(), packet.get(), frame.get(), sink, &stats), 0);
        av_packet_unref(packet.get());
    }
    // A null packet drains the decoder. After that both good pictures have reached the sink: two
    // frames, one damaged packet.
    EXPECT_EQ(media::decodePacket(decoder.get(), nullptr, frame.get(), sink, &stats), 0);
    EXPECT_EQ(sizes, (QList<QSize>{QSize(33, 17), QSize(33, 17)}));
    EXPECT_EQ(stats.damagedPackets, 1);
    EXPECT_EQ(stats.frames, 2);

    // A decoder that was never opened is our fault, not the file's: reported.
    media::CodecContextPtr closed(avcodec_alloc_context3(codec));
    ASSERT_EQ(av_new_packet(packet.get(), int(png.size())), 0);
    memcpy(packet->data, png.constData(), size_t(png.size()));
    media::DecodeStats none;
    EXPECT_EQ(media::decodePacket(closed.get(), packet.get(), frame.get(), sink, &none), AVERROR(EINVAL));
    EXPECT_EQ(none.damagedPackets, 0);
}

// Scaled pictures go through a padded buffer: every width, odd or not, gives
// the right picture and writes nothing outside it.
TEST(MediaImage, FramesOfAnyWidthBecomeImages)
{
    // The sizes cover portrait, square and landscape frames, odd widths such as 17, and the
    // single-pixel frame.
    for (const QSize size :
         {QSize(1080, 1920), QSize(1080, 1080), QSize(1000, 562), QSize(17, 9), QSize(1, 1)}) {
        media::FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = size.width();
        frame->height = size.height();
        ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        // A grey picture (Y 128, no colour).
        for (int plane = 0; plane < 3; ++plane) {
            // The 4:2:0 chroma planes have half the rows, rounded up: a height of 9 gives 5 chroma
            // rows.
            const int h = plane ? (size.height() + 1) / 2 : size.height();
            // Each row is filled across its whole linesize, padding included, so no uninitialised
            // byte can leak into the scaled result.
            for (int y = 0; y < h; ++y)
                memset(frame->data[plane] + y * frame->linesize[plane], 128, size_t(frame->linesize[plane]));
        }
        QString error;
        const QImage image = media::frameToImage(frame.get(), &error);
        ASSERT_FALSE(image.isNull()) << qPrintable(error);
        EXPECT_EQ(image.size(), size);
        // The bottom-right pixel is the last one the conversion writes, so a wrong stride or width
        // shows here first. The test expects about 130, within 4, for Y 128.
        const QColor last = image.pixelColor(size.width() - 1, size.height() - 1);
        EXPECT_NEAR(last.red(), 130, 4) << size.width() << "x" << size.height();
        // Equal red and blue show that the neutral chroma stayed neutral.
        EXPECT_EQ(last.red(), last.blue());
    }
}

// Both standards share width 720, the buffer size and the maximum rate. PAL gives 576 lines and a
// GOP of 15, NTSC 480 lines and 18, and each of the four standard and widescreen pairs has its own
// sample aspect.
TEST(DvdVideo, DiscSettingsOfBothStandards)
{
    struct Case
    {
        bool ntsc;
        bool wide;
        int height;
        AVRational sar;
        int gop;
    };
    const Case cases[] = {
        {false, false, 576, {16, 15}, 15},
        {false, true, 576, {64, 45}, 15},
        {true, false, 480, {8, 9}, 18},
        {true, true, 480, {32, 27}, 18},
    };
    for (const Case &c : cases) {
        const media::dvd::VideoSettings s = media::dvd::discVideo(c.ntsc, c.wide);
        EXPECT_EQ(s.width, 720);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(av_cmp_q(s.sampleAspect, c.sar), 0) << s.sampleAspect.num << "/" << s.sampleAspect.den;
        // The GOP size is derived from the frame rate alone, so the expected 15 and 18 follow from
        // the standard.
        EXPECT_EQ(media::dvd::gopSize(s.rate), c.gop);
        EXPECT_EQ(s.bufferBits, 1835008);
        EXPECT_EQ(s.maxRate, 9000000);
    }
}

// The first-pass statistics say how many macroblocks of each P picture were
// coded on their own; grain that changes every picture shows as many of them.
TEST(DvdVideo, BPicturesOnlyWherePicturesPredict)
{
    // One line of the encoder's pass log, as it writes them.
    const auto picture = [](int type, int intra) {
        return QStringLiteral("in:0 out:0 type:%1 q:236 itex:6777 ptex:361511 mv:3 misc:1 fcode:1 bcode:1 "
                              "mc-var:25668 var:422557 icount:%2 skipcount:0 hbits:40;\n")
            .arg(type)
            .arg(intra)
            .toLatin1();
    };
    const auto log = [&](std::initializer_list<int> intraOfP) {
        QByteArray text = picture(1, 1620); // the I picture: every macroblock, and no evidence
        for (int intra : intraOfP)
            text += picture(2, intra);
        return text;
    };
    struct Case
    {
        const char *what;
        QByteArray passLog;
        int height;
        bool predict;
    };
    const Case cases[] = {
        {"nothing measured", {}, 576, true},
        {"an I picture only", log({}), 576, true},
        {"a pan: everything predicted", log({0, 0, 0, 0, 0}), 576, true},
        {"a camera: a few new objects", log({6, 17, 27, 1, 9}), 576, true},
        {"grain", log({14, 254, 310, 419, 1132}), 576, false},
        {"a scene change among still pictures", log({0, 2, 1620, 1, 0}), 576, true},
        {"at the limit (PAL: 162 of 1620)", log({162, 162, 162}), 576, true},
        {"over the limit", log({163, 163, 163}), 576, false},
        {"NTSC has 1350 macroblocks: 150 is over", log({150, 150, 150}), 480, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(media::dvd::picturesPredictWell(c.passLog, 720, c.height), c.predict) << c.what;
}

} // namespace
