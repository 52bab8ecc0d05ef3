#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include "common/imaging/Resampler.h"

namespace JpegReader {

/**
 * @brief Decodes the JPEG @p fileName at 1/@p denominator of its size (1, 2,
 * 4 or 8) and scales it with @p filter into @p rect of @p target, a row at a
 * time: the decoded picture is never held whole, only the few rows the
 * filter reads.
 *
 * False, with @p target perhaps partly drawn, when the file is not a JPEG
 * this can decode (damaged, CMYK, unreadable); the caller then takes the
 * general image reader.
 */
bool drawScaled(const QString &fileName, int denominator, QImage &target, const QRect &rect,
                ResampleFilter filter);

} // namespace JpegReader
