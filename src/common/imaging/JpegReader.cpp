#include "common/imaging/JpegReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <memory>
#include <mutex>
#include <vector>

#include <sys/mman.h>

#include <QFile>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "common/platform/RegularFile.h"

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

// The whole-picture coefficient store a progressive JPEG needs (tens of
// megabytes for a phone photo). Made by us instead of the library's memory
// manager: mapped on its own, in huge pages where the system allows, and
// given back whole when the picture is done. Through malloc it would leave
// holes in the heap that other allocations fill, so every later photo needed
// fresh memory on top, and each of its thousands of small pages cost a fault.
struct Mapping
{
    void *at = MAP_FAILED;
    size_t bytes = 0;
};

// While a show is made (JpegReader::KeepDecodingMemory), the mappings of one
// photo wait for the next: fresh pages cost the system a fault and a clearing
// each, where clearing kept ones at once costs a fraction of that.
struct Spares
{
    std::mutex mutex;
    int keepers = 0;
    std::vector<Mapping> kept;
};

Spares &spares()
{
    static Spares instance;
    return instance;
}

constexpr size_t MaxSpares = 4; // a photo's three components, and one to spare

/** At least @p bytes of zeroed memory; MAP_FAILED when there is none. */
Mapping takeMapping(size_t bytes)
{
    bytes = std::max<size_t>(bytes, 1);
    {
        Spares &pool = spares();
        const std::lock_guard lock(pool.mutex);
        auto best = pool.kept.end();
        for (auto it = pool.kept.begin(); it != pool.kept.end(); ++it)
            if (it->bytes >= bytes && (best == pool.kept.end() || it->bytes < best->bytes))
                best = it;
        if (best != pool.kept.end()) {
            const Mapping reused = *best;
            pool.kept.erase(best);
            std::memset(reused.at, 0, bytes);
            return reused;
        }
    }
    // Fresh anonymous pages read as zero.
    Mapping fresh{::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), bytes};
    if (fresh.at != MAP_FAILED)
        ::madvise(fresh.at, bytes, MADV_HUGEPAGE);
    return fresh;
}

void giveBack(const Mapping &mapping)
{
    if (mapping.at == MAP_FAILED)
        return;
    {
        Spares &pool = spares();
        const std::lock_guard lock(pool.mutex);
        if (pool.keepers > 0 && pool.kept.size() < MaxSpares) {
            pool.kept.push_back(mapping);
            return;
        }
    }
    ::munmap(mapping.at, mapping.bytes);
}

struct CoefficientArray
{
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rows = 0;
    Mapping memory;
    std::vector<JBLOCKROW> rowStarts;

    ~CoefficientArray() { giveBack(memory); }
};

struct CoefficientStore
{
    std::vector<std::unique_ptr<CoefficientArray>> arrays;
    void (*realizeOthers)(j_common_ptr) = nullptr;
};

CoefficientStore *storeOf(j_common_ptr info)
{
    return static_cast<CoefficientStore *>(info->client_data);
}

// Called by the library, which leaves by longjmp on an error: nothing here
// may be left half made when ERREXIT jumps (the store owns each array at once).
jvirt_barray_ptr requestCoefficients(j_common_ptr info, int, boolean, JDIMENSION blocksPerRow,
                                     JDIMENSION rows, JDIMENSION)
{
    CoefficientStore *store = storeOf(info);
    store->arrays.push_back(std::make_unique<CoefficientArray>());
    store->arrays.back()->blocksPerRow = blocksPerRow;
    store->arrays.back()->rows = rows;
    return reinterpret_cast<jvirt_barray_ptr>(store->arrays.back().get());
}

void realizeCoefficients(j_common_ptr info)
{
    CoefficientStore *store = storeOf(info);
    for (const auto &array : store->arrays) {
        if (array->memory.at != MAP_FAILED)
            continue;
        // The coefficients start cleared, as the library expects.
        array->memory = takeMapping(size_t(array->blocksPerRow) * array->rows * sizeof(JBLOCK));
        if (array->memory.at == MAP_FAILED) {
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
            return;
        }
        auto *blocks = static_cast<JBLOCKROW>(array->memory.at);
        array->rowStarts.resize(array->rows);
        for (JDIMENSION r = 0; r < array->rows; ++r)
            array->rowStarts[r] = blocks + size_t(r) * array->blocksPerRow;
    }
    store->realizeOthers(info);
}

