#include "common/imaging/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr double kPi = 3.14159265358979323846;

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

/**
 * Integer weights for one direction: output i reads source positions
 * first[i] .. first[i] + taps - 1 with weights[i * taps + t] (sum kWeightOne).
 * Every row has the same number of taps so the inner loops have a fixed length;
 * unused taps carry weight 0 and always point inside the source.
 */
struct WeightTable
{
    int taps = 0;
    std::vector<int> first;
    std::vector<int32_t> weights;
    /** With at most four taps: each output's weights as two 16-bit pairs
     *  (taps 0 and 1, then 2 and 3), ready for the four-pixel loop. */
    std::vector<uint32_t> pairs;
};

WeightTable &withPairs(WeightTable &table)
{
    if (table.taps > 4)
        return table;
    const size_t n = table.first.size();
    table.pairs.assign(n * 2, 0);
    for (size_t i = 0; i < n; ++i) {
        const int32_t *w = table.weights.data() + i * size_t(table.taps);
        const auto at = [&](int t) { return t < table.taps ? static_cast<uint32_t>(w[t]) & 0xFFFF : 0u; };
        table.pairs[2 * i] = at(0) | (at(1) << 16);
        table.pairs[2 * i + 1] = at(2) | (at(3) << 16);
    }
    return table;
}

WeightTable buildTable(int srcSize, int dstSize, ResampleFilter filter)
{
    const double scale = static_cast<double>(dstSize) / srcSize;
    // The fast path is plain bilinear: its tent is never widened.
    const bool widen = scale < 1.0 && filter != ResampleFilter::FastLinear;
    const double filterScale = widen ? scale : 1.0;
    const double radius = Resampler::support(filter) / filterScale;

    struct Row
    {
        int first;
        std::vector<double> weights;
    };
    std::vector<Row> rows(dstSize);
    int maxTaps = 1;
    for (int i = 0; i < dstSize; ++i) {
        // Pixel centres line up: output centre i + 0.5 maps onto the source.
        const double center = (i + 0.5) / scale - 0.5;
        const int left = static_cast<int>(std::floor(center - radius));
        const int right = static_cast<int>(std::ceil(center + radius));
        int lo = srcSize;
        int hi = -1;
        std::vector<std::pair<int, double>> taps;
        for (int k = left; k <= right; ++k) {
            const double w = Resampler::kernel(filter, (k - center) * filterScale);
            if (w == 0.0)
                continue;
            // Beyond the edge the edge pixel repeats: its weight gathers there.
            const int index = std::clamp(k, 0, srcSize - 1);
            taps.emplace_back(index, w);
            lo = std::min(lo, index);
            hi = std::max(hi, index);
        }
        Row row;
        if (taps.empty()) {
            row.first = std::clamp(static_cast<int>(std::lround(center)), 0, srcSize - 1);
            row.weights = {1.0};
        } else {
            row.first = lo;
            row.weights.assign(hi - lo + 1, 0.0);
            for (const auto &[index, w] : taps)
                row.weights[index - lo] += w;
        }
        maxTaps = std::max(maxTaps, static_cast<int>(row.weights.size()));
        rows[i] = std::move(row);
    }

    WeightTable table;
    table.taps = std::min(maxTaps, srcSize);
    table.first.resize(dstSize);
    table.weights.assign(static_cast<size_t>(dstSize) * table.taps, 0);
    for (int i = 0; i < dstSize; ++i) {
        const Row &row = rows[i];
        double sum = 0.0;
        for (double w : row.weights)
            sum += w;
        if (std::abs(sum) < 1e-12)
            sum = 1.0;
        // Keep the window inside the source; the weights move along within it.
        const int first = std::min(row.first, srcSize - table.taps);
        const int offset = row.first - first;
        int32_t *out = table.weights.data() + static_cast<size_t>(i) * table.taps;
        int total = 0;
        int largest = offset;
        for (size_t t = 0; t < row.weights.size(); ++t) {
            const auto q = static_cast<int32_t>(std::lround(row.weights[t] / sum * kWeightOne));
            out[offset + t] = q;
            total += q;
            if (std::abs(q) > std::abs(out[largest]))
                largest = offset + static_cast<int>(t);
        }
        // Rounding must not change the sum, or flat areas would drift.
        out[largest] += kWeightOne - total;
        table.first[i] = first;
    }
    return withPairs(table);
}

/**
 * As buildTable, for the part @p start .. @p start + @p length of a source
 * line (fractional) spread over @p dstSize pixels. Source pixels outside the
 * line are black: their weights are dropped, not gathered at the edge, so a
 * picture's border is filtered like any other edge.
 */
