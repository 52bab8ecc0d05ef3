// H.264 MP4 conversions through the whole library, checked by decoding the outputs.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "MclSources.h"
#include "MediaProbe.h"
#include "Mp4Boxes.h"
#include "common/encoder/Mcl.h"

namespace {

// Joins a name onto the folder in ORVANTA_RESOURCES, where nosound.mp3 is expected to be.
QString resource(const QString &name)
{
    return QDir(qEnvironmentVariable("ORVANTA_RESOURCES")).filePath(name);
}

/** A picture with detail (bars and a moving box) so that frames are not trivial to code. */
QImage picture(int index, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // Bars 40 pixels wide cover the full width for the 320, 640 and 1280 widths used here. The
    // unfilled RGB32 image is therefore fully painted.
    for (int x = 0; x < size.width(); x += 40)
        painter.fillRect(
            x, 0, 40, size.height(),
            QColor((x * 3 + index * 50) % 256, (x * 7 + index * 20) % 256, (x + index * 90) % 256));
    // Width minus 100 keeps the 100-pixel box inside the picture. At 640 wide, index 1 puts it at
    // x = 97.
    painter.fillRect((index * 97) % (size.width() - 100), size.height() / 3, 100, 100, Qt::white);
    return image;
}

/** Runs one H.264 conversion with the calls the slideshow makes; the error text, empty on success. */
QString convertMp4(const QString &output, QSize size, double fps, const std::vector<SourceFrame> &frames,
                   const QStringList &audio, const QString &audioOutput = QString())
{
    // Sets up codec 5, AAC-bound audio at 48 kHz stereo, and aspect code 1 on one handle. Any
    // error text is read before MclFree.
    MclHandle h = MclCreate();
    assignFrames(h, frames);
    MclListHandle list = assignAudioFiles(h, audio);
    MclSetFrameRate(h, fps);
    MclSetKeepDuration(h, -1);
    MclSetResolution(h, size.width(), size.height());
    MclSetCodec(h, 11, 5);
    MclSetBitRate(h, 18, 192, 0, 0, -1);
    MclSetAudioFormat(h, 48000, 2, 16);
    MclMpegSetAspectRatio(h, 1);
    MclSetOutputFile(h, output, audioOutput.isEmpty() ? output : audioOutput);
    const int result = MclConvert(h);
    // The error text is taken only on failure and padded with a space, so a failure can never come
    // back as the empty string that means success.
    const QString error = result != 0 ? MclGetErrorStr(h) + QLatin1String(" ") : QString();
    MclListFree(list);
    MclFree(h);
    // If the library fails with an empty message, the text becomes failed, so an ASSERT_EQ against
    // QString() still catches it.
    return result != 0 && error.trimmed().isEmpty() ? QStringLiteral("failed") : error;
}

// The fresh temporary folder per test keeps the fixed output names like show.mp4 from clashing.
class H264Run : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(H264Run, StillsBetweenChangingFramesDecodeAsDrawnInAFastStartMp4)
{
    // Changing frames, a still of 3 s, changing frames again, a closing still
    // of 2 s: the repeats of a still must show it, and the frames after it
    // must decode again.
    const QSize size(640, 360);
    std::vector<SourceFrame> frames;
    std::vector<QImage> expected;
    for (int i = 0; i < 10; ++i) {
        // The first picture's rate of 25.0 and the later rates of 0.0 each give one output frame,
        // making 10 in all.
        frames.push_back({picture(i, size), i == 0 ? 25.0 : 0.0});
        expected.push_back(frames.back().image);
    }
    frames.push_back({picture(10, size), 1.0 / 3});
    // A rate of 1/3 means 3 s at 25 fps, which is 75 frames. The 9 changing frames and the 2 s
    // still of 50 frames bring the total to 144.
    expected.insert(expected.end(), 75, frames.back().image);
    for (int i = 11; i < 20; ++i) {
        frames.push_back({picture(i, size), 25.0});
        expected.push_back(frames.back().image);
    }
    frames.push_back({picture(20, size), 1.0 / 2});
    expected.insert(expected.end(), 50, frames.back().image);

