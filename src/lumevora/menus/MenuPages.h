#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuPlan.h"
#include "lumevora/menus/MenuStyle.h"

/**
 * @brief Menu page pictures and the menu preview.
 *
 * A page picture is the background resampled to the frame, the page's
 * thumbnails resampled to the slot size and pasted into their paste
 * rectangles, the arrows (unscaled), the header and footer lines and the
 * texts under the thumbnails. The header and footer texts are not part of
 * it: they are drawn on every frame of the menu video.
 */
namespace MenuPages {

/** Picture of page @p page (1-based) for the videos whose thumbnails are
 *  @p thumbnails, for a 16:9 disc when @p wide. Each thumbnail keeps its
 *  proportions on the television (black bars inside its box). A thumbnail or
 *  arrow that cannot be read leaves the background showing. */
QImage pagePicture(int page, const QStringList &thumbnails, const MenuStyle &style, VideoStandard standard,
                   bool wide = false);

/** The background resampled to the frame (black when it cannot be read);
 *  made once and shared by every page of a build. */
QImage backgroundPicture(const MenuStyle &style, VideoStandard standard);

/** What one page shows beside its background and lines. */
struct PageContent
{
    QStringList thumbnails; ///< in slot order
    QStringList captions;   ///< under each thumbnail (may be shorter or empty)
    bool previous = false;
    bool next = false;
    QString textButton; ///< "Play all", "Back" or empty
};

/** A page picture on @p background (frame sized) with @p content. */
QImage pagePicture(const QImage &background, const PageContent &content, const MenuStyle &style,
                   VideoStandard standard, bool wide = false);

/** What title page @p page shows: its thumbnails and their titles (from
 *  @p thumbnails and @p titles, one per title of the disc), its arrows and
 *  "Play all" when it has them. */
PageContent titlePageContent(const MenuPlan::Page &page, const QStringList &thumbnails,
                             const QStringList &titles);

/**
 * @brief The preview: the first menu page as the disc shows it, with the
 * titles under the thumbnails, the next arrow and "Play all" when the page
 * has them, and the header and footer texts.
 */
QImage previewPicture(const QStringList &thumbnails, const QStringList &titles, const MenuStyle &style,
                      VideoStandard standard, bool wide = false);

/** The largest size of the television's shape (16:9 when @p wide, else 4:3)
 *  inside @p area: the size to show a menu frame in. */
QSize displaySize(QSize area, bool wide);

/** The preview file: the data folder's "temp/tembackground.bmp". */
QString previewFile();

/**
 * @brief Regenerates the preview file when @p style is dirty: writes
 * previewPicture() to @p file (usually the data folder's
 * "temp/tembackground.bmp") and clears the dirty flag. True when a file was
 * written.
 */
bool regeneratePreview(MenuStyle &style, const QStringList &thumbnails, const QStringList &titles,
                       VideoStandard standard, const QString &file, bool wide = false);

} // namespace MenuPages
