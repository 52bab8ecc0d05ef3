/*
 * Builds transition frames by copying 32-bit pixels from a source image into a frame. A copy can
 * be plain, scaled and mirrored, or limited to the pixels of a coverage mask. SpanMask keeps, per
 * row, a list of half-open [l, r) spans: shapes are added with the add* calls, and normalize()
 * then sorts and merges each row. intersect(), invert() and draw() walk those rows in order, so
 * they expect normalized rows. ByteMask holds one 0/1 byte per pixel instead, combined with
 * bytewise AND and OR. Both masks must be reset() to a size before shapes are added, and scratch
 * vectors are thread_local so repeated calls reuse memory per thread.
 */
#include "pictavio/transitions/EffectRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace effectraster {

// Returns a*b/c rounded to nearest with halves away from zero, and -1 when c is 0. For example,
// mulDiv(7, 3, 2) computes (21 + 1) / 2 = 11, and mulDiv(-7, 3, 2) gives -11.
int mulDiv(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return -1;
    int64_t n = a * b;
    const bool negative = (n < 0) != (c < 0);
    n = n < 0 ? -n : n;
    const int64_t d = c < 0 ? -c : c;
    const int64_t q = (n + d / 2) / d;
    return static_cast<int>(negative ? -q : q);
}

// Copies the rectangle [l, r) by [t, b) to the same place in frame, clipped to both images. Pixels
// are taken as 4 bytes each, so both images need a 32-bit format.
void copySame(QImage &frame, const QImage &src, int l, int t, int r, int b)
{
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, std::min(frame.width(), src.width()));
    b = std::min(b, std::min(frame.height(), src.height()));
    if (l >= r || t >= b)
        return;
    const size_t bytes = size_t(r - l) * 4;
    for (int y = t; y < b; ++y)
        std::memcpy(reinterpret_cast<uint32_t *>(frame.scanLine(y)) + l,
                    reinterpret_cast<const uint32_t *>(src.constScanLine(y)) + l, bytes);
}

// Nearest-neighbour copy of the source rectangle [sl, sr) by [st, sb) onto the destination
// rectangle [dl, dr) by [dt, db), optionally flipped. Only the part inside frame is written, and
// source samples outside src are clamped to its edge.
void stretchCopy(QImage &frame, const QImage &src, int dl, int dt, int dr, int db, int sl, int st, int sr,
                 int sb, bool mirrorX, bool mirrorY)
{
    const int dw = dr - dl, dh = db - dt, sw = sr - sl, sh = sb - st;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.isNull())
        return;
    const int x0 = std::max(dl, 0), x1 = std::min(dr, frame.width());
    const int y0 = std::max(dt, 0), y1 = std::min(db, frame.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    const int srcW = src.width(), srcH = src.height();
    // Column map of the visible destination, sampled at pixel centres.
    thread_local std::vector<int> columns;
    columns.resize(size_t(x1 - x0));
    bool inside = true;
    for (int x = x0; x < x1; ++x) {
        // Maps the destination pixel centre to a source column. With dw 4 and sw 2, x - dl of 0..3
        // gives k = 0, 0, 1, 1, and mirrored it gives 1, 1, 0, 0.
        int k = int((int64_t(2 * (x - dl) + 1) * sw) / (2 * int64_t(dw)));
        if (mirrorX)
            k = sw - 1 - k;
        int sx = sl + k;
        if (sx < 0 || sx >= srcW) {
            sx = std::clamp(sx, 0, srcW - 1);
            inside = false;
        }
        columns[size_t(x - x0)] = sx;
    }
    // An unmirrored copy of equal width with all columns inside src reads consecutive source
    // pixels, so one block move per row replaces the per-pixel lookup.
    const bool straight = !mirrorX && dw == sw && inside;
    const bool sameImage = &frame == &src;
    int previousRow = -1;
    const uint32_t *previousOut = nullptr;
    for (int y = y0; y < y1; ++y) {
        int k = int((int64_t(2 * (y - dt) + 1) * sh) / (2 * int64_t(dh)));
        if (mirrorY)
            k = sh - 1 - k;
        const int sy = std::clamp(st + k, 0, srcH - 1);
        auto *out = reinterpret_cast<uint32_t *>(frame.scanLine(y)) + x0;
        // A source row already drawn is duplicated from the previous output row. This shortcut is
        // used only when frame and src are different images.
        if (sy == previousRow && !sameImage) {
            // Enlarged rows repeat: copy the row just drawn.
            std::memcpy(out, previousOut, size_t(x1 - x0) * 4);
            continue;
        }
        previousRow = sy;
        previousOut = out;
        const auto *in = reinterpret_cast<const uint32_t *>(src.constScanLine(sy));
        if (straight) {
            // memmove rather than memcpy because frame and src may be the same image.
            std::memmove(out, in + columns[0], size_t(x1 - x0) * 4);
        } else {
            const int *map = columns.data();
            for (int i = 0, n = x1 - x0; i < n; ++i)
                out[i] = in[map[i]];
        }
    }
}

