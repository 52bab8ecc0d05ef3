/*
 * Spreads numbered items over a few worker jobs that share one queue. Each worker claims the next
 * index from an atomic counter, runs the item, and signals progress after each success. The first
 * item that fails raises a shared flag, and the other workers then stop before their next item.
 * run() waits in a local event loop for every worker's finished signal, then judges the result
 * from the failure, the counter and the cancel token.
 */
#include "lumevora/authoring/ItemJobs.h"

#include <atomic>
#include <vector>

#include <QEventLoop>
#include <QThread>

#include "common/platform/Job.h"

namespace ItemJobs {

namespace {

struct Queue
{
    int count = 0;
    const Item *item = nullptr;
    std::shared_ptr<const CancelToken> cancel;
    std::atomic_int next{0};
    std::atomic_bool failed{false};
};

class Worker : public Job
{
public:
    explicit Worker(Queue &queue) : m_queue(queue) {}
    ~Worker() override { endWork(); }

protected:
    Outcome work() override
    {
        for (;;) {
            // The worker checks for cancellation, from its own job or from the caller's token, and
            // for another worker's failure before it claims each item. A worker stopped this way
            // reports Cancelled, not Failed.
            if (isCancelRequested() || (m_queue.cancel && m_queue.cancel->isCancelled()) ||
                m_queue.failed.load())
                return Outcome::Cancelled;
            // fetch_add hands every index to exactly one worker. Indices at or beyond count mean
            // the queue is empty.
            const int index = m_queue.next.fetch_add(1);
            if (index >= m_queue.count)
                return Outcome::Succeeded;
            const QString why = (*m_queue.item)(index);
            if (!why.isEmpty()) {
                // The other workers stop at their next item.
                m_queue.failed.store(true);
                setErrorText(why);
                return Outcome::Failed;
            }
            // The progress signal, received on the loop's thread, is what calls itemDone there.
            reportProgress(0);
        }
    }

private:
    Queue &m_queue;
};

} // namespace

int workerCount(int count)
{
    // For example, three items on an eight-core machine get three workers, and zero items still
    // get one.
    return qMax(1, qMin(count, QThread::idealThreadCount()));
}

bool run(int count, const std::shared_ptr<const CancelToken> &cancel, const Item &item,
         const std::function<void()> &itemDone, QString *error)
{
    if (error)
        error->clear();
    if (count <= 0)
        return true;
    Queue queue;
    queue.count = count;
    queue.item = &item;
    queue.cancel = cancel;

    // The lambdas below capture this loop, ok and ended by reference. They are safe only because
    // the loop keeps running until every worker has finished.
    QEventLoop loop;
    std::vector<std::unique_ptr<Worker>> workers;
    int ended = 0;
    bool ok = true;
    const int n = workerCount(count);
    for (int k = 0; k < n; ++k) {
        auto worker = std::make_unique<Worker>(queue);
        QObject::connect(worker.get(), &Job::progress, &loop, [&itemDone] {
            if (itemDone)
                itemDone();
        });
        QObject::connect(worker.get(), &Job::finished, &loop, [&](Job::Outcome outcome, const QString &why) {
            if (outcome != Job::Outcome::Succeeded) {
                // Only the first Failed outcome fills error. A Cancelled outcome leaves ok true.
                if (ok && outcome == Job::Outcome::Failed && error)
                    *error = why;
                ok = ok && outcome != Job::Outcome::Failed;
            }
            if (++ended == n)
                loop.quit();
        });
        workers.push_back(std::move(worker));
    }
    for (const auto &worker : workers)
        worker->start();
    // If every worker has already finished, entering the loop would wait for a quit that never
    // comes.
    if (ended < n)
        loop.exec();
    // Every item was taken and done unless one failed (ok) or the work was cancelled.
    return ok && queue.next.load() >= count && !(cancel && cancel->isCancelled());
}

} // namespace ItemJobs
