#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

namespace mcl {

/**
 * @brief Rewrites the time code of every GOP header in an MPEG-1/2 video
 * packet so that it names output frame @p frame at @p rate (non-drop count,
 * the drop flag bit is kept). Packets we copy keep a consistent time line.
 */
void patchGopTimecode(uint8_t *data, int size, int64_t frame, AVRational rate);

/** The frame number a GOP header's time code names (for checks); -1 if none. */
int64_t readGopTimecode(const uint8_t *data, int size, AVRational rate);

} // namespace mcl
