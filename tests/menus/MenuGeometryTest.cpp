/*
 * Checks the layout arithmetic behind menu pages against fixed tables. It covers where thumbnail
 * slots and the two arrows sit in an NTSC or PAL frame, and how a slot rectangle widens to an
 * even-row button and its button line. It also covers where thumbnails are pasted, how videos
 * split into pages, and where header and footer lines are drawn. The MenuText tests check that
 * lettering stays in the title-safe area, picks a visible outline and measures at 96 dpi. Most
 * expectations are literal rectangles, so a change to any layout constant has to be carried
 * through every table that uses it.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <QImage>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuText.h"

namespace {

// One row of the slot table: the standard, the page's capacity, how many slots to place, and the
// rectangles expected in placement order.
struct SlotCase
{
    VideoStandard standard;
    int perPage;
    int count;
    QList<QRect> expected;
};

// Empty fixture; it exists only so TEST_P and INSTANTIATE_TEST_SUITE_P have a parameterised type
// to attach to.
class SlotTable : public ::testing::TestWithParam<SlotCase>
{
};

TEST_P(SlotTable, PlacesSlotsRowByRow)
{
    const SlotCase &c = GetParam();
    // slotTable takes the count before the capacity; the grid follows perPage, and count only
    // limits how many rectangles come back, filling row by row.
    EXPECT_EQ(MenuGeometry::slotTable(c.count, c.perPage, c.standard), c.expected);
}

// The rows cover capacities 4, 6 and 8 in both standards, plus zero videos, which must give an
// empty list. In the NTSC 4 layout the columns are 245 pixels apart (160, 405) and the rows 155
// apart (100, 255).
INSTANTIATE_TEST_SUITE_P(Layouts, SlotTable,
                         ::testing::Values(
                             // Three videos at four per page: two in the first row, one below.
                             SlotCase{VideoStandard::Ntsc,
                                      4,
                                      3,
                                      {{160, 100, 160, 110}, {405, 100, 160, 110}, {160, 255, 160, 110}}},
                             // Eight PAL slots: second row at y 293, last slot at (517, 293).
                             SlotCase{VideoStandard::Pal,
                                      8,
                                      8,
                                      {{100, 160, 108, 80},
                                       {239, 160, 108, 80},
                                       {378, 160, 108, 80},
                                       {517, 160, 108, 80},
                                       {100, 293, 108, 80},
                                       {239, 293, 108, 80},
                                       {378, 293, 108, 80},
                                       {517, 293, 108, 80}}},
                             // Six per page with five videos: three above, two below.
                             SlotCase{VideoStandard::Ntsc,
                                      6,
                                      5,
                                      {{100, 100, 130, 110},
                                       {291, 100, 130, 110},
                                       {482, 100, 130, 110},
                                       {100, 251, 130, 110},
                                       {291, 251, 130, 110}}},
                             SlotCase{VideoStandard::Pal, 6, 1, {{120, 130, 130, 100}}},
                             SlotCase{VideoStandard::Ntsc, 8, 2, {{80, 110, 110, 90}, {231, 110, 110, 90}}},
                             SlotCase{VideoStandard::Pal, 4, 0, {}}));

TEST(MenuGeometry, ButtonLinesOfSlotsAndArrows)
{
    // buttonLine writes x1 and y1 as x + width and y + height, not QRect::right(): the slot (120,
    // 130, 130, 100) gives x1 250 and y1 230.
    EXPECT_EQ(MenuGeometry::buttonLine(MenuGeometry::slotTable(1, 6, VideoStandard::Pal).at(0)),
              QStringLiteral("<button x0=\"120\" y0=\"130\" x1=\"250\" y1=\"230\"/>"));
    EXPECT_EQ(MenuGeometry::buttonLine(MenuGeometry::nextArrow(VideoStandard::Ntsc)),
              QStringLiteral("<button x0=\"660\" y0=\"300\" x1=\"690\" y1=\"330\"/>"));
    EXPECT_EQ(MenuGeometry::buttonLine(MenuGeometry::previousArrow(VideoStandard::Ntsc)),
              QStringLiteral("<button x0=\"30\" y0=\"300\" x1=\"60\" y1=\"330\"/>"));
    // The PAL arrows keep the NTSC x positions but sit 60 rows lower, at 360 instead of 300.
    EXPECT_EQ(MenuGeometry::previousArrow(VideoStandard::Pal), QRect(30, 360, 30, 30));
    EXPECT_EQ(MenuGeometry::nextArrow(VideoStandard::Pal), QRect(660, 360, 30, 30));
    // The second PAL row of four starts on row 295: its button takes in the row above and below.
    EXPECT_EQ(MenuGeometry::buttonLine(MenuGeometry::slotTable(3, 4, VideoStandard::Pal).at(2)),
              QStringLiteral("<button x0=\"170\" y0=\"294\" x1=\"310\" y1=\"406\"/>"));
}

// Buttons start and end on even rows in every layout, and hold their slot
// with at most a row to spare above and below.
TEST(MenuGeometry, ButtonsLieOnEvenRowsAroundTheirSlots)
{
    // Every standard and every capacity, with a full page plus both arrows, so every rectangle
    // that can become a button is checked.
    for (const VideoStandard standard : {VideoStandard::Ntsc, VideoStandard::Pal}) {
        for (const int perPage : {4, 6, 8}) {
            QList<QRect> rects = MenuGeometry::slotTable(perPage, perPage, standard);
            rects << MenuGeometry::previousArrow(standard) << MenuGeometry::nextArrow(standard);
            for (const QRect &r : rects) {
                const QRect b = MenuGeometry::buttonRect(r);
                // Both the top and the bottom edge (y + height) of the button must be even; the
                // message shows which layout and slot row failed.
                EXPECT_EQ(b.y() % 2, 0) << perPage << " " << r.y();
                EXPECT_EQ((b.y() + b.height()) % 2, 0) << perPage << " " << r.y();
                EXPECT_EQ(b.x(), r.x());
                EXPECT_EQ(b.width(), r.width());
                // Together with the even edges, these bounds mean buttonRect rounds the top down
                // and the bottom up by at most one row. For example, a slot on rows 295 to 405
                // becomes the button 294 to 406, while x and width are kept.
                EXPECT_LE(b.y(), r.y());
                EXPECT_GE(b.y(), r.y() - 1);
                EXPECT_GE(b.y() + b.height(), r.y() + r.height());
                EXPECT_LE(b.y() + b.height(), r.y() + r.height() + 1);
            }
        }
    }
}

// pasteRect gives where a thumbnail is drawn for a slot index, which may differ from the slot by a
// small shift or a wider column.
TEST(MenuGeometry, PasteRectanglesApplyTheSlotOffsets)
{
    struct Case
    {
        VideoStandard standard;
        int perPage;
        int slot;
        QRect expected;
    };
    // The shifts can be traced against the slot table: PAL 8 slot 7 at (517, 293, 108, 80) is
    // pasted at (515, 291, 109, 80), which is two pixels left and up and one column wider.
    const Case cases[] = {
        // Slot 3 of a full NTSC page: two pixels left and up from (405, 255).
        {VideoStandard::Ntsc, 4, 3, QRect(403, 253, 160, 110)},
        // Slot 0 of the 4 layouts is a column (NTSC) or two (PAL) wider.
        {VideoStandard::Ntsc, 4, 0, QRect(160, 100, 161, 110)},
        {VideoStandard::Pal, 4, 0, QRect(170, 140, 142, 110)},
        {VideoStandard::Ntsc, 8, 4, QRect(76, 239, 111, 90)},
        {VideoStandard::Pal, 6, 5, QRect(472, 275, 132, 100)},
        {VideoStandard::Pal, 8, 7, QRect(515, 291, 109, 80)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuGeometry::pasteRect(c.standard, c.perPage, c.slot), c.expected)
            << "perPage " << c.perPage << " slot " << c.slot;
    // A slot index equal to perPage is past the page and yields a null rectangle instead of a
    // position.
    EXPECT_TRUE(MenuGeometry::pasteRect(VideoStandard::Ntsc, 4, 4).isNull());
}

// pageCount is a ceiling division and videosOnPage counts the videos on a 1-based page. For
// example, 13 videos at 4 per page give 4 pages, and the last holds 13 - 12 = 1; 12 at 6 give 2
// full pages.
TEST(MenuGeometry, PagesAndVideosPerPage)
{
    struct Case
    {
        int videos, perPage, pages, last;
    };
    const Case cases[] = {{1, 4, 1, 1},  {4, 4, 1, 4},  {5, 4, 2, 1},
                          {13, 4, 4, 1}, {12, 6, 2, 6}, {17, 8, 3, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(MenuGeometry::pageCount(c.videos, c.perPage), c.pages) << c.videos;
        EXPECT_EQ(MenuGeometry::videosOnPage(c.pages, c.videos, c.perPage), c.last) << c.videos;
        // Only when a second page exists is page 1 sure to be full.
        if (c.pages > 1) {
            EXPECT_EQ(MenuGeometry::videosOnPage(1, c.videos, c.perPage), c.perPage);
        }
    }
    // No videos give no pages at all, not one empty page.
    EXPECT_EQ(MenuGeometry::pageCount(0, 4), 0);
}

// drawLines paints a white line three rows thick at the header and footer rows, spanning columns
// 100 to 619 inclusive. Only a PAL preview moves the header, from row 70 to 100.
TEST(MenuGeometry, LinesLieWhereThePictureKindSays)
{
    struct Case
    {
        MenuPicture picture;
        VideoStandard standard;
        int header, footer;
    };
    const Case cases[] = {{MenuPicture::Page, VideoStandard::Ntsc, 70, 400},
                          {MenuPicture::Page, VideoStandard::Pal, 70, 460},
                          {MenuPicture::Preview, VideoStandard::Ntsc, 70, 400},
                          {MenuPicture::Preview, VideoStandard::Pal, 100, 460}};
    for (const Case &c : cases) {
        // The frame starts black, so any white pixel must come from drawLines.
        QImage image(MenuGeometry::frameSize(c.standard), QImage::Format_RGB32);
        image.fill(Qt::black);
        MenuGeometry::drawLines(image, c.picture, c.standard, true, true);
        for (int y : {c.header, c.footer}) {
            // Rows y-1 to y+1 are white at both end columns and black one column beyond them; rows
            // y±2 are checked black below, which fixes the thickness at exactly three.
            for (int row = y - 1; row <= y + 1; ++row) {
                EXPECT_EQ(image.pixel(100, row), qRgb(255, 255, 255)) << row;
                EXPECT_EQ(image.pixel(619, row), qRgb(255, 255, 255)) << row;
                EXPECT_EQ(image.pixel(99, row), qRgb(0, 0, 0)) << row;
                EXPECT_EQ(image.pixel(620, row), qRgb(0, 0, 0)) << row;
            }
            EXPECT_EQ(image.pixel(300, y - 2), qRgb(0, 0, 0));
            EXPECT_EQ(image.pixel(300, y + 2), qRgb(0, 0, 0));
        }
    }
    // Flags off: nothing is drawn.
    QImage image(720, 576, QImage::Format_RGB32);
    image.fill(Qt::black);
    // With both flags false, drawLines must leave the frame untouched.
    MenuGeometry::drawLines(image, MenuPicture::Page, VideoStandard::Pal, false, false);
    EXPECT_EQ(image.pixel(300, 70), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(300, 460), qRgb(0, 0, 0));
}

// Header and footer stay inside the title-safe area, at sizes that follow
// the frame, and show on a light and on a dark background alike; a text too
// long for the frame is made smaller, then shortened, never cut by the edge.
TEST(MenuText, HeaderAndFooterStayInTheTitleSafeAreaAndShowOnAnyBackground)
{
    // One standard with its expected title-safe rectangle and the header's pixel size at the
    // default point size.
    struct Case
    {
        VideoStandard standard;
        QRect safe;
        int headerPixels;
    };
    // Both safe areas are centred in 720-wide frames with 72-column margins. NTSC keeps 48 rows
    // each side of 480 (48 + 384 + 48); PAL keeps 58 each side of 576.
    const Case cases[] = {{VideoStandard::Ntsc, QRect(72, 48, 576, 384), 32},
                          {VideoStandard::Pal, QRect(72, 58, 576, 460), 38}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.standard));
        EXPECT_EQ(MenuText::titleSafeArea(c.standard), c.safe);
        EXPECT_TRUE(c.safe.contains(MenuText::headerBand(c.standard)));
        EXPECT_TRUE(c.safe.contains(MenuText::footerBand(c.standard)));
        // The header's pixel size depends on the standard: 32 for NTSC, 38 for the taller PAL
        // frame.
        EXPECT_EQ(MenuText::pixelSize(MenuFont(), MenuText::DefaultHeaderPoints, c.standard), c.headerPixels);
        MenuStyle style = MenuStyle::initial();
        // This header is too long for the frame, so drawing has to shrink it and then shorten it.
        style.headerText = QStringLiteral("Our summer by the sea, with the whole family and all the friends");
        style.footerText = QStringLiteral("Choose a film");
        // The header line moves under the header, clear of every layout's thumbnails.
        const int line = MenuText::headerLineY(style, c.standard);
        EXPECT_GT(line - 1, MenuText::headerBand(c.standard).bottom());
        for (const int perPage : {4, 6, 8})
            EXPECT_LT(line + 1, MenuGeometry::slotTable(1, perPage, c.standard).first().top() - 4);
        // Light, dark and mid-grey backgrounds: the lettering has to show on all three.
        for (const QColor &back : {QColor(Qt::white), QColor(Qt::black), QColor(128, 128, 128)}) {
            QImage frame(MenuGeometry::frameSize(c.standard), QImage::Format_RGB32);
            frame.fill(back);
            MenuText::draw(&frame, style, c.standard);
            int changed = 0, light = 0, dark = 0;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    const QRgb p = frame.pixel(x, y);
                    // A pixel equal to the background is taken as untouched; every other pixel
                    // counts as drawn.
                    if (p == back.rgb())
                        continue;
                    ++changed;
                    // Any drawn pixel outside the safe area means text or outline reached past it.
                    EXPECT_TRUE(c.safe.contains(x, y)) << x << "," << y;
                    // Grey above 220 counts as letter fill and below 35 as outline. More than 200
                    // of each are needed, so the outline shows on white and the fill shows on
                    // black.
                    light += qGray(p) > 220;
                    dark += qGray(p) < 35;
                }
            EXPECT_GT(changed, 500);
            // White letters in a black outline: both show, whatever is behind.
            EXPECT_GT(light, 200) << back.name().toStdString();
            EXPECT_GT(dark, 200) << back.name().toStdString();
        }
    }
    // A chosen outline colour is used when it stands out from the letters.
    EXPECT_EQ(MenuText::outlineColor(Qt::white, QColor(0, 0, 128)), QColor(0, 0, 128));
    EXPECT_EQ(MenuText::outlineColor(Qt::black, Qt::black), QColor(Qt::white));
    EXPECT_EQ(MenuText::outlineColor(Qt::yellow, Qt::white), QColor(Qt::black));
}

TEST(MenuText, MeasuresAsA96DpiScreen)
{
    MenuFont font;
    font.name = QStringLiteral("DejaVu Sans");
    font.size = 12;
    // An empty string measures 0 by 0 and not one empty line's height.
    EXPECT_EQ(MenuText::measure(QString(), font), QSize(0, 0));
    const QSize one = MenuText::measure(QStringLiteral("Holiday"), font);
    // 12 pt at 96 dpi is a 16 pixel em; at 72 dpi the line would be ~14 high.
    EXPECT_GE(one.height(), 17);
    EXPECT_LE(one.height(), 22);
    const QSize two = MenuText::measure(QStringLiteral("HolidayHoliday"), font);
    // Doubling the text doubles the width within two pixels, so measure adds no fixed padding per
    // call.
    EXPECT_NEAR(two.width(), 2 * one.width(), 2);
}

} // namespace
