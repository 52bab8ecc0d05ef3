// Conversions through the whole library, checked by decoding the outputs.

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "MclSources.h"
#include "MediaProbe.h"
#include "Mpeg2Headers.h"
#include "QtAppEnvironment.h"
#include "common/encoder/Mcl.h"

namespace {

::testing::Environment *const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The exact value of 30000/1001, as the timing test comment names it. Kind checks compare the
// probed rate to it within 1e-6, and std::lround turns it into 30 frames for one second of NTSC
// video.
const double NtscRate = 29.97002997002997;

// Joins a file name onto the folder given by the ORVANTA_RESOURCES environment variable. Every
// test that reads nosound.mp3 depends on that variable pointing at the folder holding it.
QString resource(const QString &name)
{
    return QDir(qEnvironmentVariable("ORVANTA_RESOURCES")).filePath(name);
}

/** A solid picture with a marker square, so frames differ everywhere. */
QImage pattern(int index, QSize size = QSize(720, 576))
{
    // Uses RGB32 so the image has no alpha, which matches how decoded frames are compared against
    // it with meanAbsDiff.
    QImage image(size, QImage::Format_RGB32);
    // Each channel falls in 30..229, so the fill is never black or white and the white marker
    // always stands out. For index 1 the fill is (67, 121, 83).
    image.fill(QColor((index * 37) % 200 + 30, (index * 91) % 200 + 30, (index * 53) % 200 + 30));
    QPainter painter(&image);
    // Taking the modulo of width minus 64 keeps the 64-pixel square inside the picture. Index 1
    // puts it at x = 29 on the upper third line, and index 10 at x = 290.
    painter.fillRect((index * 29) % (size.width() - 64), size.height() / 3, 64, 64, Qt::white);
    return image;
}

/** Everything one conversion needs; the defaults give a PAL DVD program stream. */
struct Conversion
{
    // setUp replaces the whole format configuration, so a test that overrides it must pick its own
    // preset or settings. Tests show that the second preset argument 0 gives 25 fps at 720x576 and
    // 1 gives 30000/1001 at 720x480.
    std::function<void(MclHandle)> setUp = [](MclHandle h) { MclSetFormatPreset(h, 2, 0); };
    // Handed to assignFrames only when assignVideoSource is true. The failure test clears that
    // flag to run with no video source.
    std::vector<SourceFrame> frames;
    QStringList audioFiles;
    bool assignVideoSource = true;
    // Optional callback, assigned only if set. The held-still test uses it to draw onto each frame
    // the library gives it, by frame number.
    MclVideoFuncProc videoFunc;
    std::function<void(MclHandle, int, int64_t)> onProgress;
    // Written into the error callback's action on every call. 0 is what the failure cases run
    // with, and 2 lets the go-on test continue without the bad audio file.
    int errorAction = 0;
    // When audioName is left empty, both names passed to MclSetOutputFile are this one, which
    // gives a single multiplexed file. Different names give separate streams.
    QString videoName;
    QString audioName;

    // results
    int result = 0;
    // Read after MclConvert, before the handle is freed. The abort test expects it to be 0, and
    // the failure cases expect it to be nonzero.
    int checkError = 0;
    QString errorText;
    int errorCalls = 0;
    // Every kind passed to the progress callback, in call order. The abort test checks that the
    // first is 1 and the last is 0.
    std::vector<int> progressKinds;
    int64_t lastFrames = 0;

