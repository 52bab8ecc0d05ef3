/*
 * Checks how MenuPlan splits titles into menu pages. Title pages come first, then scene pages for
 * each title whose chapter list has more than one entry. Each page is printed as a compact line so
 * a whole plan can be compared at once. Further tests cover button numbering, the cap on menus per
 * title set, and how chapter lists and start times are turned into numbers and text.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include "lumevora/menus/MenuPlan.h"

namespace {

// Builds a comma-separated chapter list of count points, minutes apart. For example, every(5, 3)
// gives "00:00:00.00,00:05:00.00,00:10:00.00".
QString every(int minutes, int count)
{
    QStringList points;
    for (int i = 0; i < count; ++i)
        points << QStringLiteral("00:%1:00.00").arg(i * minutes, 2, 10, QLatin1Char('0'));
    return points.join(QLatin1Char(','));
}

// One line per page: kind, menu, number/group, title, first, count, buttons.
QStringList describe(const MenuPlan::Plan &plan)
{
    QStringList lines;
    for (const MenuPlan::Page &p : plan.pages)
        lines << QStringLiteral("%1 m%2 %3/%4 t%5 f%6 c%7%8%9%10%11")
                     .arg(p.kind == MenuPlan::Kind::Titles ? QStringLiteral("T") : QStringLiteral("S"))
                     .arg(p.menu)
                     .arg(p.number)
                     .arg(p.groupPages)
                     .arg(p.title)
                     .arg(p.first)
                     .arg(p.count)
                     .arg(p.hasPrevious() ? QStringLiteral(" prev") : QString())
                     .arg(p.hasNext() ? QStringLiteral(" next") : QString())
                     .arg(p.playAll ? QStringLiteral(" all") : QString())
                     .arg(p.back ? QStringLiteral(" back") : QString());
    return lines;
}

TEST(MenuPlan, TitlePagesThenTheScenePagesOfTitlesWithChapters)
{
    struct Case
    {
        const char *what;
        int titles;
        QStringList chapters;
        bool playAll;
        bool scenes;
        QStringList pages;
        QList<int> sceneMenu;
    };
    // A title whose list has a single chapter, or no list at all, gets no scene page. On scene
    // pages the title field counts from 1. sceneMenu gives each title its first scene menu, or 0
    // when it has none.
    const Case cases[] = {
        {"one title, one chapter: a page as before", 1, {}, true, true, {"T m1 1/1 t0 f0 c1"}, {0}},
        {"two titles without chapters: Play all only",
         2,
         {QStringLiteral("00:00:00.00"), QString()},
         true,
         true,
         {"T m1 1/1 t0 f0 c2 all"},
         {0, 0}},
        {"five titles, the second with six chapters",
         5,
         {QString(), every(5, 6)},
         true,
         true,
         {"T m1 1/2 t0 f0 c4 next all", "T m2 2/2 t0 f4 c1 prev", "S m3 1/2 t2 f0 c4 next back",
          "S m4 2/2 t2 f4 c2 prev back"},
         {0, 3, 0, 0, 0}},
        {"two titles with chapters, both options off",
         2,
         {every(1, 3), every(1, 2)},
         false,
         false,
         {"T m1 1/1 t0 f0 c2"},
         {0, 0}},
        {"two titles with chapters",
         2,
         {every(1, 3), every(1, 2)},
         true,
         true,
         {"T m1 1/1 t0 f0 c2 all", "S m2 1/1 t1 f0 c3 back", "S m3 1/1 t2 f0 c2 back"},
         {2, 3}},
    };
    for (const Case &c : cases) {
        const MenuPlan::Plan plan = MenuPlan::make(c.titles, 4, c.chapters, c.playAll, c.scenes);
        QStringList expected;
        for (const QString &line : c.pages)
            expected << line;
        EXPECT_EQ(describe(plan), expected) << c.what;
        EXPECT_EQ(plan.sceneMenu, c.sceneMenu) << c.what;
    }
}

// Buttons run thumbnails, previous, next, then the text button.
TEST(MenuPlan, TextButtonComesAfterThumbnailsAndArrows)
{
    // Nine titles make three title pages (4, 4, 1). The first title's five chapters make two scene
    // pages (4, 1), five pages in all.
    const MenuPlan::Plan plan = MenuPlan::make(9, 4, {every(1, 5)}, true, true);
    ASSERT_EQ(plan.pages.size(), 5);
    EXPECT_EQ(plan.pages.at(0).textButton(), 6); // four titles, next arrow
    // The middle title page has no "Play all", so it has no text button.
    EXPECT_EQ(plan.pages.at(1).textButton(), 0);
    EXPECT_EQ(plan.pages.at(3).textButton(), 6); // four scenes, next arrow, back
    EXPECT_EQ(plan.pages.at(4).textButton(), 3); // one scene, previous arrow, back
    // With four per page, title 6 is the second thumbnail on menu 2.
    EXPECT_EQ(plan.titleMenuOf(6), 2);
    EXPECT_EQ(plan.titleButtonOf(6), 2);
}

// A title set holds 99 menus, one of them the authoring tool's: the scene
// pages that would pass that are left out whole.
TEST(MenuPlan, ScenePagesStopAtTheTitleSetsMenuLimit)
{
    QStringList chapters;
    for (int t = 0; t < 40; ++t)
        chapters << every(1, 12); // three scene pages each
    // Forty titles make 10 title pages. Each title's twelve chapters make three scene pages. Only
    // the first 29 titles' scene pages fit: 10 + 87 = 97 pages, and one more title would need 100.
    const MenuPlan::Plan plan = MenuPlan::make(40, 4, chapters, true, true);
    EXPECT_LE(plan.pages.size(), MenuPlan::MaxMenus);
    EXPECT_EQ(plan.pages.size(), 10 + 29 * 3);
    EXPECT_EQ(plan.droppedScenes, 11 * 3);
    // With one more title page the same scene pages fill it exactly.
    EXPECT_EQ(MenuPlan::make(41, 4, chapters, true, true).pages.size(), 11 + 29 * 3);
    // The 29th title's scene pages follow the 10 title pages and 28 * 3 earlier scene pages, so
    // they start at menu 95.
    EXPECT_EQ(plan.sceneMenu.at(28), 10 + 28 * 3 + 1);
    EXPECT_EQ(plan.sceneMenu.at(29), 0);
}

TEST(MenuPlan, ChapterListsAndStartTexts)
{
    // 01:10:05.50 becomes 3600 + 600 + 5 = 4205 seconds; the fraction is dropped. An empty list
    // still gives one chapter at 0.
    EXPECT_EQ(MenuPlan::chapterSeconds(QStringLiteral("00:00:00.00,00:05:00.00,01:10:05.50")),
              (QList<qint64>{0, 300, 4205}));
    EXPECT_EQ(MenuPlan::chapterSeconds(QString()), QList<qint64>{0});
    EXPECT_EQ(MenuPlan::startText(0), QStringLiteral("0:00:00"));
    EXPECT_EQ(MenuPlan::startText(4205), QStringLiteral("1:10:05"));
}

} // namespace
