/*
 * Checks that PictureFile::readInfo and isPicture work out a picture's type, width, height and bit
 * depth from its bytes. Samples come from two places: patterns encoded in memory through
 * QImageWriter, and headers built by hand with the little- and big-endian byte helpers. Each
 * sample carries the PictureInfo it must give. The samples are written to files whose names say
 * nothing, fed whole or cut short through an in-memory QBuffer, and backed up by random bytes
 * after known signatures. The reader must either refuse each input or answer exactly.
 */
#include <random>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include "ImagingFixtures.h"
#include "common/imaging/PictureInfo.h"

using fixtures::writeFile;
using Type = PictureInfo::Type;

namespace {

QImage pattern(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    // In Format_RGB32 the alpha of 200 is not kept, so rgb.png is expected at 24 bits, while the
    // ARGB32 variant gives rgba.png its 32.
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 5, 90, 200));
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    // Quality -1 keeps the writer's default; the WebP samples pass 80, or 100 for the one named
    // lossless.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A failed write is recorded as a test failure, but whatever bytes were written are still
    // returned.
    EXPECT_TRUE(writer.write(image)) << format << ": " << qPrintable(writer.errorString());
    return bytes;
}

/** @p image with a see-through corner, so that it is stored with alpha. */
QImage withHole(const QImage &image)
{
    // Converting to ARGB32 first means the zero alpha set below is kept instead of being forced
    // opaque. The integer halves make the hole the top-left quarter: 10 x 6 for a 20 x 12 picture.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height() / 2; ++y)
        for (int x = 0; x < out.width() / 2; ++x)
            out.setPixel(x, y, qRgba(0, 0, 0, 0));
    return out;
}

QByteArray twoBytes(int first, int second)
{
    // Each value is masked to its low byte, so callers may pass wider ints: twoBytes(0x1234, 0x12)
    // gives 0x34 0x12.
    QByteArray out;
    out += static_cast<char>(first & 0xFF);
    out += static_cast<char>(second & 0xFF);
    return out;
}

QByteArray le16(int v)
{
    // Low byte first: le16(300) gives 0x2C 0x01.
    return twoBytes(v, v >> 8);
}
QByteArray le32(qint32 v)
{
    // Masking each half lets a negative value come out in two's complement: le32(-7) gives F9 FF
    // FF FF, as the top-down BMP height needs.
    return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF);
}
QByteArray be16(int v)
{
    // High byte first, as in the big-endian TIFF and in JPEG segment lengths.
    return twoBytes(v >> 8, v);
}
QByteArray be32(quint32 v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

// 2 x 1 picture with a 4-colour global table.
QByteArray gifFile(int width, int height)
{
    QByteArray gif = "GIF89a" + le16(width) + le16(height);
    gif += char(0x81); // global table of 4 colours
    gif += char(0);
    gif += char(0);
    // The colour table holds four entries of three bytes, and the expected depth of 2 bits follows
    // from those four colours.
    gif += QByteArray(12, '\x40');
    // The trailer follows at once, with no image block, so the size can only be taken from the
    // screen descriptor.
    gif += ";";
    return gif;
}

// Top-down 24-bit BMP: negative height.
QByteArray topDownBmp(int width, int height)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const int stride = (width * 3 + 3) & ~3;
    // The pixels start at 54, just past the 14-byte file header and the 40-byte info header.
    QByteArray bmp = "BM" + le32(54 + stride * height) + le32(0) + le32(54);
    // The height is stored negated, and the reader must still report it as the positive 7.
    bmp += le32(40) + le32(width) + le32(-height) + le16(1) + le16(24) + le32(0) + le32(stride * height);
    bmp += le32(2835) + le32(2835) + le32(0) + le32(0);
    bmp += QByteArray(stride * height, '\x7f');
    return bmp;
}