    const QString output = path(QStringLiteral("show.mp4"));
    ASSERT_EQ(convertMp4(output, size, 25.0, frames, {resource(QStringLiteral("nosound.mp3"))}), QString());

    double worst = 0;
    int64_t worstFrame = -1;
    const MediaProbe p = probeMedia(output, false, [&](int64_t n, const QImage &frame) {
        // The bound keeps extra decoded frames from indexing past expected. The frame count is
        // checked separately below.
        if (n < int64_t(expected.size())) {
            const double diff = meanAbsDiff(frame, expected[size_t(n)]);
            if (diff > worst) {
                worst = diff;
                worstFrame = n;
            }
        }
    });
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(p.audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 360);
    EXPECT_NEAR(p.frameRate, 25.0, 1e-6);
    EXPECT_EQ(p.sampleRate, 48000);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.videoFrames, int64_t(expected.size()));
    EXPECT_EQ(p.decodeErrors, 0);
    EXPECT_LT(worst, 4.0) << "frame " << worstFrame;
    EXPECT_NEAR(p.audioSeconds(), p.videoSeconds(), 1.0 / 25);

    const QStringList boxes = topLevelBoxes(output);
    ASSERT_TRUE(boxes.contains(QStringLiteral("moov")) && boxes.contains(QStringLiteral("mdat")))
        << boxes.join(' ').toStdString();
    // Requires moov before mdat, the fast-start layout that lets playback begin before the whole
    // file is read.
    EXPECT_LT(boxes.indexOf(QStringLiteral("moov")), boxes.indexOf(QStringLiteral("mdat")))
        << boxes.join(' ').toStdString();
}

TEST_F(H264Run, AHeldStillCostsAFewBytesAFrame)
{
    // The same still held 1 s and 11 s: the ten seconds more (250 frames)
    // must be nearly free: a dozen bytes a frame, where the encoder's own
    // skipped pictures take about four times that.
    const QSize size(1280, 720);
    auto run = [&](const QString &name, double seconds) {
        const QString output = path(name);
        // One picture at 25 fps for one frame, then the still for 25 × seconds frames: 26 frames
        // in all for 1 s and 276 for 11 s.
        const std::vector<SourceFrame> frames = {{picture(1, size), 25.0}, {picture(2, size), 1.0 / seconds}};
        EXPECT_EQ(convertMp4(output, size, 25.0, frames, {}), QString());
        const MediaProbe p = probeMedia(output, false, [&](int64_t n, const QImage &frame) {
            // Checks the still's first frame and its last frame, frame 25 or frame 275, so the
            // start and end of the hold both show the still.
            if (n == 3 || n == int64_t(seconds * 25)) {
                EXPECT_LT(meanAbsDiff(frame, picture(2, size)), 4.0) << name.toStdString() << " frame " << n;
            }
        });
        EXPECT_EQ(p.videoFrames, 1 + int64_t(std::lround(seconds * 25)));
        EXPECT_EQ(p.decodeErrors, 0);
        return p.videoBytes;
    };
    const int64_t shortStill = run(QStringLiteral("short.mp4"), 1.0);
    const int64_t longStill = run(QStringLiteral("long.mp4"), 11.0);
    ASSERT_GT(shortStill, 0);
    // The 250 extra frames may add at most 5000 bytes, which is under 20 bytes a frame.
    EXPECT_LT(longStill - shortStill, 250 * 20) << shortStill << " " << longStill;
}

TEST_F(H264Run, SeparateStreamsAreRefusedAndNothingIsLeft)
{
    const QSize size(320, 240);
    const QString video = path(QStringLiteral("show.mp4"));
    const QString audio = path(QStringLiteral("show.aac"));
    // Asking for a separate audio file must fail with text containing one file.
    const QString error = convertMp4(video, size, 25.0, {{picture(1, size), 1.0}}, {}, audio);
    EXPECT_TRUE(error.contains(QStringLiteral("one file"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(video));
    // Neither the video file nor the audio file may remain after the refusal.
    EXPECT_FALSE(QFile::exists(audio));
}
