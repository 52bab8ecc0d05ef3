/*
 * Exercises DVD conversion against real media: each test asks Clips for source files, which the
 * ffmpeg command-line tool writes on first request into one temporary folder per process, then
 * runs the probe, DvdConversionJob, VideoConverter or DvdProject on them. The results are checked
 * by reading them back through the media library (facts, pictureStreamHash,
 * firstSoundAfterPicture, timeline), through readMpeg2Headers, or through ffmpeg and ffprobe child
 * processes (pictureGrey, frameFlags). A global environment keeps one QCoreApplication alive
 * across all tests. The fixture gives each test its own output folder and dialog recorder and
 * removes both afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Mp4Rotation.h"
#include "common/platform/DialogService.h"
#include "lumevora/authoring/DvdConversionJob.h"
#include "lumevora/authoring/DvdProbe.h"
#include "lumevora/authoring/VideoConverter.h"
#include "lumevora/project/DvdProject.h"
#include "common/media/MediaCodec.h"
#include "common/media/MediaInput.h"
#include "Mpeg2Headers.h"

namespace {

// The job delivers its reports through the event loop.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QCoreApplication keeps references to argc and argv for its whole lifetime, so they are
        // statics that outlive m_app rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "conversion_media_tests";
        static char *argv[] = {name, nullptr};
        // Created in the environment's SetUp, so the application exists before the first test body
        // and spies such as QSignalSpy::wait have an event loop to run.
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Destroys the application after the last test, while the test framework is still running
    // rather than during static destruction.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};
// Registration happens during static initialisation, before the test runner starts; the framework
// takes ownership of the environment object.
const auto *const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Clips made on first use with the command-line encoder, shared by the tests
// of one process (CTest runs each test in its own).
class Clips
{
public:
    // 320 x 240 at 25 pictures a second with mono AAC sound. Size, codec and container all differ
    // from a DVD title, so the job must convert it.
    static QString h264()
    {
        return make(QStringLiteral("h264 aac.mp4"),
                    {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                     "aac"});
    }
    // A 640 x 480 picture at 30 a second with 44.1 kHz MP3. Picture rate, size and sample rate all
    // differ from PAL DVD.
    static QString mpeg4()
    {
        return make(QStringLiteral("mpeg4 mp3.avi"),
                    {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=30:duration=2", "-f", "lavfi", "-i",
                     "sine=frequency=880:duration=2:sample_rate=44100", "-c:v", "mpeg4", "-c:a",
                     "libmp3lame"});
    }
    // Has one input and no audio codec, so the file has a picture and no sound stream.
    static QString silent()
    {
        return make(QStringLiteral("silent.mkv"),
                    {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15:duration=2", "-c:v", "mpeg4"});
    }
    // -target pal-dvd writes an MPEG-2 program stream with the PAL DVD settings, and -aspect flags
    // it 16:9. The probe therefore accepts it for a 16:9 disc, and the job keeps it as it is.
    static QString dvdWide()
    {
        return make(QStringLiteral("ready.mpg"),
                    {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
                     "sine=duration=1", "-target", "pal-dvd", "-aspect", "16:9"});
    }
    // DVD MPEG-2 pictures with sound a player need not play: MP2 as the
    // slideshow program writes it, AC-3 at 44.1 kHz, or none.
    static QString dvdWithSound(const char *name, const QStringList &sound)
    {
        // The sound options are appended after -target, so they override the audio settings the
        // target chose for that file.
        return make(QString::fromLatin1(name),
                    QStringList{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=2", "-f", "lavfi",
                                "-i", "sine=duration=2", "-target", "pal-dvd", "-aspect", "16:9"} +
                        sound);
    }
    static QString soundOnly()
    {
        // An MP3 with no picture stream. Tests use it for a file that opens but cannot become a
        // title.
        return make(QStringLiteral("sound.mp3"),
                    {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libmp3lame"});
    }
    // The sound begins half a second after the picture.
    static QString lateSound()
    {
        // -itsoffset applies to the input that follows it, so only the sine is shifted 0.5 s
        // later.
        return make(QStringLiteral("late sound.mkv"),
                    {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-itsoffset", "0.5",
                     "-f", "lavfi", "-i", "sine=frequency=440:duration=1.5", "-c:v", "mpeg4", "-c:a",
                     "libmp3lame"});
    }
    // Three seconds of sound; the picture starts 0.52 s later and turns white
    // 1.5 s after its start, at 2.02 s.
    static QString latePicture()
    {
        // -copyts keeps the input timestamps, so the 0.5 s offset of the picture survives into the
        // file instead of being cut away. The map takes the picture from the second input and the
        // sound from the first.
        return make(QStringLiteral("late picture.mov"),
                    {"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-itsoffset", "0.5", "-f", "lavfi",
                     "-i", "color=c=black:s=320x240:r=25:d=2.5,drawbox=c=white:t=fill:enable='gte(t,1.5)'",
                     "-map", "1:v", "-map", "0:a", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-copyts"});
    }
    // English stereo, German mono and French 7.1, in that order.
    static QString threeSounds()
    {
        // Each lavfi sine is mono. -ac:a:0 2 makes the first output sound stereo and -ac:a:2 8
        // makes the third eight channels, while the second stays mono. Each output sound stream
        // gets its own language tag.
        return make(QStringLiteral("three sounds.mkv"), {"-f",
                                                         "lavfi",
                                                         "-i",
                                                         "testsrc=size=320x240:rate=25:duration=2",
                                                         "-f",
                                                         "lavfi",
                                                         "-i",
                                                         "sine=frequency=440:duration=2",
                                                         "-f",
                                                         "lavfi",
                                                         "-i",
                                                         "sine=frequency=660:duration=2",
                                                         "-f",
                                                         "lavfi",
                                                         "-i",
                                                         "sine=frequency=880:duration=2",
                                                         "-map",
                                                         "0:v",
                                                         "-map",
                                                         "1:a",
                                                         "-map",
                                                         "2:a",
                                                         "-map",
                                                         "3:a",
                                                         "-c:v",
                                                         "mpeg4",
                                                         "-c:a",
                                                         "pcm_s16le",
                                                         "-ac:a:0",
                                                         "2",
                                                         "-ac:a:2",
                                                         "8",
                                                         "-metadata:s:a:0",
                                                         "language=eng",
                                                         "-metadata:s:a:1",
                                                         "language=ger",
                                                         "-metadata:s:a:2",
                                                         "language=fra"});
    }
    // Two seconds of film (23.976 pictures a second) with sound.
    static QString film()
    {
        // 24000/1001 is about 23.976. The NTSC test expects this rate to survive as about 48 coded
        // pictures in two seconds.
        return make(QStringLiteral("film.mkv"),
                    {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=24000/1001:duration=2", "-f", "lavfi",
                     "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a", "libmp3lame"});
    }
    // A grainy picture: detailed enough that the encoder spends what it is given.
    static QString grainy()
    {
        // allf=t changes the noise on every picture, and -q:v 2 keeps it in the source. Three
        // seconds at 25 a second gives the 75 pictures the quality test expects.
        return make(QStringLiteral("grainy.mkv"),
                    {"-f", "lavfi", "-i", "testsrc2=size=352x288:rate=25:duration=3,noise=alls=12:allf=t",
                     "-c:v", "mpeg4", "-q:v", "2"});
    }
    // Stored 320 x 240, white on the left half and grey on the right, with a
    // display matrix that turns it clockwise: shown upright, white on top.
    static QString turned()
    {
        // The turned file is checked by its own name because make caches only what ffmpeg writes.
        // QFile::copy refuses an existing target, so without this check a second call would fail.
        const QString file = folder() + QStringLiteral("turned.mp4");
        if (QFileInfo::exists(file))
            return file;
        // The upright source is kept under its own name, and the copy is turned in place.
        const QString made =
            make(QStringLiteral("unturned.mp4"),
                 {"-f", "lavfi", "-i", "color=c=gray:size=320x240:rate=25:duration=0.6", "-vf",
                  "drawbox=x=0:y=0:w=160:h=240:color=white:t=fill", "-c:v", "mpeg4", "-q:v", "2"});
        // EXPECT rather than ASSERT: fatal assertions of the test framework can only be used in
        // functions returning void.
        EXPECT_TRUE(QFile::copy(made, file));
        EXPECT_TRUE(turnMp4Clockwise(file));
        return file;
    }
    // A phone-sized picture of one colour.
    static QString plain(const QSize &size)
    {
        // For QSize(1080, 1920) this gives "1080x1920" and the file "plain 1080x1920.mkv", so each
        // size is cached separately.
        const QString dims = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        return make(QStringLiteral("plain %1.mkv").arg(dims),
                    {"-f", "lavfi", "-i", "color=c=0x3070b0:size=" + dims + ":rate=25:duration=0.4", "-c:v",
                     "mpeg4", "-q:v", "2"});
    }
    // Four seconds announced at the start of the file, of which the second half is cut off.
    static QString truncated()
    {
        // +faststart moves the index to the front, so the four-second duration is readable even
        // when the back of the file is missing.
        const QString whole =
            make(QStringLiteral("whole.mp4"), {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
                                               "-c:v", "mpeg4", "-movflags", "+faststart"});
        const QString cut = folder() + QStringLiteral("cut off.mp4");
        // Made once: the first in.size() / 2 bytes are copied. Integer division means a 1001-byte
        // file gives 500 bytes. The front index stays whole while half of the picture data is
        // lost.
        if (!QFileInfo::exists(cut)) {
            QFile in(whole);
            QFile out(cut);
            EXPECT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            out.write(in.read(in.size() / 2));
        }
        return cut;
    }
    // A white bar moving right over black, filmed as interlaced fields: 1080i50
    // top field first (as a camcorder writes it) or 480i bottom field first (DV).
    static QString interlaced(bool topFirst)
    {
        // Top-first case: 50 progressive pictures a second of a bar moving 960 px/s. The interlace
        // filter weaves pairs of them into 25 interlaced frames, and lowpass=off keeps the fields'
        // lines sharp. Interlaced DCT and motion estimation with -top 1 mark top field first.
        if (topFirst)
            return make(QStringLiteral("1080i50 tff.ts"),
                        {"-f", "lavfi", "-i",
                         "color=c=black:s=1920x1080:r=50:d=1[bg];color=c=white:s=64x1080:r=50[bar];"
                         "[bg][bar]overlay=x='200+t*960':y=0:shortest=1,interlace=scan=tff:lowpass=off",
                         "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg2video", "-flags",
                         "+ildct+ilme", "-top", "1", "-q:v", "2", "-c:a", "mp2"});
        // Bottom-first case: 720 x 480 at 59.94 pictures a second with the bar moving 600 px/s.
        // The NTSC DV target and no sound.
        return make(QStringLiteral("480i bff.dv"),
                    {"-f", "lavfi", "-i",
                     "color=c=black:s=720x480:r=60000/1001:d=1[bg];color=c=white:s=32x480:r=60000/1001[bar];"
                     "[bg][bar]overlay=x='100+t*600':y=0:shortest=1,interlace=scan=bff:lowpass=off",
                     "-target", "ntsc-dv", "-an"});
    }
    // The function-local QTemporaryDir is made on the first call and removed with its contents at
    // process exit. Every clip of the process shares it, so each clip is encoded at most once per
    // process.
    static QString folder()
    {
        static QTemporaryDir dir;
        return dir.path() + QLatin1Char('/');
    }

private:
    static QString make(const QString &name, const QStringList &arguments)
    {
        // An existing file counts as made, so repeated calls within a process return at once
        // without running ffmpeg.
        const QString file = folder() + name;
        if (QFileInfo::exists(file))
            return file;
        QProcess p;
        // -loglevel error keeps stderr down to real errors, which the expectation prints if ffmpeg
        // fails. -y overwrites, and the output name goes last, after all options, as ffmpeg
        // expects.
        p.start(QStringLiteral("/usr/bin/ffmpeg"),
                QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                            QStringLiteral("error"), QStringLiteral("-y")} +
                    arguments + QStringList{file});
        // Waits up to a minute. A process still running after that is reported through its exit
        // code.
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << qPrintable(QString::fromLocal8Bit(p.readAllStandardError()));
        return file;
    }
};

// A summary of one file. When a file has several streams of one kind, the fields hold the last
// stream of that kind. On a file that cannot be opened every field keeps its default.
struct StreamFacts
{
    QString format;
    QString videoCodec;
    int width = 0;
    int height = 0;
    // Zero rationals by default, so comparisons against a real rate or aspect fail visibly when no
    // picture stream exists.
    AVRational rate{0, 1};
    AVRational dar{0, 1};
    QString audioCodec;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
};

// Reads the container header only; no frame is decoded.
StreamFacts facts(const QString &file)
{
    StreamFacts f;
    QString error;
    media::InputFormatPtr in = media::openLocalInput(file, &error);
    if (!in)
        return f;
    f.format = QString::fromUtf8(in->iformat->name);
    // The container duration is in AV_TIME_BASE units (microseconds): 2000000 becomes 2.0 s.
    f.seconds = double(in->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream *st = in->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            f.videoCodec = QString::fromUtf8(avcodec_get_name(par->codec_id));
            f.width = par->width;
            f.height = par->height;
            f.rate = st->avg_frame_rate;
            // Display aspect is width × sample-aspect numerator over height × its denominator,
            // reduced with terms up to 1024. For PAL 720 x 576 with 64:45 pixels: 46080 over
            // 25920, which reduces to 16:9. An unset 0:1 sample aspect gives 0:1.
            av_reduce(&f.dar.num, &f.dar.den, int64_t(par->width) * par->sample_aspect_ratio.num,
                      int64_t(par->height) * par->sample_aspect_ratio.den, 1024);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            f.audioCodec = QString::fromUtf8(avcodec_get_name(par->codec_id));
            f.sampleRate = par->sample_rate;
            // The count comes from the channel-layout structure, so 5.1 reads 6 and mono 1.
            f.channels = par->ch_layout.nb_channels;
        }
    }
    return f;
}

class ConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test before the job is given a folder that does not exist.
        ASSERT_TRUE(out.isValid());
        // Each test gets a new recorder. TearDown clears the service with nullptr, so no test sees
        // another's recorded dialogs.
        recorder = std::make_shared<RecordingDialogService>();
        setDialogService(recorder);
    }
    void TearDown() override { setDialogService(nullptr); }

    // aspectText is the screen shape as text, such as "16:9". Writing into the fixture's own
    // folder lets outputs() see only this test's files.
    DvdConversionJob::Options options(const QStringList &videos, bool ntsc, const char *aspect) const
    {
        DvdConversionJob::Options o;
        o.videos = videos;
        o.ntsc = ntsc;
        o.aspectText = QString::fromLatin1(aspect);
        o.outputFolder = out.path();
        return o;
    }
    // Only files, not subfolders. Failure and cancel tests use it to show that nothing was left
    // behind.
    QStringList outputs() const { return QDir(out.path()).entryList(QDir::Files); }

    // A new folder per test, removed with its contents when the fixture is destroyed.
    QTemporaryDir out;
    std::shared_ptr<RecordingDialogService> recorder;
};

TEST_F(ConversionTest, ProbeDescribesStreamsLikeTheLibraryDump)
{
    // The compliant DVD clip, so the probe's verdict and its text can both be checked against a
    // known-good file.
    const VideoProbe probe = probeVideo(Clips::dvdWide());
    ASSERT_TRUE(probe.ok) << qPrintable(probe.error);
    EXPECT_EQ(probe.formatName, QStringLiteral("mpeg"));
    EXPECT_EQ(probe.formatLongName, QStringLiteral("MPEG-PS (MPEG-2 Program Stream)"));
    // The size is the file's size on disk.
    EXPECT_EQ(probe.fileSize, QFileInfo(Clips::dvdWide()).size());
    EXPECT_NEAR(double(probe.durationUs) / 1e6, 1.0, 0.2);
    // The same file passes for 16:9 and fails for 4:3, which shows the requested screen shape is
    // part of compliance.
    EXPECT_TRUE(isDvdCompliant(probe, false, QStringLiteral("16:9"))) << qPrintable(probe.info);
    EXPECT_FALSE(isDvdCompliant(probe, false, QStringLiteral("4:3")));

    // Every stream line reads as the command-line tool prints it.
    QProcess p;
    // ffprobe writes its stream description to stderr, which is why the reference is read from
    // there.
    p.start(QStringLiteral("/usr/bin/ffprobe"), {QStringLiteral("-hide_banner"), Clips::dvdWide()});
    p.waitForFinished(30000);
    const QString reference = QString::fromUtf8(p.readAllStandardError());
    int streams = 0;
    // Only lines beginning "  Stream #0:" are compared; other lines of the description are not.
    for (const QString &line : probe.info.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  Stream #0:")))
            continue;
        ++streams;
        EXPECT_TRUE(reference.contains(line)) << qPrintable(line) << "\n" << qPrintable(reference);
    }
    // Counting the matched lines keeps an empty probe.info from passing the loop vacuously.
    EXPECT_EQ(streams, 3);
}

TEST_F(ConversionTest, ConvertsOthersAndKeepsCompliantVideosInProjectOrder)
{
    // The compliant clip sits between two that need converting, to show that readyList keeps the
    // project's order.
    DvdConversionJob job(options({Clips::h264(), Clips::dvdWide(), Clips::mpeg4()}, false, "16:9"));
    QSignalSpy finished(&job, &DvdConversionJob::finished);
    QSignalSpy overall(&job, &DvdConversionJob::progress);
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(overall.last().at(0).toInt(), 100);

    // readyList holds one file per video in project order. The compliant one keeps its own path,
    // while tasks holds only the two that were converted.
    const QStringList ready = job.readyList();
    ASSERT_EQ(ready.size(), 3);
    EXPECT_EQ(ready.at(1), Clips::dvdWide());
    ASSERT_EQ(job.tasks().size(), 2u);
    EXPECT_EQ(job.tasks().at(0).input, Clips::h264());
    EXPECT_EQ(job.tasks().at(1).input, Clips::mpeg4());
    EXPECT_NE(ready.at(0), ready.at(2));
    for (const int i : {0, 2}) {
        const QString file = ready.at(i);
        EXPECT_TRUE(file.startsWith(out.path())) << qPrintable(file);
        EXPECT_TRUE(file.endsWith(QLatin1String(".mpg")));
        // The DVD program stream is built from 2048-byte packs, so a whole file divides exactly.
        EXPECT_EQ(QFileInfo(file).size() % 2048, 0) << "whole 2048-byte packs";
        const StreamFacts f = facts(file);
        EXPECT_EQ(f.format, QStringLiteral("mpeg"));
        EXPECT_EQ(f.videoCodec, QStringLiteral("mpeg2video"));
        EXPECT_EQ(f.width, 720);
        EXPECT_EQ(f.height, 576);
        // PAL: 25 pictures a second at 720 x 576, with AC-3 at 48 kHz.
        EXPECT_EQ(av_cmp_q(f.rate, AVRational{25, 1}), 0);
        EXPECT_EQ(f.dar.num, 16);
        EXPECT_EQ(f.dar.den, 9);
        EXPECT_EQ(f.audioCodec, QStringLiteral("ac3"));
        EXPECT_EQ(f.sampleRate, 48000);
        EXPECT_EQ(f.channels, 1); // the clips' sound is mono, and stays so
        EXPECT_NEAR(f.seconds, 2.0, 0.3);
        // What we write passes our own test and is used as it is next time.
        EXPECT_TRUE(isDvdCompliant(probeVideo(file), false, QStringLiteral("16:9")));
        // i / 2 maps ready index 0 to task 0 and ready index 2 to task 1, because the compliant
        // middle video has no task.
        EXPECT_EQ(job.tasks().at(i / 2).progressText, QStringLiteral("Completed"));
    }
}

// The planned rate reaches the encoder: at a lower rate the same pictures
// take proportionally less room; the default stays the disc's usual rate.
TEST_F(ConversionTest, ConvertedTitlesKeepToThePlannedVideoRate)
{
    const QString clip = Clips::grainy();
    const CancelToken cancel;
    qint64 sizes[2] = {};
    // A rate of 0 leaves the settings' default in place. 2000 asks for 2000 kb/s of picture.
    const int rates[2] = {0, 2000};
    for (int i = 0; i < 2; ++i) {
        VideoConverter::Settings settings;
        settings.videoKbps = rates[i];
        const QString output = out.filePath(QStringLiteral("rate%1.mpg").arg(rates[i]));
        QString error;
        // The converter is called directly with an empty progress callback; no job is involved.
        ASSERT_TRUE(VideoConverter::convert(clip, output, settings, cancel, {}, &error)) << qPrintable(error);
        sizes[i] = QFileInfo(output).size();
    }
    // Three seconds: 6000 + 448 kb/s is about 2.4 MB, 2000 + 448 kb/s about 0.9 MB
    // (a short clip overshoots a little while the encoder's buffer fills).
    EXPECT_GT(sizes[0], 2000000) << sizes[0];
    EXPECT_LT(sizes[0], 3000000) << sizes[0];
    EXPECT_GT(sizes[1], 600000) << sizes[1];
    EXPECT_LT(sizes[1], 1400000) << sizes[1];
    // The expected ratio is about (2000 + 448) / (6000 + 448) = 0.38. Below 0.55 still leaves room
    // for the buffer overshoot.
    EXPECT_LT(double(sizes[1]) / double(sizes[0]), 0.55);
}

// The encoder options of each quality show in the headers of what it wrote,
// and both keep the disc's rules: linear quantiser, the VBV buffer, GOP length.
// B pictures are made only where pictures predict each other: on grain that
// changes every picture they would only be coarser copies of the same noise.
TEST_F(ConversionTest, QualityChoicesReachTheEncodedStream)
{
    // pictures is the expected count: the h264 clip's 2 s at 25 a second is 50, and the grain
    // clip's 3 s is 75.
    struct Source
    {
        const char *what;
        QString clip;
        int pictures;
        bool bPictures;
    };
    const Source sources[] = {{"test pattern", Clips::h264(), 50, true},
                              {"grain", Clips::grainy(), 75, false}};
    for (const Source &source : sources) {
        QByteArray bytes[2];
        // Both qualities are encoded from the same source so their bytes can be compared at the
        // end.
        for (const media::dvd::Quality quality : {media::dvd::Quality::Fast, media::dvd::Quality::Best}) {
            const QString name =
                quality == media::dvd::Quality::Best ? QStringLiteral("best") : QStringLiteral("fast");
            SCOPED_TRACE(std::string(source.what) + ", " + name.toStdString());
            VideoConverter::Settings settings;
            settings.quality = quality;
            const QString file =
                out.filePath(QString::fromLatin1(source.what) + name + QStringLiteral(".mpg"));
            const CancelToken cancel;
            qint64 last = -1;
            bool backwards = false;
            // Records whether the reported position ever went back. Both passes report through
            // this one callback, so a restart at zero would be caught.
            const VideoConverter::Progress progress = [&](qint64 current, qint64 total, double) {
                backwards = backwards || current < last;
                last = current;
                EXPECT_LE(current, total);
            };
            QString error;
            ASSERT_TRUE(VideoConverter::convert(source.clip, file, settings, cancel, progress, &error))
                << qPrintable(error);
            EXPECT_FALSE(backwards) << "two passes share one progress";

            const Mpeg2Headers h = readMpeg2Headers(file);
            ASSERT_TRUE(h.opened);
            EXPECT_EQ(h.pictures, source.pictures);
            if (source.bPictures) {
                // At most two B pictures between reference pictures, and at least half of all
                // pictures are B.
                EXPECT_EQ(h.longestBRun, 2);
                EXPECT_GE(h.bPictures, source.pictures / 2);
            } else {
                EXPECT_EQ(h.bPictures, 0);
            }
            // No GOP longer than 15 pictures, and every GOP closed.
            EXPECT_LE(h.longestGop, 15);
            EXPECT_EQ(h.openGops, 0);
            // Every picture carries a coding extension with intra VLC set and the linear quantiser
            // scale.
            EXPECT_EQ(h.codingExtensions, h.pictures);
            EXPECT_EQ(h.intraVlc, h.pictures);
            EXPECT_EQ(h.nonLinearQuant, 0);
            // vbv_buffer_size counts units of 16384 bits: 112 × 16384 = 1835008.
            EXPECT_EQ(h.vbvBufferSize, 112); // 1835008 bits
            EXPECT_EQ(facts(file).audioCodec, QStringLiteral("ac3"));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Fast lands in bytes[0] and Best in bytes[1], since the bool converts to 0 or 1.
            bytes[quality == media::dvd::Quality::Best] = f.readAll();
        }
        EXPECT_NE(bytes[0], bytes[1]) << "the second pass encodes with what the first measured";
    }
}

// The picture's bytes, read as the demuxer hands them out.
QByteArray pictureStreamHash(const QString &file)
{
    QString error;
    media::InputFormatPtr in = media::openLocalInput(file, &error);
    if (!in)
        return {};
    // av_find_best_stream picks the main picture stream. If there is none the index is negative
    // and no packet matches.
    const int v = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    media::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == v)
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(packet->data), packet->size));
        // Each packet is unreferenced before it is reused for the next read.
        av_packet_unref(packet.get());
    }
    return hash.result();
}

TEST_F(ConversionTest, DvdPictureWithOtherSoundIsCopiedAndGetsAc3)
{
    // Three sound cases on the same PAL DVD picture: MP2 at 224 kb/s, AC-3 at 44.1 kHz, and none.
    const QStringList videos{Clips::dvdWithSound("mp2.mpg", {"-c:a", "mp2", "-b:a", "224k"}),
                             Clips::dvdWithSound("ac3 44k.mpg", {"-ar", "44100"}),
                             Clips::dvdWithSound("no sound.mpg", {"-an"})};
    DvdConversionJob job(options(videos, false, "16:9"));
    // The spy collects each logLine emission so the message about the copied picture can be
    // searched for.
    QSignalSpy lines(&job, &Job::logLine);
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
    ASSERT_EQ(job.tasks().size(), 3u);
    QStringList log;
    for (const QList<QVariant> &line : lines)
        log << line.at(0).toString();
    for (int i = 0; i < 3; ++i) {
        const DvdConversionJob::Task &task = job.tasks().at(size_t(i));
        EXPECT_TRUE(task.pictureCopied) << qPrintable(task.input);
        // Each of the three tasks copied its picture and reports the sound-converted text, not a
        // full conversion.
        EXPECT_EQ(task.progressText, DvdConversionJob::soundConvertedText());
        EXPECT_TRUE(log.contains(QStringLiteral("Converting the sound of %1 to %2, the picture is copied")
                                     .arg(task.input, task.output)))
            << qPrintable(log.join(QLatin1Char('\n')));
        const StreamFacts f = facts(task.output);
        EXPECT_EQ(f.videoCodec, QStringLiteral("mpeg2video"));
        EXPECT_EQ(f.audioCodec, QStringLiteral("ac3")) << qPrintable(task.input);
        EXPECT_EQ(f.sampleRate, 48000) << qPrintable(task.input);
        // Mono stays mono; a video without sound gets the title set's stream as silence.
        EXPECT_EQ(f.channels, 1) << qPrintable(task.input);
        EXPECT_NEAR(f.seconds, 2.0, 0.3) << qPrintable(task.input);
        EXPECT_EQ(QFileInfo(task.output).size() % 2048, 0) << "whole 2048-byte packs";
        const QByteArray original = pictureStreamHash(task.input);
        EXPECT_FALSE(original.isEmpty());
        // Equal hashes mean the picture data is byte-for-byte the input's, although the sound and
        // the container around it were rebuilt.
        EXPECT_EQ(pictureStreamHash(task.output), original) << qPrintable(task.input);
        // The result is DVD-ready as it is.
        EXPECT_TRUE(isDvdCompliant(probeVideo(task.output), false, QStringLiteral("16:9")));
        // The disc plan counts a copied picture at its file size, at no video rate.
        ASSERT_EQ(job.plan().titles.size(), 3u);
        EXPECT_TRUE(job.plan().titles[size_t(i)].title.copied) << qPrintable(task.input);
        EXPECT_EQ(job.plan().titles[size_t(i)].estimatedBytes, QFileInfo(task.input).size());
        EXPECT_EQ(job.plan().videoKbpsOf(i), 0);
    }
    EXPECT_EQ(job.percent(), 100);
    // Whole videos: no word of one ending early.
    EXPECT_TRUE(log.filter(QStringLiteral("ends early")).isEmpty())
        << qPrintable(log.join(QLatin1Char('\n')));
}

TEST_F(ConversionTest, NtscWithoutSoundGetsSilentAc3)
{
    // NTSC with a 4:3 screen and a source that has no sound.
    DvdConversionJob job(options({Clips::silent()}, true, "4:3"));
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
    const StreamFacts f = facts(job.readyList().value(0));
    EXPECT_EQ(f.videoCodec, QStringLiteral("mpeg2video"));
    EXPECT_EQ(f.height, 480);
    // NTSC picture rate is 30000/1001, about 29.97.
    EXPECT_EQ(av_cmp_q(f.rate, AVRational{30000, 1001}), 0);
    EXPECT_EQ(f.dar.num, 4);
    EXPECT_EQ(f.dar.den, 3);
    EXPECT_EQ(f.audioCodec, QStringLiteral("ac3"));
    EXPECT_EQ(f.sampleRate, 48000);
    EXPECT_NEAR(f.seconds, 2.0, 0.3);
}

// Seconds from the first picture to the first audible sample of @p file.
double firstSoundAfterPicture(const QString &file)
{
    QString error;
    media::InputFormatPtr in = media::openLocalInput(file, &error);
    if (!in)
        return -1;
    const int v = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (v < 0 || a < 0)
        return -1;
    AVStream *as = in->streams[a];
    const AVCodec *codec = avcodec_find_decoder(as->codecpar->codec_id);
    media::CodecContextPtr dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), as->codecpar);
    // Lets the decoder interpret packet timestamps in the stream's time base, which
    // best_effort_timestamp below relies on.
    dec->pkt_timebase = as->time_base;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return -1;
    // The picture stream's start in seconds. Subtracting it measures the sound against the first
    // picture, not against zero.
    const double videoStart = in->streams[v]->start_time * av_q2d(in->streams[v]->time_base);
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == a && avcodec_send_packet(dec.get(), packet.get()) >= 0) {
            while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
                // Only the first plane, that is the first channel of planar sound, is read, as
                // 32-bit floats.
                const auto *samples = reinterpret_cast<const float *>(frame->extended_data[0]);
                // 0.02 of full scale separates the sine from near-silent encoder output. Example:
                // a frame at 0.48 s whose first loud sample is sample 960 at 48 kHz gives 0.48 +
                // 960 / 48000 = 0.50 s, less videoStart.
                for (int i = 0; i < frame->nb_samples; ++i)
                    if (std::abs(samples[i]) > 0.02f)
                        return frame->best_effort_timestamp * av_q2d(as->time_base) +
                               double(i) / frame->sample_rate - videoStart;
            }
        }
        av_packet_unref(packet.get());
    }
    return -1;
}

TEST_F(ConversionTest, SoundStaysInStepWithThePicture)
{
    // The late-sound clip comes first and the h264 clip second, so readyList's order matches the
    // expected values.
    DvdConversionJob job(options({Clips::lateSound(), Clips::h264()}, false, "4:3"));
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
    // Half a second in the source must stay half a second in the title. The 0.06 s margin allows
    // for AC-3 frame length and the threshold.
    EXPECT_NEAR(firstSoundAfterPicture(job.readyList().value(0)), 0.5, 0.06);
    EXPECT_NEAR(firstSoundAfterPicture(job.readyList().value(1)), 0.0, 0.06);
}

// Seconds of sound in the first sound stream of @p file, and the time of the
// first picture whose middle is bright (-1 when none), from the first picture.
struct Timeline
{
    double soundSeconds = 0;
    double brightAt = -1;
};

// Counts every decoded sound sample and every picture. Both stay at their defaults (0 and -1) when
// the file or a decoder fails to open.
Timeline timeline(const QString &file)
{
    Timeline t;
    QString error;
    media::InputFormatPtr in = media::openLocalInput(file, &error);
    if (!in)
        return t;
    const int v = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (v < 0 || a < 0)
        return t;
    media::CodecContextPtr video = media::openDecoder(in->streams[v], 1, &error);
    media::CodecContextPtr audio = media::openDecoder(in->streams[a], 1, &error);
    if (!video || !audio)
        return t;
    int64_t samples = 0;
    int pictures = 0;
    const double rate = av_q2d(in->streams[v]->avg_frame_rate);
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    // One frame object serves both decoders. Audio frames have width 0, so a positive width
    // identifies a picture.
    const auto sink = [&](AVFrame *f) {
        if (f->width > 0) {
            // Reads the luma byte at the picture's centre. Values above 128 count as bright. At 25
            // a second, picture 50 gives 50 / 25 = 2.0 s.
            if (t.brightAt < 0 && f->data[0][(f->height / 2) * f->linesize[0] + f->width / 2] > 128)
                t.brightAt = pictures / rate;
            ++pictures;
        } else {
            samples += f->nb_samples;
        }
        return 0;
    };
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == v)
            media::decodePacket(video.get(), packet.get(), frame.get(), sink);
        else if (packet->stream_index == a)
            media::decodePacket(audio.get(), packet.get(), frame.get(), sink);
        av_packet_unref(packet.get());
    }
    // A null packet flushes each decoder, so frames still held inside it are counted too; without
    // this the last pictures and samples would be missing.
    media::decodePacket(video.get(), nullptr, frame.get(), sink);
    media::decodePacket(audio.get(), nullptr, frame.get(), sink);
    // Example: 144000 samples at 48000 Hz is 3.0 s.
    t.soundSeconds = double(samples) / audio->sample_rate;
    return t;
}

// Sound that starts before the picture is all kept: the title starts with
// it, the first picture waits, and what is shown stays with what is heard.
TEST_F(ConversionTest, SoundBeforeThePictureIsKept)
{
    DvdConversionJob job(options({Clips::latePicture()}, false, "4:3"));
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
    const QString title = job.readyList().value(0);
    const Timeline t = timeline(title);
    // All three seconds of sound survive, including the half second before the source's first
    // picture.
    EXPECT_NEAR(t.soundSeconds, 3.0, 0.05);
    // The white picture appears at the same point, 2.02 s from the title's start, as in the
    // source.
    EXPECT_NEAR(t.brightAt, 2.02, 0.05);
    // The title's sound starts together with its first picture.
    EXPECT_NEAR(firstSoundAfterPicture(title), 0.0, 0.04);
    EXPECT_NEAR(facts(title).seconds, 3.0, 0.1);
}

// Every sound stream reaches the title in the file's order: 5.1 and more as
// 5.1, stereo as stereo, mono as mono; the plan counts each one.
TEST_F(ConversionTest, EverySoundStreamIsKeptInOrder)
{
    const VideoProbe probe = probeVideo(Clips::threeSounds());
    ASSERT_EQ(probe.sounds.size(), 3);
    EXPECT_EQ(probe.sounds.at(1).language, QStringLiteral("ger"));
    // soundLanguages turns the streams' three-letter tags eng, ger and fra into en, de and fr, in
    // stream order.
    EXPECT_EQ(DvdConversionJob::soundLanguages({{Clips::threeSounds(), probe, DvdReadiness::Convert}}),
              (QStringList{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")}));
    // Stereo at 224, mono at 192 and many channels at 448 kb/s: 864 kb/s in all.
    EXPECT_EQ(DvdConversionJob::soundKbps(probe), 224 + 192 + 448);

    DvdConversionJob job(options({Clips::threeSounds()}, true, "4:3"));
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
    QString error;
    media::InputFormatPtr in = media::openLocalInput(job.readyList().value(0), &error);
    ASSERT_TRUE(in) << qPrintable(error);
    QList<int> channels;
    QList<int64_t> rates;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters *par = in->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        EXPECT_EQ(par->codec_id, AV_CODEC_ID_AC3);
        EXPECT_EQ(par->sample_rate, 48000);
        channels << par->ch_layout.nb_channels;
        rates << par->bit_rate;
    }
    // Stream order is kept, and the eight-channel source arrives as six channels, 5.1.
    EXPECT_EQ(channels, (QList<int>{2, 1, 6}));
    // bit_rate is in bits per second, so 224 kb/s reads 224000.
    EXPECT_EQ(rates, (QList<int64_t>{224000, 192000, 448000}));
    EXPECT_NEAR(double(in->duration) / AV_TIME_BASE, 2.0, 0.2);
}

// Film reaches an NTSC disc as its own pictures, about 24 a second, shown
// at the NTSC rate by repeated fields; PAL's 25 pictures stay 25.
TEST_F(ConversionTest, FilmIsShownOnNtscByRepeatedFields)
{
    struct Case
    {
        QString clip;
        bool ntsc;
        int frameRateCode; ///< of the sequence header: 3 is 25, 4 is 30000/1001
        double picturesPerSecond;
        bool repeats;
    };
    // The film case goes to NTSC and expects repeated fields. The h264 case at 25 a second goes to
    // PAL and expects none.
    const Case cases[] = {
        {Clips::film(), true, 4, 23.976, true},
        {Clips::h264(), false, 3, 25, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.clip));
        DvdConversionJob job(options({c.clip}, c.ntsc, "4:3"));
        ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
        const QString title = job.readyList().value(0);
        const Mpeg2Headers h = readMpeg2Headers(title);
        const StreamFacts f = facts(title);
        EXPECT_EQ(h.frameRateCode, c.frameRateCode);
        EXPECT_NEAR(f.seconds, 2.0, 0.15);
        // Two seconds of pictures, so halving the count gives pictures per second. 23.976 a second
        // gives about 48 pictures.
        EXPECT_NEAR(h.pictures / 2.0, c.picturesPerSecond, 1.0);
        // Every coded picture is marked as a whole progressive frame.
        EXPECT_EQ(h.progressiveFrames, h.codingExtensions);
        if (c.repeats) {
            // Every other picture shows its first field again: 3, 2, 3, 2 fields.
            EXPECT_EQ(h.progressiveSequence, 0);
            // 48 pictures of two fields plus 24 repeated fields is 120 fields in two seconds, 60 a
            // second, close to 59.94.
            EXPECT_NEAR(h.repeatFirstField, h.pictures / 2, 1);
            // Alternate pictures start with the top field, which keeps the field parity
            // alternating through the 3, 2 pattern.
            EXPECT_NEAR(h.topFieldFirst, h.pictures / 2, 1);
        } else {
            EXPECT_EQ(h.repeatFirstField, 0);
        }
        // Repeating fields must not shift the picture against the sound.
        EXPECT_NEAR(firstSoundAfterPicture(title), 0.0, 0.06);
    }
}

TEST_F(ConversionTest, VideoThatCannotBeUsedStopsTheJobNamingIt)
{
    // A text file with a video extension, in the shared clip folder so the fixture's output folder
    // stays empty.
    const QString notVideo = Clips::folder() + QStringLiteral("notes.mpg");
    QFile f(notVideo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("these are my notes, not a film");
    f.close();
    // Opens fine but holds no picture: fails only in the conversion,
    // after the other video may already be done.
    for (const QString &bad : {notVideo, Clips::soundOnly()}) {
        // The good h264 clip comes first, so it may already be converted when the bad one fails.
        DvdConversionJob job(options({Clips::h264(), bad}, false, "4:3"));
        QSignalSpy finished(&job, &DvdConversionJob::finished);
        EXPECT_EQ(job.run(), Job::Outcome::Failed);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<Job::Outcome>(), Job::Outcome::Failed);
        // The finished signal's second argument is the message, and it names the failing file.
        EXPECT_TRUE(finished.at(0).at(1).toString().contains(bad))
            << qPrintable(finished.at(0).at(1).toString());
        EXPECT_TRUE(job.readyList().isEmpty());
        // No output of the already converted first video is left either.
        EXPECT_TRUE(outputs().isEmpty()) << qPrintable(outputs().join(QLatin1Char(' ')));
    }
}

TEST_F(ConversionTest, CancelStopsAndRemovesOutputs)
{
    DvdConversionJob job(options({Clips::h264(), Clips::mpeg4()}, false, "4:3"));
    QSignalSpy finished(&job, &DvdConversionJob::finished);
    // start() runs the job asynchronously, so cancel() arrives while it is running or before it
    // begins.
    job.start();
    job.cancel();
    // The outcome arrives through the event loop, which wait runs for up to a minute.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.at(0).at(0).value<Job::Outcome>(), Job::Outcome::Cancelled);
    EXPECT_EQ(finished.at(0).at(1).toString(), QStringLiteral("Cancelled"));
    // Files written before the cancel are removed.
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(ConversionTest, ProjectEntryFromAVideo)
{
    DvdProject project;
    ASSERT_TRUE(project.addVideo(Clips::h264()));
    // The same file twice gives two entries with separate thumbnails.
    ASSERT_TRUE(project.addVideo(Clips::h264()));
    ASSERT_EQ(project.count(), 2);
    const DvdVideoEntry &e = project.entry(0);
    EXPECT_EQ(e.videoFile, Clips::h264());
    // Size is whole kibibytes with a 'k' suffix: 51200 bytes gives "50k".
    EXPECT_EQ(e.sizeText, QString::number(QFileInfo(Clips::h264()).size() / 1024) + QLatin1Char('k'));
    EXPECT_EQ(e.durationText, QStringLiteral("00:00:02"));
    EXPECT_NE(project.thumbnailFile(0), project.thumbnailFile(1));
    EXPECT_TRUE(e.thumbnailFile.startsWith(DvdProject::thumbnailFolder()));
    const QImage thumb(e.thumbnailFile);
    ASSERT_FALSE(thumb.isNull());
    // The thumbnail keeps the clip's 320 x 240 size.
    EXPECT_EQ(thumb.size(), QSize(320, 240));

    QString error;
    // A sound-only file is refused with its name in the error, and the project keeps its two
    // entries.
    EXPECT_FALSE(project.addVideo(Clips::soundOnly(), &error));
    EXPECT_TRUE(error.contains(Clips::soundOnly()));
    EXPECT_EQ(project.count(), 2);
}

TEST_F(ConversionTest, UnwritableThumbnailFolderIsNamedWithItsCause)
{
    // The folder takes no new files (/proc refuses them even to root, unlike
    // a read-only mode): no other name helps, so the cause is said. A data
    // folder of this test's own: the suite's other tests run beside it.
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QByteArray suiteDataHome = qgetenv("XDG_DATA_HOME");
    // Points the data folder at a temporary one, so thumbnailFolder resolves inside it and the
    // checks below can rely on that.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    // The guard restores the suite's value on every exit, including an ASSERT that returns early.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", suiteDataHome); });
    const QString folder = QDir::cleanPath(DvdProject::thumbnailFolder());
    ASSERT_TRUE(folder.startsWith(dataHome.path())) << qPrintable(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The thumbnail folder becomes a link into /proc, where no file can be created.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), folder));
    DvdProject project;
    QString error;
    EXPECT_FALSE(project.addVideo(Clips::h264(), &error));
    EXPECT_EQ(project.count(), 0);
    // The error must give the real cause, not suggest that another name would help.
    EXPECT_FALSE(error.contains(QStringLiteral("No free thumbnail name"))) << qPrintable(error);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write the thumbnail"))) << qPrintable(error);
    // Removes the link itself; the target is not touched.
    QFile::remove(folder);
}

// Widths that are no multiple of the scaler's block once corrupted the heap
// while the thumbnail was made (run under AddressSanitizer to see it).
TEST_F(ConversionTest, PhoneSizedVideosMakeThumbnailsAndConvert)
{
    // A tall, a square and a wide size, none of them 720 wide.
    for (const QSize size : {QSize(1080, 1920), QSize(1080, 1080), QSize(1000, 562)}) {
        const QString clip = Clips::plain(size);
        DvdProject project;
        QString error;
        ASSERT_TRUE(project.addVideo(clip, &error)) << qPrintable(error);
        const QImage thumb(project.thumbnailFile(0));
        // The thumbnail keeps the clip's full size.
        ASSERT_EQ(thumb.size(), size);
        // The last pixel of the last row is the clip's colour, not scaler debris.
        for (const QPoint at : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)}) {
            const QColor c = thumb.pixelColor(at);
            // A margin of 8 per channel allows for the round trip through YUV and back.
            EXPECT_NEAR(c.red(), 0x30, 8) << size.width() << "x" << size.height();
            EXPECT_NEAR(c.green(), 0x70, 8);
            EXPECT_NEAR(c.blue(), 0xb0, 8);
        }
        // Deletes the thumbnails this project made, so none outlives the test.
        project.removeMadeThumbnails();
        EXPECT_FALSE(QFileInfo::exists(project.thumbnailFile(0)));

        DvdConversionJob job(options({clip}, false, "16:9"));
        ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
        const StreamFacts f = facts(job.readyList().value(0));
        // Whatever the source shape, the title is PAL size.
        EXPECT_EQ(QSize(f.width, f.height), QSize(720, 576));
    }
}

// The first picture of @p file as grey levels, 720 per row.
QByteArray firstPictureGrey(const QString &file)
{
    // Writes one grey byte per pixel to stdout. For a PAL title that is 720 × 576 bytes, row after
    // row.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
             QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-pix_fmt"),
             QStringLiteral("gray"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// Picture @p index of @p file as grey levels, 720 per row.
QByteArray pictureGrey(const QString &file, int index)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-vf"),
             QStringLiteral("select=eq(n\\,%1)").arg(index), QStringLiteral("-frames:v"), QStringLiteral("1"),
             QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-f"),
             QStringLiteral("rawvideo"), QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// Middle of the bright pixels of row @p y of a 720-wide grey picture; -1 when none.
double brightMiddle(const QByteArray &picture, int y)
{
    // Example: bright pixels at x = 100 to 131 give (100 + 131) / 2 = 115.5.
    double sum = 0;
    int count = 0;
    for (int x = 0; x < 720; ++x)
        if (uchar(picture.at(y * 720 + x)) > 128) {
            sum += x;
            ++count;
        }
    return count > 0 ? sum / count : -1;
}

// "interlaced,top field first" of every picture of @p file, as the command-line prober reads them.
QStringList frameFlags(const QString &file)
{
    QProcess p;
    // csv=p=0 prints the values without the section name, one line per frame, such as "1,1".
    p.start(QStringLiteral("/usr/bin/ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
             QStringLiteral("v"), QStringLiteral("-show_entries"),
             QStringLiteral("frame=interlaced_frame,top_field_first"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), file});
    p.waitForFinished(60000);
    QStringList flags =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &f : flags) {
        f = f.trimmed();
        while (f.endsWith(QLatin1Char(','))) // an empty field for side data
            f.chop(1);
    }
    // Leaves one entry per distinct pair, so a file whose pictures all agree gives a single entry.
    flags.removeDuplicates();
    return flags;
}

// Interlaced video keeps both moments of each frame on their own lines, in
// the order the source shows them; progressive video stays progressive.
TEST_F(ConversionTest, InterlacedVideoStaysInterlacedInItsFieldOrder)
{
    struct Case
    {
        QString clip;
        bool ntsc;
        const char *aspect;
        QString flags;    ///< every picture's "interlaced,top field first"
        double fieldStep; ///< bar's move from the first shown field to the second, output pixels
    };
    // 1080i: 960 px/s over 1/50 s is 19.2 source pixels, scaled by 720/1920 to 7.2 output pixels.
    // 480i: 600 px/s over 1/59.94 s is about 10.0 pixels at the same width. The progressive h264
    // clip has no field step.
    const Case cases[] = {
        {Clips::interlaced(true), false, "16:9", QStringLiteral("1,1"), 960.0 / 50 * 720 / 1920},
        {Clips::interlaced(false), true, "4:3", QStringLiteral("1,0"), 600.0 / 59.94},
        {Clips::h264(), false, "4:3", QStringLiteral("0,0"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.clip));
        DvdConversionJob job(options({c.clip}, c.ntsc, c.aspect));
        ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
        const QString title = job.readyList().value(0);
        // Every picture must carry the same flags, and they must be the expected ones.
        EXPECT_EQ(frameFlags(title), QStringList{c.flags});
        const Mpeg2Headers h = readMpeg2Headers(title);
        const bool interlaced = c.fieldStep > 0;
        // Interlaced titles are neither progressive sequences nor progressive frames and use
        // alternate scan on every picture; progressive titles are the reverse.
        EXPECT_EQ(h.progressiveSequence, interlaced ? 0 : 1);
        EXPECT_EQ(h.progressiveFrames, interlaced ? 0 : h.codingExtensions);
        EXPECT_EQ(h.alternateScan, interlaced ? h.codingExtensions : 0);
        if (!interlaced)
            continue;
        // The bar of the field shown first stands left of the second one's.
        const QByteArray picture = pictureGrey(title, 10);
        ASSERT_EQ(picture.size(), 720 * (c.ntsc ? 480 : 576));
        const bool topFirst = c.flags.endsWith(QLatin1Char('1'));
        // Row 200 is a top-field line and row 201 a bottom-field line, so the field shown first is
        // read from the row of its parity.
        const int first = topFirst ? 200 : 201;
        const int second = topFirst ? 201 : 200;
        // The bar moves right, so the later field's bar lies to the right and the step is positive
        // when the order is kept.
        const double step = brightMiddle(picture, second) - brightMiddle(picture, first);
        EXPECT_NEAR(step, c.fieldStep, 2.0);
    }
}

// A video a phone recorded upright is shown upright, in its own proportions,
// between black columns; a wide one in a narrow frame gets black rows.
TEST_F(ConversionTest, PicturesKeepTheirProportionsAndTurn)
{
    // The turned clip is stored 320 x 240 but shown 240 x 320, 3:4. The plain clip is 640 x 480,
    // 4:3.
    DvdConversionJob job(options({Clips::turned(), Clips::plain(QSize(640, 480))}, false, "4:3"));
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());

    const QByteArray upright = firstPictureGrey(job.readyList().value(0));
    ASSERT_EQ(upright.size(), 720 * 576);
    const auto grey = [](const QByteArray &picture, int x, int y) {
        return int(uchar(picture.at(y * 720 + x)));
    };
    // Shown 3:4 on a 4:3 screen: the middle 9/16 of the width, 405 of 720 pixels.
    struct Probe
    {
        int x, y, low, high;
    };
    const Probe probes[] = {
        {10, 288, 0, 24},     {150, 288, 0, 24},    {570, 288, 0, 24}, {710, 288, 0, 24}, // black columns
        {360, 100, 200, 255}, {200, 200, 200, 255},                                       // white on top
        {360, 480, 100, 150}, {520, 400, 100, 150},                                       // grey below
    };
    // Each probe point must lie within its range: black up to 24, white from 200, and the grey
    // source between 100 and 150.
    for (const Probe &p : probes) {
        const int v = grey(upright, p.x, p.y);
        EXPECT_GE(v, p.low) << p.x << "," << p.y;
        EXPECT_LE(v, p.high) << p.x << "," << p.y;
    }

    // 4:3 pictures on a 4:3 screen fill it, to the edges.
    const QByteArray whole = firstPictureGrey(job.readyList().value(1));
    ASSERT_EQ(whole.size(), 720 * 576);
    // Points 4 pixels from the top and left edges are not black, so the 4:3 picture was not boxed.
    EXPECT_GT(grey(whole, 360, 4), 24);
    EXPECT_GT(grey(whole, 4, 288), 24);
}

TEST_F(ConversionTest, VideoThatEndsEarlyIsNamedInTheWorkLog)
{
    const QString cut = Clips::truncated();
    DvdConversionJob job(options({cut, Clips::h264()}, false, "4:3"));
    QStringList log;
    // A direct connection collects every line while run() works.
    QObject::connect(&job, &DvdConversionJob::logLine, [&](const QString &line) { log << line; });
    ASSERT_EQ(job.run(), Job::Outcome::Succeeded) << qPrintable(job.errorText());
    const QStringList early = log.filter(QStringLiteral("ends early"));
    // Only the cut file ends early, and it is reported once.
    ASSERT_EQ(early.size(), 1) << qPrintable(log.join(QLatin1Char('\n')));
    EXPECT_TRUE(early.at(0).contains(cut));
    EXPECT_TRUE(early.at(0).contains(QStringLiteral("of 00:00:04"))) << qPrintable(early.at(0));
    // Where it ended: about half way.
    EXPECT_TRUE(early.at(0).contains(QStringLiteral("stops at 00:00:01")) ||
                early.at(0).contains(QStringLiteral("stops at 00:00:02")))
        << qPrintable(early.at(0));
}

TEST_F(ConversionTest, HundredVideosAreRefusedBeforeAnyIsOpened)
{
    QStringList videos;
    // The same clip 100 times, one over the limit of 99.
    for (int i = 0; i < 100; ++i)
        videos << Clips::h264();
    DvdConversionJob job(options(videos, false, "4:3"));
    QStringList log;
    QObject::connect(&job, &DvdConversionJob::logLine, [&](const QString &line) { log << line; });
    EXPECT_EQ(job.run(), Job::Outcome::Failed);
    EXPECT_EQ(job.errorText(), QStringLiteral("A DVD holds at most 99 titles; this project has 100 videos."));
    // The job stops before any task, log line or output file exists, so no video was opened.
    EXPECT_TRUE(job.tasks().empty());
    EXPECT_TRUE(log.isEmpty()) << qPrintable(log.join(QLatin1Char('\n')));
    EXPECT_TRUE(outputs().isEmpty());
}

// A project file may name anything; only local files are opened.
TEST_F(ConversionTest, ProjectThatNamesAUrlIsRefused)
{
    DvdProject saved;
    ASSERT_TRUE(saved.addVideo(Clips::h264()));
    // A URL on the local machine, so the check must reject it by its form alone.
    const QString url = QStringLiteral("http://127.0.0.1:9/holiday.mp4");
    // Inserts at index 1 an entry whose video is the URL, reusing the first thumbnail.
    saved.insert(1, {saved.thumbnailFile(0), url, QStringLiteral("1k"), QStringLiteral("00:00:02")});
    const QString file = out.path() + QStringLiteral("/remote.lvp");
    ASSERT_TRUE(saved.save(file));

    DvdProject project;
    // Opening a saved project keeps the URL as it was written; the check comes only when the job
    // runs.
    ASSERT_TRUE(project.open(file));
    ASSERT_EQ(project.videoFiles().value(1), url);
    DvdConversionJob job(options(project.videoFiles(), false, "4:3"));
    EXPECT_EQ(job.run(), Job::Outcome::Failed);
    EXPECT_TRUE(job.errorText().contains(url)) << qPrintable(job.errorText());
    EXPECT_TRUE(job.errorText().contains(QStringLiteral("not a local file"))) << qPrintable(job.errorText());

    QString error;
    // Adding the URL directly is refused for the same reason.
    EXPECT_FALSE(project.addVideo(url, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a local file"))) << qPrintable(error);
    // Both projects made thumbnails, so each removes its own.
    saved.removeMadeThumbnails();
    project.removeMadeThumbnails();
}

} // namespace
