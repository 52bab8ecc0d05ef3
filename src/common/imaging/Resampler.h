#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QRectF>

/**
 * @brief Separable resampler with the ten classic filters.
 *
 * Order and values match the filter list the users pick from:
 * 0 None, 1 Triangle, 2 Hermite, 3 Bell, 4 BSpline, 5 Lanczos3, 6 Mitchell,
 * 7 Nearest, 8 Linear, 9 FastLinear.
 */
enum class ResampleFilter {
    None = 0,
    Triangle,
    Hermite,
    Bell,
    BSpline,
    Lanczos3,
    Mitchell,
    Nearest,
    Linear,
    FastLinear
};

namespace Resampler {
/** Kernel value at distance @p x (in source pixels, unscaled). */
double kernel(ResampleFilter filter, double x);
/** Kernel support radius. */
double support(ResampleFilter filter);
/** Resizes to exactly @p width x @p height. None copies the top-left part
 *  (crops or extends with black) instead of scaling. Output Format_RGB32. */
QImage resample(const QImage &source, int width, int height, ResampleFilter filter);
/** Scales @p source with @p filter (Triangle .. FastLinear) into @p rect of
 *  @p target (Format_RGB32), with no picture in between; false, leaving
 *  @p target as it was, for any other filter or a rectangle outside it. */
bool resampleInto(const QImage &source, QImage &target, const QRect &rect, ResampleFilter filter);
/** Scales the part @p region of @p source (in source pixels, fractional, and
 *  it may reach past the picture, which is black there) onto the whole of
 *  @p target (Format_RGB32) with @p filter (Triangle .. FastLinear): each
 *  output pixel is filtered from the source itself, so a region that moves
 *  by a fraction of a pixel moves the picture smoothly. False, leaving
 *  @p target as it was, for any other filter or an empty region. */
bool resampleRegion(const QImage &source, const QRectF &region, QImage &target, ResampleFilter filter);
/** The next source row (srcW pixels of Format_RGB32): made in @p buffer, or
 *  kept elsewhere; null when it cannot be had. */
using RowSource = std::function<const uint32_t *(uint32_t *buffer)>;
/** As resampleInto, for a @p srcW x @p srcH source read row by row, top to
 *  bottom, and never held whole; false also when @p readRow fails. */
bool resampleRowsInto(int srcW, int srcH, const RowSource &readRow, QImage &target, const QRect &rect,
                      ResampleFilter filter);
/** The filter's name as the users see it ("rfNone" ...), empty when out of range. */
const char *filterName(int value);
} // namespace Resampler
