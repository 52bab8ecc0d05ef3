/*
 * End-to-end tests that run the DVD authoring program through LUMEVORA_EXE on clips made on the
 * fly with ffmpeg, then inspect the finished disc with lsdvd, dvdunauthor, spuunmux, ffprobe,
 * mplayer and tesseract. Each test gets its own DvdBuild fixture, whose temporary folder holds the
 * source clips and also serves as the XDG data and config home of every program run, so a test's
 * work folder, disc folder and settings start out absent and are never shared. runTool() is the
 * only way any external process is started; it returns the exit code and both outputs, and
 * makeClip(), pictureHashes(), sounds(), loudness() and textOnScreen() are built on it. Helpers
 * that use ASSERT only leave themselves on failure, so tests call HasFatalFailure() before
 * building. A build prints the disc folder as its last stdout line, which most tests take as the
 * disc path.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "DiscCommands.h"
#include "Mp4Rotation.h"
#include "FolderSnapshot.h"
#include "QStringPrinter.h"

#include <QImage>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Outcome of one external run. code stays -1 when the process did not start, did not finish within
// the wait, or crashed, so every ASSERT_EQ(code, 0) in the tests fails in each of these cases and
// prints err.
struct Result
{
    int code = -1;
    // Whole standard output, decoded with the local 8-bit codec after the process has ended.
    QString out;
    QString err;
};

// Starts program with args, optionally in folder, and blocks until it ends. The tests pass the
// fixture's env when the run must see the per-test data home or locale, and the system environment
// otherwise.
Result runTool(const QString &program, const QStringList &args, const QString &folder = QString(),
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, args);
    Result r;
    // waitForStarted(-1) waits without a limit; waitForFinished gives the tool 300000 ms, five
    // minutes. If either fails, r keeps code -1 and empty outputs.
    if (!process.waitForStarted(-1) || !process.waitForFinished(300000))
        return r;
    // A crash reports -1 rather than whatever exit code Qt holds, so it can never pass as 0.
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Both streams are read only once the process has finished, so each comes back in one piece.
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

// Looks only in /usr/bin and ignores PATH. It returns an empty string when the tool is absent;
// runTool() then fails to start and reports -1.
QString debianTool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
}

// Writes file from ffmpeg's synthetic test pattern at 25 pictures a second and a 440 Hz sine at 48
// kHz, both seconds long. encode goes after the two inputs, so options such as {"-target",
// "pal-dvd"} or {"-c:v", "mpeg4"} choose the container and codecs. The ASSERT_EQ only returns from
// this helper, which is why callers check HasFatalFailure() afterwards.
void makeClip(const QString &file, const QStringList &encode, const QString &size, int seconds)
{
    const QString d = QString::number(seconds);
    QStringList args{QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size, d),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(d)};
    // -shortest ends the file with the shorter stream, so picture and sound have the same length.
    args << encode << QStringLiteral("-shortest") << file;
    const Result r = runTool(debianTool(QStringLiteral("ffmpeg")), args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
}

// Fixture shared by every test below: one temporary folder per test, a clips folder inside it, and
// an environment whose data and config homes point into that folder.
class DvdBuild : public ::testing::Test
{
protected:
    // GTEST_SKIP in SetUpTestSuite skips every test of the suite when any of these six tools is
    // missing. mplayer and tesseract are checked only in the tests that need them.
    static void SetUpTestSuite()
    {
        for (const char *tool : {"ffmpeg", "lsdvd", "dvdunauthor", "spuunmux", "spumux", "dvdauthor"})
            if (debianTool(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
    }
    void SetUp() override
    {
        // The QTemporaryDir member creates its folder when the fixture is built; isValid() is
        // false when that failed.
        ASSERT_TRUE(dir.isValid());
        // A folder name with XML's special characters goes through every tool.
        clips = dir.path() + QStringLiteral("/clips & <more>/");
        // mkpath also creates the missing parent folders and succeeds when the folder already
        // exists.
        ASSERT_TRUE(QDir().mkpath(clips));
        // Each test builds in a data folder of its own, so tests may run side by side.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
        // The config home holds the settings file that the dry-run quality cases write and remove.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    }
    // Runs the program under test with the fixture's env. No working folder is given, so the child
    // inherits the test's current folder, which is why the unsafe-input test also looks there for
    // a stray file.
    Result lumevora(const QStringList &args)
    {
        return runTool(QStringLiteral(LUMEVORA_EXE), args, QString(), env);
    }

    QTemporaryDir dir;
    // Ends with a slash, so tests append file names directly.
    QString clips;
    // Copy of the system environment. SetUp and some tests add to it, for example a data home for
    // each quality or standard, or LC_ALL, and each change applies to every later lumevora() call
    // in the same test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

// Three clips that need three different treatments go onto one PAL 4:3 disc. The test checks the
// printed plan, the XML given to dvdauthor, the cleanup of intermediate files, the title lengths,
// and the menu's buttons and places.
TEST_F(DvdBuild, ThreeClipsBecomeAPlayableDiscWithMenuButtons)
{
    // A PAL DVD MPEG at 720x576 and 4:3, three seconds long; it is expected to go onto the disc
    // unchanged.
    const QString compliant = clips + QStringLiteral("ready.mpg");
    const QString mpeg4 = clips + QStringLiteral("camera.avi");
    const QString wide = clips + QStringLiteral("phone.mp4");
    makeClip(compliant,
             {QStringLiteral("-target"), QStringLiteral("pal-dvd"), QStringLiteral("-aspect"),
              QStringLiteral("4:3")},
             QStringLiteral("720x576"), 3);
    // MPEG-4 video with MP3 sound at 640x480: not DVD material, so it has to be converted.
    makeClip(mpeg4,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("5"),
              QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("640x480"), 2);
    // 16:9 pictures into a 4:3 disc must be converted.
    makeClip(wide,
             {QStringLiteral("-target"), QStringLiteral("pal-dvd"), QStringLiteral("-aspect"),
              QStringLiteral("16:9")},
             QStringLiteral("720x576"), 2);
    // Stops here if any makeClip() call failed; otherwise the build would run on missing files.
    if (HasFatalFailure())
        return;

    // The menu header contains "&", so the text has to survive XML escaping in the menu files as
    // well.
    const Result build =
        lumevora({QStringLiteral("--build"), compliant, mpeg4, wide, QStringLiteral("--standard"),
                  QStringLiteral("PAL"), QStringLiteral("--aspect"), QStringLiteral("4:3"),
                  QStringLiteral("--header"), QStringLiteral("Tom & Jerry")});
    ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so last() is the last printed
    // line.
    const QStringList lines = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("Completed successfully!")));
    // The last line is the disc folder: the data home, then the organisation and application
    // folders, then dvd.
    const QString dvd = lines.last();
    EXPECT_EQ(dvd, dir.path() + QStringLiteral("/data/Tollavan/lumevora/dvd"));
    EXPECT_TRUE(QFile::exists(dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));

    // The compliant clip goes on the disc as it is, the other two are converted;
    // the authoring tool reads only title names made in the work folder.
    EXPECT_TRUE(lines.contains(QStringLiteral("DVD compliant, used as it is: ") + compliant))
        << build.out.toStdString();
    // Converted clips are written as numbered .mpg files into the mpeg folder of the work folder.
    // Two of the three clips must appear here; the compliant one must not.
    static const QRegularExpression converting(
        QStringLiteral("^Converting .* to .*/lumevora/mpeg/\\d+\\.mpg$"));
    EXPECT_EQ(lines.filter(converting).size(), 2) << build.out.toStdString();
    // dvd.xml is the authoring tool's input and sits beside the dvd folder in the work folder.
    QFile dvdXml(QFileInfo(dvd).path() + QStringLiteral("/dvd.xml"));
    ASSERT_TRUE(dvdXml.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(dvdXml.readAll());
    const QString titles = QFileInfo(dvd).path() + QStringLiteral("/titles/");
    // Every title file has a generated name in the titles folder; for t = 2 the expected attribute
    // is file=".../titles/title02.mpg". The "0" before the number is literal text in the pattern.
    for (int t = 1; t <= 3; ++t)
        EXPECT_TRUE(xml.contains(QStringLiteral("file=\"%1title0%2.mpg\"").arg(titles).arg(t)))
            << xml.toStdString();
    // No source path reaches the XML, so the "&" and "<" in the clips folder's name never need
    // escaping there.
    EXPECT_FALSE(xml.contains(QStringLiteral("clips"))) << xml.toStdString();
    // What the build made on the way is gone; the disc stays.
    EXPECT_FALSE(QFileInfo::exists(titles));
    // The converted MPEGs are deleted once the disc is made, leaving the mpeg folder empty.
    EXPECT_TRUE(QDir(QFileInfo(dvd).path() + QStringLiteral("/mpeg")).isEmpty());
    // Thumbnails made for the menu are not kept in the data home either.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/data/Tollavan/temppic")).isEmpty());

    // Three titles of the clips' lengths.
    const Result listing = runTool(debianTool(QStringLiteral("lsdvd")), {dvd});
    ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
    static const QRegularExpression title(
        QStringLiteral("Title: (\\d+), Length: (\\d+):(\\d+):(\\d+\\.\\d+)"));
    QList<double> lengths;
    // globalMatch walks every title line in order. "Length: 00:00:03.00" gives 0 * 3600 + 0 * 60 +
    // 3.0 = 3.0 seconds.
    for (auto it = title.globalMatch(listing.out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        lengths << m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60 + m.captured(4).toDouble();
    }
    ASSERT_EQ(lengths.size(), 3) << listing.out.toStdString();
    // The lengths of the three clips in build order; the 0.25 tolerance allows for a fraction of a
    // second of difference in length.
    const double expected[] = {3, 2, 2};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lengths.at(i), expected[i], 0.25) << "title " << i + 1;

    // Decompiled: one menu whose three buttons play the three titles, in the
    // places of the four-per-page PAL slots.
    const QString back = dir.path() + QStringLiteral("/back");
    // dvdunauthor writes dvdauthor.xml and the VOB files into its working folder, so it runs
    // inside back.
    ASSERT_TRUE(QDir().mkpath(back));
    const Result un = runTool(debianTool(QStringLiteral("dvdunauthor")), {dvd}, back);
    ASSERT_EQ(un.code, 0) << un.err.toStdString();
    QFile authored(back + QStringLiteral("/dvdauthor.xml"));
    ASSERT_TRUE(authored.open(QIODevice::ReadOnly));
    const QString structure = QString::fromUtf8(authored.readAll());
    // DiscCommands is given the rebuilt dvdauthor XML. The test expects start() to land on the
    // first button of menu 1 and press(menu, button) to name the target of a button.
    DiscCommands disc(structure);
    ASSERT_EQ(disc.start().text(), QStringLiteral("menu 1 button 1"));
    // Four buttons, one more than the number of titles, as the trailing comment says.
    ASSERT_EQ(disc.buttons(1), 4) << structure.toStdString(); // three titles and "Play all"
    // Button t must play title t from its first chapter, for t = 1, 2 and 3.
    for (int t = 1; t <= 3; ++t)
        EXPECT_EQ(disc.press(1, t).text(), QStringLiteral("title %1 chapter 1").arg(t))
            << structure.toStdString();
    // spuunmux reads the subpicture of the first menu VOB and writes its button rectangles to
    // menu.xml, named after the -o base.
    const Result spu =
        runTool(debianTool(QStringLiteral("spuunmux")),
                {QStringLiteral("-o"), QStringLiteral("menu"), QStringLiteral("vob_01m_001.vob")}, back);
    ASSERT_EQ(spu.code, 0) << spu.err.toStdString();
    QFile spuXml(back + QStringLiteral("/menu.xml"));
    ASSERT_TRUE(spuXml.open(QIODevice::ReadOnly));
    const QString places = QString::fromUtf8(spuXml.readAll());
    // The rectangles of the three title buttons: the two slots of the first row and the first slot
    // of the second row. The fourth button's place is not checked.
    for (const char *button :
         {"x0=\"170\" y0=\"140\" x1=\"310\" y1=\"250\"", "x0=\"395\" y0=\"140\" x1=\"535\" y1=\"250\"",
          "x0=\"170\" y0=\"294\" x1=\"310\" y1=\"406\""})
        EXPECT_TRUE(places.contains(QLatin1String(button))) << button << "\n" << places.toStdString();
}

