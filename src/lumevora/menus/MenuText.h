#pragma once

#include <cstdint>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuStyle.h"

/**
 * @brief The texts of a menu: header, footer, the titles under the
 * thumbnails and the text buttons, placed and drawn so that they read on a
 * television from across the room whatever the background.
 *
 * Sizes follow the frame's height (a font's points are taken on a 480 line
 * frame), every text stays inside the title-safe area, and the lettering
 * carries an outline that contrasts with its colour, so either the letters
 * or their outline stand out from what is behind them.
 */
namespace MenuText {

/** The screen font of a menu font: family, point size and the four styles. */
QFont screenFont(const MenuFont &font);

/** Single-line extent of @p text in @p font on a 96 dpi screen (0 x 0 when empty). */
QSize measure(const QString &text, const MenuFont &font);

/** Points of a header and of a footer whose font names no size. */
constexpr int DefaultHeaderPoints = 24;
constexpr int DefaultFooterPoints = 18;

/** The frame's title-safe area: a tenth of its width and height in from each edge. */
QRect titleSafeArea(VideoStandard standard);
/** Where the header is centred: the top of the title-safe area, 8 % of the frame high. */
QRect headerBand(VideoStandard standard);
/** Where the footer is centred: from under the footer line to the bottom of the title-safe area. */
QRect footerBand(VideoStandard standard);
/** Pixel size of @p font on the frame (@p defaultPoints when it names no size),
 *  at least a 25th of the frame's height. */
int pixelSize(const MenuFont &font, int defaultPoints, VideoStandard standard);
/**
 * @brief Row of the header line on a menu page: under the header's band
 * when there is a header text, else the page's usual row.
 */
int headerLineY(const MenuStyle &style, VideoStandard standard);
/** The colour of the outline around letters of @p text: @p shadow when it
 *  stands out from @p text, else black for light letters and white for dark. */
QColor outlineColor(const QColor &text, const QColor &shadow);

/**
 * @brief Draws the header and the footer onto @p frame, each centred in its
 * band, made smaller (down to the smallest size) to fit it and shortened with
 * an ellipsis when even then too wide. Empty texts draw nothing.
 */
void draw(QImage *frame, const MenuStyle &style, VideoStandard standard);

/** "Play all" and "Back": the text buttons of the menu pages. */
QString playAllText();
QString backText();

/**
 * @brief The rectangle of a page's text button labelled @p text: in the
 * header's font, right-aligned inside the action-safe area, below the next
 * arrow and the thumbnails and above the footer line.
 */
QRect textButtonRect(const QString &text, const MenuStyle &style, VideoStandard standard);

/**
 * @brief Draws @p text centred in @p box in the header's font family and
 * colour at @p pixelSize, with an outline that contrasts with the lettering,
 * so that it reads on any background. A text wider than the box is
 * shortened with an ellipsis.
 */
void drawOutlined(QImage *image, const QRect &box, const QString &text, const MenuStyle &style,
                  int pixelSize);

} // namespace MenuText
