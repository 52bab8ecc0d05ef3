#pragma once

#include <functional>
#include <memory>

#include <QString>

class CancelToken;

/**
 * @brief Independent pieces of a build (one title's chapter pictures, one
 * menu page) spread over a few worker jobs, one per core.
 *
 * run() is called on a job's worker thread and blocks it in a local event
 * loop until every worker has ended. Each worker is a Job that takes the next
 * item until none is left, an item has failed, or @p cancel is raised (the
 * calling job's token: its cancel reaches the items and the tools they run).
 * An item writes only what belongs to its own number; the caller reads it
 * after run() returns. @p itemDone is called on the calling thread after each
 * item that succeeded.
 */
namespace ItemJobs {

/** Empty when item @p index is done; otherwise why it failed. */
using Item = std::function<QString(int index)>;

/** True when every item succeeded; otherwise false with the first failure's
 *  reason in @p error (empty when the work was cancelled). */
bool run(int count, const std::shared_ptr<const CancelToken> &cancel, const Item &item,
         const std::function<void()> &itemDone, QString *error);

/** Workers for @p count items: one per core, at most one per item. */
int workerCount(int count);

} // namespace ItemJobs
