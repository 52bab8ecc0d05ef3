#include "common/imaging/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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
};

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
    return table;
}

inline uint8_t toByte(int32_t acc)
{
    const int32_t v = (acc + (kWeightOne >> 1)) >> kWeightBits;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Rows of @p src (width srcW) to rows of width dstW.
void horizontalPass(const uint32_t *src, int srcW, int height, uint32_t *dst, int dstW, const WeightTable &table)
{
    const int taps = table.taps;
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uint8_t *>(src + static_cast<size_t>(y) * srcW);
        uint32_t *out = dst + static_cast<size_t>(y) * dstW;
        const int32_t *w = table.weights.data();
        for (int x = 0; x < dstW; ++x, w += taps) {
            const uint8_t *p = row + 4 * table.first[x];
            int32_t b = 0, g = 0, r = 0;
            for (int t = 0; t < taps; ++t) {
                b += w[t] * p[4 * t];
                g += w[t] * p[4 * t + 1];
                r += w[t] * p[4 * t + 2];
            }
            out[x] = 0xFF000000u | (uint32_t(toByte(r)) << 16) | (uint32_t(toByte(g)) << 8) | toByte(b);
        }
    }
}

// Columns: every output row is a weighted sum of whole source rows, which
// keeps the inner loop on contiguous memory.
void verticalPass(const uint32_t *src, int width, uint32_t *dst, int dstH, const WeightTable &table)
{
    const int taps = table.taps;
    const int bytes = width * 4;
    std::vector<int32_t> acc(bytes);
    for (int y = 0; y < dstH; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const int32_t *w = table.weights.data() + static_cast<size_t>(y) * taps;
        for (int t = 0; t < taps; ++t) {
            const int32_t weight = w[t];
            if (weight == 0)
                continue;
            const auto *row = reinterpret_cast<const uint8_t *>(src + static_cast<size_t>(table.first[y] + t) * width);
            int32_t *a = acc.data();
            for (int i = 0; i < bytes; ++i)
                a[i] += weight * row[i];
        }
        auto *out = reinterpret_cast<uint8_t *>(dst + static_cast<size_t>(y) * width);
        for (int i = 0; i < bytes; ++i)
            out[i] = toByte(acc[i]);
        uint32_t *px = dst + static_cast<size_t>(y) * width;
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
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C))
                   / 6.0;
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
    case ResampleFilter::None: return 0.0;
    case ResampleFilter::Triangle:
    case ResampleFilter::Hermite:
    case ResampleFilter::Linear:
    case ResampleFilter::FastLinear: return 1.0;
    case ResampleFilter::Bell: return 1.5;
    case ResampleFilter::BSpline:
    case ResampleFilter::Mitchell: return 2.0;
    case ResampleFilter::Lanczos3: return 3.0;
    case ResampleFilter::Nearest: return 0.5;
    }
    return 0.0;
}

QImage resample(const QImage &source, int width, int height, ResampleFilter filter)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return QImage();
    const QImage src = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
    if (filter == ResampleFilter::None || static_cast<int>(filter) < 0 || static_cast<int>(filter) > 9)
        return cropOrExtend(src, width, height);

    const int srcW = src.width();
    const int srcH = src.height();
    // Work on a packed copy (no line padding) so both passes can index freely.
    std::vector<uint32_t> input(static_cast<size_t>(srcW) * srcH);
    for (int y = 0; y < srcH; ++y)
        std::copy_n(reinterpret_cast<const uint32_t *>(src.constScanLine(y)), srcW,
                    input.data() + static_cast<size_t>(y) * srcW);

    // A direction whose size does not change is left alone rather than filtered.
    std::vector<uint32_t> across;
    if (width != srcW) {
        across.resize(static_cast<size_t>(width) * srcH);
        horizontalPass(input.data(), srcW, srcH, across.data(), width, buildTable(srcW, width, filter));
    } else {
        across = std::move(input);
        for (uint32_t &p : across)
            p |= 0xFF000000u;
    }

    QImage result(width, height, QImage::Format_RGB32);
    if (result.isNull())
        return result;
    std::vector<uint32_t> down;
    const uint32_t *rows = across.data();
    if (height != srcH) {
        down.resize(static_cast<size_t>(width) * height);
        verticalPass(across.data(), width, down.data(), height, buildTable(srcH, height, filter));
        rows = down.data();
    }
    for (int y = 0; y < height; ++y)
        std::copy_n(rows + static_cast<size_t>(y) * width, width, reinterpret_cast<uint32_t *>(result.scanLine(y)));
    return result;
}

const char *filterName(int value)
{
    static const char *const names[] = {"rfNone",     "rfTriangle", "rfHermite", "rfBell",    "rfBSpline",
                                        "rfLanczos3", "rfMitchell", "rfNearest", "rfLinear", "rfFastLinear"};
    if (value < 0 || value >= 10)
        return "";
    return names[value];
}

} // namespace Resampler
