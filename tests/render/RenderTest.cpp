/*
 * Tests of the frame renderer, the conversion settings and the picture preprocessing. Small
 * pictures are written into a temporary directory and listed in a PictureList. A FrameRenderer is
 * then driven through produce() until it returns null, and the test checks the frame counts, the
 * rates reported by rateAfterFrame() and sampled pixels of the kept frames. The static helpers
 * fitRect, compose, loadComposed and loadFirstFrame are checked by geometry and by pixel colours
 * within a tolerance. The ConversionSettings and PicturePreprocess tests feed strings and kind
 * numbers into the pure functions and compare the results with fixed expected values.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include "ImagingFixtures.h"
#include "pictavio/pictures/PictureList.h"
#include "pictavio/render/ConversionSettings.h"
#include "pictavio/render/FrameRenderer.h"
#include "pictavio/render/PicturePreprocess.h"

namespace {
// Writes a single-colour w x h image to dir under name and returns its path; Qt picks the file
// format from the name's suffix.
QString picture(const QTemporaryDir &dir, const char *name, int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(QString::fromLatin1(name));
    image.save(path);
    return path;
}

// Each list holds the file followed by three fields, which go to entry positions 0, 2, 3 and 4;
// the other positions stay empty. The tests below pass the transition seconds third and the
// display seconds fourth. Every list needs at least four items, because at() is used.
PictureList pictures(const QList<QStringList> &entries)
{
    PictureList list;
    for (const QStringList &e : entries)
        list.append(PictureList::Entry{e.at(0), {}, e.at(1), e.at(2), e.at(3), {}});
    return list;
}

// Everything one full run of a renderer gave, collected by runAll.
struct Produced
{
    int frames = 0;
    QList<std::pair<int, double>> rates; // frame index (1-based, first frame counted) and rate set after it
    QList<QImage> images;
};

// Calls produce() until it returns null, so the renderer is exhausted afterwards. copy() makes
// kept images independent of later produce() calls. Images are kept only on request, because a run
// can hold hundreds of full frames.
Produced runAll(FrameRenderer &renderer, bool keepImages = false)
{
    Produced run;
    while (const QImage *frame = renderer.produce()) {
        ++run.frames;
        if (keepImages)
            run.images.append(frame->copy());
        // The rate is read right after the frame it belongs to and stored with the 1-based count,
        // so the first frame handed over is number 1.
        if (const auto rate = renderer.rateAfterFrame())
            run.rates.append({run.frames, *rate});
        // Stops a renderer that never ends, so the test fails on its counts instead of hanging.
        if (run.frames > 100000)
            break;
    }
    return run;
}

// Compares red, green and blue separately and ignores alpha; for example (250, 5, 0) is near pure
// red, since each difference of 5, 5 and 0 is at most 12.
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}
} // namespace

// A picture gives transition seconds times fps frames, plus one frame for its still. A still is
// one frame however long it is shown.
TEST(FrameRenderer, FrameCountsFollowTheTimeline)
{
    QTemporaryDir dir;
    const QString a = picture(dir, "a.png", 64, 48, 0xffff0000);
    const QString b = picture(dir, "b.png", 48, 64, 0xff0000ff);
    struct Case
    {
        QList<QStringList> show;
        int fps;
        bool firstFrame;
        int total;    // counted frames
        int produced; // frames handed over, first frame included
    };
    // Worked counts: at 25 fps, a gives 2*25+1 = 51 and b gives 4*25+1 = 101, so 152 in all. At 29
    // fps, 3*29+1 = 88. A zero transition (a cut) gives one frame each, and "junk" or "-4"
    // transitions count the same as a cut.
    const Case cases[] = {
        {{{a, "118", "2", "3"}, {b, "61", "4", "3"}}, 25, false, 152, 152},
        {{{a, "118", "2", "3"}, {b, "61", "4", "3"}}, 25, true, 152, 153},
        {{{a, "51", "3", "3"}}, 29, false, 88, 88},
        {{{a, "0", "0", "5"}, {b, "0", "0", "0"}}, 25, false, 2, 2},
        {{{a, "7", "junk", "3"}, {b, "7", "-4", "3"}}, 25, false, 2, 2},
    };
    for (const Case &c : cases) {
        const PictureList list = pictures(c.show);
        FrameRenderer::Options options;
        options.framesPerSecond = c.fps;
        // A first frame adds one frame that is handed over but not counted in totalFrames(), hence
        // 153 against 152.
        options.firstFrame = c.firstFrame ? a : QString();
        FrameRenderer renderer(list, options);
        EXPECT_EQ(renderer.totalFrames(), c.total);
        EXPECT_EQ(runAll(renderer).frames, c.produced);
        // finished() must hold once produce() has returned null.
        EXPECT_TRUE(renderer.finished());
    }
}

// A still is a single frame whose display time is carried by a rate change after it, not by
// repeated frames.
TEST(FrameRenderer, StillFramesAreHeldThroughTheFrameRate)
{
    QTemporaryDir dir;
    const QString a = picture(dir, "a.png", 64, 48, 0xffff0000);
    const QString b = picture(dir, "b.png", 64, 48, 0xff00ff00);
    const QString c = picture(dir, "c.png", 64, 48, 0xff0000ff);
    // 1 s transition + 4 s, 2 s + 0 s (one frame period), a cut + 2 s.
    const PictureList list = pictures({{a, "118", "1", "4"}, {b, "118", "2", "0"}, {c, "118", "0", "2"}});
    FrameRenderer::Options options;
    options.framesPerSecond = 25;
    FrameRenderer renderer(list, options);
    const Produced run = runAll(renderer, true);
    ASSERT_EQ(run.frames, 26 + 51 + 1);
    // After frame 26 (a's still) the rate is 0.25 fps, so that frame lasts 4 s. After frame 27 the
    // rate is back to 25 for b's transition. c's single cut frame gets 0.5 fps, i.e. 2 s. b shows
    // for 0 s, so no rate is set and its still keeps 1/25 s.
    const QList<std::pair<int, double>> expected = {{26, 0.25}, {27, 25.0}, {78, 0.5}};
    EXPECT_EQ(run.rates, expected);

    // Source timeline: frames at 1/25 s plus each still's interval.
    double seconds = 0;
    double rate = 25.0; // the encoder's own rate until the first still
    int next = 0;
    // The rate is applied before adding, so a rate reported after frame i is the length of frame i
    // itself. For example, frames 1 to 25 take 1 s and frame 26 takes 4 s, giving a's 5 s.
    for (int i = 1; i <= run.frames; ++i) {
        if (next < run.rates.size() && run.rates.at(next).first == i)
            rate = run.rates.at(next++).second;
        seconds += 1.0 / rate;
    }
    // 0.04 is b's still held for one frame period at 25 fps.
    EXPECT_NEAR(seconds, (1 + 4) + (2 + 0.04) + (0 + 2), 1e-9);

    // The centre of a 720 x 576 frame, the size the default options render.
    const QPoint middle(360, 288);
    EXPECT_TRUE(near(run.images.at(0).pixel(middle), qRgb(0, 0, 0)));    // the start: blank display
    EXPECT_TRUE(near(run.images.at(25).pixel(middle), qRgb(255, 0, 0))); // a's still
    EXPECT_TRUE(near(run.images.at(26).pixel(middle), qRgb(255, 0, 0))); // b's first frame: still a
    EXPECT_TRUE(near(run.images.at(76).pixel(middle), qRgb(0, 255, 0))); // b's still
    EXPECT_TRUE(near(run.images.at(77).pixel(middle), qRgb(0, 0, 255))); // the cut shows c itself
}

// fitRect scales w x h to fit inside W x H while keeping its shape, and centres it. For example,
// 400x300 in 720x480 is height-limited: 1.6 times gives 640x480 at x = (720-640)/2 = 40. 1600x1200
// in 720x576 is width-limited: 0.45 times gives 720x540 at y = 18.
TEST(FrameRenderer, FitGeometry)
{
    struct Case
    {
        int w, h, W, H;
        QRect fit;
    };
    // 10x1000 at 0.24 times is 2.4 columns wide, shown as 2 at x = 175; a zero-width picture gives
    // an empty rectangle at the origin.
    const Case cases[] = {
        {400, 300, 720, 480, QRect(40, 0, 640, 480)},  {1600, 1200, 720, 576, QRect(0, 18, 720, 540)},
        {600, 800, 720, 576, QRect(144, 0, 432, 576)}, {720, 576, 720, 576, QRect(0, 0, 720, 576)},
        {10, 1000, 352, 240, QRect(175, 0, 2, 240)},   {0, 100, 720, 576, QRect(0, 0, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FrameRenderer::fitRect(c.w, c.h, c.W, c.H), c.fit) << c.w << "x" << c.h;
}

namespace {
/** Bounding box of the pixels brighter than @p threshold. */
QRect brightBox(const QImage &frame, int threshold)
{
    // Starts empty and unites each bright pixel into the box, so a frame with no pixel over the
    // threshold gives an empty QRect. It uses pixel() and qGray(), so any image format works.
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qGray(frame.pixel(x, y)) > threshold)
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

