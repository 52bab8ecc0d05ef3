#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "QtAppEnvironment.h"
#include "lumevora/authoring/BuildLock.h"

namespace {

[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

TEST(BuildLock, OneBuildPerDataFolderAndNoneStuckAfterACrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + QStringLiteral("/data/lumevora");

    {
        BuildLock first(data);
        ASSERT_TRUE(first.tryLock()) << qPrintable(first.error());
        BuildLock second(data);
        EXPECT_FALSE(second.tryLock());
        EXPECT_TRUE(second.error().contains(QStringLiteral("Another DVD build"))) << qPrintable(second.error());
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
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(BuildLock(data).lockFile()));
    BuildLock next(data);
    EXPECT_TRUE(next.tryLock()) << qPrintable(next.error());
}

} // namespace
