#pragma once

#include <QString>

class QImage;

/** @brief Draws one picture's caption onto an output frame through the
 *  encoder library's text calls. */
namespace CaptionOverlay {
/** Parses @p record and draws its text at (20, 8) with its font, colour and
 *  drop shadow; an empty text still goes through the same calls. Returns
 *  false (and draws nothing) when the record cannot be parsed. With a
 *  @p scale above 1 (a frame larger than a DVD's) the size, the shadow and
 *  the place grow with it, the left margin keeping its share of the width. */
bool draw(QImage *frame, const QString &record, double scale = 1.0);
} // namespace CaptionOverlay