TEST(FrameRenderer, PicturesKeepTheirShapeOnTheDisplay)
{
    // An 800 x 600 photo of a round disc on grey: on the display the disc must
    // stay round and the photo 4:3, whatever shape the output's pixels have.
    QTemporaryDir dir;
    // A disc of radius 250 centred on the 800x600 photo, leaving grey on every side.
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(qRgb(90, 90, 90));
    {
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(400, 300), 250, 250);
    }
    const QString file = dir.filePath(QStringLiteral("disc.jpg"));
    ASSERT_TRUE(photo.save(file, "JPG", 95));

    // Indexed by the aspect number 1 to 4; entry 0 only pads the table.
    const double displayAspect[] = {0, 1.0, 4.0 / 3.0, 16.0 / 9.0, 2.21};
    for (int kind = 1; kind <= ConversionSettings::LastKind; ++kind) {
        for (int aspect = 1; aspect <= 4; ++aspect) {
            // Kinds that byNumber does not know are taken from mp4Kind at 25 fps.
            const OutputKind k = OutputKind::byNumber(kind).value_or(*OutputKind::mp4Kind(kind, 25));
            // The display's width for one pixel's height; MP4 pixels are square.
            const double pixel = k.mp4 || aspect == 1 ? 1.0 : displayAspect[aspect] * k.height / k.width;
            const QImage frame =
                FrameRenderer::loadComposed(file, k.width, k.height, 2, k.pixelAspect(aspect));
            ASSERT_EQ(frame.size(), QSize(k.width, k.height));
            // 180 picks only the white disc; 40 also takes in the grey photo but not the black
            // bars, so the second box is the shown photo.
            const QRect disc = brightBox(frame, 180);
            const QRect shown = brightBox(frame, 40);
            const std::string name = QStringLiteral("kind %1 aspect %2").arg(kind).arg(aspect).toStdString();
            // Multiplying the stored width by the pixel's display width turns both shapes into
            // display proportions before comparing them with 1 and 4:3.
            EXPECT_NEAR(disc.width() * pixel / disc.height(), 1.0, 0.03) << name;
            EXPECT_NEAR(shown.width() * pixel / shown.height(), 4.0 / 3.0, 0.03) << name;
            // Fitted, not cropped: it touches two opposite edges.
            EXPECT_TRUE(shown.width() >= k.width - 1 || shown.height() >= k.height - 1) << name;
        }
    }
    // The case people see: a 16:9 PAL DVD shows the photo about 540 columns wide.
    const QImage wide =
        FrameRenderer::loadComposed(file, 720, 576, 2, OutputKind::byNumber(4)->pixelAspect(3));
    // The photo fills the 576 rows and is 768 display units wide; 768/1.4222 = 540 stored columns.
    EXPECT_NEAR(brightBox(wide, 40).width(), 540, 2);
}

