// Rewrites a baseline JPEG as a progressive one with the same coefficients
// (no new loss), for the slideshow benchmarks' PHOTOS=progressive set.
//   jpeg_progressive IN.jpg OUT.jpg

#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace {
struct FileClose
{
    void operator()(FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.jpg OUT.jpg\n", argv[0]);
        return 2;
    }
    FilePtr in(std::fopen(argv[1], "rb"));
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    // The library's own error handler prints the message and exits: enough here.
    jpeg_error_mgr readErrors{};
    jpeg_error_mgr writeErrors{};
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    source.err = jpeg_std_error(&readErrors);
    target.err = jpeg_std_error(&writeErrors);
    jpeg_create_decompress(&source);
    jpeg_create_compress(&target);
    jpeg_stdio_src(&source, in.get());
    // The markers after the start (Exif with its orientation) go along.
    jpeg_save_markers(&source, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&source, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&source);
    jpeg_copy_critical_parameters(&source, &target);
    jpeg_simple_progression(&target);

    FilePtr out(std::fopen(argv[2], "wb"));
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    jpeg_stdio_dest(&target, out.get());
    // Written with the coefficients: the library adds its own JFIF header.
    target.write_JFIF_header = FALSE;
    jpeg_write_coefficients(&target, coefficients);
    for (jpeg_saved_marker_ptr m = source.marker_list; m; m = m->next)
        jpeg_write_marker(&target, m->marker, m->data, m->data_length);
    jpeg_finish_compress(&target);
    jpeg_destroy_compress(&target);
    jpeg_finish_decompress(&source);
    jpeg_destroy_decompress(&source);
    return 0;
}
