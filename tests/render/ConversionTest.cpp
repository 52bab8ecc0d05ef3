/*
 * End-to-end tests of slideshow conversion. ConversionJob renders a Slideshow of generated
 * pictures, WAV tones, encoded music or generated clips into MPEG or MP4 files, which MediaProbe
 * and PcmDecoder decode again so that size, frame rate, display shape, length, captions, motion
 * and sound levels can be measured. The Conversion fixture keeps one GUI application for the
 * suite, since captions need fonts, and gives each test a temporary folder with two pictures and 8
 * s of music. Other tests start the built executable through runPictavio and check its exit code,
 * stderr and the files it leaves, such as hidden ".part" files after a failure, a cancel, a kill
 * or a signal.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include "QtPrinters.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "MediaProbe.h"
#include "Mp4Boxes.h"
#include "Mp4Rotation.h"
#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/project/ProjectReader.h"
#include "pictavio/project/ProjectWriter.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/render/CaptionOverlay.h"
#include "pictavio/render/ConversionJob.h"
#include "pictavio/render/FrameRenderer.h"
#include "pictavio/render/PanZoom.h"
#include "pictavio/render/SlideshowJob.h"
#include "common/media/PcmDecoder.h"
#include "common/platform/TimeText.h"

namespace {
// Writes a 16-bit stereo PCM WAV at 44.1 kHz that holds a sine tone of amplitude 2000 in both
// channels, and returns the path.
QString writeWav(const QString &path, double seconds, double hz = 330.0)
{
    const int rate = 44100;
    // The frame count is truncated: 8 s gives 352800 frames, which is 1411200 data bytes at 4
    // bytes a frame.
    const quint32 frames = quint32(seconds * rate);
    QByteArray data;
    auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            data.append(char((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&](quint16 v) {
        data.append(char(v & 0xff));
        data.append(char(v >> 8));
    };
    data.append("RIFF");
    // The RIFF size counts the 36 header bytes that follow this field plus the data.
    put32(36 + frames * 4);
    data.append("WAVEfmt ");
    put32(16);
    // PCM format 1, 2 channels, the byte rate (rate * 4), a block of 4 bytes and 16 bits a sample,
    // all little-endian through put16 and put32.
    put16(1);
    put16(2);
    put32(rate);
    put32(rate * 4);
    put16(4);
    put16(16);
    data.append("data");
    put32(frames * 4);
    for (quint32 i = 0; i < frames; ++i) {
        // Converting through qint16 first keeps the two's complement bits of negative samples when
        // they are stored as unsigned.
        const quint16 v = quint16(qint16(2000 * std::sin(2 * M_PI * hz * i / rate)));
        put16(v);
        put16(v);
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

class Conversion : public ::testing::Test
{
protected:
    // Captions are drawn with fonts, which need a GUI application.
    static void SetUpTestSuite()
    {
        // Static, because the application keeps argc and argv for its whole lifetime.
        static int argc = 1;
        static char name[] = "pvconvert_tests";
        static char *argv[] = {name, nullptr};
        // Created only when no application exists yet, so an application made elsewhere is used
        // and is not replaced.
        if (!QGuiApplication::instance())
            app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Gone before static destruction, which runs too late for the platform plugin.
    static void TearDownTestSuite() { app.reset(); }
    static inline std::unique_ptr<QGuiApplication> app;

    // a.jpg is 320 x 240 with a yellow left half and a blue right half, b.png is 300 x 300 and
    // black, and music.wav lasts 8 s, longer than the two pictures.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(qRgb(40, 90, 200));
        // The temporary painter is destroyed at the end of the statement, so its drawing is
        // finished before the image is saved.
        QPainter(&image).fillRect(0, 0, 160, 240, QColor(220, 200, 40));
        pictureA = dir.filePath(QStringLiteral("a.jpg"));
        image.save(pictureA, "JPG", 95);
        QImage dark(300, 300, QImage::Format_RGB32);
        dark.fill(qRgb(0, 0, 0));
        pictureB = dir.filePath(QStringLiteral("b.png"));
        dark.save(pictureB);
        music = writeWav(dir.filePath(QStringLiteral("music.wav")), 8.0);
    }

    // Entries hold file, info, effect, transition, interval and caption. A shows a 1 s transition
    // and then 2 s still, B 1 s and 1 s, so the pictures last 5 s against 8 s of music.
    Slideshow twoPictures()
    {
        Slideshow show;
        show.pictures.append(PictureList::Entry{
            pictureA, {}, QStringLiteral("118"), QStringLiteral("1"), QStringLiteral("2"), {}});
        show.pictures.append(PictureList::Entry{
            pictureB, {}, QStringLiteral("61"), QStringLiteral("1"), QStringLiteral("1"), {}});
        show.audio.append(AudioTrack::probe(music));
        return show;
    }

    // Only the kind and the output file are set; every other setting keeps its default.
    ConversionSettings settings(int kind, const QString &output)
    {
        ConversionSettings s;
        s.kind = kind;
        s.outputFile = output;
        return s;
    }

    QTemporaryDir dir;
    QString pictureA, pictureB, music;
};
} // namespace

TEST_F(Conversion, DecodedOutputMatchesTheKindAndTheTimeline)
{
    struct Case
    {
        int kind;
        int width, height;
        double fps;
        int sampleRate;
    };
    // Kind 4 must give 720 x 576 at 25 frames a second with 48 kHz sound, and kind 3 must give 352
    // x 240 at 30000/1001 with 44.1 kHz sound.
    const Case cases[] = {
        {4, 720, 576, 25.0, 48000},
        {3, 352, 240, 30000.0 / 1001.0, 44100},
    };
    const Slideshow show = twoPictures();
    for (const Case &c : cases) {
        const QString output = dir.filePath(QStringLiteral("show%1.mpg").arg(c.kind));
        ConversionJob job(show, settings(c.kind, output));
        QList<int> percents;
        job.onProgress = [&](int p) { percents.append(p); };
        int frames = 0;
        job.onFrame = [&](const QImage &frame, bool) {
            EXPECT_EQ(frame.size(), QSize(c.width, c.height));
            ++frames;
        };
        const ConversionJob::Result result = job.run();
        // onFrame is called once for each frame the job renders, so its count must equal the job's
        // total.
        EXPECT_EQ(frames, result.totalFrames);
        // Each picture is its 1 s transition at 25 or 29 frames plus a single frame for its still,
        // however long the still is held: 2 * (25 + 1) = 52 for kind 4 and 2 * (29 + 1) = 60 for
        // kind 3.
        EXPECT_EQ(result.totalFrames, 2 * (1 * (c.kind == 4 ? 25 : 29) + 1));
        ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
        EXPECT_EQ(result.message, QStringLiteral("Conversion completed."));
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.last(), 100);

        const MediaFacts facts = MediaProbe::probe(output);
        ASSERT_TRUE(facts.hasVideo && facts.hasAudio);
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_NEAR(facts.frameRate, c.fps, 0.01);
        EXPECT_NEAR(facts.displayAspect, 4.0 / 3.0, 0.01);
        EXPECT_EQ(facts.sampleRate, c.sampleRate);
        // (1 + 2) + (1 + 1) seconds, and the longer music is cut with the pictures.
        // NTSC counts 29 frames a second while the encoder runs at 29.97, as
        // the renderer always has: the first transition runs a little short.
        const double expected = c.kind == 4 ? 5.0 : 5.0 - 26.0 / 29.0 + 26.0 / (30000.0 / 1001.0);
        // For kind 3, 5 - 26/29 + 26/29.97 is about 4.971 s; one frame period of tolerance is
        // allowed.
        EXPECT_NEAR(facts.videoDuration, expected, 1.0 / c.fps + 1e-6) << c.kind;
        // Well under the 8 s of music, so the music ends with the pictures.
        EXPECT_LT(facts.duration, expected + 0.2);
    }
}

TEST_F(Conversion, KeepAudioRunsOnAndAspectIsPassed)
{
    const Slideshow show = twoPictures();
    ConversionSettings s = settings(4, dir.filePath(QStringLiteral("long.mpg")));
    // The pictures last 5 s, so with this off the output takes the 8 s length of the music; aspect
    // 3 must give a 16:9 display.
    s.stopWhenPicturesEnd = false;
    s.aspect = 3;
    const ConversionJob::Result result = ConversionJob(show, s).run();
    ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
    const MediaFacts facts = MediaProbe::probe(s.outputFile);
    EXPECT_NEAR(facts.duration, 8.0, 0.3);
    EXPECT_NEAR(facts.displayAspect, 16.0 / 9.0, 0.01);
}

TEST_F(Conversion, PicturesKeepTheirShapeOnTheDisplayOfEveryKind)
{
    // A round disc on grey must come out round once the file's own pixel
    // shape is applied, as a player shows it.
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(qRgb(90, 90, 90));
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(400, 300), 250, 250);
    }
    const QString disc = dir.filePath(QStringLiteral("disc.jpg"));
    ASSERT_TRUE(photo.save(disc, "JPG", 95));
    Slideshow show;
    show.pictures.append(
        PictureList::Entry{disc, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), {}});
    show.audio.append(AudioTrack::probe(music));

    struct Case
    {
        int kind;
        int aspect;
        double displayAspect;
    };
    // The display shape each kind and aspect number must give: 3 gives 16:9, 2 gives 4:3, 4 gives
    // 2.21 and 1 gives 720/576.
    const Case cases[] = {
        {4, 3, 16.0 / 9.0},    {1, 3, 16.0 / 9.0}, {1, 2, 4.0 / 3.0},  {4, 2, 4.0 / 3.0},
        {5, 2, 4.0 / 3.0},     {3, 2, 4.0 / 3.0},  {6, 3, 16.0 / 9.0}, {2, 4, 2.21},
        {4, 1, 720.0 / 576.0}, {8, 3, 16.0 / 9.0}, // MP4: square pixels whatever the aspect list says
    };
    // The bounding rectangle of every pixel brighter than the threshold; empty when there is none.
    auto box = [](const QImage &frame, int threshold) {
        QRect found;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (qGray(frame.pixel(x, y)) > threshold)
                    found |= QRect(x, y, 1, 1);
        return found;
    };
    for (const Case &c : cases) {
        const QString name = QStringLiteral("kind %1 aspect %2").arg(c.kind).arg(c.aspect);
        ConversionSettings s = settings(
            c.kind,
            dir.filePath(
                QStringLiteral("shape%1%2.%3").arg(c.kind).arg(c.aspect).arg(c.kind >= 7 ? "mp4" : "mpg")));
        s.aspect = c.aspect;
        const ConversionJob::Result result = ConversionJob(show, s).run();
        ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << name.toStdString();
        const MediaFacts facts = MediaProbe::probe(s.outputFile);
        // MPEG-1 stores the pixel shape as the nearest of a few table values.
        EXPECT_NEAR(facts.displayAspect, c.displayAspect, 0.04 * c.displayAspect) << name.toStdString();
        // The shape of one pixel on the display: for kind 4 at 16:9 it is 16/9 * 576 / 720, about
        // 1.42.
        const double pixel = facts.displayAspect * facts.height / facts.width;
        const QImage frame = MediaProbe::frameAt(s.outputFile, 0.5);
        ASSERT_FALSE(frame.isNull()) << name.toStdString();
        // Above 180 only the white disc is found; above 50 also the grey of the photo, which sets
        // it apart from the black bars around it.
        const QRect round = box(frame, 180);
        const QRect shown = box(frame, 50);
        EXPECT_NEAR(round.width() * pixel / round.height(), 1.0, 0.04) << name.toStdString();
        // The photo's whole area must keep its 800 x 600 shape of 4:3 on the display.
        EXPECT_NEAR(shown.width() * pixel / shown.height(), 4.0 / 3.0, 0.05) << name.toStdString();
        if (c.kind == 4 && c.aspect == 3) {
            // A 4:3 picture on a 16:9 display fills 3/4 of the width: 720 * 0.75 = 540 stored
            // pixels.
            EXPECT_NEAR(shown.width(), 540, 4);
        }
    }
}

TEST_F(Conversion, CaptionIsDrawnOnTheFrames)
{
    Slideshow show;
    global_font font;
    font.text = QStringLiteral("WWWWWW");
    font.size = 36;
    font.color = 0xffffff;
    font.shadowColor = 0;
    // The first black picture carries a white caption without shadow, the second none; each holds
    // for 2 s with no transition, so 1.0 s falls in the first and 3.0 s in the second.
    show.pictures.append(PictureList::Entry{pictureB,
                                            {},
                                            QStringLiteral("0"),
                                            QStringLiteral("0"),
                                            QStringLiteral("2"),
                                            CaptionRecord::format(font)});
    show.pictures.append(
        PictureList::Entry{pictureB, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), {}});
    show.audio.append(AudioTrack::probe(music));
    const QString output = dir.filePath(QStringLiteral("caption.mpg"));
    ASSERT_EQ(ConversionJob(show, settings(4, output)).run().outcome, ConversionJob::Outcome::Completed);

    auto brightPixels = [](const QImage &frame) {
        int bright = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                bright += qGray(frame.pixel(x, y)) > 160;
        return bright;
    };
    const QImage captioned = MediaProbe::frameAt(output, 1.0);
    const QImage plain = MediaProbe::frameAt(output, 3.0);
    ASSERT_FALSE(captioned.isNull());
    ASSERT_FALSE(plain.isNull());
    EXPECT_GT(brightPixels(captioned), 500);
    // The frames are black, so almost all bright pixels in the first come from the caption.
    EXPECT_LT(brightPixels(plain), 20); // the default caption has no text
    // At the bottom, inside the area a TV shows.
    QRect ink;
    for (int y = 0; y < captioned.height(); ++y)
        for (int x = 0; x < captioned.width(); ++x)
            if (qGray(captioned.pixel(x, y)) > 160)
                ink |= QRect(x, y, 1, 1);
    // The caption's ink must lie within the title-safe area, with 3 pixels allowed for encoding
    // blur at its edge.
    EXPECT_TRUE(CaptionOverlay::safeArea(captioned.size()).adjusted(-3, -3, 3, 3).contains(ink));
    EXPECT_GT(ink.top(), captioned.height() / 2);
}

// Every caption stays whole inside the title-safe area, on every frame size
// and pixel shape, wherever it is placed: its ink is measured on the frame.
TEST_F(Conversion, CaptionsStayWholeInsideTheSafeArea)
{
    // A long sentence that must wrap, one long word with no blank to break at, and a short word.
    const QString texts[] = {
        QStringLiteral("Grandma's 80th birthday in the garden, with all the family around the big table "
                       "and the cake"),
        QStringLiteral("Supercalifragilisticexpialidocious-and-then-some-more-letters-in-one-word"),
        QStringLiteral("Hi"),
    };
    struct Frame
    {
        int kind;
        int aspect;
    };
    const Frame frames[] = {{4, 2}, {4, 3}, {1, 3}, {5, 2}, {3, 2}, {7, 3}};
    for (const Frame &f : frames) {
        // Kinds 7 and above are MP4 outputs and are built for 25 frames a second; the others come
        // from the numbered list.
        const OutputKind k = f.kind >= 7 ? *OutputKind::mp4Kind(f.kind, 25) : *OutputKind::byNumber(f.kind);
        const QSize size(k.width, k.height);
        const QRect safe = CaptionOverlay::safeArea(size);
        // The safe area is inset by 10% of each side: for 720 x 576 it is QRect(72, 58, 576, 460),
        // since 57.6 rounds to 58.
        EXPECT_EQ(safe, QRect(qRound(k.width * 0.1), qRound(k.height * 0.1),
                              k.width - 2 * qRound(k.width * 0.1), k.height - 2 * qRound(k.height * 0.1)));
        for (const QString &text : texts)
            for (CaptionPosition position :
                 {CaptionPosition::Top, CaptionPosition::Centre, CaptionPosition::Bottom}) {
                const std::string name = QStringLiteral("kind %1 aspect %2 \"%3\" at %4")
                                             .arg(f.kind)
                                             .arg(f.aspect)
                                             .arg(text.left(12))
                                             .arg(int(position))
                                             .toStdString();
                global_font font;
                font.text = text;
                font.size = 36;
                font.color = 0xffffff;
                font.shadowX = font.shadowY = 3;
                font.shadowColor = 0x808080;
                font.position = position;
                const CaptionOverlay::Layout place =
                    CaptionOverlay::layout(font, size, k.captionScale(), k.pixelAspect(f.aspect));
                // Nothing cut or dropped: the lines hold every letter of the text.
                EXPECT_EQ(place.lines.join(QString()).remove(QLatin1Char(' ')),
                          QString(text).remove(QLatin1Char(' ')))
                    << name;
                EXPECT_LE(place.lines.size(), 3) << name;
                EXPECT_TRUE(safe.contains(place.box)) << name;

                // The caption is drawn on black with a grey shadow, so a threshold of 20 takes the
                // shadow into the measured ink as well.
                QImage frame(size, QImage::Format_RGB32);
                frame.fill(Qt::black);
                ASSERT_TRUE(CaptionOverlay::draw(&frame, CaptionRecord::format(font), k.captionScale(),
                                                 k.pixelAspect(f.aspect)));
                QRect ink;
                for (int y = 0; y < frame.height(); ++y)
                    for (int x = 0; x < frame.width(); ++x)
                        if (qGray(frame.pixel(x, y)) > 20)
                            ink |= QRect(x, y, 1, 1);
                ASSERT_FALSE(ink.isEmpty()) << name;
                EXPECT_TRUE(safe.contains(ink)) << name << " ink " << ink.x() << "," << ink.y() << " "
                                                << ink.width() << "x" << ink.height();
                // The centre of the ink must lie in the bottom third, the top third, or within a
                // sixth of the height around the middle, as the position says.
                const int middle = ink.center().y();
                if (position == CaptionPosition::Bottom) {
                    EXPECT_GT(middle, safe.top() + safe.height() * 2 / 3) << name;
                } else if (position == CaptionPosition::Top) {
                    EXPECT_LT(middle, safe.top() + safe.height() / 3) << name;
                } else {
                    EXPECT_NEAR(middle, safe.center().y(), safe.height() / 6) << name;
                }
                // Centred across the area.
                EXPECT_NEAR(ink.center().x(), safe.center().x(), 6) << name;
            }
    }
    // Scaled with the frame: a VCD's caption is half as tall as a DVD's.
    global_font font;
    font.text = QStringLiteral("Hi");
    font.size = 36;
    // The caption box height as a share of the frame's height, so outputs of different heights can
    // be compared.
    const auto height = [&](int kind) {
        const OutputKind k = *OutputKind::byNumber(kind);
        const CaptionOverlay::Layout place =
            CaptionOverlay::layout(font, QSize(k.width, k.height), k.captionScale());
        return double(place.box.height()) / k.height;
    };
    // A caption takes the same share of the picture's height on kind 6 as on kind 4.
    EXPECT_NEAR(height(6), height(4), 0.01);
}

// The photos and music people have today, all in one show: WebP and JPEG
// under either extension, and AAC (.m4a), FLAC, Vorbis and Opus music.
TEST_F(Conversion, PhotoAndMusicFormatsOfTodayInOneShow)
{
    struct Photo
    {
        const char *name;
        const char *format;
        QRgb color;
    };
    // WebP, JPEG under a lower-case .jpeg name and JPEG under an upper-case .JPG name, each in its
    // own colour so the frames can tell them apart.
    const Photo photos[] = {
        {"red.webp", "webp", qRgb(220, 30, 30)},
        {"green.jpeg", "jpeg", qRgb(30, 200, 30)},
        {"blue.JPG", "jpeg", qRgb(30, 30, 220)},
    };
    Slideshow show;
    for (const Photo &p : photos) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(p.color);
        const QString file = dir.filePath(QString::fromLatin1(p.name));
        ASSERT_TRUE(image.save(file, p.format, 90)) << p.name;
        show.pictures.append(
            PictureList::Entry{file, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), {}});
    }
    struct Music
    {
        const char *name;
        const char *encoder;
        const char *container;
    };
    // Each track is written as a 2 s tone with the given encoder and container.
    const Music tracks[] = {
        {"tune.m4a", "aac", "ipod"},
        {"tune.flac", "flac", "flac"},
        {"tune.ogg", "libvorbis", "ogg"},
        {"tune.opus", "libopus", "ogg"},
    };
    for (const Music &m : tracks) {
        const QString file = dir.filePath(QString::fromLatin1(m.name));
        ASSERT_TRUE(MediaProbe::writeTone(file, m.encoder, m.container, 2.0)) << m.name;
        const AudioTrack track = AudioTrack::probe(file);
        EXPECT_EQ(track.seconds.value_or(-1), 2) << m.name;
        show.audio.append(track);
    }
    // Saved and opened again: every picture and track is recognised and kept.
    const QString project = dir.filePath(QStringLiteral("today.psp"));
    // An empty string from the writer means the project was written.
    ASSERT_EQ(ProjectWriter::write(show, project), QString());
    Slideshow opened;
    const ProjectReader::Result read = ProjectReader::read(project, opened);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    // The reader leaves out none of the entries: every picture and track is recognised.
    EXPECT_EQ(read.dropped, 0);
    ASSERT_EQ(opened.pictures.count(), 3);
    ASSERT_EQ(opened.audio.size(), 4);

    ConversionSettings s = settings(6, dir.filePath(QStringLiteral("today.mpg")));
    s.stopWhenPicturesEnd = false; // all the music plays
    const ConversionJob::Result result = ConversionJob(opened, s).run();
    ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
    const MediaFacts facts = MediaProbe::probe(s.outputFile);
    EXPECT_TRUE(facts.hasAudio);
    // Four tracks of 2 s give 8 s, though the pictures last only 3 s.
    EXPECT_NEAR(facts.duration, 8.0, 0.4);
    for (int i = 0; i < 3; ++i) {
        // The pictures follow each other with no transition and last 1 s each, so 0.5, 1.5 and 2.5
        // s each show one of them.
        const QImage frame = MediaProbe::frameAt(s.outputFile, i + 0.5);
        ASSERT_FALSE(frame.isNull()) << i;
        const QRgb middle = frame.pixel(frame.width() / 2, frame.height() / 2);
        const QRgb want = photos[i].color;
        // Lossy encoding shifts the colours a little, so each channel may differ by up to 30.
        EXPECT_NEAR(qRed(middle), qRed(want), 30) << photos[i].name;
        EXPECT_NEAR(qGreen(middle), qGreen(want), 30) << photos[i].name;
        EXPECT_NEAR(qBlue(middle), qBlue(want), 30) << photos[i].name;
    }
}

TEST_F(Conversion, SeparateStreamsStayInADottedFolder)
{
    // The folder name holds a dot, so deriving the stream names from the file name must not cut at
    // the dot in the folder.
    QDir(dir.path()).mkpath(QStringLiteral("my.photos"));
    const QString output = dir.filePath(QStringLiteral("my.photos/show.mpg"));
    ConversionSettings s = settings(4, output);
    s.separateStreams = true;
    const ConversionJob::Result result = ConversionJob(twoPictures(), s).run();
    ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
    const MediaFacts video = MediaProbe::probe(dir.filePath(QStringLiteral("my.photos/show.m2v")));
    const MediaFacts audio = MediaProbe::probe(dir.filePath(QStringLiteral("my.photos/show.mp2")));
    EXPECT_TRUE(video.hasVideo && !video.hasAudio);
    EXPECT_EQ(video.width, 720);
    EXPECT_TRUE(audio.hasAudio && !audio.hasVideo);
    EXPECT_EQ(audio.sampleRate, 48000);
    // With separate streams only the .m2v and .mp2 files are written, and no combined MPEG.
    EXPECT_FALSE(QFile::exists(output));
    // A name taken from the first dot of the whole path would give my.m2v in the parent folder; it
    // must not appear.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("my.m2v"))));
}

TEST_F(Conversion, EncoderErrorsAreReportedNotCompleted)
{
    Slideshow show = twoPictures();
    // The output's folder does not exist, so the encoder fails to open the file.
    ConversionSettings s = settings(4, dir.filePath(QStringLiteral("no/such/folder/show.mpg")));
    ConversionJob::Result result = ConversionJob(show, s).run();
    EXPECT_EQ(result.outcome, ConversionJob::Outcome::Failed);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_NE(result.message, QStringLiteral("Conversion completed."));

    QFile broken(dir.filePath(QStringLiteral("broken.mp3")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4000, 'x'));
    broken.close();
    // 4000 bytes of 'x' under an .mp3 name cannot be decoded, so the run fails rather than
    // completing.
    show.audio = {AudioTrack{broken.fileName(), 0}};
    result = ConversionJob(show, settings(4, dir.filePath(QStringLiteral("b.mpg")))).run();
    EXPECT_EQ(result.outcome, ConversionJob::Outcome::Failed);
    EXPECT_NE(result.message, QStringLiteral("Conversion completed."));

    show.audio.clear();
    result = ConversionJob(show, settings(4, dir.filePath(QStringLiteral("c.mpg")))).run();
    // With no music at all the run is refused with this exact message.
    EXPECT_EQ(result.message, QStringLiteral("You must add at least 1 music or sound track."));
}

namespace {
QByteArray contents(const QString &path)
{
    QFile file(path);
    // An empty array when the file cannot be opened, so a missing file compares equal to an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** A command line and what it must give: its exit code and a text on stderr
 *  (empty: nothing at all on stderr). */