WeightTable buildRegionTable(int srcSize, double start, double length, int dstSize, ResampleFilter filter)
{
    const double scale = dstSize / length;
    const bool widen = scale < 1.0 && filter != ResampleFilter::FastLinear;
    const double filterScale = widen ? scale : 1.0;
    const double radius = Resampler::support(filter) / filterScale;

    struct Row
    {
        int first = 0;
        std::vector<double> weights; // already divided by the whole kernel's sum
    };
    std::vector<Row> rows(static_cast<size_t>(dstSize));
    int maxTaps = 1;
    for (int i = 0; i < dstSize; ++i) {
        const double center = start + (i + 0.5) / scale - 0.5;
        const int left = static_cast<int>(std::floor(center - radius));
        const int right = static_cast<int>(std::ceil(center + radius));
        double sum = 0.0;
        int lo = -1;
        std::vector<double> inside;
        for (int k = left; k <= right; ++k) {
            const double w = Resampler::kernel(filter, (k - center) * filterScale);
            sum += w;
            if (k < 0 || k >= srcSize)
                continue;
            if (lo < 0) {
                if (w == 0.0)
                    continue;
                lo = k;
            }
            inside.push_back(w);
        }
        while (!inside.empty() && inside.back() == 0.0)
            inside.pop_back();
        Row &row = rows[size_t(i)];
        if (inside.empty() || std::abs(sum) < 1e-12)
            continue; // wholly outside: black
        row.first = lo;
        row.weights.reserve(inside.size());
        for (double w : inside)
            row.weights.push_back(w / sum);
        maxTaps = std::max(maxTaps, static_cast<int>(row.weights.size()));
    }

    WeightTable table;
    table.taps = std::min(maxTaps, srcSize);
    table.first.resize(size_t(dstSize));
    table.weights.assign(size_t(dstSize) * size_t(table.taps), 0);
    for (int i = 0; i < dstSize; ++i) {
        const Row &row = rows[size_t(i)];
        const int first = std::max(0, std::min(row.first, srcSize - table.taps));
        const int offset = row.first - first;
        int32_t *out = table.weights.data() + size_t(i) * size_t(table.taps);
        double wanted = 0.0;
        int total = 0;
        int largest = offset;
        for (size_t t = 0; t < row.weights.size(); ++t) {
            const auto q = static_cast<int32_t>(std::lround(row.weights[t] * kWeightOne));
            out[offset + t] = q;
            total += q;
            wanted += row.weights[t];
            if (std::abs(q) > std::abs(out[largest]))
                largest = offset + static_cast<int>(t);
        }
        // Rounding must not change the sum, or flat areas would drift.
        if (!row.weights.empty())
            out[largest] += static_cast<int32_t>(std::lround(wanted * kWeightOne)) - total;
        table.first[size_t(i)] = first;
    }
    return withPairs(table);
}

inline uint8_t toByte(int32_t acc)
{
    const int32_t v = (acc + (kWeightOne >> 1)) >> kWeightBits;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

#if defined(__SSE2__)
// Two taps at a time: the 16-bit channel values of two pixels (or two rows)
// are interleaved so that one multiply-add applies both weights. Normalised
// weights stay well inside (-2, 2), so they fit 16 bits at this precision.
inline __m128i weightPair(int32_t w0, int32_t w1)
{
    return _mm_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(w1) << 16) | (static_cast<uint32_t>(w0) & 0xFFFF)));
}

inline uint32_t packPixel(__m128i acc)
{
    acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(kWeightOne >> 1)), kWeightBits);
    const __m128i words = _mm_packs_epi32(acc, acc);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}
#endif

