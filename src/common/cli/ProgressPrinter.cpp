/*
 * On a terminal, keeps one bar line that is redrawn in place with a carriage return and the
 * erase-to-end-of-line sequence. line() erases the bar, prints its text and redraws the bar below
 * it. m_percent starts at -1, so no bar appears before the first progress call. Off a terminal,
 * each change prints its own line.
 */
#include "common/cli/ProgressPrinter.h"

void ProgressPrinter::line(const QString &text)
{
    clearBar();
    m_out << text << '\n';
    drawBar();
    m_out.flush();
}

void ProgressPrinter::progress(const QString &phase, int percent)
{
    percent = qBound(0, percent, 100);
    // A repeat of the same phase and clamped percent prints nothing, so callers may report as
    // often as they like.
    if (phase == m_phase && percent == m_percent)
        return;
    m_phase = phase;
    m_percent = percent;
    if (m_terminal) {
        drawBar();
    } else if (phase.isEmpty()) {
        m_out << percent << "%\n";
    } else {
        m_out << phase << ' ' << percent << "%\n";
    }
    m_out.flush();
}

void ProgressPrinter::done()
{
    // Writes the newline only when a bar is on screen, so done() may be called more than once.
    if (m_terminal && m_barShown) {
        m_out << '\n';
        m_barShown = false;
    }
    m_out.flush();
}

void ProgressPrinter::drawBar()
{
    if (!m_terminal || m_percent < 0)
        return;
    constexpr int Width = 30;
    // Uses integer division: 45% fills 45 × 30 / 100 = 13 of the 30 cells.
    const int filled = m_percent * Width / 100;
    m_out << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(Width - filled, QLatin1Char('-'))
          << "] " << qSetFieldWidth(3) << m_percent << qSetFieldWidth(0) << "% " << m_phase << "\x1b[K";
    m_barShown = true;
}

void ProgressPrinter::clearBar()
{
    if (m_terminal && m_barShown) {
        m_out << "\r\x1b[K";
        m_barShown = false;
    }
}