struct CommandLineCase
{
    QStringList args;
    int exitCode;
    QString stderrHas;
};

/** What one run of the pictavio executable gave. */
struct CommandLineRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

/** Runs pictavio with @p args to its end. @p runtimeFolder is its runtime
 *  folder: Qt notes a missing one on stderr, which must hold only ours. */
CommandLineRun runPictavio(const QStringList &args, const QString &runtimeFolder,
                           const QString &workingFolder = QString())
{
    // Started from the built executable whose path the build gives as PICTAVIO_EXE.
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A runtime folder that exists, so stderr holds only the program's own messages.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PICTAVIO_EXE), args);
    CommandLineRun run;
    // Up to two minutes; finished stays false on a timeout, and the exit code and output are read
    // anyway.
    run.finished = process.waitForFinished(120000);
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

void expectOutcome(const CommandLineRun &run, const CommandLineCase &c)
{
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
    // An empty expected text requires stderr to be completely empty; any other text only has to
    // appear in it.
    if (c.stderrHas.isEmpty())
        EXPECT_EQ(run.err, QString()) << run.err.toStdString(); // a clean run says nothing on stderr
    else
        EXPECT_TRUE(run.err.contains(c.stderrHas)) << run.err.toStdString();
}

QStringList partialFiles(const QString &folder)
{
    // Hidden files are included, since the partial files are named with a leading dot, such as
    // ".killed.mpg.1.part".
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}
} // namespace

