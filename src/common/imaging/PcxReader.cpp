/*
 * Decodes ZSoft PCX data held in memory into a Format_RGB32 QImage, and reports its size from the
 * header. parseHeader checks the fixed 128-byte header, and both readHeader and decode start from
 * it. decode checks for a supported plane layout and bounds the unpacked size by the file's
 * length. It then unpacks the RLE or raw stream into one buffer of bytesPerLine × planes bytes per
 * row, builds a palette (trailing 256-colour block, grey ramp, black/white, or 16 header colours)
 * and turns each row into pixels.
 */
#include "common/imaging/PcxReader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kHeaderSize = 128;
constexpr int kPaletteTailSize = 769; // 0x0C marker + 256 RGB triples

// Fields read from the header; the sizes come from an inclusive window, so bounds 0..9 give 10.
struct Header
{
    int bitsPerPlane = 0;
    int planes = 0;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    bool rle = false;
};

int le16(const uchar *p)
{
    return p[0] | (p[1] << 8);
}

bool parseHeader(const QByteArray &data, Header *header)
{
    if (data.size() < kHeaderSize)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    // Byte 0 must be the PCX mark 0x0A, byte 1 a version up to 5, and byte 2 the encoding (0 raw,
    // 1 RLE); anything else is refused.
    if (p[0] != 0x0A || p[1] > 5 || p[2] > 1)
        return false;
    Header h;
    h.rle = p[2] == 1;
    h.bitsPerPlane = p[3];
    h.planes = p[65];
    // Inclusive bounds: Xmin 0 and Xmax 639 give a width of 640; a max below its min gives zero or
    // less, which is refused below.
    h.width = le16(p + 8) - le16(p + 4) + 1;
    h.height = le16(p + 10) - le16(p + 6) + 1;
    h.bytesPerLine = le16(p + 66);
    if (h.width <= 0 || h.height <= 0 || h.planes < 1 || h.planes > 4)
        return false;
    if (h.bitsPerPlane != 1 && h.bitsPerPlane != 2 && h.bitsPerPlane != 4 && h.bitsPerPlane != 8)
        return false;
    // Each plane's line must hold the whole width; extra bytes are padding.
    if (static_cast<qint64>(h.bytesPerLine) * 8 < static_cast<qint64>(h.width) * h.bitsPerPlane)
        return false;
    *header = h;
    return true;
}

} // namespace

