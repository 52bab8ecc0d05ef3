#pragma once

#include <QString>

class QImage;

/** @brief Draws one picture's caption onto an output frame through the
 *  encoder library's text calls. */
namespace CaptionOverlay {
/** Parses @p record and draws its text at (20, 8) with its font, colour and
 *  drop shadow; an empty text still goes through the same calls. Returns
 *  false (and draws nothing) when the record cannot be parsed. */
bool draw(QImage *frame, const QString &record);
} // namespace CaptionOverlay