// A phone photo stored sideways with a tag that says "turn it clockwise":
// upright in the frame, as a portrait, at full size and decoded reduced.
TEST(FrameRenderer, TaggedPhotoIsUprightInTheFrame)
{
    QTemporaryDir dir;
    for (const QSize upright : {QSize(600, 800), QSize(2400, 3200)}) {
        // The upright version, with a red block over the left half of the top eighth, marks which
        // way is up.
        QImage twin(upright, QImage::Format_RGB32);
        twin.fill(qRgb(40, 120, 40));
        QPainter(&twin).fillRect(0, 0, upright.width() / 2, upright.height() / 8, QColor(230, 20, 20));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // It is stored turned a quarter counter-clockwise, and then tagged with orientation 6 so
        // that the renderer has to turn it back.
        ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(twin.transformed(QTransform().rotate(-90))));
        const QString file = dir.filePath(QStringLiteral("phone%1.jpg").arg(upright.width()));
        fixtures::writeFile(file, fixtures::withOrientation(bytes, 6));

        auto red = [](QRgb c) { return qRed(c) > 170 && qGreen(c) < 90; };
        const QImage frame = FrameRenderer::loadComposed(file, 720, 576, 2);
        // Upright 3:4 in 720x576 fills the height: 576*3/4 = 432 columns at x = 144, as in
        // fitRect.
        EXPECT_EQ(brightBox(frame, 30), QRect(144, 0, 432, 576)) << upright.width();
        EXPECT_TRUE(red(frame.pixel(200, 20))) << upright.width(); // the marker on top, on the left
        EXPECT_FALSE(red(frame.pixel(500, 20))) << upright.width();
        EXPECT_FALSE(red(frame.pixel(200, 550))) << upright.width();
        // The same place on a 16:9 disc, where the pixels are wider.
        const QImage wide =
            FrameRenderer::loadComposed(file, 720, 576, 2, OutputKind::byNumber(4)->pixelAspect(3));
        // 432 columns shrink to 432/1.4222, about 304, when the stored pixels are 16:9-wide.
        EXPECT_NEAR(brightBox(wide, 30).width(), 304, 2) << upright.width();
    }
}

