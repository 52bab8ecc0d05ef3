#pragma once

#include <QString>
#include <QTextStream>

/**
 * @brief Shows a long job's progress on the command line: on a terminal one
 * bar redrawn in place, otherwise a "Phase: n%" line per change ("n%" when
 * there is no phase). Log lines are printed above the bar.
 */
class ProgressPrinter
{
public:
    ProgressPrinter(QTextStream &out, bool terminal) : m_out(out), m_terminal(terminal) {}

    void line(const QString &text);
    void progress(const QString &phase, int percent);
    /** Ends the bar's line (terminal). */
    void done();

private:
    void drawBar();
    void clearBar();

    QTextStream &m_out;
    bool m_terminal;
    QString m_phase;
    int m_percent = -1;
    bool m_barShown = false;
};
