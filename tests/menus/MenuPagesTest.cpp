/*
 * Checks how menu pages are put together as pictures: the background scaled to the television
 * frame, thumbnails in their slots, the arrows, the header and footer lines, the text buttons and
 * the captions. The fixture writes one-colour BMP files into a fresh temporary folder and points
 * the style at them. Because each picture has its own colour, a test can sample single pixels and
 * tell which picture covers each spot. The last test checks how MenuStyle finds arrow pairs in a
 * folder by their file names.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "lumevora/menus/MenuPages.h"
#include "lumevora/menus/MenuText.h"

namespace {

// The three colours differ from each other, from white and from every thumbnail colour, so a probe
// can tell which picture covers a pixel.
const QColor Back(40, 80, 120);
const QColor Prev(200, 0, 200);
const QColor Next(0, 200, 0);

// Returns the path it was given, so a style field can be set in one expression. The save is only
// an EXPECT, so a failed save still returns the path. QImage picks the file format from the
// suffix.
QString solid(const QString &file, QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(file));
    return file;
}

// A tolerance of 2 per channel allows for rounding when pictures are scaled or blended. Alpha is
// ignored.
bool near(QRgb pixel, const QColor &color)
{
    return qAbs(qRed(pixel) - color.red()) <= 2 && qAbs(qGreen(pixel) - color.green()) <= 2 &&
           qAbs(qBlue(pixel) - color.blue()) <= 2;
}

// Each test gets its own temporary folder, so tests can overwrite or damage files without
// affecting each other.
class MenuPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The background is 360x288, so each page must scale it up to the full frame of either
        // standard.
        style.background = solid(path("back.bmp"), QSize(360, 288), Back);
        style.previousArrow = solid(path("prev.bmp"), QSize(30, 30), Prev);
        style.nextArrow = solid(path("next.bmp"), QSize(30, 30), Next);
        for (int i = 0; i < 5; ++i) {
            // Colour i is (250-30i, 20+40i, 90). For example, i = 4 gives (130, 180, 90). No two
            // thumbnails share a colour.
            colours << QColor(250 - i * 30, 20 + i * 40, 90);
            thumbnails << solid(path(QStringLiteral("t%1.bmp").arg(i)), QSize(64, 48), colours.last());
        }
    }
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir;
    MenuStyle style;
    QStringList thumbnails;
    QList<QColor> colours;
};

// With five thumbnails and the style's own per-page count, page 1 holds the first four and page 2
// holds only the fifth.
TEST_F(MenuPagesTest, PagePicturePastesThumbnailsArrowsAndLines)
{
    // The page takes the frame size of the standard, 720x480 for NTSC, not the size of the
    // background file.
    const QImage page1 = MenuPages::pagePicture(1, thumbnails, style, VideoStandard::Ntsc);
    ASSERT_EQ(page1.size(), QSize(720, 480));
    struct Probe
    {
        int x, y;
        QColor expected;
    };
    // The white probes near y 70 and at y 400 hit the header and footer lines. The probe at y 72
    // is background, so the header line is only a few rows thick. The next arrow covers x 660 to
    // 689, its 30-pixel width.
    const Probe probes[] = {
        {160, 100, colours[0]},
        {319, 209, colours[0]},
        {320, 150, Back}, // paste rectangle of slot 0 is a column wider than the thumbnail
        {404, 100, colours[1]},
        {563, 209, colours[1]},
        {564, 150, Back},
        {159, 254, colours[2]},
        {318, 363, colours[2]},
        // Slot 3 of a full page sits at (403, 253), two pixels left and up of its slot.
        {403, 253, colours[3]},
        {562, 362, colours[3]},
        {402, 253, Back},
        {403, 252, Back},
        {563, 362, Back},
        {660, 300, Next},
        {689, 329, Next},
        {690, 329, Back},
        {45, 315, Back}, // page 1 has no previous arrow
        {100, 69, Qt::white},
        {619, 71, Qt::white},
        {300, 400, Qt::white},
        {300, 72, Back},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(near(page1.pixel(p.x, p.y), p.expected)) << "page 1 at " << p.x << "," << p.y;

    // With the header line turned off, (300, 70) must show the background on page 2, where page 1
    // was white.
    style.headerLine = false;
    const QImage page2 = MenuPages::pagePicture(2, thumbnails, style, VideoStandard::Ntsc);
    EXPECT_TRUE(near(page2.pixel(160, 100), colours[4]));
    EXPECT_TRUE(near(page2.pixel(405, 150), Back)); // one video on the last page
    // Page 2 is the last page, so it has a previous arrow on the left and no next arrow at (675,
    // 315).
    EXPECT_TRUE(near(page2.pixel(30, 300), Prev));
    EXPECT_TRUE(near(page2.pixel(675, 315), Back));
    EXPECT_TRUE(near(page2.pixel(300, 70), Back));
}

// "Play all" and "Back" stand where every layout leaves room: clear of the
// thumbnails, the scene pages' captions and the arrows, above the footer line and inside
// the action-safe area, lettered with an outline that shows on the background.
TEST_F(MenuPagesTest, TextButtonAndCaptionsFitEveryLayout)
{
    // White lettering lets the light-pixel counts below find the text and captions.
    style.headerFont.color = Qt::white;
    for (const VideoStandard standard : {VideoStandard::Ntsc, VideoStandard::Pal}) {
        for (const int perPage : {4, 6, 8}) {
            // The trace labels each failure with its layout. The standard prints as its integer
            // value.
            SCOPED_TRACE(QStringLiteral("%1 per page, %2").arg(perPage).arg(int(standard)).toStdString());
            style.perPage = perPage;
            for (const QString &label : {MenuText::playAllText(), MenuText::backText()}) {
                const QRect box = MenuText::textButtonRect(label, style, standard);
                // The checks use the button area derived from the lettering box, not the box
                // alone.
                const QRect button = MenuGeometry::buttonRect(box);
                EXPECT_GE(box.height(), 20);
                EXPECT_LE(box.right(), 684);
                // QRect::bottom() is inclusive, so this puts the button's last row at least three
                // rows above the footer line.
                EXPECT_LT(button.bottom() + 1, MenuGeometry::footerLineY(MenuPicture::Page, standard) - 1);
                for (const QRect &slot : MenuGeometry::slotTable(perPage, perPage, standard)) {
                    // A slot, and on a scene page ("Back") the caption under it.
                    const QRect taken = slot.adjusted(0, 0, 0, label == MenuText::backText() ? 30 : 0);
                    EXPECT_FALSE(button.intersects(taken)) << slot.x() << "," << slot.y();
                }
                EXPECT_FALSE(button.intersects(MenuGeometry::buttonRect(MenuGeometry::nextArrow(standard))));
            }
            MenuPages::PageContent content;
            content.thumbnails = thumbnails.mid(0, 2);
            content.captions = {QStringLiteral("0:00:00"), QStringLiteral("0:05:00")};
            content.textButton = MenuText::backText();
            const QImage page = MenuPages::pagePicture(MenuPages::backgroundPicture(style, standard), content,
                                                       style, standard);
            // Counts pixels in the inclusive rectangle that are light (gray above 200) or dark
            // (gray below 30). The background's qGray is 72, so it counts as neither.
            const auto shades = [&](const QRect &r) {
                int light = 0, dark = 0;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        light += qGray(page.pixel(x, y)) > 200;
                        dark += qGray(page.pixel(x, y)) < 30;
                    }
                return std::pair{light, dark};
            };
            // Enough light and enough dark pixels inside the "Back" box show both the letters and
            // their outline.
            const auto [light, dark] =
                shades(MenuText::textButtonRect(MenuText::backText(), style, standard));
            EXPECT_GT(light, 20);
            EXPECT_GT(dark, 20);
            const QRect first = MenuGeometry::slotTable(1, perPage, standard).first();
            // The caption band starts two rows below the slot and is 26 rows tall.
            EXPECT_GT(shades(QRect(first.x(), first.bottom() + 2, first.width(), 26)).first, 20);
            // The third slot has no caption: only the background under it.
            const QRect third = MenuGeometry::slotTable(3, perPage, standard).last();
            EXPECT_EQ(shades(QRect(third.x(), third.bottom() + 2, third.width(), 26)).first, 0);
        }
    }
}

// A portrait phone video's thumbnail is not squeezed into the landscape box:
// on the television it keeps its shape, with black bars inside its box.
TEST_F(MenuPagesTest, ThumbnailsKeepTheirShapeOnTheTelevision)
{
    struct Case
    {
        const char *what;
        QSize picture;
        VideoStandard standard;
        bool wide;
    };
    const Case cases[] = {
        {"portrait on NTSC 4:3", {90, 160}, VideoStandard::Ntsc, false},
        {"portrait on PAL 16:9", {90, 160}, VideoStandard::Pal, true},
        {"wide on PAL 4:3", {320, 100}, VideoStandard::Pal, false},
        {"square on NTSC 16:9", {120, 120}, VideoStandard::Ntsc, true},
    };
    const QColor white(255, 255, 255);
    for (const Case &c : cases) {
        const QStringList one{solid(path(QStringLiteral("shape.bmp")), c.picture, white)};
        // The fifth argument selects a 16:9 display instead of 4:3.
        const QImage page = MenuPages::pagePicture(1, one, style, c.standard, c.wide);
        // The white area in the first slot, in page pixels.
        int left = page.width(), right = -1, top = page.height(), bottom = -1;
        // The search window covers only the area around the first slot, so no other white on the
        // page is counted.
        for (int y = 90; y < page.height() / 2 + 20; ++y)
            for (int x = 100; x < 380; ++x)
                if (near(page.pixel(x, y), white)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        ASSERT_GE(right, left) << c.what;
        const double height = c.standard == VideoStandard::Ntsc ? 480.0 : 576.0;
        // This is the width of one stored pixel on the screen. For NTSC 4:3 it is 4/3*480/720 =
        // 0.889. For PAL 16:9 it is 16/9*576/720 = 1.422.
        const double pixel = (c.wide ? 16.0 / 9.0 : 4.0 / 3.0) * height / 720.0;
        // The displayed aspect of the white area must match the picture's own aspect within 6%.
        const double shown = (right - left + 1) * pixel / (bottom - top + 1);
        const double wanted = double(c.picture.width()) / c.picture.height();
        EXPECT_NEAR(shown / wanted, 1.0, 0.06)
            << c.what << ": " << right - left + 1 << "x" << bottom - top + 1;
        // The rest of the box is black, not the picture stretched.
        EXPECT_TRUE(near(page.pixel(left - 2, top), Qt::black) || near(page.pixel(left, top - 2), Qt::black))
            << c.what;
    }
}

TEST_F(MenuPagesTest, UnreadablePicturesLeaveTheBackground)
{
    thumbnails[0] = path("missing.bmp");
    // Cutting the file to 10 bytes leaves a header that cannot be decoded.
    QFile::resize(thumbnails[1], 10); // a damaged file
    style.nextArrow = path("missing-arrow.bmp");
    const QImage page = MenuPages::pagePicture(1, thumbnails, style, VideoStandard::Pal);
    // Even with unreadable inputs, the page is still the full PAL frame.
    ASSERT_EQ(page.size(), QSize(720, 576));
    // The first two slots and the next arrow show background, while the readable third thumbnail
    // is still drawn.
    EXPECT_TRUE(near(page.pixel(200, 180), Back));
    EXPECT_TRUE(near(page.pixel(430, 180), Back));
    EXPECT_TRUE(near(page.pixel(675, 375), Back));
    EXPECT_TRUE(near(page.pixel(200, 320), colours[2]));
}

// The preview is the first page as the disc shows it: thumbnails with their
// titles, the next arrow and "Play all" where the page has them, the texts.
TEST_F(MenuPagesTest, PreviewIsTheFirstPageAsTheDiscShowsIt)
{
    style.headerText = QStringLiteral("Holiday");
    style.headerFont.color = Qt::white;
    QStringList titles;
    for (int i = 0; i < thumbnails.size(); ++i)
        titles << QStringLiteral("Clip %1").arg(i);
    const VideoStandard pal = VideoStandard::Pal;
    const QRect playAll = MenuText::textButtonRect(MenuText::playAllText(), style, pal);
    const auto lightIn = [](const QImage &image, const QRect &r) {
        int light = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                light += qGray(image.pixel(x, y)) > 200;
        return light;
    };
    // The last argument matches the one passed to pagePicture below, so both pictures are built
    // the same way.
    const QImage preview = MenuPages::previewPicture(thumbnails, titles, style, pal, true);
    // Five titles, four per page, no chapter lists, "Play all" on, scene pages off.
    const MenuPlan::Plan plan = MenuPlan::make(int(thumbnails.size()), 4, {}, true, false);
    QImage page = MenuPages::pagePicture(MenuPages::backgroundPicture(style, pal),
                                         MenuPages::titlePageContent(plan.pages.first(), thumbnails, titles),
                                         style, pal, true);
    // The preview includes the header text, so the reference page must also have MenuText::draw
    // applied before the pixel-by-pixel comparison.
    MenuText::draw(&page, style, pal);
    EXPECT_EQ(preview, page);
    EXPECT_TRUE(near(preview.pixel(675, 375), Next));
    EXPECT_GT(lightIn(preview, playAll), 20);
    const QRect first = MenuGeometry::slotTable(1, 4, pal).first();
    EXPECT_GT(lightIn(preview, QRect(first.x(), first.bottom() + 2, first.width(), 26)), 20);
    EXPECT_GT(lightIn(preview, MenuText::headerBand(pal)), 50);

    // One title: no "Play all", no arrow, no caption but its own.
    const QImage one = MenuPages::previewPicture(thumbnails.mid(0, 1), titles.mid(0, 1), style, pal, true);
    EXPECT_EQ(lightIn(one, playAll), 0);
    EXPECT_TRUE(near(one.pixel(675, 375), Back));

    // Shown in the television's shape.
    EXPECT_EQ(MenuPages::displaySize(QSize(345, 257), true), QSize(345, 194));
    EXPECT_EQ(MenuPages::displaySize(QSize(345, 257), false), QSize(342, 257));

    const QString file = path("tembackground.bmp");
    style.dirty = false;
    // When the style is not dirty, nothing is regenerated and no file is written.
    EXPECT_FALSE(MenuPages::regeneratePreview(style, thumbnails, titles, pal, file));
    EXPECT_FALSE(QFile::exists(file));
    style.dirty = true;
    style.background = path("gone.bmp");
    // When the background file is missing, the style falls back to the default background. The
    // style is then marked clean and a full PAL frame is written.
    EXPECT_TRUE(MenuPages::regeneratePreview(style, thumbnails, titles, pal, file));
    EXPECT_FALSE(style.dirty);
    EXPECT_EQ(style.background, MenuStyle::defaultBackground());
    EXPECT_EQ(QImage(file).size(), QSize(720, 576));
}

// A title longer than its thumbnail is shortened inside the thumbnail's
// width, not drawn over its neighbours.
TEST_F(MenuPagesTest, LongTitlesStayUnderTheirThumbnail)
{
    style.headerFont.color = Qt::white;
    for (const int perPage : {4, 8}) {
        style.perPage = perPage;
        MenuPages::PageContent content;
        content.thumbnails = thumbnails.mid(0, 2);
        // The second caption is empty, so every non-background pixel in the band belongs to the
        // long title.
        content.captions = {QStringLiteral("A very long title of our holiday at the seaside in the summer"),
                            QString()};
        const QImage page = MenuPages::pagePicture(MenuPages::backgroundPicture(style, VideoStandard::Ntsc),
                                                   content, style, VideoStandard::Ntsc);
        const QRect slot = MenuGeometry::slotTable(1, perPage, VideoStandard::Ntsc).first();
        int left = page.width(), right = -1;
        for (int y = slot.bottom() + 2; y < slot.bottom() + 30; ++y)
            for (int x = 0; x < page.width(); ++x)
                if (!near(page.pixel(x, y), Back)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        ASSERT_GE(right, left);
        EXPECT_GE(left, slot.left()) << perPage;
        EXPECT_LE(right, slot.right()) << perPage;
        // The text must still fill most of the slot width, so it is shortened to fit rather than
        // shrunk to almost nothing.
        EXPECT_GT(right - left, slot.width() * 3 / 4) << perPage;
    }
}

} // namespace

namespace {

TEST(MenuStyle, ArrowPairsComeFromTheNextArrowPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // arrow2nex is written before arrow1nex, so the expected order below comes from the names, not
    // the order of creation.
    solid(folder + QStringLiteral("arrow2nex.bmp"), QSize(30, 30), Qt::red);
    solid(folder + QStringLiteral("arrow1nex.bmp"), QSize(30, 30), Qt::red);
    solid(folder + QStringLiteral("arrow1pre.bmp"), QSize(30, 30), Qt::red);
    // A file with the right name that is not a picture must be left out of the choices.
    QFile text(folder + QStringLiteral("arrow3nex.bmp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    const QStringList choices = MenuStyle::arrowChoices(folder);
    EXPECT_EQ(choices, (QStringList{folder + QStringLiteral("arrow1nex.bmp"),
                                    folder + QStringLiteral("arrow2nex.bmp")}));
    MenuStyle style;
    ASSERT_TRUE(style.chooseArrows(choices, 1));
    EXPECT_EQ(style.arrowIndex, 1);
    EXPECT_EQ(style.nextArrow, folder + QStringLiteral("arrow2nex.bmp"));
    // The previous arrow's path is derived from the chosen next arrow by name, even though
    // arrow2pre.bmp does not exist here.
    EXPECT_EQ(style.previousArrow, folder + QStringLiteral("arrow2pre.bmp"));
    // Nothing to choose from: the pair stays.
    EXPECT_FALSE(style.chooseArrows({}, 0));
    EXPECT_EQ(style.nextArrow, folder + QStringLiteral("arrow2nex.bmp"));
    // The derived name swaps "nex" for "pre" and uses a .bmp extension even when the next arrow is
    // a PNG.
    EXPECT_EQ(MenuStyle::previousArrowFor(QStringLiteral("/m/arrow12nex.png")),
              QStringLiteral("/m/arrow12pre.bmp"));
}

} // namespace
