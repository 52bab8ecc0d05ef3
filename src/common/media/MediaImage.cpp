/*
 * Converts a decoded frame into a QImage of the same size: swscale writes into a separately
 * allocated RGB frame, and that frame's padded rows are then copied one by one into the image.
 */
#include "common/media/MediaImage.h"

#include <cstring>

#include "common/media/MediaOwners.h"

namespace media {

QImage frameToImage(const AVFrame *frame, QString *error, QImage::Format format, int scaleFlags)
{
    // Keeps the header's plain default of 4 in step with SWS_BICUBIC.
    static_assert(SWS_BICUBIC == 4, "the header's default names SWS_BICUBIC");
    auto failed = [&](const char *text) {
        if (error)
            *error = QString::fromLatin1(text);
        return QImage();
    };
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return failed("no picture could be decoded");
    // QImage's 32-bit formats are 0xAARRGGBB words, FFmpeg's RGB32 too.
    const bool wide = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    if (!wide && format != QImage::Format_RGB888)
        return failed("unsupported image format");
    const AVPixelFormat target = wide ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_RGB24;
    SwsPtr sws(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                              frame->height, target, scaleFlags, nullptr, nullptr, nullptr));
    if (!sws)
        return failed("unsupported picture format");
    FramePtr rgb(av_frame_alloc());
    if (!rgb)
        return failed("out of memory");
    rgb->format = target;
    rgb->width = frame->width;
    rgb->height = frame->height;
    // av_frame_get_buffer pads every line and the buffer's end for SIMD writes.
    if (av_frame_get_buffer(rgb.get(), 0) < 0)
        return failed("out of memory");
    // sws_scale returns the number of output rows written; anything short of the full height
    // counts as a failure.
    if (sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, rgb->data, rgb->linesize) !=
        frame->height)
        return failed("the picture could not be converted");
    QImage image(frame->width, frame->height, format);
    if (image.isNull())
        return failed("out of memory");
    // Only the visible bytes are copied: a width of 10 in RGB888 gives 30 bytes a row, while
    // rgb->linesize[0] may be larger because of the padding.
    const size_t rowBytes = size_t(frame->width) * (wide ? 4 : 3);
    for (int y = 0; y < frame->height; ++y)
        std::memcpy(image.scanLine(y), rgb->data[0] + size_t(y) * size_t(rgb->linesize[0]), rowBytes);
    return image;
}

} // namespace media
