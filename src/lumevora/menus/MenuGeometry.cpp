/*
 * Holds the fixed pixel layout of menu pages for NTSC (720 x 480) and PAL (720 x 576) frames. Page
 * sizes other than 4, 6 and 8 fall back to the 4-slot layout throughout, through gridIndex and
 * isValidPerPage. slotTable lays out thumbnail slots from a MenuGrid; buttonRect and buttonLine
 * turn slots or arrows into subpicture buttons, pasteRect shifts slots for pasting pictures, and
 * the page-count helpers split the videos over pages.
 */
#include "lumevora/menus/MenuGeometry.h"

#include <array>

#include <QPainter>

namespace MenuGeometry {

namespace {

// Row of NtscGrids and PalGrids for a page size; 4 and every unsupported size share row 0.
int gridIndex(int perPage)
{
    switch (perPage) {
    case 6:
        return 1;
    case 8:
        return 2;
    default:
        return 0;
    }
}

// Fields in MenuGrid order: x0, y0, w, h, hgap, vgap.
constexpr std::array<MenuGrid, 3> NtscGrids{{
    {160, 100, 160, 110, 85, 45},
    {100, 100, 130, 110, 61, 41},
    {80, 110, 110, 90, 41, 41},
}};

constexpr std::array<MenuGrid, 3> PalGrids{{
    {170, 140, 140, 110, 85, 45},
    {120, 130, 130, 100, 47, 47},
    {100, 160, 108, 80, 31, 53},
}};

struct Offsets
{
    int dx1, dy1, dx2, dy2;
};

// Per-slot corrections of the thumbnail paste rectangles, as the menus have
// always been laid out (the mask outlines keep the plain slot rectangles).
constexpr Offsets PasteOffsets[2][3][8] = {
    {
        {{0, 0, 1, 0}, {-1, 0, -1, 0}, {-1, -1, 0, 2}, {-2, -2, -2, -2}},
        {{0, 0, 0, 0}, {-1, 0, -1, 0}, {-2, -1, -2, -1}, {0, -2, 1, -2}, {-1, -1, 0, 1}, {-2, -2, -1, -2}},
        {{0, 0, 0, 0},
         {-1, 0, -1, 0},
         {-1, -1, 1, 0},
         {-2, -1, -2, 0},
         {-4, -2, -3, -2},
         {-2, -2, -2, -2},
         {-2, -2, -2, -2},
         {-2, -2, -2, -2}},
    },
    {
        {{0, 0, 2, 0}, {-1, 0, -1, 0}, {-1, -1, 0, 2}, {-2, -2, -2, -2}},
        {{0, 0, 0, 0}, {-1, 0, -1, 0}, {-2, -1, -1, -1}, {0, -2, 1, -2}, {-1, -1, 0, 1}, {-2, -2, 0, -2}},
        {{0, 0, 0, 0},
         {-1, 0, -1, 0},
         {-1, -1, 1, 0},
         {-2, -1, -1, 0},
         {-1, -2, 0, -2},
         {-2, -2, -2, -2},
         {-2, -2, -2, -2},
         {-2, -2, -1, -2}},
    },
};

} // namespace

VideoStandard standardFromText(const QString &text)
{
    // Only the exact, case-sensitive text "NTSC" gives NTSC; "ntsc" or an empty string give PAL.
    return text == QLatin1String("NTSC") ? VideoStandard::Ntsc : VideoStandard::Pal;
}

int frameHeight(VideoStandard standard)
{
    return standard == VideoStandard::Ntsc ? 480 : 576;
}

QSize frameSize(VideoStandard standard)
{
    return QSize(FrameWidth, frameHeight(standard));
}

bool isValidPerPage(int perPage)
{
    return perPage == 4 || perPage == 6 || perPage == 8;
}

MenuGrid grid(VideoStandard standard, int perPage)
{
    const int i = gridIndex(perPage);
    return standard == VideoStandard::Ntsc ? NtscGrids[size_t(i)] : PalGrids[size_t(i)];
}

QRect previousArrow(VideoStandard standard)
{
    return QRect(30, standard == VideoStandard::Ntsc ? 300 : 360, 30, 30);
}

QRect nextArrow(VideoStandard standard)
{
    return QRect(660, standard == VideoStandard::Ntsc ? 300 : 360, 30, 30);
}

QList<QRect> slotTable(int count, int perPage, VideoStandard standard)
{
    const MenuGrid g = grid(standard, perPage);
    const int per = isValidPerPage(perPage) ? perPage : 4;
    const int half = per / 2;
    // count is clamped to 0..per, so the rows never outgrow the grid: NTSC, 4 per page, count 3
    // gives slots at x 160 and 405 on y 100 (w + hgap = 245) and one at x 160, y 255 (100 + 110 +
    // 45).
    count = qBound(0, count, per);
    const int firstRow = count > half ? half : count;
    const int secondRow = count > half ? count - half : 0;
    QList<QRect> rects;
    for (int i = 0; i < firstRow; ++i)
        rects.append(QRect(g.x0 + (g.w + g.hgap) * i, g.y0, g.w, g.h));
    for (int i = 0; i < secondRow; ++i)
        rects.append(QRect(g.x0 + (g.w + g.hgap) * i, g.y0 + g.h + g.vgap, g.w, g.h));
    return rects;
}

QRect buttonRect(const QRect &rect)
{
    // Rounds the top down and the exclusive bottom edge up to even rows: y 101, height 110 gives
    // top 100 and bottom (101 + 110 + 1) & ~1 = 212, so height 112.
    const int top = rect.y() & ~1;
    const int bottom = (rect.y() + rect.height() + 1) & ~1;
    return QRect(rect.x(), top, rect.width(), bottom - top);
}

QString buttonLine(const QRect &rect)
{
    const QRect button = buttonRect(rect);
    return QStringLiteral("<button x0=\"%1\" y0=\"%2\" x1=\"%3\" y1=\"%4\"/>")
        .arg(button.x())
        .arg(button.y())
        .arg(button.x() + button.width())
        .arg(button.y() + button.height());
}

QRect pasteRect(VideoStandard standard, int perPage, int slot)
{
    const int per = isValidPerPage(perPage) ? perPage : 4;
    // Uses the full page's table, so slots 0 to per - 1 all have a rectangle even on a short last
    // page; any other slot gives an empty QRect.
    const QList<QRect> rects = slotTable(per, per, standard);
    if (slot < 0 || slot >= rects.size())
        return QRect();
    const QRect s = rects.at(slot);
    // The 4- and 6-slot rows list only 4 and 6 entries and the rest are zero; slot is below per
    // here, so only listed entries are read.
    const Offsets o = PasteOffsets[standard == VideoStandard::Ntsc ? 0 : 1][gridIndex(per)][slot];
    const int left = s.x() + o.dx1;
    const int top = s.y() + o.dy1;
    const int right = s.x() + s.width() + o.dx2; // exclusive
    const int bottom = s.y() + s.height() + o.dy2;
    // NTSC, 4 per page, slot 0: slot (160, 100, 160, 110) with offsets {0, 0, 1, 0} gives left
    // 160, right 321, so width 161 and height 110.
    return QRect(left, top, right - left, bottom - top);
}

QString checkTitleCount(int videos)
{
    if (videos <= MaxTitles)
        return QString();
    return QStringLiteral("A DVD holds at most %1 titles; this project has %2 videos.")
        .arg(MaxTitles)
        .arg(videos);
}

int pageCount(int videos, int perPage)
{
    if (videos <= 0)
        return 0;
    const int per = isValidPerPage(perPage) ? perPage : 4;
    // Rounds up for one video or more: 9 videos at 4 per page give (9 - 1) / 4 + 1 = 3 pages.
    return (videos - 1) / per + 1;
}

int videosOnPage(int page, int videos, int perPage)
{
    const int per = isValidPerPage(perPage) ? perPage : 4;
    const int pages = pageCount(videos, per);
    if (page < 1 || page > pages)
        return 0;
    // Every page but the last is full and the last holds the rest: page 3 of 9 videos at 4 gives 9
    // - 2 * 4 = 1.
    return page < pages ? per : videos - (pages - 1) * per;
}

int headerLineY(MenuPicture picture, VideoStandard standard)
{
    // Only the PAL preview puts its header lower, at row 100; the footer row depends on the
    // standard alone.
    return picture == MenuPicture::Preview && standard == VideoStandard::Pal ? 100 : 70;
}

int footerLineY(MenuPicture picture, VideoStandard standard)
{
    Q_UNUSED(picture);
    return standard == VideoStandard::Ntsc ? 400 : 460;
}

void drawLine(QImage &image, int y)
{
    QPainter painter(&image);
    painter.fillRect(QRect(100, y - 1, 520, 3), Qt::white);
}

void drawLines(QImage &image, MenuPicture picture, VideoStandard standard, bool headerLine, bool footerLine)
{
    if (headerLine)
        drawLine(image, headerLineY(picture, standard));
    if (footerLine)
        drawLine(image, footerLineY(picture, standard));
}

} // namespace MenuGeometry