// Rows of @p src (width srcW) to rows of width dstW.
void horizontalPass(const uint32_t *src, int srcW, int height, uint32_t *dst, int dstW,
                    const WeightTable &table)
{
    const int taps = table.taps;
    for (int y = 0; y < height; ++y) {
        const uint32_t *row = src + static_cast<size_t>(y) * srcW;
        uint32_t *out = dst + static_cast<size_t>(y) * dstW;
        const int32_t *w = table.weights.data();
        for (int x = 0; x < dstW; ++x, w += taps) {
            const uint32_t *p = row + table.first[x];
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            if (!table.pairs.empty() && table.first[x] + 4 <= srcW) {
                // Four pixels in one load, paired channel by channel, two
                // multiply-adds with the weights made once per table (the
                // unused taps weigh 0).
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                const __m128i a = _mm_unpacklo_epi8(v, zero);
                const __m128i b = _mm_unpackhi_epi8(v, zero);
                const __m128i p01 = _mm_unpacklo_epi16(a, _mm_srli_si128(a, 8));
                const __m128i p23 = _mm_unpacklo_epi16(b, _mm_srli_si128(b, 8));
                const __m128i acc = _mm_add_epi32(
                    _mm_madd_epi16(p01, _mm_set1_epi32(static_cast<int32_t>(table.pairs[2 * size_t(x)]))),
                    _mm_madd_epi16(p23,
                                   _mm_set1_epi32(static_cast<int32_t>(table.pairs[2 * size_t(x) + 1]))));
                out[x] = 0xFF000000u | packPixel(acc);
                continue;
            }
            __m128i acc = _mm_setzero_si128();
            int t = 0;
            for (; t + 1 < taps; t += 2) {
                const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p[t])), zero);
                const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p[t + 1])), zero);
                acc =
                    _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weightPair(w[t], w[t + 1])));
            }
            if (t < taps) {
                const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p[t])), zero);
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), weightPair(w[t], 0)));
            }
            out[x] = 0xFF000000u | packPixel(acc);
#else
            const auto *bytes = reinterpret_cast<const uint8_t *>(p);
            int32_t b = 0, g = 0, r = 0;
            for (int t = 0; t < taps; ++t) {
                b += w[t] * bytes[4 * t];
                g += w[t] * bytes[4 * t + 1];
                r += w[t] * bytes[4 * t + 2];
            }
            out[x] = 0xFF000000u | (uint32_t(toByte(r)) << 16) | (uint32_t(toByte(g)) << 8) | toByte(b);
#endif
        }
    }
}

// Columns: every output row is a weighted sum of whole source rows, which
// keeps the inner loop on contiguous memory.
// @p src holds the source rows from @p srcRow0 on; output rows @p yBegin ..
// @p yEnd go to @p dst, one every @p dstStride pixels.
void verticalPass(const uint32_t *src, int srcRow0, int width, uint32_t *dst, qsizetype dstStride, int yBegin,
                  int yEnd, const WeightTable &table)
{
    const int taps = table.taps;
    const int bytes = width * 4;
    std::vector<const uint8_t *> rows(taps);
    for (int y = yBegin; y < yEnd; ++y) {
        const int32_t *w = table.weights.data() + static_cast<size_t>(y) * taps;
        for (int t = 0; t < taps; ++t)
            rows[t] = reinterpret_cast<const uint8_t *>(
                src + static_cast<size_t>(table.first[y] + t - srcRow0) * width);
        uint32_t *px = dst + static_cast<size_t>(y - yBegin) * dstStride;
        auto *out = reinterpret_cast<uint8_t *>(px);
        int i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi32(kWeightOne >> 1);
        for (; i + 16 <= bytes; i += 16) {
            __m128i acc0 = _mm_setzero_si128(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
            for (int t = 0; t < taps; t += 2) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t] + i));
                // An odd last tap pairs with itself at weight 0.
                const bool pair = t + 1 < taps;
                const __m128i b =
                    pair ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t + 1] + i)) : a;
                const __m128i weights = weightPair(w[t], pair ? w[t + 1] : 0);
                const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
                const __m128i bLo = _mm_unpacklo_epi8(b, zero), bHi = _mm_unpackhi_epi8(b, zero);
                acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(aLo, bLo), weights));
                acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(aLo, bLo), weights));
                acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(aHi, bHi), weights));
                acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(aHi, bHi), weights));
            }
            acc0 = _mm_srai_epi32(_mm_add_epi32(acc0, half), kWeightBits);
            acc1 = _mm_srai_epi32(_mm_add_epi32(acc1, half), kWeightBits);
            acc2 = _mm_srai_epi32(_mm_add_epi32(acc2, half), kWeightBits);
            acc3 = _mm_srai_epi32(_mm_add_epi32(acc3, half), kWeightBits);
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc0, acc1), _mm_packs_epi32(acc2, acc3));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), packed);
        }
#endif
        for (; i < bytes; ++i) {
            int32_t acc = 0;
            for (int t = 0; t < taps; ++t)
                acc += w[t] * rows[t][i];
            out[i] = toByte(acc);
        }
        for (int x = 0; x < width; ++x)
            px[x] |= 0xFF000000u;
    }
}

