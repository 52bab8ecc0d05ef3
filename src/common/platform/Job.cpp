#include "common/platform/Job.h"

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

namespace {

// Runs @p call on @p target's thread: at once when already there, else queued.
// Queued calls to a job that has been destroyed are dropped by Qt.
template <typename Call> void onOwnerThread(QObject *target, Call &&call)
{
    if (QThread::currentThread() == target->thread())
        call();
    else
        QMetaObject::invokeMethod(target, std::forward<Call>(call), Qt::QueuedConnection);
}

} // namespace

void CancelToken::cancel() noexcept
{
    {
        // Under the lock, so that a waiter about to sleep sees the flag.
        std::lock_guard lock(m_mutex);
        m_cancelled.store(true, std::memory_order_relaxed);
    }
    m_wake.notify_all();
}

bool CancelToken::waitFor(int ms) const
{
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)),
                           [this] { return isCancelled(); });
}

Job::Job(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<Job::Outcome>();
}

Job::~Job()
{
    endWork();
}

void Job::endWork()
{
    if (!m_worker)
        return;
    if (m_running)
        cancel();
    m_worker->wait();
    workerJoined();
}

void Job::workerJoined()
{
    // The worker's last act is finish()'s exchange; reading the flag after
    // the wait makes everything the worker did (and every thread it joined)
    // visible here before the job's state is reused or freed. QThread::wait
    // alone does not say so to the thread checker.
    (void)m_finishQueued.load(std::memory_order_acquire);
}

QString Job::outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Succeeded:
        return QStringLiteral("Succeeded");
    case Outcome::Failed:
        return QStringLiteral("Failed");
    case Outcome::Cancelled:
        return QStringLiteral("Cancelled");
    case Outcome::NotRun:
        break;
    }
    return QStringLiteral("Not run");
}

QString Job::errorText() const
{
    std::lock_guard lock(m_errorMutex);
    return m_error;
}

void Job::start()
{
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    emit started();
    if (m_cancel->isCancelled()) {
        deliverFinish(Outcome::Cancelled, QString());
        return;
    }
    begin();
}

void Job::cancel()
{
    if (m_cancel->isCancelled())
        return;
    m_cancel->cancel();
    onOwnerThread(this, [this] {
        if (m_running)
            onCancelRequested();
    });
}

Job::Outcome Job::run()
{
    if (!m_started) {
        QEventLoop loop;
        connect(this, &Job::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        start();
        if (!hasEnded())
            loop.exec();
    }
    return m_outcome;
}

Job::Outcome Job::work()
{
    setErrorText(QStringLiteral("Nothing to do."));
    return Outcome::Failed;
}

void Job::begin()
{
    m_worker.reset(QThread::create([this] {
        Outcome outcome = Outcome::Failed;
        try {
            outcome = work();
        } catch (const std::exception &error) {
            setErrorText(QString::fromLocal8Bit(error.what()));
            outcome = Outcome::Failed;
        }
        // Work that stopped on a request ends as cancelled, whatever it returned.
        if (outcome != Outcome::Succeeded && m_cancel->isCancelled())
            outcome = Outcome::Cancelled;
        finish(outcome, outcome == Outcome::Succeeded ? QString() : errorText());
    }));
    m_worker->start();
}

void Job::reportProgress(int percent, const QString &text)
{
    percent = std::clamp(percent, 0, 100);
    onOwnerThread(this, [this, percent, text] { deliverProgress(percent, text); });
}

void Job::reportLog(const QString &line)
{
    onOwnerThread(this, [this, line] {
        if (m_running)
            emit logLine(line);
    });
}

void Job::post(std::function<void()> call)
{
    onOwnerThread(this, [call = std::move(call)] { call(); });
}

void Job::setErrorText(const QString &text)
{
    std::lock_guard lock(m_errorMutex);
    m_error = text;
}

void Job::finish(Outcome outcome, const QString &errorText)
{
    if (m_finishQueued.exchange(true))
        return;
    onOwnerThread(this, [this, outcome, errorText] { deliverFinish(outcome, errorText); });
}

void Job::deliverProgress(int percent, const QString &text)
{
    if (!m_running)
        return;
    m_percent = percent;
    m_progressText = text;
    emit progress(percent, text);
}

void Job::deliverFinish(Outcome outcome, const QString &errorText)
{
    if (hasEnded())
        return;
    // A read-modify-write: it reads the worker's flag, so it keeps the chain
    // that workerJoined() reads from.
    (void)m_finishQueued.exchange(true);
    if (m_worker) {
        // The worker has returned from work(); let its thread end before anyone reuses the job's state.
        m_worker->wait();
        workerJoined();
    }
    if (outcome == Outcome::NotRun)
        outcome = Outcome::Failed;
    setErrorText(outcome == Outcome::Succeeded ? QString() : errorText);
    m_running = false;
    m_outcome = outcome;
    emit finished(outcome, this->errorText());
}
