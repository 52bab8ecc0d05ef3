#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include "common/imaging/Resampler.h"

namespace JpegReader {

/** The EXIF orientation tag (1..8) of the JPEG @p data: how the stored
 *  picture must be turned to show upright; 1 when it has none. */
int orientation(const uchar *data, qint64 size);
/** As above for the file @p fileName (only its header is read). */
int orientation(const QString &fileName);
/** True for the tags that turn the picture a quarter (width and height swap). */
inline bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}
/** @p image (Format_RGB32) turned upright as @p orientation says. */
QImage upright(const QImage &image, int orientation);

/** While one of these lives, the large buffers a progressive JPEG needs are
 *  kept for the next picture instead of given back to the system after each:
 *  for a show, which decodes one photo after another. Given back when the
 *  last one goes. */
class KeepDecodingMemory
{
public:
    KeepDecodingMemory();
    ~KeepDecodingMemory();
    KeepDecodingMemory(const KeepDecodingMemory &) = delete;
    KeepDecodingMemory &operator=(const KeepDecodingMemory &) = delete;
};

/**
 * @brief Decodes the JPEG @p fileName at 1/@p denominator of its size (1, 2,
 * 4 or 8) and scales it with @p filter into @p rect of @p target, a row at a
 * time: the decoded picture is never held whole, only the few rows the
 * filter reads. A picture whose orientation tag turns or mirrors it is
 * decoded whole at that size instead, turned upright and then scaled:
 * @p rect is the upright picture's place.
 *
 * False, with @p target perhaps partly drawn, when the file is not a JPEG
 * this can decode (damaged, CMYK, unreadable); the caller then takes the
 * general image reader.
 */
bool drawScaled(const QString &fileName, int denominator, QImage &target, const QRect &rect,
                ResampleFilter filter);

} // namespace JpegReader
