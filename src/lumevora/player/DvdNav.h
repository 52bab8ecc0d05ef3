#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "lumevora/player/DvdIfo.h"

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
    /** The disc's own title table; lets a reported title set be told apart
     *  into its titles. Without one, the set's number is taken as the title's. */
    void setTitleTable(const QList<IfoTitle> &table) { m_table = table; }
    const QList<IfoTitle> &titleTable() const { return m_table; }
    /** The player asked for title @p number: it is the one playing until
     *  mplayer names another title set. True when that changed the title. */
    bool requestTitle(int number);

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
    /** The title playing in title set @p titleSet, from what is known. */
    int titleInSet(int titleSet) const;
    bool setCurrent(int number);

    QList<DvdTitle> m_titles;
    QList<IfoTitle> m_table;
    int m_currentTitle = 0;
    int m_requestedTitle = 0;
    int m_playingSet = 0;
    bool m_guessed = false; ///< the title was chosen among its set's by length
    double m_playingLength = -1;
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
