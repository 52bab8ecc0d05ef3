/*
 * Decides from a name's captured process id whether the run that left the name has ended.
 */
#include "common/platform/DeadProcess.h"

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace DeadProcess {

bool leftBehind(const QString &name, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    const pid_t pid = pid_t(match.captured(1).toLongLong());
    if (pid <= 0 || pid == ::getpid())
        return false;
    // Signal 0 only probes the process; only ESRCH means it is gone, so EPERM counts as alive.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace DeadProcess
