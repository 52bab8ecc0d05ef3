#pragma once

#include <cstdint>

namespace mcl {

/**
 * @brief Converts 32-bit xRGB pixels (QImage::Format_RGB32) to planar
 * YUV 4:2:0 with BT.601 studio-range coefficients; chroma is the mean of each
 * 2x2 block. Width and height must be even. Several times faster than the
 * generic scaler for this one job, which matters on every encoded frame.
 */
void rgb32ToYuv420(const uint8_t *rgb, int rgbStride, int width, int height, uint8_t *y, int yStride,
                   uint8_t *u, int uStride, uint8_t *v, int vStride);

} // namespace mcl
