/*
 * Tests Resampler: the table of filter names, kernel values and supports, and the three entry
 * points resample, resampleInto and resampleRegion. Scaling is checked through properties instead
 * of stored outputs: constant pictures stay constant, ramps stay monotonic and in range, and the
 * linear filters place pixel centres exactly. The band-by-band work is pinned down by comparing
 * results with a horizontal-only pass followed by a vertical-only one, and with a transposed
 * picture. Failing calls must give a null image or false and leave their target unchanged.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <QPainter>

#include "common/imaging/Resampler.h"

namespace {

using F = ResampleFilter;

// Every filter but None, which crops or extends instead of scaling and is tested on its own.
const F kScalingFilters[] = {F::Triangle, F::Hermite, F::Bell,   F::BSpline,   F::Lanczos3,
                             F::Mitchell, F::Nearest, F::Linear, F::FastLinear};

const char *name(F filter)
{
    // Passes the enum's integer value to filterName, for labelling failure messages.
    return Resampler::filterName(static_cast<int>(filter));
}

// Red grows to the right, green grows downwards, blue stays.
QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The max(1, n - 1) guard avoids dividing by zero for one-pixel sides. Each channel ramps from
    // 10 to 240, for example x = 159 of 160 gives 240, which leaves room below and above to catch
    // overshoot.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y,
                qRgb(10 + 230 * x / std::max(1, width - 1), 10 + 230 * y / std::max(1, height - 1), 77));
    return image;
}

} // namespace

TEST(Resampler, FilterNamesInTheirListOrder)
{
    // Names are indexed in enum order, with None at 0. Indices past either end give an empty
    // string.
    const char *names[] = {"rfNone",     "rfTriangle", "rfHermite", "rfBell",   "rfBSpline",
                           "rfLanczos3", "rfMitchell", "rfNearest", "rfLinear", "rfFastLinear"};
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(Resampler::filterName(i), names[i]);
    EXPECT_STREQ(Resampler::filterName(10), "");
    EXPECT_STREQ(Resampler::filterName(-1), "");
    EXPECT_EQ(static_cast<int>(F::FastLinear), 9);
}

TEST(Resampler, KernelValuesAtKnownPoints)
{
    const double lanczosHalf = (2.0 / M_PI) * (std::sin(M_PI / 6) / (M_PI / 6));
    // Worked values: Hermite 2|x|^3 - 3|x|^2 + 1 at 0.25 gives 0.03125 - 0.1875 + 1 = 0.84375.
    // Bell at 1 gives 0.5(1.5 - 1)^2 = 0.125. BSpline at 1.5 gives (2 - 1.5)^3 / 6 = 1/48.
    // Lanczos3 at 0.5 is sinc(0.5) * sinc(0.5 / 3), which is lanczosHalf. Nearest covers [-0.5,
    // 0.5), so 0.5 itself gives 0.
    const struct
    {
        F filter;
        double x, value;
    } cases[] = {
        {F::Triangle, 0, 1},          {F::Triangle, 0.5, 0.5},
        {F::Triangle, -0.25, 0.75},   {F::Triangle, 1, 0},
        {F::Linear, 0.5, 0.5},        {F::FastLinear, 0.5, 0.5},
        {F::Hermite, 0, 1},           {F::Hermite, 0.5, 0.5},
        {F::Hermite, 0.25, 0.84375},  {F::Hermite, 1, 0},
        {F::Bell, 0, 0.75},           {F::Bell, 0.5, 0.5},
        {F::Bell, 1, 0.125},          {F::Bell, 1.5, 0},
        {F::BSpline, 0, 2.0 / 3},     {F::BSpline, 1, 1.0 / 6},
        {F::BSpline, -1.5, 1.0 / 48}, {F::BSpline, 2, 0},
        {F::Lanczos3, 0, 1},          {F::Lanczos3, 1, 0},
        {F::Lanczos3, 2, 0},          {F::Lanczos3, 0.5, lanczosHalf},
        {F::Lanczos3, 3, 0},          {F::Lanczos3, 3.5, 0},
        {F::Mitchell, 0, 8.0 / 9},    {F::Mitchell, 1, 1.0 / 18},
        {F::Mitchell, 2, 0},          {F::Mitchell, -1, 1.0 / 18},
        {F::Nearest, 0, 1},           {F::Nearest, -0.5, 1},
        {F::Nearest, 0.49, 1},        {F::Nearest, 0.5, 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(Resampler::kernel(c.filter, c.x), c.value, 1e-9) << name(c.filter) << " at " << c.x;

    const struct
    {
        F filter;
        double support;
    } supports[] = {{F::Triangle, 1}, {F::Hermite, 1},   {F::Bell, 1.5}, {F::BSpline, 2},   {F::Lanczos3, 3},
                    {F::Mitchell, 2}, {F::Nearest, 0.5}, {F::Linear, 1}, {F::FastLinear, 1}};
    for (const auto &s : supports) {
        EXPECT_DOUBLE_EQ(Resampler::support(s.filter), s.support) << name(s.filter);
        // Nothing beyond the support, and the smooth kernels are symmetric.
        EXPECT_EQ(Resampler::kernel(s.filter, s.support + 0.01), 0.0) << name(s.filter);
        if (s.filter != F::Nearest) {
            // Points 0.05, 0.15 and so on, up to the support, are checked against their mirror
            // images.
            for (double x = 0.05; x < s.support; x += 0.1)
                EXPECT_DOUBLE_EQ(Resampler::kernel(s.filter, x), Resampler::kernel(s.filter, -x))
                    << name(s.filter);
        }
    }
}

TEST(Resampler, ConstantPictureStaysConstantAtEveryEdge)
{
    QImage flat(33, 17, QImage::Format_RGB32);
    flat.fill(qRgb(200, 3, 129));
    // The sizes cover enlarging, shrinking to 1 x 1, one axis up and the other down, and one axis
    // unchanged.
    const QSize sizes[] = {{720, 576}, {10, 5}, {1, 1}, {34, 16}, {33, 40}, {7, 17}};
    for (F filter : kScalingFilters) {
        for (const QSize &size : sizes) {
            const QImage out = Resampler::resample(flat, size.width(), size.height(), filter);
            ASSERT_EQ(out.size(), size) << name(filter);
            ASSERT_EQ(out.format(), QImage::Format_RGB32);
            int wrong = 0;
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    wrong += out.pixel(x, y) != qRgb(200, 3, 129);
            // An exact match everywhere requires each output pixel's weights to sum to one after
            // rounding, border pixels included.
            EXPECT_EQ(wrong, 0) << name(filter) << " to " << size.width() << "x" << size.height();
        }
    }
}

TEST(Resampler, GradientStaysMonotonicAndInRangeUpAndDown)
{
    const QImage source = gradient(160, 120);
    const QSize sizes[] = {{720, 576}, {57, 31}, {160, 300}, {13, 120}};
    for (F filter : kScalingFilters) {
        for (const QSize &size : sizes) {
            const QImage out = Resampler::resample(source, size.width(), size.height(), filter);
            ASSERT_EQ(out.size(), size);
            const QString where = QStringLiteral("%1 to %2x%3")
                                      .arg(QLatin1String(name(filter)))
                                      .arg(size.width())
                                      .arg(size.height());
            int faults = 0;
            for (int y = 0; y < out.height(); ++y) {
                for (int x = 0; x < out.width(); ++x) {
                    const QRgb p = out.pixel(x, y);
                    // Blue must stay exactly 77, and red and green must stay within the source's
                    // 10..240.
                    faults +=
                        qRed(p) < 10 || qRed(p) > 240 || qGreen(p) < 10 || qGreen(p) > 240 || qBlue(p) != 77;
                    if (x > 0)
                        faults +=
                            qRed(p) < qRed(out.pixel(x - 1, y)) || qGreen(p) != qGreen(out.pixel(x - 1, y));
                    if (y > 0)
                        faults +=
                            qGreen(p) < qGreen(out.pixel(x, y - 1)) || qRed(p) != qRed(out.pixel(x, y - 1));
                }
            }
            EXPECT_EQ(faults, 0) << qPrintable(where);
            // The ends of the ramp stay near its ends.
            EXPECT_LE(qRed(out.pixel(0, 0)), 10 + 230 / 8) << qPrintable(where);
            EXPECT_GE(qRed(out.pixel(size.width() - 1, 0)), 240 - 230 / 8) << qPrintable(where);
        }
    }
}

TEST(Resampler, PixelCentresLineUp)
{
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(255, 255, 255));
    // Output centres fall at -0.25, 0.25, 0.75, 1.25 source pixels.
    for (F filter : {F::Triangle, F::Linear, F::FastLinear}) {
        // Output i is centred at (i + 0.5) / 2 - 0.5 source pixels. At 0.25 the weights are 0.75
        // and 0.25, giving 63.75, which rounds to 64. At 0.75 the result is 191.25, which rounds
        // to 191. The centres at -0.25 and 1.25 take only the edge pixel.
        const QImage out = Resampler::resample(two, 4, 1, filter);
        EXPECT_EQ(qRed(out.pixel(0, 0)), 0) << name(filter);
        EXPECT_EQ(qRed(out.pixel(1, 0)), 64) << name(filter);
        EXPECT_EQ(qRed(out.pixel(2, 0)), 191) << name(filter);
        EXPECT_EQ(qRed(out.pixel(3, 0)), 255) << name(filter);
    }
    // Nearest repeats pixels when enlarging and averages whole pixels when halving.
    const QImage big = Resampler::resample(two, 6, 3, F::Nearest);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(qRed(big.pixel(x, 2)), x < 3 ? 0 : 255) << x;
    QImage stripes(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Each output covers one black and one white column, which averages to 127.5, hence the
    // tolerance of 1.
    const QImage half = Resampler::resample(stripes, 2, 1, F::Nearest);
    EXPECT_NEAR(qRed(half.pixel(0, 0)), 128, 1);
    EXPECT_NEAR(qRed(half.pixel(1, 0)), 128, 1);
}

TEST(Resampler, NoneCropsOrExtendsWithBlack)
{
    const QImage source = gradient(6, 4);
    // Shrinking with None keeps the top-left part unchanged.
    const QImage cropped = Resampler::resample(source, 3, 2, F::None);
    ASSERT_EQ(cropped.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(cropped.pixel(x, y), source.pixel(x, y));

    // Width 8 goes past the source's 6, so the extra columns come out black, while height 3 crops
    // its 4 rows.
    const QImage extended = Resampler::resample(source, 8, 3, F::None);
    ASSERT_EQ(extended.size(), QSize(8, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(extended.pixel(x, y), x < 6 ? source.pixel(x, y) : qRgb(0, 0, 0)) << x << "," << y;
}

TEST(Resampler, OddInputs)
{
    const QImage source = gradient(5, 5);
    // A null source, a zero size or a negative size each give a null image.
    EXPECT_TRUE(Resampler::resample(QImage(), 10, 10, F::Lanczos3).isNull());
    EXPECT_TRUE(Resampler::resample(source, 0, 10, F::Lanczos3).isNull());
    EXPECT_TRUE(Resampler::resample(source, 10, -1, F::None).isNull());
    // Same size: the picture comes back unchanged, whatever the filter.
    EXPECT_EQ(Resampler::resample(source, 5, 5, F::BSpline), source);

    // Other pixel formats are taken in; the result is always RGB32 and opaque.
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 255));
    // Converting to Indexed8 puts a colour table between the pixels and the resampler.
    QImage indexed = source.convertToFormat(QImage::Format_Indexed8);
    for (const QImage &input : {alpha, indexed, source.convertToFormat(QImage::Format_RGB888)}) {
        const QImage out = Resampler::resample(input, 9, 3, F::Mitchell);
        ASSERT_EQ(out.format(), QImage::Format_RGB32);
        // Even ARGB32 input comes out with full alpha.
        EXPECT_EQ(qAlpha(out.pixel(8, 2)), 255);
    }
}

// Both directions at once are worked in bands of rows; the result must be the
// horizontal pass followed by the vertical one over whole pictures, band
// edges included, and drawing into a frame must give the same pixels there
// and touch nothing around them.
TEST(Resampler, BandsAndFramesGiveThePixelsOfTheWholePasses)
{
    QImage noise(1600, 1200, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            // A linear congruential step. The upper 24 bits after the shift become the colour, and
            // alpha is forced opaque.
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (seed >> 8);
        }
    }
    struct Case
    {
        QSize from, to;
    };
    // The cases are a landscape reduction, a portrait reduction and an enlargement on both axes.
    const Case cases[] = {{{1600, 1200}, {720, 540}}, {{1200, 1600}, {432, 576}}, {{97, 61}, {301, 211}}};
    for (const Case &c : cases) {
        const QImage source = noise.copy(0, 0, c.from.width(), c.from.height());
        for (F filter : {F::Triangle, F::Lanczos3, F::Mitchell, F::FastLinear}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 to %3x%4, %5")
                             .arg(c.from.width())
                             .arg(c.from.height())
                             .arg(c.to.width())
                             .arg(c.to.height())
                             .arg(QString::fromLatin1(name(filter)))
                             .toStdString());
            // Keeping the source height makes this a horizontal-only pass, and the next call a
            // vertical-only one. The combined result must equal it exactly, so the bands must
            // produce the same rounded intermediate rows.
            const QImage across = Resampler::resample(source, c.to.width(), c.from.height(), filter);
            const QImage expected = Resampler::resample(across, c.to.width(), c.to.height(), filter);
            ASSERT_EQ(Resampler::resample(source, c.to.width(), c.to.height(), filter), expected);

            // The frame is larger than the target on every side, with the target rectangle at (17,
            // 9).
            QImage frame(c.to.width() + 30, c.to.height() + 20, QImage::Format_RGB32);
            frame.fill(qRgb(1, 2, 3));
            const QRect at(QPoint(17, 9), c.to);
            ASSERT_TRUE(Resampler::resampleInto(source, frame, at, filter));
            EXPECT_EQ(frame.copy(at), expected);
            QImage around = frame;
            // Painting the target rectangle in the background colour must give a plain frame,
            // which proves no pixel around it was touched.
            QPainter(&around).fillRect(at, qRgb(1, 2, 3));
            QImage plain(frame.size(), QImage::Format_RGB32);
            plain.fill(qRgb(1, 2, 3));
            EXPECT_EQ(around, plain);
        }
    }
    // What cannot be drawn leaves the frame as it was.
    QImage frame(50, 50, QImage::Format_RGB32);
    frame.fill(Qt::white);
    const QImage before = frame;
    // A rectangle that reaches past the frame, and the None filter, are both refused.
    EXPECT_FALSE(Resampler::resampleInto(noise, frame, QRect(40, 40, 20, 20), F::Lanczos3));
    EXPECT_FALSE(Resampler::resampleInto(noise, frame, QRect(0, 0, 20, 20), F::None));
    EXPECT_EQ(frame, before);
}

// A region that moves by a fraction of a pixel moves the picture by that
// fraction (no snapping to whole pixels, no shimmer), and what lies past the
// picture's edge is black.
TEST(Resampler, RegionMovesByFractionsOfAPixel)
{
    // A white band from 200 to 300 on black.
    QImage band(400, 300, QImage::Format_RGB32);
    band.fill(Qt::black);
    // The white band covers columns 200 to 299.
    QPainter(&band).fillRect(200, 0, 100, 300, Qt::white);
    // The band's amount and its centre along one row.
    const auto measure = [](const QImage &image, int y) {
        double sum = 0, moment = 0;
        for (int x = 0; x < image.width(); ++x) {
            const double w = qGray(image.pixel(x, y)) / 255.0;
            sum += w;
            moment += w * (x + 0.5);
        }
        return std::make_pair(sum, sum > 0 ? moment / sum : 0.0);
    };
    for (const F filter : {F::Triangle, F::Hermite, F::BSpline, F::Mitchell}) {
        for (const double shift : {0.0, 0.25, 0.5, 0.75, 1.0, 7.5}) {
            QImage target(200, 150, QImage::Format_RGB32);
            // The 400-wide region maps onto 200 columns. Starting it at shift moves the band's
            // centre from 250 to 250 - shift source pixels, then halves it: shift 0.25 gives
            // 124.875.
            ASSERT_TRUE(Resampler::resampleRegion(band, QRectF(shift, 0, 400, 300), target, filter));
            // Half size: the band is 50 wide, centred at (250 - shift) / 2.
            const auto [sum, centre] = measure(target, 75);
            EXPECT_NEAR(sum, 50, 0.05) << name(filter) << " " << shift;
            EXPECT_NEAR(centre, (250 - shift) / 2, 0.02) << name(filter) << " " << shift;
        }
        QImage white(400, 300, QImage::Format_RGB32);
        white.fill(Qt::white);
        QImage target(200, 150, QImage::Format_RGB32);
        // Starting at -100 puts 100 source columns, that is 50 target columns, before the
        // picture's edge, and those must be black. The remaining 300 white columns give 150.
        ASSERT_TRUE(Resampler::resampleRegion(white, QRectF(-100, 0, 400, 300), target, filter));
        EXPECT_EQ(qGray(target.pixel(20, 75)), 0) << name(filter);
        EXPECT_EQ(qGray(target.pixel(100, 75)), 255) << name(filter);
        EXPECT_NEAR(measure(target, 75).first, 150, 0.05) << name(filter);
    }
    // The whole picture into a frame of its size gives it back pixel for
    // pixel, every channel on its own, across many bands of rows.
    QImage noise(259, 400, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    for (const F filter : {F::Triangle, F::Hermite}) {
        QImage same(noise.size(), QImage::Format_RGB32);
        // Triangle and Hermite are 1 at 0 and 0 at 1, so at unchanged size each output takes
        // exactly one source pixel. The 400 rows span many bands.
        ASSERT_TRUE(Resampler::resampleRegion(noise, QRectF(noise.rect()), same, filter));
        EXPECT_EQ(same, noise) << name(filter);
    }
    // Rows are made band by band, columns in one go: the picture turned on
    // its side comes out as the same picture turned (up to the rounding
    // between the two passes; filters without negative lobes, so nothing is
    // clipped in between), whichever rows the bands share, also where the
    // region reaches past the picture.
    const auto turned = [](const QImage &image) {
        // Transposes the picture: pixel (x, y) goes to (y, x).
        QImage out(image.height(), image.width(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                out.setPixel(y, x, image.pixel(x, y));
        return out;
    };
    const QImage noiseTurned = turned(noise);
    const struct
    {
        QRectF region;
        QSize size;
    } views[] = {{QRectF(10.25, 20.5, 150, 300), QSize(120, 170)},
                 {QRectF(5.5, 7.25, 100, 90), QSize(220, 200)},
                 {QRectF(-20.5, 60.25, 200, 420), QSize(100, 210)}};
    for (const auto &view : views)
        for (const F filter : {F::Hermite, F::BSpline}) {
            QImage upright(view.size, QImage::Format_RGB32);
            QImage side(view.size.transposed(), QImage::Format_RGB32);
            ASSERT_TRUE(Resampler::resampleRegion(noise, view.region, upright, filter));
            // The transposed picture takes the transposed region, with x and y and width and
            // height swapped, and the side target has the transposed size.
            ASSERT_TRUE(Resampler::resampleRegion(
                noiseTurned,
                QRectF(view.region.y(), view.region.x(), view.region.height(), view.region.width()), side,
                filter));
            const QImage back = turned(side);
            int worst = 0;
            for (int y = 0; y < upright.height(); ++y)
                for (int x = 0; x < upright.width(); ++x) {
                    const QRgb a = upright.pixel(x, y);
                    const QRgb b = back.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            // No channel may differ by more than 2 levels after turning back.
            EXPECT_LE(worst, 2) << name(filter) << " " << view.size.width();
        }
    QImage target(20, 20, QImage::Format_RGB32);
    // A zero-width region, and the None filter, are both refused.
    EXPECT_FALSE(Resampler::resampleRegion(band, QRectF(0, 0, 0, 10), target, F::Hermite));
    EXPECT_FALSE(Resampler::resampleRegion(band, QRectF(0, 0, 10, 10), target, F::None));
}