    // Order matters: sources and callbacks are set before setUp and the output names, and the
    // result, error code and error text are all read before MclFree destroys the handle. The audio
    // list is freed only after conversion has finished.
    void convert()
    {
        MclHandle h = MclCreate();
        if (assignVideoSource)
            assignFrames(h, frames);
        if (videoFunc)
            MclAssignVideoFunc(h, videoFunc);
        MclListHandle audio = assignAudioFiles(h, audioFiles);
        // Captures this, so the Conversion must stay alive and in place until MclConvert returns.
        // The handle is forwarded to onProgress so that a test can call MclAbort from inside the
        // callback.
        MclAssignProgress(h, [this](MclHandle handle, int kind, int64_t frameCount, int64_t) {
            progressKinds.push_back(kind);
            lastFrames = frameCount;
            if (onProgress)
                onProgress(handle, kind, frameCount);
        });
        // Counts every reported error and answers each one with errorAction, so a test can check
        // both how many errors were raised and how the library reacted to the chosen action.
        MclAssignError(h, [this](MclHandle, int, int *action) {
            ++errorCalls;
            *action = errorAction;
        });
        setUp(h);
        MclSetOutputFile(h, videoName, audioName.isEmpty() ? videoName : audioName);
        result = MclConvert(h);
        checkError = MclCheckError(h);
        errorText = MclGetErrorStr(h);
        MclListFree(audio);
        MclFree(h);
    }
};

// Each test gets a fresh QTemporaryDir, which Qt removes by default when the fixture is destroyed.
// As a result, outputs with the same name in different tests never collide.
class EncoderRun : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// ---- output kinds -----------------------------------------------------------------

struct KindCase
{
    const char *name;
    // Not read by the test body; it only mirrors the slideshow's numbering for the reader.
    int kind; // 1..6 as the slideshow numbers them
    // Decides whether MclEnableMPEG2 is called, and also whether every picture is expected to
    // carry a coding extension and intra VLC flag.
    bool mpeg2;
    int width, height;
    double fps;
    int codec;
    // Four values passed in order as the last four arguments of MclSetBitRate for video.
    std::vector<int> rates;
    int sampleRate;
    // The codec name the probe must report: mpeg2video for the DVD and SVCD kinds, mpeg1video for
    // the VCD kinds.
    const char *videoCodec;
};

// Makes gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const KindCase &k, std::ostream *os)
{
    *os << k.name;
}

class OutputKinds : public EncoderRun, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(OutputKinds, DecodesWithTheKindsFormat)
{
    const KindCase &k = GetParam();
    Conversion run;
    run.videoName = path(QStringLiteral("out.mpg"));
    // Captures k by reference. That is fine because GetParam's value outlives the conversion that
    // runs inside this test.
    run.setUp = [&k](MclHandle h) {
        // The same calls the slideshow makes for this kind.
        if (k.mpeg2)
            MclEnableMPEG2(h, 1);
        MclSetFrameRate(h, k.fps);
        MclSetKeepDuration(h, -1);
        MclSetResolution(h, k.width, k.height);
        MclSetCodec(h, 11, k.codec);
        MclSetBitRate(h, 11, k.rates[0], k.rates[1], k.rates[2], k.rates[3]);
        MclSetQuality(h, 11, 1);
        MclSetBitRate(h, 18, 224, -1357902468, -1357902468, -1);
        MclSetAudioFormat(h, k.sampleRate, 2, 16);
        MclMpegSetAspectRatio(h, 2);
        MclForceCompatibility(h, -1);
    };
    // 30 frames for NTSC (29.97 rounds up) and 25 for PAL, so the video lasts about one second,
    // matching the roughly one-second nosound.mp3.
    const int frames = int(std::lround(k.fps));
    for (int i = 0; i < frames; ++i)
        run.frames.push_back({pattern(i, QSize(720, 576))}); // scaled to the kind's size
    run.audioFiles << resource(QStringLiteral("nosound.mp3"));
    run.convert();
    ASSERT_EQ(run.result, 0) << run.errorText.toStdString();

    const MediaProbe p = probeMedia(run.videoName);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.formatName, QStringLiteral("mpeg"));
    EXPECT_EQ(p.videoCodec, QLatin1String(k.videoCodec));
    EXPECT_EQ(p.width, k.width);
    EXPECT_EQ(p.height, k.height);
    EXPECT_NEAR(p.frameRate, k.fps, 1e-6);
    // Every kind sets MPEG aspect code 2 and is expected to show a 4:3 display within 0.02, even
    // though the stored pixel sizes differ.
    EXPECT_NEAR(p.displayAspect, 4.0 / 3.0, 0.02);
    EXPECT_EQ(p.audioCodec, QStringLiteral("mp2"));
    EXPECT_EQ(p.sampleRate, k.sampleRate);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.videoFrames, frames);
    // Sound and pictures must end within one frame period of each other. For PAL that is 40 ms.
    EXPECT_NEAR(p.audioSeconds(), p.videoSeconds(), 1.0 / k.fps);
    EXPECT_EQ(p.decodeErrors, 0);

    // The disc encoder's options reach MPEG-2; held stills need I/P pictures only.
    const Mpeg2Headers h = readMpeg2Headers(run.videoName);
    EXPECT_EQ(h.pictures, frames);
    EXPECT_EQ(h.bPictures, 0);
    EXPECT_EQ(h.openGops, 0);
    EXPECT_EQ(h.nonLinearQuant, 0);
    // For MPEG-2 kinds, each of the frames pictures must carry a coding extension. MPEG-1 has
    // none, so the count is zero.
    EXPECT_EQ(h.codingExtensions, k.mpeg2 ? frames : 0);
    EXPECT_EQ(h.intraVlc, k.mpeg2 ? frames : 0);
}

