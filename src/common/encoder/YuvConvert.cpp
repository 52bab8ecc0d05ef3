#include "common/encoder/YuvConvert.h"

#include <cstddef>

namespace mcl {
namespace {

// Plain loops the compiler turns into vector code; AVX2 where the CPU has it.
// The clones' resolver runs while the program is being loaded, before
// ThreadSanitizer's runtime is ready, so a TSan build keeps the plain loops.
#if defined(__SANITIZE_THREAD__)
#define MCL_VECTOR_CLONES
#else
#define MCL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

/** One row of luma. */
MCL_VECTOR_CLONES void lumaRow(const uint32_t *src, uint8_t *dst, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint32_t p = src[x];
        dst[x] = uint8_t(
            (66 * ((p >> 16) & 0xFF) + 129 * ((p >> 8) & 0xFF) + 25 * (p & 0xFF) + 128 + (16 << 8)) >> 8);
    }
}

} // namespace

MCL_VECTOR_CLONES void rgb32ToYuv420(const uint8_t *rgb, int rgbStride, int width, int height, uint8_t *y,
                                     int yStride, uint8_t *u, int uStride, uint8_t *v, int vStride)
{
    for (int row = 0; row + 1 < height; row += 2) {
        const auto *top = reinterpret_cast<const uint32_t *>(rgb + std::size_t(row) * std::size_t(rgbStride));
        const auto *bottom =
            reinterpret_cast<const uint32_t *>(rgb + std::size_t(row + 1) * std::size_t(rgbStride));
        lumaRow(top, y + std::size_t(row) * std::size_t(yStride), width);
        lumaRow(bottom, y + std::size_t(row + 1) * std::size_t(yStride), width);
        uint8_t *uRow = u + std::size_t(row / 2) * std::size_t(uStride);
        uint8_t *vRow = v + std::size_t(row / 2) * std::size_t(vStride);
        for (int x = 0; x < width / 2; ++x) {
            const uint32_t p0 = top[2 * x];
            const uint32_t p1 = top[2 * x + 1];
            const uint32_t p2 = bottom[2 * x];
            const uint32_t p3 = bottom[2 * x + 1];
            // Sum the two rows first: the byte lanes of each sum stay below 512.
            const uint32_t rb = (p0 & 0xFF00FF) + (p1 & 0xFF00FF) + (p2 & 0xFF00FF) + (p3 & 0xFF00FF);
            const uint32_t gg =
                ((p0 >> 8) & 0xFF) + ((p1 >> 8) & 0xFF) + ((p2 >> 8) & 0xFF) + ((p3 >> 8) & 0xFF);
            const int r = int(rb >> 16);
            const int g = int(gg);
            const int b = int(rb & 0xFFFF);
            uRow[x] = uint8_t(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
            vRow[x] = uint8_t(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
        }
    }
}

} // namespace mcl
