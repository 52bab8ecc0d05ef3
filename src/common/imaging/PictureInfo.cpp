/*
 * Reads a picture file's kind, width, height and bits per pixel from its header, without decoding
 * the picture. readInfo opens the file, refusing special files, and sniffs up to its first 128
 * bytes for a signature, then hands off to one format parser. GIF, BMP, PNG, WebP and PCX parse
 * from those bytes alone. JPEG and TIFF seek through the file with HeaderReader, which reads only
 * the ranges asked for and refuses reads past the end; HEIF gets the device itself. A result
 * counts only when its parser succeeded and the size is positive; otherwise an empty PictureInfo
 * is returned.
 */
#include "common/imaging/PictureInfo.h"

#include <cstdint>

#include <QFile>

#include "common/imaging/HeifReader.h"
#include "common/imaging/PcxReader.h"
#include "common/platform/RegularFile.h"

namespace {

// Random access over the file that reads only the bytes asked for.
class HeaderReader
{
public:
    // Holds the device by reference, so the device must stay open and outlive the reader.
    explicit HeaderReader(QIODevice &device) : m_file(device) {}

    /** Fills @p out with @p size bytes at @p offset; false past the end. */
    bool read(qint64 offset, qint64 size, QByteArray *out)
    {
        // offset + size is checked against the device size before seeking, so a bogus offset taken
        // from a header fails here instead of reading short.
        if (offset < 0 || size < 0 || offset + size > m_file.size() || !m_file.seek(offset))
            return false;
        *out = m_file.read(size);
        return out->size() == size;
    }