// The lambda names each instance after KindCase::name, so results read like
// AllSix/OutputKinds.DecodesWithTheKindsFormat/PalVcd.
INSTANTIATE_TEST_SUITE_P(
    AllSix, OutputKinds,
    ::testing::Values(
        KindCase{"NtscDvd", 1, true, 720, 480, NtscRate, 4, {6000, 8000, 2500, 0}, 48000, "mpeg2video"},
        KindCase{"NtscSvcd", 2, true, 480, 480, NtscRate, 3, {2375, 2420, 1982, 0}, 44100, "mpeg2video"},
        KindCase{"NtscVcd", 3, false, 352, 240, NtscRate, 1, {1150, 1151, 0, -1}, 44100, "mpeg1video"},
        KindCase{"PalDvd", 4, true, 720, 576, 25.0, 4, {6000, 8000, 2500, 0}, 48000, "mpeg2video"},
        KindCase{"PalSvcd", 5, true, 480, 576, 25.0, 3, {2375, 2420, 1982, 0}, 44100, "mpeg2video"},
        KindCase{"PalVcd", 6, false, 352, 288, 25.0, 1, {1150, 1151, 0, -1}, 44100, "mpeg1video"}),
    [](const ::testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

// Uses the NTSC preset (720x480) with one picture. Code 1 is checked as square pixels, because the
// sample aspect numerator equals the denominator. The other codes are checked by display aspect
// within 0.01.
TEST_F(EncoderRun, AspectCodesGiveTheirDisplayAspect)
{
    struct Case
    {
        int code;
        double aspect; // 0: square pixels
    };
    // Case is copied each iteration and captured by value in setUp, so each conversion sees its
    // own code.
    for (const Case c : {Case{1, 0.0}, Case{2, 4.0 / 3.0}, Case{3, 16.0 / 9.0}, Case{4, 2.21}}) {
        SCOPED_TRACE(c.code);
        Conversion run;
        run.videoName = path(QStringLiteral("aspect%1.mpg").arg(c.code));
        run.setUp = [c](MclHandle h) {
            MclSetFormatPreset(h, 2, 1);
            MclVideoSetAspectRatio(h, c.code);
        };
        run.frames = {{pattern(1), 0.0}};
        run.convert();
        ASSERT_EQ(run.result, 0);
        const MediaProbe p = probeMedia(run.videoName);
        EXPECT_EQ(p.width, 720);
        EXPECT_EQ(p.height, 480);
        if (c.aspect == 0.0) {
            EXPECT_EQ(p.sarNum, p.sarDen);
        } else {
            EXPECT_NEAR(p.displayAspect, c.aspect, 0.01);
        }
    }
}

// ---- timing -----------------------------------------------------------------------

TEST_F(EncoderRun, StillWithRateOneThirdLastsThreeSeconds)
{
    struct Case
    {
        int ntsc;
        int64_t frames;
    };
    // 3 s gives 75 frames at 25 fps. At 30000/1001 it gives 89.91 frames, which the library rounds
    // up to 90.
    for (const Case c : {Case{0, 75}, Case{1, 90}}) { // 3 s at 25 and at 30000/1001
        SCOPED_TRACE(c.ntsc);
        Conversion run;
        run.videoName = path(QStringLiteral("still%1.mpg").arg(c.ntsc));
        run.setUp = [c](MclHandle h) { MclSetFormatPreset(h, 2, c.ntsc); };
        // A rate of 1/3 picture per second makes this one picture last 3 seconds.
        run.frames = {{pattern(3), 1.0 / 3.0}};
        run.audioFiles << resource(QStringLiteral("nosound.mp3")); // 1 s: padded with silence
        run.convert();
        ASSERT_EQ(run.result, 0) << run.errorText.toStdString();
        const MediaProbe p = probeMedia(run.videoName);
        EXPECT_EQ(p.videoFrames, c.frames);
        EXPECT_NEAR(p.audioSeconds(), p.videoSeconds(), 1.0 / p.frameRate);
    }
}

TEST_F(EncoderRun, SourceRateChangesResampleByTime)
{
    // 10 frames at the output rate, a still at 1/2 fps (2 s = 50 frames), then
    // 5 frames at the output rate again: 65 output frames in this order.
    Conversion run;
    run.videoName = path(QStringLiteral("timeline.mpg"));
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i) {
        run.frames.push_back({pattern(i), 0.0});
        expected.push_back(i);
    }
    // A rate of 0.5 holds picture 10 for 2 s, which is the 50 copies pushed to expected below.
    run.frames.push_back({pattern(10), 0.5});
    expected.insert(expected.end(), 50, 10);
    for (int i = 11; i < 16; ++i) {
        // Picture 11 gets rate 25.0, the PAL output rate, which like 0.0 yields exactly one output
        // frame. Frames 12 to 15 keep that rate.
        run.frames.push_back({pattern(i), i == 11 ? 25.0 : 0.0});
        expected.push_back(i);
    }
    run.convert();
    ASSERT_EQ(run.result, 0) << run.errorText.toStdString();
    // Passing true makes the probe keep every decoded frame in p.frames, which the loop compares
    // in order.
    const MediaProbe p = probeMedia(run.videoName, true);
    ASSERT_EQ(p.frames.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n)
        EXPECT_LT(meanAbsDiff(p.frames[n], pattern(expected[n])), 4.0) << "frame " << n;
}

TEST_F(EncoderRun, VideoHeldUntilLongerAudioEnds)
{
    // Half a second of pictures against two files of about one second of sound.
    Conversion run;
    run.videoName = path(QStringLiteral("hold.mpg"));
    // 12 pictures at 25 fps is 0.48 s, against about 2 s of sound from the two files.
    for (int i = 0; i < 12; ++i)
        run.frames.push_back({pattern(i), 0.0});
    run.audioFiles << resource(QStringLiteral("nosound.mp3")) << resource(QStringLiteral("nosound.mp3"));
    run.convert();
    ASSERT_EQ(run.result, 0);
    const MediaProbe p = probeMedia(run.videoName, true);
    EXPECT_NEAR(p.videoSeconds(), p.audioSeconds(), 1.0 / 25);
    // A loose lower bound: the video must be stretched well past its 12 pictures. The closeness to
    // the audio length is checked just above.
    EXPECT_GE(p.videoFrames, 40);
    // The extension repeats the last picture, not a blank or earlier frame.
    EXPECT_LT(meanAbsDiff(p.frames.back(), pattern(11)), 4.0);
}

// Builds a 44-byte canonical PCM WAV header followed by little-endian 16-bit samples. For 0.5 s
// that is 11025 samples and 22050 data bytes, so the RIFF size field is 36 + 22050.
TEST_F(EncoderRun, WaveFilesAreResampledAndPlayedInOrder)
{
    // Two mono 22050 Hz tones (0.5 s and 0.7 s) written by the test; the output
    // carries 1.2 s of stereo 48 kHz sound that is not silent.
    auto writeWave = [this](const QString &name, double seconds, double hertz) {
        const int rate = 22050;
        const int samples = int(seconds * rate);
        QByteArray data;
        // Writes the low byte first, as WAV requires. Negative samples keep their two's complement
        // bytes through the masks.
        auto put16 = [&data](int v) {
            data.append(char(v & 0xFF));
            data.append(char((v >> 8) & 0xFF));
        };
        // A 32-bit value is written as its low 16 bits then its high 16 bits, which keeps
        // little-endian order.
        auto put32 = [&](uint32_t v) {
            put16(int(v & 0xFFFF));
            put16(int(v >> 16));
        };
        data.append("RIFF");
        put32(uint32_t(36 + samples * 2));
        data.append("WAVEfmt ");
        put32(16);
        put16(1); // PCM
        put16(1); // mono
        put32(rate);
        // The byte rate is 22050 × 2 = 44100 for mono 16-bit. The next two fields are the block
        // align of 2 bytes and 16 bits per sample.
        put32(rate * 2);
        put16(2);
        put16(16);
        data.append("data");
        put32(uint32_t(samples * 2));
        for (int i = 0; i < samples; ++i)
            put16(int(12000 * std::sin(2 * M_PI * hertz * i / rate)));
        QFile file(path(name));
        // EXPECT rather than ASSERT, because the lambda must return a file name. A failed open is
        // still recorded.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        // Returns the full path. The QFile closes when it goes out of scope, before the library
        // opens the file.
        return file.fileName();
    };
    Conversion run;
    run.videoName = path(QStringLiteral("tones.mpg"));
    run.frames = {{pattern(0), 0.0}};
    run.audioFiles << writeWave(QStringLiteral("a.wav"), 0.5, 440)
                   << writeWave(QStringLiteral("b.wav"), 0.7, 660);
    run.convert();
    ASSERT_EQ(run.result, 0) << run.errorText.toStdString();

    MclFileInfo info;
    // The test treats a nonzero return as success. It reads back the second tone's length to
    // confirm the written header is understood.
    ASSERT_NE(MclGetFileInfo(run.audioFiles[1], 0, &info, 0, 0), 0);
    EXPECT_NEAR(info.duration, 0.7, 0.01);
    const MediaProbe p = probeMedia(run.videoName);
    EXPECT_EQ(p.sampleRate, 48000);
    EXPECT_EQ(p.channels, 2);
    // 0.5 s plus 0.7 s plays end to end as 1.2 s, with 30 ms of tolerance for resampling and frame
    // padding.
    EXPECT_NEAR(p.audioSeconds(), 1.2, 0.03);
    EXPECT_NEAR(p.videoSeconds(), p.audioSeconds(), 1.0 / 25);
    EXPECT_GT(p.audioPeak, 8000);
}

// ---- held stills --------------------------------------------------------------------

TEST_F(EncoderRun, HeldStillDecodesToTheDrawnFrames)
{
    // One still lasting 10 s; the video function moves a box every 40 frames,
    // so runs of equal frames start and end in the middle of GOPs.
    Conversion run;
    run.videoName = path(QStringLiteral("held.mpg"));
    // A rate of 0.1 makes one picture last 10 s, which is 250 frames at 25 fps.
    run.frames = {{pattern(7), 0.1}};
    auto draw = [](QImage *frame, int64_t n) {
        QPainter painter(frame);
        // The box moves 60 pixels every 40 frames. Frame 0 has it at x = 40, and frame 249 falls
        // in step 6 at x = 400.
        painter.fillRect(40 + int(n / 40) * 60, 60, 50, 50, Qt::yellow);
    };
    // Adapts the callback's intptr_t frame number to draw, so the expected images below are drawn
    // by exactly the same code.
    run.videoFunc = [draw](intptr_t, QImage *frame, intptr_t n) { draw(frame, n); };
    run.convert();
    ASSERT_EQ(run.result, 0) << run.errorText.toStdString();

    std::vector<QImage> expected;
    // Steps 0 to 6 (6 × 40 = 240 < 250), so expected[n / 40] exists for every frame up to 249.
    for (int step = 0; step * 40 < 250; ++step) {
        expected.push_back(pattern(7));
        draw(&expected.back(), step * 40);
    }
    double worst = 0;
    // The third argument is called for every decoded frame with its number, so frames are compared
    // without storing all 250.
    const MediaProbe p = probeMedia(run.videoName, false, [&](int64_t n, const QImage &frame) {
        worst = std::max(worst, meanAbsDiff(frame, expected[size_t(n / 40)]));
    });
    EXPECT_EQ(p.videoFrames, 250);
    EXPECT_LT(worst, 3.0);
    // Every GOP header names the frame it starts, copied GOPs included.
    ASSERT_FALSE(p.gopTimecodes.empty());
    EXPECT_EQ(p.gopTimecodes, p.gopPacketFrames);
}

TEST_F(EncoderRun, HeldStillKeepsLengthWhenNotWholeGops)
{
    // 7 s at 30000/1001 is 209.79 frames: 210 frames, 11 GOPs of 18 and a rest.
    Conversion run;
    run.videoName = path(QStringLiteral("ntsc-still.mpg"));
    run.setUp = [](MclHandle h) { MclSetFormatPreset(h, 2, 1); };
    // Drawn at the NTSC size, so no scaling blurs the comparison with decoded frames.
    const QImage still = pattern(2, QSize(720, 480));
    run.frames = {{still, 1.0 / 7}};
    run.convert();
    ASSERT_EQ(run.result, 0);
    double worst = 0;
    const MediaProbe p = probeMedia(run.videoName, false, [&](int64_t, const QImage &frame) {
        worst = std::max(worst, meanAbsDiff(frame, still));
    });
    EXPECT_EQ(p.videoFrames, 210);
    EXPECT_LT(worst, 3.0);
    EXPECT_EQ(p.decodeErrors, 0);
    EXPECT_EQ(p.gopTimecodes, p.gopPacketFrames);
    EXPECT_EQ(p.gopTimecodes.size(), 12u);
}

TEST_F(EncoderRun, StillOpensItsOwnGopAndRepeatsItsPicture)
{
    struct Case
    {
        const char *name;
        QSize size;
        double fps;
        int gop;
        std::function<void(MclHandle)> setUp;
    };
    // Builds a setUp with the same calls OutputKinds makes. Codec 1 is the one the VCD kinds use,
    // and those stay MPEG-1, so MPEG-2 is enabled for every other codec.
    auto kind = [](QSize size, double fps, int codec, std::vector<int> rates) {
        return [=](MclHandle h) {
            if (codec != 1)
                MclEnableMPEG2(h, 1);
            MclSetFrameRate(h, fps);
            MclSetResolution(h, size.width(), size.height());
            MclSetCodec(h, 11, codec);
            MclSetBitRate(h, 11, rates[0], rates[1], rates[2], rates[3]);
        };
    };
    // gop is the longest distance allowed between intra frames: 15 for the PAL cases, 18 for NTSC.
    const std::vector<Case> cases = {
        {"PAL DVD", QSize(720, 576), 25.0, 15, [](MclHandle h) { MclSetFormatPreset(h, 2, 0); }},
        {"NTSC DVD", QSize(720, 480), NtscRate, 18, [](MclHandle h) { MclSetFormatPreset(h, 2, 1); }},
        {"PAL SVCD", QSize(480, 576), 25.0, 15, kind(QSize(480, 576), 25.0, 3, {2375, 2420, 1982, 0})},
        {"PAL VCD", QSize(352, 288), 25.0, 15, kind(QSize(352, 288), 25.0, 1, {1150, 1151, 0, -1})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 20 changing frames, a still of 70 frames starting inside a GOP, 10 changing frames.
        Conversion run;
        run.videoName = path(QStringLiteral("still.mpg"));
        run.setUp = c.setUp;
        for (int i = 0; i < 20; ++i)
            run.frames.push_back({pattern(i, c.size), c.fps});
        const QImage still = pattern(40, c.size);
        // A rate of fps/70 makes the still last 70/fps seconds, which is exactly 70 output frames
        // at either rate. It therefore covers frames 20 to 89.
        run.frames.push_back({still, c.fps / 70});
        for (int i = 0; i < 10; ++i)
            run.frames.push_back({pattern(50 + i, c.size), c.fps});
        run.convert();
        ASSERT_EQ(run.result, 0) << run.errorText.toStdString();

        const MediaProbe p = probeMedia(run.videoName, true);
        // 20 changing frames, plus 70 still frames, plus 10 changing frames.
        ASSERT_EQ(p.videoFrames, 100);
        EXPECT_EQ(p.decodeErrors, 0);
        EXPECT_EQ(p.gopTimecodes, p.gopPacketFrames);
        // The still and the frame after it each open a GOP; no GOP is longer than the disc allows.
        EXPECT_NE(std::find(p.intraFrames.begin(), p.intraFrames.end(), 20), p.intraFrames.end());
        EXPECT_NE(std::find(p.intraFrames.begin(), p.intraFrames.end(), 90), p.intraFrames.end());
        for (size_t i = 1; i < p.intraFrames.size(); ++i)
            EXPECT_LE(p.intraFrames[i] - p.intraFrames[i - 1], c.gop);
        // The final GOP, from the last intra frame to the end, is also held to the disc limit.
        EXPECT_LE(p.videoFrames - p.intraFrames.back(), c.gop);
        // Built repeats show their reference exactly: within each GOP of the
        // still, the frames from the third on are the same picture.
        for (int n = 20; n < 90; ++n) {
            // upper_bound finds the first intra frame after n, and prev steps back to the one that
            // opens n's GOP. This relies on intraFrames being in ascending order.
            const int64_t opened =
                *std::prev(std::upper_bound(p.intraFrames.begin(), p.intraFrames.end(), n));
            if (n - opened >= 3) {
                // Exact QImage equality, not a tolerance: repeated pictures must decode to the
                // same pixels as their predecessor.
                EXPECT_EQ(p.frames[size_t(n)], p.frames[size_t(n - 1)]) << "frame " << n;
            }
            EXPECT_LT(meanAbsDiff(p.frames[size_t(n)], still), 3.0) << "frame " << n;
        }
        // Spot-checks both edges of the changing runs. Frames 90 and 99 must show pattern(50) and
        // pattern(59).
        for (int n : {0, 19, 90, 99})
            EXPECT_LT(meanAbsDiff(p.frames[size_t(n)], pattern(n < 20 ? n : 50 + n - 90, c.size)), 3.0)
                << "frame " << n;
    }
}

TEST_F(EncoderRun, ThreeEqualFramesMakeAStillAndTheFourthIsARepeat)
{
    // A source at half the output rate hands every picture twice: that must
    // not cut GOPs short. Three equal frames are a still, which opens a GOP;
    // from its fourth frame on its frames repeat, and the picture after built
    // frames opens a GOP too.
    struct Case
    {
        int length;
        bool stillOpensGop;
        bool nextOpensGop;
    };
    // Runs of 1 or 2 equal pictures are coded normally. A run of 3 opens a GOP at frame 20, and a
    // run of 4 also makes the following picture open one.
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, true, false}, {4, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        Conversion run;
        run.videoName = path(QStringLiteral("run%1.mpg").arg(c.length));
        for (int i = 0; i < 20; ++i)
            run.frames.push_back({pattern(i)});
        for (int i = 0; i < c.length; ++i)
            run.frames.push_back({pattern(40)}); // each a picture of its own, with the same pixels
        for (int i = 0; i < 10; ++i)
            run.frames.push_back({pattern(50 + i)});
        run.convert();
        ASSERT_EQ(run.result, 0) << run.errorText.toStdString();

        const MediaProbe p = probeMedia(run.videoName);
        // One output frame per picture: 20 + length + 10.
        ASSERT_EQ(p.videoFrames, 30 + c.length);
        EXPECT_EQ(p.decodeErrors, 0);
        auto opensGop = [&p](int64_t frame) {
            return std::find(p.intraFrames.begin(), p.intraFrames.end(), frame) != p.intraFrames.end();
        };
        EXPECT_EQ(opensGop(20), c.stillOpensGop);
        // The picture right after the run sits at frame 20 + length.
        EXPECT_EQ(opensGop(20 + c.length), c.nextOpensGop);
    }
}

// ---- streams, abort, errors ---------------------------------------------------------

TEST_F(EncoderRun, DifferentNamesGiveSeparateStreams)
{
    Conversion run;
    // Different video and audio names make the library write separate video and audio streams
    // instead of one program stream.
    run.videoName = path(QStringLiteral("show.m2v"));
    run.audioName = path(QStringLiteral("show.mp2"));
    for (int i = 0; i < 25; ++i)
        run.frames.push_back({pattern(i), 0.0});
    run.audioFiles << resource(QStringLiteral("nosound.mp3"));
    run.convert();
    ASSERT_EQ(run.result, 0) << run.errorText.toStdString();

    const MediaProbe video = probeMedia(run.videoName);
    EXPECT_EQ(video.videoCodec, QStringLiteral("mpeg2video"));
    EXPECT_TRUE(video.audioCodec.isEmpty());
    EXPECT_EQ(video.videoFrames, 25);
    const MediaProbe audio = probeMedia(run.audioName);
    EXPECT_TRUE(audio.videoCodec.isEmpty());
    EXPECT_EQ(audio.audioCodec, QStringLiteral("mp2"));
    EXPECT_EQ(audio.sampleRate, 48000);
    EXPECT_EQ(audio.channels, 2);
    // The separately written sound still lasts as long as the 25 pictures, within one frame
    // period.
    EXPECT_NEAR(audio.audioSeconds(), video.videoSeconds(), 1.0 / 25);
}

TEST_F(EncoderRun, AbortInProgressCallbackGivesValidShorterFile)
{
    Conversion run;
    run.videoName = path(QStringLiteral("abort.mpg"));
    for (int i = 0; i < 100; ++i)
        run.frames.push_back({pattern(i), 0.0});
    run.audioFiles << resource(QStringLiteral("nosound.mp3")) << resource(QStringLiteral("nosound.mp3"))
                   << resource(QStringLiteral("nosound.mp3")) << resource(QStringLiteral("nosound.mp3"));
    // Aborts from inside the callback when kind 3 reports 30 frames. The output must then stop at
    // exactly 30 frames.
    run.onProgress = [](MclHandle h, int kind, int64_t frames) {
        if (kind == 3 && frames == 30)
            MclAbort(h);
    };
    run.convert();
    // An abort is not an error: both the result and the error check stay 0.
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.checkError, 0);
    ASSERT_FALSE(run.progressKinds.empty());
    EXPECT_EQ(run.progressKinds.front(), 1);
    // Even after an abort, the last reported kind is 0.
    EXPECT_EQ(run.progressKinds.back(), 0);

    const MediaProbe p = probeMedia(run.videoName, true);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.videoFrames, 30);
    EXPECT_EQ(p.decodeErrors, 0);
    // The last frame kept is picture 29, so no later picture leaked into the file.
    EXPECT_LT(meanAbsDiff(p.frames.back(), pattern(29)), 4.0);
}