// A HEIC photo goes into the frame like any other.
TEST(FrameRenderer, HeicPhotoIsFitted)
{
    QTemporaryDir dir;
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(qRgb(40, 200, 40));
    const QString file = dir.filePath(QStringLiteral("phone.heic"));
    ASSERT_TRUE(fixtures::writeHeic(file, photo));
    const QImage frame = FrameRenderer::loadComposed(file, 720, 480, 2);
    // The same placement as the 400x300 case of fitRect, so decoding HEIC changes nothing in the
    // fit.
    EXPECT_EQ(brightBox(frame, 30), QRect(40, 0, 640, 480));
    EXPECT_TRUE(near(frame.pixel(360, 240), qRgb(40, 200, 40), 30));
}

TEST(FrameRenderer, NoneFilterCropsOthersScale)
{
    // Left half red, right half blue: scaling keeps blue on the right, the
    // "rfNone" crop keeps only the picture's top-left corner (all red).
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    QPainter(&image).fillRect(800, 0, 800, 1200, QColor(0, 0, 255));
    // Filters 0 and 10 crop. The cropped region from the top-left is all red, so red is seen even
    // at column 700.
    for (int filter : {0, 10}) {
        const QImage canvas = FrameRenderer::compose(image, 720, 576, filter);
        EXPECT_TRUE(near(canvas.pixel(700, 300), qRgb(255, 0, 0))) << filter;
        EXPECT_TRUE(near(canvas.pixel(10, 10), qRgb(0, 0, 0))) << filter; // the bar above the picture
    }
    // Filters 1 to 9 scale the whole picture to 720x540, so blue shows on the right and the black
    // bar on top. The tolerance is wider because filters blur the edge differently.
    for (int filter = 1; filter <= 9; ++filter) {
        const QImage canvas = FrameRenderer::compose(image, 720, 576, filter);
        EXPECT_TRUE(near(canvas.pixel(700, 300), qRgb(0, 0, 255), 40)) << filter;
        EXPECT_TRUE(near(canvas.pixel(20, 300), qRgb(255, 0, 0), 40)) << filter;
        EXPECT_TRUE(near(canvas.pixel(360, 10), qRgb(0, 0, 0))) << filter;
    }
    // A picture smaller than the output with "rfNone" is extended with black.
    const QImage small = FrameRenderer::compose(image.copy(0, 0, 400, 300), 720, 480, 0);
    EXPECT_TRUE(near(small.pixel(45, 5), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(small.pixel(600, 400), qRgb(0, 0, 0)));
}

TEST(FrameRenderer, LargeJpegDecodedSmallerGivesTheSameFrame)
{
    QTemporaryDir dir;
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(qRgb(30, 160, 60));
    QPainter(&image).fillRect(0, 0, 800, 1200, QColor(200, 40, 40));
    const QString jpeg = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(image.save(jpeg, "JPG", 95));
    // 1600x1200 is fitted to 720x540 at y = 18, so rows 10 and 570 lie in the bars and row 20
    // inside the picture.
    const QImage loaded = FrameRenderer::loadComposed(jpeg, 720, 576, 2);
    ASSERT_EQ(loaded.size(), QSize(720, 576));
    EXPECT_TRUE(near(loaded.pixel(100, 300), qRgb(200, 40, 40), 20));
    EXPECT_TRUE(near(loaded.pixel(600, 300), qRgb(30, 160, 60), 20));
    EXPECT_TRUE(near(loaded.pixel(360, 10), qRgb(0, 0, 0)));
    EXPECT_TRUE(near(loaded.pixel(360, 570), qRgb(0, 0, 0)));
    EXPECT_FALSE(near(loaded.pixel(360, 20), qRgb(0, 0, 0)));
}

// Peak signal-to-noise ratio of @p a against @p b over the RGB channels, in dB.
double psnr(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d[3] = {qRed(p[x]) - qRed(q[x]), qGreen(p[x]) - qGreen(q[x]),
                              qBlue(p[x]) - qBlue(q[x])};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// A photo-like picture: smooth shading with fine detail at many scales.
QImage detailedPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A fixed seed with a linear congruential step gives the same grain every run, so the results
    // can be reproduced.
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits minus 8 give grain from -8 to 7.
            const int grain = int(seed >> 28) - 8;
            const double u = double(x) / w, v = double(y) / h;
            // The stripe frequency grows to the right and the ring frequency grows downward, so
            // detail runs from coarse to fine across the picture.
            const int stripes = int(60 * std::sin((x + y) * (0.05 + 0.25 * u)));
            const int rings = int(50 * std::cos(std::hypot(x - w / 3.0, y - h / 2.0) * (0.02 + 0.2 * v)));
            // clamp keeps each channel within 0 to 255 after the grain and waves are added.
            line[x] = qRgb(std::clamp(120 + stripes + grain, 0, 255), std::clamp(110 + rings + grain, 0, 255),
                           std::clamp(int(200 * u) + grain, 0, 255));
        }
    }
    return image;
}

