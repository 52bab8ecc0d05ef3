/*
 * Implements the numbered transition effects, each of which draws one frame of a change from the
 * old picture to the new one. Every procedure receives the frame (which holds the old picture and
 * is changed in place), the new picture, the target rectangle, a pattern step and the progress P,
 * where 100 is the finished transition. geometry turns these into the revealed extent X x Y and a
 * pattern size S, scaled along the longer side. Rectangle effects call stretchCopy or copySame
 * directly. Region effects build a thread-local SpanMask or ByteMask and draw the new picture
 * through it, while fade and pivot work on 32-bit pixels themselves. g_effects maps each effect
 * number minus one to a name and a procedure, and effectEntry looks an entry up.
 */
#include "pictavio/transitions/TransitionEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "pictavio/transitions/EffectRaster.h"
#include "pictavio/transitions/TransitionRandom.h"

using namespace effectraster;

namespace {

// Revealed extent X x Y in proportion to the picture, and the pattern size S.
struct Geometry
{
    // W x H is the rectangle's size. X and Y grow with progress from 0 to W and H while keeping
    // the picture's aspect, and S is the pattern size derived from step.
    int W, H, X, Y, S;
};

// Scales along the longer side and derives the other extent from it, so that X:Y stays W:H.
// Example W=800, H=600, progress=50, step=9: X=400, Y=mulDiv(400,600,800)=300,
// S=mulDiv(800,9,90)=80. When H is the longer side the roles swap and S is taken from H.
Geometry geometry(const QRect &r, int step, int progress)
{
    Geometry g{};
    g.W = r.width();
    g.H = r.height();
    // An empty rectangle yields all zeros, and the GEOMETRY macro returns early on it, so no
    // effect body divides by a zero W or H.
    if (g.W <= 0 || g.H <= 0)
        return Geometry{0, 0, 0, 0, 0};
    if (g.W >= g.H) {
        g.X = mulDiv(g.W, progress, 100);
        g.Y = mulDiv(g.X, g.H, g.W);
        g.S = mulDiv(g.W, step, 90);
    } else {
        g.Y = mulDiv(g.H, progress, 100);
        g.X = mulDiv(g.Y, g.W, g.H);
        g.S = mulDiv(g.H, step, 90);
    }
    return g;
}

// One mask per thread, reused so that region effects do not allocate per frame.
SpanMask &freshMask(const Geometry &g)
{
    // Every call resets the same object, so any mask obtained earlier in the same thread is wiped;
    // each effect builds and draws one mask before asking for another.
    thread_local SpanMask mask;
    mask.reset(g.W, g.H);
    return mask;
}

// SpanMask::draw expects normalized rows, so normalize must run first.
void finish(SpanMask &mask, QImage &frame, const QImage &picture)
{
    mask.normalize();
    mask.draw(frame, picture);
}

// The pushes move the old picture, which is the frame itself: read it whole
// before writing by working from a copy kept for the thread.
const QImage &oldCopy(const QImage &frame)
{
    // Reallocated only when the size or format changes; otherwise the previous frame's buffer is
    // overwritten row by row.
    thread_local QImage copy;
    if (copy.size() != frame.size() || copy.format() != frame.format())
        copy = QImage(frame.size(), frame.format());
    // The two images' row strides can differ, so each row copies only as many bytes as the shorter
    // stride holds.
    const qsizetype bytes = std::min(copy.bytesPerLine(), frame.bytesPerLine());
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(copy.scanLine(y), frame.constScanLine(y), size_t(bytes));
    return copy;
}

// f is the frame that holds the old picture and receives the output, p is the new picture, step is
// the pattern step and P is the progress.
#define EFFECT(name) void name(QImage &f, const QImage &p, const QRect &rect, int step, int P)
// Declares g and its unpacked fields for the effect body and returns before drawing when the
// rectangle is empty; the void casts silence unused-variable warnings in effects that use only
// some of the fields.
#define GEOMETRY                                                                                             \
    const Geometry g = geometry(rect, step, P);                                                              \
    const int W = g.W, H = g.H, X = g.X, Y = g.Y, S = g.S;                                                   \
    (void)W, (void)H, (void)X, (void)Y, (void)S;                                                             \
    if (W <= 0 || H <= 0)                                                                                    \
        return;

void put(QImage &f, const QImage &p, int dl, int dt, int dr, int db, int sl, int st, int sr, int sb)
{
    stretchCopy(f, p, dl, dt, dr, db, sl, st, sr, sb);
}

void same(QImage &f, const QImage &p, int l, int t, int r, int b)
{
    copySame(f, p, l, t, r, b);
}

// Mirrored copy: the source is clipped to the picture and the destination
// widened by one pixel on each side along the mirrored axis.
void mirrored(QImage &f, const QImage &p, bool horizontal, int dl, int dt, int dr, int db, int sl, int st,
              int sr, int sb)
{
    // The source is clipped to the picture first; if the source or destination is empty after
    // that, nothing is drawn.
    sl = std::max(sl, 0);
    st = std::max(st, 0);
    sr = std::min(sr, p.width());
    sb = std::min(sb, p.height());
    if (sl >= sr || st >= sb || dl >= dr || dt >= db)
        return;
    // The destination grows by one pixel at both ends of the mirrored axis; in the unroll effects,
    // the flat part drawn afterwards covers the extra pixel on its side.
    if (horizontal)
        stretchCopy(f, p, dl - 1, dt, dr + 1, db, sl, st, sr, sb, true, false);
    else
        stretchCopy(f, p, dl, dt - 1, dr, db + 1, sl, st, sr, sb, false, true);
}

// Width of the rolled band: it follows the extent near the start, the remaining distance near the
// end, and is size/10 in between. Example size=1000: extent 100 gives 50, extent 500 gives 100,
// extent 900 gives 50.
int rollWidth(int extent, int size)
{
    if (extent < size / 5)
        return extent / 2;
    if (extent + size / 5 > size)
        return (size - extent) / 2;
    return size / 10;
}

// ---- rectangle copies -------------------------------------------------------

EFFECT(e1)
{
    // The whole new picture squeezed into the rightmost X columns.
    GEOMETRY put(f, p, W - X, 0, W, H, 0, 0, W, H);
}
EFFECT(e2)
{
    GEOMETRY put(f, p, 0, 0, X, H, 0, 0, W, H);
}
EFFECT(e3)
{
    // The new picture at full width with its left edge at W-X; the part beyond W falls outside and
    // is clipped.
    GEOMETRY put(f, p, W - X, 0, 2 * W - X, H, 0, 0, W, H);
}
EFFECT(e4)
{
    GEOMETRY put(f, p, X - W, 0, X, H, 0, 0, W, H);
}
EFFECT(e5)
{
    GEOMETRY same(f, p, 0, 0, X, H);
}
EFFECT(e6)
{
    GEOMETRY same(f, p, W - X, 0, W, H);
}
EFFECT(e7)
{
    // The first X columns of the new picture are stretched over 0..2W-X, so the image shrinks to
    // its real scale as X reaches W.
    GEOMETRY put(f, p, 0, 0, 2 * W - X, H, 0, 0, X, H);
}
EFFECT(e8)
{
    GEOMETRY put(f, p, X - W, 0, W, H, W - X, 0, W, H);
}
EFFECT(e9)
{
    // The middle X columns of the new picture are spread over X-W..2W-X, a width of 3W-2X that
    // narrows to exactly the picture at X=W.
    GEOMETRY put(f, p, X - W, 0, 2 * W - X, H, (W - X) / 2, 0, (W + X) / 2, H);
}
EFFECT(e10)
{
    GEOMETRY put(f, p, (W - X) / 2, 0, (W + X) / 2, H, 0, 0, W, H);
}
EFFECT(e11)
{
    GEOMETRY same(f, p, (W - X) / 2, 0, (W + X) / 2, H);
}
EFFECT(e12)
{
    // The +1 on each half makes the two halves overlap by a column. Example W=801, X=801: the
    // halves are 0..401 and 400..801.
    GEOMETRY same(f, p, 0, 0, X / 2 + 1, H);
    same(f, p, W - X / 2 - 1, 0, W, H);
}
EFFECT(e13)
{
    GEOMETRY put(f, p, 0, 0, X / 2 + 1, H, 0, 0, W / 2 + 1, H);
    put(f, p, W - X / 2 - 1, 0, W, H, W / 2, 0, W, H);
}
EFFECT(e14)
{
    GEOMETRY const int r = rollWidth(X, W);
    // The band X..X+r shows the next r source columns mirrored. The unchanged part 0..X is drawn
    // after it and so covers the mirrored copy's widened column at X-1.
    mirrored(f, p, true, X, 0, X + r, H, X + r, 0, X + 2 * r, H);
    same(f, p, 0, 0, X, H);
}
EFFECT(e15)
{
    GEOMETRY const int r = rollWidth(X, W);
    mirrored(f, p, true, W - X - r, 0, W - X, H, W - X - 2 * r, 0, W - X - r, H);
    same(f, p, W - X, 0, W, H);
}
EFFECT(e16)
{
    // The S check guards the division W/S. The columns not yet revealed (X..W) show only a
    // W/S-wide source slice starting at X, stretched across them.
    GEOMETRY if (S <= 0) return;
    same(f, p, 0, 0, X, H);
    put(f, p, X, 0, W, H, X, 0, std::min(W / S + X, W), H);
}
EFFECT(e17)
{
    GEOMETRY if (S <= 0) return;
    same(f, p, W - X, 0, W, H);
    put(f, p, 0, 0, W - X, H, std::max(W - X - W / S, 0), 0, W - X, H);
}
EFFECT(e18)
{
    GEOMETRY put(f, p, 0, H - Y, W, H, 0, 0, W, H);
}
EFFECT(e19)
{
    GEOMETRY put(f, p, 0, 0, W, Y, 0, 0, W, H);
}
EFFECT(e20)
{
    GEOMETRY put(f, p, 0, H - Y, W, 2 * H - Y, 0, 0, W, H);
}
EFFECT(e21)
{
    GEOMETRY put(f, p, 0, Y - H, W, Y, 0, 0, W, H);
}
EFFECT(e22)
{
    GEOMETRY same(f, p, 0, 0, W, Y);
}
EFFECT(e23)
{
    GEOMETRY same(f, p, 0, H - Y, W, H);
}
EFFECT(e24)
{
    GEOMETRY put(f, p, 0, 0, W, 2 * H - Y, 0, 0, W, Y);
}
EFFECT(e25)
{
    GEOMETRY put(f, p, 0, Y - H, W, H, 0, H - Y, W, H);
}
EFFECT(e26)
{
    GEOMETRY put(f, p, 0, Y - H, W, 2 * H - Y, 0, (H - Y) / 2, W, (H + Y) / 2);
}
EFFECT(e27)
{
    GEOMETRY put(f, p, 0, (H - Y) / 2, W, (H + Y) / 2, 0, 0, W, H);
}
EFFECT(e28)
{
    GEOMETRY same(f, p, 0, (H - Y) / 2, W, (H + Y) / 2);
}
EFFECT(e29)
{
    GEOMETRY same(f, p, 0, 0, W, Y / 2 + 1);
    same(f, p, 0, H - Y / 2 - 1, W, H);
}
EFFECT(e30)
{
    GEOMETRY put(f, p, 0, 0, W, Y / 2 + 1, 0, 0, W, H / 2 + 1);
    put(f, p, 0, H - Y / 2 - 1, W, H, 0, H / 2, W, H);
}
EFFECT(e31)
{
    GEOMETRY const int r = rollWidth(Y, H);
    mirrored(f, p, false, 0, Y, W, Y + r, 0, Y + r, W, Y + 2 * r);
    same(f, p, 0, 0, W, Y);
}
EFFECT(e32)
{
    GEOMETRY const int r = rollWidth(Y, H);
    mirrored(f, p, false, 0, H - Y - r, W, H - Y, 0, H - Y - 2 * r, W, H - Y - r);
    same(f, p, 0, H - Y, W, H);
}
EFFECT(e33)
{
    GEOMETRY if (S <= 0) return;
    same(f, p, 0, 0, W, Y);
    put(f, p, 0, Y, W, H, 0, Y, W, std::min(H / S + Y, H));
}
EFFECT(e34)
{
    GEOMETRY if (S <= 0) return;
    same(f, p, 0, H - Y, W, H);
    put(f, p, 0, 0, W, H - Y, 0, std::max(H - Y - H / S, 0), W, H - Y);
}
EFFECT(e35)
{
    GEOMETRY put(f, p, W - X, H - Y, W, H, 0, 0, W, H);
}
EFFECT(e36)
{
    GEOMETRY put(f, p, W - X, 0, W, Y, 0, 0, W, H);
}
EFFECT(e37)
{
    GEOMETRY put(f, p, 0, 0, X, Y, 0, 0, W, H);
}
EFFECT(e38)
{
    GEOMETRY put(f, p, 0, H - Y, X, H, 0, 0, W, H);
}
EFFECT(e39)
{
    GEOMETRY put(f, p, W - X, H - Y, 2 * W - X, 2 * H - Y, 0, 0, W, H);
}
EFFECT(e40)
{
    GEOMETRY put(f, p, W - X, Y - H, 2 * W - X, Y, 0, 0, W, H);
}
EFFECT(e41)
{
    GEOMETRY put(f, p, X - W, Y - H, X, Y, 0, 0, W, H);
}
EFFECT(e42)
{
    GEOMETRY put(f, p, X - W, H - Y, X, 2 * H - Y, 0, 0, W, H);
}
EFFECT(e43)
{
    GEOMETRY same(f, p, 0, 0, X, Y);
}
EFFECT(e44)
{
    GEOMETRY same(f, p, 0, H - Y, X, H);
}
EFFECT(e45)
{
    GEOMETRY same(f, p, W - X, H - Y, W, H);
}
EFFECT(e46)
{
    GEOMETRY same(f, p, W - X, 0, W, Y);
}
EFFECT(e47)
{
    GEOMETRY put(f, p, 0, 0, 2 * W - X, 2 * H - Y, 0, 0, X, Y);
}
EFFECT(e48)
{
    GEOMETRY put(f, p, 0, Y - H, 2 * W - X, H, 0, H - Y, X, H);
}
EFFECT(e49)
{
    GEOMETRY put(f, p, X - W, Y - H, W, H, W - X, H - Y, W, H);
}
EFFECT(e50)
{
    GEOMETRY put(f, p, X - W, 0, W, 2 * H - Y, W - X, 0, W, Y);
}
EFFECT(e51)
{
    GEOMETRY put(f, p, X - W, Y - H, 2 * W - X, 2 * H - Y, (W - X) / 2, (H - Y) / 2, (W + X) / 2,
                 (H + Y) / 2);
}
EFFECT(e52)
{
    GEOMETRY put(f, p, (W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2, 0, 0, W, H);
}
EFFECT(e53)
{
    GEOMETRY same(f, p, (W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2);
}
EFFECT(e54)
{
    // Four strips, each X/2 or Y/2 deep, close in from all four edges toward the centre.
    GEOMETRY same(f, p, 0, 0, W, Y / 2);
    same(f, p, 0, H - Y / 2, W, H);
    same(f, p, 0, 0, X / 2, H);
    same(f, p, W - X / 2, 0, W, H);
}
EFFECT(e55)
{
    GEOMETRY const int x = X / 2 + 1, y = Y / 2 + 1;
    same(f, p, 0, 0, x, y);
    same(f, p, 0, H - Y / 2 - 1, x, H);
    same(f, p, W - X / 2 - 1, H - Y / 2 - 1, W, H);
    same(f, p, W - X / 2 - 1, 0, W, y);
}
EFFECT(e56)
{
    GEOMETRY const int x = X / 2 + 1, y = Y / 2 + 1, w = W / 2 + 1, h = H / 2 + 1;
    put(f, p, 0, 0, x, y, 0, 0, w, h);
    put(f, p, 0, H - Y / 2, x, H, 0, h, w, H);
    put(f, p, W - X / 2, H - Y / 2, W, H, w, h, W, H);
    put(f, p, W - X / 2, 0, W, y, w, 0, W, h);
}
EFFECT(e57)
{
    GEOMETRY const int w = W / 2 + 1, h = H / 2 + 1;
    // Each quarter of the new picture slides in from a different side: top-left from the left,
    // top-right from the top, bottom-right from the right and bottom-left from the bottom. Each
    // reaches its own quarter at X=W, Y=H.
    put(f, p, (X - W) / 2, 0, X / 2 + 1, h, 0, 0, w, h);
    put(f, p, W / 2 - 1, (Y - H) / 2, W, Y / 2 + 1, W / 2 - 1, 0, W, h);
    put(f, p, W - X / 2, H / 2 - 1, W + (W - X) / 2, H, w, H / 2 - 1, W, H);
    put(f, p, 0, H - Y / 2, w, H + (H - Y) / 2, 0, h, w, H);
}

// ---- pushes -------------------------------------------------------------------

EFFECT(e128)
{
    // The old picture lives only in f, which both puts overwrite, so it is read from the copy to
    // keep the moving part intact.
    GEOMETRY const QImage &old = oldCopy(f);
    // Old columns 0..W-X shift to X..W, then the new picture's last X columns fill 0..X. Example
    // W=800, X=200: old 0..600 goes to 200..800 and new 600..800 goes to 0..200.
    put(f, old, X, 0, W, H, 0, 0, W - X, H);
    put(f, p, 0, 0, X, H, W - X, 0, W, H);
}
EFFECT(e129)
{
    GEOMETRY const QImage &old = oldCopy(f);
    put(f, old, 0, 0, W - X, H, X, 0, W, H);
    put(f, p, W - X, 0, W, H, 0, 0, X, H);
}
EFFECT(e130)
{
    GEOMETRY const QImage &old = oldCopy(f);
    // The squeeze variants keep the whole old picture but compress it into the remaining W-X
    // columns instead of sliding it.
    put(f, old, X, 0, W, H, 0, 0, W, H);
    put(f, p, 0, 0, X, H, W - X, 0, W, H);
}
EFFECT(e131)
{
    GEOMETRY const QImage &old = oldCopy(f);
    put(f, old, 0, 0, W - X, H, 0, 0, W, H);
    put(f, p, W - X, 0, W, H, 0, 0, X, H);
}
EFFECT(e132)
{
    GEOMETRY const QImage &old = oldCopy(f);
    put(f, old, 0, Y, W, H, 0, 0, W, H - Y);
    put(f, p, 0, 0, W, Y, 0, H - Y, W, H);
}
EFFECT(e133)
{
    GEOMETRY const QImage &old = oldCopy(f);
    put(f, old, 0, 0, W, H - Y, 0, Y, W, H);
    put(f, p, 0, H - Y, W, H, 0, 0, W, Y);
}
EFFECT(e134)
{
    GEOMETRY const QImage &old = oldCopy(f);
    put(f, old, 0, Y, W, H, 0, 0, W, H);
    put(f, p, 0, 0, W, Y, 0, H - Y, W, H);
}
EFFECT(e135)
{
    GEOMETRY const QImage &old = oldCopy(f);
    put(f, old, 0, 0, W, H - Y, 0, 0, W, H);
    put(f, p, 0, H - Y, W, H, 0, 0, W, Y);
}

// Draws nothing; used by the placeholder table entries and by effectEntry for out-of-range
// numbers.
EFFECT(nothing) {}

// ---- regions -------------------------------------------------------------------

void roundRect(QImage &f, const QImage &p, const Geometry &g, int l, int t, int r, int b, int ew, int eh)
{
    SpanMask &m = freshMask(g);
    m.addRoundRect(l, t, r, b, ew, eh);
    finish(m, f, p);
}

EFFECT(e58)
{
    // A rounded rectangle from far left to 2X whose corner ellipse is 2W wide, so its right side
    // is a curve. The 5-pixel overhang puts its top and bottom edges outside the picture.
    GEOMETRY roundRect(f, p, g, -2 * W, -5, 2 * X, H + 5, 2 * W, 2 * W);
}
EFFECT(e59)
{
    GEOMETRY roundRect(f, p, g, W - 2 * X, -5, 3 * W, H + 5, 2 * W, 2 * W);
}
EFFECT(e69)
{
    GEOMETRY roundRect(f, p, g, -5, -2 * H, W + 5, 2 * Y, 2 * H, 2 * H);
}
EFFECT(e70)
{
    GEOMETRY roundRect(f, p, g, -5, H - 2 * Y, W + 5, 3 * H, 2 * H, 2 * H);
}
EFFECT(e80)
{
    GEOMETRY roundRect(f, p, g, -2 * W, -2 * H, 2 * X, 2 * Y, 2 * W, 2 * H);
}
EFFECT(e81)
{
    GEOMETRY roundRect(f, p, g, W - 2 * X, -2 * H, 3 * W, 2 * Y, 2 * W, 2 * H);
}
EFFECT(e82)
{
    GEOMETRY roundRect(f, p, g, -2 * W, H - 2 * Y, 2 * X, 3 * H, 2 * W, 2 * H);
}
EFFECT(e83)
{
    GEOMETRY roundRect(f, p, g, W - 2 * X, H - 2 * Y, 3 * W, 3 * H, 2 * H, 2 * H);
}
EFFECT(e84)
{
    // A centred 2X by 2Y rounded rectangle with a corner ellipse of 9X/5 by 9Y/5, nearly a full
    // ellipse, growing from the centre.
    GEOMETRY roundRect(f, p, g, W / 2 - X, H / 2 - Y, W / 2 + X, H / 2 + Y, 9 * X / 5, 9 * Y / 5);
}
EFFECT(e85)
{
    GEOMETRY SpanMask &m = freshMask(g);
    // The rectangle is 2W-2X wide: at X=0 it spans -W/2..3W/2, and at X=W it is empty at the
    // centre. Inverting the mask draws the new picture outside it, so the reveal closes in toward
    // the centre.
    m.addRoundRect(X - W / 2, Y - H / 2, 3 * W / 2 - X, 3 * H / 2 - Y, 9 * (W - X) / 5, 9 * (H - Y) / 5);
    m.normalize();
    m.invert();
    m.draw(f, p);
}

// Rows and columns of 5-pixel bars every 10 pixels. While the extent is within
// the picture (phase one) every other bar grows; past it (phase two) those bars
// are whole and the gaps fill in. Modes: 1 from the right (bottom), 2 from the
// left (top), 3 from both sides, 4 left then right (top then bottom), 5 the
// reverse, 0 none.
template <typename Mask> void barsRegion(Mask &m, int XE, int YE, int W, int H, int HM, int VM, int S)
{
    // Phase two starts at 5, so rows i-5..i are the finished bars and rows i..i+5 the gaps. Phase
    // one starts at 0, so its growing bars sit on the same rows 0..5, 10..15 and so on. The loop
    // runs to H+5 to cover a last partial bar, and the mask clips rows beyond H.
    const int i0 = W < XE ? 5 : 0;
    for (int i = i0; i < H + 5; i += 10) {
        if (W < XE) {
            // Phase one's bars are now full width; each gap band grows by XE-W from its side and
            // is full width at XE=2W.
            m.addRect(0, i - 5, W, i);
            if (HM == 1 || HM == 4)
                m.addRect(2 * W - XE, i, W, i + 5);
            if (HM == 2 || HM == 5)
                m.addRect(0, i, XE - W, i + 5);
        } else {
            // Example W=800, S=80: XE=750 gives 750+80 > 800, so XE becomes 800 and the bars are
            // drawn whole. With S=0 no snapping happens.
            if (W < XE + S)
                XE = W; // snap: hides thin slivers at the end of phase one
            if (HM == 1 || HM == 5)
                m.addRect(W - XE, i, W, i + 5);
            if (HM == 2 || HM == 4)
                m.addRect(0, i, XE, i + 5);
            // Mode 3 grows the two bar sets from opposite sides: rows i+5..i+10 from the left and
            // rows i..i+5 from the right. Its effects pass XE=X, so it stays in this branch while
            // X is at most W.
            if (HM == 3) {
                m.addRect(0, i + 5, XE, i + 10);
                m.addRect(W - XE, i, W, i + 5);
            }
        }
    }
    // Column bars of one kind share their rows, so each kind is one span list
    // added to all its rows at once.
    thread_local std::vector<std::pair<int, int>> columns;
    // Builds 5-pixel spans at j+offset every 10 pixels, clipped to 0..W, and adds them to rows
    // t..b-1 in one call. first=0, offset=0 and first=5, offset=-5 both give columns 0..5, 10..15,
    // and so on; first=5, offset=0 or first=0, offset=5 give the gaps 5..10, 15..20.
    auto addColumns = [&](int first, int offset, int t, int b) {
        columns.clear();
        for (int j = first; j < W + 5; j += 10) {
            const int l = std::max(j + offset, 0), r = std::min(j + offset + 5, W);
            if (l < r)
                columns.emplace_back(l, r);
        }
        m.addSpans(t, b, columns);
    };
    // Vertical phase two: full-height columns, plus gap columns growing by YE-H from the bottom
    // (modes 1 and 4) or from the top (modes 2 and 5).
    if (YE > H) {
        addColumns(5, -5, 0, H);
        if (VM == 1 || VM == 4)
            addColumns(5, 0, 2 * H - YE, H);
        if (VM == 2 || VM == 5)
            addColumns(5, 0, 0, YE - H);
    } else {
        // The same snap as the rows: once YE is within S of H, the columns are completed.
        if (YE + S > H)
            YE = H;
        if (VM == 1 || VM == 5 || VM == 3)
            addColumns(0, 0, H - YE, H);
        if (VM == 2 || VM == 4)
            addColumns(0, 0, 0, YE);
        if (VM == 3)
            addColumns(0, 5, 0, YE);
    }
}

void bars(QImage &f, const QImage &p, const Geometry &g, int XE, int YE, int HM, int VM, int S)
{
    if (VM == 0) {
        // Row bars only: a few long spans per row.
        SpanMask &m = freshMask(g);
        barsRegion(m, XE, YE, g.W, g.H, HM, VM, S);
        finish(m, f, p);
        return;
    }
    // Column bars make dense rows of short spans: byte masks are cheaper.
    thread_local ByteMask m;
    // The thread-local byte mask is reset to this frame's size before building, so no pattern from
    // an earlier frame remains.
    m.reset(g.W, g.H);
    barsRegion(m, XE, YE, g.W, g.H, HM, VM, S);
    m.draw(f, p);
}

#define BARS(n, xe, ye, hm, vm, s)                                                                           \
    EFFECT(e##n)                                                                                             \
    {                                                                                                        \
        GEOMETRY bars(f, p, g, xe, ye, hm, vm, s);                                                           \
    }
// Each line defines one effect from the row extent, column extent, row mode, column mode and snap
// size. Extents of 2X or 2Y run the two-phase pattern, while X or Y stay in phase one. Entries
// with mode 0 pass extent 0 on that axis, which adds nothing there.
BARS(60, 2 * X, 0, 1, 0, S)
BARS(61, 2 * X, 0, 2, 0, S)
BARS(62, 2 * X, 0, 4, 0, S)
BARS(63, 2 * X, 0, 5, 0, S)
BARS(64, X, 0, 3, 0, 0)
BARS(71, 0, 2 * Y, 0, 1, S)
BARS(72, 0, 2 * Y, 0, 2, S)
BARS(73, 0, 2 * Y, 0, 4, S)
BARS(74, 0, 2 * Y, 0, 5, S)
BARS(75, 0, Y, 0, 3, 0)
BARS(86, 2 * X, 2 * Y, 1, 1, S)
BARS(87, 2 * X, 2 * Y, 1, 2, S)
BARS(88, 2 * X, 2 * Y, 2, 1, S)
BARS(89, 2 * X, 2 * Y, 2, 2, S)
BARS(90, 2 * X, 2 * Y, 4, 4, S)
BARS(91, 2 * X, 2 * Y, 4, 5, S)
BARS(92, 2 * X, 2 * Y, 5, 4, S)
BARS(93, 2 * X, 2 * Y, 5, 5, S)
BARS(94, X, Y, 1, 3, S)
BARS(95, X, Y, 2, 3, S)
BARS(96, X, Y, 3, 1, S)
BARS(97, X, Y, 3, 2, S)
BARS(98, X, Y, 3, 3, 0)

EFFECT(e99)
{
    GEOMETRY
    // Two dense bar patterns intersected: byte masks beat span lists here.
    thread_local ByteMask a, b;
    // Both masks are reset before building. The intersection keeps only pixels covered by both the
    // right/bottom and the left/top criss-cross patterns.
    a.reset(W, H);
    barsRegion(a, 2 * X, 2 * Y, W, H, 1, 1, S);
    b.reset(W, H);
    barsRegion(b, 2 * X, 2 * Y, W, H, 2, 2, S);
    a.intersect(b);
    a.draw(f, p);
}

// Ragged strips whose edge jitters from frame to frame (unseeded draws).
// Builds a region with @p build and draws the new picture through it; dense
// regions of short spans (column strips, scattered squares) go through a byte
// mask, the rest through span lists.
template <typename Build> void region(QImage &f, const QImage &p, const Geometry &g, Build build, bool dense)
{
    // build is called with either mask type, so each builder template must accept both SpanMask
    // and ByteMask.
    if (dense) {
        thread_local ByteMask m;
        m.reset(g.W, g.H);
        build(m);
        m.draw(f, p);
    } else {
        SpanMask &m = freshMask(g);
        build(m);
        finish(m, f, p);
    }
}

// Row bands (HM) and column bands (VM) are built independently and may both go into the same mask.
template <typename Mask> void shredRegion(Mask &m, int XE, int YE, int W, int H, int HM, int VM)
{
    if (HM != 0) {
        // The jitter bound is W/7 while XE is below W and 0 from then on.
        const int J = XE < W ? W / 7 : 0;
        auto r = [J] { return TransitionRandom::next(J); };
        for (int i = 0; i < H; i += 5) {
            // Bands start 5 rows apart but are H%5 rows deeper, so neighbouring bands overlap by
            // that much; rows beyond H are clipped.
            const int bottom = i + 5 + H % 5;
            if (HM == 1) {
                // Two separate declarations fix the draw order, r1 then r2, whereas the order in
                // r() - r() would be unspecified. The edge moves by the difference of the two
                // draws.
                const int r1 = r(), r2 = r();
                m.addRect(W - XE + r1 - r2, i, W, bottom);
            } else if (HM == 2) {
                const int r1 = r(), r2 = r();
                m.addRect(0, i, XE + r1 - r2, bottom);
            } else if (HM == 3) {
                const int r1 = r(), r2 = r();
                // Mode 3 grows two halves outward from W/2, each edge jittered by its own pair of
                // draws.
                m.addRect((W - XE + r1 - r2) / 2, i, W / 2, bottom);
                const int r3 = r(), r4 = r();
                m.addRect(W / 2, i, (W + XE + r3 - r4) / 2, bottom);
            } else if (HM == 4) {
                const int r1 = r(), r2 = r();
                // Mode 4 grows from both edges, each by half the jittered extent.
                const int e = (XE + r1 - r2) / 2;
                m.addRect(W - e, i, W, bottom);
                const int r3 = r(), r4 = r();
                const int e2 = (XE + r3 - r4) / 2;
                m.addRect(0, i, e2, bottom);
            }
        }
    }
    if (VM != 0) {
        const int J = YE < H ? H / 7 : 0;
        auto r = [J] { return TransitionRandom::next(J); };
        for (int j = 0; j < W; j += 5) {
            const int right = j + 5 + W % 5;
            if (VM == 1) {
                const int r1 = r(), r2 = r();
                m.addRect(j, H - YE + r1 - r2, right, H);
            } else if (VM == 2) {
                const int r1 = r(), r2 = r();
                m.addRect(j, 0, right, YE + r1 - r2);
            } else if (VM == 3) {
                const int r1 = r(), r2 = r();
                m.addRect(j, (H - YE + r1 - r2) / 2, right, H / 2);
                const int r3 = r(), r4 = r();
                m.addRect(j, H / 2, right, (H + YE + r3 - r4) / 2);
            } else if (VM == 4) {
                const int r1 = r(), r2 = r();
                const int e = (YE + r1 - r2) / 2;
                m.addRect(j, H - e, right, H);
                const int r3 = r(), r4 = r();
                const int e2 = (YE + r3 - r4) / 2;
                m.addRect(j, 0, right, e2);
            }
        }
    }
}

// vm != 0 selects the byte mask, because column strips give every row many short spans.
#define SHRED(n, xe, ye, hm, vm)                                                                             \
    EFFECT(e##n)                                                                                             \
    {                                                                                                        \
        GEOMETRY region(                                                                                     \
            f, p, g, [&](auto &m) { shredRegion(m, xe, ye, W, H, hm, vm); }, vm != 0);                       \
    }
SHRED(65, X, 0, 1, 0)
SHRED(66, X, 0, 2, 0)
SHRED(67, X, 0, 3, 0)
SHRED(68, X, 0, 4, 0)
SHRED(76, 0, Y, 0, 1)
SHRED(77, 0, Y, 0, 2)
SHRED(78, 0, Y, 0, 3)
SHRED(79, 0, Y, 0, 4)
SHRED(100, X, Y, 1, 1)
SHRED(101, X, Y, 1, 2)
SHRED(102, X, Y, 2, 1)
SHRED(103, X, Y, 2, 2)
SHRED(104, X, Y, 1, 3)
SHRED(105, X, Y, 2, 3)
SHRED(106, X, Y, 3, 1)
SHRED(107, X, Y, 3, 2)
SHRED(108, X, Y, 3, 3)
SHRED(109, X, Y, 4, 4)

// A solid band plus a scatter of squares ahead of it, denser near the band.
template <typename Mask> void speckleRegion(Mask &m, int XE, int YE, int W, int H, int HM, int VM)
{
    if (HM != 0) {
        // Z is the depth of the speckle zone ahead of the band. It is W/10 while revealing and 0
        // once XE reaches W, which leaves no square positions (Z/C is 0).
        const int Z = XE < W ? W / 10 : 0;
        // C is the square size, at least 2 so that the row step C/2 is never 0. Example W=1000:
        // Z=100, C=5, 20 square positions per row, near=15.
        const int C = std::max(Z / 20, 2);
        const int near = (3 * Z / C) / 4;
        // The solid bands of all rows overlap into one rectangle.
        if (HM == 1)
            m.addRect(W - XE, 0, W, H);
        else if (HM == 2)
            m.addRect(0, 0, XE, H);
        // Rows advance by C/2, less than a square's height, so squares in neighbouring rows
        // overlap.
        for (int t = 0; t < H; t += C / 2) {
            if (HM == 1) {
                for (int k = Z / C; k >= 1; --k) {
                    const int x = W - XE - k * C;
                    // The square k positions ahead of the band is added when next(k) returns at
                    // most 1 within near positions, or at most 0 farther out.
                    if ((k <= near ? 1 : 0) >= TransitionRandom::next(k))
                        m.addRect(x, t, x + C, t + C);
                }
            } else if (HM == 2) {
                for (int k = Z / C; k >= 1; --k) {
                    const int x = XE + k * C;
                    if ((k <= near ? 1 : 0) >= TransitionRandom::next(k))
                        m.addRect(x - C, t, x, t + C);
                }
            }
        }
    }
    if (VM != 0) {
        // The column form mirrors the row form: t runs across the columns, and the squares lie
        // above the band in mode 1 and below it in mode 2.
        const int Z = YE < H ? H / 10 : 0;
        const int C = std::max(Z / 20, 2);
        const int near = (3 * Z / C) / 4;
        if (VM == 1)
            m.addRect(0, H - YE, W, H);
        else if (VM == 2)
            m.addRect(0, 0, W, YE);
        for (int t = 0; t < W; t += C / 2) {
            if (VM == 1) {
                for (int k = Z / C; k >= 1; --k) {
                    const int y = H - YE - k * C;
                    if ((k <= near ? 1 : 0) >= TransitionRandom::next(k))
                        m.addRect(t, y, t + C, y + C);
                }
            } else if (VM == 2) {
                for (int k = Z / C; k >= 1; --k) {
                    const int y = YE + k * C;
                    if ((k <= near ? 1 : 0) >= TransitionRandom::next(k))
                        m.addRect(t, y - C, t + C, y);
                }
            }
        }
    }
}

#define SPECKLE(n, hm, vm)                                                                                   \
    EFFECT(e##n)                                                                                             \
    {                                                                                                        \
        GEOMETRY region(                                                                                     \
            f, p, g, [&](auto &m) { speckleRegion(m, X, Y, W, H, hm, vm); }, true);                          \
    }
// Speckle regions always use the byte mask, since scattered squares make many short spans.
SPECKLE(123, 1, 0)
SPECKLE(124, 2, 0)
SPECKLE(125, 0, 1)
SPECKLE(126, 0, 2)

void polygons(QImage &f, const QImage &p, const Geometry &g,
              std::initializer_list<std::initializer_list<QPoint>> list)
{
    // All polygons go into one mask, so overlapping ones simply combine into a union after
    // normalize.
    SpanMask &m = freshMask(g);
    for (const auto &poly : list)
        m.addPolygon(poly.begin(), int(poly.size()));
    finish(m, f, p);
}

EFFECT(e110)
{
    // A right triangle in the top-left corner with legs 2X and 2Y. Its hypotenuse passes through
    // (W, H) when X=W and Y=H, so it then covers the picture.
    GEOMETRY polygons(f, p, g, {{{0, 0}, {2 * X, 0}, {0, 2 * Y}}});
}
EFFECT(e111)
{
    GEOMETRY polygons(f, p, g, {{{W, 0}, {W - 2 * X, 0}, {W, 2 * Y}}});
}
EFFECT(e112)
{
    GEOMETRY polygons(f, p, g, {{{0, H}, {2 * X, H}, {0, H - 2 * Y}}});
}
EFFECT(e113)
{
    GEOMETRY polygons(f, p, g, {{{W, H}, {W - 2 * X, H}, {W, H - 2 * Y}}});
}
EFFECT(e114)
{
    // Two triangles that together cover the picture at X=W: one grows from the bottom-left corner
    // along the bottom edge, the other from the top-right corner along the top edge.
    GEOMETRY polygons(f, p, g, {{{0, H}, {0, 0}, {X, H}}, {{W, H}, {W, 0}, {W - X, 0}}});
}
EFFECT(e115)
{
    GEOMETRY polygons(f, p, g, {{{W, 0}, {0, 0}, {W, Y}}, {{W, H}, {0, H}, {0, H - Y}}});
}
EFFECT(e116)
{
    // Four triangles share the centre, each with one edge point moving along a picture edge by X
    // or Y.
    GEOMETRY const QPoint c(W / 2, H / 2);
    polygons(f, p, g,
             {{c, {0, H}, {0, H - Y}}, {{0, 0}, {X, 0}, c}, {{W - X, H}, c, {W, H}}, {c, {W, 0}, {W, Y}}});
}

// Number of grid cells per side: half of S, or S itself when S is 0 or 1. Example S=20 gives 10.
int gridCount(int S)
{
    return S > 1 ? S / 2 : S;
}

EFFECT(e117)
{
    // Triangles sit on an (n+1) x (n+1) lattice with pitch W/n by H/n, so the lattice includes the
    // right and bottom edges.
    GEOMETRY const int n = gridCount(S);
    if (n <= 0)
        return;
    // Each triangle spans 2x by 2y around its lattice point; if X/n or Y/n rounds to 0, the
    // triangles are empty and the effect returns.
    const int x = X / n, y = Y / n, w = W / n, h = H / n;
    if (x <= 0 || y <= 0)
        return;
    SpanMask &m = freshMask(g);
    for (int k = 0; k <= n; ++k) {
        for (int col = 0; col <= n; ++col) {
            const QPoint tri[3] = {
                {col * w - x, k * h - y}, {col * w + x, k * h - y}, {col * w - x, k * h + y}};
            m.addPolygon(tri, 3);
        }
    }
    finish(m, f, p);
}

EFFECT(e142)
{
    GEOMETRY const int n = gridCount(S);
    if (n <= 0)
        return;
    // The half-size uses S rather than n. Example W=800, S=20: n=10 and the cell pitch is 80, so
    // at X=800 each rectangle is 80 wide around its lattice point.
    const int x = X / S, y = Y / S, w = W / n, h = H / n;
    SpanMask &m = freshMask(g);
    for (int k = 0; k <= n; ++k)
        for (int col = 0; col <= n; ++col)
            m.addRect(col * w - x, k * h - y, col * w + x, k * h + y);
    finish(m, f, p);
}

EFFECT(e127)
{
    GEOMETRY
    // Same seed and draw order every frame: a square once shown stays shown.
    TransitionRandom::reseed(uint32_t(W) * uint32_t(H));
    // n also serves as the square pitch in pixels. Each square is 2n wide around its point, so
    // neighbouring squares overlap.
    const int n = gridCount(S);
    if (n <= 0)
        return;
    SpanMask &m = freshMask(g);
    // The grid and the number of draws depend only on W, H and S, so each square gets the same
    // draw every frame and appears for good once P exceeds it.
    for (int x = 0; x < W; x += n)
        for (int y = 0; y < H; y += n)
            if (TransitionRandom::next(100) < P)
                m.addRect(x - n, y - n, x + n, y + n);
    finish(m, f, p);
}

// std::nearbyint rounds in the current floating-point mode; in the default mode, halves go to the
// even neighbour.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

void sweep(QImage &f, const QImage &p, const Geometry &g, int P, int sign)
{
    const int cx = g.W / 2, cy = g.H / 2;
    // r is the centre's distance to (0,0), rounded up, so the arc points lie at least that far
    // out.
    const double r = std::ceil(std::sqrt(double(cx) * cx + double(cy) * cy));
    const double a0 = -std::numbers::pi / 2;
    // Angles grow clockwise on screen because y points down. a0 points straight up, and P=100
    // gives a full turn.
    const double a1 = a0 + sign * P * std::numbers::pi / 50;
    const int n = P;
    if (n <= 0)
        return;
    // d is always plus or minus pi/50 (3.6 degrees), whatever P is. Example P=25: 25 arc vertices
    // from a0 to a0+24d, which is 86.4 degrees.
    const double d = (a1 - a0) / n;
    thread_local std::vector<QPoint> pts;
    pts.clear();
    // The centre is the first vertex, so the polygon is a wedge closed back to the centre.
    pts.emplace_back(cx, cy);
    for (int i = 0; i < n; ++i) {
        const double a = a0 + i * d;
        pts.emplace_back(cx + roundEven(r * std::cos(a)), cy + roundEven(r * std::sin(a)));
    }
    SpanMask &m = freshMask(g);
    m.addPolygon(pts.data(), int(pts.size()));
    finish(m, f, p);
}

EFFECT(e143)
{
    GEOMETRY sweep(f, p, g, P, 1);
}
EFFECT(e144)
{
    GEOMETRY sweep(f, p, g, P, -1);
}

void rotated(QImage &f, const QImage &p, const Geometry &g, int P, std::initializer_list<QPoint> points)
{
    const int cx = g.W / 2, cy = g.H / 2;
    // Points are turned about the picture's centre by P*pi/50, a full turn at P=100, then rounded
    // to pixels.
    const double a = P * std::numbers::pi / 50;
    const double c = std::cos(a), s = std::sin(a);
    // Room for eight vertices: callers must pass at most eight points, and e150's star uses all
    // eight.
    QPoint out[8];
    int count = 0;
    for (const QPoint &pt : points) {
        const double dx = pt.x() - cx, dy = pt.y() - cy;
        out[count++] = QPoint(cx + roundEven(c * dx - s * dy), cy + roundEven(s * dx + c * dy));
    }
    SpanMask &m = freshMask(g);
    m.addPolygon(out, count);
    finish(m, f, p);
}

EFFECT(e149)
{
    GEOMETRY const int cx = W / 2, cy = H / 2, x = X / 2, y = Y / 2;
    // A centred X by Y rectangle that rotates as it grows.
    rotated(f, p, g, P, {{cx - x, cy - y}, {cx + x, cy - y}, {cx + x, cy + y}, {cx - x, cy + y}});
}
EFFECT(e150)
{
    GEOMETRY const int cx = W / 2, cy = H / 2, a = X / 2, b = Y / 2;
    // An eight-point star with tips 2X and 2Y from the centre and inner corners at X/2 and Y/2.
    rotated(f, p, g, P,
            {{cx - 2 * X, cy},
             {cx - a, cy - b},
             {cx, cy - 2 * Y},
             {cx + a, cy - b},
             {cx + 2 * X, cy},
             {cx + a, cy + b},
             {cx, cy + 2 * Y},
             {cx - a, cy + b}});
}

// ---- strips ------------------------------------------------------------------

void stripsAcross(SpanMask &m, int W, int H, int width, int stepBy, bool fromRight)
{
    // A pitch of 0 would never advance the loops, so a non-positive pitch adds nothing.
    if (stepBy <= 0)
        return;
    if (!fromRight) {
        for (int l = 0; l < W; l += stepBy)
            m.addRect(l, 0, l + width, H);
    } else {
        // From the right, the strips end at W, W-stepBy and so on down to 0; parts left of 0 are
        // clipped.
        for (int r = W; r >= 0; r -= stepBy)
            m.addRect(r - width, 0, r, H);
    }
}

void stripsDown(SpanMask &m, int W, int H, int height, int stepBy, bool fromBottom)
{
    if (stepBy <= 0)
        return;
    if (!fromBottom) {
        for (int t = 0; t < H; t += stepBy)
            m.addRect(0, t, W, t + height);
    } else {
        for (int b = H; b >= 0; b -= stepBy)
            m.addRect(0, b - height, W, b);
    }
}

EFFECT(e136)
{
    GEOMETRY if (S <= 0) return;
    // The strip pitch is W/S, and each strip widens with P from 0 to the full pitch at P=100.
    // Example W=800, S=20: pitch 40, and P=50 gives 20-pixel strips.
    const int b = W / S;
    SpanMask &m = freshMask(g);
    stripsAcross(m, W, H, P * b / 100, b, false);
    finish(m, f, p);
}
EFFECT(e137)
{
    GEOMETRY if (S <= 0) return;
    const int b = H / S;
    SpanMask &m = freshMask(g);
    stripsDown(m, W, H, P * b / 100, b, false);
    finish(m, f, p);
}
EFFECT(e138)
{
    GEOMETRY SpanMask &m = freshMask(g);
    // Pitch and width both grow with progress. Example W=800, H=600, P=50: X=400, giving strips
    // 0..200 and 400..600.
    stripsAcross(m, W, H, P * X / 100, X, false);
    finish(m, f, p);
}
EFFECT(e139)
{
    GEOMETRY SpanMask &m = freshMask(g);
    stripsAcross(m, W, H, P * X / 100, X, true);
    finish(m, f, p);
}
EFFECT(e140)
{
    GEOMETRY SpanMask &m = freshMask(g);
    stripsDown(m, W, H, P * Y / 100, Y, false);
    finish(m, f, p);
}
EFFECT(e141)
{
    GEOMETRY SpanMask &m = freshMask(g);
    stripsDown(m, W, H, P * Y / 100, Y, true);
    finish(m, f, p);
}

void horizontalBands(SpanMask &m, int W, int H, int S, int P)
{
    if (S <= 0)
        return;
    const int b = H / S;
    if (b <= 0)
        return;
    // Bands of thickness 2d are centred in each cell of pitch b. Example H=600, S=20, P=50: b=30
    // and d=7, so the bands are 8..22, 38..52 and so on.
    const int d = P * b / 200;
    for (int t = b / 2 - d; t < H; t += b)
        m.addRect(0, t, W, t + 2 * d);
}

void verticalBands(SpanMask &m, int W, int H, int S, int P)
{
    if (S <= 0)
        return;
    const int b = W / S;
    if (b <= 0)
        return;
    const int d = P * b / 200;
    for (int l = b / 2 - d; l < W; l += b)
        m.addRect(l, 0, l + 2 * d, H);
}

EFFECT(e145)
{
    GEOMETRY SpanMask &m = freshMask(g);
    horizontalBands(m, W, H, S, P);
    // Bands and growing strips go into one mask, where any overlaps merge.
    stripsAcross(m, W, H, P * X / 100, X, false);
    finish(m, f, p);
}
EFFECT(e146)
{
    GEOMETRY SpanMask &m = freshMask(g);
    horizontalBands(m, W, H, S, P);
    stripsAcross(m, W, H, P * X / 100, X, true);
    finish(m, f, p);
}
EFFECT(e147)
{
    GEOMETRY SpanMask &m = freshMask(g);
    verticalBands(m, W, H, S, P);
    stripsDown(m, W, H, P * Y / 100, Y, false);
    finish(m, f, p);
}
EFFECT(e148)
{
    GEOMETRY SpanMask &m = freshMask(g);
    verticalBands(m, W, H, S, P);
    stripsDown(m, W, H, P * Y / 100, Y, true);
    finish(m, f, p);
}

// ---- pixel effects (32-bit pixels) ---------------------------------------------------

// frame := ((100 - P) * frame + P * new) div 100 for every byte. The sums fit
// 16 bits, and x div 100 == (((x >> 2) * 5243) >> 17) for x up to 25500.
void fadeTail(uint8_t *out, const uint8_t *in, int from, int bytes, int P)
{
    // Scalar form of the same mix, used for the bytes the vector loops leave over.
    for (int i = from; i < bytes; ++i)
        out[i] = uint8_t(((100 - P) * out[i] + P * in[i]) / 100);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define FADE_HAS_AVX2 1
// Interleaved (old, new) byte pairs times (keep, P) in one multiply-add.
__attribute__((target("avx2"))) int fadeAvx2(uint8_t *out, const uint8_t *in, int bytes, int P)
{
    // Each 16-bit lane holds the byte pair (100-P, P), low byte first, which matches the (old,
    // new) byte order produced by unpacking o with n. maddubs treats these weights as signed
    // bytes, so P must lie in 0..100.
    const __m256i weights = _mm256_set1_epi16(short((P << 8) | (100 - P)));
    const __m256i magic = _mm256_set1_epi16(short(5243));
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + i));
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        // Each sum (100-P)*old + P*new is at most 25500, below the 32767 at which maddubs
        // saturates.
        __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(o, n), weights);
        __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(o, n), weights);
        // Shift right by 2, keep the high 16 bits of the product with 5243, shift right by 1: 17
        // bits in all, as in the formula above. Example P=30, old=200, new=100: 17000 >> 2 = 4250,
        // and 4250*5243 >> 17 = 170.
        lo = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(lo, 2), magic), 1);
        hi = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(hi, 2), magic), 1);
        // AVX2 unpack and pack both work within each 128-bit half, so packing lo with hi restores
        // the original byte order.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_packus_epi16(lo, hi));
    }
    // Returns the number of bytes done, a multiple of 32, for fadeTail to continue from.
    return i;
}
#endif