// Keeps the row vectors and their capacity, only growing the row count and emptying the rows in
// use.
void SpanMask::reset(int width, int height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    if (int(m_rows.size()) < m_height)
        m_rows.resize(size_t(m_height));
    for (int y = 0; y < m_height; ++y)
        m_rows[size_t(y)].clear();
}

void SpanMask::addSpan(int y, int l, int r)
{
    if (y < 0 || y >= m_height)
        return;
    l = std::max(l, 0);
    r = std::min(r, m_width);
    if (l < r)
        m_rows[size_t(y)].emplace_back(l, r);
}

// Appends the same span list to every row in [t, b) after clipping the rows.
void SpanMask::addSpans(int t, int b, const std::vector<std::pair<int, int>> &spans)
{
    if (spans.empty())
        return;
    t = std::max(t, 0);
    b = std::min(b, m_height);
    for (int y = t; y < b; ++y) {
        auto &row = m_rows[size_t(y)];
        row.insert(row.end(), spans.begin(), spans.end());
    }
}

void SpanMask::addRect(int l, int t, int r, int b)
{
    l = std::max(l, 0);
    r = std::min(r, m_width);
    if (l >= r)
        return;
    t = std::max(t, 0);
    b = std::min(b, m_height);
    for (int y = t; y < b; ++y)
        m_rows[size_t(y)].emplace_back(l, r);
}

// Scanline fill using the nonzero winding rule. Each row is sampled at its centre y + 0.5, and
// horizontal edges are skipped.
void SpanMask::addPolygon(const QPoint *points, int count)
{
    if (count < 3)
        return;
    int top = points[0].y(), bottom = points[0].y();
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, m_height);
    thread_local std::vector<std::pair<double, int>> crossings;
    for (int y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const QPoint &a = points[i];
            const QPoint &b = points[(i + 1) % count];
            if (a.y() == b.y())
                continue;
            const bool down = a.y() < b.y();
            const double ya = a.y(), yb = b.y();
            // Edges are half-open in y, so a vertex shared by two edges is crossed once, not
            // twice.
            if ((down && yc >= ya && yc < yb) || (!down && yc >= yb && yc < ya)) {
                const double x = a.x() + (yc - ya) * (b.x() - a.x()) / (yb - ya);
                crossings.emplace_back(x, down ? 1 : -1);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t i = 0; i < crossings.size(); ++i) {
            winding += crossings[i].second;
            if (winding != 0 && i + 1 < crossings.size()) {
                // Covers pixels whose centre x + 0.5 lies in [x_i, x_i+1). Crossings at 2.0 and
                // 5.0 give l = ceil(1.5) = 2 and r = ceil(4.5) = 5, so pixels 2 to 4.
                const int l = int(std::ceil(crossings[i].first - 0.5));
                const int r = int(std::ceil(crossings[i + 1].first - 0.5));
                addSpan(y, l, r);
            }
        }
    }
}

// Rounded rectangle whose elliptical corners use radii of half ew and half eh, each capped at half
// the box's width or height.
void SpanMask::addRoundRect(int l, int t, int r, int b, int ew, int eh)
{
    if (l >= r || t >= b)
        return;
    const double rx = std::min(std::abs(ew) / 2.0, (r - l) / 2.0);
    const double ry = std::min(std::abs(eh) / 2.0, (b - t) / 2.0);
    const int y0 = std::max(t, 0), y1 = std::min(b, m_height);
    for (int y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        double dy = 0;
        if (yc < t + ry)
            dy = t + ry - yc;
        else if (yc > b - ry)
            dy = yc - (b - ry);
        double inset = 0;
        if (dy > 0 && ry > 0 && rx > 0) {
            const double q = std::min(dy / ry, 1.0);
            // Horizontal distance from the straight side to the ellipse at this row. With rx = ry
            // = 4 and row 0, dy = 3.5 gives an inset of about 2.06, so the span starts at l + 2.
            inset = rx - rx * std::sqrt(1.0 - q * q);
        }
        const int sl = int(std::ceil(l + inset - 0.5));
        const int sr = int(std::ceil(r - inset - 0.5));
        addSpan(y, sl, sr);
    }
}