TEST(FrameRenderer, JpegStillIsAsGoodAsThePngOfTheSamePixels)
{
    // The PNG holds exactly the pixels the JPEG decodes to at full size. The
    // first size is below twice the frame, the second well above it.
    const QSize sizes[] = {{2400, 1800}, {3200, 2400}};
    for (const QSize &size : sizes) {
        QTemporaryDir dir;
        const QImage original = detailedPicture(size.width(), size.height());
        const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
        ASSERT_TRUE(original.save(jpeg, "JPG", 92));
        const QString png = dir.filePath(QStringLiteral("photo.png"));
        ASSERT_TRUE(QImage(jpeg).save(png));
        for (int filter : {2, 5}) {
            // Both files are judged against the frame composed from the original pixels. The JPEG
            // path may lose at most 0.5 dB more than the PNG holding the same decoded pixels, so
            // decoding a JPEG reduced must cost no quality.
            const QImage reference = FrameRenderer::compose(original, 720, 576, filter);
            const double fromJpeg = psnr(FrameRenderer::loadComposed(jpeg, 720, 576, filter), reference);
            const double fromPng = psnr(FrameRenderer::loadComposed(png, 720, 576, filter), reference);
            EXPECT_LT(fromPng - fromJpeg, 0.5) << size.width() << "x" << size.height() << " filter " << filter
                                               << ": " << fromJpeg << " dB against " << fromPng << " dB";
        }
    }
}

TEST(FrameRenderer, UnreadablePictureIsBlackForItsTimeAndReported)
{
    QTemporaryDir dir;
    const QString a = picture(dir, "a.png", 64, 48, 0xffffffff);
    const PictureList list =
        pictures({{dir.filePath(QStringLiteral("gone.png")), "118", "1", "2"}, {a, "0", "0", "1"}});
    FrameRenderer::Options options;
    options.firstFrame = dir.filePath(QStringLiteral("gone-too.png"));
    FrameRenderer renderer(list, options);
    QStringList warnings;
    // The handler must be set before the first produce(), because that call already meets the
    // missing first frame.
    renderer.onWarning = [&](const QString &text) { warnings.append(text); };
    const Produced run = runAll(renderer, true);
    // One first frame, 25 transition frames plus the missing picture's still, then the cut to a.
    EXPECT_EQ(run.frames, 1 + 26 + 1);
    // Both missing files are reported; the second warning names the picture.
    EXPECT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings.at(1).contains(QStringLiteral("gone.png")));
    // Index 26 is the missing picture's still, shown black; index 27 is a's white cut frame.
    EXPECT_TRUE(near(run.images.at(26).pixel(360, 288), qRgb(0, 0, 0)));
    EXPECT_TRUE(near(run.images.at(27).pixel(360, 288), qRgb(255, 255, 255)));
}