TEST_F(Conversion, OutputThatIsOneOfTheShowsFilesIsRefused)
{
    const QString trip = dir.filePath(QStringLiteral("trip.mp2"));
    ASSERT_TRUE(QFile::copy(music, trip));
    const QString project = dir.filePath(QStringLiteral("album.mpg")); // a project saved under an odd name
    ASSERT_TRUE(QFile::copy(music, project));
    const QString link = dir.filePath(QStringLiteral("link.mpg"));
    ASSERT_TRUE(QFile::link(pictureA, link));

    struct Case
    {
        QString output;
        bool separate;
        QString named; ///< the input the message must name
    };
    // The first output's audio stream would be named trip.mp2, the show's own music; the second
    // output is the project file itself; the third is a link to picture A, and the message must
    // name the picture.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("trip.final.mpg")), true, trip},
        {project, false, project},
        {link, false, pictureA},
    };
    for (const Case &c : cases) {
        Slideshow show = twoPictures();
        show.audio = {AudioTrack{trip, 0}};
        show.fileName = project;
        // Read before the run, to show afterwards that the refused run left the named file
        // untouched.
        const QByteArray before = contents(c.named);
        ConversionSettings s = settings(4, c.output);
        s.separateStreams = c.separate;
        // checkShow refuses the output before anything is rendered, with a non-empty message.
        EXPECT_NE(ConversionJob::checkShow(show, s), QString());
        const ConversionJob::Result result = ConversionJob(show, s).run();
        EXPECT_EQ(result.outcome, ConversionJob::Outcome::Failed) << c.output.toStdString();
        EXPECT_TRUE(result.message.contains(QFileInfo(c.named).fileName())) << result.message.toStdString();
        EXPECT_EQ(contents(c.named), before) << c.named.toStdString();
    }
    // The same names are fine for a show that does not use those files.
    ConversionSettings s = settings(4, dir.filePath(QStringLiteral("trip.final.mpg")));
    s.separateStreams = true;
    EXPECT_EQ(ConversionJob::checkShow(twoPictures(), s), QString());
}