// Each quality's title (B pictures; two passes for "best") is accepted by the
// authoring tool and plays from the disc to its end without a decoding error.
TEST_F(DvdBuild, EachQualityMakesATitleThatAuthorsAndPlays)
{
    // One two-second 640x360 MPEG-4 clip, converted once at each quality.
    const QString clip = clips + QStringLiteral("clip.mp4");
    makeClip(clip,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("640x360"), 2);
    if (HasFatalFailure())
        return;
    // Each quality gets a data home of its own, so the second build neither reuses nor replaces
    // the first one's work and disc folders.
    for (const char *name : {"fast", "best"}) {
        const QString quality = QString::fromLatin1(name);
        SCOPED_TRACE(quality.toStdString());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data-") + quality);
        const Result build = lumevora({QStringLiteral("--build"), clip, QStringLiteral("--standard"),
                                       QStringLiteral("PAL"), QStringLiteral("--quality"), quality});
        ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
        // The last printed line is the disc folder of this quality's data home.
        const QString dvd = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
        const Result listing = runTool(debianTool(QStringLiteral("lsdvd")), {dvd});
        ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
        // A single title of two seconds; only the first digit after the decimal point is compared.
        EXPECT_TRUE(listing.out.contains(QStringLiteral("Title: 01, Length: 00:00:02.0")))
            << listing.out.toStdString();
        // Played through: every picture decodes, none is missing.
        const QString vob = dvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
        // ffprobe with -count_frames decodes every picture of the first video stream and reports
        // how many it read; with csv=p=0 only the value is printed.
        const Result play = runTool(
            debianTool(QStringLiteral("ffprobe")),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
             QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), vob});
        EXPECT_EQ(play.code, 0);
        // With -v error ffprobe prints only errors, so an empty stderr means no picture failed to
        // decode.
        EXPECT_EQ(play.err, QString());
        // 2 seconds at 25 pictures a second gives 50. section() keeps the first comma-separated
        // field in case more fields follow.
        EXPECT_EQ(play.out.section(QLatin1Char(','), 0, 0).trimmed(), QStringLiteral("50"));
    }
}

// Hashes of the decoded pictures of @p file's video, in order.
QStringList pictureHashes(const QString &file)
{
    // The framemd5 muxer prints one line per decoded picture of the mapped video stream to stdout.
    // If ffmpeg fails, stdout is empty and the list is empty.
    const Result r = runTool(debianTool(QStringLiteral("ffmpeg")),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                              QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-f"),
                              QStringLiteral("framemd5"), QStringLiteral("-")});
    QStringList hashes;
    // Lines starting with "#" are the muxer's header. Each data line lists stream index, dts, pts,
    // duration, size and hash, so the field at index 5 is the hash.
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')))
            hashes << line.section(QLatin1Char(','), 5).trimmed();
    return hashes;
}