QImage cropOrExtend(const QImage &source, int width, int height)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull())
        return canvas;
    canvas.fill(qRgb(0, 0, 0));
    const int w = std::min(width, source.width());
    const int h = std::min(height, source.height());
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const uint32_t *>(source.constScanLine(y)), w,
                    reinterpret_cast<uint32_t *>(canvas.scanLine(y)));
    return canvas;
}

} // namespace

namespace Resampler {

double kernel(ResampleFilter filter, double x)
{
    if (filter == ResampleFilter::Nearest)
        return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0; // half-open, so a tie picks one pixel
    x = std::abs(x);
    switch (filter) {
    case ResampleFilter::None:
        return 0.0;
    case ResampleFilter::Triangle:
    case ResampleFilter::Linear:
    case ResampleFilter::FastLinear:
        return x < 1.0 ? 1.0 - x : 0.0;
    case ResampleFilter::Hermite:
        return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
    case ResampleFilter::Bell:
        if (x < 0.5)
            return 0.75 - x * x;
        if (x < 1.5)
            return 0.5 * (x - 1.5) * (x - 1.5);
        return 0.0;
    case ResampleFilter::BSpline:
        if (x < 1.0)
            return (0.5 * x - 1.0) * x * x + 2.0 / 3.0;
        if (x < 2.0) {
            const double t = 2.0 - x;
            return t * t * t / 6.0;
        }
        return 0.0;
    case ResampleFilter::Lanczos3:
        return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
    case ResampleFilter::Mitchell: {
        constexpr double B = 1.0 / 3.0;
        constexpr double C = 1.0 / 3.0;
        if (x < 1.0)
            return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
        if (x < 2.0)
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                    (8 * B + 24 * C)) /
                   6.0;
        return 0.0;
    }
    case ResampleFilter::Nearest:
        break;
    }
    return 0.0;
}

double support(ResampleFilter filter)
{
    switch (filter) {
    case ResampleFilter::None:
        return 0.0;
    case ResampleFilter::Triangle:
    case ResampleFilter::Hermite:
    case ResampleFilter::Linear:
    case ResampleFilter::FastLinear:
        return 1.0;
    case ResampleFilter::Bell:
        return 1.5;
    case ResampleFilter::BSpline:
    case ResampleFilter::Mitchell:
        return 2.0;
    case ResampleFilter::Lanczos3:
        return 3.0;
    case ResampleFilter::Nearest:
        return 0.5;
    }
    return 0.0;
}

namespace {
// Output rows made per band: the horizontal pass then needs only the source
// rows of one band at a time, not a whole intermediate picture.
constexpr int BandRows = 48;

// The picture in Format_RGB32 or Format_ARGB32, whose pixels the passes read as words.
QImage rgb32(const QImage &source)
{
    return source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
               ? source
               : source.convertToFormat(QImage::Format_RGB32);
}

// A direction that keeps its size: every output pixel is its source pixel.
WeightTable identityTable(int size)
{
    WeightTable table;
    table.taps = 1;
    table.first.resize(size_t(size));
    for (int i = 0; i < size; ++i)
        table.first[size_t(i)] = i;
    table.weights.assign(size_t(size), kWeightOne);
    return withPairs(table);
}
} // namespace

bool resampleRowsInto(int srcW, int srcH, const RowSource &readRow, QImage &target, const QRect &rect,
                      ResampleFilter filter)
{
    if (srcW <= 0 || srcH <= 0 || rect.isEmpty() || target.format() != QImage::Format_RGB32 ||
        !target.rect().contains(rect) || static_cast<int>(filter) < 1 || static_cast<int>(filter) > 9)
        return false;
    const int width = rect.width();
    const int height = rect.height();
    const WeightTable across = width == srcW ? identityTable(srcW) : buildTable(srcW, width, filter);
    const WeightTable down = height == srcH ? identityTable(srcH) : buildTable(srcH, height, filter);
    const qsizetype stride = target.bytesPerLine() / 4;
    // Only the source rows that the current band of output rows reads are
    // kept, already made narrow: the source is never held whole.
    std::vector<uint32_t> line(static_cast<size_t>(srcW));
    std::vector<uint32_t> window;
    int windowFirst = 0; // source row of window's first line
    int read = 0;        // source rows read so far
    for (int y0 = 0; y0 < height; y0 += BandRows) {
        const int y1 = std::min(height, y0 + BandRows);
        int lo = srcH;
        int hi = 0;
        for (int y = y0; y < y1; ++y) {
            lo = std::min(lo, down.first[size_t(y)]);
            hi = std::max(hi, down.first[size_t(y)] + down.taps);
        }
        if (lo > windowFirst) {
            const int kept = std::max(0, read - lo);
            std::copy_n(window.end() - qsizetype(kept) * width, qsizetype(kept) * width, window.begin());
            windowFirst = lo;
        }
        window.resize(size_t(width) * size_t(hi - windowFirst));
        for (; read < hi; ++read) {
            const uint32_t *row = readRow(line.data());
            if (!row)
                return false;
            if (read >= windowFirst)
                horizontalPass(row, srcW, 1, window.data() + size_t(read - windowFirst) * width, width,
                               across);
        }
        verticalPass(window.data(), windowFirst, width,
                     reinterpret_cast<uint32_t *>(target.scanLine(rect.top() + y0)) + rect.left(), stride, y0,
                     y1, down);
    }
    return true;
}

