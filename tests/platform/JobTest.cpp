/*
 * Tests Job, a QObject that does its work on a worker thread or driven by events and reports
 * started, progress, logLine and finished signals on the thread that owns it. run() returns the
 * job's Outcome once it ends; start() returns at once, and cancel() asks a running job to stop.
 * CountingJob does its steps in work() and checks for a cancel between them, while TimerJob ends
 * through finish() from a timer. Later cases test CancelToken and how ConsoleRunner ends a child
 * when its token is cancelled, both for a child that honours SIGTERM and for one that must be
 * killed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include "QtAppEnvironment.h"
#include "common/platform/ConsoleRunner.h"
#include "common/platform/Job.h"

namespace {

// Registered with gtest during static initialisation, so it is set up before any test in this file
// runs.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Counts to a limit on the worker, reporting each step; stops on a cancel.
class CountingJob : public Job
{
public:
    explicit CountingJob(int steps, bool failAtEnd = false) : m_steps(steps), m_failAtEnd(failAtEnd) {}
    // endWork is called here, while m_steps and done still exist and the worker may still read
    // them; the destruction test expects this to return quickly.
    ~CountingJob() override { endWork(); }

    // Atomic because the worker writes it while the test thread reads it.
    std::atomic_int done{0};
    QThread *workerThread = nullptr;

protected:
    Outcome work() override
    {
        workerThread = QThread::currentThread();
        for (int i = 1; i <= m_steps; ++i) {
            if (isCancelRequested())
                return Outcome::Cancelled;
            QThread::msleep(2);
            done = i;
            // Integer arithmetic: with 20 steps, step 1 reports 5 and step 20 reports 100.
            reportProgress(i * 100 / m_steps, QStringLiteral("step %1").arg(i));
            reportLog(QStringLiteral("line %1").arg(i));
        }
        if (m_failAtEnd) {
            setErrorText(QStringLiteral("disk full"));
            return Outcome::Failed;
        }
        return Outcome::Succeeded;
    }

private:
    int m_steps;
    bool m_failAtEnd;
};

// Event-driven: ends from a timer on the owner thread.
class TimerJob : public Job
{
protected:
    void begin() override
    {
        // The timer's context is this job, so the lambda runs on the job's thread; a cancel is
        // checked only when the timer fires, not during the wait.
        QTimer::singleShot(20, this, [this] {
            reportProgress(100);
            finish(isCancelRequested() ? Outcome::Cancelled : Outcome::Succeeded);
        });
    }
};

TEST(Job, SignalsArriveOnTheOwnerThreadInOrder)
{
    CountingJob job(20);
    QStringList events;
    QList<QThread *> threads;
    QObject::connect(&job, &Job::started, [&] { events << QStringLiteral("started"); });
    QObject::connect(&job, &Job::progress, [&](int percent, const QString &text) {
        threads << QThread::currentThread();
        events << QStringLiteral("%1 %2").arg(percent).arg(text);
    });
    QObject::connect(&job, &Job::finished, [&](Job::Outcome outcome, const QString &error) {
        threads << QThread::currentThread();
        events << QStringLiteral("finished ") + Job::outcomeText(outcome) + error;
    });
    QSignalSpy lines(&job, &Job::logLine);

    EXPECT_EQ(job.run(), Job::Outcome::Succeeded);
    EXPECT_NE(job.workerThread, QThread::currentThread()) << "the work runs off the caller's thread";
    for (QThread *t : threads)
        EXPECT_EQ(t, QThread::currentThread());
    // started, 20 progress reports and finished make 22 events.
    ASSERT_EQ(events.size(), 22);
    EXPECT_EQ(events.first(), QStringLiteral("started"));
    EXPECT_EQ(events.at(1), QStringLiteral("5 step 1"));
    EXPECT_EQ(events.at(20), QStringLiteral("100 step 20"));
    EXPECT_EQ(events.last(), QStringLiteral("finished Succeeded"));
    EXPECT_EQ(lines.count(), 20);
    EXPECT_EQ(job.percent(), 100);
    EXPECT_TRUE(job.errorText().isEmpty());

    // A job runs once.
    EXPECT_EQ(job.run(), Job::Outcome::Succeeded);
    // A second run starts nothing new and returns the first outcome, so the count stays at 22.
    EXPECT_EQ(events.size(), 22);
}

TEST(Job, OutcomesAndErrors)
{
    CountingJob failing(3, true);
    EXPECT_EQ(failing.run(), Job::Outcome::Failed);
    EXPECT_EQ(failing.errorText(), QStringLiteral("disk full"));

    // Cancelled before it starts: the work never runs.
    CountingJob early(3);
    early.cancel();
    EXPECT_EQ(early.run(), Job::Outcome::Cancelled);
    EXPECT_EQ(early.done, 0);

    // Cancelled on the way: it stops between steps, well before the end.
    CountingJob long_(100000);
    QSignalSpy finished(&long_, &Job::finished);
    long_.start();
    QTimer::singleShot(30, &long_, [&] { long_.cancel(); });
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(long_.outcome(), Job::Outcome::Cancelled);
    EXPECT_LT(long_.done, 100000);
    EXPECT_EQ(finished.count(), 1);

    TimerJob timer;
    EXPECT_EQ(timer.run(), Job::Outcome::Succeeded);
    EXPECT_EQ(timer.percent(), 100);
}

TEST(Job, DestroyedWhileRunningStopsItsWorker)
{
    auto job = std::make_unique<CountingJob>(100000);
    job->start();
    QThread::msleep(20);
    QElapsedTimer clock;
    clock.start();
    job.reset(); // must neither crash nor wait for all the steps
    EXPECT_LT(clock.elapsed(), 5000);
}

ConsoleRun shell(const QString &script)
{
    ConsoleRun run;
    run.program = QStringLiteral("/bin/sh");
    run.arguments = {QStringLiteral("-c"), script};
    return run;
}

TEST(Job, CancelCutsAPollingWaitShort)
{
    CancelToken idle;
    QElapsedTimer clock;
    clock.start();
    // waitFor returns false after the full wait and true as soon as the token is cancelled.
    EXPECT_FALSE(idle.waitFor(30)); // the whole time, then not cancelled
    EXPECT_GE(clock.elapsed(), 25);

    CancelToken token;
    std::thread canceller([&token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        token.cancel();
    });
    clock.restart();
    EXPECT_TRUE(token.waitFor(60000));
    canceller.join();
    // The cancel comes after 50 ms; any time far below the 60 s wait shows the wait was cut short.
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(token.waitFor(60000)); // already cancelled: at once
}

TEST(Job, ConsoleRunnerEndsAChildOnCancel)
{
    struct Case
    {
        const char *what;
        const char *script;
    };
    // A child that honours SIGTERM, and one that ignores it and must be killed.
    const Case cases[] = {{"terminated", "echo begun; exec sleep 30"},
                          {"killed", "trap '' TERM; echo begun; while :; do sleep 1; done"}};
    for (const Case &c : cases) {
        auto token = std::make_shared<CancelToken>();
        ConsoleRun run = shell(QString::fromLatin1(c.script));
        run.cancel = token;
        // The second script ignores TERM, so it ends only after this 300 ms grace has passed and
        // it is killed.
        run.graceMs = 300;
        std::thread canceller([token] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            token->cancel();
        });
        QElapsedTimer clock;
        clock.start();
        const ConsoleResult result = ConsoleRunner::run(run);
        canceller.join();
        EXPECT_TRUE(result.started) << c.what;
        EXPECT_TRUE(result.cancelled) << c.what;
        EXPECT_FALSE(result.timedOut) << c.what;
        EXPECT_LT(clock.elapsed(), 5000) << c.what;
        // As with the time limit, a cancelled run's text starts with the notice, followed by what
        // the child printed first.
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("Process is terminated.\r\n"))) << c.what;
        EXPECT_TRUE(result.output.contains(QStringLiteral("begun"))) << c.what;
    }

    // Without a cancel the run goes to its end as before.
    ConsoleRun plain = shell(QStringLiteral("echo fine"));
    plain.cancel = std::make_shared<CancelToken>();
    const ConsoleResult done = ConsoleRunner::run(plain);
    EXPECT_FALSE(done.cancelled);
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.output, QStringLiteral("fine\r\n"));
}

} // namespace
