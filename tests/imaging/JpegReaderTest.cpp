#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTransform>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include "ImagingFixtures.h"
#include "common/imaging/ImageFile.h"
#include "common/imaging/JpegReader.h"

namespace {

// Detail in every direction, so that any row or column out of place shows.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 7 + y * 3) % 256, (x * x / 5 + y) % 256, (y * 11 + (x ^ y)) % 256));
    return image;
}

// What the general image reader and the whole-picture resampler make of it.
QImage throughTheReader(const QString &file, int denominator, const QSize &frame, const QRect &rect,
                        ResampleFilter filter)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    if (denominator > 1)
        reader.setScaledSize(QSize((size.width() + denominator - 1) / denominator,
                                   (size.height() + denominator - 1) / denominator));
    const QImage decoded = reader.read();
    QImage canvas(frame, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    if (decoded.isNull() || !Resampler::resampleInto(decoded, canvas, rect, filter))
        return QImage();
    return canvas;
}

} // namespace

// Decoding a row at a time must give the very pixels of decoding the whole
// photo and then scaling it, at every reduction, for grey photos and for
// progressive ones (whose coefficients the reader keeps in its own store).
TEST(JpegReader, RowByRowGivesThePixelsOfTheWholePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *name;
        QSize size;
        bool grey;
        int denominator;
        QRect rect;
        ResampleFilter filter;
        bool progressive = false;
    };
    const Case cases[] = {
        {"landscape", {1600, 1200}, false, 1, {0, 18, 720, 540}, ResampleFilter::Lanczos3},
        {"portrait", {1200, 1600}, false, 1, {144, 0, 432, 576}, ResampleFilter::Mitchell},
        {"large", {3000, 2250}, false, 2, {0, 18, 720, 540}, ResampleFilter::Hermite},
        {"grey", {800, 600}, true, 1, {0, 18, 720, 540}, ResampleFilter::Triangle},
        {"small", {333, 250}, false, 1, {0, 18, 720, 540}, ResampleFilter::Lanczos3},
        {"same width", {720, 300}, false, 1, {0, 0, 720, 500}, ResampleFilter::Bell},
        {"progressive", {1600, 1200}, false, 1, {0, 18, 720, 540}, ResampleFilter::Lanczos3, true},
        {"progressive large", {3000, 2250}, false, 2, {0, 18, 720, 540}, ResampleFilter::Hermite, true},
        {"progressive odd", {1001, 777}, false, 1, {0, 8, 720, 559}, ResampleFilter::Mitchell, true},
        {"progressive grey", {800, 600}, true, 1, {0, 18, 720, 540}, ResampleFilter::Triangle, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        QImage source = photo(c.size.width(), c.size.height());
        if (c.grey)
            source = source.convertToFormat(QImage::Format_Grayscale8);
        QImageWriter writer(file, "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(c.progressive);
        ASSERT_TRUE(writer.write(source));
        if (c.progressive) {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            ASSERT_TRUE(written.readAll().contains("\xFF\xC2")); // a progressive frame header
        }

        const QImage expected = throughTheReader(file, c.denominator, QSize(720, 576), c.rect, c.filter);
        ASSERT_FALSE(expected.isNull());
        QImage canvas(720, 576, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        ASSERT_TRUE(JpegReader::drawScaled(file, c.denominator, canvas, c.rect, c.filter));
        EXPECT_EQ(canvas, expected);
    }
}

TEST(JpegReader, WhatItCannotDecodeIsLeftToTheGeneralReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString jpeg = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(photo(64, 48).save(jpeg, "jpeg"));
    const QString png = dir.filePath(QStringLiteral("b.jpg"));
    ASSERT_TRUE(photo(64, 48).save(png, "png"));
    const QString empty = dir.filePath(QStringLiteral("c.jpg"));
    QFile(empty).open(QIODevice::WriteOnly);
    QFile whole(jpeg);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString header = dir.filePath(QStringLiteral("d.jpg"));
    QFile cut(header);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(40)); // ends inside the headers
    cut.close();

    QImage canvas(64, 48, QImage::Format_RGB32);
    const QRect all(0, 0, 64, 48);
    for (const QString &file : {png, empty, header, dir.filePath(QStringLiteral("missing.jpg"))}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(JpegReader::drawScaled(file, 1, canvas, all, ResampleFilter::Lanczos3));
    }
    EXPECT_FALSE(JpegReader::drawScaled(jpeg, 3, canvas, all, ResampleFilter::Lanczos3));

    // A progressive photo cut after its first scans is still drawn, from
    // what is there: the colours already, the fine detail missing.
    const QString partial = dir.filePath(QStringLiteral("e.jpg"));
    QImage flat(640, 480, QImage::Format_RGB32);
    flat.fill(qRgb(200, 60, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter progressive(&buffer, "jpeg");
    progressive.setProgressiveScanWrite(true);
    ASSERT_TRUE(progressive.write(flat));
    QFile cutProgressive(partial);
    ASSERT_TRUE(cutProgressive.open(QIODevice::WriteOnly));
    cutProgressive.write(bytes.left(bytes.size() / 2));
    cutProgressive.close();
    QImage drawn(64, 48, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    ASSERT_TRUE(JpegReader::drawScaled(partial, 1, drawn, all, ResampleFilter::Lanczos3));
    EXPECT_NEAR(qRed(drawn.pixel(32, 24)), 200, 8);
    EXPECT_NEAR(qGreen(drawn.pixel(32, 24)), 60, 8);
    EXPECT_FALSE(JpegReader::drawScaled(jpeg, 1, canvas, QRect(0, 0, 65, 48), ResampleFilter::Lanczos3));
    EXPECT_TRUE(JpegReader::drawScaled(jpeg, 1, canvas, all, ResampleFilter::Lanczos3));
}

namespace {
/** The picture as stored for each orientation tag: what turning it as the
 *  tag says must undo. */
QImage storedFor(const QImage &upright, int orientation)
{
    switch (orientation) {
    case 2:
        return upright.mirrored(true, false);
    case 3:
        return upright.transformed(QTransform().rotate(180));
    case 4:
        return upright.mirrored(false, true);
    case 5:
        return upright.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return upright.transformed(QTransform().rotate(-90));
    case 7:
        return upright.transformed(QTransform().rotate(-90)).mirrored(true, false);
    case 8:
        return upright.transformed(QTransform().rotate(90));
    default:
        return upright;
    }
}

QByteArray jpegBytes(const QImage &image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A portrait picture with a red band along its top: the marker.
QImage markedPortrait(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 40));
    for (int y = 0; y < height / 8; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(230, 20, 20));
    return image;
}

bool reddish(QRgb c)
{
    return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}
} // namespace

TEST(JpegReader, OrientationTagIsRead)
{
    const QByteArray plain = jpegBytes(photo(16, 8));
    for (int tag = 1; tag <= 8; ++tag)
        for (bool bigEndian : {true, false}) {
            const QByteArray tagged = fixtures::withOrientation(plain, tag, bigEndian);
            EXPECT_EQ(
                JpegReader::orientation(reinterpret_cast<const uchar *>(tagged.constData()), tagged.size()),
                tag)
                << tag << bigEndian;
        }
    auto read = [](const QByteArray &b) {
        return JpegReader::orientation(reinterpret_cast<const uchar *>(b.constData()), b.size());
    };
    EXPECT_EQ(read(plain), 1);
    EXPECT_EQ(read(fixtures::withOrientation(plain, 9)), 1);          // out of range
    EXPECT_EQ(read(fixtures::withOrientation(plain, 6).left(30)), 1); // cut inside the block
    EXPECT_EQ(read(QByteArray("not a jpeg")), 1);
}

// Every tag, in both paths (a reduced decode and a full one), stored
// progressive for the even tags: the stored picture comes out as its upright
// twin, pixel for pixel where nothing is scaled and with the marker on top
// where it is.
TEST(JpegReader, TaggedPicturesAreTurnedUpright)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage twin = photo(30, 40);
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const QImage stored = storedFor(twin, tag);
        EXPECT_EQ(JpegReader::upright(stored, tag), twin);

        const QString file = dir.filePath(QStringLiteral("tag%1.jpg").arg(tag));
        fixtures::writeFile(
            file, fixtures::withOrientation(jpegBytes(storedFor(markedPortrait(600, 800), tag), tag % 2 == 0),
                                            tag));
        EXPECT_EQ(JpegReader::orientation(file), tag);
        for (int denominator : {1, 4}) {
            QImage canvas(720, 576, QImage::Format_RGB32);
            canvas.fill(Qt::black);
            const QRect place(144, 0, 432, 576); // the upright portrait's place
            ASSERT_TRUE(JpegReader::drawScaled(file, denominator, canvas, place, ResampleFilter::Lanczos3));
            EXPECT_TRUE(reddish(canvas.pixel(200, 20))) << denominator;   // top left: the marker
            EXPECT_FALSE(reddish(canvas.pixel(500, 20))) << denominator;  // top right
            EXPECT_FALSE(reddish(canvas.pixel(200, 550))) << denominator; // bottom left
        }
        // The general loader (first frames, menus) turns it the same way.
        const QImage loaded = ImageFile::load(file);
        ASSERT_EQ(loaded.size(), QSize(600, 800));
        EXPECT_TRUE(reddish(loaded.pixel(100, 30)));
        EXPECT_FALSE(reddish(loaded.pixel(500, 30)));
    }
}

// In a show the buffers of one progressive photo serve the next: nothing of
// the photo before may show through in the one after.
TEST(JpegReader, KeptMemoryLeavesNothingOfTheLastPhoto)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&dir](const char *name, const QImage &image) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QImageWriter writer(file, "jpeg");
        writer.setProgressiveScanWrite(true);
        EXPECT_TRUE(writer.write(image));
        return file;
    };
    QImage flat(1200, 900, QImage::Format_RGB32);
    flat.fill(qRgb(90, 90, 90));
    const QString busy = write("busy.jpg", photo(1200, 900));
    const QString plain = write("plain.jpg", flat);
    const QRect place(0, 18, 720, 540);
    auto draw = [&place](const QString &file) {
        QImage canvas(720, 576, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        EXPECT_TRUE(JpegReader::drawScaled(file, 1, canvas, place, ResampleFilter::Hermite));
        return canvas;
    };
    const QImage alone = draw(plain);
    const JpegReader::KeepDecodingMemory keep;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        draw(busy);
        EXPECT_EQ(draw(plain), alone);
    }
}