    qint64 size() const { return m_file.size(); }

private:
    QIODevice &m_file;
};

const uchar *u(const QByteArray &bytes)
{
    return reinterpret_cast<const uchar *>(bytes.constData());
}

quint32 be16(const uchar *p)
{
    return (p[0] << 8) | p[1];
}
quint32 le16(const uchar *p)
{
    return p[0] | (p[1] << 8);
}
quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
quint32 le32(const uchar *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
}

bool readJpeg(HeaderReader &reader, PictureInfo *info)
{
    // Segments start after the two-byte start-of-image marker.
    qint64 pos = 2;
    QByteArray bytes;
    // Walk the segments up to the frame header; a big EXIF block is skipped, not read.
    // A damaged file full of fill bytes or tiny segments gives up after a while.
    for (int step = 0; step < 100000 && reader.read(pos, 2, &bytes); ++step) {
        if (u(bytes)[0] != 0xFF)
            return false;
        const uchar marker = u(bytes)[1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        pos += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length field
        if (marker == 0xD9 || marker == 0xDA)
            return false; // image data or end before any frame header
        if (!reader.read(pos, 2, &bytes))
            return false;
        // The length counts its own two bytes, so a value below 2 means damage; the next segment
        // starts at pos + length.
        const quint32 length = be16(u(bytes));
        if (length < 2)
            return false;
        // Frame headers are C0..CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // conditioning).
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (length < 8 || !reader.read(pos + 2, 6, &bytes))
                return false;
            const uchar *p = u(bytes);
            info->type = PictureInfo::Type::Jpeg;
            // After the length come precision, height, width and component count; bits per pixel
            // is precision times components, e.g. 8 × 3 = 24.
            info->height = static_cast<int>(be16(p + 1));
            info->width = static_cast<int>(be16(p + 3));
            info->bitsPerPixel = p[0] * p[5];
            return true;
        }
        pos += length;
    }
    return false;
}

bool readGif(const QByteArray &head, PictureInfo *info)
{
    if (head.size() < 13)
        return false;
    const uchar *p = u(head);
    // The screen descriptor follows the six-byte signature: width, height, then the packed flags.
    // For example, packed 0xF7 has a global table of 2^(7+1) colours, giving 8 bits.
    const uchar packed = p[10];
    info->type = PictureInfo::Type::Gif;
    info->width = static_cast<int>(le16(p + 6));
    info->height = static_cast<int>(le16(p + 8));
    // Global colour table size when there is one, else the colour resolution.
    info->bitsPerPixel = (packed & 0x80) ? (packed & 0x07) + 1 : ((packed >> 4) & 0x07) + 1;
    return true;
}

bool readBmp(const QByteArray &head, PictureInfo *info)
{
    if (head.size() < 26)
        return false;
    const uchar *p = u(head);
    // The DIB header follows the 14-byte file header; its size tells which variant it is.
    const quint32 dibSize = le32(p + 14);
    if (dibSize == 12) { // OS/2 core header: 16-bit sizes
        info->width = static_cast<int>(le16(p + 18));
        info->height = static_cast<int>(le16(p + 20));
        info->bitsPerPixel = static_cast<int>(le16(p + 24));
    } else if (dibSize >= 40 && head.size() >= 30) {
        const auto width = static_cast<qint32>(le32(p + 18));
        const auto height = static_cast<qint32>(le32(p + 22));
        // INT32_MIN is refused because negating it overflows.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return false;
        info->width = width;
        info->height = height < 0 ? -height : height; // negative: stored top-down
        info->bitsPerPixel = static_cast<int>(le16(p + 28));
    } else {
        return false;
    }
    info->type = PictureInfo::Type::Bmp;
    return true;
}

bool readPng(const QByteArray &head, PictureInfo *info)
{
    // IHDR must be the first chunk, straight after the eight-byte signature and its length field.
    // Width and height follow as big-endian 32-bit values, then the bit depth at 24 and the colour
    // type at 25.
    if (head.size() < 26 || head.mid(12, 4) != "IHDR")
        return false;
    const uchar *p = u(head);
    const quint32 width = be32(p + 16);
    const quint32 height = be32(p + 20);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    int channels = 0;
    switch (p[25]) {
    case 0:
        channels = 1;
        break; // grey
    case 2:
        channels = 3;
        break; // RGB
    case 3:
        channels = 1;
        break; // palette
    case 4:
        channels = 2;
        break; // grey + alpha
    case 6:
        channels = 4;
        break; // RGBA
    default:
        return false;
    }
    info->type = PictureInfo::Type::Png;
    info->width = static_cast<int>(width);
    info->height = static_cast<int>(height);
    // Bit depth times channels: 16-bit RGBA gives 64, an 8-bit palette gives 8.
    info->bitsPerPixel = p[24] * channels;
    return true;
}

bool readTiff(HeaderReader &reader, bool bigEndian, PictureInfo *info)
{
    const auto get16 = [bigEndian](const uchar *p) { return bigEndian ? be16(p) : le16(p); };
    const auto get32 = [bigEndian](const uchar *p) { return bigEndian ? be32(p) : le32(p); };
    QByteArray bytes;
    if (!reader.read(4, 4, &bytes))
        return false;
    // Bytes 4..7 give the first IFD's offset in the file's byte order. An IFD is a two-byte entry
    // count followed by 12-byte entries, all read at once below.
    const qint64 ifd = get32(u(bytes));
    if (!reader.read(ifd, 2, &bytes))
        return false;
    const int entries = static_cast<int>(get16(u(bytes)));
    if (entries == 0 || !reader.read(ifd + 2, qint64(entries) * 12, &bytes))
        return false;

    quint32 width = 0;
    quint32 height = 0;
    quint32 bitsPerSample = 1; // the format's default
    quint32 samples = 1;
    for (int i = 0; i < entries; ++i) {
        const uchar *e = u(bytes) + i * 12;
        const quint32 tag = get16(e);
        const quint32 type = get16(e + 2);
        const quint32 count = get32(e + 4);
        // SHORT (3) values sit in the first half of the value field, LONG (4) fill it.
        auto inlineValue = [&]() -> quint32 { return type == 3 ? get16(e + 8) : get32(e + 8); };
        switch (tag) {
        // Tags 256 and 257 are image width and length, 277 is samples per pixel and 258 is bits
        // per sample.
        case 256:
            width = inlineValue();
            break;
        case 257:
            height = inlineValue();
            break;
        case 277:
            samples = inlineValue();
            break;
        case 258:
            if (type == 3 && count > 2) {
                // Several samples' sizes do not fit inline: read the first one.
                QByteArray value;
                if (!reader.read(get32(e + 8), 2, &value))
                    return false;
                bitsPerSample = get16(u(value));
            } else {
                bitsPerSample = inlineValue();
            }
            break;
        default:
            break;
        }
    }
    // The caps keep the product and the int casts in range: at most 64 × 64 = 4096 bits per pixel.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || samples > 64 ||
        bitsPerSample > 64)
        return false;
    info->type = PictureInfo::Type::Tiff;
    info->width = static_cast<int>(width);
    info->height = static_cast<int>(height);
    info->bitsPerPixel = static_cast<int>(bitsPerSample * samples);
    return true;
}