/** "codec rate" of every sound stream of @p file. */
QStringList sounds(const QString &file)
{
    // Selects every audio stream and prints "codec,rate" per stream without a section prefix. A
    // file with no sound, or a failed run, gives an empty list.
    const Result r =
        runTool(debianTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("a"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,sample_rate"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), file});
    QStringList list;
    // "aac,44100" becomes "aac 44100", the form the tests compare against.
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        list << line.trimmed().replace(QLatin1Char(','), QLatin1Char(' '));
    return list;
}

// A slideshow's DVD MPEG (MPEG-2 with MP2 sound), a phone's H.264 clip with
// 44.1 kHz AAC and a portrait clip without sound, on NTSC and on PAL discs:
// every title and menu plays AC-3 48 kHz, the slideshow's pictures are the
// very pictures it was made with, the portrait stands upright between black
// columns, and no menu lets the player stop.
TEST_F(DvdBuild, DiscPlaysOnStandalonePlayers)
{
    // The two television standards the test runs on. target is ffmpeg's -target preset for the
    // slideshow clip, and height is the number of picture lines of a full-size frame.
    struct Standard
    {
        const char *name;
        const char *target;
        int height;
        // Multiplying a column count by this gives its shown width in square pixels: 16/15 on PAL,
        // 8/9 on NTSC.
        double pixelShape; ///< 4:3 pixel width over height
    };
    for (const Standard &standard :
         {Standard{"NTSC", "ntsc-dvd", 480, 8.0 / 9.0}, Standard{"PAL", "pal-dvd", 576, 16.0 / 15.0}}) {
        const QString name = QLatin1String(standard.name);
        // A folder for each standard, so the second pass does not overwrite the first pass's
        // clips.
        const QString folder = clips + name + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString slideshow = folder + QStringLiteral("slideshow.mpg");
        const QString phone = folder + QStringLiteral("phone.mp4");
        const QString portrait = folder + QStringLiteral("portrait.mp4");
        // Made the way a slideshow DVD MPEG is: the standard's DVD preset at 4:3 but with MP2
        // sound at 224 kb/s. The picture can be kept while the sound has to become AC-3.
        makeClip(slideshow,
                 {QStringLiteral("-target"), QLatin1String(standard.target), QStringLiteral("-aspect"),
                  QStringLiteral("4:3"), QStringLiteral("-c:a"), QStringLiteral("mp2"),
                  QStringLiteral("-b:a"), QStringLiteral("224k")},
                 QStringLiteral("720x%1").arg(standard.height), 2);
        // H.264 with 44.1 kHz AAC at 640x360: both picture and sound must be converted.
        makeClip(phone,
                 {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                  QStringLiteral("-ar"), QStringLiteral("44100")},
                 QStringLiteral("640x360"), 2);
        // Stored 320 x 240 with a white circle of radius 60 at (100, 120) on grey.
        const Result drawn =
            runTool(debianTool(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=gray:size=320x240:rate=25:duration=2"), QStringLiteral("-vf"),
                     QStringLiteral("geq=lum='if(lt(hypot(X-100,Y-120),60),235,128)':cb=128:cr=128"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                     QStringLiteral("ultrafast"), portrait});
        ASSERT_EQ(drawn.code, 0) << drawn.err.toStdString();
        // turnMp4Clockwise() comes from Mp4Rotation.h; the test only requires it to report
        // success.
        ASSERT_TRUE(turnMp4Clockwise(portrait));
        // Catches a failed makeClip() earlier in this pass; the ASSERTs above already return by
        // themselves.
        if (HasFatalFailure())
            return;

        // A data home per standard, so the PAL build does not find the NTSC disc or work files.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data-") + name);
        const Result build =
            lumevora({QStringLiteral("--build"), slideshow, phone, portrait, QStringLiteral("--standard"),
                      name, QStringLiteral("--aspect"), QStringLiteral("4:3")});
        ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
        // Expected only for the slideshow: its sound is converted while its MPEG-2 picture is
        // copied.
        EXPECT_TRUE(build.out.contains(QStringLiteral("Converting the sound of %1 to ").arg(slideshow)))
            << build.out.toStdString();
        EXPECT_TRUE(build.out.contains(QStringLiteral("Sound converted, picture copied: ")))
            << build.out.toStdString();
        const QString dvd = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();

        const QString back = dir.path() + QStringLiteral("/back-") + name;
        ASSERT_TRUE(QDir().mkpath(back));
        const Result un = runTool(debianTool(QStringLiteral("dvdunauthor")), {dvd}, back);
        ASSERT_EQ(un.code, 0) << un.err.toStdString();
        // entryList sorts by name, so the menu VOB (01m) comes first and the three title VOBs
        // (01t) follow in title order.
        const QStringList vobs = QDir(back).entryList({QStringLiteral("*.vob")}, QDir::Files, QDir::Name);
        EXPECT_EQ(vobs, (QStringList{QStringLiteral("vob_01m_001.vob"), QStringLiteral("vob_01t_001.vob"),
                                     QStringLiteral("vob_01t_002.vob"), QStringLiteral("vob_01t_003.vob")}))
            << name.toStdString();
        // Every VOB, the menu included, must carry exactly one sound stream, AC-3 at 48 kHz,
        // including the portrait title that had no sound.
        for (const QString &vob : vobs)
            EXPECT_EQ(sounds(back + QLatin1Char('/') + vob), QStringList{QStringLiteral("ac3 48000")})
                << name.toStdString() << " " << vob.toStdString();

        // Copied, not encoded again: the same decoded pictures.
        const QStringList before = pictureHashes(slideshow);
        EXPECT_GE(before.size(), 40);
        const QStringList after = pictureHashes(back + QStringLiteral("/vob_01t_001.vob"));
        // same only feeds the failure message; the check itself compares the whole lists, count
        // and order included.
        int same = 0;
        for (int i = 0; i < qMin(before.size(), after.size()); ++i)
            same += before.at(i) == after.at(i);
        EXPECT_TRUE(after == before) << name.toStdString() << ": " << same << " of " << before.size()
                                     << " pictures the same, " << after.size() << " on the disc";

        // The portrait title: one picture, grey, from the middle of the title.
        const Result grey =
            runTool(debianTool(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                     back + QStringLiteral("/vob_01t_003.vob"), QStringLiteral("-vf"),
                     QStringLiteral("select=eq(n\\,25)"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-f"),
                     QStringLiteral("rawvideo"), back + QStringLiteral("/portrait.gray")});
        ASSERT_EQ(grey.code, 0) << grey.err.toStdString();
        QFile raw(back + QStringLiteral("/portrait.gray"));
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray pixels = raw.readAll();
        ASSERT_EQ(pixels.size(), 720 * standard.height);
        // Brightness of column x, row y in the grey picture, as 0 to 255.
        const auto at = [&](int x, int y) { return int(uchar(pixels.at(y * 720 + x))); };
        // Shown 3 wide by 4 high on a 4:3 screen: the picture covers the middle 9/16.
        const int left = (720 - 720 * 9 / 16) / 2;
        int darkEdges = 0, litMiddle = 0;
        // Every row must pass on its own; the totals are compared with the height, so a single row
        // with lit edges or a dark middle fails the test.
        for (int y = 0; y < standard.height; ++y) {
            darkEdges +=
                at(left - 8, y) < 24 && at(719 - left + 8, y) < 24 && at(4, y) < 24 && at(715, y) < 24;
            litMiddle += at(left + 8, y) > 100 && at(719 - left - 8, y) > 100;
        }
        EXPECT_EQ(darkEdges, standard.height) << name.toStdString();
        EXPECT_EQ(litMiddle, standard.height) << name.toStdString();
        // Bounding box of the pixels brighter than 200, which are only the circle's, at 235
        // against the grey 128. The start values mean an empty box if nothing is found.
        int x0 = 720, x1 = -1, y0 = standard.height, y1 = -1;
        for (int y = 0; y < standard.height; ++y)
            for (int x = 0; x < 720; ++x)
                if (at(x, y) > 200) {
                    x0 = qMin(x0, x);
                    x1 = qMax(x1, x);
                    y0 = qMin(y0, y);
                    y1 = qMax(y1, y);
                }
        // x1 > x0 holds only when the circle was found and spans more than one column.
        ASSERT_GT(x1, x0);
        // PAL example: the 120-pixel diameter spans 120 / 240 of the 405 columns, 202.5, times
        // 16/15 gives 216; it spans 120 / 320 of 576 rows, also 216. On NTSC the same sums give
        // 180 and 180, a ratio of 1.
        const double shownWidth = (x1 - x0 + 1) * standard.pixelShape;
        EXPECT_NEAR(shownWidth / (y1 - y0 + 1), 1.0, 0.05)
            << name.toStdString() << ": the circle is distorted";
        // Turned clockwise: the circle's centre, left of the stored picture's
        // middle, is now above the shown picture's middle.
        EXPECT_NEAR((y0 + y1) / 2.0 / standard.height, 100.0 / 320.0, 0.03) << name.toStdString();
        // The stored row 120 of 240 becomes the middle of the shown width, near column 360 of 720.
        EXPECT_NEAR((x0 + x1) / 2.0, 360.0, 8.0) << name.toStdString();

        // Decompiled: every menu holds its still; none ends in an exit.
        QFile authored(back + QStringLiteral("/dvdauthor.xml"));
        ASSERT_TRUE(authored.open(QIODevice::ReadOnly));
        const QString structure = QString::fromUtf8(authored.readAll());
        // The text between the first "<menus" and the following "</menus>"; an empty result means
        // the disc has no menu part.
        const QString menus =
            structure.section(QStringLiteral("<menus"), 1).section(QStringLiteral("</menus>"), 0, 0);
        ASSERT_FALSE(menus.isEmpty()) << structure.toStdString();
        // No exit command anywhere in the menus, so a player in a menu cannot reach the end of the
        // disc and stop.
        EXPECT_FALSE(menus.contains(QStringLiteral("exit"))) << menus.toStdString();
        static const QRegularExpression cell(QStringLiteral("<cell [^>]*>"));
        int cells = 0;
        // cells counts every cell opening tag inside the menus. Each must hold its still forever
        // with pause="inf", and there must be exactly one.
        for (auto it = cell.globalMatch(menus); it.hasNext(); ++cells)
            EXPECT_TRUE(it.next().captured(0).contains(QStringLiteral("pause=\"inf\"")))
                << menus.toStdString();
        EXPECT_EQ(cells, 1) << menus.toStdString();
    }
}

// What a careless or hostile input could do to a build, and what it must not.
TEST_F(DvdBuild, UnsafeOrUnbuildableInputIsHandledSafely)
{
    // Every case builds a PAL disc; none passes --aspect.
    const QString pal = QStringLiteral("PAL");
    // dvdauthor runs a file name ending in "|" through the shell.
    const QString piped = clips + QStringLiteral("x;touch pwned;|");
    makeClip(piped,
             {QStringLiteral("-target"), QStringLiteral("pal-dvd"), QStringLiteral("-aspect"),
              QStringLiteral("4:3")},
             QStringLiteral("720x576"), 1);
    // A one-second 160x120 clip, repeated 100 times for the case with too many titles.
    const QString small = clips + QStringLiteral("small.avi");
    makeClip(small,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("160x120"), 1);
    if (HasFatalFailure())
        return;
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << small;

    struct Case
    {
        const char *what;
        QStringList videos;
        bool builds;
        // For refused builds, text that must appear in stderr. It is empty for a case that builds,
        // and only cases that are refused read it.
        const char *message; ///< on stderr when the build is refused
    };
    // The piped name must build like any other clip. 100 titles are over the limit of 99. A URL is
    // refused, and the message names the file.
    const Case cases[] = {
        {"a name ending in |", {piped}, true, ""},
        {"100 clips", hundred, false, "A DVD holds at most 99 titles"},
        {"a URL", {QStringLiteral("http://127.0.0.1:9/clip.mp4")}, false, "clip.mp4"},
    };
    for (const Case &c : cases) {
        // The work folder of the fixture's data home; every case uses the same one.
        const QString work = dir.path() + QStringLiteral("/data/Tollavan/lumevora/");
        const Result build = lumevora(QStringList{QStringLiteral("--build")} + c.videos +
                                      QStringList{QStringLiteral("--standard"), pal});
        // A case that builds must finish with code 0 and leave a disc with VIDEO_TS.IFO.
        if (c.builds) {
            EXPECT_EQ(build.code, 0) << c.what << build.out.toStdString() << build.err.toStdString();
            EXPECT_TRUE(QFile::exists(work + QStringLiteral("dvd/VIDEO_TS/VIDEO_TS.IFO"))) << c.what;
        } else {
            // A refused case must fail with its message on stderr, before any conversion starts
            // and without leaving converted files in the mpeg folder.
            EXPECT_NE(build.code, 0) << c.what;
            EXPECT_TRUE(build.err.contains(QLatin1String(c.message))) << c.what << build.err.toStdString();
            EXPECT_FALSE(build.out.contains(QStringLiteral("Converting")))
                << c.what << build.out.toStdString();
            EXPECT_TRUE(QDir(work + QStringLiteral("mpeg")).isEmpty()) << c.what;
        }
        // Nothing ran: neither where the tools run nor where the test runs.
        const QStringList places{work, clips, QDir::currentPath() + QLatin1Char('/'),
                                 dir.path() + QLatin1Char('/')};
        for (const QString &folder : places)
            EXPECT_FALSE(QFile::exists(folder + QStringLiteral("pwned")))
                << c.what << " " << folder.toStdString();
    }
}

TEST_F(DvdBuild, SecondBuildOnTheSameDataFolderIsRefusedAtOnce)
{
    // Eight seconds of 640x480 MPEG-4, so the conversion lasts long enough for the second build to
    // start while the first still runs.
    const QString clip = clips + QStringLiteral("long.avi");
    makeClip(clip,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("640x480"), 8);
    if (HasFatalFailure())
        return;
    const QStringList args{QStringLiteral("--build"), clip, QStringLiteral("--standard"),
                           QStringLiteral("PAL")};
    // Started with QProcess directly instead of runTool(), so the test can act while the first
    // build is still running.
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(LUMEVORA_EXE), args);
    ASSERT_TRUE(first.waitForStarted(-1));
    // Once the first has begun converting, start the second beside it.
    QByteArray firstOut;
    // Reads stdout until "Converting" shows up, until the first build stops, or until no output
    // arrives for 60 seconds.
    while (!firstOut.contains("Converting") && first.state() == QProcess::Running &&
           first.waitForReadyRead(60000))
        firstOut += first.readAllStandardOutput();
    ASSERT_TRUE(firstOut.contains("Converting")) << firstOut.toStdString();
    // The second build runs to its end here, with the same arguments and the same data home.
    const Result second = lumevora(args);
    // Still running means the second build was refused during the first one, not after it.
    EXPECT_EQ(first.state(), QProcess::Running) << "the first build ended before the second was refused";
    ASSERT_TRUE(first.waitForFinished(300000));
    // Collects the rest of the first build's stdout, which the checks and messages below need.
    firstOut += first.readAllStandardOutput();
    const QString firstErr = QString::fromLocal8Bit(first.readAllStandardError());

    EXPECT_NE(second.code, 0);
    EXPECT_TRUE(second.err.contains(QStringLiteral("Another DVD build"))) << second.err.toStdString();
    EXPECT_FALSE(second.out.contains(QStringLiteral("Converting")));
    EXPECT_EQ(first.exitCode(), 0) << firstOut.toStdString() << firstErr.toStdString();
    EXPECT_TRUE(firstOut.contains("Completed successfully!"));
    const QString dvd = dir.path() + QStringLiteral("/data/Tollavan/lumevora/dvd");
    const Result listing = runTool(debianTool(QStringLiteral("lsdvd")), {dvd});
    // The disc holds one title: the second build neither added to nor spoiled the first one's
    // disc.
    EXPECT_EQ(listing.out.count(QRegularExpression(QStringLiteral("\\bTitle: \\d+"))), 1)
        << listing.out.toStdString();
}

TEST_F(DvdBuild, SavedProjectBuildsLikeItsVideos)
{
    const QString clip = clips + QStringLiteral("one.avi");
    makeClip(clip,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("320x240"), 2);
    if (HasFatalFailure())
        return;
    // The project archive is saved outside the data home, next to the clips folder.
    const QString project = dir.path() + QStringLiteral("/trip.lvp");
    // --save-project takes the project path followed by its videos.
    const Result save = lumevora({QStringLiteral("--save-project"), project, clip});
    ASSERT_EQ(save.code, 0) << save.err.toStdString();
    EXPECT_TRUE(save.out.contains(QStringLiteral("Saved DVD project successfully.")));
    // The archive holds the thumbnail; the data folder keeps no copy of it.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/data/Tollavan/temppic")).isEmpty());

    // The build gets only the project and a standard, so its single title comes from the saved
    // archive.
    const Result build = lumevora({QStringLiteral("--build"), QStringLiteral("--project"), project,
                                   QStringLiteral("--standard"), QStringLiteral("NTSC")});
    ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    const QString dvd = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
    const Result listing = runTool(debianTool(QStringLiteral("lsdvd")), {dvd});
    EXPECT_EQ(listing.out.count(QRegularExpression(QStringLiteral("\\bTitle: \\d+"))), 1)
        << listing.out.toStdString();
}

// Long clips cost little when they are tiny and still: the plan reads only
// their running time.
TEST_F(DvdBuild, DryRunPrintsThePlanAndALongBuildIsRefusedBeforeTheOldDiscIsTouched)
{
    // Three hours of a 32x32 blue picture at one picture a second, with a key picture every 600,
    // so 18 groups in all: the file is small and quick to make, yet its running time is 10800
    // seconds.
    const QString threeHours = clips + QStringLiteral("three hours.avi");
    const Result made =
        runTool(debianTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("color=c=blue:s=32x32:r=1:d=10800"), QStringLiteral("-c:v"),
                 QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("600"), threeHours});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString work = dir.path() + QStringLiteral("/data/Tollavan/lumevora/");
    const QString dryRun = QStringLiteral("--dry-run");
    const QString build = QStringLiteral("--build");

    // Three hours fit a DVD-5 at a lower video rate; nothing is converted or made.
    const Result plan = lumevora({build, dryRun, threeHours});
    ASSERT_EQ(plan.code, 0) << plan.out.toStdString() << plan.err.toStdString();
    EXPECT_TRUE(plan.out.contains(QStringLiteral("Disc: DVD-5 (4.7 GB)"))) << plan.out.toStdString();
    // The title line shows the running time, 03:00:0 followed by one digit, and the video rate
    // chosen to fit the disc; the rate is captured.
    static const QRegularExpression title(QStringLiteral("Title 1: 03:00:0\\d  video (\\d+) kb/s"));
    const QRegularExpressionMatch m = title.match(plan.out);
    ASSERT_TRUE(m.hasMatch()) << plan.out.toStdString();
    // The lowered rate must stay between 2000 and 6000 kb/s.
    EXPECT_GE(m.captured(1).toInt(), 2000);
    EXPECT_LT(m.captured(1).toInt(), 6000);
    EXPECT_TRUE(plan.out.contains(QStringLiteral("of 4.70 GB"))) << plan.out.toStdString();
    EXPECT_FALSE(plan.out.contains(QStringLiteral("Converting"))) << plan.out.toStdString();
    // A dry run must not create the disc folder or the mpeg folder.
    for (const char *folder : {"dvd", "mpeg"})
        EXPECT_FALSE(QFileInfo::exists(work + QLatin1String(folder))) << folder;

    // The quality the conversions would use: the automatic choice takes two
    // passes where the rate is lowered; a choice given or stored before holds.
    const QString tenMinutes = clips + QStringLiteral("ten minutes.avi");
    const Result madeShort =
        runTool(debianTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("color=c=blue:s=32x32:r=1:d=600"), QStringLiteral("-c:v"),
                 QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("600"), tenMinutes});
    ASSERT_EQ(madeShort.code, 0) << madeShort.err.toStdString();
    // The settings file under the fixture's config home. Each case removes it first, so a value
    // stored by one case never reaches the next.
    const QString settings = dir.path() + QStringLiteral("/config/Zembrik/Orvanta.ini");
    const QString lowered =
        QStringLiteral("Quality: best (two passes), because the video rate is lowered to fit");
    const QString usual =
        QStringLiteral("Quality: fast (one pass), because the titles fit at the usual video rate");
    struct QualityCase
    {
        // A null pointer means no settings file is written for the case.
        const char *stored; ///< VideoQuality in the settings; nullptr: none yet
        QStringList args;
        QString line;
    };
    // With nothing stored, three hours gets two passes because the rate is lowered, and ten
    // minutes gets one pass. An explicit --quality wins. A stored fast or best holds, a stored
    // auto or slow falls back to the automatic choice, and --quality auto beats a stored fast.
    const QualityCase qualities[] = {
        {nullptr, {threeHours}, lowered},
        {nullptr, {tenMinutes}, usual},
        {nullptr,
         {threeHours, QStringLiteral("--quality"), QStringLiteral("fast")},
         QStringLiteral("Quality: fast (one pass), as chosen")},
        {nullptr,
         {tenMinutes, QStringLiteral("--quality"), QStringLiteral("best")},
         QStringLiteral("Quality: best (two passes), as chosen")},
        {"auto", {threeHours}, lowered},
        {"fast", {threeHours}, QStringLiteral("Quality: fast (one pass), as chosen")},
        {"best", {tenMinutes}, QStringLiteral("Quality: best (two passes), as chosen")},
        {"slow", {tenMinutes}, usual},
        {"fast", {tenMinutes, QStringLiteral("--quality"), QStringLiteral("auto")}, usual},
    };
    for (const QualityCase &q : qualities) {
        // Label for failure messages, such as "ten minutes.avi, stored best".
        const QString what = q.args.join(QLatin1Char(' ')) + QStringLiteral(", stored ") +
                             QLatin1String(q.stored ? q.stored : "nothing");
        QFile::remove(settings);
        if (q.stored) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
            QFile ini(settings);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            // An INI file with the [General] group and CR LF line ends, holding only VideoQuality.
            ini.write("[General]\r\nVideoQuality=" + QByteArray(q.stored) + "\r\n");
        }
        const Result r = lumevora(QStringList{build, dryRun} + q.args);
        EXPECT_EQ(r.code, 0) << what.toStdString() << "\n" << r.err.toStdString();
        // The expected text must be a whole line of stdout, not part of one.
        EXPECT_TRUE(r.out.split(QLatin1Char('\n')).contains(q.line)) << what.toStdString() << "\n"
                                                                     << r.out.toStdString();
    }
    QFile::remove(settings);

    // Six hours: too long for a DVD-5 even at the lowest rate, not for a DVD-9.
    const QStringList six{threeHours, threeHours};
    const Result five =
        lumevora(QStringList{build, dryRun, QStringLiteral("--disc"), QStringLiteral("5")} + six);
    // Exit code 3 is the refusal for titles that do not fit. stderr must give the total time and
    // the lowest rate, 2000 kb/s, that still does not fit.
    EXPECT_EQ(five.code, 3) << five.out.toStdString();
    EXPECT_TRUE(five.err.contains(QStringLiteral("06:00:0"))) << five.err.toStdString();
    EXPECT_TRUE(five.err.contains(QStringLiteral("2000 kb/s"))) << five.err.toStdString();
    const Result nine =
        lumevora(QStringList{build, dryRun, QStringLiteral("--disc"), QStringLiteral("9")} + six);
    // A DVD-9 holds the six hours, and the plan names that disc.
    EXPECT_EQ(nine.code, 0) << nine.out.toStdString() << nine.err.toStdString();
    EXPECT_TRUE(nine.out.contains(QStringLiteral("DVD-9 (8.5 GB)"))) << nine.out.toStdString();

    // A real build of the same is refused before the previous disc goes.
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("dvd/VIDEO_TS")));
    QFile old(work + QStringLiteral("dvd/VIDEO_TS/VIDEO_TS.IFO"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // Without --disc the build aims at a DVD-5. It has to be refused with code 3, before any
    // conversion, and the earlier disc's file must still exist.
    const Result refused = lumevora(QStringList{build} + six);
    EXPECT_EQ(refused.code, 3) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("do not fit on a DVD-5"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains(QStringLiteral("Converting"))) << refused.out.toStdString();
    EXPECT_TRUE(QFile::exists(old.fileName()));
}

// A 12-minute DVD-ready title made by copying one short GOP-aligned piece:
// no conversion, so the disc is authored in seconds.
TEST_F(DvdBuild, ChaptersEveryFewMinutesInsideTheTitle)
{
    const QString piece = clips + QStringLiteral("piece.mpg");
    // Ten seconds of PAL DVD MPEG at 500 kb/s with AC-3 sound: compliant, so the build copies it
    // instead of converting.
    makeClip(piece,
             {QStringLiteral("-target"), QStringLiteral("pal-dvd"), QStringLiteral("-b:v"),
              QStringLiteral("500k"), QStringLiteral("-aspect"), QStringLiteral("4:3"),
              QStringLiteral("-c:a"), QStringLiteral("ac3"), QStringLiteral("-b:a"), QStringLiteral("128k")},
             QStringLiteral("720x576"), 10);
    if (HasFatalFailure())
        return;
    const QString twelve = clips + QStringLiteral("twelve.mpg");
    // -stream_loop 71 plays the input 72 times, 72 × 10 s = 720 s, twelve minutes. -c copy with
    // the dvd muxer keeps it DVD-ready.
    const Result looped = runTool(debianTool(QStringLiteral("ffmpeg")),
                                  {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                   QStringLiteral("-stream_loop"), QStringLiteral("71"), QStringLiteral("-i"),
                                   piece, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                                   QStringLiteral("dvd"), twelve});
    ASSERT_EQ(looped.code, 0) << looped.err.toStdString();

    struct Case
    {
        QStringList options;
        int chapters;
    };
    // Worked for 12 minutes: by default chapters start at 0, 5:00 and 10:00, so 3. With 0 there is
    // 1 chapter. With 3 they start at 0, 3, 6 and 9, so 4. With 12 the only later point would be
    // the very end, so 1.
    const Case cases[] = {
        {{}, 3}, // 0, 5:00 and 10:00
        {{QStringLiteral("--chapters"), QStringLiteral("0")}, 1},
        {{QStringLiteral("--chapters"), QStringLiteral("3")}, 4},
        {{QStringLiteral("--chapters"), QStringLiteral("12")}, 1}, // none at the very end
    };
    for (const Case &c : cases) {
        const QString what = c.options.join(QLatin1Char(' '));
        const Result build =
            lumevora(QStringList{QStringLiteral("--build"), twelve, QStringLiteral("--standard"),
                                 QStringLiteral("PAL"), QStringLiteral("--aspect"), QStringLiteral("4:3")} +
                     c.options);
        ASSERT_EQ(build.code, 0) << what.toStdString() << build.out.toStdString() << build.err.toStdString();
        EXPECT_TRUE(build.out.contains(QStringLiteral("DVD compliant, used as it is")))
            << build.out.toStdString();
        const QString dvd = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
        const Result listing = runTool(debianTool(QStringLiteral("lsdvd")), {QStringLiteral("-c"), dvd});
        ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
        // Accepts 00:11 or 00:12 for the length, and captures the chapter count that lsdvd -c
        // prints.
        static const QRegularExpression title(
            QStringLiteral("Title: 01, Length: 00:1[12]:\\d\\d\\.\\d+ Chapters: (\\d+)"));
        const QRegularExpressionMatch m = title.match(listing.out);
        ASSERT_TRUE(m.hasMatch()) << listing.out.toStdString();
        // The build is repeated into the same data home for each case; lsdvd reads that case's
        // disc.
        EXPECT_EQ(m.captured(1).toInt(), c.chapters) << what.toStdString() << listing.out.toStdString();
    }
}

// Every sound stream of a video reaches the disc in its order, with its
// language and its channels; a title with fewer streams plays beside it.
TEST_F(DvdBuild, EverySoundStreamReachesTheDiscWithItsLanguage)
{
    const QString languages = clips + QStringLiteral("languages.mkv");
    // Three sine inputs mapped in order as three AAC streams of 2, 2 and 6 channels, tagged eng,
    // deu and fre, beside a 320x240 MPEG-4 picture in Matroska.
    const Result made = runTool(debianTool(QStringLiteral("ffmpeg")),
                                {QStringLiteral("-loglevel"),
                                 QStringLiteral("error"),
                                 QStringLiteral("-y"),
                                 QStringLiteral("-f"),
                                 QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),
                                 QStringLiteral("testsrc2=size=320x240:rate=25:duration=2"),
                                 QStringLiteral("-f"),
                                 QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=440:duration=2"),
                                 QStringLiteral("-f"),
                                 QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=660:duration=2"),
                                 QStringLiteral("-f"),
                                 QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=880:duration=2"),
                                 QStringLiteral("-map"),
                                 QStringLiteral("0:v"),
                                 QStringLiteral("-map"),
                                 QStringLiteral("1:a"),
                                 QStringLiteral("-map"),
                                 QStringLiteral("2:a"),
                                 QStringLiteral("-map"),
                                 QStringLiteral("3:a"),
                                 QStringLiteral("-c:v"),
                                 QStringLiteral("mpeg4"),
                                 QStringLiteral("-c:a"),
                                 QStringLiteral("aac"),
                                 QStringLiteral("-ac:a:0"),
                                 QStringLiteral("2"),
                                 QStringLiteral("-ac:a:1"),
                                 QStringLiteral("2"),
                                 QStringLiteral("-ac:a:2"),
                                 QStringLiteral("6"),
                                 QStringLiteral("-metadata:s:a:0"),
                                 QStringLiteral("language=eng"),
                                 QStringLiteral("-metadata:s:a:1"),
                                 QStringLiteral("language=deu"),
                                 QStringLiteral("-metadata:s:a:2"),
                                 QStringLiteral("language=fre"),
                                 languages});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString plain = clips + QStringLiteral("plain.avi");
    // A second title with a single sound stream, built onto the same disc.
    makeClip(plain,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("320x240"), 1);
    if (HasFatalFailure())
        return;

    const Result build = lumevora({QStringLiteral("--build"), languages, plain, QStringLiteral("--standard"),
                                   QStringLiteral("PAL"), QStringLiteral("--chapters"), QStringLiteral("0")});
    ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    // No "ERR" anywhere in the build's output.
    EXPECT_FALSE(build.out.contains(QStringLiteral("ERR"))) << build.out.toStdString();
    const QString dvd = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
    // lsdvd -a adds one line per sound stream under each title.
    const Result listing = runTool(debianTool(QStringLiteral("lsdvd")), {QStringLiteral("-a"), dvd});
    ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
    // Everything before "Title: 02" covers only the first title's lines.
    const QString first = listing.out.section(QStringLiteral("Title: 02"), 0, 0);
    static const QRegularExpression audio(
        QStringLiteral("Audio: (\\d+), Language: (\\w+) .*Format: (\\w+),.*Channels: (\\d+)"));
    QStringList found;
    for (auto it = audio.globalMatch(first); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found
            << QStringLiteral("%1 %2 %3 %4").arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
    }
    // Stream order, languages and channel counts carry over. The three-letter tags show as lsdvd's
    // two-letter codes, and every stream becomes AC-3.
    EXPECT_EQ(found, (QStringList{QStringLiteral("1 en ac3 2"), QStringLiteral("2 de ac3 2"),
                                  QStringLiteral("3 fr ac3 6")}))
        << listing.out.toStdString();
}

