/*
 * Checks the button masks laid over menu pages. Pages share masks by position: first, middle and
 * last. Each mask has a plan that says how many slots and which arrows it marks. draw turns a plan
 * into a frame-sized image of two-pixel outlines in exactly two button colours on a transparent
 * colour, and write saves one PNG per mask the pages need. The tests follow that chain, pageCount
 * to masksFor to plan to draw to write, and check that no marked pixel falls outside a button of
 * its page.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <algorithm>
#include <set>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "QtAppEnvironment.h"
#include "lumevora/menus/MenuMasks.h"

namespace {

// Registered during static initialisation, before any test runs; gtest takes ownership of the
// environment object.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Collects the distinct colours after converting to RGB32, so paletted or alpha images compare as
// plain RGB values.
std::set<QRgb> colours(const QImage &image)
{
    std::set<QRgb> found;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            found.insert(rgb.pixel(x, y));
    return found;
}

// From the cases: one page uses mask 1, two pages use 1 and 2, and four pages use 1, 2, 2, 3.
// Every middle page shares mask 2, and masksFor lists each number once.
TEST(MenuMasks, PagesShareMasksByPosition)
{
    struct Case
    {
        int videos;
        QList<int> numbers; // mask number of each page
        QList<int> masks;
    };
    const Case cases[] = {{1, {1}, {1}}, {5, {1, 2}, {1, 2}}, {13, {1, 2, 2, 3}, {1, 2, 3}}};
    for (const Case &c : cases) {
        const int pages = int(c.numbers.size());
        for (int k = 1; k <= pages; ++k)
            EXPECT_EQ(MenuMasks::maskNumber(k, pages), c.numbers.at(k - 1)) << c.videos << " page " << k;
        EXPECT_EQ(MenuMasks::masksFor(pages), c.masks);
    }
}

TEST(MenuMasks, EachMaskMarksItsButtons)
{
    struct Case
    {
        int videos, perPage, mask, slotCount;
        bool previous, next;
    };
    // plan(mask, videos, perPage) fills first and middle masks and gives the last the remainder.
    // For example, 14 videos at 6 per page leave 2 on mask 3. Previous is set on every mask but 1,
    // and next on every mask but the last.
    const Case cases[] = {
        {1, 4, 1, 1, false, false}, {4, 4, 1, 4, false, false}, {5, 4, 1, 4, false, true},
        {5, 4, 2, 1, true, false},  {13, 4, 1, 4, false, true}, {13, 4, 2, 4, true, true},
        {13, 4, 3, 1, true, false}, {14, 6, 2, 6, true, true},  {14, 6, 3, 2, true, false},
    };
    for (const Case &c : cases) {
        const MenuMasks::Plan p = MenuMasks::plan(c.mask, c.videos, c.perPage);
        EXPECT_EQ(p.slotCount, c.slotCount) << c.videos << " mask " << c.mask;
        EXPECT_EQ(p.previous, c.previous) << c.videos << " mask " << c.mask;
        EXPECT_EQ(p.next, c.next) << c.videos << " mask " << c.mask;
    }
}

TEST(MenuMasks, OutlinesArePlainPixelsOfTheButtonColours)
{
    // Plan {2, true, true} marks two slots and both arrows in the Highlight colours: red for slots
    // and blue for arrows.
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), clear = MenuMasks::TransparentColor;
    const QImage mask = MenuMasks::draw({2, true, true}, 4, VideoStandard::Ntsc, MenuMasks::Kind::Highlight);
    ASSERT_EQ(mask.size(), QSize(720, 480));
    // Exactly three colours: any blended edge pixel would add a fourth.
    EXPECT_EQ(colours(mask), (std::set<QRgb>{clear, red, blue}));
    struct Probe
    {
        int x, y;
        QRgb expected;
    };
    // Each outline is two pixels thick, the edge and one inside. It includes x + width and y +
    // height (320, 210 for slot 0), the same far edges buttonLine writes.
    const Probe probes[] = {// Slot 0 (160, 100, 160, 110): outlines at the edge and one inside.
                            {160, 100, red},
                            {320, 210, red},
                            {161, 101, red},
                            {319, 209, red},
                            {162, 102, clear},
                            {321, 211, clear},
                            {159, 100, clear},
                            {240, 100, red},
                            {240, 101, red},
                            {240, 102, clear},
                            // Slot 1 starts at x 405; slot 2 is not marked.
                            {405, 150, red},
                            {160, 255, clear},
                            // Previous arrow (30, 300, 30, 30): framed like a slot.
                            {30, 300, blue},
                            {60, 330, blue},
                            {31, 301, blue},
                            {59, 329, blue},
                            {32, 302, clear},
                            {30, 299, clear},
                            {61, 330, clear},
                            {60, 331, clear},
                            // Next arrow (660, 300).
                            {660, 300, blue},
                            {690, 330, blue},
                            {659, 300, clear},
                            {691, 330, clear},
                            {689, 329, blue}};
    for (const Probe &p : probes)
        EXPECT_EQ(mask.pixel(p.x, p.y), p.expected) << p.x << "," << p.y;

    // Select masks use yellow for slots and cyan for arrows, on a 576-row PAL frame.
    const QImage select = MenuMasks::draw({1, false, true}, 8, VideoStandard::Pal, MenuMasks::Kind::Select);
    EXPECT_EQ(select.size(), QSize(720, 576));
    EXPECT_EQ(colours(select), (std::set<QRgb>{clear, qRgb(255, 255, 0), qRgb(0, 255, 255)}));
}

// The multiplexer shows a mask only inside the buttons: every outline pixel of
// every mask of every layout must lie within a button of its page.
TEST(MenuMasks, EveryOutlineLiesInsideItsButton)
{
    // With 3 × perPage - 1 videos there are three pages, so masks 1, 2 and 3 all occur, and the
    // last holds one slot fewer than a full page.
    for (const VideoStandard standard : {VideoStandard::Ntsc, VideoStandard::Pal}) {
        for (const int perPage : {4, 6, 8}) {
            const int videos = 3 * perPage - 1; // first, middle and a partly filled last page
            for (const int mask : MenuMasks::masksFor(MenuGeometry::pageCount(videos, perPage))) {
                const MenuMasks::Plan plan = MenuMasks::plan(mask, videos, perPage);
                QList<QRect> buttons;
                for (const QRect &r : MenuGeometry::slotTable(plan.slotCount, perPage, standard))
                    buttons << MenuGeometry::buttonRect(r);
                if (plan.previous)
                    buttons << MenuGeometry::buttonRect(MenuGeometry::previousArrow(standard));
                if (plan.next)
                    buttons << MenuGeometry::buttonRect(MenuGeometry::nextArrow(standard));
                const QImage image = MenuMasks::draw(plan, perPage, standard, MenuMasks::Kind::Highlight);
                int marked = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (image.pixel(x, y) == MenuMasks::TransparentColor)
                            continue;
                        ++marked;
                        // The button's right and bottom edges belong to it.
                        const bool inside =
                            std::any_of(buttons.begin(), buttons.end(), [x, y](const QRect &b) {
                                // The far edges are inclusive, unlike QRect::contains, which stops
                                // at x + width - 1.
                                return x >= b.x() && x <= b.x() + b.width() && y >= b.y() &&
                                       y <= b.y() + b.height();
                            });
                        // ASSERT stops at the first stray pixel instead of reporting thousands.
                        ASSERT_TRUE(inside) << perPage << " per page, mask " << mask << ": " << x << "," << y;
                    }
                }
                // An empty mask would pass the inside check, so some marking is required.
                EXPECT_GT(marked, 0);
            }
        }
    }
}

TEST(MenuMasks, WritesThePngFilesThePagesNeed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    QString error;
    // 13 videos at 4 per page give 4 pages and thus masks 1 to 3, one file each.
    ASSERT_TRUE(MenuMasks::write(folder, 13, 4, VideoStandard::Pal, MenuMasks::Kind::Select, &error))
        << error.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("menu1-select.png"), QStringLiteral("menu2-select.png"),
                           QStringLiteral("menu3-select.png")}));
    // Content decides for the multiplexer: these must really be PNG pictures.
    for (int m = 1; m <= 3; ++m) {
        QFile file(MenuMasks::fileName(folder, m, MenuMasks::Kind::Select));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The first bytes must carry the PNG file signature, whatever the extension.
        EXPECT_TRUE(file.read(8).startsWith("\x89PNG"));
        const QImage back(file.fileName());
        EXPECT_EQ(back.size(), QSize(720, 576));
        // Reloading shows the three colours survive saving, with nothing blended by compression.
        EXPECT_EQ(colours(back),
                  (std::set<QRgb>{MenuMasks::TransparentColor, qRgb(255, 255, 0), qRgb(0, 255, 255)}));
    }
    // A folder that cannot take files fails the step.
    EXPECT_FALSE(MenuMasks::write(folder + QStringLiteral("missing/"), 1, 4, VideoStandard::Pal,
                                  MenuMasks::Kind::Select, &error));
    // A failed write must also explain itself through the error string.
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