void SpanMask::normalize()
{
    // Rows are mostly a few ascending runs (row bars, then column bars), where
    // merging runs beats a full sort; scattered rows are sorted.
    thread_local std::vector<std::pair<int, int>> merged;
    for (int y = 0; y < m_height; ++y) {
        auto &row = m_rows[size_t(y)];
        if (row.size() < 2)
            continue;
        // Counts descents only up to five; more than four means a full sort, after which the
        // run-merge loop is skipped.
        size_t descents = 0;
        for (size_t i = 1; i < row.size() && descents <= 4; ++i)
            descents += row[i] < row[i - 1] ? 1 : 0;
        if (descents > 4)
            std::sort(row.begin(), row.end());
        // Otherwise each later ascending run is merged into the sorted prefix through the scratch
        // buffer.
        size_t runEnd = descents > 4 ? row.size() : 1;
        while (runEnd < row.size() && row[runEnd - 1] <= row[runEnd])
            ++runEnd;
        while (runEnd < row.size()) {
            size_t next = runEnd + 1;
            while (next < row.size() && row[next - 1] <= row[next])
                ++next;
            merged.clear();
            std::merge(row.begin(), row.begin() + std::ptrdiff_t(runEnd),
                       row.begin() + std::ptrdiff_t(runEnd), row.begin() + std::ptrdiff_t(next),
                       std::back_inserter(merged));
            std::copy(merged.begin(), merged.end(), row.begin());
            runEnd = next;
        }
        // Coalesces overlapping or touching spans, leaving them sorted and disjoint.
        // [(5,8),(1,3),(2,6)] merges to (1,3),(2,6),(5,8), and then to [(1,8)].
        size_t out = 0;
        for (size_t i = 1; i < row.size(); ++i) {
            if (row[i].first <= row[out].second)
                row[out].second = std::max(row[out].second, row[i].second);
            else
                row[++out] = row[i];
        }
        row.resize(out + 1);
    }
}

void SpanMask::intersect(const SpanMask &other)
{
    thread_local std::vector<std::pair<int, int>> result;
    for (int y = 0; y < m_height; ++y) {
        auto &row = m_rows[size_t(y)];
        if (row.empty())
            continue;
        result.clear();
        if (y < other.m_height) {
            const auto &o = other.m_rows[size_t(y)];
            size_t i = 0, j = 0;
            // Two-pointer walk over two sorted rows that keeps each overlap and advances the span
            // that ends first. [(0,10)] against [(2,4),(6,12)] gives [(2,4),(6,10)]. Rows past
            // other's height become empty.
            while (i < row.size() && j < o.size()) {
                const int l = std::max(row[i].first, o[j].first);
                const int r = std::min(row[i].second, o[j].second);
                if (l < r)
                    result.emplace_back(l, r);
                if (row[i].second < o[j].second)
                    ++i;
                else
                    ++j;
            }
        }
        row.assign(result.begin(), result.end());
    }
}

void SpanMask::invert()
{
    thread_local std::vector<std::pair<int, int>> result;
    for (int y = 0; y < m_height; ++y) {
        auto &row = m_rows[size_t(y)];
        result.clear();
        int x = 0;
        // Collects the gaps between spans within [0, m_width). An empty row becomes [(0, width)],
        // and [(2,4),(6,8)] with width 10 becomes [(0,2),(4,6),(8,10)].
        for (const auto &span : row) {
            if (span.first > x)
                result.emplace_back(x, span.first);
            x = std::max(x, span.second);
        }
        if (x < m_width)
            result.emplace_back(x, m_width);
        row.assign(result.begin(), result.end());
    }
}

// Copies the src pixels under each span into frame. Rows and span ends are limited to the smallest
// of mask, frame and src.
void SpanMask::draw(QImage &frame, const QImage &src) const
{
    const int h = std::min({m_height, frame.height(), src.height()});
    const int w = std::min({m_width, frame.width(), src.width()});
    for (int y = 0; y < h; ++y) {
        const auto &row = m_rows[size_t(y)];
        if (row.empty())
            continue;
        auto *out = reinterpret_cast<uint32_t *>(frame.scanLine(y));
        const auto *in = reinterpret_cast<const uint32_t *>(src.constScanLine(y));
        for (const auto &span : row) {
            const int r = std::min(span.second, w);
            if (span.first < r)
                std::memcpy(out + span.first, in + span.first, size_t(r - span.first) * 4);
        }
    }
}

