/*
 * Builds input for the imaging tests: a PCX header, files written and read whole, a JPEG given an
 * Exif orientation block, and a HEIC file encoded through libheif.
 */
#include "ImagingFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QFile>

#include <libheif/heif.h>

namespace fixtures {

QByteArray pcxHeader(int bitsPerPlane, int planes, int width, int height, int bytesPerLine, bool rle,
                     const QByteArray &palette16)
{
    // All unset bytes stay zero; put16 stores values little-endian, low byte first.
    QByteArray h(128, '\0');
    auto put16 = [&h](int at, int value) {
        h[at] = static_cast<char>(value & 0xFF);
        h[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = rle ? 1 : 0;
    h[3] = static_cast<char>(bitsPerPlane);
    put16(4, 10); // a window that does not start at 0 still gives the right size
    put16(6, 20);
    // The window's end corners are inclusive, so a width of 24 starting at 10 ends at 33.
    put16(8, 10 + width - 1);
    put16(10, 20 + height - 1);
    put16(12, 72);
    put16(14, 72);
    // Replacing as many bytes as are inserted keeps the header at 128 bytes; a palette shorter
    // than 48 bytes leaves the rest zero.
    h.replace(16, std::min<int>(48, palette16.size()), palette16.left(48));
    h[65] = static_cast<char>(planes);
    put16(66, bytesPerLine);
    put16(68, 1);
    return h;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test goes on, marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withOrientation(const QByteArray &jpeg, int orientation, bool bigEndian)
{
    QByteArray tiff;
    // bigEndian sets the byte order of every 16- and 32-bit value, matching the MM or II marker
    // written first.
    auto put16 = [&tiff, bigEndian](int value) {
        const char hi = static_cast<char>((value >> 8) & 0xFF), lo = static_cast<char>(value & 0xFF);
        tiff.append(bigEndian ? hi : lo);
        tiff.append(bigEndian ? lo : hi);
    };
    auto put32 = [&](int value) {
        put16(bigEndian ? value >> 16 : value & 0xFFFF);
        put16(bigEndian ? value & 0xFFFF : value >> 16);
    };
    tiff.append(bigEndian ? "MM" : "II");
    put16(42);
    put32(8); // the first directory follows the header
    put16(2); // two entries: a resolution unit before the orientation
    put16(0x0128);
    put16(3);
    put32(1);
    put16(2);
    put16(0);
    put16(0x0112);
    put16(3);
    put32(1);
    put16(orientation);
    put16(0);
    put32(0); // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length is big-endian and counts its own two bytes along with the body.
    segment.append(static_cast<char>(((body.size() + 2) >> 8) & 0xFF));
    segment.append(static_cast<char>((body.size() + 2) & 0xFF));
    segment.append(body);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

bool writeHeic(const QString &path, const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *picture = nullptr;
    // Each step runs only if the one before it succeeded, so a missing HEVC encoder stops the
    // chain with encoder still null.
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &picture)
                .code == heif_error_Ok &&
        heif_image_add_plane(picture, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code ==
            heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        // The plane's stride can be wider than three bytes per pixel, so rows are copied one at a
        // time.
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 90);
        ok = heif_context_encode_image(context, picture, encoder, nullptr, nullptr).code == heif_error_Ok &&
             heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    }
    // Whatever was allocated is released on every path, success or failure.
    if (picture)
        heif_image_release(picture);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

} // namespace fixtures
