/*
 * Draws and saves the highlight and select mask pictures that spumux reads for menu buttons. A
 * Plan says which buttons a mask frames (slot count, arrows, text rectangle); draw paints their
 * outlines on a canvas of the transparent colour, and save writes it as an indexed PNG. Two naming
 * schemes exist: the page-number scheme shares up to three masks (first, middle, last page), and
 * the MenuPlan scheme names masks by title-page position or scene-page layout and writes each
 * distinct file once. MenuDocuments::subpictureXml takes its mask names from the same fileName
 * functions.
 */
#include "lumevora/menus/MenuMasks.h"

#include <QFile>

#include "lumevora/menus/MenuText.h"

namespace MenuMasks {

namespace {

void setPixel(QImage &image, int x, int y, QRgb color)
{
    // Points outside the picture are dropped, so outlines on the frame's edge need no clipping by
    // callers.
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        image.setPixel(x, y, color);
}

// One-pixel closed outline through (x1, y1), (x2, y1), (x2, y2), (x1, y2).
void outline(QImage &image, int x1, int y1, int x2, int y2, QRgb color)
{
    for (int x = x1; x <= x2; ++x) {
        setPixel(image, x, y1, color);
        setPixel(image, x, y2, color);
    }
    for (int y = y1; y <= y2; ++y) {
        setPixel(image, x1, y, color);
        setPixel(image, x2, y, color);
    }
}

// Two outlines, the outer one on the rectangle's edges (right and bottom
// included), so that the whole frame lies within the button.
void buttonOutline(QImage &image, const QRect &r, QRgb color)
{
    // x2 and y2 are one past QRect's right() and bottom(), the same edges buttonLine writes as x1
    // and y1; the inner outline makes the frame two pixels thick.
    const int x1 = r.x(), y1 = r.y(), x2 = r.x() + r.width(), y2 = r.y() + r.height();
    outline(image, x1, y1, x2, y2, color);
    outline(image, x1 + 1, y1 + 1, x2 - 1, y2 - 1, color);
}

} // namespace

int maskNumber(int page, int pages)
{
    // Mask 1 is the first or only page, 2 a middle page, 3 the last; with two pages the last
    // reuses 2: page 2 of 2 gives 2, page 2 of 3 gives 2, page 3 of 3 gives 3.
    if (page <= 1 || pages <= 1)
        return 1;
    if (page < pages)
        return 2;
    return pages == 2 ? 2 : 3;
}

QList<int> masksFor(int pages)
{
    // The masks maskNumber can return for this many pages, so each is written once.
    if (pages <= 1)
        return {1};
    if (pages == 2)
        return {1, 2};
    return {1, 2, 3};
}

Plan plan(int mask, int videos, int perPage)
{
    const int pages = MenuGeometry::pageCount(videos, perPage);
    const int last = MenuGeometry::videosOnPage(pages, videos, perPage);
    const int full = MenuGeometry::isValidPerPage(perPage) ? perPage : 4;
    Plan p;
    // A single page gets its videos only, with no arrows.
    if (pages <= 1) {
        p.slotCount = last;
    } else if (mask == 1) {
        // Plan fields in order: slot count, previous, next, text rectangle (none).
        p = {full, false, true, {}};
    } else if (mask == 2) {
        // With two pages mask 2 is the short last page with only a previous arrow; with more it
        // serves every middle page, all full and with both arrows.
        p = pages == 2 ? Plan{last, true, false, {}} : Plan{full, true, true, {}};
    } else {
        p = {last, true, false, {}};
    }
    return p;
}

QColor slotColor(Kind kind)
{
    return kind == Kind::Highlight ? QColor(255, 0, 0) : QColor(255, 255, 0);
}

QColor arrowColor(Kind kind)
{
    return kind == Kind::Highlight ? QColor(0, 0, 255) : QColor(0, 255, 255);
}

QString fileName(const QString &folder, int mask, Kind kind)
{
    return folder + QStringLiteral("menu") + QString::number(mask) +
           (kind == Kind::Highlight ? QStringLiteral("-highlight.png") : QStringLiteral("-select.png"));
}

QImage draw(const Plan &plan, int perPage, VideoStandard standard, Kind kind)
{
    // The canvas is the transparent colour itself rather than a picture file,
    // so that a different shipped background can never leak into a mask.
    QImage image(MenuGeometry::frameSize(standard), QImage::Format_RGB32);
    image.fill(TransparentColor);
    const QRgb slot = slotColor(kind).rgb();
    const QRgb arrow = arrowColor(kind).rgb();
    for (const QRect &r : MenuGeometry::slotTable(plan.slotCount, perPage, standard))
        buttonOutline(image, r, slot);
    // The arrows are framed where they are drawn, inside their buttons.
    if (plan.previous)
        buttonOutline(image, MenuGeometry::previousArrow(standard), arrow);
    if (plan.next)
        buttonOutline(image, MenuGeometry::nextArrow(standard), arrow);
    // The text button is framed in the arrow colour.
    if (!plan.text.isEmpty())
        buttonOutline(image, plan.text, arrow);
    return image;
}

namespace {

bool save(const QImage &mask, const QString &name, QString *error)
{
    // Removing first means a failed save does not leave the earlier mask under this name.
    QFile::remove(name);
    // Indexed colours keep the file small and exactly three colours.
    if (!mask.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).save(name, "PNG")) {
        // The error text is set only when the caller passed a pointer.
        if (error)
            *error = QStringLiteral("Cannot write ") + name;
        return false;
    }
    return true;
}

} // namespace

