#pragma once

#include <QImage>
#include <QString>

extern "C" {
#include <libavutil/frame.h>
}

namespace media {

/**
 * @brief A decoded picture as an image of the same size (RGB888, or RGB32
 * when asked), scaled with @p scaleFlags (SWS_BICUBIC and the like).
 *
 * The scaler writes whole blocks of pixels and may run past the end of a
 * line that is not a multiple of its block width, so it scales into a
 * padded buffer of its own and the rows are then copied into the image:
 * no scaler ever writes into an image's buffer. Null with @p error set
 * when the frame cannot be converted.
 */
QImage frameToImage(const AVFrame *frame, QString *error = nullptr,
                    QImage::Format format = QImage::Format_RGB888, int scaleFlags = 4 /* SWS_BICUBIC */);

} // namespace media
