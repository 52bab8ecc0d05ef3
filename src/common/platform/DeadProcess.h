#pragma once

#include <QRegularExpression>
#include <QString>

namespace DeadProcess {

/**
 * True when @p name matches @p pattern and the process id in the pattern's
 * first capture names a process that has ended: what that run left behind
 * (a part file, a scratch folder) is nobody's work any more. Our own process,
 * a running one and one we may not signal all count as alive.
 */
bool leftBehind(const QString &name, const QRegularExpression &pattern);

} // namespace DeadProcess
