/*
 * Stores each appended line in order and passes it to the listener, if one is set, right after
 * storing it.
 */
#include "lumevora/authoring/WorkLog.h"

void WorkLog::append(const QString &line)
{
    m_lines.append(line);
    if (m_listener)
        m_listener(line);
}

void WorkLog::appendOutput(const QString &text)
{
    if (text.isEmpty())
        return;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        line.remove(QLatin1Char('\r'));
        append(line);
    }
}
