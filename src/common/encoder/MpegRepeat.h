#pragma once

#include <cstdint>
#include <vector>

namespace mcl {

/**
 * @brief Builds a picture that shows the previous one again: an MPEG-1/2 P
 * picture whose macroblocks all predict with zero motion and code nothing, so
 * it decodes to exactly its reference. Encoding a held still's later frames
 * this way costs nothing, and the result is still plain syntax every decoder
 * and player reads.
 *
 * @p intra is a coded frame picture of the same stream (its picture header and
 * extensions are the template); @p width and @p height are the coded size.
 * Empty when @p intra has no frame picture header to follow.
 */
std::vector<uint8_t> repeatPicture(const uint8_t *intra, int size, int width, int height,
                                   int temporalReference);

/** The temporal reference of the first picture header in @p data; -1 if none. */
int readTemporalReference(const uint8_t *data, int size);

} // namespace mcl
