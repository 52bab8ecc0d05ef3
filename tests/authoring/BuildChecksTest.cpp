/*
 * Tests two checks that guard a DVD build. The first is the lock that allows one build per data
 * folder, including taking over a lock file left by a process that died while holding it. The
 * second is the video list check that runs before anything is built. It goes through a table of
 * lists that must be accepted or refused.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "QtAppEnvironment.h"
#include "lumevora/authoring/BuildCheck.h"
#include "lumevora/authoring/BuildLock.h"

namespace {

// Registers the Qt application environment once for the whole test binary; the pointer is kept
// only so that the call runs during static initialisation.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

TEST(BuildLock, OneBuildPerDataFolderAndNoneStuckAfterACrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The test never creates this folder, so tryLock must succeed on a path that does not exist
    // yet.
    const QString data = dir.path() + QStringLiteral("/data/lumevora");

    {
        BuildLock first(data);
        ASSERT_TRUE(first.tryLock()) << qPrintable(first.error());
        BuildLock second(data);
        EXPECT_FALSE(second.tryLock());
        EXPECT_TRUE(second.error().contains(QStringLiteral("Another DVD build")))
            << qPrintable(second.error());
        // The refusal must name the folder with the platform's own separators, as the user would
        // type or see it.
        EXPECT_TRUE(second.error().contains(QDir::toNativeSeparators(data))) << qPrintable(second.error());
        // Another data folder is another build.
        BuildLock elsewhere(dir.path() + QStringLiteral("/other"));
        EXPECT_TRUE(elsewhere.tryLock());
    }
    {
        // Released when the build ends.
        BuildLock again(data);
        EXPECT_TRUE(again.tryLock()) << qPrintable(again.error());
    }

    // A build that dies holding the lock leaves its file behind, naming a
    // process that is gone: the next build takes it over.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BuildLock crashed(data);
        _exit(crashed.tryLock() ? 0 : 1); // no destructor runs: the file stays
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must exit normally with 0, which proves it did take the lock before dying without
    // releasing it.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Confirms the stale lock file is really there, so the successful tryLock below is a takeover
    // and not a fresh lock.
    ASSERT_TRUE(QFile::exists(BuildLock(data).lockFile()));
    BuildLock next(data);
    EXPECT_TRUE(next.tryLock()) << qPrintable(next.error());
}

TEST(BuildCheck, VideosThatCannotMakeADiscAreRefusedFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A name full of shell punctuation is still a plain local file and must be accepted.
    const QString clip = dir.path() + QStringLiteral("/x;touch pwned;|");
    QFile f(clip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString locked = dir.path() + QStringLiteral("/locked.mpg");
    QFile l(locked);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.close();
    // Leaves only the owner's write bit, so the file cannot be read unless the test runs as root;
    // the case table accepts it in that case.
    l.setPermissions(QFileDevice::WriteOwner);
    QStringList hundred;
    // Holds 100 copies, one past the limit; mid(1) drops one to give exactly 99.
    for (int i = 0; i < 100; ++i)
        hundred << clip;

    struct Case
    {
        const char *what;
        QStringList videos;
        QString message; ///< start of the message; empty: accepted
    };
    const Case cases[] = {
        {"one odd but local name", {clip}, QString()},
        {"99 titles", hundred.mid(1), QString()},
        {"nothing", {}, QStringLiteral("You have to add at least one video file.")},
        {"100 titles", hundred, QStringLiteral("A DVD holds at most 99 titles")},
        {"a URL",
         {clip, QStringLiteral("https://example.com/a.mp4")},
         QStringLiteral("https://example.com/a.mp4 is not a local file")},
        {"a protocol", {QStringLiteral("concat:") + clip}, QStringLiteral("concat:")},
        {"a missing file", {dir.path() + QStringLiteral("/gone.mpg")}, QStringLiteral("The video file ")},
        {"an unreadable file", {locked}, geteuid() == 0 ? QString() : QStringLiteral("The video file ")},
    };
    // Each case compares only the start of the message, so wording after the named file or limit
    // can change without breaking the test.
    for (const Case &c : cases) {
        const QString message = BuildCheck::checkVideos(c.videos);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(message.isEmpty()) << c.what << ": " << qPrintable(message);
        } else {
            EXPECT_TRUE(message.startsWith(c.message)) << c.what << ": " << qPrintable(message);
        }
    }
}

} // namespace