TEST(FrameRenderer, FirstFrameFillsTheWholeOutput)
{
    QTemporaryDir dir;
    const QString wide = picture(dir, "wide.png", 100, 20, 0xff10e020);
    // A 100x20 picture in a 352x288 output: both opposite corners show its colour, so it covers
    // the frame with no bars.
    const QImage first = FrameRenderer::loadFirstFrame(wide, 352, 288);
    ASSERT_EQ(first.size(), QSize(352, 288));
    EXPECT_TRUE(near(first.pixel(0, 0), qRgb(16, 224, 32)));
    EXPECT_TRUE(near(first.pixel(351, 287), qRgb(16, 224, 32)));
}

TEST(ConversionSettings, OutputNameChecks)
{
    const QString extension = QStringLiteral("You have to type the .mpeg extension after the file name that "
                                             "you want to save after the conversion. "
                                             "Such as abc.mpg or abc.mpeg");
    const QString tooShort = QStringLiteral("Output file name error.");
    struct Case
    {
        const char *name;
        QString message;
    };
    // Names of 3 characters or fewer give the length message, so "abc" and "a.b" fail on length
    // while ".mpg" passes. The extension is compared without regard to case, and a trailing blank
    // makes it wrong.
    const Case cases[] = {
        {"show.MPEG", {}},           {"/tmp/show.mpg", {}}, {" lead.mpg", {}},     {"show.mp2", extension},
        {"/tmp/a.b", extension},     {"abc", tooShort},     {"  ab  ", extension}, {".mpg", {}},
        {"show.mpg.txt", extension}, {"a.b", tooShort},     {"x.mpg ", extension}, // blanks are part of the
                                                                                   // name

    };
    // Without a kind, the MPEG extension rules apply.
    for (const Case &c : cases)
        EXPECT_EQ(ConversionSettings::checkOutputName(QString::fromUtf8(c.name)), c.message) << c.name;
}

TEST(ConversionSettings, SeparateStreamNamesCutTheFileNameOnly)
{
    struct Case
    {
        const char *output, *video, *audio;
    };
    // Only the file name is cut at its first dot: dots in folders stay, "show.final.mpeg" becomes
    // "show", and backslash paths work too.
    const Case cases[] = {
        {"/out/show.mpg", "/out/show.m2v", "/out/show.mp2"},
        {"/home/me/my.photos/show.mpg", "/home/me/my.photos/show.m2v", "/home/me/my.photos/show.mp2"},
        {"/out/show.final.mpeg", "/out/show.m2v", "/out/show.mp2"},
        {"C:\\out\\show.mpg", "C:\\out\\show.m2v", "C:\\out\\show.mp2"},
        {"show.mpg", "show.m2v", "show.mp2"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ConversionSettings::streamName(QString::fromUtf8(c.output), QStringLiteral(".m2v")),
                  QString::fromUtf8(c.video));
        EXPECT_EQ(ConversionSettings::streamName(QString::fromUtf8(c.output), QStringLiteral(".mp2")),
                  QString::fromUtf8(c.audio));
    }
}

