// The whole build as one job: the previous disc stays until the new one is
// whole, one build per data folder, and a swap stopped halfway is mended.
#include <gtest/gtest.h>

#include "FolderSnapshot.h"
#include "QStringPrinter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "FakeDvdTools.h"
#include "QtAppEnvironment.h"
#include "lumevora/authoring/BuildLock.h"
#include "lumevora/authoring/DvdBuild.h"

namespace {

// Registers QtAppEnvironment for the whole test program. The pointer is kept only so the call runs
// during static initialisation.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Makes the parent folders first. A failed open ends only this helper, since a gtest assertion
// returns from the function it is in.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class DvdBuildJob : public ::testing::Test
{
protected:
    // Runs once for the suite, so the clip is encoded a single time for every test.
    static void SetUpTestSuite()
    {
        // One DVD-ready title: the build copies it, so only the steps around it run.
        static QTemporaryDir shared;
        // The function-local static keeps the folder and the clip alive past this call, until the
        // program exits.
        s_clip = shared.path() + QStringLiteral("/ready.mpg");
        // Encodes a one-second PAL DVD MPEG, with a test pattern, a sine tone and a 4:3 aspect,
        // which the build copies as DVD-ready. -shortest stops at the shorter input.
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=720x576:rate=25:duration=1"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=sample_rate=48000:duration=1"), QStringLiteral("-target"),
                      QStringLiteral("pal-dvd"), QStringLiteral("-aspect"), QStringLiteral("4:3"),
                      QStringLiteral("-shortest"), s_clip});
        // Allows up to two minutes. A timeout or a nonzero exit fails the suite set-up and prints
        // ffmpeg's errors.
        ASSERT_TRUE(ffmpeg.waitForFinished(120000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The trailing slash lets names such as "dvd.new" be appended directly.
        data = dir.path() + QStringLiteral("/lumevora/");
        tools = dir.path() + QStringLiteral("/tools/");
        QDir().mkpath(tools);
        // Writes the FakeSpumux and FakeDvdauthor scripts under the tool names and makes them
        // executable by the owner only, so the build runs them through the options below.
        for (const auto &[name, script] : {std::pair{"spumux", FakeSpumux}, {"dvdauthor", FakeDvdauthor}}) {
            QFile file(tools + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(script);
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // One 160x120 thumbnail, used for every title's menu entry.
        QImage thumb(160, 120, QImage::Format_RGB32);
        thumb.fill(Qt::darkCyan);
        ASSERT_TRUE(thumb.save(dir.path() + QStringLiteral("/thumb.bmp")));
        // The previous disc, and a note the user keeps beside it.
        dvd = data + QStringLiteral("dvd");
        // The previous disc, which failed, cancelled or refused builds must leave byte for byte.
        writeFile(dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), "previous table of contents");
        writeFile(dvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"), QByteArray(4096, 'v'));
        writeFile(dvd + QStringLiteral("/notes.txt"), "mine");
        // The case that expects authoring to fail sets FAKE_ERR. Clearing it here and in TearDown
        // keeps it from carrying into other tests.
        qunsetenv("FAKE_ERR");
    }
    void TearDown() override { qunsetenv("FAKE_ERR"); }

    // Gives one thumbnail per video, PAL 4:3 menus with four entries per page, masks in a temp
    // folder, and the tool scripts written in SetUp.
    DvdBuild::Options options(const QStringList &videos) const
    {
        DvdBuild::Options o;
        o.dataFolder = data;
        o.conversion.videos = videos;
        o.conversion.ntsc = false;
        o.conversion.aspectText = QStringLiteral("4:3");
        for (int i = 0; i < videos.size(); ++i)
            o.menus.thumbnails << dir.path() + QStringLiteral("/thumb.bmp");
        o.menus.standard = VideoStandard::Pal;
        o.menus.style.perPage = 4;
        o.menus.maskFolder = dir.path() + QStringLiteral("/temp/");
        o.spumux = tools + QStringLiteral("spumux");
        o.dvdauthor = tools + QStringLiteral("dvdauthor");
        return o;
    }
    /** Nothing half made is left in the data folder. */
    void expectNoLeftovers(const char *what) const
    {
        // dvd.new, dvd.old and mpeg are the build's working paths in the data folder. None of them
        // may outlive a build or a recovery.
        for (const char *name : {"dvd.new", "dvd.old", "mpeg"})
            EXPECT_FALSE(QFileInfo::exists(data + QLatin1String(name))) << what << " " << name;
    }

    // An inline static, set once by SetUpTestSuite and read by every test.
    static inline QString s_clip;
    QTemporaryDir dir;
    QString data;
    QString tools;
    QString dvd;
};

TEST_F(DvdBuildJob, FailedCancelledOrRefusedBuildKeepsThePreviousDisc)
{
    // 2000 bytes of 'x' under a video name, which the build cannot open as a video.
    const QString garbage = dir.path() + QStringLiteral("/garbage.avi");
    writeFile(garbage, QByteArray(2000, 'x'));
    struct Case
    {
        const char *what;
        QStringList videos;
        bool authoringFails;
        bool cancelAtOnce;
        Job::Outcome outcome;
    };
    const Case cases[] = {
        {"authoring fails", {s_clip}, true, false, Job::Outcome::Failed},
        {"a video cannot be opened", {s_clip, garbage}, false, false, Job::Outcome::Failed},
        {"cancelled", {s_clip}, false, true, Job::Outcome::Cancelled},
    };
    for (const Case &c : cases) {
        // folderSnapshot maps relative paths to SHA-1 hashes of the contents, as the check in the
        // next test shows.
        const QMap<QString, QByteArray> before = folderSnapshot(dvd);
        if (c.authoringFails)
            qputenv("FAKE_ERR", "1");
        else
            qunsetenv("FAKE_ERR");
        DvdBuild build(options(c.videos));
        QEventLoop ended;
        QObject::connect(&build, &Job::finished, &ended, &QEventLoop::quit);
        build.start();
        // Cancels straight after start, before the job can finish on its own.
        if (c.cancelAtOnce)
            build.cancel();
        // Waits only if the job has not ended, because a finished signal sent before exec would
        // leave the loop waiting forever.
        if (!build.hasEnded())
            ended.exec();
        const Job::Outcome outcome = build.outcome();
        EXPECT_EQ(outcome, c.outcome) << c.what << " " << build.errorText().toStdString();
        EXPECT_EQ(folderSnapshot(dvd), before) << c.what;
        expectNoLeftovers(c.what);
    }
}

TEST_F(DvdBuildJob, NewDiscTakesThePlaceOfTheOldOneWhenWhole)
{
    // run drives the build to its end and returns the outcome, so no event loop is needed here.
    DvdBuild build(options({s_clip, s_clip}));
    ASSERT_EQ(build.run(), Job::Outcome::Succeeded) << build.errorText().toStdString();
    EXPECT_EQ(build.dvdFolder(), dvd);
    const QMap<QString, QByteArray> after = folderSnapshot(dvd);
    // The stand-in authoring tool leaves an empty table of contents.
    EXPECT_EQ(after.value(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")),
              QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1));
    // The old title file is gone because the whole VIDEO_TS was replaced, while notes.txt beside
    // it survives the swap.
    EXPECT_FALSE(after.contains(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"))) << "the old disc's title";
    EXPECT_TRUE(after.contains(QStringLiteral("notes.txt")));
    expectNoLeftovers("succeeded");
}

TEST_F(DvdBuildJob, BuildOfADataFolderInUseIsRefusedAndTouchesNothing)
{
    const QMap<QString, QByteArray> before = folderSnapshot(dvd);
    // A half-made dvd.new belonging to the build that holds the lock. The refused build must leave
    // it alone.
    writeFile(data + QStringLiteral("dvd.new/VIDEO_TS/VIDEO_TS.IFO"), "the running build's");
    BuildLock other(data);
    ASSERT_TRUE(other.tryLock());
    // busy reports the holder's message while the lock is held and is empty once it is released.
    EXPECT_TRUE(DvdBuild::busy(data).contains(QStringLiteral("Another DVD build")));
    DvdBuild build(options({s_clip}));
    EXPECT_EQ(build.run(), Job::Outcome::Failed);
    // lockRefused separates a refused lock from other failures with the same Failed outcome.
    EXPECT_TRUE(build.lockRefused());
    EXPECT_TRUE(build.errorText().contains(QStringLiteral("Another DVD build")))
        << build.errorText().toStdString();
    EXPECT_EQ(folderSnapshot(dvd), before);
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("dvd.new/VIDEO_TS/VIDEO_TS.IFO")));
    other.unlock();
    EXPECT_TRUE(DvdBuild::busy(data).isEmpty());
}

// Disc writes share the DVD folder; a build, which replaces it, waits for none.
TEST_F(DvdBuildJob, WritesShareTheFolderAndABuildIsRefusedWhileOneReads)
{
    DiscReadLock first(data);
    DiscReadLock second(data);
    ASSERT_TRUE(first.tryLock()) << first.error().toStdString();
    // Two read locks on one folder both succeed, so disc writes share it.
    EXPECT_TRUE(second.tryLock()) << second.error().toStdString();
    const QMap<QString, QByteArray> before = folderSnapshot(dvd);
    DvdBuild build(options({s_clip}));
    // A build is refused while any read lock is held, and nothing in the DVD folder changes.
    EXPECT_EQ(build.run(), Job::Outcome::Failed);
    EXPECT_TRUE(build.errorText().contains(QStringLiteral("being written")))
        << build.errorText().toStdString();
    EXPECT_EQ(folderSnapshot(dvd), before);
    first.unlock();
    second.unlock();
    // Once the writes are done, a build runs; while it runs, no write starts.
    BuildLock running(data);
    ASSERT_TRUE(running.tryLock()) << running.error().toStdString();
    DiscReadLock during(data);
    // While a build lock is held, a read lock fails with a message naming the build.
    EXPECT_FALSE(during.tryLock());
    EXPECT_TRUE(during.error().contains(QStringLiteral("A DVD build"))) << during.error().toStdString();
}

// A build killed in the middle of its swap: the next one finds a whole disc.
TEST_F(DvdBuildJob, ASwapStoppedHalfwayIsMendedByTheNextBuild)
{
    // Each present entry is "path=contents" for a file or "path/" for an empty folder, relative to
    // the data folder.
    struct Case
    {
        const char *what;
        QStringList present; // relative files before
        QString ifoAfter;    // contents of dvd/VIDEO_TS/VIDEO_TS.IFO after
    };
    // Depending on where the swap stopped, recovery keeps the old disc or the new one, and
    // dvd.new, dvd.old and mpeg are gone afterwards.
    const Case cases[] = {
        {"between the renames",
         {"dvd.old/VIDEO_TS/VIDEO_TS.IFO=old", "dvd.new/VIDEO_TS/VIDEO_TS.IFO=new"},
         "old"},
        {"after the renames", {"dvd/VIDEO_TS/VIDEO_TS.IFO=new", "dvd.old/VIDEO_TS/VIDEO_TS.IFO=old"}, "new"},
        {"while authoring", {"dvd/VIDEO_TS/VIDEO_TS.IFO=old", "dvd.new/VIDEO_TS/VTS_01_1.VOB=half"}, "old"},
        {"an empty DVD folder", {"dvd.old/VIDEO_TS/VIDEO_TS.IFO=old", "dvd/"}, "old"},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty data folder, so no earlier case's files remain.
        QDir(data).removeRecursively();
        for (const QString &entry : c.present) {
            if (entry.endsWith(QLatin1Char('/'))) {
                QDir().mkpath(data + entry);
                continue;
            }
            // The text before '=' is the path, and everything after it is the file's contents.
            writeFile(data + entry.section(QLatin1Char('='), 0, 0),
                      entry.section(QLatin1Char('='), 1).toUtf8());
        }
        // Calls the recovery step directly, so each case checks only the mending and not a full
        // build.
        DvdBuild::recoverDvdFolder(data);
        QFile ifo(data + QStringLiteral("dvd/VIDEO_TS/VIDEO_TS.IFO"));
        ASSERT_TRUE(ifo.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(QString::fromUtf8(ifo.readAll()), c.ifoAfter) << c.what;
        expectNoLeftovers(c.what);
    }
}

} // namespace
