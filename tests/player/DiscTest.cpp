/*
 * Tests the DVD helpers: the fixed player command strings for buttons, clicks, chapters and
 * titles, and how DvdDisc builds its titles and chapters from lines of the player's identify
 * output. DvdDisc is fed one line at a time through readLine, which returns whether the line
 * changed anything; its state is then read through titles, currentTitle, inMenu and chapterAt. The
 * last test also gives it a title table through setTitleTable, so that a title reported only by
 * its title set can be told apart from the others in that set.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "lumevora/player/DvdNav.h"

namespace {

TEST(DiscCommands, SlaveCommandStrings)
{
    const struct
    {
        DvdNav::Button button;
        const char *command;
    } buttons[] = {{DvdNav::Button::Up, "dvdnav up"},         {DvdNav::Button::Down, "dvdnav down"},
                   {DvdNav::Button::Left, "dvdnav left"},     {DvdNav::Button::Right, "dvdnav right"},
                   {DvdNav::Button::Select, "dvdnav select"}, {DvdNav::Button::Menu, "dvdnav menu"}};
    for (const auto &b : buttons)
        EXPECT_EQ(DvdNav::buttonCommand(b.button), QString::fromLatin1(b.command));

    // A click chooses the button under the mouse, then activates it.
    EXPECT_EQ(DvdNav::clickCommands(QPoint(361, 200)),
              (QStringList{QStringLiteral("set_mouse_pos 361 200"), QStringLiteral("dvdnav select")}));
    EXPECT_EQ(DvdNav::pointCommand(QPoint(12, 7)), QStringLiteral("set_mouse_pos 12 7"));

    // Relative steps pass the signed count followed by 0, while absolute seeks pass the chapter
    // less one followed by 1, so chapter 3 becomes "seek_chapter 2 1".
    EXPECT_EQ(DvdNav::chapterStepCommand(1), QStringLiteral("seek_chapter +1 0"));
    EXPECT_EQ(DvdNav::chapterStepCommand(-1), QStringLiteral("seek_chapter -1 0"));
    // Absolute chapter seeks count from 0.
    EXPECT_EQ(DvdNav::chapterCommand(1), QStringLiteral("seek_chapter 0 1"));
    EXPECT_EQ(DvdNav::chapterCommand(3), QStringLiteral("seek_chapter 2 1"));
    EXPECT_EQ(DvdNav::titleCommand(2), QStringLiteral("switch_title 2"));
}

// What mplayer printed for a disc of two titles (the first with two chapters).
const char *const kIdentifyOutput[] = {
    "Playing dvdnav://.",
    "libdvdnav: DVD disk reports itself with Region mask 0x00000000. Regions: 01 02 03 04 05 06 07 08",
    "ID_DVD_VOLUME_ID=",
    "ID_DVD_TITLE_1_LENGTH=4981.833",
    "ID_DVD_TITLE_1_CHAPTERS=2",
    "TITLE 1, CHAPTERS: 00:02:48,01:23:01,",
    "ID_DVD_TITLE_2_LENGTH=2.000",
    "ID_DVD_TITLE_2_CHAPTERS=1",
    "TITLE 2, CHAPTERS: 00:00:02,",
    "DVDNAV, switched to title: 1",
    "DVDNAV_TITLE_IS_MENU",
    "ID_VIDEO_ID=0",
};

TEST(DiscOutput, TitlesChaptersAndMenuFromIdentifyOutput)
{
    DvdDisc disc;
    for (const char *line : kIdentifyOutput)
        disc.readLine(QString::fromLatin1(line));
    ASSERT_EQ(disc.titles().size(), 2);
    EXPECT_EQ(disc.titles().at(0).number, 1);
    EXPECT_DOUBLE_EQ(disc.titles().at(0).seconds, 4981.833);
    // Chapter ends are whole seconds taken from the CHAPTERS line: 00:02:48 gives 168 and 01:23:01
    // gives 4981, so chapter 2 starts at 168.
    EXPECT_EQ(disc.titles().at(0).chapterEnds, (QList<int>{168, 4981}));
    EXPECT_EQ(disc.titles().at(0).chapterStart(1), 0);
    EXPECT_EQ(disc.titles().at(0).chapterStart(2), 168);
    EXPECT_EQ(disc.titles().at(1).number, 2);
    EXPECT_DOUBLE_EQ(disc.titles().at(1).seconds, 2.0);
    EXPECT_EQ(disc.currentTitle(), 1);
    EXPECT_TRUE(disc.inMenu());
    // 10 s lies before the first end of 168 and gives chapter 1; 200 s lies past it and gives
    // chapter 2.
    EXPECT_EQ(disc.chapterAt(10), 1);
    EXPECT_EQ(disc.chapterAt(200), 2);

    // Leaving the menu for title 2.
    EXPECT_TRUE(disc.readLine(QStringLiteral("DVDNAV, switched to title: 2")));
    EXPECT_TRUE(disc.readLine(QStringLiteral("DVDNAV_TITLE_IS_MOVIE")));
    // The same line again leaves the state as it was, so readLine returns false.
    EXPECT_FALSE(disc.readLine(QStringLiteral("DVDNAV_TITLE_IS_MOVIE"))) << "nothing new";
    EXPECT_EQ(disc.currentTitle(), 2);
    EXPECT_FALSE(disc.inMenu());
    // Title 2 has a single chapter, so 1 s is chapter 1 of it.
    EXPECT_EQ(disc.chapterAt(1), 1);
}

TEST(DiscOutput, MalformedLinesChangeNothing)
{
    DvdDisc disc;
    // First a good title 1 of 3 s with ends 1 and 3. Then lines with title numbers 0 and 123, a
    // short time, a negative second, a title that is not a number and a NaN length, none of which
    // may change it.
    for (const char *line : {"ID_DVD_TITLE_1_LENGTH=3.000", "TITLE 1, CHAPTERS: 00:00:01,00:00:03,"})
        disc.readLine(QString::fromLatin1(line));
    for (const char *line :
         {"ID_DVD_TITLE_0_LENGTH=5", "ID_DVD_TITLE_123_LENGTH=5", "TITLE 1, CHAPTERS: 1:2,",
          "TITLE 1, CHAPTERS: 00:00:-1,", "DVDNAV, switched to title: x", "ID_DVD_TITLE_1_LENGTH=nan"})
        disc.readLine(QString::fromLatin1(line));
    ASSERT_EQ(disc.titles().size(), 1);
    EXPECT_DOUBLE_EQ(disc.titles().at(0).seconds, 3.0);
    EXPECT_EQ(disc.titles().at(0).chapterEnds, (QList<int>{1, 3}));
    // No line switched to a title, so the current title stays 0.
    EXPECT_EQ(disc.currentTitle(), 0);
}

// A disc as our builds make it: two titles in one title set. mplayer reports
// the set ("switched to title: 1") whichever of them starts.
DvdDisc oneSetDisc()
{
    // Both titles are then put in set 1, at places 1 and 2, so a report of set 1 alone does not
    // say which one plays.
    DvdDisc disc;
    for (const char *line : {"ID_DVD_TITLE_1_LENGTH=4.000", "TITLE 1, CHAPTERS: 00:00:01,00:00:04,",
                             "ID_DVD_TITLE_2_LENGTH=7.000", "TITLE 2, CHAPTERS: 00:00:01,00:00:03,00:00:07,"})
        disc.readLine(QString::fromLatin1(line));
    IfoTitle first;
    first.number = 1;
    first.titleSet = 1;
    first.titleInSet = 1;
    IfoTitle second = first;
    second.number = 2;
    second.titleInSet = 2;
    disc.setTitleTable({first, second});
    return disc;
}

TEST(DiscOutput, TitleOfASharedTitleSet)
{
    // The set number alone does not say which title plays. The cases pick it from a NEW TITLE
    // line, from an ID_LENGTH that matches one title's length (4 or 7 s) or from a title the
    // player requested. Titles the table lacks, such as 9 or 5, are ignored, and the first of the
    // set remains.
    const struct
    {
        const char *what;
        bool fromMenu; // the menu shows when the player asks
        int requested; // by the player before the lines; 0: none
        QList<const char *> lines;
        int title;
    } cases[] = {
        {"the menu's first button",
         false,
         0,
         {"DVDNAV_TITLE_IS_MENU", "DVDNAV, switched to title: 1", "ID_LENGTH=4.00", "DVDNAV_TITLE_IS_MOVIE"},
         1},
        {"the menu's second button: told by its length",
         false,
         0,
         {"DVDNAV_TITLE_IS_MENU", "DVDNAV, switched to title: 1", "ID_LENGTH=7.00", "DVDNAV_TITLE_IS_MOVIE"},
         2},
        {"the verbose message names the title",
         false,
         0,
         {"DVDNAV, switched to title: 1", "DVDNAV, NEW TITLE 2", "DVDNAV_TITLE_IS_MOVIE"},
         2},
        {"playing all moves on to the second title",
         false,
         0,
         {"DVDNAV, switched to title: 1", "DVDNAV, NEW TITLE 1", "ID_LENGTH=4.00", "DVDNAV, NEW TITLE 2"},
         2},
        {"chosen in the playlist from the menu",
         true,
         2,
         {"DVDNAV_TITLE_IS_MENU", "DVDNAV, switched to title: 1", "DVDNAV_TITLE_IS_MOVIE"},
         2},
        {"chosen in the playlist while the first plays: mplayer prints nothing", false, 2, {}, 2},
        {"chosen, then the menu's first button",
         false,
         2,
         {"DVDNAV, switched to title: 1", "DVDNAV_TITLE_IS_MENU", "DVDNAV, switched to title: 1",
          "ID_LENGTH=4.00"},
         1},
        {"ambiguous: the first of the set", false, 0, {"DVDNAV, switched to title: 1"}, 1},
        {"a title the table does not hold is not believed",
         false,
         0,
         {"DVDNAV, switched to title: 1", "DVDNAV, NEW TITLE 9", "DVDNAV, switched to title: 5"},
         1},
    };
    // Each case starts from a fresh disc that has announced title 1 by its verbose line,
    // optionally in the menu and optionally after a request, before the case's lines are read.
    for (const auto &c : cases) {
        DvdDisc disc = oneSetDisc();
        disc.readLine(QStringLiteral("DVDNAV, NEW TITLE 1"));
        if (c.fromMenu)
            disc.readLine(QStringLiteral("DVDNAV_TITLE_IS_MENU"));
        if (c.requested > 0)
            disc.requestTitle(c.requested);
        for (const char *line : c.lines)
            disc.readLine(QString::fromLatin1(line));
        // Then chapterAt(5): title 1 ends at 1 and 4, so 5 s is past its last end and gives its
        // last chapter, 2; title 2 ends at 1, 3 and 7, so 5 s falls in chapter 3.
        EXPECT_EQ(disc.currentTitle(), c.title) << c.what;
        // The chapters shown are the playing title's.
        EXPECT_EQ(disc.chapterAt(5), c.title == 2 ? 3 : 2) << c.what;
    }
}

} // namespace