TEST_F(Conversion, OutputThatIsAFolderOrFifoIsRefusedBeforeRendering)
{
    const QString folder = dir.filePath(QStringLiteral("show.mpg"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = dir.filePath(QStringLiteral("pipe.mpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Slideshow show = twoPictures(); // the job keeps a reference to it
    for (const QString &output : {folder, fifo}) {
        ConversionJob job(show, settings(4, output));
        bool rendered = false;
        // Any progress call would mean rendering started; for a folder or a FIFO the refusal must
        // come first.
        job.onProgress = [&](int) { rendered = true; };
        const ConversionJob::Result result = job.run();
        EXPECT_EQ(result.outcome, ConversionJob::Outcome::Failed) << output.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("not a regular file")))
            << result.message.toStdString();
        EXPECT_FALSE(rendered) << output.toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The folder stays a folder, and no partial file is left.
    EXPECT_EQ(partialFiles(dir.path()), QStringList());
}

TEST_F(Conversion, FailedOrInterruptedRunsKeepTheEarlierOutputAndLeaveNoPart)
{
    const QByteArray earlier("an earlier output the user still has");
    auto writeEarlier = [&](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    };

    // Music that cannot be opened fails the run, naming the track: no MPEG with silent sound.
    QFile broken(dir.filePath(QStringLiteral("broken.mp3")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4000, 'x'));
    broken.close();
    Slideshow show = twoPictures();
    show.audio = {AudioTrack{broken.fileName(), 0}};
    const QString failed = dir.filePath(QStringLiteral("failed.mpg"));
    writeEarlier(failed);
    ConversionJob::Result result = ConversionJob(show, settings(4, failed)).run();
    EXPECT_EQ(result.outcome, ConversionJob::Outcome::Failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("broken.mp3"))) << result.message.toStdString();
    EXPECT_EQ(contents(failed), earlier); // the earlier output is not this run's result, and stays
    EXPECT_EQ(partialFiles(dir.path()), QStringList());

    // While a run goes on, the earlier file stays under the final name; an
    // interrupt removes the partial file and leaves the earlier one.
    show = twoPictures();
    // A 20 s transition makes the run long enough for progress to pass 10% well before the end.
    show.pictures.setTransition(0, QStringLiteral("20"));
    const QString interrupted = dir.filePath(QStringLiteral("interrupted.mpg"));
    writeEarlier(interrupted);
    ConversionJob job(show, settings(4, interrupted));
    bool sawPartial = false;
    // At the first progress of 10% or more, checks that exactly one partial file exists while the
    // final name still holds the earlier bytes, then cancels.
    job.onProgress = [&](int percent) {
        if (percent >= 10 && !sawPartial) {
            sawPartial = partialFiles(dir.path()).size() == 1 && contents(interrupted) == earlier;
            job.cancel();
        }
    };
    result = job.run();
    EXPECT_TRUE(sawPartial);
    EXPECT_EQ(result.outcome, ConversionJob::Outcome::Cancelled);
    EXPECT_EQ(result.message, QStringLiteral("Conversion stopped"));
    EXPECT_EQ(contents(interrupted), earlier);
    EXPECT_EQ(partialFiles(dir.path()), QStringList());

    // A complete run replaces an earlier file and gets the usual permissions.
    writeEarlier(interrupted);
    // Kind 6 gives 352 pixels wide, so the probe shows that the earlier bytes were replaced by
    // this run's result.
    result = ConversionJob(twoPictures(), settings(6, interrupted)).run();
    ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
    EXPECT_EQ(MediaProbe::probe(interrupted).width, 352);
    EXPECT_TRUE(QFileInfo(interrupted).permissions() & QFileDevice::ReadOther);
    EXPECT_EQ(partialFiles(dir.path()), QStringList());
}

TEST_F(Conversion, PictureTimesBeyondWhatADiscHoldsAreRefused)
{
    struct Case
    {
        QString transition, interval;
        int pictures;
        QString says;
    };
    // 86400 s of interval plus 1 s of transition exceeds a day for one picture; five pictures of
    // 3600 + 82800 s, a day each, make 120 hours, over the show's limit.
    const Case cases[] = {
        {QStringLiteral("99999999"), QStringLiteral("1"), 1, QStringLiteral("Picture 1")},
        {QStringLiteral("2147483647"), QStringLiteral("2147483647"), 1, QStringLiteral("Picture 1")},
        {QStringLiteral("1"), QStringLiteral("86400"), 1, QStringLiteral("Picture 1")},
        {QStringLiteral("3600"), QStringLiteral("82800"), 5, QStringLiteral("99 hours")},
        // Times a hand-edited project may hold: named with their picture.
        {QStringLiteral("-5"), QStringLiteral("1"), 1, QStringLiteral("Picture 1")},
        {QStringLiteral("1"), QStringLiteral("2.5"), 1, QStringLiteral("\"2.5\"")},
        {QStringLiteral("NaN"), QStringLiteral("1"), 2, QStringLiteral("transition time \"NaN\"")},
        {QStringLiteral("0"), QStringLiteral("0"), 3, QStringLiteral("no length")},
    };
    for (const Case &c : cases) {
        Slideshow show;
        for (int i = 0; i < c.pictures; ++i)
            show.pictures.append(
                PictureList::Entry{pictureA, {}, QStringLiteral("1"), c.transition, c.interval, {}});
        show.audio.append(AudioTrack::probe(music));
        const QString output = dir.filePath(QStringLiteral("long.mpg"));
        ConversionJob job(show, settings(4, output));
        // Even for times near the integer limit the frame count must not wrap to a negative
        // number.
        EXPECT_GE(job.totalFrames(), 0);
        const ConversionJob::Result result = job.run();
        EXPECT_EQ(result.outcome, ConversionJob::Outcome::Failed) << c.transition.toStdString();
        EXPECT_TRUE(result.message.contains(c.says)) << result.message.toStdString();
        // Messages about the whole show's length do not name a file; every other message must name
        // the picture, a.jpg.
        if (!c.says.contains(QLatin1String("hours")) && !c.says.contains(QLatin1String("length"))) {
            EXPECT_TRUE(result.message.contains(QStringLiteral("a.jpg"))) << result.message.toStdString();
        }
        // A refused show never creates the output.
        EXPECT_FALSE(QFile::exists(output));
    }
    // Exactly 24 hours for one picture is within the limit.
    Slideshow show;
    show.pictures.append(PictureList::Entry{
        pictureA, {}, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("86399"), {}});
    // 1 s of transition plus 86399 s of interval is exactly 86400 s, and is accepted.
    EXPECT_EQ(ConversionJob::checkShow(show, settings(4, dir.filePath(QStringLiteral("day.mpg")))),
              QString());
}

TEST_F(Conversion, AHeldStillIsWrittenAsItGoesNotKeptInMemory)
{
    // One picture held 300 s: the output must grow while the still is held
    // (copies of its GOP waiting in memory would leave the file almost empty
    // until the still ends, and memory growing with the display time).
    Slideshow show;
    show.pictures.append(PictureList::Entry{
        pictureA, {}, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("300"), {}});
    show.audio.append(AudioTrack::probe(music));
    const QString output = dir.filePath(QStringLiteral("held.mpg"));
    ConversionJob job(show, settings(4, output));
    qint64 calls = 0;
    qint64 sizeAt200s = -1;
    job.onProgress = [&](int) {
        // Counts progress calls; at 25 frames a second the 5000th call is taken as 200 s of
        // output, when the partial file's size is measured.
        if (++calls == 200 * 25) {
            const QStringList partial = partialFiles(dir.path());
            ASSERT_EQ(partial.size(), 1);
            sizeAt200s = QFileInfo(dir.filePath(partial.first())).size();
        }
    };
    const ConversionJob::Result result = job.run();
    ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
    // 200 s of 224 kb/s sound alone are 5.6 MB.
    EXPECT_GT(sizeAt200s, 5'000'000);
    const MediaFacts facts = MediaProbe::probe(output);
    // The 1 s transition plus the 300 s still.
    EXPECT_NEAR(facts.videoDuration, 301.0, 0.1);
    const QImage late = MediaProbe::frameAt(output, 290.0);
    ASSERT_FALSE(late.isNull());
    // The pixel (600, 288) lies in the right half of a 720 x 576 frame, where picture A is blue.
    EXPECT_GT(qBlue(late.pixel(600, 288)), 150); // the picture's blue half, still there
}

TEST_F(Conversion, StopEndsTheRunAsCompleted)
{
    Slideshow show = twoPictures();
    show.pictures.setTransition(0, QStringLiteral("20"));
    const QString output = dir.filePath(QStringLiteral("stopped.mpg"));
    ConversionJob job(show, settings(4, output));
    // stop() ends the run early like cancel(), but keeps what was written as a finished output.
    job.onProgress = [&](int percent) {
        if (percent >= 10)
            job.stop();
    };
    const ConversionJob::Result result = job.run();
    EXPECT_EQ(result.outcome, ConversionJob::Outcome::Stopped);
    EXPECT_EQ(result.message, QStringLiteral("Conversion completed."));
    // Fewer frames than the show's total were delivered, and the output is far shorter than the 24
    // s of the whole show.
    EXPECT_LT(result.framesDelivered, result.totalFrames);
    EXPECT_LT(MediaProbe::probe(output).videoDuration, 10.0);
}

TEST_F(Conversion, CommandLine)
{
    Slideshow show = twoPictures();
    const QString project = dir.filePath(QStringLiteral("show.psp"));
    ASSERT_EQ(ProjectWriter::write(show, project), QString());
    Slideshow silent = twoPictures();
    silent.audio.clear();
    const QString silentProject = dir.filePath(QStringLiteral("silent.psp"));
    ASSERT_EQ(ProjectWriter::write(silent, silentProject), QString());
    const QString tune = dir.filePath(QStringLiteral("tune.mp2"));
    ASSERT_TRUE(QFile::copy(music, tune));
    Slideshow tuned = twoPictures();
    tuned.audio = {AudioTrack::probe(tune)};
    const QString tuneProject = dir.filePath(QStringLiteral("tune.psp"));
    ASSERT_EQ(ProjectWriter::write(tuned, tuneProject), QString());

    // The exit codes these cases expect: 2 for a bad argument, 3 for a project that cannot be
    // converted, 1 for a refused output and 0 for a finished run.
    const CommandLineCase cases[] = {
        {{"--convert", project, "--output", dir.filePath("x.mp2")},
         2,
         "You have to type the .mpeg extension after the file name that you want to save after the "
         "conversion. Such "
         "as abc.mpg or abc.mpeg"},
        {{"--convert", project, "--output", "abc"}, 2, "Output file name error."},
        {{"--convert", silentProject, "--output", dir.filePath("x.mpg")},
         3,
         "You must add at least 1 music or sound track."},
        {{"--convert", dir.filePath("missing.psp"), "--output", dir.filePath("x.mpg")}, 3, "missing.psp"},
        {{"--convert", project, "--output", dir.filePath("x.mpg"), "--kind", "9"}, 2, "--kind"},
        {{"--convert", project, "--output", dir.filePath("cli.mpg"), "--kind", "6", "--no-fade"}, 0, ""},
        // The derived audio stream name is the show's music: refused, the music kept.
        {{"--convert", tuneProject, "--output", dir.filePath("tune.final.mpg"), "--separate-streams"},
         1,
         "tune.mp2"},
    };
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    for (const CommandLineCase &c : cases) {
        const CommandLineRun run = runPictavio(c.args, runtime.path());
        ASSERT_TRUE(run.finished);
        // For the case on tune.psp the music file must still hold the bytes it was copied with.
        if (c.args.contains(QStringLiteral("tune.psp")) || c.args.contains(tuneProject)) {
            EXPECT_EQ(contents(tune), contents(music));
        }
        expectOutcome(run, c);
        // The completion text appears on stdout only when the run succeeds.
        EXPECT_EQ(run.out.contains(QStringLiteral("Conversion completed.")), c.exitCode == 0);
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.out.contains(QStringLiteral("100%\n"))); // plain lines when not on a terminal
            // Only the successful case writes cli.mpg, at kind 6's width of 352.
            EXPECT_EQ(MediaProbe::probe(dir.filePath("cli.mpg")).width, 352);
        }
    }
}