/** A plain clip of @p seconds with sound; @p extra adds inputs and options before the output. */
void makePlainClip(const QString &file, int seconds, const QStringList &extra = {})
{
    // A 320x240 picture of one colour at 25 pictures a second and a 440 Hz sine, seconds long,
    // encoded as MPEG-4 with MP3.
    const QString d = QString::number(seconds);
    QStringList args{QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("color=c=0x203060:size=320x240:rate=25:duration=") + d,
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=") + d};
    // extra comes after the two lavfi inputs, so an added "-i" becomes input 2, and before the
    // codec options, which apply to every stream they name.
    args << extra << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-c:a")
         << QStringLiteral("mp3") << file;
    const Result r = runTool(debianTool(QStringLiteral("ffmpeg")), args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
}

// Writes bytes as given, with no text conversion, so byte order marks and CR LF reach the file
// unchanged. The ASSERT only leaves this helper.
void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

/** Picture @p frame of title @p title as mplayer shows it with subtitle
 *  stream @p sid on, as a PNG file in @p folder; empty (with mplayer's
 *  complaint in @p why) when none was written. (Played from the start: a
 *  seek would skip the subtitle's own packet.) */
QString frameOnScreen(const QString &dvd, int title, int sid, int frame, const QString &folder, QString *why)
{
    // Empties the folder first, so a PNG from an earlier call cannot pass for this one.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // mplayer plays the title from the start without sound, stops after frame pictures and saves
    // each as a PNG. The expand filter with its last value 1 draws the subtitles into the saved
    // picture.
    const Result grab = runTool(
        debianTool(QStringLiteral("mplayer")),
        {QStringLiteral("-really-quiet"), QStringLiteral("-nosound"), QStringLiteral("-dvd-device"), dvd,
         QStringLiteral("dvd://%1").arg(title), QStringLiteral("-sid"), QString::number(sid),
         QStringLiteral("-frames"), QString::number(frame), QStringLiteral("-vf"),
         QStringLiteral("expand=0:0:0:0:1"), QStringLiteral("-vo"), QStringLiteral("png:outdir=") + folder},
        folder);
    // Sorted by name; the last file is taken as the requested picture.
    const QStringList frames = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    // No PNG at all: mplayer's stderr goes to why, and the result is empty.
    if (frames.isEmpty()) {
        *why = grab.err;
        return QString();
    }
    return QDir(folder).filePath(frames.last());
}

/** The words tesseract reads in frameOnScreen(). */
QString textOnScreen(const QString &dvd, int title, int sid, int frame, const QString &folder)
{
    QString why;
    const QString png = frameOnScreen(dvd, title, sid, frame, folder, &why);
    if (png.isEmpty())
        return QStringLiteral("(no frame: %1)").arg(why);
    const Result ocr =
        runTool(debianTool(QStringLiteral("tesseract")), {png, QStringLiteral("stdout")}, folder);
    // simplified() turns tesseract's line breaks and runs of spaces into single spaces, so
    // multi-word text can be found with contains().
    return ocr.out.simplified();
}

TEST_F(DvdBuild, SubtitlesBesideAndInsideTheVideoReachTheDisc)
{
    // Skipped rather than failed when either tool is missing.
    if (debianTool(QStringLiteral("mplayer")).isEmpty() || debianTool(QStringLiteral("tesseract")).isEmpty())
        GTEST_SKIP() << "mplayer or tesseract is not installed";
    // Title 1: two subtitle files beside it, CR LF and a byte order mark, one with markup-like text.
    const QString holiday = clips + QStringLiteral("Holiday.avi");
    makePlainClip(holiday, 5);
    // A UTF-8 byte order mark, then one cue from 0.5 s to 4.5 s with CR LF line ends.
    writeBytes(clips + QStringLiteral("Holiday.srt"),
               "\xEF\xBB\xBF"
               "1\r\n00:00:00,500 --> 00:00:04,500\r\nHELLO SUNNY BEACH\r\n\r\n");
    // The German file beside the video carries text that looks like markup and must be shown as
    // written.
    writeBytes(clips + QStringLiteral("Holiday.de.srt"),
               "1\n00:00:00,500 --> 00:00:04,500\n<b>&amp;</b> TAG\n");
    // Title 2: a SubRip stream inside the video, in French.
    const QString inner = clips + QStringLiteral("inner.srt");
    writeBytes(inner, "1\n00:00:00,500 --> 00:00:03,000\nBONJOUR\n");
    const QString french = clips + QStringLiteral("french.mkv");
    // inner.srt becomes input 2, mapped as a SubRip stream tagged fre inside the Matroska file.
    makePlainClip(french, 3,
                  {QStringLiteral("-i"), inner, QStringLiteral("-map"), QStringLiteral("0:v"),
                   QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"),
                   QStringLiteral("2:s"), QStringLiteral("-c:s"), QStringLiteral("srt"),
                   QStringLiteral("-metadata:s:s:0"), QStringLiteral("language=fre")});
    // After muxing only the copy inside french.mkv is left.
    QFile::remove(inner);
    if (HasFatalFailure())
        return;

    const Result build = lumevora({QStringLiteral("--build"), holiday, french, QStringLiteral("--standard"),
                                   QStringLiteral("PAL"), QStringLiteral("--chapters"), QStringLiteral("0")});
    ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    const QString dvd = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();

    const Result listing = runTool(debianTool(QStringLiteral("lsdvd")), {QStringLiteral("-s"), dvd});
    ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
    // Only the lines before "Title: 02", so only the first title's subtitle list is compared.
    const QString first = listing.out.section(QStringLiteral("Title: 02"), 0, 0);
    static const QRegularExpression subtitle(QStringLiteral("Subtitle: (\\d+), Language: (\\w+)"));
    QStringList found;
    for (auto it = subtitle.globalMatch(first); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    // Every title lists every stream of the title set, the file without a language first.
    EXPECT_EQ(found, (QStringList{QStringLiteral("01 xx"), QStringLiteral("02 de"), QStringLiteral("03 fr")}))
        << listing.out.toStdString();
    // Both titles report three subpicture streams.
    EXPECT_EQ(listing.out.count(QStringLiteral("Subpictures: 03")), 2) << listing.out.toStdString();

    const QString shots = dir.path() + QStringLiteral("/shots");
    // Picture 40 at 25 a second is 1.6 s in, inside the cue from 0.5 s to 4.5 s; sid 0 is the file
    // without a language.
    const QString english = textOnScreen(dvd, 1, 0, 40, shots);
    EXPECT_TRUE(english.contains(QStringLiteral("HELLO SUNNY BEACH"))) << english.toStdString();
    // The markup is drawn as the characters it is made of.
    const QString markup = textOnScreen(dvd, 1, 1, 40, shots);
    EXPECT_TRUE(markup.contains(QStringLiteral("<b>&amp;</b> TAG"))) << markup.toStdString();
    // Hidden until asked for: nothing is drawn before the first subtitle is due.
    EXPECT_EQ(textOnScreen(dvd, 1, 0, 5, shots), QString());
    // Title 2 uses sid 2, the French stream. Picture 50 is 2 s in, inside the cue from 0.5 s to
    // 3.0 s.
    const QString bonjour = textOnScreen(dvd, 2, 2, 50, shots);
    EXPECT_TRUE(bonjour.contains(QStringLiteral("BONJOUR"))) << bonjour.toStdString();
}

TEST_F(DvdBuild, CarriedDvdSubtitlesKeepTheirColours)
{
    if (debianTool(QStringLiteral("mplayer")).isEmpty() || debianTool(QStringLiteral("tesseract")).isEmpty())
        GTEST_SKIP() << "mplayer or tesseract is not installed";
    // DVD subtitles as a ripped film has them: made by a first build, moved
    // into Matroska with yellow as the colour of everything but the first entry.
    const QString first = clips + QStringLiteral("first.avi");
    // Four seconds of plain clip with a subtitle file beside it, so the first build puts a DVD
    // subtitle stream into its VOB.
    makePlainClip(first, 4);
    writeBytes(clips + QStringLiteral("first.srt"), "1\n00:00:00,500 --> 00:00:03,500\nYELLOW WORDS\n");
    if (HasFatalFailure())
        return;
    const Result made = lumevora({QStringLiteral("--build"), first, QStringLiteral("--standard"),
                                  QStringLiteral("PAL"), QStringLiteral("--chapters"), QStringLiteral("0")});
    ASSERT_EQ(made.code, 0) << made.out.toStdString() << made.err.toStdString();
    // The first disc's folder, whose VOB is the source for the Matroska file.
    const QString firstDvd = made.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
    // Sixteen palette entries: black first, then fifteen times yellow.
    QStringList palette{QStringLiteral("000000")};
    while (palette.size() < 16)
        palette << QStringLiteral("ffff00");
    const QString carried = clips + QStringLiteral("carried.mkv");
    // +genpts makes up missing timestamps, and -canvas_size gives the DVD subtitles a 720x576
    // frame. Picture and sound are copied, and the first subtitle stream is written as dvdsub with
    // the yellow palette.
    const Result moved =
        runTool(debianTool(QStringLiteral("ffmpeg")), {QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"),
                                                       QStringLiteral("-fflags"),
                                                       QStringLiteral("+genpts"),
                                                       QStringLiteral("-canvas_size"),
                                                       QStringLiteral("720x576"),
                                                       QStringLiteral("-i"),
                                                       firstDvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"),
                                                       QStringLiteral("-map"),
                                                       QStringLiteral("0:v"),
                                                       QStringLiteral("-map"),
                                                       QStringLiteral("0:a"),
                                                       QStringLiteral("-map"),
                                                       QStringLiteral("0:s:0"),
                                                       QStringLiteral("-c:v"),
                                                       QStringLiteral("copy"),
                                                       QStringLiteral("-c:a"),
                                                       QStringLiteral("copy"),
                                                       QStringLiteral("-c:s"),
                                                       QStringLiteral("dvdsub"),
                                                       QStringLiteral("-palette"),
                                                       palette.join(QLatin1Char(',')),
                                                       carried});
    ASSERT_EQ(moved.code, 0) << moved.err.toStdString();
    // Drawn subtitles in the same title need room among the title's colours too.
    writeBytes(clips + QStringLiteral("carried.de.srt"), "1\n00:00:00,500 --> 00:00:03,500\nDRAWN WORDS\n");

    // Builds again from the Matroska file, with the carried stream and the drawn German one
    // together.
    const Result build = lumevora({QStringLiteral("--build"), carried, QStringLiteral("--standard"),
                                   QStringLiteral("PAL"), QStringLiteral("--chapters"), QStringLiteral("0")});
    ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    const QString dvd = build.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
    const QString shots = dir.path() + QStringLiteral("/shots");
    QString why;
    const QString png = frameOnScreen(dvd, 1, 0, 40, shots, &why);
    // Fails with mplayer's stderr when no picture was written.
    ASSERT_FALSE(png.isEmpty()) << why.toStdString();
    const QImage frame(png);
    int bright = 0;
    // Counts pixels with a grey value above 170 in the lower half of the picture, where the
    // subtitle appears.
    for (int y = frame.height() / 2; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            bright += qGray(frame.pixel(x, y)) > 170;
    // mplayer draws subtitles by their brightness alone: the letters are as
    // bright as the stream's own yellow, not dark as in colours the disc made up.
    EXPECT_GT(bright, 1500);
    // The same picture, read as text, must show the carried stream's words.
    const QString carriedText = textOnScreen(dvd, 1, 0, 40, shots);
    EXPECT_TRUE(carriedText.contains(QStringLiteral("YELLOW WORDS"))) << carriedText.toStdString();
    // sid 1 is the drawn German stream of the same title.
    const QString drawn = textOnScreen(dvd, 1, 1, 40, shots);
    EXPECT_TRUE(drawn.contains(QStringLiteral("DRAWN WORDS"))) << drawn.toStdString();
}

/** Mean and peak loudness (dB) of @p file's first sound stream. */
QPair<double, double> loudness(const QString &file)
{
    // volumedetect reports on stderr; -f null decodes the first sound stream to the end without
    // writing a file.
    const Result r =
        runTool(debianTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-hide_banner"), QStringLiteral("-i"), file, QStringLiteral("-map"),
                 QStringLiteral("0:a:0"), QStringLiteral("-af"), QStringLiteral("volumedetect"),
                 QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    static const QRegularExpression mean(QStringLiteral("mean_volume: (-?[\\d.]+|-inf) dB"));
    static const QRegularExpression peak(QStringLiteral("max_volume: (-?[\\d.]+|-inf) dB"));
    // A missing line or -inf reads as -200 dB, below any threshold used, so silence and failure
    // both count as quiet.
    const auto db = [&](const QRegularExpression &re) {
        const QRegularExpressionMatch m = re.match(r.err);
        return !m.hasMatch() || m.captured(1) == QLatin1String("-inf") ? -200.0 : m.captured(1).toDouble();
    };
    return {db(mean), db(peak)};
}

// Two titles with chapters, read back as a player follows the disc's commands:
// "Play all" chains both titles and comes back, a title chosen alone comes back
// to its page with its button lit, every scene button starts its chapter and
// "Back" returns; spumux has nothing to warn about on any page; music makes the
// menus sound and loop, and the options leave each part out.
TEST_F(DvdBuild, MenusPlayAllScenePagesAndMusic)
{
    const QString piece = clips + QStringLiteral("piece.mpg");
    // Ten seconds of PAL DVD MPEG at 300 kb/s video and 96 kb/s AC-3, the piece both titles are
    // copied from.
    makeClip(piece,
             {QStringLiteral("-target"), QStringLiteral("pal-dvd"), QStringLiteral("-b:v"),
              QStringLiteral("300k"), QStringLiteral("-aspect"), QStringLiteral("4:3"),
              QStringLiteral("-c:a"), QStringLiteral("ac3"), QStringLiteral("-b:a"), QStringLiteral("96k")},
             QStringLiteral("720x576"), 10);
    const QString tone = clips + QStringLiteral("tone.wav");
    // A five-second 330 Hz tone at 44.1 kHz, used as menu music.
    const Result music = runTool(debianTool(QStringLiteral("ffmpeg")),
                                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=330:sample_rate=44100:duration=5"), tone});
    ASSERT_EQ(music.code, 0) << music.err.toStdString();
    if (HasFatalFailure())
        return;
    // 2:10 and 1:10 of copies of the piece: chapters at 0, 1:00, 2:00 and at 0, 1:00.
    QStringList titles;
    // 12 loops play the piece 13 times, 130 s, and 6 loops play it 7 times, 70 s, as the comment
    // above says.
    for (const auto &[name, loops] : {std::pair{"long.mpg", 12}, std::pair{"short.mpg", 6}}) {
        titles << clips + QLatin1String(name);
        const Result looped =
            runTool(debianTool(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-stream_loop"), QString::number(loops), QStringLiteral("-i"), piece,
                     QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                     QStringLiteral("dvd"), titles.last()});
        ASSERT_EQ(looped.code, 0) << looped.err.toStdString();
    }
    // Options shared by every build here; --chapters 1 starts a chapter every minute.
    const QStringList common = titles + QStringList{QStringLiteral("--standard"), QStringLiteral("PAL"),
                                                    QStringLiteral("--aspect"),   QStringLiteral("4:3"),
                                                    QStringLiteral("--chapters"), QStringLiteral("1")};
    // Reads the disc back with dvdunauthor into a folder named name and hands its XML back through
    // structure. It uses EXPECT because an ASSERT cannot return from a lambda that returns a
    // value.
    const auto decompile = [&](const QString &name, QString *structure) {
        const QString dvd = dir.path() + QStringLiteral("/data/Tollavan/lumevora/dvd");
        const QString back = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(back));
        const Result un = runTool(debianTool(QStringLiteral("dvdunauthor")), {dvd}, back);
        EXPECT_EQ(un.code, 0) << un.err.toStdString();
        QFile authored(back + QStringLiteral("/dvdauthor.xml"));
        EXPECT_TRUE(authored.open(QIODevice::ReadOnly));
        *structure = QString::fromUtf8(authored.readAll());
        return back;
    };
    // Checks the part of the build's stdout from the first "menu 1" line up to the dvdauthor
    // command: it must exist and hold no "WARN".
    const auto spumuxQuiet = [](const Result &build) {
        // The multiplexer's lines follow each "menu <n>" line, up to the authoring tool's command.
        const QString tools =
            build.out.section(QStringLiteral("\nmenu 1\n"), 1).section(QStringLiteral("dvdauthor"), 0, 0);
        EXPECT_FALSE(tools.isEmpty()) << build.out.toStdString();
        EXPECT_FALSE(tools.contains(QStringLiteral("WARN"))) << tools.toStdString();
    };

    // The plan counts the main menu and a scene page for each title: 3 pages.
    const Result dry = lumevora(QStringList{QStringLiteral("--build"), QStringLiteral("--dry-run")} + common);
    ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(QRegularExpression(QStringLiteral("\nMenus: 3 pages, [0-9.]+ MB\n"))))
        << dry.out.toStdString();

    {
        SCOPED_TRACE("Play all and scene pages");
        const Result build = lumevora(QStringList{QStringLiteral("--build")} + common);
        ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
        spumuxQuiet(build);
        QString structure;
        const QString back = decompile(QStringLiteral("scenes"), &structure);
        DiscCommands disc(structure);
        // Three menus: the main page and the two scene pages.
        ASSERT_EQ(disc.menus(), 3) << structure.toStdString();
        EXPECT_EQ(disc.buttons(1), 3) << structure.toStdString(); // two titles and "Play all"
        EXPECT_EQ(disc.buttons(2), 4) << structure.toStdString(); // three scenes and "Back"
        EXPECT_EQ(disc.buttons(3), 3) << structure.toStdString();
        EXPECT_EQ(disc.start().text(), QStringLiteral("menu 1 button 1"));
        // A title's button opens its scenes; each scene plays its chapter and
        // comes back to its button; "Back" lights the title's button.
        const int scenePage[] = {2, 3};
        const int chapters[] = {3, 2};
        for (int t = 1; t <= 2; ++t) {
            // A title button opens its scene page on its first button instead of playing.
            EXPECT_EQ(disc.press(1, t).text(), QStringLiteral("menu %1 button 1").arg(scenePage[t - 1]));
            for (int c = 1; c <= chapters[t - 1]; ++c) {
                EXPECT_EQ(disc.press(scenePage[t - 1], c).text(),
                          QStringLiteral("title %1 chapter %2").arg(t).arg(c));
                // When title t ends after a scene was chosen, the player comes back to that
                // scene's button.
                EXPECT_EQ(disc.end(t).text(),
                          QStringLiteral("menu %1 button %2").arg(scenePage[t - 1]).arg(c));
            }
            // The button after the last scene is Back, which lights title t's button on the main
            // page.
            EXPECT_EQ(disc.press(scenePage[t - 1], chapters[t - 1] + 1).text(),
                      QStringLiteral("menu 1 button %1").arg(t));
        }
        // Play all runs both titles, then comes back to its own button.
        EXPECT_EQ(disc.press(1, 3).text(), QStringLiteral("title 1 chapter 1"));
        EXPECT_EQ(disc.end(1).text(), QStringLiteral("title 2 chapter 1"));
        EXPECT_EQ(disc.end(2).text(), QStringLiteral("menu 1 button 3"));

        // The chapters are where the scene buttons say.
        const Result listing =
            runTool(debianTool(QStringLiteral("lsdvd")),
                    {QStringLiteral("-c"), dir.path() + QStringLiteral("/data/Tollavan/lumevora/dvd")});
        // lsdvd -c prints 3 chapters for the long title and 2 for the short one.
        EXPECT_TRUE(listing.out.contains(QStringLiteral("Chapters: 03"))) << listing.out.toStdString();
        EXPECT_TRUE(listing.out.contains(QStringLiteral("Chapters: 02"))) << listing.out.toStdString();
        // Silent menus hold their still.
        EXPECT_LT(loudness(back + QStringLiteral("/vob_01m_001.vob")).second, -80.0);
        // Everything before "</menus>" is the menu part; silent menus hold their still forever.
        EXPECT_TRUE(
            structure.section(QStringLiteral("</menus>"), 0, 0).contains(QStringLiteral("pause=\"inf\"")));
    }
    {
        // Play all and the scene pages left out, menu music added.
        SCOPED_TRACE("no Play all, no scene pages, music");
        const Result build =
            lumevora(QStringList{QStringLiteral("--build"), QStringLiteral("--no-play-all"),
                                 QStringLiteral("--no-scene-menus"), QStringLiteral("--menu-music"), tone} +
                     common);
        ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
        spumuxQuiet(build);
        QString structure;
        const QString back = decompile(QStringLiteral("music"), &structure);
        DiscCommands disc(structure);
        ASSERT_EQ(disc.menus(), 1) << structure.toStdString();
        // Only the two title buttons remain.
        EXPECT_EQ(disc.buttons(1), 2) << structure.toStdString();
        EXPECT_EQ(disc.start().text(), QStringLiteral("menu 1 button 1"));
        for (int t = 1; t <= 2; ++t) {
            EXPECT_EQ(disc.press(1, t).text(), QStringLiteral("title %1 chapter 1").arg(t));
            // Each title comes back to its own button on the main page.
            EXPECT_EQ(disc.end(t).text(), QStringLiteral("menu 1 button %1").arg(t));
        }
        const QPair<double, double> sound = loudness(back + QStringLiteral("/vob_01m_001.vob"));
        // The mean loudness of the menu VOB is above -30 dB, so the music is really there.
        EXPECT_GT(sound.first, -30.0) << sound.first;
        // With music the menus loop instead of holding, so no pause="inf" is left.
        EXPECT_FALSE(
            structure.section(QStringLiteral("</menus>"), 0, 0).contains(QStringLiteral("pause=\"inf\"")))
            << structure.toStdString();
    }
}

// SIGINT or SIGTERM in the middle of a build: the tasks and tools stop, the
// previous disc stays byte for byte, no half-made one or converted title is
// left, and the exit code says so.
TEST_F(DvdBuild, InterruptedBuildKeepsThePreviousDisc)
{
    const QString small = clips + QStringLiteral("small.avi");
    // A one-second clip builds the earlier disc quickly.
    makeClip(small,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("320x240"), 1);
    const QString clip = clips + QStringLiteral("long.avi");
    // 60 seconds of 1280x720 at -q:v 3, so the conversion is still running when the signal
    // arrives.
    makeClip(clip,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("3"),
              QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("1280x720"), 60);
    if (HasFatalFailure())
        return;
    const Result first = lumevora({QStringLiteral("--build"), small});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const QString data = dir.path() + QStringLiteral("/data/Tollavan/lumevora/");
    // folderSnapshot() keys by path relative to the dvd folder, as the lookup of
    // "VIDEO_TS/VIDEO_TS.IFO" shows.
    const QMap<QString, QByteArray> previous = folderSnapshot(data + QStringLiteral("dvd"));
    ASSERT_TRUE(previous.contains(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));
    // The same run for each signal, each against the disc of the first build.
    for (const int signal : {SIGINT, SIGTERM}) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(LUMEVORA_EXE), {QStringLiteral("--build"), clip});
        ASSERT_TRUE(process.waitForStarted());
        // Wait until the conversion runs, then interrupt it.
        QByteArray output;
        // Polls stdout every 100 ms until "Video Conversion: " appears or the build ends. There is
        // no time limit of its own.
        while (!output.contains("Video Conversion: ") && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        // The build must still be running when the signal is sent, or the check would prove
        // nothing.
        ASSERT_EQ(process.state(), QProcess::Running) << output.constData();
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << signal;
        // The build must exit normally with code 130 after either signal, not be killed by it.
        EXPECT_EQ(process.exitCode(), 130) << signal << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Build interrupted"))) << err.toStdString();
        // The earlier disc is unchanged byte for byte.
        EXPECT_EQ(folderSnapshot(data + QStringLiteral("dvd")), previous) << signal;
        // No half-made disc folder named dvd.new is left, and no converted file is left in the
        // mpeg folder.
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("dvd.new"))) << signal;
        EXPECT_TRUE(QDir(data + QStringLiteral("mpeg")).entryList(QDir::Files).isEmpty()) << signal;
    }
}

// A disc write reads the DVD folder under the build's lock: never an image
// of a folder that a build is replacing.
TEST_F(DvdBuild, BurnDuringABuildIsRefusedAndWritesNoImage)
{
    const QString data = dir.path() + QStringLiteral("/data/Tollavan/lumevora/");
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("dvd/VIDEO_TS")));
    // The test holds the build lock itself, as a running build would.
    QLockFile build(data + QStringLiteral("build.lock"));
    // tryLock(0) takes the lock at once or fails without waiting.
    ASSERT_TRUE(build.tryLock(0));
    const QString image = dir.path() + QStringLiteral("/disc.iso");
    const Result burn = lumevora({QStringLiteral("--burn"), QStringLiteral("--iso"), image});
    EXPECT_NE(burn.code, 0);
    EXPECT_TRUE(burn.err.contains(QStringLiteral("DVD build"))) << burn.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(image));
    // No *.part file is left in the temporary folder; QDir::Hidden lets dot-files count as well.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A background that is no picture would give a black menu without a word.