void fadeRow(uint8_t *out, const uint8_t *in, int bytes, int P)
{
    int i = 0;
#ifdef FADE_HAS_AVX2
    // The CPU is checked once; fadeAvx2 is compiled for AVX2 and may run only where the CPU
    // supports it.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        fadeTail(out, in, fadeAvx2(out, in, bytes, P), bytes, P);
        return;
    }
#endif
#ifdef __SSE2__
    // SSE2 path, 16 bytes per step: bytes are widened to 16 bits with zeros, weighted with two low
    // multiplies, then divided as in the AVX2 path.
    const __m128i zero = _mm_setzero_si128();
    const __m128i keepV = _mm_set1_epi16(short(100 - P));
    const __m128i newV = _mm_set1_epi16(short(P));
    const __m128i magic = _mm_set1_epi16(short(5243));
    auto mix = [&](__m128i o, __m128i n) {
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(o, keepV), _mm_mullo_epi16(n, newV));
        sum = _mm_srli_epi16(sum, 2);
        return _mm_srli_epi16(_mm_mulhi_epu16(sum, magic), 1);
    };
    for (; i + 16 <= bytes; i += 16) {
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + i));
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i lo = mix(_mm_unpacklo_epi8(o, zero), _mm_unpacklo_epi8(n, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(o, zero), _mm_unpackhi_epi8(n, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Finishes the bytes after the last full vector, or all of them when no vector path ran.
    fadeTail(out, in, i, bytes, P);
}

EFFECT(e118)
{
    // Limits rows and columns to what both images hold; 4*w is the byte count of w 32-bit pixels.
    GEOMETRY const int w = std::min(W, std::min(f.width(), p.width()));
    const int h = std::min(H, std::min(f.height(), p.height()));
    // All four bytes are mixed: the fourth is 0xff in both 32-bit pictures, so
    // it stays unchanged.
    for (int y = 0; y < h; ++y)
        fadeRow(f.scanLine(y), p.constScanLine(y), 4 * w, P);
}

int64_t floorDiv(int64_t a, int64_t b)
{
    // Division rounding toward negative infinity, whereas C++ '/' truncates; b must not be 0.
    // Example floorDiv(-7, 2) = -4.
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

void pivot(QImage &f, const QImage &p, int W, int H, int P, int ox, int oy)
{
    // The angle runs from pi/2 at P=0 down to 0 at P=100, where the new picture stands unrotated.
    const double a = (100 - P) * std::numbers::pi / 200;
    // Sine and cosine in 16.16 fixed point, truncated.
    const int64_t s = int64_t(std::sin(a) * 65536);
    const int64_t c = int64_t(std::cos(a) * 65536);
    const int w = std::min(W, std::min(f.width(), p.width()));
    const int h = std::min(H, std::min(f.height(), p.height()));
    const uchar *source = p.constBits();
    const qsizetype sourceLine = p.bytesPerLine();
    // Source coordinates are 16-bit numbers. Below this size they never wrap,
    // and as sin and cos are positive for P in 1..99 both grow with x, so the
    // columns with a source inside the picture form one run per row.
    const bool exact = W <= 16000 && H <= 16000 && s > 0 && c > 0;
    // Bits 16..31 of an accumulator read as a signed 16-bit value: the integer part of the
    // coordinate, wrapped into -32768..32767.
    auto low16 = [](int64_t v) { return int(int16_t(uint16_t(uint64_t(v) >> 16))); };
    // Each destination pixel takes the new picture's pixel at the pivot plus the offset (x-ox,
    // y-oy) rotated by the angle. Pixels whose source falls outside the picture keep the old
    // picture.
    for (int y = h - 1; y >= 0; --y) {
        auto *out = reinterpret_cast<uint32_t *>(f.scanLine(y));
        const int64_t v = y - oy;
        // ax(x) = (x - ox) * c - v * s, ay(x) = (x - ox) * s + v * c
        const int64_t ax0 = -int64_t(ox) * c - v * s;
        const int64_t ay0 = -int64_t(ox) * s + v * c;
        if (exact) {
            // 0 <= sx < W  <=>  -ox * 65536 <= ax < (W - ox) * 65536, likewise for sy.
            int64_t lo = 0, hi = w - 1;
            // The ceiling of ((-ox<<16) - ax0)/c, computed as minus the floor of its negation: the
            // first x whose source column is at least 0.
            lo = std::max(lo, -floorDiv(-((-int64_t(ox) << 16) - ax0), c));
            // The last x whose ax is at most ((W-ox)<<16)-1, so that its source column is below W;
            // the next two lines bound the rows the same way using s.
            hi = std::min(hi, floorDiv(((int64_t(W) - ox) << 16) - 1 - ax0, c));
            lo = std::max(lo, -floorDiv(-((-int64_t(oy) << 16) - ay0), s));
            hi = std::min(hi, floorDiv(((int64_t(H) - oy) << 16) - 1 - ay0, s));
            // The accumulators start at lo and gain c and s per column, so no multiply is needed
            // per pixel.
            int64_t ax = ax0 + lo * c, ay = ay0 + lo * s;
            for (int64_t x = lo; x <= hi; ++x, ax += c, ay += s) {
                // In C++20, >> on a negative int64 floors, which matches the floorDiv bounds
                // above.
                const int sx = ox + int(ax >> 16);
                const int sy = oy + int(ay >> 16);
                out[x] = reinterpret_cast<const uint32_t *>(source + sy * sourceLine)[sx];
            }
            continue;
        }
        // General path, used for large pictures or when s or c is 0 (P=100 or P=0); every pixel is
        // range-checked.
        int64_t ax = ax0 + int64_t(w - 1) * c, ay = ay0 + int64_t(w - 1) * s;
        for (int x = w - 1; x >= 0; --x, ax -= c, ay -= s) {
            const int sx = ox + low16(ax);
            const int sy = oy + low16(ay);
            // The unsigned casts make negative coordinates fail the same bound test.
            if (unsigned(sx) < unsigned(W) && unsigned(sy) < unsigned(H))
                out[x] = reinterpret_cast<const uint32_t *>(source + sy * sourceLine)[sx];
        }
    }
}

EFFECT(e119)
{
    // The pivot sits one pixel outside the top-left corner; e120 to e122 use the other corners,
    // with W and H as the outside positions.
    GEOMETRY pivot(f, p, W, H, P, -1, -1);
}
EFFECT(e120)
{
    GEOMETRY pivot(f, p, W, H, P, -1, H);
}
EFFECT(e121)
{
    GEOMETRY pivot(f, p, W, H, P, W, -1);
}
EFFECT(e122)
{
    GEOMETRY pivot(f, p, W, H, P, W, H);
}

// Entry k-1 holds effect number k. The three placeholder entries draw nothing, and the last entry
// reuses e51's procedure.
const TEffect g_effects[EffectCount] = {
    {"Expand from right", e1},
    {"Expand from left", e2},
    {"Slide in from right", e3},
    {"Slide in from left", e4},
    {"Reveal from left", e5},
    {"Reveal from right", e6},
    {"Expand in from right", e7},
    {"Expand in from left", e8},
    {"Expand in to middle", e9},
    {"Expand out from middle", e10},
    {"Reveal out from middle", e11},
    {"Reveal in from sides", e12},
    {"Expand in from sides", e13},
    {"Unroll from left", e14},
    {"Unroll from right", e15},
    {"Build up from right", e16},
    {"Build up from left", e17},
    {"Expand from bottom", e18},
    {"Expand from top", e19},
    {"Slide in from bottom", e20},
    {"Slide in from top", e21},
    {"Reveal from top", e22},
    {"Reveal from bottom", e23},
    {"Expand in from bottom", e24},
    {"Expand in from top", e25},
    {"Expand in to middle (horiz)", e26},
    {"Expand out from middle (horiz)", e27},
    {"Reveal from middle (horiz)", e28},
    {"Slide in from top / bottom", e29},
    {"Expand in from top / bottom", e30},
    {"Unroll from top", e31},
    {"Unroll from bottom", e32},
    {"Expand from bottom", e33},
    {"Expand in from top", e34},
    {"Expand from bottom right", e35},
    {"Expand from top right", e36},
    {"Expand from top left", e37},
    {"Expand from bottom left", e38},
    {"Slide in from bottom right", e39},
    {"Slide in from top right", e40},
    {"Slide in from top left", e41},
    {"Slide in from bottom left", e42},
    {"Reveal from top left", e43},
    {"Reveal from bottom left", e44},
    {"Reveal from bottom right", e45},
    {"Reveal from top right", e46},
    {"Appear and Contract to top left", e47},
    {"Appear and Contract to bottom left", e48},
    {"Appear and Contract to bottom right", e49},
    {"Appear and Contract to top right", e50},
    {"Appear and Contract to middle", e51},
    {"Expand out from centre", e52},
    {"Reveal out from centre", e53},
    {"Reveal in to centre", e54},
    {"Quarters Reveal in to middle", e55},
    {"Quarters Expand to middle", e56},
    {"Quarters Slide in to middle", e57},
    {"Curved Reveal from left", e58},
    {"Curved Reveal from right", e59},
    {"Bars in from right", e60},
    {"Bars in from left", e61},
    {"Bars left then right", e62},
    {"Bars right then left", e63},
    {"Bars from both sides", e64},
    {"Uneven shred from right", e65},
    {"Uneven shred from left", e66},
    {"Uneven shred out from middle (horiz)", e67},
    {"Uneven shred in to middle (horiz)", e68},
    {"Curved Reveal from top", e69},
    {"Curved Reveal from bottom", e70},
    {"Bars from bottom", e71},
    {"Bars from top", e72},
    {"Bars top then bottom", e73},
    {"Bars bottom then top", e74},
    {"Bars from top and bottom", e75},
    {"Unven shred from bottom", e76},
    {"Uneven shred from top", e77},
    {"Uneven shred from horizon", e78},
    {"Uneven shred in to horizon", e79},
    {"Curved reveal from top left", e80},
    {"Curved reveal from top right", e81},
    {"Curved reveal from bottom left", e82},
    {"Curved reveal from bottom right", e83},
    {"Circular reveal from centre", e84},
    {"Circular reveal to centre", e85},
    {"Criss Cross reveal from bottom right", e86},
    {"Criss Cross reveal from top right", e87},
    {"Criss Cross reveal from bottom left", e88},
    {"Criss Cross reveal from top left", e89},
    {"Criss Cross reveal bounce from top left", e90},
    {"Criss Cross reveal bounce from bottom left", e91},
    {"Criss Cross reveal bounce from top right", e92},
    {"Criss Cross reveal bounce from bottom right", e93},
    {"Criss Cross reveal from right top and bottom", e94},
    {"Criss Cross reveal from left top and bottom", e95},
    {"Criss Cross reveal from left right and bottom", e96},
    {"Criss Cross reveal from left right and top", e97},
    {"Criss Cross reveal from top left right and bottom", e98},
    {"Criss Cross reveal from bottom left top right", e99},
    {"Uneven shred from bottom and right", e100},
    {"Uneven shred from top and right", e101},
    {"Uneven shred from bottom and left", e102},
    {"Uneven shred from top and left", e103},
    {"Uneven shred from horiz and right", e104},
    {"Uneven shred from horiz and left", e105},
    {"Uneven shred from bottom and vert middle", e106},
    {"Uneven shred from top and vert middle", e107},
    {"Uneven shred from centre", e108},
    {"Uneven shred to centre", e109},
    {"Reveal diagonal from top left", e110},
    {"Reveal diagonal from top right", e111},
    {"Reveal diagonal from bottom left", e112},
    {"Reveal diagonal from bottom right", e113},
    {"Diagonal sweep from top left bottom right anticlockwise", e114},
    {"Diagonal sweep from top left bottom right clockwise", e115},
    {"Starburst clockwise from center", e116},
    {"Triangular shred to top left", e117},
    {"Fade", e118},
    {"Pivot from top left", e119},
    {"Pivot from bottom left", e120},
    {"Pivot from top right", e121},
    {"Pivot from bottom right", e122},
    {"Speckle appear from right", e123},
    {"Speckle appear from left", e124},
    {"Speckle appear from bottom", e125},
    {"Speckle appear from top", e126},
    {"Random squares appear", e127},
    {"Push right", e128},
    {"Push left", e129},
    {"Push and squeeze right", e130},
    {"Push and squeeze left", e131},
    {"Push down", e132},
    {"Push up", e133},
    {"Push and sqeeze down", e134},
    {"Push and sqeeze up", e135},
    {"Blind vertically", e136},
    {"Blind horizontally", e137},
    {"Uneven blind from left", e138},
    {"Uneven blind from right", e139},
    {"Uneven blind from top", e140},
    {"Uneven blind from bottom", e141},
    {"Rectangular shred", e142},
    {"Sweep clockwise", e143},
    {"Sweep anticlockwise", e144},
    {"Rectangles apear from left and disapear to right", e145},
    {"Rectangles apear from right and disapear to left", e146},
    {"Rectangles apear from up and disapear to bottom", e147},
    {"Rectangles apear from bottom and disapear to up", e148},
    {"Rotational rectangle", e149},
    {"Rotational star", e150},
    {"n1", nothing},
    {"n2", nothing},
    {"n3", nothing},
    {"Ken Burn", e51},
};

} // namespace

const TEffect &effectEntry(int number)
{
    // Returned for numbers outside 1..EffectCount, so callers get an empty name and the do-nothing
    // procedure rather than reading past the table.
    static const TEffect none{"", nothing};
    if (number < 1 || number > EffectCount)
        return none;
    return g_effects[number - 1];
}
