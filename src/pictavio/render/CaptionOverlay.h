#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/render/ConversionSettings.h"

class QImage;

/** @brief Draws one picture's caption onto an output frame through the
 *  encoder library's text calls. */
namespace CaptionOverlay {

/** Where and how large a caption is drawn on one frame. */
struct Layout
{
    int pointSize = 0; ///< handed to the text calls
    int shadowX = 0;   ///< the shadow's offsets, scaled like the text
    int shadowY = 0;
    double stretch = 1.0;  ///< glyph width factor for the frame's pixel shape
    QStringList lines;     ///< the text, wrapped
    QList<QPoint> origins; ///< each line's top-left corner
    QRect box;             ///< all lines with their shadow
};

/** The frame's title-safe area: a tenth of its size in from each edge. */
QRect safeArea(const QSize &frame);

/**
 * The caption's place on a frame of @p frame pixels of shape @p pixel. The
 * size grows or shrinks by @p scale (the frame's height against a DVD's of
 * the same standard), the glyphs keep their shape on the display, and the
 * text stays whole inside the safe area: a long line is wrapped at its
 * spaces (or inside a word too long for a line) into at most three lines,
 * and made smaller while it still does not fit. Lines are centred across
 * the area, at the top, the middle or the bottom as the caption says.
 */
Layout layout(const global_font &font, const QSize &frame, double scale = 1.0, PixelAspect pixel = {});

/** Parses @p record and draws it as layout() places it, with its font,
 *  colour and drop shadow; an empty text still goes through the same calls.
 *  Returns false (and draws nothing) when the record cannot be parsed. */
bool draw(QImage *frame, const QString &record, double scale = 1.0, PixelAspect pixel = {});

} // namespace CaptionOverlay