TEST_F(DvdBuild, UnreadableBackgroundIsNamedBeforeTheBuild)
{
    const QString clip = clips + QStringLiteral("one.avi");
    makeClip(clip,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("320x240"), 1);
    if (HasFatalFailure())
        return;
    // A file with a picture's extension that holds plain text.
    const QString background = dir.path() + QStringLiteral("/holiday.jpg");
    QFile file(background);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    file.close();
    const Result r = lumevora({QStringLiteral("--build"), QStringLiteral("--dry-run"), clip,
                               QStringLiteral("--background"), background});
    // The dry run still succeeds; stderr must name the problem and say that the default background
    // is used.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot be read as a picture; the default background is used")))
        << r.err.toStdString();
}

// A 4:3 television letterboxes a 16:9 disc instead of cutting its sides off.
TEST_F(DvdBuild, WideDiscForbidsPanAndScan)
{
    const QString clip = clips + QStringLiteral("wide.avi");
    // A 640x360 clip, built onto a 16:9 disc without chapters.
    makeClip(clip,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("640x360"), 1);
    if (HasFatalFailure())
        return;
    const Result build =
        lumevora({QStringLiteral("--build"), clip, QStringLiteral("--aspect"), QStringLiteral("16:9"),
                  QStringLiteral("--chapters"), QStringLiteral("0")});
    ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    // No "WARN" in the build's output.
    EXPECT_FALSE(build.out.contains(QStringLiteral("WARN"))) << build.out.toStdString();
    const QString back = dir.path() + QStringLiteral("/back");
    ASSERT_TRUE(QDir().mkpath(back));
    const Result un = runTool(debianTool(QStringLiteral("dvdunauthor")),
                              {dir.path() + QStringLiteral("/data/Tollavan/lumevora/dvd")}, back);
    ASSERT_EQ(un.code, 0) << un.err.toStdString();
    QFile authored(back + QStringLiteral("/dvdauthor.xml"));
    ASSERT_TRUE(authored.open(QIODevice::ReadOnly));
    const QString structure = QString::fromUtf8(authored.readAll());
    // Both the menu part and the title part of the rebuilt XML must set widescreen="nopanscan".
    for (const char *part : {"menus", "titles"}) {
        const QString section = structure.section(QStringLiteral("<%1").arg(QLatin1String(part)), 1)
                                    .section(QStringLiteral("</%1>").arg(QLatin1String(part)), 0, 0);
        EXPECT_TRUE(section.contains(QStringLiteral("widescreen=\"nopanscan\"")))
            << part << structure.toStdString();
    }
    // The menu still has buttons.
    EXPECT_TRUE(structure.contains(QStringLiteral("<button"))) << structure.toStdString();
}

