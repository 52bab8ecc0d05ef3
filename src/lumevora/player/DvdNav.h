#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

/** @brief One title of a disc as mplayer's identify output describes it. */
struct DvdTitle
{
    int number = 0;         ///< 1-based, as on the disc
    double seconds = 0;     ///< running time
    QList<int> chapterEnds; ///< whole seconds at which each chapter ends

    /** Whole seconds at which chapter @p chapter (1-based) starts. */
    int chapterStart(int chapter) const;
};

/**
 * @brief What a disc played through mplayer's navigation tells about itself:
 * its titles with their running times and chapters, the title playing and
 * whether a menu is shown. Filled line by line from mplayer's output.
 */
class DvdDisc
{
public:
    /** Takes one trimmed output line; true when it changed what is known. */
    bool readLine(const QString &line);
    void clear() { *this = DvdDisc(); }

    const QList<DvdTitle> &titles() const { return m_titles; }
    /** The title playing (1-based); 0 before mplayer names one. */
    int currentTitle() const { return m_currentTitle; }
    /** True while a menu of the disc is shown (keys and clicks choose its buttons). */
    bool inMenu() const { return m_inMenu; }
    /** The title numbered @p number, or null. */
    const DvdTitle *title(int number) const;
    /** The chapter (1-based) of the playing title at @p second; 0 when unknown. */
    int chapterAt(int second) const;

private:
    DvdTitle &titleEntry(int number);

    QList<DvdTitle> m_titles;
    int m_currentTitle = 0;
    bool m_inMenu = false;
};

/** The slave commands that drive a disc's navigation. */
namespace DvdNav {

enum class Button { Up, Down, Left, Right, Select, Menu };

/** "dvdnav up" ... "dvdnav menu". */
QString buttonCommand(Button button);
/** A click at @p pixel of the video window: the button under it is chosen,
 *  then activated. */
QStringList clickCommands(const QPoint &pixel);
/** Highlights the button under @p pixel without activating it. */
QString pointCommand(const QPoint &pixel);
/** The next (@p step > 0) or previous chapter. */
QString chapterStepCommand(int step);
/** Chapter @p chapter (1-based) of the playing title. */
QString chapterCommand(int chapter);
/** Title @p title (1-based). */
QString titleCommand(int title);

} // namespace DvdNav
