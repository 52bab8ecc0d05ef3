#include "lumevora/menus/MenuPages.h"

#include <memory>

#include <QFile>
#include <QPainter>

#include "common/encoder/Mcl.h"
#include "common/imaging/ImageFile.h"
#include "common/imaging/Resampler.h"
#include "common/platform/AppFolders.h"
#include "lumevora/menus/MenuText.h"

namespace MenuPages {

namespace {

QImage background(const MenuStyle &style, VideoStandard standard)
{
    const QSize frame = MenuGeometry::frameSize(standard);
    const QImage loaded = ImageFile::load(style.effectiveBackground());
    if (loaded.isNull()) {
        QImage black(frame, QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }
    return Resampler::resample(loaded, frame.width(), frame.height(), ResampleFilter::Hermite)
        .convertToFormat(QImage::Format_RGB32);
}

// Copies @p picture unscaled with its top-left at @p target's, clipped to it.
void paste(QImage &page, const QImage &picture, const QRect &target)
{
    if (picture.isNull() || target.isEmpty())
        return;
    QPainter painter(&page);
    painter.setClipRect(target);
    painter.drawImage(target.topLeft(), picture);
}

QImage thumbnail(const QString &file, const MenuGrid &grid)
{
    const QImage loaded = ImageFile::load(file);
    if (loaded.isNull())
        return QImage();
    return Resampler::resample(loaded, grid.w, grid.h, ResampleFilter::Hermite);
}

struct ImageFree
{
    void operator()(MclImage *image) const { MclImgFree(image); }
};

} // namespace

QImage pagePicture(int page, const QStringList &thumbnails, const MenuStyle &style, VideoStandard standard)
{
    const int videos = int(thumbnails.size());
    const int per = MenuGeometry::isValidPerPage(style.perPage) ? style.perPage : 4;
    const int pages = MenuGeometry::pageCount(videos, per);
    const MenuGrid grid = MenuGeometry::grid(standard, per);

    QImage picture = background(style, standard);
    const int first = (page - 1) * per;
    const int count = MenuGeometry::videosOnPage(page, videos, per);
    for (int j = 0; j < count; ++j)
        paste(picture, thumbnail(thumbnails.at(first + j), grid), MenuGeometry::pasteRect(standard, per, j));
    if (page > 1)
        paste(picture, ImageFile::load(style.effectivePreviousArrow()),
              MenuGeometry::previousArrow(standard));
    if (page < pages)
        paste(picture, ImageFile::load(style.effectiveNextArrow()), MenuGeometry::nextArrow(standard));
    MenuGeometry::drawLines(picture, MenuPicture::Page, standard, style.headerLine, style.footerLine);
    return picture;
}

QImage previewPicture(const QStringList &thumbnails, const MenuStyle &style, VideoStandard standard)
{
    const int per = MenuGeometry::isValidPerPage(style.perPage) ? style.perPage : 4;
    const MenuGrid grid = MenuGeometry::grid(standard, per);
    const QList<QRect> rects = MenuGeometry::slotTable(qMin(int(thumbnails.size()), per), per, standard);
    QImage picture = background(style, standard);
    for (int j = 0; j < rects.size(); ++j)
        paste(picture, thumbnail(thumbnails.at(j), grid), rects.at(j));
    MenuGeometry::drawLines(picture, MenuPicture::Preview, standard, style.headerLine, style.footerLine);
    return picture;
}

QString previewFile()
{
    return AppFolders::dataSubFolder(QStringLiteral("temp")) + QStringLiteral("tembackground.bmp");
}

bool regeneratePreview(MenuStyle &style, const QStringList &thumbnails, VideoStandard standard,
                       const QString &file)
{
    if (!style.dirty)
        return false;
    style.dirty = false;
    // A background that has gone missing is replaced for good.
    style.background = style.effectiveBackground();
    QFile::remove(file);
    if (!ImageFile::save(previewPicture(thumbnails, style, standard), file))
        return false;
    // The texts go through the encoder library's image calls, as they do on
    // the menu videos, so the preview shows the same lettering.
    std::unique_ptr<MclImage, ImageFree> image(MclImgCreate());
    if (image && MclSimpleReadImage(image.get(), file)) {
        MenuText::draw(MclImgBits(image.get()), style, standard);
        MclSimpleWriteImage(image.get(), file, 0xAF100D7C, 0xA1000000, 0xC1D43BFC);
    }
    return true;
}

} // namespace MenuPages