/** The first chunk of a WebP file: plain lossy, lossless or extended. */
bool readWebP(const QByteArray &head, PictureInfo *info)
{
    if (head.size() < 30)
        return false;
    const uchar *p = u(head);
    const QByteArray chunk = head.mid(12, 4);
    // Chunk data starts at 20, after the 12-byte RIFF header and the chunk's tag and size.
    const uchar *d = p + 20;
    int width = 0, height = 0;
    bool alpha = false;
    if (chunk == "VP8 ") {
        // A lossy key frame has three frame-tag bytes, then the start code 9D 01 2A, then width
        // and height whose top two bits are scale, so 14 bits are kept.
        if (d[3] != 0x9D || d[4] != 0x01 || d[5] != 0x2A)
            return false;
        width = int(le16(d + 6) & 0x3FFF);
        height = int(le16(d + 8) & 0x3FFF);
    } else if (chunk == "VP8L") {
        // Lossless data starts with signature 0x2F, then 14-bit width − 1 and height − 1 and an
        // alpha bit at 28: low bits 639 give a width of 640.
        if (d[0] != 0x2F)
            return false;
        const quint32 bits = le32(d + 1);
        width = int(bits & 0x3FFF) + 1;
        height = int((bits >> 14) & 0x3FFF) + 1;
        alpha = (bits >> 28) & 1;
    } else if (chunk == "VP8X") {
        // Extended: a flags byte whose 0x10 bit marks alpha, three reserved bytes, then 24-bit
        // canvas width − 1 and height − 1.
        alpha = d[0] & 0x10;
        width = int(d[4] | (d[5] << 8) | (d[6] << 16)) + 1;
        height = int(d[7] | (d[8] << 8) | (d[9] << 16)) + 1;
    } else {
        return false;
    }
    *info = {PictureInfo::Type::WebP, width, height, alpha ? 32 : 24};
    return true;
}

} // namespace

namespace PictureFile {

PictureInfo readInfo(const QString &fileName)
{
    // A FIFO would wait for a writer for ever.
    if (RegularFile::isSpecial(fileName))
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readInfo(file);
}

PictureInfo readInfo(QIODevice &device)
{
    // Sequential devices are refused because the parsers seek back and forth.
    if (!device.isReadable() || device.isSequential())
        return {};
    HeaderReader reader(device);
    QByteArray head;
    // A file shorter than 128 bytes is read whole; under four bytes there is nothing to match.
    reader.read(0, std::min<qint64>(128, device.size()), &head);
    if (head.size() < 4)
        return {};
    const uchar *p = u(head);

    PictureInfo info;
    bool ok = false;
    // Signatures are tried in order; PCX's single 0x0A byte is the weakest test, so it comes last.
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        ok = readJpeg(reader, &info);
    else if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        ok = readGif(head, &info);
    else if (head.startsWith("BM"))
        ok = readBmp(head, &info);
    else if (head.startsWith("\x89PNG\r\n\x1a\n"))
        ok = readPng(head, &info);
    else if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        ok = readWebP(head, &info);
    else if (HeifReader::looksLikeHeif(head)) {
        bool alpha = false;
        info.type = PictureInfo::Type::Heif;
        // HEIF is read from the device itself, not through HeaderReader.
        ok = HeifReader::readSize(device, &info.width, &info.height, &alpha);
        info.bitsPerPixel = alpha ? 32 : 24;
    } else if (head.startsWith("II*") && p[3] == 0)
        ok = readTiff(reader, false, &info);
    else if (head.startsWith("MM") && p[2] == 0 && p[3] == 42)
        ok = readTiff(reader, true, &info);
    else if (p[0] == 0x0A) {
        int width = 0, height = 0, bits = 0;
        // readHeader needs the full 128-byte header, so a PCX file shorter than that fails here.
        ok = PcxReader::readHeader(head, &width, &height, &bits);
        info = {PictureInfo::Type::Pcx, width, height, bits};
    }
    // valid() also catches parsers that succeeded with a zero size, such as a VP8 frame whose
    // 14-bit width is 0.
    if (!ok || !info.valid())
        return {};
    return info;
}

bool isPicture(const QString &fileName)
{
    return readInfo(fileName).valid();
}

} // namespace PictureFile
