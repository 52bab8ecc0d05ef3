/*
 * Runs AuthoringRun end to end against fake spumux and dvdauthor scripts written into a temporary
 * tools folder. Each fake records its arguments in a "<tool>.calls" file, and FAKE_* environment
 * variables set by a test change what it does. The tests check the order of the log, the step
 * counts, the tool arguments and that failed runs leave no disc. A last test checks that ItemJobs
 * takes each item once and stops taking items after a failure or a cancel.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <atomic>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FakeDvdTools.h"
#include "QtAppEnvironment.h"
#include "SmallDisk.h"
#include "common/platform/DialogService.h"
#include "lumevora/authoring/AuthoringRun.h"
#include "lumevora/authoring/ItemJobs.h"
#include "lumevora/menus/MenuDocuments.h"

namespace {

// Registered once for the whole test program, so that the runs have a Qt application.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class AuthoringRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tools = dir.path() + QStringLiteral("/tools/");
        QDir().mkpath(tools);
        writeTool(QStringLiteral("spumux"), FakeSpumux);
        writeTool(QStringLiteral("dvdauthor"), FakeDvdauthor);
        // Clears any FAKE_* variable already in the environment, so that each test starts with the
        // fakes in their default behaviour.
        TearDown();
    }
    void TearDown() override
    {
        for (const char *name : {"FAKE_SKIP", "FAKE_NO_VMGM", "FAKE_ERR", "FAKE_FILL"})
            qunsetenv(name);
    }
    void writeTool(const QString &name, const char *script)
    {
        QFile file(tools + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        // The run starts the scripts directly, so the owner needs the execute bit.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Each title gets one thumbnail and one ready video, four titles per menu page, and the disc
    // folder sits inside the work folder.
    AuthoringRun::Options options(int videos, VideoStandard standard = VideoStandard::Ntsc)
    {
        AuthoringRun::Options o;
        for (int i = 0; i < videos; ++i) {
            o.menus.thumbnails << dir.path() + QStringLiteral("/thumb%1.bmp").arg(i);
            o.menus.ready << dir.path() + QStringLiteral("/title%1.mpg").arg(i);
        }
        o.menus.standard = standard;
        o.menus.style.perPage = 4;
        o.menus.style.headerText = QStringLiteral("Holidays & more");
        o.menus.style.headerFont.size = 20;
        o.menus.workFolder = dir.path() + QStringLiteral("/lumevora/");
        o.menus.maskFolder = dir.path() + QStringLiteral("/temp/");
        o.menus.dvdFolder = o.menus.workFolder + QStringLiteral("dvd");
        o.spumux = tools + QStringLiteral("spumux");
        o.dvdauthor = tools + QStringLiteral("dvdauthor");
        return o;
    }
    // One call per non-empty line; a missing file means the tool never ran, and an empty list is
    // returned.
    QStringList calls(const QString &tool)
    {
        QFile file(tools + tool + QStringLiteral(".calls"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString tools;
};

TEST_F(AuthoringRunTest, RunsTheStepsAndToolsInOrder)
{
    // Five videos at four per page make two menu pages, which is 9 menu steps.
    const AuthoringRun::Options o = options(5);
    const QString work = o.menus.workFolder;
    // An older disc in the output folder must not survive the run.
    ASSERT_TRUE(QDir().mkpath(o.menus.dvdFolder + QStringLiteral("/VIDEO_TS")));
    QFile stale(o.menus.dvdFolder + QStringLiteral("/VIDEO_TS/VTS_09_0.IFO"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    AuthoringRun run(o);
    QList<int> menuBar;
    QObject::connect(&run, &AuthoringRun::menuProgress, [&](int p) { menuBar << p; });
    ASSERT_EQ(run.run(), Job::Outcome::Succeeded) << run.log().lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(run.succeeded());
    EXPECT_EQ(run.menuStep(), 9);
    EXPECT_EQ(run.menuStepTotal(), 9);
    EXPECT_EQ(menuBar.last(), 100);
    EXPECT_FALSE(stale.exists());

    const QStringList lines = run.log().lines();
    const QStringList expectedStart{
        QStringLiteral("Creating menu picture highlight"),
        QStringLiteral("Creating menu picture select"),
        QStringLiteral("Creating menu data"),
        QStringLiteral("Creating dvd data."),
        QStringLiteral("Creating menu picture"),
        QStringLiteral("Creating menu mpeg ") + work + QStringLiteral("m1.mpg"),
        QStringLiteral("Creating menu mpeg ") + work + QStringLiteral("m2.mpg"),
        QStringLiteral("menu 1"),
    };
    ASSERT_GE(lines.size(), expectedStart.size());
    EXPECT_EQ(lines.mid(0, expectedStart.size()), expectedStart);
    const int menu2 = int(lines.indexOf(QStringLiteral("menu 2")));
    const int authoring = int(lines.indexOf(QStringLiteral("Authoring DVD...")));
    ASSERT_GT(menu2, 0);
    ASSERT_GT(authoring, menu2);
    // The line after "menu 2" is the multiplexer command for page 2, naming its description file.
    EXPECT_TRUE(lines.at(menu2 + 1).contains(QStringLiteral("spu2.xml")));
    // The line just before "Authoring DVD..." is the dvdauthor command with its -x option.
    EXPECT_TRUE(lines.at(authoring - 1).contains(QStringLiteral("dvdauthor")));
    EXPECT_TRUE(lines.at(authoring - 1).contains(QStringLiteral("-x")));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("INFO: 1 subtitles added, 0 subtitles skipped, stream: 32, offset: 0.54")));
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("Completed"));
    EXPECT_EQ(lines.last(), QStringLiteral("Completed successfully!"));

    // spumux once per page (two at a time, so in either order) with the
    // description as argument, the menu video on its input and the muxed video
    // from its output; dvdauthor once.
    QStringList spumuxCalls = calls(QStringLiteral("spumux"));
    spumuxCalls.sort();
    EXPECT_EQ(spumuxCalls, (QStringList{QStringLiteral("NTSC ") + work + QStringLiteral("spu1.xml"),
                                        QStringLiteral("NTSC ") + work + QStringLiteral("spu2.xml")}));
    EXPECT_EQ(calls(QStringLiteral("dvdauthor")),
              QStringList{QStringLiteral("NTSC -x ") + work + QStringLiteral("dvd.xml")});
    // Each menu video must be more than 2 KB, and the muxed file must equal it byte for byte.
    for (int k = 1; k <= 2; ++k) {
        const QByteArray menu = contents(MenuDocuments::menuVideoFile(work, k));
        EXPECT_GT(menu.size(), 2048) << k;
        EXPECT_EQ(contents(MenuDocuments::muxedMenuFile(work, k)), menu) << k;
    }
}

TEST_F(AuthoringRunTest, SkippedButtonsStopTheRunBeforeAuthoring)
{
    // With FAKE_SKIP set, the fake reports a skipped button, which must fail the run before
    // dvdauthor.
    qputenv("FAKE_SKIP", "1");
    AuthoringRun run(options(1, VideoStandard::Pal));
    Job::Outcome finishedWith = Job::Outcome::NotRun;
    QObject::connect(&run, &AuthoringRun::finished, [&](Job::Outcome outcome) { finishedWith = outcome; });
    EXPECT_EQ(run.run(), Job::Outcome::Failed);
    // The finished signal carries the same outcome that run returns.
    EXPECT_EQ(finishedWith, Job::Outcome::Failed);
    EXPECT_EQ(calls(QStringLiteral("spumux")).size(), 1);
    // One video makes one page, so one call, which carries the PAL standard.
    EXPECT_EQ(calls(QStringLiteral("spumux")).at(0).left(4), QStringLiteral("PAL "));
    EXPECT_TRUE(calls(QStringLiteral("dvdauthor")).isEmpty());
    const QStringList lines = run.log().lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("ERR:  File x isn't a png")));
    EXPECT_EQ(lines.last(), QStringLiteral("DVD authoring failed!"));
}

TEST_F(AuthoringRunTest, ToolErrorsFailTheRunAndLeaveNoDisc)
{
    // The table of contents refused (the title set's .IFO is still named),
    // or written despite an error line: neither is a finished disc.
    for (const char *mode : {"FAKE_NO_VMGM", "FAKE_ERR"}) {
        qputenv(mode, "1");
        const AuthoringRun::Options o = options(2);
        AuthoringRun run(o);
        EXPECT_EQ(run.run(), Job::Outcome::Failed) << mode;
        EXPECT_EQ(run.log().lines().last(), QStringLiteral("DVD authoring failed!")) << mode;
        EXPECT_TRUE(run.log().lines().join(QLatin1Char('\n')).contains(QStringLiteral(".IFO"))) << mode;
        EXPECT_FALSE(QDir(o.menus.dvdFolder + QStringLiteral("/VIDEO_TS")).exists()) << mode;
        // Unset before the next mode, so that each mode runs alone.
        qunsetenv(mode);
    }
}

// The authoring tool's own word for a full disk can be "Error 0 -- Success".
TEST_F(AuthoringRunTest, FullDiskDuringAuthoringIsNamed)
{
    // A 4 MB disk, so that writing the disc runs out of space; without root the test is skipped.
    SmallDisk disk(dir.path() + QStringLiteral("/small"), "4m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    for (const char *mode : {"FAKE_FILL", "FAKE_ERR"}) {
        qputenv(mode, "1");
        AuthoringRun::Options o = options(2);
        // Only the work and disc folders move onto the small disk; the tools stay where they were
        // written.
        o.menus.workFolder = disk.folder() + QStringLiteral("/lumevora/");
        o.menus.dvdFolder = o.menus.workFolder + QStringLiteral("dvd");
        AuthoringRun run(o);
        EXPECT_EQ(run.run(), Job::Outcome::Failed) << mode;
        const QStringList lines = run.log().lines();
        const bool named =
            lines.contains(QStringLiteral("No space left on the disk (%1)").arg(o.menus.dvdFolder));
        // Only FAKE_FILL may produce the no-space message; FAKE_ERR on the same disk must fail
        // without it.
        EXPECT_EQ(named, QByteArray(mode) == "FAKE_FILL") << mode << "\n"
                                                          << qPrintable(lines.join(QLatin1Char('\n')));
        EXPECT_EQ(lines.last(), QStringLiteral("DVD authoring failed!"));
        // The reason reaches the window and the command line, not only the log.
        EXPECT_EQ(run.errorText().startsWith(QStringLiteral("No space left on the disk")), named)
            << mode << " " << run.errorText().toStdString();
        // The partial disc is gone, so the next run has its room back.
        EXPECT_FALSE(QDir(o.menus.dvdFolder + QStringLiteral("/VIDEO_TS")).exists()) << mode;
        qunsetenv(mode);
    }
}

TEST_F(AuthoringRunTest, BadInputEndsBeforeAnyTool)
{
    struct Case
    {
        const char *what;
        AuthoringRun::Options options;
        const char *error; ///< part of the error the run reports
    };
    // 401 videos at four per page make 101 pages, one more than allowed.
    AuthoringRun::Options tooMany = options(401);
    AuthoringRun::Options shortList = options(3);
    // Three thumbnails but only two ready videos.
    shortList.menus.ready.removeLast();
    AuthoringRun::Options noTool = options(1);
    noTool.spumux = tools + QStringLiteral("missing-spumux");
    // The empty substring of the second case matches any text, so that case checks only that some
    // error is reported.
    const Case cases[] = {{"101 pages", tooMany, "at most 100 pages"},
                          {"short ready list", shortList, ""},
                          {"missing tool", noTool, "package dvdauthor"}};
    for (const Case &c : cases) {
        AuthoringRun run(c.options);
        EXPECT_EQ(run.run(), Job::Outcome::Failed) << c.what;
        EXPECT_FALSE(run.errorText().isEmpty()) << c.what;
        EXPECT_TRUE(run.errorText().contains(QLatin1String(c.error)))
            << c.what << ": " << qPrintable(run.errorText());
        EXPECT_EQ(run.log().lines().last(), QStringLiteral("DVD authoring failed!")) << c.what;
        // Bad input must fail before any tool starts or any disc description is written.
        EXPECT_TRUE(calls(QStringLiteral("spumux")).isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(MenuDocuments::dvdXmlFile(c.options.menus.workFolder))) << c.what;
    }
}

} // namespace

// The pieces of a build spread over worker jobs: every item once, each
// reported; a failure or a cancel stops the items not yet taken.
TEST(ItemJobs, EveryItemOnceAndAFailureOrCancelStopsTheRest)
{
    constexpr int Count = 200;
    struct Case
    {
        const char *name;
        int failAt;   ///< -1: none
        int cancelAt; ///< -1: none
    };
    for (const Case &c : {Case{"all", -1, -1}, Case{"failure", 3, -1}, Case{"cancel", -1, 3}}) {
        SCOPED_TRACE(c.name);
        auto cancel = std::make_shared<CancelToken>();
        // Items run on worker jobs, so each counter is atomic; a count above one would mean an
        // item was taken twice.
        std::vector<std::atomic_int> runs(Count);
        int done = 0;
        // Starts non-empty to show that the run overwrites it: empty on success or cancel, and the
        // item's message on failure.
        QString why = QStringLiteral("stale");
        const bool ok = ItemJobs::run(
            Count, cancel,
            [&](int i) {
                runs[size_t(i)].fetch_add(1);
                if (i == c.cancelAt)
                    cancel->cancel();
                return i == c.failAt ? QStringLiteral("item %1 failed").arg(i) : QString();
            },
            [&done] { ++done; }, &why);
        int ran = 0;
        for (const std::atomic_int &r : runs) {
            EXPECT_LE(r.load(), 1);
            ran += r.load();
        }
        if (c.failAt < 0 && c.cancelAt < 0) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(why.isEmpty());
            EXPECT_EQ(ran, Count);
            EXPECT_EQ(done, Count);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(why, c.failAt >= 0 ? QStringLiteral("item 3 failed") : QString());
            // Stopping at item 3 must leave most of the 200 items untaken.
            EXPECT_LT(ran, Count / 2) << "the items after the stop were taken";
            // The done callback may not run more often than the items that were taken.
            EXPECT_LT(done, ran + 1);
        }
    }
}