TEST_F(EncoderRun, AbortWithKeptDurationEndsAfterTheLastStill)
{
    // The slideshow aborts as soon as its last picture is handed over; with a
    // kept duration that still is shown for its whole 2 s, not for one frame.
    for (const int keep : {-1, 0}) {
        SCOPED_TRACE(keep);
        Conversion run;
        run.videoName = path(QStringLiteral("keep%1.mpg").arg(keep));
        for (int i = 0; i < 10; ++i)
            run.frames.push_back({pattern(i), 0.0});
        run.frames.push_back({pattern(10), 0.5});
        run.audioFiles << resource(QStringLiteral("nosound.mp3")) << resource(QStringLiteral("nosound.mp3"))
                       << resource(QStringLiteral("nosound.mp3")) << resource(QStringLiteral("nosound.mp3"));
        // With keep -1 the abort still lets the last still run its full 2 s. With keep 0 it stops
        // right away.
        run.setUp = [keep](MclHandle h) {
            MclSetFormatPreset(h, 2, 0);
            MclSetKeepDuration(h, keep);
        };
        run.onProgress = [](MclHandle h, int kind, int64_t frames) {
            // Aborts as soon as 11 frames have been reported, that is, once the last picture has
            // been handed over.
            if (kind == 3 && frames >= 11)
                MclAbort(h);
        };
        run.convert();
        ASSERT_EQ(run.result, 0);
        const MediaProbe p = probeMedia(run.videoName, true);
        // keep -1 is truthy, giving 10 frames plus 50 for the 2 s still. keep 0 gives one frame
        // per picture, so 11.
        EXPECT_EQ(p.videoFrames, keep ? 60 : 11);
        EXPECT_NEAR(p.audioSeconds(), p.videoSeconds(), 1.0 / 25);
        EXPECT_LT(meanAbsDiff(p.frames.back(), pattern(10)), 4.0);
    }
}

