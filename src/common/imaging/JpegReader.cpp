#include "common/imaging/JpegReader.h"

#include <csetjmp>
#include <cstdio>

#include <QFile>

#include <jpeglib.h>

namespace {

struct ErrorManager
{
    jpeg_error_mgr base;
    jmp_buf *landing = nullptr;
};

void onError(j_common_ptr info)
{
    std::longjmp(*reinterpret_cast<ErrorManager *>(info->err)->landing, 1);
}

void onMessage(j_common_ptr, int) {}

// The library leaves by longjmp on an error; these calls are made from
// frames that hold nothing to destroy, so the jump skips no destructor.
bool start(jpeg_decompress_struct *info, const uchar *data, qint64 size, int denominator)
{
    jmp_buf landing;
    reinterpret_cast<ErrorManager *>(info->err)->landing = &landing;
    if (setjmp(landing))
        return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Three colour components or grey only: the library cannot turn CMYK into RGB.
    if (info->jpeg_color_space != JCS_YCbCr && info->jpeg_color_space != JCS_RGB &&
        info->jpeg_color_space != JCS_GRAYSCALE)
        return false;
    info->out_color_space = JCS_EXT_BGRX; // the bytes of Format_RGB32 on this machine
    info->scale_num = 1;
    info->scale_denom = unsigned(denominator);
    info->dct_method = JDCT_ISLOW;
    info->do_fancy_upsampling = TRUE;
    return jpeg_start_decompress(info) != 0;
}

bool readRow(jpeg_decompress_struct *info, uint32_t *row)
{
    jmp_buf landing;
    reinterpret_cast<ErrorManager *>(info->err)->landing = &landing;
    if (setjmp(landing))
        return false;
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
    return jpeg_read_scanlines(info, rows, 1) == 1;
}

} // namespace

namespace JpegReader {

bool drawScaled(const QString &fileName, int denominator, QImage &target, const QRect &rect,
                ResampleFilter filter)
{
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    // Mapped, not read in: the pages come from the file as the decoder asks.
    const uchar *data = file.map(0, file.size());
    if (!data)
        return false;

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    bool ok = start(&info, data, file.size(), denominator) && info.output_components == 4;
    if (ok) {
        ok = Resampler::resampleRowsInto(
            int(info.output_width), int(info.output_height),
            [&info](uint32_t *row) { return readRow(&info, row) ? row : nullptr; }, target, rect, filter);
    }
    // Also right for a decoder left mid-picture, or never made (its memory
    // manager is then still null).
    jpeg_destroy_decompress(&info);
    file.unmap(const_cast<uchar *>(data));
    return ok;
}

} // namespace JpegReader
