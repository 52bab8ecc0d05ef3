#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

/**
 * @brief Pixel helpers of the effect procedures. Frame and picture are
 * Format_RGB32 images of one size; rectangles are (left, top, right, bottom)
 * with right and bottom exclusive and may reach outside the picture.
 */
namespace effectraster {

/** a * b / c in 64 bits, rounded to nearest (halves away from zero); -1 when c is 0. */
int mulDiv(int64_t a, int64_t b, int64_t c);

/** Copies the part of (l, t, r, b) inside the frame from @p src unchanged. */
void copySame(QImage &frame, const QImage &src, int l, int t, int r, int b);

/** Scaled copy, nearest sample: source (sl, st, sr, sb) of @p src into
 *  destination (dl, dt, dr, db) of @p frame, optionally mirrored. */
void stretchCopy(QImage &frame, const QImage &src, int dl, int dt, int dr, int db, int sl, int st, int sr,
                 int sb, bool mirrorX = false, bool mirrorY = false);

/** Union of pixel spans per row, clipped to W x H; reused between frames. */
class SpanMask
{
public:
    void reset(int width, int height);
    void addRect(int l, int t, int r, int b);
    void addSpan(int y, int l, int r);
    /** Adds the same sorted spans, already inside the width, to rows t..b-1. */
    void addSpans(int t, int b, const std::vector<std::pair<int, int>> &spans);
    /** Fills a polygon, non-zero winding, sampled at pixel centres. */
    void addPolygon(const QPoint *points, int count);
    /** Rounded rectangle; @p ew, @p eh are the corner ellipse's width and height. */
    void addRoundRect(int l, int t, int r, int b, int ew, int eh);
    /** Sorts and merges each row's spans. */
    void normalize();
    /** Keeps only pixels also in @p other (both normalized). */
    void intersect(const SpanMask &other);
    /** Replaces the set by its complement within W x H (normalized). */
    void invert();
    /** Copies the covered pixels of @p src onto @p frame (normalized). */
    void draw(QImage &frame, const QImage &src) const;
    bool contains(int x, int y) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::vector<std::pair<int, int>>> m_rows;
};

/** Pixel set as one byte per pixel: cheap for dense patterns of thin bars and
 *  for intersections; same building calls as SpanMask. */
class ByteMask
{
public:
    void reset(int width, int height);
    void addRect(int l, int t, int r, int b);
    void addSpans(int t, int b, const std::vector<std::pair<int, int>> &spans);
    void intersect(const ByteMask &other);
    void draw(QImage &frame, const QImage &src) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_bits;
    std::vector<uint8_t> m_pattern;
};

} // namespace effectraster
