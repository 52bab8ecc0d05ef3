/*
 * Tests the numbered transition effects, each of which paints one step of a change from an old
 * picture to a new one into a frame in place. runEffect fills the frame with the old tagged
 * picture, runs the effect against the new tagged picture at a given progress and step, and
 * returns the frame. expectRevealed then checks every pixel against a predicate through isTagged.
 * The pivot tests read a pixel's blue channel as the tag and its red and green as the source
 * coordinates. The effect tests cover the rounding helper, the name table and the rectangle,
 * region, pixel and pivot effects, plus properties every effect must keep.
 */
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "TransitionTestSupport.h"
#include "pictavio/transitions/EffectRaster.h"
#include "pictavio/transitions/TransitionEffects.h"
#include "pictavio/transitions/TransitionRandom.h"

namespace {

// Runs effect @p number on a tagged old/new pair and returns the frame.
QImage runEffect(int number, int w, int h, int progress, int step = 4)
{
    // The frame starts as the old picture and the effect paints over it, so any pixel it leaves
    // alone stays old.
    QImage frame = taggedPicture(w, h, OldTag);
    const QImage picture = taggedPicture(w, h, NewTag);
    // The rectangle always covers the whole image, and the step defaults to 4 when a test does not
    // pass one.
    effectEntry(number).Proc(frame, picture, QRect(0, 0, w, h), step, progress);
    return frame;
}

// Checks the frame against a predicate "pixel (x, y) shows the new picture
// unmoved"; every other pixel must be the old picture unmoved.
template <typename Pred> void expectRevealed(const QImage &frame, Pred showsNew, const char *what)
{
    // Every wrong pixel is counted, but only the first three are reported, so a broken effect does
    // not flood the output.
    int wrong = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const bool expectNew = showsNew(x, y);
            // The counter only advances on a mismatch because of the short-circuit, so pixels past
            // the third still reach the total checked below.
            if (!isTagged(frame.pixel(x, y), expectNew ? NewTag : OldTag, x, y) && ++wrong <= 3)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") should show the "
                              << (expectNew ? "new" : "old") << " picture";
        }
    // This reports the total, so a failure shows how many pixels were wrong, not only the first
    // three.
    EXPECT_EQ(wrong, 0) << what;
}

} // namespace

