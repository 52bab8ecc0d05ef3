#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

/**
 * @brief Draws one subtitle as a DVD subpicture: white letters with a black
 * outline, their edges smoothed with one grey, on the transparent colour,
 * so that the picture holds the four colours a subpicture may have.
 *
 * The text is plain UTF-8 text, never markup. It is wrapped to the
 * title-safe area's width and kept to two lines (smaller letters first, then
 * cut with "…"), centred near the bottom of the title-safe area, and drawn
 * wider or narrower so that it looks right on the disc's non-square pixels.
 */
namespace SubtitlePainter {

/** The colour the subpicture descriptions declare transparent ("010101"). */
constexpr QRgb Transparent = 0xff010101;
constexpr QRgb Fill = 0xffffffff;
constexpr QRgb Outline = 0xff000000;
constexpr QRgb Edge = 0xff808080;

struct Frame
{
    bool ntsc = false;
    bool wide = false; ///< 16:9, else 4:3
};

/** The lines @p text is drawn in (at most two). */
QStringList layoutLines(const QString &text, const Frame &frame);

/**
 * @brief The picture of @p text, cut to the text's extent (even edges);
 * @p at receives where it goes in the frame. Null for an empty text.
 */
QImage paint(const QString &text, const Frame &frame, QPoint *at);

} // namespace SubtitlePainter
