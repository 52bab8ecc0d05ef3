/*
 * Reads HEIF pictures through libheif. looksLikeHeif checks the brand in the first bytes, while
 * readSize and decode read the whole file into memory, refusing files over MaxFileBytes, and open
 * its primary picture through primary(). Each libheif context, handle and decoded image is held by
 * a unique_ptr whose deleter releases it, so every early return frees them. The context reads the
 * caller's bytes without copying them, so both callers declare the QByteArray before the context
 * and handle, and it is destroyed after them.
 */
#include "common/imaging/HeifReader.h"

#include <cstring>
#include <memory>

#include <QFile>
#include <QIODevice>

#include <libheif/heif.h>

#include "common/platform/RegularFile.h"

namespace {
struct ContextFree
{
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleFree
{
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageFree
{
    void operator()(heif_image *i) const { heif_image_release(i); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextFree>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleFree>;
using ImagePtr = std::unique_ptr<heif_image, ImageFree>;

// Photos are a few megabytes; a larger file is no picture of ours.
constexpr qint64 MaxFileBytes = 512LL * 1024 * 1024;

/** The primary picture of @p bytes, which must outlive the handle. */
HandlePtr primary(const QByteArray &bytes, ContextPtr *context)
{
    // The context is handed back through @p context so it lives as long as the returned handle;
    // after a failure its deleter still frees whatever was allocated.
    context->reset(heif_context_alloc());
    if (!*context)
        return nullptr;
    // libheif reads straight from the buffer of @p bytes here, hence the rule that @p bytes
    // outlive the handle.
    if (heif_context_read_from_memory_without_copy(context->get(), bytes.constData(), size_t(bytes.size()),
                                                   nullptr)
            .code != heif_error_Ok)
        return nullptr;
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context->get(), &handle).code != heif_error_Ok)
        return nullptr;
    return HandlePtr(handle);
}
} // namespace

namespace HeifReader {

bool looksLikeHeif(const QByteArray &head)
{
    // Bytes 4 to 7 must be the box type "ftyp" and bytes 8 to 11 the major brand; compatible
    // brands later in the box are not looked at.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const QByteArray brand = head.mid(8, 4);
    for (const char *known : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
        if (brand == known)
            return true;
    return false;
}

bool readSize(QIODevice &device, int *width, int *height, bool *alpha)
{
    // Seeking to 0 lets readAll take the whole file wherever the caller left the device.
    if (device.size() > MaxFileBytes || !device.seek(0))
        return false;
    const QByteArray bytes = device.readAll();
    ContextPtr context;
    const HandlePtr handle = primary(bytes, &context);
    if (!handle)
        return false;
    *width = heif_image_handle_get_width(handle.get());
    *height = heif_image_handle_get_height(handle.get());
    *alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    // The outputs are written even when false comes back for a zero size.
    return *width > 0 && *height > 0;
}

QImage decode(const QString &fileName)
{
    if (RegularFile::isSpecial(fileName))
        return QImage();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return QImage();
    const QByteArray bytes = file.readAll();
    ContextPtr context;
    const HandlePtr handle = primary(bytes, &context);
    if (!handle)
        return QImage();
    // Decoded with the file's own turns and mirrors applied: upright.
    heif_image *raw = nullptr;
    // Interleaved RGBA gives 4 bytes per pixel, the layout of Format_RGBA8888 below.
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return QImage();
    const ImagePtr image(raw);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0)
        return QImage();
    QImage out(w, h, QImage::Format_RGBA8888);
    if (out.isNull())
        return QImage();
    // Copied row by row because libheif's stride may be wider than w * 4 and differ from the
    // QImage's line length.
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), pixels + qsizetype(y) * stride, size_t(w) * 4);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    // Without alpha, converting to RGB32 drops the alpha bytes that the RGBA buffer always
    // carries.
    return out.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace HeifReader