TEST(EffectGeometry, MulDivRoundsHalvesAwayFromZero)
{
    struct Case
    {
        int64_t a, b, c;
        int expected;
    };
    // The second-to-last pair shows the plain rounding split: 1/3 = 0.33 gives 0 and 2/3 = 0.67
    // gives 1.
    const Case cases[] = {{5, 1, 2, 3},       {-5, 1, 2, -3},   {7, 50, 100, 4},
                          {100, 50, 100, 50}, {720, 4, 90, 32}, {16, 4, 90, 1},
                          {1, 1, 3, 0},       {2, 1, 3, 1},     {1, 1, 0, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(effectraster::mulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// Entries are numbered from 1 to EffectCount. Pairs 33/18 and 34/25 share a name, which matters
// for name lookup in the engine tests.
TEST(EffectTable, HasEveryNameWithTheDuplicatedPairs)
{
    EXPECT_STREQ(effectEntry(1).Name, "Expand from right");
    EXPECT_STREQ(effectEntry(51).Name, "Appear and Contract to middle");
    EXPECT_STREQ(effectEntry(118).Name, "Fade");
    EXPECT_STREQ(effectEntry(134).Name, "Push and sqeeze down");
    EXPECT_STREQ(effectEntry(154).Name, "Ken Burn");
    EXPECT_STREQ(effectEntry(33).Name, effectEntry(18).Name);
    EXPECT_STREQ(effectEntry(34).Name, effectEntry(25).Name);
    // Every slot must have a procedure and a non-empty name, so any number in range can be run.
    for (int n = 1; n <= EffectCount; ++n) {
        ASSERT_NE(effectEntry(n).Proc, nullptr) << n;
        EXPECT_GT(std::strlen(effectEntry(n).Name), 0u) << n;
    }
}

// For reveal-from-left on a width of 100 at progress 50, columns 0 to 49 show the new picture in
// place and the rest stay old.
TEST(RectangleEffects, RevealAndSlideFromLeftAtHalfway)
{
    // 100 x 80 at 50: X = 50.
    expectRevealed(
        runEffect(5, 100, 80, 50), [](int x, int) { return x < 50; }, "Reveal from left");

    // Slide-in moves the new picture instead. Column x shows new column x + 50, so its right half
    // lands on the left while the old half stays in place.
    const QImage slid = runEffect(4, 100, 80, 50);
    // Only every seventh row is sampled, to keep the exhaustive column check short.
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 100; ++x) {
            if (x < 50) {
                ASSERT_TRUE(isTagged(slid.pixel(x, y), NewTag, x + 50, y)) << x << "," << y;
            } else {
                ASSERT_TRUE(isTagged(slid.pixel(x, y), OldTag, x, y)) << x << "," << y;
            }
        }
}

// Effect 154 must paint exactly what effect 51 paints, on landscape, portrait and odd sizes, at
// progress 1, 8, …, 99.
TEST(RectangleEffects, KenBurnDrawsLikeAppearAndContractToMiddle)
{
    const QSize sizes[] = {{100, 80}, {80, 100}, {37, 11}};
    for (const QSize &s : sizes)
        for (int p = 1; p <= 99; p += 7)
            ASSERT_EQ(runEffect(154, s.width(), s.height(), p), runEffect(51, s.width(), s.height(), p))
                << s.width() << "x" << s.height() << " at " << p;
}

// With a block width S of 0, the build-up effects 16, 17, 33 and 34 must leave the frame fully old
// rather than looping or dividing by it.
TEST(RectangleEffects, BuildUpsBelowOneStepDrawNothingInsteadOfDividingByZero)
{
    // 20 px wide at Step 1: S = MulDiv(20, 1, 90) = 0.
    for (int n : {16, 17, 33, 34})
        EXPECT_EQ(runEffect(n, 20, 20, 50, 1), taggedPicture(20, 20, OldTag)) << n;
}

// Push right (128) at 50 on a width of 100 leaves new columns 50 to 99 at x 0 to 49 and moves old
// columns 0 to 49 to x 50 to 99.
TEST(RectangleEffects, PushesMoveTheOldPicture)
{
    // Push right at 50 on 100 x 80: old picture shifted right by 50, new right half on the left.
    const QImage frame = runEffect(128, 100, 80, 50);
    // Every ninth row is checked across the full width.
    for (int y = 0; y < 80; y += 9) {
        for (int x = 0; x < 100; ++x) {
            if (x < 50) {
                ASSERT_TRUE(isTagged(frame.pixel(x, y), NewTag, x + 50, y)) << x;
            } else {
                ASSERT_TRUE(isTagged(frame.pixel(x, y), OldTag, x - 50, y)) << x;
            }
        }
    }
    // Push up at 25 on 80 x 100 (portrait: Y = 25): old picture moved up by 25.
    const QImage up = runEffect(133, 80, 100, 25);
    for (int y = 0; y < 100; ++y) {
        if (y < 75) {
            ASSERT_TRUE(isTagged(up.pixel(3, y), OldTag, 3, y + 25)) << y;
        } else {
            ASSERT_TRUE(isTagged(up.pixel(3, y), NewTag, 3, y - 75)) << y;
        }
    }
}

// For effect 60 the expectations encode bars 10 px apart. At 50 the first five rows of each band
// are revealed across the full width. At 75 the gap rows also show the new picture from x = 50
// rightwards, half their width.
TEST(RegionEffects, BarsInFromRightHalfwayThenGapsFromTheRight)
{
    expectRevealed(
        runEffect(60, 100, 80, 50), [](int, int y) { return y % 10 < 5; }, "bars at 50");
    expectRevealed(
        runEffect(60, 100, 80, 75), [](int x, int y) { return y % 10 < 5 || x >= 50; }, "bars at 75");
}

// Criss-cross (99) must reveal only pixels that effects 86 and 89 both reveal at the same
// progress, and it must reveal at least one.
TEST(RegionEffects, CrissCrossIntersectionIsInsideBothBarSets)
{
    const QImage both = runEffect(99, 100, 80, 30);
    const QImage a = runEffect(86, 100, 80, 30);
    const QImage b = runEffect(89, 100, 80, 30);
    int revealed = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if (isTagged(both.pixel(x, y), NewTag, x, y)) {
                ++revealed;
                ASSERT_TRUE(isTagged(a.pixel(x, y), NewTag, x, y) && isTagged(b.pixel(x, y), NewTag, x, y));
            }
    EXPECT_GT(revealed, 0);
}

// Random squares (127) must give identical frames for identical input, and a pixel revealed at p -
// 1 must still be revealed at p, for p from 2 to 99.
TEST(RegionEffects, RandomSquaresAreRepeatableAndOnlyGrow)
{
    const int w = 90, h = 60;
    QImage previous = runEffect(127, w, h, 1);
    for (int p = 2; p <= 99; ++p) {
        // Drawing from the shared generator between frames would change the output if the effect
        // depended on where the sequence stood before it ran.
        TransitionRandom::next(1000); // other users of the generator must not matter
        const QImage frame = runEffect(127, w, h, p);
        // Running the effect twice at the same progress must give the same frame.
        ASSERT_EQ(frame, runEffect(127, w, h, p)) << "repeatable at " << p;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (isTagged(previous.pixel(x, y), NewTag, x, y)) {
                    ASSERT_TRUE(isTagged(frame.pixel(x, y), NewTag, x, y)) << x << "," << y << " at " << p;
                }
        previous = frame;
    }
    // The reseed leaves the shared sequence where W * H puts it.
    runEffect(127, w, h, 50);
    // After a run, the shared seed must not be the bare product 90 * 60 = 5400.
    EXPECT_NE(TransitionRandom::seed(), uint32_t(w * h));
}

// Unlike 127, shred effects 65 and 123 must differ between two runs with identical inputs, so each
// frame draws fresh random numbers.
TEST(RegionEffects, ShredsChangeFromFrameToFrame)
{
    EXPECT_NE(runEffect(65, 200, 100, 40), runEffect(65, 200, 100, 40));
    EXPECT_NE(runEffect(123, 200, 100, 40), runEffect(123, 200, 100, 40));
}

// For diagonal reveal (110) at 25 the triangle's legs are 50 px. The check counts a pixel as new
// only when x + y < 49, and every other pixel must be old.
TEST(RegionEffects, ShapesCoverTheExpectedSide)
{
    // Reveal diagonal from top left at 25 on 100 x 100: triangle (0,0) (50,0) (0,50).
    expectRevealed(
        runEffect(110, 100, 100, 25), [](int x, int y) { return x + y < 49; }, "diagonal inside");
    const QImage diag = runEffect(110, 100, 100, 25);
    EXPECT_TRUE(isTagged(diag.pixel(60, 60), OldTag, 60, 60));
    // Sweep clockwise at 26 covers the top right quarter (angles -90..0 degrees).
    const QImage sweep = runEffect(143, 100, 100, 26);
    EXPECT_TRUE(isTagged(sweep.pixel(75, 25), NewTag, 75, 25));
    EXPECT_TRUE(isTagged(sweep.pixel(25, 75), OldTag, 25, 75));
    // Anticlockwise (144) covers the top-left quarter instead, leaving the bottom right old.
    const QImage anti = runEffect(144, 100, 100, 26);
    EXPECT_TRUE(isTagged(anti.pixel(25, 25), NewTag, 25, 25));
    EXPECT_TRUE(isTagged(anti.pixel(75, 75), OldTag, 75, 75));
    // Circular reveal to centre keeps the old picture in the middle only.
    const QImage toCentre = runEffect(85, 100, 100, 50);
    EXPECT_TRUE(isTagged(toCentre.pixel(50, 50), OldTag, 50, 50));
    EXPECT_TRUE(isTagged(toCentre.pixel(1, 1), NewTag, 1, 1));
}

// Fade (118) at progress p sets each channel to ((100 - p) * old + p * new) / 100, truncated. At
// 25, blue 255 → 0 gives 19125 / 100 = 191. Alpha always ends at 255.
TEST(PixelEffects, FadeAtQuarterMixesThreeQuartersOld)
{
    QImage frame(3, 1, QImage::Format_RGB32);
    QImage picture(3, 1, QImage::Format_RGB32);
    const QRgb olds[] = {qRgb(200, 0, 255), qRgb(1, 2, 3), qRgb(255, 255, 255)};
    const QRgb news[] = {qRgb(0, 200, 0), qRgb(255, 254, 253), qRgb(0, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        frame.setPixel(i, 0, olds[i]);
        picture.setPixel(i, 0, news[i]);
    }
    // Fade uses no step, so the 4 here has no effect on the expected mix.
    effectEntry(118).Proc(frame, picture, QRect(0, 0, 3, 1), 4, 25);
    auto mix = [](int o, int n) { return (75 * o + 25 * n) / 100; };
    for (int i = 0; i < 3; ++i) {
        const QRgb got = frame.pixel(i, 0);
        EXPECT_EQ(qRed(got), mix(qRed(olds[i]), qRed(news[i]))) << i;
        EXPECT_EQ(qGreen(got), mix(qGreen(olds[i]), qGreen(news[i]))) << i;
        EXPECT_EQ(qBlue(got), mix(qBlue(olds[i]), qBlue(news[i]))) << i;
        EXPECT_EQ(qAlpha(got), 255);
    }
}

// The same formula must hold at every pixel of a 203 × 3 image at progress 1, 25, 50, 77 and 99.
// The channel patterns make neighbouring pixels differ.
TEST(PixelEffects, FadeMatchesTheFormulaOnWholeRows)
{
    // Wide enough for the vector paths, odd width for their tails.
    const int w = 203, h = 3;
    QImage oldPicture(w, h, QImage::Format_RGB32), newPicture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            oldPicture.setPixel(x, y, qRgb((x * 37 + y) & 255, (x * 11) & 255, 255 - x % 256));
            newPicture.setPixel(x, y, qRgb((x * 5) & 255, 255 - (x * 3) % 256, (x * 91 + y) & 255));
        }
    for (int p : {1, 25, 50, 77, 99}) {
        // Each progress starts from a fresh copy, because Fade writes into the frame and the
        // formula mixes against the untouched old picture.
        QImage frame = oldPicture.copy();
        effectEntry(118).Proc(frame, newPicture, QRect(0, 0, w, h), 4, p);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb o = oldPicture.pixel(x, y), n = newPicture.pixel(x, y);
                auto mix = [p](int a, int b) { return ((100 - p) * a + p * b) / 100; };
                ASSERT_EQ(frame.pixel(x, y),
                          qRgb(mix(qRed(o), qRed(n)), mix(qGreen(o), qGreen(n)), mix(qBlue(o), qBlue(n))))
                    << x << "," << y << " at " << p;
            }
    }
}

// Effects 119 to 122 turn the new picture about the points just outside each corner: (-1, -1),
// (-1, h), (w, -1) and (w, h).
TEST(PixelEffects, PivotsAtNinetyNineAreTheNewPictureTurnedSlightly)
{
    const int w = 120, h = 90;
    struct Pivot
    {
        int number;
        double ox, oy;
    };
    const Pivot pivots[] = {{119, -1, -1}, {120, -1, h}, {121, w, -1}, {122, w, h}};
    // The angle is (100 - P) * pi / 200, so at 99 it is pi / 200.
    const double a = std::numbers::pi / 200; // 0.9 degrees
    for (const Pivot &pv : pivots) {
        const QImage frame = runEffect(pv.number, w, h, 99);
        int fromNew = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb px = frame.pixel(x, y);
                const double u = x - pv.ox, v = y - pv.oy;
                const double sx = pv.ox + std::cos(a) * u - std::sin(a) * v;
                const double sy = pv.oy + std::sin(a) * u + std::cos(a) * v;
                // A new pixel's red and green must be within about one pixel of the source
                // coordinates rotated about the pivot.
                if (qBlue(px) == NewTag) {
                    ++fromNew;
                    ASSERT_LE(std::abs(qRed(px) - sx), 1.01) << pv.number << " at " << x << "," << y;
                    ASSERT_LE(std::abs(qGreen(px) - sy), 1.01) << pv.number << " at " << x << "," << y;
                } else {
                    ASSERT_TRUE(isTagged(px, OldTag, x, y));
                    // The old picture only shows where the turned source leaves the picture.
                    ASSERT_TRUE(sx < 1.5 || sy < 1.5 || sx > w - 2.5 || sy > h - 2.5)
                        << pv.number << " old at " << x << "," << y;
                }
            }
        // Old pixels must lie within a couple of pixels of an edge, and more than 90% of the 10800
        // pixels must be new.
        EXPECT_GT(fromNew, w * h * 9 / 10) << pv.number;
    }
}

TEST(PixelEffects, PivotsFollowTheFixedPointRotationExactly)
{
    // Straight from the definition: 16.16 rotation, 16-bit source
    // coordinates, old picture where the source leaves the picture.
    auto reference = [](int number, int w, int h, int P) {
        QImage frame = taggedPicture(w, h, OldTag);
        const QImage picture = taggedPicture(w, h, NewTag);
        const int ox = (number == 119 || number == 120) ? -1 : w;
        const int oy = (number == 119 || number == 121) ? -1 : h;
        const double a = (100 - P) * std::numbers::pi / 200;
        const int64_t s = int64_t(std::sin(a) * 65536), c = int64_t(std::cos(a) * 65536);
        // Iteration order does not change the result, because pixels are read from the separate
        // picture and written to the frame.
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x) {
                const int64_t u = x - ox, v = y - oy;
                // The cast to uint64 makes the shift logical, and the low 16 bits are then read as
                // signed. A product of -65536 becomes 0xFFFF, which is -1.
                const int sx = ox + int16_t(uint16_t(uint64_t(u * c - v * s) >> 16));
                const int sy = oy + int16_t(uint16_t(uint64_t(u * s + v * c) >> 16));
                // A source that falls outside the picture leaves the old pixel in place.
                if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                    frame.setPixel(x, y, picture.pixel(sx, sy));
            }
        return frame;
    };
    // The 1 × 1 and 3 × 500 sizes push the pivot arithmetic to extreme aspect ratios.
    const QSize sizes[] = {{120, 90}, {31, 77}, {1, 1}, {3, 500}};
    for (const QSize &size : sizes)
        for (int number = 119; number <= 122; ++number)
            for (int p : {1, 13, 50, 87, 99})
                ASSERT_EQ(runEffect(number, size.width(), size.height(), p),
                          reference(number, size.width(), size.height(), p))
                    << number << " " << size.width() << "x" << size.height() << " at " << p;
}

