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
 * @brief Header and footer texts of a menu: their placement and drawing.
 *
 * A text is measured as a screen label would show it (96 dpi); the measured
 * extent is scaled to the renderer's text size (width * 100 / 142, height *
 * 100 / 155) and centred in its band: the header in y 0..70, the footer in
 * an 80 pixel band from y 400 (NTSC) or 480 (PAL).
 */
namespace MenuText {

/** The screen font of a menu font: family, point size and the four styles. */
QFont screenFont(const MenuFont &font);

/** Single-line extent of @p text in @p font on a 96 dpi screen (0 x 0 when empty). */
QSize measure(const QString &text, const MenuFont &font);

/** Top-left corner of a header whose measured extent is @p measured. */
QPoint headerPosition(QSize measured);
/** Top-left corner of a footer whose measured extent is @p measured. */
QPoint footerPosition(QSize measured, VideoStandard standard);

/** 0x00BBGGRR value of @p color, as the encoder's text calls take it. */
uint32_t rendererColor(const QColor &color);

/**
 * @brief Draws the header and then the footer onto @p frame with one text
 * object of the encoder library (font, colours with grey outline, shadow
 * 2/1/1). Empty texts draw nothing.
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
 * so that it reads on any background.
 */
void drawOutlined(QImage *image, const QRect &box, const QString &text, const MenuStyle &style,
                  int pixelSize);

} // namespace MenuText
