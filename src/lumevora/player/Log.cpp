/*
 * Stores the log's lines and emits a signal on each change so a view can mirror them. The command
 * history walks its entries with a position from 0 to the entry count, where the count means past
 * the last entry.
 */
#include "lumevora/player/Log.h"

void PlayerLog::addLine(const QString &text)
{
    m_lines.append(text);
    emit lineAdded(text);
}

void PlayerLog::clear()
{
    m_lines.clear();
    emit cleared();
}

void PlayerLog::replaceLastLine(const QString &text)
{
    if (m_lines.isEmpty()) {
        addLine(text);
        return;
    }
    m_lines.last() = text;
    emit lastLineReplaced(text);
}

void CommandHistory::add(const QString &command)
{
    m_entries.append(command);
    m_position = m_entries.size();
}

bool CommandHistory::up(QString *shown)
{
    if (m_position <= 0)
        return false;
    --m_position;
    *shown = m_entries.at(m_position);
    return true;
}

bool CommandHistory::down(QString *shown)
{
    if (m_position >= m_entries.size())
        return false;
    ++m_position;
    *shown = m_position < m_entries.size() ? m_entries.at(m_position) : QString();
    return true;
}