// Big-endian TIFF whose directory sits after the pixel data and whose
// BitsPerSample values live outside the entry.
QByteArray bigEndianTiff(int width, int height)
{
    const QByteArray pixels(width * height * 3, '\x55');
    // For 6 x 4 the pixels take 72 bytes, so the BitsPerSample values sit at 80 and the directory
    // at 86, after the pixel data.
    const quint32 bitsAt = 8 + pixels.size();
    const quint32 ifdAt = bitsAt + 6;
    QByteArray tiff = "MM" + be16(42) + be32(ifdAt) + pixels + be16(8) + be16(8) + be16(8);
    // A SHORT in a big-endian entry fills the first two bytes of the four-byte value field, hence
    // the shifts by 16. Tag 258 has three SHORTs, six bytes, which do not fit the field, so its
    // value is the offset bitsAt instead.
    const struct
    {
        int tag, type;
        quint32 count, value;
    } entries[] = {
        {256, 4, 1, quint32(width)},        // LONG
        {257, 3, 1, quint32(height) << 16}, // SHORT, left-justified in the field
        {258, 3, 3, bitsAt},
        {262, 3, 1, 2u << 16},
        {273, 4, 1, 8},
        {277, 3, 1, 3u << 16},
    };
    // The entry count comes first, then 12 bytes per entry.
    tiff += be16(int(std::size(entries)));
    for (const auto &e : entries)
        tiff += be16(e.tag) + be16(e.type) + be32(e.count) + be32(e.value);
    // A next-directory offset of zero ends the chain.
    tiff += be32(0);
    return tiff;
}

// A JPEG with a large application block (and fill bytes) before its frame header.
QByteArray jpegWithBigExif(const QByteArray &jpeg)
{
    // A segment's length counts its own two bytes, hence 60000 + 2.
    QByteArray app1 = "\xFF\xE1" + be16(60000 + 2) + QByteArray(60000, '\xD8');
    // The fill bytes and the block are inserted right after the two-byte start marker, and the
    // expected info is the same as for the plain JPEG.
    return jpeg.left(2) + QByteArray("\xFF\xFF", 2) + app1 + jpeg.mid(2);
}

struct Sample
{
    const char *name;
    QByteArray bytes;
    PictureInfo expected;
};

std::vector<Sample> samples()
{
    // The JPEG is encoded once and reused for the exif.jpg variant. PCX depths are bits per plane
    // times planes: 8 x 3 = 24 and 1 x 4 = 4.
    const QByteArray jpeg = encoded(pattern(37, 21), "jpg");
    return {
        {"jpg", jpeg, {Type::Jpeg, 37, 21, 24}},
        {"exif.jpg", jpegWithBigExif(jpeg), {Type::Jpeg, 37, 21, 24}},
        {"grey.jpg",
         encoded(pattern(9, 4).convertToFormat(QImage::Format_Grayscale8), "jpg"),
         {Type::Jpeg, 9, 4, 8}},
        {"rgb.png", encoded(pattern(40, 30), "png"), {Type::Png, 40, 30, 24}},
        {"rgba.png", encoded(pattern(3, 50, QImage::Format_ARGB32), "png"), {Type::Png, 3, 50, 32}},
        {"bmp",
         encoded(pattern(13, 11).convertToFormat(QImage::Format_RGB888), "bmp"),
         {Type::Bmp, 13, 11, 24}},
        {"topdown.bmp", topDownBmp(5, 7), {Type::Bmp, 5, 7, 24}},
        {"gif", gifFile(300, 2), {Type::Gif, 300, 2, 2}},
        {"tif",
         encoded(pattern(17, 19).convertToFormat(QImage::Format_RGB888), "tiff"),
         {Type::Tiff, 17, 19, 24}},
        {"mm.tif", bigEndianTiff(6, 4), {Type::Tiff, 6, 4, 24}},
        {"pcx", fixtures::pcxHeader(8, 3, 640, 480, 640) + QByteArray(50, '\0'), {Type::Pcx, 640, 480, 24}},
        {"pcx4", fixtures::pcxHeader(1, 4, 33, 2, 5), {Type::Pcx, 33, 2, 4}},
        // The three kinds of WebP: lossy, lossless, and extended (here for its alpha).
        {"webp", encoded(pattern(41, 23), "webp", 80), {Type::WebP, 41, 23, 24}},
        {"lossless.webp", encoded(pattern(9, 300), "webp", 100), {Type::WebP, 9, 300, 24}},
        {"alpha.webp", encoded(withHole(pattern(20, 12)), "webp", 80), {Type::WebP, 20, 12, 32}},
    };
}