namespace PcxReader {

bool readHeader(const QByteArray &data, int *width, int *height, int *bitsPerPixel)
{
    Header h;
    if (!parseHeader(data, &h))
        return false;
    if (width)
        *width = h.width;
    if (height)
        *height = h.height;
    if (bitsPerPixel)
        *bitsPerPixel = h.bitsPerPlane * h.planes;
    return true;
}

QImage decode(const QByteArray &data)
{
    Header h;
    if (!parseHeader(data, &h))
        return QImage();
    const int bpp = h.bitsPerPlane * h.planes;
    // Only these layouts are decoded: 1-bit mono, 16 colours as one 4-bit plane or four 1-bit
    // planes, 256 colours, and 24 bits as three 8-bit planes. A 2-bit plane passes parseHeader but
    // gives a null image here.
    const bool supported = (h.bitsPerPlane == 1 && (h.planes == 1 || h.planes == 4)) ||
                           (h.bitsPerPlane == 4 && h.planes == 1) ||
                           (h.bitsPerPlane == 8 && (h.planes == 1 || h.planes == 3));
    if (!supported)
        return QImage();

    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    qsizetype end = data.size();
    // An 8-bit file may end with 0x0C and 768 palette bytes. The file must be at least header plus
    // tail long, so that the marker is never looked for inside the header.
    const bool tailPalette = bpp == 8 && data.size() >= kHeaderSize + kPaletteTailSize &&
                             bytes[data.size() - kPaletteTailSize] == 0x0C;
    if (tailPalette)
        end -= kPaletteTailSize; // the palette is not picture data

    // A row holds every plane's line back to back: three planes with bytesPerLine 640 take 1920
    // bytes.
    const qint64 lineBytes = static_cast<qint64>(h.bytesPerLine) * h.planes;
    const qint64 total = lineBytes * h.height;
    // Refuse what cannot be a real picture before allocating for it: RLE packs
    // at most 63 bytes into two.
    const qint64 available = end - kHeaderSize;
    // The factor 32 rounds 63/2 up, so 1000 available RLE bytes allow at most 32000 output bytes;
    // anything over 2 GiB is refused as well.
    if (total > available * (h.rle ? 32 : 1) || total > (qint64(1) << 31))
        return QImage();

    // Runs may cross line ends, so the stream is unpacked as a whole; a short
    // file leaves the rest black.
    std::vector<uchar> raw(static_cast<size_t>(total), 0);
    qsizetype in = kHeaderSize;
    size_t out = 0;
    if (h.rle) {
        while (out < raw.size() && in < end) {
            uchar value = bytes[in++];
            size_t count = 1;
            // A byte with both top bits set is a run: its low six bits give the count (0..63,
            // where 0 writes nothing) and the next byte gives the value. Any other byte is one
            // literal byte.
            if ((value & 0xC0) == 0xC0) {
                count = value & 0x3F;
                // A run marker as the last byte has no value to repeat, so decoding stops.
                if (in >= end)
                    break;
                value = bytes[in++];
            }
            // Clip the run so it never writes past the buffer; the rest of a longer run is
            // dropped.
            count = std::min(count, raw.size() - out);
            std::fill_n(raw.begin() + out, count, value);
            out += count;
        }
    } else {
        // Raw data is copied as far as the file reaches; a short file leaves the rest zero.
        const size_t count = std::min<size_t>(raw.size(), static_cast<size_t>(end - in));
        std::copy_n(bytes + in, count, raw.begin());
    }

    // Entries left unset are never read: each layout only looks up indices that are filled below.
    QRgb palette[256];
    if (bpp == 8) {
        for (int i = 0; i < 256; ++i) {
            if (tailPalette) {
                const uchar *c = bytes + data.size() - kPaletteTailSize + 1 + 3 * i;
                palette[i] = qRgb(c[0], c[1], c[2]);
            } else {
                palette[i] = qRgb(i, i, i); // no palette stored: grey levels
            }
        }
    } else if (bpp == 1) {
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
    } else if (bpp == 4) {
        for (int i = 0; i < 16; ++i) {
            // The 16-colour palette sits in the header at byte 16, three bytes per entry.
            const uchar *c = bytes + 16 + 3 * i;
            palette[i] = qRgb(c[0], c[1], c[2]);
        }
    }

    QImage image(h.width, h.height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < h.height; ++y) {
        const uchar *line = raw.data() + y * lineBytes;
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int bpl = h.bytesPerLine;
        for (int x = 0; x < h.width; ++x) {
            QRgb pixel = 0;
            // Three planes hold the red, green and blue lines in that order, each bytesPerLine
            // apart.
            if (h.planes == 3) {
                pixel = qRgb(line[x], line[bpl + x], line[2 * bpl + x]);
            } else if (bpp == 8) {
                pixel = palette[line[x]];
            } else if (h.bitsPerPlane == 4) {
                const uchar b = line[x / 2];
                // Two pixels per byte, high nibble first: x = 5 takes the low nibble of byte 2.
                pixel = palette[(x & 1) ? (b & 0x0F) : (b >> 4)];
            } else if (h.planes == 4) {
                const int shift = 7 - (x & 7);
                int index = 0;
                // Each plane gives one bit of the index, plane 0 the lowest: bits 1, 0, 1, 1 from
                // planes 0..3 give index 13.
                for (int plane = 0; plane < 4; ++plane)
                    index |= ((line[plane * bpl + x / 8] >> shift) & 1) << plane;
                pixel = palette[index];
            } else {
                // One bit per pixel, most significant bit first: x = 10 reads bit 5 of byte 1.
                pixel = palette[(line[x / 8] >> (7 - (x & 7))) & 1];
            }
            dst[x] = pixel;
        }
    }
    return image;
}

} // namespace PcxReader
