#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ImagingFixtures.h"
#include "common/imaging/ImageFile.h"
#include "common/imaging/PcxReader.h"

using fixtures::pcxHeader;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// 8-bit, 3 x 2, two bytes of padding per line, palette at the end.
QByteArray eightBitPcx()
{
    QByteArray data = pcxHeader(8, 1, 3, 2, 4);
    // Line 1: 5 5 200 | pad 0.  200 has the top bits set, so it must come as a run of one.
    // Line 2: 7 7 7 | pad 7 -- written as one run of four.
    data += bytes({0xC2, 5, 0xC1, 200, 0});
    data += bytes({0xC4, 7});
    data += char(0x0C);
    for (int i = 0; i < 256; ++i)
        data += bytes({i, 255 - i, i / 2});
    return data;
}

// 24-bit, 2 x 2, three planes per line; runs cross plane borders.
QByteArray twentyFourBitPcx()
{
    QByteArray data = pcxHeader(8, 3, 2, 2, 2);
    // Line 1: R = 255 0, G = 0 255, B = 0 0  -> red, green
    data += bytes({0xC1, 255, 0xC2, 0, 0xC1, 255, 0xC2, 0});
    // Line 2: R = 0 10, G = 0 20, B = 255 30 -> blue, (10, 20, 30)
    data += bytes({0, 10, 0, 20, 0xC1, 255, 30});
    return data;
}

} // namespace

TEST(PcxReader, DecodesEightBitRlePictureWithItsPalette)
{
    const QByteArray data = eightBitPcx();
    int width = 0, height = 0, bits = 0;
    ASSERT_TRUE(PcxReader::readHeader(data, &width, &height, &bits));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(bits, 8);

    const QImage image = PcxReader::decode(data);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    const auto colour = [](int i) { return qRgb(i, 255 - i, i / 2); };
    EXPECT_EQ(image.pixel(0, 0), colour(5));
    EXPECT_EQ(image.pixel(1, 0), colour(5));
    EXPECT_EQ(image.pixel(2, 0), colour(200));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(image.pixel(x, 1), colour(7)) << x;
}

TEST(PcxReader, DecodesTwentyFourBitPlanes)
{
    const QImage image = PcxReader::decode(twentyFourBitPcx());
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(10, 20, 30));
}

TEST(PcxReader, DecodesOneAndFourBitPictures)
{
    QByteArray palette;
    for (int i = 0; i < 16; ++i)
        palette += bytes({i * 16, 100, 255 - i});
    const auto entry = [](int i) { return qRgb(i * 16, 100, 255 - i); };

    const struct
    {
        const char *name;
        QByteArray data;
        std::vector<QRgb> row;
    } cases[] = {
        // 1 bit: 1010 0101, set bits white
        {"mono",
         pcxHeader(1, 1, 8, 1, 1) + bytes({0xA5}),
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        // 4 planes of 1 bit, odd bytes per line: pixel 0 = 1|4, pixel 1 = 2|4
        {"planar",
         pcxHeader(1, 4, 2, 1, 1, true, palette) + bytes({0x80, 0x40, 0xC1, 0xC0, 0x00}),
         {entry(5), entry(6)}},
        // 1 plane of 4 bits, uncompressed
        {"nibbles",
         pcxHeader(4, 1, 3, 1, 2, false, palette) + bytes({0x1F, 0x30}),
         {entry(1), entry(15), entry(3)}},
    };
    for (const auto &c : cases) {
        const QImage image = PcxReader::decode(c.data);
        ASSERT_FALSE(image.isNull()) << c.name;
        ASSERT_EQ(image.width(), int(c.row.size())) << c.name;
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(image.pixel(x, 0), c.row[x]) << c.name << " x=" << x;
    }
}

TEST(PcxReader, BrokenDataNeverReadsOutOfBounds)
{
    // Every cut of a valid file: either no picture (no full header) or one of the right size.
    for (const QByteArray &whole : {eightBitPcx(), twentyFourBitPcx()}) {
        for (int length = 0; length <= whole.size(); ++length) {
            const QImage image = PcxReader::decode(whole.left(length));
            if (length < 128) {
                EXPECT_TRUE(image.isNull()) << length;
            } else if (!image.isNull()) {
                EXPECT_EQ(image.height(), 2);
            }
        }
    }
    // A run longer than the picture stops at its end.
    const QImage overrun = PcxReader::decode(pcxHeader(8, 3, 2, 1, 2) + bytes({0xFF, 9, 0xFF, 9}));
    ASSERT_FALSE(overrun.isNull());
    EXPECT_EQ(overrun.pixel(1, 0), qRgb(9, 9, 9));

    const struct
    {
        const char *name;
        QByteArray data;
    } invalid[] = {
        {"line too short for the width", pcxHeader(8, 1, 10, 1, 9) + QByteArray(20, '\1')},
        {"huge size, tiny file", pcxHeader(8, 3, 60000, 60000, 60000) + QByteArray(64, '\1')},
        {"two bits in three planes", pcxHeader(2, 3, 4, 4, 1) + QByteArray(64, '\1')},
        {"not a pcx", QByteArray(300, 'x')},
    };
    for (const auto &c : invalid)
        EXPECT_TRUE(PcxReader::decode(c.data).isNull()) << c.name;
}

TEST(PcxReader, ImageFileLoadsPcxByContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("photo.bmp"));
    fixtures::writeFile(path, twentyFourBitPcx());
    const QImage image = ImageFile::load(path);
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(1, 1), qRgb(10, 20, 30));
}
