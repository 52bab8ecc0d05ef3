#include "common/encoder/MpegRepeat.h"

namespace mcl {
namespace {

constexpr uint8_t PictureStartCode = 0x00;
constexpr uint8_t ExtensionStartCode = 0xB5;
constexpr int PictureCodingExtension = 8;

/** Offset of the next start code prefix (00 00 01) at or after @p from; -1 if none. */
int nextStartCode(const uint8_t *data, int size, int from)
{
    for (int i = from; i + 3 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    return -1;
}

bool isSliceCode(uint8_t code)
{
    return code >= 0x01 && code <= 0xAF;
}

class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t> &out) : m_out(out) {}
    void put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = uint8_t(m_byte << 1 | ((value >> i) & 1));
            if (++m_used == 8) {
                m_out.push_back(m_byte);
                m_byte = 0;
                m_used = 0;
            }
        }
    }
    /** Pads with zero bits to a byte boundary, as before every start code. */
    void align()
    {
        if (m_used > 0)
            put(0, 8 - m_used);
    }
    void startCode(uint8_t code)
    {
        align();
        m_out.insert(m_out.end(), {0, 0, 1, code});
    }

private:
    std::vector<uint8_t> &m_out;
    uint8_t m_byte = 0;
    int m_used = 0;
};

} // namespace

int readTemporalReference(const uint8_t *data, int size)
{
    for (int at = nextStartCode(data, size, 0); at >= 0; at = nextStartCode(data, size, at + 3)) {
        if (data[at + 3] == PictureStartCode)
            return at + 5 < size ? (data[at + 4] << 2 | data[at + 5] >> 6) : -1;
    }
    return -1;
}

std::vector<uint8_t> repeatPicture(const uint8_t *intra, int size, int width, int height,
                                   int temporalReference)
{
    std::vector<uint8_t> out;
    if (!intra || width <= 0 || height <= 0 || temporalReference < 0)
        return out;
    int picture = -1;
    int slices = -1;
    for (int at = nextStartCode(intra, size, 0); at >= 0; at = nextStartCode(intra, size, at + 3)) {
        const uint8_t code = intra[at + 3];
        if (picture < 0 && code == PictureStartCode)
            picture = at;
        else if (picture >= 0 && isSliceCode(code)) {
            slices = at;
            break;
        }
    }
    if (picture < 0 || slices < 0)
        return out;

    // The extensions and user data after the picture header are kept; the
    // picture coding extension gets forward motion codes, which a P picture needs.
    const int extensions = nextStartCode(intra, size, picture + 4);
    std::vector<uint8_t> tail(intra + extensions, intra + slices);
    bool mpeg2 = false;
    bool framePrediction = true;
    for (int at = nextStartCode(tail.data(), int(tail.size()), 0); at >= 0;
         at = nextStartCode(tail.data(), int(tail.size()), at + 3)) {
        if (tail[at + 3] != ExtensionStartCode || at + 8 >= int(tail.size()) ||
            (tail[at + 4] >> 4) != PictureCodingExtension)
            continue;
        uint8_t *ext = &tail[at + 4];
        if ((ext[2] & 0x03) != 3)
            return out; // field pictures are not repeated this way
        mpeg2 = true;
        framePrediction = (ext[3] >> 6) & 1;
        ext[0] = uint8_t((ext[0] & 0xF0) | 0x1);  // f_code[0][0] = 1
        ext[1] = uint8_t(0x10 | 0xF);             // f_code[0][1] = 1, f_code[1][0] unused
        ext[2] = uint8_t(0xF0 | (ext[2] & 0x0F)); // f_code[1][1] unused
    }

    BitWriter bits(out);
    bits.startCode(PictureStartCode);
    bits.put(uint32_t(temporalReference) & 0x3FF, 10);
    bits.put(2, 3);       // P picture
    bits.put(0xFFFF, 16); // vbv_delay: variable rate
    bits.put(0, 1);       // full_pel_forward_vector
    bits.put(mpeg2 ? 7 : 1, 3);
    bits.put(0, 1); // extra_bit_picture
    bits.align();
    out.insert(out.end(), tail.begin(), tail.end());

    const int columns = (width + 15) / 16;
    const int rows = (height + 15) / 16;
    for (int row = 0; row < rows; ++row) {
        bits.startCode(uint8_t(row + 1));
        bits.put(1, 5); // quantiser scale: unused, nothing is coded
        bits.put(0, 1); // extra_bit_slice
        for (int column = 0; column < columns; ++column) {
            // Every macroblock: address increment 1, "motion compensated, not
            // coded", zero motion. Skipped macroblocks would be shorter, but the
            // first and last of a slice must be sent anyway.
            bits.put(1, 1);
            bits.put(1, 3);
            if (mpeg2 && !framePrediction)
                bits.put(2, 2); // frame motion type: frame
            bits.put(1, 1);     // horizontal motion code 0
            bits.put(1, 1);     // vertical motion code 0
        }
    }
    bits.align();
    return out;
}

} // namespace mcl