bool write(const QString &folder, int videos, int perPage, VideoStandard standard, Kind kind, QString *error)
{
    const int pages = MenuGeometry::pageCount(videos, perPage);
    // Stops at the first mask that cannot be saved; masks written before it stay on disk.
    for (int mask : masksFor(pages))
        if (!save(draw(plan(mask, videos, perPage), perPage, standard, kind), fileName(folder, mask, kind),
                  error))
            return false;
    return true;
}

QRect textButtonRect(const MenuPlan::Page &page, const MenuStyle &style, VideoStandard standard)
{
    // A page with both flags gets the Play all rectangle.
    if (page.playAll)
        return MenuText::textButtonRect(MenuText::playAllText(), style, standard);
    if (page.back)
        return MenuText::textButtonRect(MenuText::backText(), style, standard);
    return QRect();
}

Plan plan(const MenuPlan::Page &page, const MenuStyle &style, VideoStandard standard)
{
    Plan p;
    p.slotCount = page.count;
    p.previous = page.hasPrevious();
    p.next = page.hasNext();
    p.text = textButtonRect(page, style, standard);
    return p;
}

// Scene masks are named by slot count and arrows: 3 slots with only a previous arrow give
// "scene3p-highlight.png".
QString fileName(const QString &folder, const MenuPlan::Plan &menus, const MenuPlan::Page &page, Kind kind)
{
    // Title pages use the position masks menu1 to menu3, counted over the title pages only, so
    // scene pages do not shift them.
    if (page.kind == MenuPlan::Kind::Titles)
        return fileName(folder, maskNumber(page.number, menus.titlePages()), kind);
    // Scene pages differ in their pictures, not in their buttons: one mask per layout.
    return folder + QStringLiteral("scene") + QString::number(page.count) +
           (page.hasPrevious() ? QStringLiteral("p") : QString()) +
           (page.hasNext() ? QStringLiteral("n") : QString()) +
           (kind == Kind::Highlight ? QStringLiteral("-highlight.png") : QStringLiteral("-select.png"));
}

bool write(const QString &folder, const MenuPlan::Plan &menus, const MenuStyle &style, VideoStandard standard,
           Kind kind, QString *error)
{
    // Names written earlier in this run are skipped, so a shared mask is drawn once, from the
    // first page that uses it.
    QStringList written;
    for (const MenuPlan::Page &page : menus.pages) {
        const QString name = fileName(folder, menus, page, kind);
        if (written.contains(name))
            continue; // a title-page mask shared with an earlier page
        written << name;
        if (!save(draw(plan(page, style, standard), menus.perPage, standard, kind), name, error))
            return false;
    }
    return true;
}

} // namespace MenuMasks