// Linear scan of one row; works whether or not the row was normalized.
bool SpanMask::contains(int x, int y) const
{
    if (y < 0 || y >= m_height)
        return false;
    for (const auto &span : m_rows[size_t(y)])
        if (x >= span.first && x < span.second)
            return true;
    return false;
}

namespace {
// ORs eight bytes at a time through memcpy into 64-bit words, which avoids unaligned access, then
// handles the remaining bytes singly.
void orBytes(uint8_t *dst, const uint8_t *src, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, dst + i, 8);
        std::memcpy(&y, src + i, 8);
        x |= y;
        std::memcpy(dst + i, &x, 8);
    }
    for (; i < n; ++i)
        dst[i] |= src[i];
}
} // namespace

// Row-major, one byte per pixel, all set to 0 (uncovered).
void ByteMask::reset(int width, int height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_bits.assign(size_t(m_width) * size_t(m_height), 0);
}

void ByteMask::addRect(int l, int t, int r, int b)
{
    l = std::max(l, 0);
    r = std::min(r, m_width);
    t = std::max(t, 0);
    b = std::min(b, m_height);
    if (l >= r)
        return;
    for (int y = t; y < b; ++y)
        std::memset(m_bits.data() + size_t(y) * size_t(m_width) + size_t(l), 1, size_t(r - l));
}

void ByteMask::addSpans(int t, int b, const std::vector<std::pair<int, int>> &spans)
{
    t = std::max(t, 0);
    b = std::min(b, m_height);
    if (spans.empty() || t >= b)
        return;
    // Builds one row pattern from the spans, then ORs it into each row, so spans from earlier
    // calls are kept.
    m_pattern.assign(size_t(m_width), 0);
    for (const auto &span : spans) {
        const int l = std::max(span.first, 0), r = std::min(span.second, m_width);
        if (l < r)
            std::memset(m_pattern.data() + l, 1, size_t(r - l));
    }
    for (int y = t; y < b; ++y)
        orBytes(m_bits.data() + size_t(y) * size_t(m_width), m_pattern.data(), size_t(m_width));
}

// Because bytes are 0 or 1, AND leaves a pixel covered only where both masks cover it. Only the
// common byte length is combined.
void ByteMask::intersect(const ByteMask &other)
{
    const size_t n = std::min(m_bits.size(), other.m_bits.size());
    uint8_t *a = m_bits.data();
    const uint8_t *b = other.m_bits.data();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x &= y;
        std::memcpy(a + i, &x, 8);
    }
    for (; i < n; ++i)
        a[i] &= b[i];
}

// Finds runs of covered bytes per row and copies each run of pixels with one memcpy.
void ByteMask::draw(QImage &frame, const QImage &src) const
{
    const int h = std::min({m_height, frame.height(), src.height()});
    const int w = std::min({m_width, frame.width(), src.width()});
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = m_bits.data() + size_t(y) * size_t(m_width);
        uint32_t *out = nullptr;
        const uint32_t *in = nullptr;
        int x = 0;
        while (x < w) {
            // Skip uncovered bytes eight at a time.
            while (x + 8 <= w) {
                uint64_t word;
                std::memcpy(&word, row + x, 8);
                if (word != 0)
                    break;
                x += 8;
            }
            while (x < w && row[x] == 0)
                ++x;
            if (x >= w)
                break;
            const int start = x;
            while (x + 8 <= w) {
                uint64_t word;
                std::memcpy(&word, row + x, 8);
                // A word of all 0x01 bytes means eight covered pixels, so the run extends by eight
                // at once.
                if (word != 0x0101010101010101ull)
                    break;
                x += 8;
            }
            while (x < w && row[x] != 0)
                ++x;
            // Scanlines are fetched only for rows that have at least one covered pixel.
            if (!out) {
                out = reinterpret_cast<uint32_t *>(frame.scanLine(y));
                in = reinterpret_cast<const uint32_t *>(src.constScanLine(y));
            }
            std::memcpy(out + start, in + start, size_t(x - start) * 4);
        }
    }
}

} // namespace effectraster