// Every effect except Fade must leave each pixel's blue channel equal to one of the two tags, at
// progress 1, 33, 50 and 99.
TEST(AllEffects, DrawOnlyPixelsOfTheTwoPictures)
{
    // Everything but Fade moves whole pixels of one picture or the other.
    const int w = 64, h = 48;
    for (int n = 1; n <= EffectCount; ++n) {
        if (n == 118)
            continue;
        for (int p : {1, 33, 50, 99}) {
            const QImage frame = runEffect(n, w, h, p);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int tag = qBlue(frame.pixel(x, y));
                    ASSERT_TRUE(tag == OldTag || tag == NewTag) << n << " at " << p;
                }
        }
    }
}

// Every effect runs at steps 1 and 100 and at every progress from 1 to 99 on tiny and very thin
// sizes.
TEST(AllEffects, TinyAndDegeneratePicturesNeitherCrashNorHang)
{
    const QSize sizes[] = {{1, 1}, {3, 500}, {500, 3}, {2, 2}, {7, 1}, {45, 1}};
    for (const QSize &s : sizes) {
        QImage frame = taggedPicture(s.width(), s.height(), OldTag);
        const QImage picture = taggedPicture(s.width(), s.height(), NewTag);
        // The frame is not reset between runs, so each effect also starts from whatever the
        // previous run left.
        for (int n = 1; n <= EffectCount; ++n)
            for (int step : {1, 100})
                for (int p = 1; p <= 99; ++p)
                    effectEntry(n).Proc(frame, picture, QRect(0, 0, s.width(), s.height()), step, p);
        // There is nothing to compare here; getting through the loops without a crash or hang is
        // the whole check.
        SUCCEED();
    }
}
