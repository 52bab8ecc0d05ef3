#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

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
// photo and then scaling it, at every reduction and for grey photos.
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
    };
    const Case cases[] = {
        {"landscape", {1600, 1200}, false, 1, {0, 18, 720, 540}, ResampleFilter::Lanczos3},
        {"portrait", {1200, 1600}, false, 1, {144, 0, 432, 576}, ResampleFilter::Mitchell},
        {"large", {3000, 2250}, false, 2, {0, 18, 720, 540}, ResampleFilter::Hermite},
        {"grey", {800, 600}, true, 1, {0, 18, 720, 540}, ResampleFilter::Triangle},
        {"small", {333, 250}, false, 1, {0, 18, 720, 540}, ResampleFilter::Lanczos3},
        {"same width", {720, 300}, false, 1, {0, 0, 720, 500}, ResampleFilter::Bell},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        QImage source = photo(c.size.width(), c.size.height());
        if (c.grey)
            source = source.convertToFormat(QImage::Format_Grayscale8);
        QImageWriter writer(file, "jpeg");
        writer.setQuality(90);
        ASSERT_TRUE(writer.write(source));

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
    EXPECT_FALSE(JpegReader::drawScaled(jpeg, 1, canvas, QRect(0, 0, 65, 48), ResampleFilter::Lanczos3));
    EXPECT_TRUE(JpegReader::drawScaled(jpeg, 1, canvas, all, ResampleFilter::Lanczos3));
}
