/*
 * Tests how command-line arguments are parsed into the build, save-project, window and usage
 * modes, and which arguments are refused. It also tests that the CLI runner leaves the previous
 * disc and any existing file untouched when it refuses a command. Parser tests check the parsed
 * fields directly. Runner tests capture the output and error streams in strings and check the exit
 * code: 2 for an unusable command line, 3 for unusable input files. The runner tests share the
 * real folder returned by dvdFolder().
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "CommandLine.h"
#include "LumevoraCli.h"
#include "QtAppEnvironment.h"

namespace {

// Registers the Qt application environment once for the whole test binary; the pointer exists only
// so that the call runs during static initialisation.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

TEST(CommandLine, ParsesBothModes)
{
    QString error;
    // Options and videos are mixed freely. An option's value is always the next argument, even
    // when it looks like an option (--not an option) or is empty. The -- argument ends option
    // parsing, so --odd name.mpg becomes the third video.
    auto cl = CommandLine::parse({QStringLiteral("--build"),
                                  QStringLiteral("a.mpg"),
                                  QStringLiteral("--standard"),
                                  QStringLiteral("pal"),
                                  QStringLiteral("b.avi"),
                                  QStringLiteral("--aspect"),
                                  QStringLiteral("16:9"),
                                  QStringLiteral("--per-page"),
                                  QStringLiteral("8"),
                                  QStringLiteral("--header"),
                                  QStringLiteral("--not an option"),
                                  QStringLiteral("--footer"),
                                  QString(),
                                  QStringLiteral("--background"),
                                  QStringLiteral("bg.jpg"),
                                  QStringLiteral("--project"),
                                  QStringLiteral("p.lvp"),
                                  QStringLiteral("--quality"),
                                  QStringLiteral("Best"),
                                  QStringLiteral("--"),
                                  QStringLiteral("--odd name.mpg")},
                                 &error);
    ASSERT_TRUE(cl) << error.toStdString();
    EXPECT_EQ(cl->mode, CommandLine::Mode::Build);
    EXPECT_EQ(cl->videos, (QStringList{QStringLiteral("a.mpg"), QStringLiteral("b.avi"),
                                       QStringLiteral("--odd name.mpg")}));
    // The standard is normalised to upper case, so pal is stored as PAL.
    EXPECT_EQ(cl->standard, QStringLiteral("PAL"));
    EXPECT_EQ(cl->aspect, QStringLiteral("16:9"));
    EXPECT_EQ(cl->perPage, 8);
    EXPECT_EQ(cl->header, QStringLiteral("--not an option"));
    EXPECT_EQ(cl->footer, QString());
    EXPECT_EQ(cl->background, QStringLiteral("bg.jpg"));
    EXPECT_EQ(cl->project, QStringLiteral("p.lvp"));
    // Best matches without regard to case; the table further down checks this for each choice.
    EXPECT_EQ(cl->quality, DiscPlan::QualityChoice::Best);

    cl = CommandLine::parse(
        {QStringLiteral("--save-project"), QStringLiteral("p.lvp"), QStringLiteral("a.mpg")}, &error);
    ASSERT_TRUE(cl);
    EXPECT_EQ(cl->mode, CommandLine::Mode::SaveProject);
    EXPECT_EQ(cl->project, QStringLiteral("p.lvp"));
    EXPECT_EQ(cl->videos, QStringList{QStringLiteral("a.mpg")});
    // Options that are not given stay unset rather than defaulted, so the stored settings decide
    // later.
    EXPECT_FALSE(cl->standard);
    EXPECT_FALSE(cl->quality);
    EXPECT_TRUE(CommandLine::help().contains(QStringLiteral("--quality auto|fast|best")))
        << CommandLine::help().toStdString();
    EXPECT_TRUE(CommandLine::usage().contains(QStringLiteral("[--quality auto|fast|best]")));
    // With no arguments at all the parse succeeds and yields Usage mode.
    EXPECT_EQ(CommandLine::parse({}, &error)->mode, CommandLine::Mode::Usage);

    // The disc plan's options: unset by default, so that the settings decide.
    EXPECT_FALSE(cl->disc);
    // cl still holds the save-project parse here, which set none of these options.
    EXPECT_FALSE(cl->chapterMinutes);
    EXPECT_FALSE(cl->dryRun);
    EXPECT_FALSE(cl->showSubtitles);
    // --chapters 0 is accepted and kept as 0, which is distinct from unset.
    cl = CommandLine::parse({QStringLiteral("--build"), QStringLiteral("a.mpg"), QStringLiteral("--disc"),
                             QStringLiteral("9"), QStringLiteral("--chapters"), QStringLiteral("0"),
                             QStringLiteral("--dry-run"), QStringLiteral("--show-subtitles")},
                            &error);
    ASSERT_TRUE(cl) << error.toStdString();
    EXPECT_EQ(cl->disc, 9);
    EXPECT_EQ(cl->chapterMinutes, 0);
    EXPECT_TRUE(cl->dryRun);
    EXPECT_TRUE(cl->showSubtitles);
    // Options may come before the videos: 12 is taken as the minutes, which leaves a.mpg as the
    // only video.
    cl = CommandLine::parse({QStringLiteral("--build"), QStringLiteral("--chapters"), QStringLiteral("12"),
                             QStringLiteral("a.mpg")},
                            &error);
    ASSERT_TRUE(cl) << error.toStdString();
    EXPECT_EQ(cl->chapterMinutes, 12);
    EXPECT_EQ(cl->videos, QStringList{QStringLiteral("a.mpg")});
    // Each of these options must appear in the help text together with its argument form.
    for (const char *option : {"--disc 5|9", "--chapters MINUTES", "--dry-run", "--show-subtitles"})
        EXPECT_TRUE(CommandLine::help().contains(QLatin1String(option))) << option;

    // Each quality by name, in any case; unset leaves it to the stored choice.
    const struct
    {
        const char *value;
        DiscPlan::QualityChoice choice;
    } qualities[] = {
        {"auto", DiscPlan::QualityChoice::Automatic},
        {"AUTO", DiscPlan::QualityChoice::Automatic},
        {"fast", DiscPlan::QualityChoice::Fast},
        {"Best", DiscPlan::QualityChoice::Best},
    };
    // Each value is parsed inside an otherwise identical build command, so only --quality varies.
    for (const auto &q : qualities) {
        cl = CommandLine::parse({QStringLiteral("--build"), QStringLiteral("a.mpg"),
                                 QStringLiteral("--quality"), QLatin1String(q.value)},
                                &error);
        ASSERT_TRUE(cl) << q.value << " " << error.toStdString();
        EXPECT_EQ(cl->quality, q.choice) << q.value;
    }
    cl = CommandLine::parse({QStringLiteral("--build"), QStringLiteral("a.mpg")}, &error);
    ASSERT_TRUE(cl);
    EXPECT_FALSE(cl->quality);
}

// Files alone open the window: a lone project is opened, videos are added.
TEST(CommandLine, FilesAloneOpenTheWindow)
{
    // Each case gives the bare arguments and the project and videos the window should open with. A
    // project is recognised by its .lvp extension in any case, as Disc.LVP shows.
    const struct
    {
        QStringList arguments;
        QString project;
        QStringList videos;
    } cases[] = {
        {{QStringLiteral("p.lvp")}, QStringLiteral("p.lvp"), {}},
        {{QStringLiteral("Disc.LVP")}, QStringLiteral("Disc.LVP"), {}},
        {{QStringLiteral("show.mpg")}, QString(), {QStringLiteral("show.mpg")}},
        {{QStringLiteral("show.mpg"), QStringLiteral("phone clip.mp4")},
         QString(),
         {QStringLiteral("show.mpg"), QStringLiteral("phone clip.mp4")}},
    };
    for (const auto &c : cases) {
        QString error;
        const auto cl = CommandLine::parse(c.arguments, &error);
        ASSERT_TRUE(cl) << error.toStdString();
        EXPECT_EQ(cl->mode, CommandLine::Mode::Window);
        EXPECT_EQ(cl->project, c.project);
        EXPECT_EQ(cl->videos, c.videos);
    }
    // A project among videos is a mistake, not a video.
    QString error;
    // Mixing a project with videos fails the parse and sets an error text.
    EXPECT_FALSE(CommandLine::parse({QStringLiteral("show.mpg"), QStringLiteral("p.lvp")}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CommandLine, RefusesWhatMakesNoSense)
{
    // Each list must fail with a message. The cases are an unknown option, two modes at once, and
    // values outside the accepted set (SECAM, 2.21:1, disc 7 or 4.7, chapters -1, abc or 1000).
    // They also cover a spelt-out quality such as automatic, missing values, save-project without
    // both project and video, and build-only options after --save-project.
    const QList<QStringList> cases = {
        {QStringLiteral("--bake")},
        {QStringLiteral("--build"), QStringLiteral("--save-project"), QStringLiteral("p.lvp"),
         QStringLiteral("a.mpg")},
        {QStringLiteral("--build"), QStringLiteral("--per-page"), QStringLiteral("5")},
        {QStringLiteral("--build"), QStringLiteral("--standard"), QStringLiteral("SECAM")},
        {QStringLiteral("--build"), QStringLiteral("--aspect"), QStringLiteral("2.21:1")},
        {QStringLiteral("--build"), QStringLiteral("--quality"), QStringLiteral("good")},
        {QStringLiteral("--build"), QStringLiteral("--quality"), QStringLiteral("automatic")},
        {QStringLiteral("--build"), QStringLiteral("--quality"), QString()},
        {QStringLiteral("--build"), QStringLiteral("--quality")},
        {QStringLiteral("--save-project"), QStringLiteral("p.lvp"), QStringLiteral("a.mpg"),
         QStringLiteral("--quality"), QStringLiteral("best")},
        {QStringLiteral("--build"), QStringLiteral("--header")},
        {QStringLiteral("--build"), QStringLiteral("--colour"), QStringLiteral("red")},
        {QStringLiteral("--save-project")},
        {QStringLiteral("--save-project"), QStringLiteral("p.lvp")},
        {QStringLiteral("--build"), QStringLiteral("--disc"), QStringLiteral("7")},
        {QStringLiteral("--build"), QStringLiteral("--disc"), QStringLiteral("4.7")},
        {QStringLiteral("--build"), QStringLiteral("--chapters"), QStringLiteral("-1")},
        {QStringLiteral("--build"), QStringLiteral("--chapters"), QStringLiteral("abc")},
        {QStringLiteral("--build"), QStringLiteral("--chapters"), QStringLiteral("1000")},
        {QStringLiteral("--build"), QStringLiteral("--chapters")},
        {QStringLiteral("--save-project"), QStringLiteral("p.lvp"), QStringLiteral("a.mpg"),
         QStringLiteral("--dry-run")},
        {QStringLiteral("--save-project"), QStringLiteral("p.lvp"), QStringLiteral("a.mpg"),
         QStringLiteral("--disc"), QStringLiteral("9")},
    };
    for (const QStringList &args : cases) {
        QString error;
        EXPECT_FALSE(CommandLine::parse(args, &error)) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// A mistyped command or unusable input is refused before anything is touched:
// the previous disc stays, and the exit code says which kind of mistake it was.
TEST(LumevoraCli, BadInputIsRefusedBeforeTheOldDiscIsTouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both files hold plain text, so their .mpg and .lvp names do not match their content.
    const QString notVideo = dir.filePath(QStringLiteral("notes.mpg"));
    const QString junkProject = dir.filePath(QStringLiteral("junk.lvp"));
    for (const QString &name : {notVideo, junkProject}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no video and no archive\n");
    }
    struct Case
    {
        QStringList args;
        QString message;
        int code;
    };
    // Code 2 marks a command-line mistake and code 3 an input file that is missing or unusable.
    // Where both apply, as with notVideo beside --disc 7 or --chapters -1, the option error is the
    // one reported.
    const Case cases[] = {
        {{QStringLiteral("--build"), dir.filePath(QStringLiteral("missing.mpg"))},
         QStringLiteral("does not exist"),
         3},
        {{QStringLiteral("--build"), notVideo}, QStringLiteral("is not a video"), 3},
        {{QStringLiteral("--build")}, QStringLiteral("You have to add at least one video file."), 2},
        {{QStringLiteral("--build"), QStringLiteral("--project"), junkProject},
         QStringLiteral("could not be read"),
         3},
        {{QStringLiteral("--build"), QStringLiteral("--project"), dir.filePath(QStringLiteral("none.lvp"))},
         QStringLiteral("does not exist"),
         3},
        {{QStringLiteral("--build"), QStringLiteral("--per-page"), QStringLiteral("3")},
         QStringLiteral("--per-page"),
         2},
        {{QStringLiteral("--build"), QStringLiteral("a.mpg"), QStringLiteral("--quality"),
          QStringLiteral("slow")},
         QStringLiteral("--quality takes auto, fast or best, not slow"),
         2},
        {{QStringLiteral("--build"), QStringLiteral("--standrad"), QStringLiteral("PAL")},
         QStringLiteral("Unknown option: --standrad"),
         2},
        {{QStringLiteral("--save-project"), dir.filePath(QStringLiteral("p.lvp")), notVideo},
         QStringLiteral("is not a video"),
         3},
        {{QStringLiteral("--build"), notVideo, QStringLiteral("--disc"), QStringLiteral("7")},
         QStringLiteral("--disc takes 5 or 9"),
         2},
        {{QStringLiteral("--build"), notVideo, QStringLiteral("--chapters"), QStringLiteral("-1")},
         QStringLiteral("--chapters takes minutes"),
         2},
        {{QStringLiteral("--build"), notVideo, QStringLiteral("--chapters"), QStringLiteral("abc")},
         QStringLiteral("--chapters takes minutes"),
         2},
        {{QStringLiteral("--build"), QStringLiteral("--dry-run"), notVideo},
         QStringLiteral("is not a video"),
         3},
    };
    // An empty VIDEO_TS.IFO is written into the real disc folder before every case and removed
    // after it; a refused run must not delete it.
    const QString toc = LumevoraCli::dvdFolder() + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO");
    for (const Case &c : cases) {
        ASSERT_TRUE(QDir().mkpath(LumevoraCli::dvdFolder() + QStringLiteral("/VIDEO_TS")));
        QFile old(toc);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();

        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const int code = LumevoraCli::run(c.args, out, err, false);
        // QTextStream buffers its writes, so both streams are flushed before the strings are
        // inspected.
        err.flush();
        out.flush();
        EXPECT_EQ(code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(errText.contains(c.message)) << errText.toStdString();
        EXPECT_FALSE(outText.contains(LumevoraCli::dvdFolder()))
            << "the folder is named only for a made disc";
        EXPECT_TRUE(QFile::exists(toc)) << c.args.join(QLatin1Char(' ')).toStdString();
        QFile::remove(toc);
    }
    // The save-project case with a non-video file was refused before it wrote p.lvp.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("p.lvp"))));
}

// Naming a video, another file or a FIFO as the project file is a slip that
// must cost nothing: refused before anything is written, the file untouched.
TEST(LumevoraCli, SaveProjectReplacesNoOtherFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("two.avi"));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    for (const QString &name : {video, notes}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own bytes\n");
    }
    const QString fifo = dir.filePath(QStringLiteral("pipe.lvp"));
    // A FIFO named like a project: opening it for writing could block with no reader, so it must
    // be refused before any write.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        QStringList args;
        QString message;
    };
    // Every case must exit with 3, the input-file code, and never report a successful save.
    const Case cases[] = {
        {{QStringLiteral("--save-project"), video, video}, QStringLiteral("is one of the project's videos")},
        {{QStringLiteral("--save-project"), notes, video}, QStringLiteral("exists and is not a DVD project")},
        {{QStringLiteral("--save-project"), fifo, video}, QStringLiteral("is not a regular file")},
    };
    for (const Case &c : cases) {
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const int code = LumevoraCli::run(c.args, out, err, false);
        err.flush();
        out.flush();
        EXPECT_EQ(code, 3) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(errText.contains(c.message)) << errText.toStdString();
        EXPECT_FALSE(outText.contains(QStringLiteral("Saved DVD project successfully.")));
    }
    // The bytes of both files are unchanged after all three refusals.
    for (const QString &name : {video, notes}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the user's own bytes\n")) << name.toStdString();
    }
    // The FIFO is still a FIFO and was not replaced by a regular file.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    // Exactly the three entries made above remain, hidden ones included, so no temporary or partly
    // written project was left behind.
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                  .size(),
              3);
}

} // namespace