// A name is a name: blanks at its ends are part of it, never cut off.
TEST_F(Conversion, CommandLineTakesTheOutputNameAsGiven)
{
    const QString project = dir.filePath(QStringLiteral("show.psp"));
    ASSERT_EQ(ProjectWriter::write(twoPictures(), project), QString());
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The name is relative and run in the temporary folder, so the leading blank must survive into
    // the file name on disk.
    const CommandLineRun lead =
        runPictavio({QStringLiteral("--convert"), project, QStringLiteral("--output"),
                     QStringLiteral(" lead.mpg"), QStringLiteral("--kind"), QStringLiteral("6")},
                    runtime.path(), dir.path());
    ASSERT_TRUE(lead.finished);
    EXPECT_EQ(lead.exitCode, 0) << lead.err.toStdString();
    EXPECT_EQ(MediaProbe::probe(dir.filePath(QStringLiteral(" lead.mpg"))).width, 352);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("lead.mpg"))));

    // A blank after the extension leaves a name that is no MPEG name.
    const CommandLineRun trail = runPictavio(
        {QStringLiteral("--convert"), project, QStringLiteral("--output"), QStringLiteral("trail.mpg ")},
        runtime.path(), dir.path());
    ASSERT_TRUE(trail.finished);
    EXPECT_EQ(trail.exitCode, 2);
    EXPECT_TRUE(trail.err.contains(QStringLiteral(".mpeg extension"))) << trail.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("trail.mpg"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("trail.mpg "))));
}