JBLOCKARRAY accessCoefficients(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION startRow,
                               JDIMENSION rows, boolean)
{
    auto *array = reinterpret_cast<CoefficientArray *>(handle);
    if (array->memory.at == MAP_FAILED || startRow + rows > array->rows)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    return array->rowStarts.data() + startRow;
}

/** Lets @p store hold the coefficient arrays of @p info from now on. */
void useCoefficientStore(jpeg_decompress_struct *info, CoefficientStore *store)
{
    info->client_data = store;
    store->realizeOthers = info->mem->realize_virt_arrays;
    info->mem->request_virt_barray = requestCoefficients;
    info->mem->realize_virt_arrays = realizeCoefficients;
    info->mem->access_virt_barray = accessCoefficients;
}

// The library leaves by longjmp on an error; these calls are made from
// frames that hold nothing to destroy, so the jump skips no destructor.
// The file is read a piece at a time: mapped whole, every page the decoder
// had passed would stay in the process's memory until the picture was done.
struct FileSource
{
    jpeg_source_mgr base;
    QFile *file = nullptr;
    JOCTET buffer[64 * 1024];
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<FileSource *>(info->src);
    qint64 got = source->file->read(reinterpret_cast<char *>(source->buffer), sizeof source->buffer);
    if (got <= 0) {
        // A cut file: an end marker lets the library finish with what it has.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    auto *source = reinterpret_cast<FileSource *>(info->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 beyond = count - qint64(source->base.bytes_in_buffer);
    source->base.bytes_in_buffer = 0;
    source->file->seek(std::min(source->file->pos() + beyond, source->file->size()));
}

void termSource(j_decompress_ptr) {}

void readFrom(jpeg_decompress_struct *info, FileSource *source, QFile *file)
{
    source->file = file;
    source->base.init_source = initSource;
    source->base.fill_input_buffer = fillInput;
    source->base.skip_input_data = skipInput;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = termSource;
    source->base.next_input_byte = nullptr;
    source->base.bytes_in_buffer = 0;
    info->src = &source->base;
}

bool start(jpeg_decompress_struct *info, FileSource *source, QFile *file, int denominator,
           CoefficientStore *store)
{
    jmp_buf landing;
    reinterpret_cast<ErrorManager *>(info->err)->landing = &landing;
    if (setjmp(landing))
        return false;
    jpeg_create_decompress(info);
    useCoefficientStore(info, store);
    readFrom(info, source, file);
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

quint32 read16(const uchar *p, bool bigEndian)
{
    return bigEndian ? quint32(p[0]) << 8 | p[1] : quint32(p[1]) << 8 | p[0];
}

quint32 read32(const uchar *p, bool bigEndian)
{
    return bigEndian ? read16(p, true) << 16 | read16(p + 2, true)
                     : read16(p + 2, false) << 16 | read16(p, false);
}

/** The orientation entry of the first directory of an EXIF block (the TIFF
 *  header onwards), 1 when it has none or the block is damaged. */
int exifOrientation(const uchar *tiff, qint64 size)
{
    if (size < 8)
        return 1;
    bool bigEndian;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else
        return 1;
    if (read16(tiff + 2, bigEndian) != 42)
        return 1;
    const qint64 directory = read32(tiff + 4, bigEndian);
    if (directory < 8 || directory + 2 > size)
        return 1;
    const qint64 entries = read16(tiff + directory, bigEndian);
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * i;
        if (entry + 12 > size)
            break;
        // Tag 0x0112, one SHORT held in the entry itself.
        if (read16(tiff + entry, bigEndian) == 0x0112 && read16(tiff + entry + 2, bigEndian) == 3) {
            const int value = int(read16(tiff + entry + 8, bigEndian));
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

} // namespace

namespace JpegReader {

KeepDecodingMemory::KeepDecodingMemory()
{
    Spares &pool = spares();
    const std::lock_guard lock(pool.mutex);
    ++pool.keepers;
}

KeepDecodingMemory::~KeepDecodingMemory()
{
    std::vector<Mapping> released;
    {
        Spares &pool = spares();
        const std::lock_guard lock(pool.mutex);
        if (--pool.keepers == 0)
            released.swap(pool.kept);
    }
    for (const Mapping &mapping : released)
        ::munmap(mapping.at, mapping.bytes);
}

int orientation(const uchar *data, qint64 size)
{
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 1;
    qint64 at = 2;
    // The segments before the picture data; the tag is in the first Exif APP1.
    while (at + 4 <= size && data[at] == 0xFF) {
        const uchar marker = data[at + 1];
        if (marker == 0xD8 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const qint64 length = read16(data + at + 2, true);
        if (length < 2 || at + 2 + length > size)
            break;
        const uchar *body = data + at + 4;
        if (marker == 0xE1 && length >= 8 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return exifOrientation(body + 6, length - 8);
        at += 2 + length;
    }
    return 1;
}

int orientation(const QString &fileName)
{
    if (RegularFile::isSpecial(fileName))
        return 1;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The Exif block comes first and is at most 64 KB.
    const QByteArray head = file.read(256 * 1024);
    return orientation(reinterpret_cast<const uchar *>(head.constData()), head.size());
}

QImage upright(const QImage &image, int orientation)
{
    if (orientation <= 1 || orientation > 8 || image.isNull())
        return image;
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int w = source.width();
    const int h = source.height();
    const bool swap = swapsSides(orientation);
    QImage turned(swap ? h : w, swap ? w : h, QImage::Format_RGB32);
    for (int y = 0; y < turned.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(turned.scanLine(y));
        for (int x = 0; x < turned.width(); ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: // mirrored left to right
                sx = w - 1 - x;
                break;
            case 3: // half a turn
                sx = w - 1 - x, sy = h - 1 - y;
                break;
            case 4: // mirrored top to bottom
                sy = h - 1 - y;
                break;
            case 5: // mirrored along the main diagonal
                sx = y, sy = x;
                break;
            case 6: // stored a quarter turn anticlockwise: turned clockwise
                sx = y, sy = h - 1 - x;
                break;
            case 7: // mirrored along the other diagonal
                sx = w - 1 - y, sy = h - 1 - x;
                break;
            default: // 8: stored a quarter turn clockwise
                sx = w - 1 - y, sy = x;
                break;
            }
            row[x] = reinterpret_cast<const QRgb *>(source.constScanLine(sy))[sx];
        }
    }
    return turned;
}

bool drawScaled(const QString &fileName, int denominator, QImage &target, const QRect &rect,
                ResampleFilter filter)
{
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
        return false;
    if (RegularFile::isSpecial(fileName))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    const int turn = orientation(fileName);

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    // Both outlive the decoder, which uses them.
    CoefficientStore store;
    auto source = std::make_unique<FileSource>();
    bool ok = start(&info, source.get(), &file, denominator, &store) && info.output_components == 4;
    if (ok && turn != 1) {
        // Turning needs whole columns: the picture is held, at the decoded size.
        QImage stored(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        for (int y = 0; ok && y < stored.height(); ++y)
            ok = readRow(&info, reinterpret_cast<uint32_t *>(stored.scanLine(y)));
        ok = ok && Resampler::resampleInto(upright(stored, turn), target, rect, filter);
    } else if (ok) {
        ok = Resampler::resampleRowsInto(
            int(info.output_width), int(info.output_height),
            [&info](uint32_t *row) { return readRow(&info, row) ? row : nullptr; }, target, rect, filter);
    }
    // Also right for a decoder left mid-picture, or never made (its memory
    // manager is then still null).
    jpeg_destroy_decompress(&info);
    return ok;
}

} // namespace JpegReader