// A German, French or Russian desktop writes decimals with a comma; the C
// library, FFmpeg and the tools must still read the program's numbers.
TEST_F(DvdBuild, SlideshowBuildAndBurnWorkUnderACommaDecimalLocale)
{
    // Fails rather than skips when de_DE.utf8 is not installed.
    const Result locales = runTool(QStringLiteral("/usr/bin/locale"), {QStringLiteral("-a")});
    ASSERT_TRUE(locales.out.contains(QStringLiteral("de_DE.utf8"))) << "de_DE.UTF-8 is not installed";
    // LC_ALL goes into env, so every later run in this test uses the German locale: the
    // PICTAVIO_EXE runs, the build and the burn.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));

    const QString sample = dir.path() + QStringLiteral("/sample");
    // PICTAVIO_EXE writes a sample project into the sample folder.
    const Result made =
        runTool(QStringLiteral(PICTAVIO_EXE), {QStringLiteral("--make-sample"), sample}, QString(), env);
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString show = clips + QStringLiteral("show.mpg");
    // Converts the sample project into show.mpg, the slideshow MPEG used as the first title.
    const Result converted =
        runTool(QStringLiteral(PICTAVIO_EXE),
                {QStringLiteral("--convert"), sample + QStringLiteral("/sample.psp"),
                 QStringLiteral("--output"), show, QStringLiteral("--kind"), QStringLiteral("4")},
                QString(), env);
    ASSERT_EQ(converted.code, 0) << converted.out.toStdString() << converted.err.toStdString();

    const QString clip = clips + QStringLiteral("clip.avi");
    makeClip(clip,
             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("mp3")},
             QStringLiteral("320x240"), 2);
    if (HasFatalFailure())
        return;
    const Result build = lumevora({QStringLiteral("--build"), show, clip, QStringLiteral("--standard"),
                                   QStringLiteral("PAL"), QStringLiteral("--chapters"), QStringLiteral("1")});
    ASSERT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    const QString dvd = dir.path() + QStringLiteral("/data/Tollavan/lumevora/dvd");
    const Result listing = runTool(debianTool(QStringLiteral("lsdvd")), {dvd});
    // Two titles: the slideshow and the clip.
    EXPECT_EQ(listing.out.count(QRegularExpression(QStringLiteral("\\bTitle: \\d+"))), 2)
        << listing.out.toStdString();

    const QString image = dir.path() + QStringLiteral("/disc.iso");
    // Writes an ISO image instead of a disc and verifies it; "MATCHED" on stdout shows the check
    // passed.
    const Result burn =
        lumevora({QStringLiteral("--burn"), QStringLiteral("--iso"), image, QStringLiteral("--verify")});
    EXPECT_EQ(burn.code, 0) << burn.out.toStdString() << burn.err.toStdString();
    EXPECT_TRUE(burn.out.contains(QStringLiteral("MATCHED"))) << burn.out.toStdString();
    EXPECT_GT(QFileInfo(image).size(), 0);
}

} // namespace