// A conversion killed outright cannot clean up: the earlier output must
// still be whole, and the next run for that output clears the leftover.
TEST_F(Conversion, KilledConversionKeepsTheEarlierOutput)
{
    Slideshow show;
    // 40 pictures of 1 s transition and 3 s still, about 160 s of show, so the process is still
    // running when it is killed.
    for (int i = 0; i < 40; ++i)
        show.pictures.append(PictureList::Entry{i % 2 ? pictureB : pictureA,
                                                {},
                                                QStringLiteral("61"),
                                                QStringLiteral("3"),
                                                QStringLiteral("1"),
                                                {}});
    show.audio.append(AudioTrack::probe(music));
    const QString project = dir.filePath(QStringLiteral("long.psp"));
    ASSERT_EQ(ProjectWriter::write(show, project), QString());
    const QString output = dir.filePath(QStringLiteral("killed.mpg"));
    const QByteArray earlier("last week's finished show");
    {
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    QProcess process;
    process.start(QStringLiteral(PICTAVIO_EXE),
                  {QStringLiteral("--convert"), project, QStringLiteral("--output"), output});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray out;
    // Reads stdout until the first progress line ending in "%\n" appears, or until the process
    // ends on its own.
    while (!out.contains("%\n") && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    ASSERT_EQ(process.state(), QProcess::Running) << out.constData();
    ::kill(pid_t(process.processId()), SIGKILL);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(contents(output), earlier);
    // Exactly one partial file is left by the killed run.
    ASSERT_EQ(partialFiles(dir.path()).size(), 1);

    // Parts that are not that run's leftovers stay: one of a process still
    // running (process 1 always is), one for another output.
    const QStringList others = {QStringLiteral(".killed.mpg.1.part"),
                                QStringLiteral(".other.mpg.999999999.part")};
    for (const QString &name : others) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A new run for the same output must remove the killed run's leftover but keep the part of a
    // live process and the part for another output.
    const ConversionJob::Result result = ConversionJob(twoPictures(), settings(6, output)).run();
    ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
    EXPECT_EQ(MediaProbe::probe(output).width, 352);
    QStringList left = partialFiles(dir.path());
    left.sort();
    EXPECT_EQ(left, others);
}

// SIGINT or SIGTERM during a conversion: no partial MPEG is left that could
// pass for a finished one, and the exit code says the run was stopped.
TEST_F(Conversion, InterruptedCommandLineRemovesItsOutput)
{
    Slideshow show;
    for (int i = 0; i < 40; ++i)
        show.pictures.append(PictureList::Entry{i % 2 ? pictureB : pictureA,
                                                {},
                                                QStringLiteral("61"),
                                                QStringLiteral("3"),
                                                QStringLiteral("1"),
                                                {}});
    show.audio.append(AudioTrack::probe(music));
    const QString project = dir.filePath(QStringLiteral("long.psp"));
    ASSERT_EQ(ProjectWriter::write(show, project), QString());
    // Each signal gets its own output name, so one run's result cannot hide the other's.
    for (const int signal : {SIGINT, SIGTERM}) {
        const QString output = dir.filePath(QStringLiteral("long%1.mpg").arg(signal));
        QProcess process;
        process.start(QStringLiteral(PICTAVIO_EXE),
                      {QStringLiteral("--convert"), project, QStringLiteral("--output"), output});
        ASSERT_TRUE(process.waitForStarted());
        QByteArray out;
        while (!out.contains("%\n") && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        ASSERT_EQ(process.state(), QProcess::Running) << out.constData();
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // The process exits normally with code 130 after handling the signal, and says the
        // conversion stopped.
        EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Conversion stopped"))) << err.toStdString();
        // The unfinished output is removed, so nothing that could pass for a finished show is
        // left.
        EXPECT_FALSE(QFileInfo::exists(output)) << signal;
        EXPECT_FALSE(QString::fromLocal8Bit(process.readAllStandardOutput())
                         .contains(QStringLiteral("Conversion completed.")));
    }
}

// The job form runs off the caller's thread and reports the encoder's
// remaining-time estimate with its progress.
TEST_F(Conversion, SlideshowJobReportsProgressAndTimeLeft)
{
    const Slideshow show = twoPictures();
    const QString output = dir.filePath(QStringLiteral("job.mpg"));
    SlideshowJob job(show, settings(4, output));
    QStringList texts;
    QList<int> percents;
    // Collects every percent and status text that the job's progress signal sends.
    QObject::connect(&job, &Job::progress, [&](int percent, const QString &text) {
        percents << percent;
        texts << text;
    });
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
    EXPECT_EQ(job.result().outcome, ConversionJob::Outcome::Completed);
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    const QStringList estimates = texts.filter(QStringLiteral("Remaining 00:00:"));
    ASSERT_FALSE(estimates.isEmpty()) << qPrintable(texts.join(QLatin1Char('|')));
    // The show lasts 6 s: no estimate may claim more than a few times that.
    for (const QString &text : estimates)
        EXPECT_LT(TimeText::parseHms(text.mid(10)).value_or(999), 60) << qPrintable(text);
    EXPECT_GT(QFileInfo(output).size(), 0);
}

namespace {

/** Rows that hold white caption pixels: their extent. */
int captionRows(const QImage &frame)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) {
                if (first < 0)
                    first = y;
                last = y;
                // One bright pixel is enough to mark the row, so the rest of it is skipped.
                break;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

TEST_F(Conversion, Mp4KindsDecodeWithTheirFormatTimelineAndCaption)
{
    // Picture A (1 s transition, 2 s still) carries a white caption; B none.
    Slideshow show = twoPictures();
    global_font font;
    font.text = QStringLiteral("WWWWWW");
    font.size = 36;
    font.color = 0xffffff;
    font.shadowColor = 0;
    show.pictures.setCaption(0, CaptionRecord::format(font));

    // The caption takes the share of the picture's height it takes on the DVD of that rate.
    auto dvdCaption = [&](int kind) {
        const QString output = dir.filePath(QStringLiteral("dvd%1.mpg").arg(kind));
        EXPECT_EQ(ConversionJob(show, settings(kind, output)).run().outcome,
                  ConversionJob::Outcome::Completed);
        const QImage frame = MediaProbe::frameAt(output, 2.0);
        return frame.isNull() ? 0.0 : double(captionRows(frame)) / frame.height();
    };

    struct Case
    {
        int kind, fps, width, height, dvdKind;
    };
    // 25 frames a second at 1920 x 1080 is compared with kind 4, and 30 at 1280 x 720 with kind 1.
    const Case cases[] = {{7, 25, 1920, 1080, 4}, {8, 30, 1280, 720, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString output = dir.filePath(QStringLiteral("show%1.mp4").arg(c.kind));
        ConversionSettings s = settings(c.kind, output);
        s.mp4FramesPerSecond = c.fps;
        s.separateStreams = true; // an MP4 is one file all the same
        // Separate streams do not apply to MP4: only the one output file is named.
        EXPECT_EQ(ConversionJob::outputNames(s), QStringList{output});
        ConversionJob job(show, s);
        int frames = 0;
        job.onFrame = [&](const QImage &frame, bool) {
            EXPECT_EQ(frame.size(), QSize(c.width, c.height));
            ++frames;
        };
        const ConversionJob::Result result = job.run();
        ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
        // Each picture is a 1 s transition plus one still frame: 2 * (25 + 1) = 52 and 2 * (30 +
        // 1) = 62.
        EXPECT_EQ(result.totalFrames, 2 * (c.fps + 1));
        EXPECT_EQ(frames, result.totalFrames);

        const MediaFacts facts = MediaProbe::probe(output);
        ASSERT_TRUE(facts.hasVideo && facts.hasAudio);
        EXPECT_EQ(facts.videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_NEAR(facts.frameRate, c.fps, 1e-6);
        EXPECT_NEAR(facts.displayAspect, 16.0 / 9.0, 1e-6);
        EXPECT_EQ(facts.audioCodec, QStringLiteral("aac"));
        EXPECT_EQ(facts.sampleRate, 48000);
        EXPECT_EQ(facts.channels, 2);
        // (1 + 2) + (1 + 1) seconds; the longer music is cut with the pictures.
        EXPECT_NEAR(facts.videoDuration, 5.0, 1.0 / c.fps + 1e-6);
        EXPECT_NEAR(facts.duration, 5.0, 1.0 / c.fps + 1e-6);
        // Five seconds of encoded frames: 125 at 25 and 150 at 30.
        EXPECT_EQ(facts.videoFrames, 5 * c.fps);

        // Fast start: the index comes before the media data.
        const QStringList boxes = topLevelBoxes(output);
        ASSERT_TRUE(boxes.contains(QStringLiteral("moov")) && boxes.contains(QStringLiteral("mdat")))
            << boxes.join(' ').toStdString();
        EXPECT_LT(boxes.indexOf(QStringLiteral("moov")), boxes.indexOf(QStringLiteral("mdat")))
            << boxes.join(' ').toStdString();
        // Nothing but the output is left in the folder.
        EXPECT_TRUE(
            QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Hidden | QDir::Files).isEmpty());

        const QImage captioned = MediaProbe::frameAt(output, 2.0);
        const QImage plain = MediaProbe::frameAt(output, 4.5);
        ASSERT_FALSE(captioned.isNull());
        ASSERT_FALSE(plain.isNull());
        EXPECT_EQ(captionRows(plain), 0);
        const double share = double(captionRows(captioned)) / c.height;
        const double dvdShare = dvdCaption(c.dvdKind);
        EXPECT_GT(dvdShare, 0.02);
        // The MP4 caption may differ from the MPEG one by 15% of its share.
        EXPECT_NEAR(share, dvdShare, 0.15 * dvdShare) << share << " " << dvdShare;
    }
}

TEST_F(Conversion, Mp4CommandLine)
{
    const QString project = dir.filePath(QStringLiteral("show.psp"));
    ASSERT_EQ(ProjectWriter::write(twoPictures(), project), QString());
    const QString mp4 = dir.filePath(QStringLiteral("cli.mp4"));
    const CommandLineCase cases[] = {
        {{"--convert", project, "--output", dir.filePath("x.mpg"), "--kind", "7"}, 2, ".mp4 extension"},
        {{"--convert", project, "--output", dir.filePath("x.mp4"), "--kind", "4"}, 2, ".mpeg extension"},
        {{"--convert", project, "--output", dir.filePath("x.mp4"), "--kind", "8", "--fps", "24"}, 2, "--fps"},
        {{"--convert", project, "--output", dir.filePath("x.mp4"), "--kind", "8", "--separate-streams"},
         2,
         "--separate-streams"},
        {{"--convert", project, "--output", mp4, "--kind", "8", "--fps", "30"}, 0, ""},
    };
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    for (const CommandLineCase &c : cases) {
        const CommandLineRun run = runPictavio(c.args, runtime.path());
        ASSERT_TRUE(run.finished);
        expectOutcome(run, c);
    }
    const MediaFacts facts = MediaProbe::probe(mp4);
    EXPECT_EQ(facts.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(facts.width, 1280);
    EXPECT_NEAR(facts.frameRate, 30.0, 1e-6);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.mp4"))));
}

namespace {
/** Share of the pixels of two frames that differ clearly. */
double changedShare(const QImage &a, const QImage &b)
{
    // Frames of different sizes, or a null frame, count as wholly changed.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 30)
                ++changed;
    return double(changed) / (qint64(a.width()) * a.height());
}
} // namespace

// Pan and zoom in a DVD and in an HD MP4: the same timeline as the stills,
// and a picture's frames change all through its display time.
TEST_F(Conversion, PanAndZoomMovesThroughTheDisplayTimeOnDvdAndHd)
{
    const Slideshow show = twoPictures(); // 1 + 2 s and 1 + 1 s
    for (const int kind : {4, 7}) {
        for (const PanZoomChoice choice : {PanZoomChoice::Automatic, PanZoomChoice::Off}) {
            const bool moves = choice == PanZoomChoice::Automatic;
            const QString output =
                dir.filePath(QStringLiteral("pz%1%2.%3").arg(kind).arg(moves).arg(kind == 7 ? "mp4" : "mpg"));
            ConversionSettings s = settings(kind, output);
            s.mp4FramesPerSecond = 25;
            s.panZoom = choice;
            ConversionJob job(show, s);
            const ConversionJob::Result result = job.run();
            ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
            // With motion each still is rendered frame by frame: (25 + 50) + (25 + 25) = 125.
            // Without motion each picture is its transition plus one still frame, 2 * 26 = 52.
            EXPECT_EQ(result.totalFrames, moves ? (25 + 50) + (25 + 25) : 2 * 26);
            const MediaFacts facts = MediaProbe::probe(output);
            ASSERT_TRUE(facts.hasVideo && facts.hasAudio);
            // The same 5 s either way, within one frame at 25 frames a second.
            EXPECT_NEAR(facts.videoDuration, 5.0, 0.04 + 1e-6) << kind << moves;
            // Picture a's display time runs from 1 s to 3 s.
            const double change =
                changedShare(MediaProbe::frameAt(output, 1.3), MediaProbe::frameAt(output, 2.7));
            if (moves)
                EXPECT_GT(change, 0.01) << kind;
            else
                EXPECT_LT(change, 0.002) << kind;
        }
    }
}

namespace {
/** Amplitude of the @p hz tone in the left channel of 16-bit stereo @p pcm
 *  between @p from and @p to seconds. */
double toneLevel(const QByteArray &pcm, int rate, double hz, double from, double to)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qint64 frames = pcm.size() / 4;
    const qint64 first = qint64(from * rate);
    // The window is cut at the end of the decoded sound, and an empty window gives 0.
    const qint64 last = qMin(frames, qint64(to * rate));
    double re = 0, im = 0;
    for (qint64 i = first; i < last; ++i) {
        const double phase = 2 * M_PI * hz * double(i) / rate;
        re += samples[2 * i] * std::cos(phase);
        im += samples[2 * i] * std::sin(phase);
    }
    return last > first ? 2 * std::hypot(re, im) / double(last - first) : 0;
}
} // namespace

// Two songs of different pitch: with a crossfade both sound together while
// one blends into the other, and the show's sound fades out at its end;
// without one the first stops where the second starts.
TEST_F(Conversion, SongsBlendIntoEachOtherAndTheEndFadesOut)
{
    const QString low = writeWav(dir.filePath(QStringLiteral("low.wav")), 4.0, 440.0);
    const QString high = writeWav(dir.filePath(QStringLiteral("high.wav")), 4.0, 1000.0);
    Slideshow show = twoPictures();
    // A now lasts 1 + 3 s and B 1 + 1 s, 6 s in all, shorter than the two 4 s songs.
    show.pictures.setInterval(0, QStringLiteral("3")); // 1 + 3 s and 1 + 1 s: 6 s
    show.audio = {AudioTrack::probe(low), AudioTrack::probe(high)};
    struct Case
    {
        int kind;
        double crossfade;
    };
    // A 2 s crossfade on an MPEG and an MP4 output, and no crossfade on an MPEG output.
    for (const Case c : {Case{4, 2.0}, Case{7, 2.0}, Case{4, 0.0}}) {
        const QString output = dir.filePath(
            QStringLiteral("blend%1-%2.%3").arg(c.kind).arg(c.crossfade).arg(c.kind == 7 ? "mp4" : "mpg"));
        ConversionSettings s = settings(c.kind, output);
        s.mp4FramesPerSecond = 25;
        s.crossfadeSeconds = c.crossfade;
        ConversionJob job(show, s);
        const ConversionJob::Result result = job.run();
        ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
        const int rate = 48000;
        const QByteArray pcm = media::PcmDecoder::decodeAll(output, rate);
        // At least 5 s of 48 kHz stereo at 4 bytes a frame.
        ASSERT_GT(pcm.size(), 5 * rate * 4);
        const std::string name =
            QStringLiteral("kind %1 crossfade %2").arg(c.kind).arg(c.crossfade).toStdString();
        const auto level = [&](double hz, double from, double to) {
            return toneLevel(pcm, rate, hz, from, to);
        };
        // The first song alone.
        EXPECT_GT(level(440, 0.5, 1.5), 1500) << name;
        EXPECT_LT(level(1000, 0.5, 1.5), 100) << name;
        if (c.crossfade > 0) {
            // The second starts 2 s before the first ends: both in the middle of that.
            EXPECT_GT(level(440, 2.8, 3.2), 900) << name;
            EXPECT_GT(level(1000, 2.8, 3.2), 900) << name;
            // The first has ended; the blended music (6 s) fades out over its last 2 s.
            EXPECT_LT(level(440, 4.2, 4.6), 100) << name;
            EXPECT_GT(level(1000, 4.2, 4.6), 1200) << name;
            EXPECT_LT(level(1000, 5.6, 5.9), 450) << name;
            EXPECT_LT(level(1000, 5.6, 5.9), level(1000, 4.9, 5.2) * 0.6) << name;
        } else {
            // Without a crossfade the second song only starts when the first ends at 4 s, and the
            // show's end is not faded.
            EXPECT_GT(level(440, 2.8, 3.2), 1500) << name;
            EXPECT_LT(level(1000, 2.8, 3.2), 100) << name;
            EXPECT_GT(level(1000, 5.6, 5.9), 1500) << name; // no fade
        }
    }
}

// A FIFO named as a picture or as music waits for a writer for ever when
// opened: the picture is left out like a missing one, the music is refused.
TEST_F(Conversion, FifoPictureOrMusicIsNeverOpened)
{
    const QString fifoPicture = dir.filePath(QStringLiteral("pipe.jpg"));
    const QString fifoMusic = dir.filePath(QStringLiteral("pipe.mp3"));
    for (const QString &fifo : {fifoPicture, fifoMusic})
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString project = dir.filePath(QStringLiteral("piped.psp"));
    ASSERT_EQ(ProjectWriter::write(twoPictures(), project), QString());
    // The project's bytes are read once, and each case writes a copy with one file path swapped
    // for a FIFO.
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const struct
    {
        QString replaced;
        QString by;
        int exitCode;
        const char *said;
    } cases[] = {
        {pictureA, fifoPicture, 0, "left out"},
        {music, fifoMusic, 1, "is not a regular file"},
    };
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    for (const auto &c : cases) {
        const QString piped = dir.filePath(QStringLiteral("case.psp"));
        QFile out(piped);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Every occurrence of the file's path in the project text becomes the FIFO's path.
        out.write(QByteArray(bytes).replace(c.replaced.toUtf8(), c.by.toUtf8()));
        out.close();
        const QString output = dir.filePath(QStringLiteral("piped.mpg"));
        const CommandLineRun run =
            runPictavio({QStringLiteral("--convert"), piped, QStringLiteral("--output"), output,
                         QStringLiteral("--kind"), QStringLiteral("6")},
                        runtime.path());
        ASSERT_TRUE(run.finished) << c.by.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // The message may come on stdout or on stderr, so both are searched.
        const QString said = run.out + run.err;
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        QFile::remove(output);
    }
}

TEST_F(Conversion, CommandLinePanZoomAndCrossfade)
{
    Slideshow show = twoPictures();
    // Picture A's motion is set to automatic in the project, which later runs can override from
    // the command line.
    show.pictures.setMotion(0, QStringLiteral("auto"));
    const QString project = dir.filePath(QStringLiteral("moving.psp"));
    ASSERT_EQ(ProjectWriter::write(show, project), QString());
    const QString output = dir.filePath(QStringLiteral("moving.mpg"));
    const QStringList base = {QStringLiteral("--convert"), project,
                              QStringLiteral("--output"),  output,
                              QStringLiteral("--kind"),    QStringLiteral("6")};
    const struct
    {
        QStringList extra;
        int exitCode;
        const char *stderrHas;
        bool moves; // picture a's frames change through its display time
    } cases[] = {
        {{"--pan-zoom", "sideways"}, 2, "--pan-zoom", false},
        {{"--crossfade", "31"}, 2, "--crossfade", false},
        {{"--crossfade", "1,5"}, 2, "--crossfade", false},
        {{"--crossfade", "-1"}, 2, "--crossfade", false},
        {{}, 0, "", true}, // as the project says
        {{"--pan-zoom", "off", "--crossfade", "0.5"}, 0, "", false},
        {{"--pan-zoom", "auto", "--crossfade", "0"}, 0, "", true},
    };
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    for (const auto &c : cases) {
        QFile::remove(output);
        const CommandLineRun run = runPictavio(base + c.extra, runtime.path());
        ASSERT_TRUE(run.finished);
        expectOutcome(run, {base + c.extra, c.exitCode, QString::fromLatin1(c.stderrHas)});
        if (c.exitCode != 0) {
            EXPECT_FALSE(QFile::exists(output));
            continue;
        }
        const double change =
            changedShare(MediaProbe::frameAt(output, 1.3), MediaProbe::frameAt(output, 2.7));
        // A change of more than 1% of the pixels between 1.3 s and 2.7 s of A's display time
        // counts as moving.
        EXPECT_EQ(change > 0.01, c.moves) << c.extra.join(' ').toStdString() << " " << change;
    }

    // Kept still, a picture that would move gives the very bytes of a project
    // written before pan and zoom existed.
    const QString plain = dir.filePath(QStringLiteral("plain.psp"));
    ASSERT_EQ(ProjectWriter::write(twoPictures(), plain), QString());
    // The plain project holds no "!auto" motion marker.
    ASSERT_FALSE(contents(plain).contains("!auto"));
    const QString plainOutput = dir.filePath(QStringLiteral("plain.mpg"));
    const CommandLineRun still = runPictavio({QStringLiteral("--convert"), plain, QStringLiteral("--output"),
                                              plainOutput, QStringLiteral("--kind"), QStringLiteral("6")},
                                             runtime.path());
    const CommandLineRun off =
        runPictavio(base + QStringList{QStringLiteral("--pan-zoom"), QStringLiteral("off")}, runtime.path());
    ASSERT_EQ(still.exitCode, 0);
    ASSERT_EQ(off.exitCode, 0);
    // Byte for byte the same output, so a moving picture turned off renders exactly as a project
    // without motion.
    EXPECT_EQ(contents(plainOutput), contents(output));
}

namespace {
/** Writes a video with FFmpeg's command-line tool from its own test sources
 *  (@p video and, when given, @p audio: lavfi graphs) plus @p extra options;
 *  false when it could not. */
bool writeClip(const QString &path, const QString &video, const QString &audio, double seconds,
               const QStringList &extra = {})
{
    // Writes quietly with -v error and overwrites with -y; the video and the optional audio come
    // from lavfi test sources.
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     video};
    if (!audio.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << audio;
    // Cut to the given seconds; the video is encoded as MPEG-4 at quality 3 and any audio as AAC.
    args << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-c:v")
         << QStringLiteral("mpeg4") << QStringLiteral("-q:v") << QStringLiteral("3");
    if (!audio.isEmpty())
        args << QStringLiteral("-c:a") << QStringLiteral("aac");
    args << extra << path;
    QProcess process;
    process.start(QStringLiteral("/usr/bin/ffmpeg"), args);
    // A timeout after a minute or a non-zero exit adds a failure with FFmpeg's stderr and gives
    // false.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return false;
    }
    return QFile::exists(path);
}

/** The bounding box of the pixels with a channel above @p level. */
QRect brightBox(const QImage &frame, int level = 60)
{
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (const QRgb p = frame.pixel(x, y); std::max({qRed(p), qGreen(p), qBlue(p)}) > level)
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

// A clip's picture is fitted like a photo's: by its shape on the display
// (its pixels' own shape, turned upright as its rotation tag says) into the
// output's display shape. Red on the stored left, blue on the right: turned
// a quarter clockwise, red comes to the top.
TEST_F(Conversion, ClipPictureIsFittedUprightByItsDisplayShape)
{
    // Two 160 x 160 squares side by side, red on the left and blue on the right: 320 x 160 stored
    // pixels.
    const QString halves =
        QStringLiteral("color=c=red:s=160x160:r=25[a];color=c=blue:s=160x160:r=25[b];[a][b]hstack");
    const QString turned = dir.filePath(QStringLiteral("turned.mp4"));
    const QString wide = dir.filePath(QStringLiteral("wide.mp4"));
    ASSERT_TRUE(writeClip(turned, halves, QString(), 1.0));
    // Once marked as turned a quarter clockwise, the clip shows as 160 x 320 with red on top.
    ASSERT_TRUE(turnMp4Clockwise(turned));
    // 160 x 160 stored pixels twice as wide as high: 320 x 160 on the display.
    ASSERT_TRUE(writeClip(wide, QStringLiteral("color=c=white:s=160x160:r=25,setsar=2"), QString(), 1.0));
    struct Case
    {
        QString file;
        QSize display;
        int kind;
    };
    // Each clip is checked on a 4:3 MPEG kind, the turned one also on an MP4 and the wide one also
    // on kind 1.
    for (const Case &c : {Case{turned, {160, 320}, 4}, Case{turned, {160, 320}, 7}, Case{wide, {320, 160}, 4},
                          Case{wide, {320, 160}, 1}}) {
        Slideshow show;
        PictureList::Entry entry = *ShowEntry::forFile(c.file);
        entry.transition = QStringLiteral("0"); // the clip from the first frame on
        show.pictures.append(entry);
        ConversionSettings s = settings(c.kind, dir.filePath(QStringLiteral("x.mpg")));
        const OutputKind kind = s.outputKind();
        FrameRenderer::Options options;
        options.width = kind.width;
        options.height = kind.height;
        options.framesPerSecond = kind.framesPerSecond;
        options.pixelAspect = kind.pixelAspect(s.aspect);
        options.outputRate = kind.encoderFrameRate;
        // The renderer is used directly, without encoding, so the frame can be measured exactly;
        // the tenth frame is taken.
        FrameRenderer renderer(show.pictures, options);
        const QImage *frame = nullptr;
        for (int i = 0; i < 10; ++i)
            frame = renderer.produce();
        ASSERT_NE(frame, nullptr);
        // Where a picture of the clip's display size must be placed in the output frame for its
        // pixel shape.
        const QRect expected = FrameRenderer::fitRect(c.display.width(), c.display.height(), kind.width,
                                                      kind.height, options.pixelAspect);
        const QRect box = brightBox(*frame);
        const std::string name = QStringLiteral("%1 kind %2").arg(c.file).arg(c.kind).toStdString();
        // Each edge of the bright area may lie within 2 pixels of the expected place.
        EXPECT_NEAR(box.left(), expected.left(), 2) << name;
        EXPECT_NEAR(box.right(), expected.right(), 2) << name;
        EXPECT_NEAR(box.top(), expected.top(), 2) << name;
        EXPECT_NEAR(box.bottom(), expected.bottom(), 2) << name;
        if (c.file == turned) {
            // A quarter of the way down from the top must be red and a quarter up from the bottom
            // blue, as the turn demands.
            const QColor top =
                frame->pixelColor(expected.center().x(), expected.top() + expected.height() / 4);
            const QColor bottom =
                frame->pixelColor(expected.center().x(), expected.bottom() - expected.height() / 4);
            EXPECT_GT(top.red(), 150) << name;
            EXPECT_LT(top.blue(), 100) << name;
            EXPECT_GT(bottom.blue(), 150) << name;
            EXPECT_LT(bottom.red(), 100) << name;
        }
    }
}

// A clip among photos on a DVD and in an HD MP4: it lasts its own length
// (or the part of it chosen), its frames move, and its sound is heard with
// the music stepped back under it to the clip's music level; a clip turned
// silent leaves the music.
TEST_F(Conversion, ClipKeepsItsLengthMovesAndIsHeardUnderTheMusic)
{
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    // A moving test picture of 320 x 240 with a 1000 Hz tone, 3 s long.
    ASSERT_TRUE(writeClip(clip, QStringLiteral("testsrc=size=320x240:rate=25"),
                          QStringLiteral("sine=frequency=1000:sample_rate=48000"), 3.0));
    // A 12 s song at 440 Hz, longer than the whole show, so music plays all through.
    const QString song = writeWav(dir.filePath(QStringLiteral("song.wav")), 12.0, 440.0);
    struct Case
    {
        int kind;
        QString clip;
        double seconds; ///< the clip's part that plays
        bool heard;
        double music = 0.3; ///< the music's level under the clip
    };
    int index = 0;
    // Each settings string comes with the seconds that must play, whether the clip's sound must be
    // heard and the music level expected under it.
    for (const Case &c :
         {Case{4, QStringLiteral("clip"), 3.0, true}, Case{7, QStringLiteral("clip"), 3.0, true},
          Case{4, QStringLiteral("clip=1,2.5,0"), 1.5, false},
          Case{7, QStringLiteral("clip=0,,100,10"), 3.0, true, 0.1},
          Case{4, QStringLiteral("clip=0,,100,60"), 3.0, true, 0.6}}) {
        Slideshow show;
        show.pictures.append(PictureList::Entry{
            pictureA, {}, QStringLiteral("118"), QStringLiteral("1"), QStringLiteral("2"), {}});
        show.pictures.append(*ShowEntry::forFile(clip, c.clip));
        show.pictures.setEffect(1, QStringLiteral("61"));
        show.pictures.setTransition(1, QStringLiteral("1"));
        show.pictures.append(PictureList::Entry{
            pictureB, {}, QStringLiteral("61"), QStringLiteral("1"), QStringLiteral("1"), {}});
        show.audio.append(AudioTrack::probe(song));
        const QString output =
            dir.filePath(QStringLiteral("clip%1.%2").arg(index++).arg(c.kind == 7 ? "mp4" : "mpg"));
        ConversionSettings s = settings(c.kind, output);
        s.mp4FramesPerSecond = 25;
        ConversionJob job(show, s);
        const ConversionJob::Result result = job.run();
        const std::string name = QStringLiteral("kind %1 %2").arg(c.kind).arg(c.clip).toStdString();
        ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
        // a: 1 + 2 s as a still, the clip 1 s of transition and its own length, b: 1 + 1 s.
        EXPECT_EQ(result.totalFrames, 26 + (25 + int(std::llround(c.seconds * 25))) + 26) << name;
        const MediaFacts facts = MediaProbe::probe(output);
        ASSERT_TRUE(facts.hasVideo && facts.hasAudio) << name;
        // After A's 3 s and the clip's 1 s transition.
        const double clipStart = 4.0; // after a (3 s) and the transition into the clip (1 s)
        const double clipEnd = clipStart + c.seconds;
        // B's 1 s transition and 1 s still follow the clip.
        EXPECT_NEAR(facts.videoDuration, clipEnd + 2.0, 0.05) << name;
        // The clip's test picture moves; the photo before it holds still.
        EXPECT_GT(changedShare(MediaProbe::frameAt(output, clipStart + 0.2),
                               MediaProbe::frameAt(output, clipEnd - 0.2)),
                  0.01)
            << name;
        EXPECT_LT(changedShare(MediaProbe::frameAt(output, 1.3), MediaProbe::frameAt(output, 2.7)), 0.002)
            << name;

        const int rate = 48000;
        const QByteArray pcm = media::PcmDecoder::decodeAll(output, rate);
        ASSERT_GT(pcm.size(), int(clipEnd + 1) * rate * 4) << name;
        const auto level = [&](double hz, double from, double to) {
            return toneLevel(pcm, rate, hz, from, to);
        };
        // The music's own level, measured while A is shown and before any clip sound.
        const double musicAlone = level(440, 1.0, 3.0);
        EXPECT_GT(musicAlone, 1500) << name;
        EXPECT_LT(level(1000, 1.0, 3.0), 50) << name; // no clip sound before the clip
        const double inClip = level(1000, clipStart + 0.3, clipEnd - 0.3);
        const double musicUnder = level(440, clipStart + 0.3, clipEnd - 0.3);
        if (c.heard) {
            EXPECT_GT(inClip, 2000) << name;
        } else {
            EXPECT_LT(inClip, 50) << name;
        }
        // Still there, but lowered to the clip's music level.
        EXPECT_NEAR(musicUnder / musicAlone, c.music, 0.06) << name;
        // After the clip the music is back at its own level and the clip's sound gone.
        EXPECT_GT(level(440, clipEnd + 0.5, clipEnd + 1.8), 0.8 * musicAlone) << name;
        // Back to at least 80% of its own level after the clip, with the clip's tone gone.
        EXPECT_LT(level(1000, clipEnd + 0.5, clipEnd + 1.8), 50) << name;
    }
}

// On an NTSC DVD the pictures that move (pan and zoom, a clip) are frames at
// 29.97 a second, transitions included, so each lasts its seconds: the file
// says 30000/1001 and a show of 6 seconds lasts 6 seconds.
TEST_F(Conversion, MovingPicturesOnNtscLastTheirSecondsAt2997)
{
    const QString clip = dir.filePath(QStringLiteral("ntsc-clip.mp4"));
    // A 2 s clip recorded at 30000/1001 frames a second.
    ASSERT_TRUE(writeClip(clip, QStringLiteral("testsrc=size=320x240:rate=30000/1001"), QString(), 2.0));
    Slideshow show;
    show.pictures.append(PictureList::Entry{
        pictureA, {}, QStringLiteral("118"), QStringLiteral("1"), QStringLiteral("2"), {}});
    // A moves, so its still is rendered frame by frame like the clip.
    show.pictures.setMotion(0, PanZoom::automaticText());
    show.pictures.append(*ShowEntry::forFile(clip));
    show.pictures.setEffect(1, QStringLiteral("61"));
    show.pictures.setTransition(1, QStringLiteral("1"));
    show.audio.append(AudioTrack::probe(music));
    const QString output = dir.filePath(QStringLiteral("moving-ntsc.mpg"));
    const ConversionJob::Result result = ConversionJob(show, settings(1, output)).run();
    ASSERT_EQ(result.outcome, ConversionJob::Outcome::Completed) << result.message.toStdString();
    // (1 + 2) + (1 + 2) seconds at 30000/1001: 30 + 60 frames each.
    EXPECT_EQ(result.totalFrames, 2 * (30 + 60));
    QProcess probe;
    // ffprobe reads the first video stream's frame rate exactly as written in the file.
    probe.start(QStringLiteral("/usr/bin/ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=r_frame_rate"), QStringLiteral("-of"),
                 QStringLiteral("default=noprint_wrappers=1:nokey=1"), output});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), QStringLiteral("30000/1001"));
    const MediaFacts facts = MediaProbe::probe(output);
    // Six seconds within one frame at 29.97.
    EXPECT_NEAR(facts.videoDuration, 6.0, 1.0 / 29.97 + 1e-6);
}

// The clip's settings ride after a second "!" of the settings line: they
// come back as written, the clip's display time comes from the file, and a
// project written before clips existed loads, saves and renders as it did.
TEST_F(Conversion, ClipSettingsAreKeptAndOldProjectsStayAsTheyWere)
{
    const QString clip = dir.filePath(QStringLiteral("kept.mp4"));
    ASSERT_TRUE(writeClip(clip, QStringLiteral("testsrc=size=160x120:rate=25"), QString(), 2.0));
    // A project of two pictures and one music track built byte by byte with CRLF line ends, in the
    // layout without clip settings, where picture A carries the motion marker "!auto".
    const QByteArray old = "2|\r\n" + QFile::encodeName(pictureA) + "\r\n118|1*2!auto\r\n" +
                           QFile::encodeName(pictureB) + "\r\n61|1*1!\r\n1\r\n" + QFile::encodeName(music) +
                           "\r\n0|0|18|12632256|0|0|1|1|4194368|1||0|0|Arial||\r\n"
                           "0|0|18|12632256|0|0|1|1|4194368|1||0|0|Arial||\r\n";
    Slideshow loaded;
    ASSERT_TRUE(ProjectReader::parse(old, loaded).ok);
    EXPECT_EQ(loaded.pictures.clips(), QStringList({QString(), QString()}));
    // Written again, the loaded project gives exactly the same bytes.
    EXPECT_EQ(ProjectWriter::bytes(loaded), old);

    // A clip: its settings come back, its interval is its length.
    Slideshow withClip = loaded;
    PictureList::Entry entry = *ShowEntry::forFile(clip, QStringLiteral("clip=0.5,,80"));
    entry.effect = QStringLiteral("7");
    withClip.pictures.append(entry);
    const QByteArray bytes = ProjectWriter::bytes(withClip);
    // The clip's settings follow a second "!" at the end of its settings line.
    EXPECT_TRUE(bytes.contains("\r\n7|3*2!!clip=0.5,,80\r\n")) << bytes.toStdString();
    Slideshow back;
    ASSERT_TRUE(ProjectReader::parse(bytes, back).ok);
    EXPECT_EQ(back.pictures, withClip.pictures);
    // The clip at index 2 lasts 1.5 s by its file and its settings, not the picture's stored
    // interval.
    EXPECT_NEAR(ShowEntry::clipSeconds(back.pictures, 2).value_or(0), 1.5, 0.05);
    // A reader of pan and zoom alone sees an unknown motion there: none.
    EXPECT_FALSE(PanZoom::parse(QStringLiteral("!clip=0.5,,80")).moves());

    // The old project renders the same from its file as from the show in memory.
    const QString project = dir.filePath(QStringLiteral("old.psp"));
    {
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString fromFile = dir.filePath(QStringLiteral("old-file.mpg"));
    const CommandLineRun run = runPictavio({QStringLiteral("--convert"), project, QStringLiteral("--output"),
                                            fromFile, QStringLiteral("--kind"), QStringLiteral("6")},
                                           runtime.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString inMemory = dir.filePath(QStringLiteral("old-memory.mpg"));
    ConversionJob job(loaded, settings(6, inMemory));
    ASSERT_EQ(job.run().outcome, ConversionJob::Outcome::Completed);
    // The run from the file on disk and the job on the loaded show must give identical bytes.
    EXPECT_EQ(contents(fromFile), contents(inMemory));
}
