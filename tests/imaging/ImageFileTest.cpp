/*
 * Round-trips a generated picture through ImageFile::save and ImageFile::load for each file type.
 * It checks the pixel format the picture comes back in, the bit depth PictureFile::readInfo
 * reports and the pixels themselves. It also checks that failed loads give a null image, that
 * failed saves give false, and that a HEIC file is recognised by its content and decoded.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ImagingFixtures.h"
#include "common/imaging/ImageFile.h"
#include "common/imaging/PictureInfo.h"

namespace {

// Channels vary with x and y so that a misplaced pixel changes the compared image; the left 12
// columns are opaque and the rest have alpha 60, which shows whether alpha survives.
QImage picture(QImage::Format format)
{
    QImage image(24, 16, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 10, y * 15, 128, x < 12 ? 255 : 60));
    return image;
}

} // namespace

TEST(ImageFile, SavesAndLoadsEveryFormatInTheAgreedPixelFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *name;
        QImage::Format source;
        QImage::Format loaded;
        bool exact;
        int bits; // as the header tells, 0: not checked
    } cases[] = {
        {"a.bmp", QImage::Format_RGB32, QImage::Format_RGB32, true, 24},
        {"alpha.bmp", QImage::Format_ARGB32, QImage::Format_RGB32, false, 24}, // BMP keeps no alpha
        {"a.png", QImage::Format_RGB32, QImage::Format_RGB32, true, 24},
        {"alpha.png", QImage::Format_ARGB32, QImage::Format_ARGB32, true, 32},
        {"a.jpg", QImage::Format_RGB32, QImage::Format_RGB32, false, 24},
        {"a.tif", QImage::Format_RGB32, QImage::Format_RGB32, true, 0},
        {"grey.png", QImage::Format_Grayscale8, QImage::Format_RGB32, true, 8},
    };
    // Lossless cases compare the whole image against the source converted to the expected format.
    // Lossy ones compare only red and green at (5,5), within 8, a pixel in the opaque half so that
    // lost alpha does not change it.
    for (const auto &c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        const QImage source = picture(c.source);
        ASSERT_TRUE(ImageFile::save(source, path, 95)) << c.name;
        if (c.bits) {
            EXPECT_EQ(PictureFile::readInfo(path).bitsPerPixel, c.bits) << c.name;
        }
        const QImage loaded = ImageFile::load(path);
        ASSERT_EQ(loaded.size(), source.size()) << c.name;
        EXPECT_EQ(loaded.format(), c.loaded) << c.name;
        if (c.exact) {
            const QImage expected = source.convertToFormat(c.loaded);
            EXPECT_EQ(loaded, expected) << c.name;
        } else {
            const QRgb a = loaded.pixel(5, 5);
            const QRgb b = source.pixel(5, 5);
            EXPECT_NEAR(qRed(a), qRed(b), 8) << c.name;
            EXPECT_NEAR(qGreen(a), qGreen(b), 8) << c.name;
        }
    }
}

TEST(ImageFile, FailuresGiveNullOrFalse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Loading fails both for a missing file and for text saved under a picture extension.
    EXPECT_TRUE(ImageFile::load(dir.filePath(QStringLiteral("missing.png"))).isNull());
    const QString junk = dir.filePath(QStringLiteral("junk.jpg"));
    fixtures::writeFile(junk, "not a picture at all");
    EXPECT_TRUE(ImageFile::load(junk).isNull());

    const QImage image = picture(QImage::Format_RGB32);
    // Saving fails when the extension names no format or is absent, when the folder does not exist
    // and when the image is null.
    EXPECT_FALSE(ImageFile::save(image, dir.filePath(QStringLiteral("no-extension"))));
    EXPECT_FALSE(ImageFile::save(image, dir.filePath(QStringLiteral("a.unknownformat"))));
    EXPECT_FALSE(ImageFile::save(image, dir.filePath(QStringLiteral("missing-folder/a.png"))));
    EXPECT_FALSE(ImageFile::save(QImage(), dir.filePath(QStringLiteral("null.png"))));
}

// A phone's HEIC photo (HEVC in HEIF, which Qt cannot read) is recognised
// from its content, measured without decoding and loaded through libheif.
TEST(ImageFile, HeicPhotosAreRecognisedAndLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage photo(96, 64, QImage::Format_RGB32);
    photo.fill(qRgb(200, 40, 40));
    // The left half is red and the right half blue, so sampling at x 10 and 85, well inside each
    // half, also shows whether the picture is mirrored; a tolerance of 30 allows for lossy HEVC.
    for (int y = 0; y < 64; ++y)
        for (int x = 48; x < 96; ++x)
            photo.setPixel(x, y, qRgb(40, 60, 200));
    // Any name: the content decides.
    const QString file = dir.filePath(QStringLiteral("IMG_0001.HEIC.bin"));
    ASSERT_TRUE(fixtures::writeHeic(file, photo));

    const PictureInfo info = PictureFile::readInfo(file);
    EXPECT_EQ(info.type, PictureInfo::Type::Heif);
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.bitsPerPixel, 24);

    const QImage loaded = ImageFile::load(file);
    ASSERT_EQ(loaded.size(), QSize(96, 64));
    EXPECT_EQ(loaded.format(), QImage::Format_RGB32);
    auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) < 30 && qAbs(qGreen(a) - qGreen(b)) < 30 &&
               qAbs(qBlue(a) - qBlue(b)) < 30;
    };
    EXPECT_TRUE(near(loaded.pixel(10, 30), qRgb(200, 40, 40)));
    EXPECT_TRUE(near(loaded.pixel(85, 30), qRgb(40, 60, 200)));

    // Cut short it is no picture, and nothing crashes.
    const QByteArray whole = fixtures::readFile(file);
    const QString cut = dir.filePath(QStringLiteral("cut.heic"));
    fixtures::writeFile(cut, whole.left(whole.size() / 2));
    EXPECT_TRUE(ImageFile::load(cut).isNull());
}