PictureInfo infoOf(const QByteArray &bytes)
{
    // Going through an in-memory buffer lets the truncation tests feed any prefix without writing
    // files.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PictureFile::readInfo(buffer);
}

} // namespace

TEST(PictureInfo, ReadsTypeSizeAndDepthOfEveryKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Every sample is written under a name that ends in .dat, so only the content can identify it.
    for (const Sample &s : samples()) {
        // Names carry no meaning: the content decides.
        const QString path = dir.filePath(QStringLiteral("picture-%1.dat").arg(QLatin1String(s.name)));
        writeFile(path, s.bytes);
        const PictureInfo info = PictureFile::readInfo(path);
        EXPECT_EQ(info.type, s.expected.type) << s.name;
        EXPECT_EQ(info.width, s.expected.width) << s.name;
        EXPECT_EQ(info.height, s.expected.height) << s.name;
        EXPECT_EQ(info.bitsPerPixel, s.expected.bitsPerPixel) << s.name;
        // Any sample whose info can be read must also count as a picture.
        EXPECT_TRUE(PictureFile::isPicture(path)) << s.name;
    }
}

TEST(PictureInfo, TruncatedFilesNeverGiveAWrongAnswer)
{
    for (const Sample &s : samples()) {
        // The step is 1 for the first 300 bytes and 997 after that (300, 1297, 2294, ...), which
        // keeps the 60 KB JPEG quick. The full length itself is never tried here.
        for (int length = 0; length < s.bytes.size(); length += (length < 300 ? 1 : 997)) {
            const PictureInfo info = infoOf(s.bytes.left(length));
            // Either not recognised, or exactly right (the header was complete).
            if (info.valid()) {
                // Only type and size are compared for cut files, not depth.
                EXPECT_EQ(info.type, s.expected.type) << s.name << " cut at " << length;
                EXPECT_EQ(info.width, s.expected.width) << s.name << " cut at " << length;
                EXPECT_EQ(info.height, s.expected.height) << s.name << " cut at " << length;
            }
        }
    }
}

TEST(PictureInfo, GarbageAndMissingFilesAreNotPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(PictureFile::readInfo(dir.filePath(QStringLiteral("missing.jpg"))).valid());
    // A folder that exists is still not a picture.
    EXPECT_FALSE(PictureFile::isPicture(dir.path())); // a folder

    const QString path = dir.filePath(QStringLiteral("junk.jpg"));
    writeFile(path, "This is a text file, not a picture.\n");
    EXPECT_EQ(PictureFile::readInfo(path).type, Type::Unknown);

    // Known magic numbers followed by noise: whatever is read must stay sane.
    std::mt19937 random(7);
    const QByteArray magics[] = {QByteArray("\xFF\xD8\xFF", 3),
                                 "GIF89a",
                                 "BM",
                                 "\x89PNG\r\n\x1a\n",
                                 QByteArray("II*\0", 4),
                                 QByteArray("MM\0*", 4),
                                 QByteArray("\x0A\x05\x01", 3)};
    for (const QByteArray &magic : magics) {
        for (int round = 0; round < 500; ++round) {
            QByteArray bytes = magic;
            // Up to 399 random bytes follow each signature, over 500 rounds per signature.
            const int size = int(random() % 400);
            for (int i = 0; i < size; ++i)
                bytes += static_cast<char>(random() & 0xFF);
            const PictureInfo info = infoOf(bytes);
            // Refusing the input is fine; an accepted answer must at least have positive
            // dimensions.
            if (info.valid()) {
                EXPECT_GT(info.width, 0);
                EXPECT_GT(info.height, 0);
            }
        }
    }
}