TEST(ConversionSettings, OutputKinds)
{
    // For kind 1, bitRate comes back as {dvdBitRate, dvdMaximum, dvdMinimum, 0}, taken from these
    // settings.
    ConversionSettings settings;
    settings.dvdBitRate = 5000;
    settings.dvdMinimum = 2000;
    settings.dvdMaximum = 7000;
    settings.kind = 1;
    const OutputKind ntscDvd = settings.outputKind();
    EXPECT_EQ(QSize(ntscDvd.width, ntscDvd.height), QSize(720, 480));
    // The whole-number rate is 29, while the encoder is given 30000/1001.
    EXPECT_EQ(ntscDvd.framesPerSecond, 29);
    EXPECT_DOUBLE_EQ(ntscDvd.encoderFrameRate, 29.97002997002997);
    EXPECT_EQ(
        (std::array<int, 4>{ntscDvd.bitRate[0], ntscDvd.bitRate[1], ntscDvd.bitRate[2], ntscDvd.bitRate[3]}),
        (std::array<int, 4>{5000, 7000, 2000, 0}));
    settings.kind = 6;
    const OutputKind palVcd = settings.outputKind();
    EXPECT_EQ(QSize(palVcd.width, palVcd.height), QSize(352, 288));
    EXPECT_FALSE(palVcd.mpeg2);
    // Kind 6 is 352x288 MPEG-1 with -1 in the last bit-rate slot and 44.1 kHz audio.
    EXPECT_EQ(palVcd.bitRate[3], -1);
    EXPECT_EQ(palVcd.audioSampleRate, 44100);
    // Only kinds 1 to 6 are known by number.
    EXPECT_FALSE(OutputKind::byNumber(0));
    EXPECT_FALSE(OutputKind::byNumber(7));
}

TEST(PicturePreprocess, LargePictureRules)
{
    using PicturePreprocess::LargePicture;
    // Going one pixel past 800 wide or 600 high asks for a reduced copy.
    EXPECT_EQ(PicturePreprocess::classify(QStringLiteral("801x600x24b"), QStringLiteral("a.jpg")),
              LargePicture::Reduce);
    EXPECT_EQ(PicturePreprocess::classify(QStringLiteral("800x601x24b"), QStringLiteral("a.tif")),
              LargePicture::Reduce);
    // At the limit, TIFF files in any case of extension are set apart and other files are used as
    // they are; text that does not parse is also used as is.
    EXPECT_EQ(PicturePreprocess::classify(QStringLiteral("800x600x24b"), QStringLiteral("a.TIFF")),
              LargePicture::SetApart);
    EXPECT_EQ(PicturePreprocess::classify(QStringLiteral("800x600x24b"), QStringLiteral("a.Tif")),
              LargePicture::SetApart);
    EXPECT_EQ(PicturePreprocess::classify(QStringLiteral("800x600x24b"), QStringLiteral("a.jpg")),
              LargePicture::UseAsIs);
    EXPECT_EQ(PicturePreprocess::classify(QStringLiteral("garbage"), QStringLiteral("a.jpg")),
              LargePicture::UseAsIs);

    // Fits within 800x600 keeping the shape, rounding down: 3000x1000 at 800/3000 gives 266.67
    // rows, so 266.
    EXPECT_EQ(PicturePreprocess::reducedSize(1600, 1200), QSize(800, 600));
    EXPECT_EQ(PicturePreprocess::reducedSize(1000, 1000), QSize(600, 600));
    EXPECT_EQ(PicturePreprocess::reducedSize(3000, 1000), QSize(800, 266));

    // Separators and the characters : ? " * < > | and control characters each become '-'. Only the
    // end of the path is kept, as "24-" shows.
    EXPECT_EQ(
        PicturePreprocess::reducedCopyName(QStringLiteral("C:\\Photos\\2024\\Summer holidays\\img:01?.jpg")),
        QStringLiteral("24-Summer holidays-img-01-.jpg"));
    EXPECT_EQ(PicturePreprocess::reducedCopyName(QStringLiteral("/a/\"b\"*<x>|\x01.png")),
              QStringLiteral("-a--b---x---.png"));
}

