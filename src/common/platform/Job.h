#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QObject>
#include <QString>

class QThread;

/**
 * @brief A cancel flag shared between a job and the work it hands to other
 * threads or to the console runner. Setting it is a request; the work checks
 * it at its own safe points.
 */
class CancelToken
{
public:
    void cancel() noexcept;
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }
    /** Waits @p ms, or less when the cancel comes first; true when cancelled.
     *  For work that can only poll what it waits for (a library's status). */
    bool waitFor(int ms) const;

private:
    std::atomic_bool m_cancelled{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
};

/**
 * @brief The one model for long work in both programs: a conversion, a menu
 * build, an authoring run, a disc write, a player process.
 *
 * start() returns at once; progress(), logLine() and finished() are emitted on
 * the thread that owns the job (the caller's), whatever thread does the work.
 * cancel() asks the work to stop; finished(Cancelled) follows once it has.
 * run() is the blocking form for the command lines: it starts the job and
 * spins a local event loop until finished() (a QCoreApplication must exist).
 *
 * Two ways to implement a job:
 * - override work(): it runs on a worker thread the job owns, reports through
 *   reportProgress()/reportLog() and returns the outcome; it polls
 *   isCancelRequested() (or hands cancelToken() to what it calls);
 * - override begin() for event-driven work (its own thread pool, a process):
 *   start it and call finish() when it has ended.
 * A job runs once; start() on a job that has run does nothing. A subclass
 * whose work() uses its own members calls endWork() in its destructor, so
 * the worker has stopped before those members go.
 */
class Job : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { NotRun, Succeeded, Failed, Cancelled };
    Q_ENUM(Outcome)

    explicit Job(QObject *parent = nullptr);
    /** Cancels work still running and waits for the worker thread. */
    ~Job() override;

    void start();
    /** Thread-safe; does nothing once the job has ended. */
    void cancel();
    /** start() and wait for the end; returns the outcome. */
    Outcome run();

    bool isRunning() const { return m_running; }
    bool hasEnded() const { return m_outcome != Outcome::NotRun; }
    Outcome outcome() const { return m_outcome; }
    /** Why the job failed or was cancelled; empty on success. */
    QString errorText() const;
    int percent() const { return m_percent; }
    QString progressText() const { return m_progressText; }

    bool isCancelRequested() const { return m_cancel->isCancelled(); }
    std::shared_ptr<CancelToken> cancelToken() const { return m_cancel; }

    /** "Succeeded", "Failed", "Cancelled", "Not run". */
    static QString outcomeText(Outcome outcome);

signals:
    void started();
    /** @p percent 0..100; @p text says what is being done (may be empty). */
    void progress(int percent, const QString &text);
    void logLine(const QString &line);
    void finished(Job::Outcome outcome, const QString &errorText);

protected:
    /** Runs on the job's worker thread unless begin() is overridden. */
    virtual Outcome work();
    /** Starts the work; the default runs work() on a worker thread. */
    virtual void begin();
    /** Called on the owner thread right after a cancel request (stop
     *  processes, cancel pool tasks). The token is already set. */
    virtual void onCancelRequested() {}

    /** Thread-safe: delivered on the owner thread. */
    void reportProgress(int percent, const QString &text = QString());
    /** Thread-safe: delivered on the owner thread. */
    void reportLog(const QString &line);
    /** Thread-safe: the text finished() will carry when work() fails. */
    void setErrorText(const QString &text);
    /** Cancels work still running and waits for the worker thread to end. */
    void endWork();
    /** Runs @p call on the owner thread (at once when already there); for
     *  a subclass's own signals emitted from the worker. */
    void post(std::function<void()> call);
    /** Ends the job; thread-safe (delivered on the owner thread), only the first call counts. */
    void finish(Outcome outcome, const QString &errorText = QString());

private:
    void workerJoined();
    void deliverFinish(Outcome outcome, const QString &errorText);
    void deliverProgress(int percent, const QString &text);

    std::shared_ptr<CancelToken> m_cancel = std::make_shared<CancelToken>();
    std::unique_ptr<QThread> m_worker;
    mutable std::mutex m_errorMutex;
    QString m_error;
    std::atomic_bool m_finishQueued{false};
    bool m_started = false;
    bool m_running = false;
    Outcome m_outcome = Outcome::NotRun;
    int m_percent = 0;
    QString m_progressText;
};

Q_DECLARE_METATYPE(Job::Outcome)