QImage resample(const QImage &source, int width, int height, ResampleFilter filter)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return QImage();
    if (filter == ResampleFilter::None || static_cast<int>(filter) < 0 || static_cast<int>(filter) > 9)
        return cropOrExtend(rgb32(source), width, height);
    QImage result(width, height, QImage::Format_RGB32);
    if (result.isNull() || !resampleInto(source, result, result.rect(), filter))
        return QImage();
    return result;
}

bool resampleInto(const QImage &source, QImage &target, const QRect &rect, ResampleFilter filter)
{
    if (source.isNull())
        return false;
    const QImage src = rgb32(source);
    int y = 0;
    // Rows are read where they lie: nothing of the source is copied.
    const RowSource rows = [&src, &y](uint32_t *) {
        return reinterpret_cast<const uint32_t *>(src.constScanLine(y++));
    };
    return resampleRowsInto(src.width(), src.height(), rows, target, rect, filter);
}

bool resampleRegion(const QImage &source, const QRectF &region, QImage &target, ResampleFilter filter)
{
    if (source.isNull() || target.isNull() || target.format() != QImage::Format_RGB32 ||
        !(region.width() > 0) || !(region.height() > 0) || static_cast<int>(filter) < 1 ||
        static_cast<int>(filter) > 9)
        return false;
    const QImage src = rgb32(source);
    const int width = target.width();
    const int height = target.height();
    const WeightTable across = buildRegionTable(src.width(), region.x(), region.width(), width, filter);
    const WeightTable down = buildRegionTable(src.height(), region.y(), region.height(), height, filter);
    // Band by band, as resampleRowsInto: only the source rows one band of
    // output rows reads are kept made narrow, so they stay in the cache and a
    // large region needs no frame-sized picture in between.
    std::vector<uint32_t> window;
    int windowFirst = 0; // source row of window's first line
    int made = 0;        // source rows made narrow so far (from windowFirst on)
    const qsizetype stride = target.bytesPerLine() / 4;
    for (int y0 = 0; y0 < height; y0 += BandRows) {
        const int y1 = std::min(height, y0 + BandRows);
        int lo = src.height();
        int hi = 0;
        for (int y = y0; y < y1; ++y) {
            lo = std::min(lo, down.first[size_t(y)]);
            hi = std::max(hi, down.first[size_t(y)] + down.taps);
        }
        // Rows wholly past the picture read row 0 at weight 0, so a band's
        // first row can lie before the previous band's: start again there.
        if (y0 == 0 || lo >= made || lo < windowFirst) {
            windowFirst = lo;
            made = lo;
        } else if (lo > windowFirst) {
            const int kept = made - lo;
            std::copy_n(window.begin() + qsizetype(lo - windowFirst) * width, qsizetype(kept) * width,
                        window.begin());
            windowFirst = lo;
        }
        window.resize(size_t(width) * size_t(std::max(0, hi - windowFirst)));
        made = std::min(made, std::max(windowFirst, hi));
        for (; made < hi; ++made)
            horizontalPass(reinterpret_cast<const uint32_t *>(src.constScanLine(made)), src.width(), 1,
                           window.data() + size_t(made - windowFirst) * size_t(width), width, across);
        verticalPass(window.data(), windowFirst, width, reinterpret_cast<uint32_t *>(target.scanLine(y0)),
                     stride, y0, y1, down);
    }
    return true;
}

const char *filterName(int value)
{
    static const char *const names[] = {"rfNone",     "rfTriangle", "rfHermite", "rfBell",   "rfBSpline",
                                        "rfLanczos3", "rfMitchell", "rfNearest", "rfLinear", "rfFastLinear"};
    if (value < 0 || value >= 10)
        return "";
    return names[value];
}

} // namespace Resampler