TEST_F(EncoderRun, FailuresReportAndLeaveNoFile)
{
    QFile bad(path(QStringLiteral("bad.mp3")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Plain text in a .mp3 file, which must fail to decode rather than be read as silence.
    bad.write("this is not a sound file at all, just text that no decoder takes");
    bad.close();

    struct Case
    {
        const char *name;
        QString output;
        QStringList audio;
        bool videoSource;
    };
    // Each case breaks one input: an undecodable audio file, a missing audio file, an output in a
    // folder that does not exist, and no video source at all.
    const std::vector<Case> cases = {
        {"undecodable audio", path(QStringLiteral("a.mpg")), {bad.fileName()}, true},
        {"missing audio", path(QStringLiteral("b.mpg")), {path(QStringLiteral("none.mp3"))}, true},
        {"unwritable output", QStringLiteral("/nonexistent-folder/c.mpg"), {}, true},
        {"no video source", path(QStringLiteral("d.mpg")), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Conversion run;
        run.videoName = c.output;
        run.audioFiles = c.audio;
        run.assignVideoSource = c.videoSource;
        run.frames = {{pattern(1), 0.0}};
        run.convert();
        EXPECT_NE(run.result, 0);
        EXPECT_NE(run.checkError, 0);
        EXPECT_GE(run.errorCalls, 1);
        EXPECT_FALSE(run.errorText.isEmpty());
        // No partial output is left behind, in every case.
        EXPECT_FALSE(QFile::exists(c.output));
    }
}

TEST_F(EncoderRun, GoOnActionSkipsBadAudioFile)
{
    // Callers that answer 2 get the rest of the show with the bad file left out.
    Conversion run;
    run.videoName = path(QStringLiteral("goon.mpg"));
    // Answering 2 to the error callback makes the library drop missing.mp3 and keep converting.
    run.errorAction = 2;
    run.audioFiles << path(QStringLiteral("missing.mp3")) << resource(QStringLiteral("nosound.mp3"));
    for (int i = 0; i < 10; ++i)
        run.frames.push_back({pattern(i), 0.0});
    run.convert();
    EXPECT_EQ(run.errorCalls, 1);
    // errorText is read after the conversion ends, yet it still names the skipped file.
    EXPECT_TRUE(run.errorText.contains(QStringLiteral("missing.mp3")));
    const MediaProbe p = probeMedia(run.videoName);
    ASSERT_TRUE(p.opened);
    // The good file's sound (about 1 s) plays and the pictures are held for it.
    EXPECT_GT(p.audioSeconds(), 0.8);
    // The pictures are held to the good file's length, as in the held-video test.
    EXPECT_NEAR(p.videoSeconds(), p.audioSeconds(), 1.0 / 25);
}

TEST_F(EncoderRun, FrameOfWrongSizeIsScaled)
{
    Conversion run;
    run.videoName = path(QStringLiteral("scaled.mpg"));
    // A solid colour makes the comparison independent of the scaling filter. ARGB32 also exercises
    // conversion from an alpha format.
    QImage small(320, 240, QImage::Format_ARGB32);
    small.fill(QColor(200, 40, 40));
    run.frames = {{small, 0.0}};
    run.convert();
    ASSERT_EQ(run.result, 0);
    const MediaProbe p = probeMedia(run.videoName, true);
    ASSERT_EQ(p.frames.size(), 1u);
    QImage expected(720, 576, QImage::Format_RGB32);
    expected.fill(QColor(200, 40, 40));
    EXPECT_LT(meanAbsDiff(p.frames[0], expected), 3.0);
}

// ---- authoring --------------------------------------------------------------------

TEST_F(EncoderRun, DvdauthorAcceptsDvdOutput)
{
    // Distinct frames, a held still (copied GOPs) and frames again.
    Conversion run;
    run.videoName = path(QStringLiteral("title.mpg"));
    for (int i = 0; i < 20; ++i)
        run.frames.push_back({pattern(i), 0.0});
    // A rate of 1/4 holds picture 20 for 4 s (100 frames), and the next picture at rate 25 gives
    // one frame.
    run.frames.push_back({pattern(20), 1.0 / 4});
    run.frames.push_back({pattern(21), 25.0});
    run.audioFiles << resource(QStringLiteral("nosound.mp3"));
    run.convert();
    ASSERT_EQ(run.result, 0) << run.errorText.toStdString();

    QFile xml(path(QStringLiteral("dvd.xml")));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    // The file name is HTML-escaped, so characters like & or quotes in the temporary path cannot
    // break the vob attribute.
    xml.write(
        QStringLiteral("<dvdauthor>\n<titleset><titles><pgc><vob file=\"%1\"/></pgc></titles></titleset>\n"
                       "</dvdauthor>\n")
            .arg(run.videoName.toHtmlEscaped())
            .toUtf8());
    xml.close();
    const QString out = path(QStringLiteral("DVD"));
    // Runs the dvdauthor tool with PAL as its video format, merges stdout and stderr into one log,
    // waits up to 60 s, and returns the exit code with that log.
    auto dvdauthor = [](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("dvdauthor"), arguments);
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), QString::fromLocal8Bit(process.readAll()));
    };
    const auto [titleCode, titleLog] =
        dvdauthor({QStringLiteral("-o"), out, QStringLiteral("-x"), xml.fileName()});
    ASSERT_EQ(titleCode, 0) << titleLog.toStdString();
    EXPECT_FALSE(titleLog.contains(QStringLiteral("ERR:"))) << titleLog.toStdString();
    // A second run with -T writes the table of contents that creates VIDEO_TS.IFO.
    const auto [tocCode, tocLog] = dvdauthor({QStringLiteral("-o"), out, QStringLiteral("-T")});
    ASSERT_EQ(tocCode, 0) << tocLog.toStdString();
    for (const char *file : {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB"})
        EXPECT_TRUE(QFile::exists(out + QStringLiteral("/VIDEO_TS/") + QLatin1String(file))) << file;
}

} // namespace
