/*
 * Builds menu page pictures. A frame-sized background (the style's picture resampled, or black
 * when it cannot be loaded) gets thumbnails boxed to keep their shape on the television, then
 * arrows, lines, captions and an optional text button painted on top. The page-number overload of
 * pagePicture derives a PageContent from the page's position and forwards to the content overload,
 * which does all the drawing. previewPicture does the same for the first page of a MenuPlan and
 * adds the header and footer texts. regeneratePreview writes that preview to a file only while the
 * style is marked dirty.
 */
#include "lumevora/menus/MenuPages.h"

#include <QFile>
#include <QPainter>

#include "common/imaging/ImageFile.h"
#include "common/imaging/Resampler.h"
#include "common/platform/AppFolders.h"
#include "lumevora/menus/MenuText.h"

namespace MenuPages {

namespace {

QImage background(const MenuStyle &style, VideoStandard standard)
{
    const QSize frame = MenuGeometry::frameSize(standard);
    // effectiveBackground already swaps a missing chosen file for the default; a picture that
    // still fails to load comes back null and takes the black branch.
    const QImage loaded = ImageFile::load(style.effectiveBackground());
    if (loaded.isNull()) {
        QImage black(frame, QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }
    // The picture is stretched to the exact frame size, whatever its proportions. RGB32 matches
    // the black fallback, so callers get one format either way.
    return Resampler::resample(loaded, frame.width(), frame.height(), ResampleFilter::Hermite)
        .convertToFormat(QImage::Format_RGB32);
}

// Copies @p picture unscaled with its top-left at @p target's, clipped to it.
void paste(QImage &page, const QImage &picture, const QRect &target)
{
    // A thumbnail or arrow that failed to load arrives null and is skipped, which leaves the
    // background showing there.
    if (picture.isNull() || target.isEmpty())
        return;
    QPainter painter(&page);
    // Clipping keeps a picture larger than its rectangle from painting over its neighbours.
    painter.setClipRect(target);
    painter.drawImage(target.topLeft(), picture);
}

/** Width over height of one pixel of the menu page on the television. */
double pixelAspect(VideoStandard standard, bool wide)
{
    const double height = standard == VideoStandard::Ntsc ? 480.0 : 576.0;
    // The formula takes 720 columns across. For example, PAL 4:3 gives 4/3 × 576/720 ≈ 1.067, and
    // NTSC 16:9 gives 16/9 × 480/720 ≈ 1.185.
    return (wide ? 16.0 / 9.0 : 4.0 / 3.0) * height / 720.0;
}

QImage thumbnail(const QString &file, const MenuGrid &grid, double pixelAspect)
{
    const QImage loaded = ImageFile::load(file);
    if (loaded.isNull() || grid.w <= 0 || grid.h <= 0)
        return QImage();
    // The picture keeps its shape on the television: a portrait phone video
    // stands between black bars. One within 5 % of the box fills it.
    const double picture = double(loaded.width()) / loaded.height();
    // The slot's shape as displayed: its width in pixels times the pixel aspect, over its height.
    // A 160×120 slot on PAL 4:3 gives 160 × 1.067 / 120 ≈ 1.42.
    const double box = grid.w * pixelAspect / grid.h;
    if (qAbs(picture / box - 1.0) < 0.05)
        return Resampler::resample(loaded, grid.w, grid.h, ResampleFilter::Hermite);
    int w = grid.w;
    int h = grid.h;
    // A wider picture keeps the full width and a shorter height, with bars above and below. A
    // narrower one keeps the height and a smaller width, with bars at the sides. qBound keeps at
    // least 2 pixels and never more than the slot. A 9:16 picture (0.5625) in the 1.42 box gets w
    // = round(120 × 0.5625 / 1.067) = 63.
    if (picture > box)
        h = qBound(2, qRound(grid.w * pixelAspect / picture), grid.h);
    else
        w = qBound(2, qRound(grid.h * picture / pixelAspect), grid.w);
    QImage boxed(grid.w, grid.h, QImage::Format_RGB32);
    boxed.fill(Qt::black);
    QPainter painter(&boxed);
    // Integer halving centres the picture; an odd leftover pixel goes to the right or bottom bar.
    painter.drawImage((grid.w - w) / 2, (grid.h - h) / 2,
                      Resampler::resample(loaded, w, h, ResampleFilter::Hermite));
    return boxed;
}

} // namespace

QImage pagePicture(int page, const QStringList &thumbnails, const MenuStyle &style, VideoStandard standard,
                   bool wide)
{
    const int videos = int(thumbnails.size());
    // The same fallback to 4 as MenuPlan::make, so page counts agree.
    const int per = MenuGeometry::isValidPerPage(style.perPage) ? style.perPage : 4;
    const int pages = MenuGeometry::pageCount(videos, per);
    PageContent content;
    // This is the 0-based index of the page's first video: page 2 at 4 per page starts at 4. mid
    // yields an empty list when this is past the end.
    const int first = (page - 1) * per;
    content.thumbnails = thumbnails.mid(first, MenuGeometry::videosOnPage(page, videos, per));
    content.previous = page > 1;
    content.next = page < pages;
    return pagePicture(background(style, standard), content, style, standard, wide);
}

QImage backgroundPicture(const MenuStyle &style, VideoStandard standard)
{
    return background(style, standard);
}

QImage pagePicture(const QImage &backgroundPicture, const PageContent &content, const MenuStyle &style,
                   VideoStandard standard, bool wide)
{
    const int per = MenuGeometry::isValidPerPage(style.perPage) ? style.perPage : 4;
    const MenuGrid grid = MenuGeometry::grid(standard, per);
    // The result is a converted copy, so the background shared by every page of a build stays
    // untouched.
    QImage picture = backgroundPicture.convertToFormat(QImage::Format_RGB32);
    // Thumbnails beyond the page size are ignored.
    const int count = qMin(int(content.thumbnails.size()), per);
    for (int j = 0; j < count; ++j)
        paste(picture, thumbnail(content.thumbnails.at(j), grid, pixelAspect(standard, wide)),
              MenuGeometry::pasteRect(standard, per, j));
    if (content.previous)
        paste(picture, ImageFile::load(style.effectivePreviousArrow()),
              MenuGeometry::previousArrow(standard));
    if (content.next)
        paste(picture, ImageFile::load(style.effectiveNextArrow()), MenuGeometry::nextArrow(standard));
    if (style.headerLine)
        MenuGeometry::drawLine(picture, MenuText::headerLineY(style, standard));
    MenuGeometry::drawLines(picture, MenuPicture::Page, standard, false, style.footerLine);
    // Captions sit in the gap under their thumbnails, clear of the buttons' outlines.
    const QList<QRect> slotRects = MenuGeometry::slotTable(count, per, standard);
    // Captions get up to 24 pixels, less when the gap between rows is small, and letters are 3/4
    // of the band. A vgap of 20 gives a 14-pixel band with 10-pixel letters.
    const int captionHeight = qMin(24, grid.vgap - 6);
    // Stops at the shorter of slots and captions, so missing captions leave their slots bare.
    for (int j = 0; j < slotRects.size() && j < content.captions.size(); ++j) {
        const QRect s = slotRects.at(j);
        MenuText::drawOutlined(&picture, QRect(s.x(), s.bottom() + 4, s.width(), captionHeight),
                               content.captions.at(j), style, captionHeight * 3 / 4);
    }
    if (!content.textButton.isEmpty()) {
        const QRect box = MenuText::textButtonRect(content.textButton, style, standard);
        // Letters are 7/10 of the box height, the same proportion textButtonRect measures the text
        // with, so the text fits the box's width.
        MenuText::drawOutlined(&picture, box, content.textButton, style, box.height() * 7 / 10);
    }
    return picture;
}

PageContent titlePageContent(const MenuPlan::Page &page, const QStringList &thumbnails,
                             const QStringList &titles)
{
    PageContent content;
    // The plan's first and count index the disc-wide lists, so thumbnails and titles stay paired
    // by title.
    content.thumbnails = thumbnails.mid(page.first, page.count);
    content.captions = titles.mid(page.first, page.count);
    content.previous = page.hasPrevious();
    content.next = page.hasNext();
    if (page.playAll)
        content.textButton = MenuText::playAllText();
    return content;
}

QImage previewPicture(const QStringList &thumbnails, const QStringList &titles, const MenuStyle &style,
                      VideoStandard standard, bool wide)
{
    // With no chapter lists and scene menus off, the plan holds only title pages. No titles leaves
    // the content empty: just the background, lines and texts.
    const MenuPlan::Plan plan =
        MenuPlan::make(int(thumbnails.size()), style.perPage, {}, style.playAll, false);
    PageContent content;
    if (!plan.pages.isEmpty())
        content = titlePageContent(plan.pages.first(), thumbnails, titles);
    QImage picture = pagePicture(background(style, standard), content, style, standard, wide);
    // Only the preview gets the header and footer texts drawn in; page pictures leave them out.
    MenuText::draw(&picture, style, standard);
    return picture;
}

QSize displaySize(QSize area, bool wide)
{
    // An area of 800×500 with wide gives 800×450.
    return QSize(wide ? 16 : 4, wide ? 9 : 3).scaled(area, Qt::KeepAspectRatio);
}

QString previewFile()
{
    return AppFolders::dataSubFolder(QStringLiteral("temp")) + QStringLiteral("tembackground.bmp");
}

bool regeneratePreview(MenuStyle &style, const QStringList &thumbnails, const QStringList &titles,
                       VideoStandard standard, const QString &file, bool wide)
{
    if (!style.dirty)
        return false;
    // The flag is cleared before saving, so a failed save is not retried until the style changes
    // again.
    style.dirty = false;
    // A background that has gone missing is replaced for good.
    style.background = style.effectiveBackground();
    // Removing first means a failed save leaves no file rather than an older preview.
    QFile::remove(file);
    return ImageFile::save(previewPicture(thumbnails, titles, style, standard, wide), file);
}

} // namespace MenuPages
