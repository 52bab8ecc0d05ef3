#pragma once

#include <functional>

#include <QString>
#include <QStringList>

/**
 * @brief The work log of a build: step messages, the command lines run, the
 * tools' output (one line per output line) and the closing verdict.
 *
 * A listener (window or terminal) sees every line as it is appended.
 */
class WorkLog
{
public:
    using Listener = std::function<void(const QString &line)>;

    void setListener(Listener listener) { m_listener = std::move(listener); }
    void clear() { m_lines.clear(); }
    void append(const QString &line);
    /** Appends captured tool output: every CR LF or LF ends a line, a final
     *  line end opens no empty line, CR bytes alone are dropped. */
    void appendOutput(const QString &text);

    const QStringList &lines() const { return m_lines; }
    int size() const { return int(m_lines.size()); }

private:
    QStringList m_lines;
    Listener m_listener;
};