TEST(ConversionSettings, Mp4KindsAndTheirFrameRate)
{
    struct Case
    {
        int kind;
        int mp4Rate; // the stored choice, 0: none
        int discKind;
        int width, height, fps;
        double captionScale;
    };
    // Without a stored rate, the MP4 rate follows discKind: PAL kinds 4 and 5 give 25 and NTSC
    // kind 3 gives 30. A stored 25 or 30 wins. captionScale is the height over 576 at 25 fps or
    // over 480 at 30 fps.
    const Case cases[] = {
        {7, 0, 4, 1920, 1080, 25, 1080.0 / 576}, // follows a PAL kind
        {7, 0, 3, 1920, 1080, 30, 1080.0 / 480}, // follows an NTSC kind
        {8, 0, 5, 1280, 720, 25, 720.0 / 576},
        {8, 30, 6, 1280, 720, 30, 720.0 / 480}, // a choice beats the MPEG kind
        {7, 25, 1, 1920, 1080, 25, 1080.0 / 576},
    };
    for (const Case &c : cases) {
        // Packs kind, rate and discKind into one number, e.g. 8, 30, 6 gives 8306, to tell failing
        // cases apart.
        SCOPED_TRACE(c.kind * 1000 + c.mp4Rate * 10 + c.discKind);
        ConversionSettings s;
        s.kind = c.kind;
        s.mp4FramesPerSecond = c.mp4Rate;
        s.discKind = c.discKind;
        s.dvdBitRate = 5000;
        const OutputKind k = s.outputKind();
        EXPECT_TRUE(k.mp4);
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_EQ(QSize(k.width, k.height), QSize(c.width, c.height));
        EXPECT_EQ(k.framesPerSecond, c.fps);
        EXPECT_DOUBLE_EQ(k.encoderFrameRate, c.fps);
        EXPECT_EQ(k.audioSampleRate, 48000);
        EXPECT_EQ(k.audioBitRate, 192);
        EXPECT_EQ(k.bitRate[0], 0); // no DVD bit rate
        EXPECT_DOUBLE_EQ(k.captionScale(), c.captionScale);
    }
    EXPECT_EQ(QString::fromLatin1(OutputKind::mp4Kind(7, 25)->caption),
              QStringLiteral("HD 1080p MP4 (1920*1080)"));
    EXPECT_EQ(QString::fromLatin1(OutputKind::mp4Kind(8, 30)->caption),
              QStringLiteral("HD 720p MP4 (1280*720)"));
    // mp4Kind accepts only the MP4 kinds at 25 or 30 fps, so a 24 fps rate or kind 4 gets nothing.
    EXPECT_FALSE(OutputKind::mp4Kind(7, 24));
    EXPECT_FALSE(OutputKind::mp4Kind(4, 25));
    // The MPEG kinds stay as they were.
    ConversionSettings dvd;
    dvd.kind = 4;
    EXPECT_FALSE(dvd.outputKind().mp4);
    EXPECT_EQ(dvd.outputKind().audioBitRate, 224);
    EXPECT_DOUBLE_EQ(dvd.outputKind().captionScale(), 1.0);
    // The MPEG kinds scale with their height too: a VCD's caption is half a DVD's.
    for (const auto &[kind, scale] : {std::pair{1, 1.0}, {2, 1.0}, {3, 0.5}, {5, 1.0}, {6, 0.5}})
        EXPECT_DOUBLE_EQ(OutputKind::byNumber(kind)->captionScale(), scale) << kind;
}

TEST(ConversionSettings, Mp4OutputNames)
{
    const QString mp4Extension =
        QStringLiteral("You have to type the .mp4 extension after the file name that you want to save after "
                       "the conversion. Such as abc.mp4");
    const QString mpegExtension = QStringLiteral(
        "You have to type the .mpeg extension after the file name that you want to save after the "
        "conversion. Such as abc.mpg or abc.mpeg");
    struct Case
    {
        const char *name;
        int kind;
        QString message;
    };
    // MP4 kinds 7 and 8 require .mp4 and MPEG kind 4 requires .mpg or .mpeg. The too-short check
    // comes first whatever the kind.
    const Case cases[] = {
        {"show.mp4", 7, {}},
        {"/tmp/show.MP4", 8, {}},
        {" show.mp4", 8, {}}, // blanks are part of the name
        {"show.mp4 ", 8, mp4Extension},
        {"show.mpg", 7, mp4Extension},
        {"show.mp4.txt", 8, mp4Extension},
        {"abc", 7, QStringLiteral("Output file name error.")},
        {"show.mp4", 4, mpegExtension},
        {"show.mpg", 4, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConversionSettings::checkOutputName(QString::fromUtf8(c.name), c.kind), c.message)
            << c.name << " " << c.kind;
    // Kind 8 defaults to .mp4 and kind 1 to .mpg, matching the names checkOutputName accepts for
    // them.
    EXPECT_EQ(ConversionSettings::defaultExtension(8), QStringLiteral(".mp4"));
    EXPECT_EQ(ConversionSettings::defaultExtension(1), QStringLiteral(".mpg"));
}
