#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/**
 * @brief Which menu pages a disc has and what each one's buttons do.
 *
 * The title pages come first (menu 1 is the first of them), then the scene
 * pages of every title with two or more chapters, title by title. Buttons on
 * a page are numbered: its thumbnails, the previous arrow, the next arrow,
 * then its text button ("Play all" on the first title page, "Back" on a scene
 * page).
 *
 * The DVD's general registers carry the way back: g0 is 1 while "Play all"
 * runs, g1 the button to highlight (times 1024, as the player keeps it) and
 * g2 the menu to come back to. Every button that leaves a page sets them,
 * and the first menu sends a returning viewer on to menu g2.
 */
namespace MenuPlan {

/** Menus of ours a title set may hold: 99, less the one the authoring tool adds. */
constexpr int MaxMenus = 98;
/** Seconds after a chapter's start that its thumbnail shows. */
constexpr int SceneFrameSeconds = 3;

enum class Kind { Titles, Scenes };

struct Page
{
    Kind kind = Kind::Titles;
    int menu = 1;       ///< its menu number in the title set
    int number = 1;     ///< the page within its group (title pages, or one title's scene pages)
    int groupPages = 1; ///< pages in its group
    int title = 0;      ///< scene pages: the title (1-based)
    int first = 0;      ///< first item shown: a title index, or a chapter index of the title
    int count = 0;      ///< thumbnails on the page
    bool playAll = false;
    bool back = false;

    bool hasPrevious() const { return number > 1; }
    bool hasNext() const { return number < groupPages; }
    bool hasTextButton() const { return playAll || back; }
    /** Number of the text button (0 when there is none). */
    int textButton() const;
};

struct Plan
{
    int perPage = 4;
    int titles = 0;
    /** Chapter starts in seconds, per title (at least {0}). */
    QList<QList<qint64>> chapters;
    QList<Page> pages;
    /** Per title: the menu of its first scene page, 0 for a title without one. */
    QList<int> sceneMenu;
    /** Scene pages left out so that the title set keeps to MaxMenus. */
    int droppedScenes = 0;

    int titlePages() const;
    /** The title page showing title @p title (1-based) and its button there. */
    int titleMenuOf(int title) const;
    int titleButtonOf(int title) const;
};

/** Seconds of each point of a chapter list "00:00:00.00,00:05:00.00"; {0} when empty. */
QList<qint64> chapterSeconds(const QString &list);

/**
 * @brief The pages of a disc of @p titles titles at @p perPage per page.
 * @p chapterLists holds the chapter list of each title (missing or empty:
 * one chapter). With @p playAll and two titles or more the first page gets
 * "Play all"; with @p sceneMenus every title with two or more chapters gets
 * its scene pages, as long as the title set stays within MaxMenus menus.
 */
Plan make(int titles, int perPage, const QStringList &chapterLists, bool playAll, bool sceneMenus);

/** "0:05:00": how a scene page names a chapter's start. */
QString startText(qint64 seconds);

} // namespace MenuPlan
