/*
 * Lays out a disc's menus as one flat list of pages. All title pages come first, numbered from
 * menu 1. Each title with two or more chapters then gets its scene pages appended in title order,
 * and sceneMenu records where each title's group starts. Chapter lists are parsed into whole
 * seconds first, and the Page and Plan helpers turn positions into menu and button numbers using
 * perPage.
 */
#include "lumevora/menus/MenuPlan.h"

#include "lumevora/menus/MenuGeometry.h"

namespace MenuPlan {

int Page::textButton() const
{
    if (!hasTextButton())
        return 0;
    // For example, a middle scene page with 4 thumbnails and both arrows has Back as button 4 + 1
    // + 1 + 1 = 7.
    return count + (hasPrevious() ? 1 : 0) + (hasNext() ? 1 : 0) + 1;
}

int Plan::titlePages() const
{
    return MenuGeometry::pageCount(titles, perPage);
}

int Plan::titleMenuOf(int title) const
{
    // Valid because title pages occupy menus 1 onward. Title 6 at 4 per page is on menu 2, as
    // button 2.
    return (title - 1) / perPage + 1;
}

int Plan::titleButtonOf(int title) const
{
    return (title - 1) % perPage + 1;
}

QList<qint64> chapterSeconds(const QString &list)
{
    QList<qint64> starts;
    for (const QString &point : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // [[h:]mm:]ss[.frac], as the authoring tool reads it.
        qint64 seconds = 0;
        for (const QString &part : point.trimmed().split(QLatin1Char(':')))
            seconds = seconds * 60 + part.section(QLatin1Char('.'), 0, 0).toLongLong();
        starts << seconds;
    }
    // A list with no points means one chapter starting at 0.
    if (starts.isEmpty())
        starts << 0;
    return starts;
}

Plan make(int titles, int perPage, const QStringList &chapterLists, bool playAll, bool sceneMenus)
{
    Plan plan;
    plan.perPage = MenuGeometry::isValidPerPage(perPage) ? perPage : 4;
    plan.titles = qMax(0, titles);
    for (int t = 0; t < plan.titles; ++t)
        plan.chapters << chapterSeconds(t < chapterLists.size() ? chapterLists.at(t) : QString());
    plan.sceneMenu = QList<int>(plan.titles, 0);

    const int titlePages = plan.titlePages();
    for (int k = 1; k <= titlePages; ++k) {
        Page page;
        page.menu = k;
        page.number = k;
        page.groupPages = titlePages;
        page.first = (k - 1) * plan.perPage;
        page.count = MenuGeometry::videosOnPage(k, plan.titles, plan.perPage);
        // Play all is offered only on the first title page, and only when there are at least two
        // titles.
        page.playAll = playAll && k == 1 && plan.titles >= 2;
        plan.pages << page;
    }
    if (!sceneMenus)
        return plan;
    for (int t = 1; t <= plan.titles; ++t) {
        const int chapters = int(plan.chapters.at(t - 1).size());
        if (chapters < 2)
            continue;
        const int pages = MenuGeometry::pageCount(chapters, plan.perPage);
        // A group that would push the title set past MaxMenus is skipped whole and counted. A
        // later title with fewer pages may still fit.
        if (plan.pages.size() + pages > MaxMenus) {
            plan.droppedScenes += pages;
            continue;
        }
        // Menus are 1-based and contiguous, so the group's first menu is the page count so far
        // plus one.
        plan.sceneMenu[t - 1] = int(plan.pages.size()) + 1;
        for (int k = 1; k <= pages; ++k) {
            Page page;
            page.kind = Kind::Scenes;
            page.menu = int(plan.pages.size()) + 1;
            page.number = k;
            page.groupPages = pages;
            page.title = t;
            page.first = (k - 1) * plan.perPage;
            page.count = MenuGeometry::videosOnPage(k, chapters, plan.perPage);
            page.back = true;
            plan.pages << page;
        }
    }
    return plan;
}

QString startText(qint64 seconds)
{
    // Hours are unpadded; minutes and seconds take two digits: 3723 gives "1:02:03".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace MenuPlan
