#include "common/encoder/MpegTimecode.h"

namespace mcl {
namespace {

constexpr uint8_t GopStartCode = 0xB8;
constexpr uint8_t PictureStartCode = 0x00;

int framesPerSecond(AVRational rate)
{
    const int fps = (rate.num + rate.den / 2) / rate.den;
    return fps > 0 ? fps : 25;
}

/** Offset of the first GOP start code payload at or after @p from, -1 if none.
 *  A GOP header comes before its picture's header, so the search ends there
 *  instead of running through the coded picture. */
int findGop(const uint8_t *data, int size, int from)
{
    for (int i = from; i + 7 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (data[i + 3] == GopStartCode)
            return i + 4;
        if (data[i + 3] == PictureStartCode)
            return -1;
    }
    return -1;
}

} // namespace

void patchGopTimecode(uint8_t *data, int size, int64_t frame, AVRational rate)
{
    if (!data || frame < 0)
        return;
    const int fps = framesPerSecond(rate);
    const uint32_t hours = uint32_t((frame / (int64_t(fps) * 3600)) % 24);
    const uint32_t minutes = uint32_t((frame / (int64_t(fps) * 60)) % 60);
    const uint32_t seconds = uint32_t((frame / fps) % 60);
    const uint32_t pictures = uint32_t(frame % fps);
    // drop_frame(1) hours(5) minutes(6) marker(1) seconds(6) pictures(6) closed_gop(1) broken_link(1)
    const uint32_t code = (hours << 26) | (minutes << 20) | (1u << 19) | (seconds << 13) | (pictures << 7);
    for (int at = findGop(data, size, 0); at >= 0; at = findGop(data, size, at)) {
        uint32_t word = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                        uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
        const uint32_t keep = word & 0x8000007Fu; // drop flag, closed_gop, broken_link, padding
        word = keep | code;
        data[at] = uint8_t(word >> 24);
        data[at + 1] = uint8_t(word >> 16);
        data[at + 2] = uint8_t(word >> 8);
        data[at + 3] = uint8_t(word);
    }
}

int64_t readGopTimecode(const uint8_t *data, int size, AVRational rate)
{
    const int at = data ? findGop(data, size, 0) : -1;
    if (at < 0)
        return -1;
    const uint32_t word = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                          uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    const int64_t fps = framesPerSecond(rate);
    const int64_t hours = (word >> 26) & 0x1F;
    const int64_t minutes = (word >> 20) & 0x3F;
    const int64_t seconds = (word >> 13) & 0x3F;
    const int64_t pictures = (word >> 7) & 0x3F;
    return ((hours * 60 + minutes) * 60 + seconds) * fps + pictures;
}

} // namespace mcl
