#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <cmath>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "pictavio/pictures/PictureList.h"
#include "pictavio/render/ConversionSettings.h"
#include "pictavio/render/FrameRenderer.h"
#include "pictavio/render/PanZoom.h"

namespace {
// A grey photo with one white square marker.
constexpr QRect Marker(400, 300, 160, 160);

QString markerPhoto(const QTemporaryDir &dir, const QSize &size = QSize(960, 768))
{
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(qRgb(90, 90, 90));
    QPainter(&photo).fillRect(Marker, Qt::white);
    const QString path = dir.filePath(QStringLiteral("marker.png"));
    photo.save(path);
    return path;
}

QRectF brightBox(const QImage &frame, int threshold)
{
    QRect box;
    for (int y = 0; y < frame.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            if (qGray(line[x]) > threshold)
                box |= QRect(x, y, 1, 1);
    }
    return QRectF(box);
}

/** Where the marker lands in a W x H frame that shows @p region of the photo. */
QRectF markerIn(const QRectF &region, int W, int H)
{
    const double sx = W / region.width();
    const double sy = H / region.height();
    const QRectF r((Marker.x() - region.x()) * sx, (Marker.y() - region.y()) * sy, Marker.width() * sx,
                   Marker.height() * sy);
    return r.intersected(QRectF(0, 0, W, H));
}

QRectF middle(const QRectF &a, const QRectF &b)
{
    return QRectF((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, (a.width() + b.width()) / 2,
                  (a.height() + b.height()) / 2);
}

std::string text(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

void expectNear(const QRectF &seen, const QRectF &expected, double tolerance, const std::string &what)
{
    EXPECT_NEAR(seen.left(), expected.left(), tolerance) << what << " seen " << text(seen);
    EXPECT_NEAR(seen.top(), expected.top(), tolerance) << what << " seen " << text(seen);
    EXPECT_NEAR(seen.right(), expected.right(), tolerance) << what << " seen " << text(seen);
    EXPECT_NEAR(seen.bottom(), expected.bottom(), tolerance) << what << " seen " << text(seen);
}

PictureList onePicture(const QString &file, const QString &transition, const QString &interval,
                       const QString &motion)
{
    PictureList list;
    list.append(PictureList::Entry{file, {}, QStringLiteral("0"), transition, interval, {}, motion});
    return list;
}
} // namespace

TEST(PanZoom, StoredTextReadsBack)
{
    struct Case
    {
        const char *stored;
        PanZoom::Mode mode;
        const char *written; // what the writer gives back
    };
    const Case cases[] = {
        {"", PanZoom::Mode::Off, ""},
        {"auto", PanZoom::Mode::Automatic, "auto"},
        {" AUTO ", PanZoom::Mode::Automatic, "auto"},
        {"0,0,960,768>240,192,480,384", PanZoom::Mode::Custom, "0,0,960,768>240,192,480,384"},
        {"-32.5,0.25,1024,768>1,2,3,4", PanZoom::Mode::Custom, "-32.5,0.25,1024,768>1,2,3,4"},
        {"1,2,3>4,5,6,7", PanZoom::Mode::Off, ""},
        {"1,2,0,4>4,5,6,7", PanZoom::Mode::Off, ""},
        {"1,2,3,4>4,5,6,x", PanZoom::Mode::Off, ""},
        {"1,5;2,3,4>4,5,6,7", PanZoom::Mode::Off, ""},
        {"zoom", PanZoom::Mode::Off, ""},
    };
    for (const Case &c : cases) {
        const PanZoom motion = PanZoom::parse(QString::fromLatin1(c.stored));
        EXPECT_EQ(motion.mode, c.mode) << c.stored;
        EXPECT_EQ(motion.text(), QString::fromLatin1(c.written)) << c.stored;
    }
}

TEST(PanZoom, AutomaticIsGentleAlternatingAndReproducible)
{
    const double frameAspect = 4.0 / 3.0;
    for (const QSize photo : {QSize(4000, 3000), QSize(3000, 4000), QSize(6000, 2000)}) {
        QList<bool> zoomsIn;
        for (int index = 0; index < 6; ++index) {
            const auto [start, end] = PanZoom::automatic(photo, frameAspect, index, QStringLiteral("p.jpg"));
            const std::string name =
                QStringLiteral("%1x%2 #%3").arg(photo.width()).arg(photo.height()).arg(index).toStdString();
            EXPECT_NEAR(start.width() / start.height(), frameAspect, 1e-9) << name;
            EXPECT_NEAR(end.width() / end.height(), frameAspect, 1e-9) << name;
            const bool in = start.width() > end.width();
            const double zoom = in ? start.width() / end.width() : end.width() / start.width();
            EXPECT_GE(zoom, 1.10 - 1e-9) << name;
            EXPECT_LE(zoom, 1.20 + 1e-9) << name;
            zoomsIn.append(in);
            // The whole photo at one end; the pan runs along the longer side only.
            const QRectF whole = PanZoom::wholePhoto(photo, frameAspect);
            EXPECT_EQ(in ? start : end, whole) << name;
            const QPointF move = end.center() - start.center();
            const bool wide = photo.width() >= photo.height();
            EXPECT_GT(std::abs(wide ? move.x() : move.y()), 0.02 * (wide ? photo.width() : photo.height()))
                << name;
            EXPECT_NEAR(wide ? move.y() : move.x(), 0.0, 1e-9) << name;
            EXPECT_TRUE(whole.contains(in ? end : start)) << name;
            // The same project moves the same way.
            EXPECT_EQ(PanZoom::automatic(photo, frameAspect, index, QStringLiteral("p.jpg")),
                      std::make_pair(start, end));
        }
        for (int i = 1; i < zoomsIn.size(); ++i)
            EXPECT_NE(zoomsIn.at(i), zoomsIn.at(i - 1)) << "neighbours " << i;
    }
    // Not one amount for all: other pictures zoom by other amounts.
    QSet<int> amounts;
    for (int i = 0; i < 8; ++i) {
        const auto [start, end] =
            PanZoom::automatic(QSize(4000, 3000), frameAspect, 2 * i, QStringLiteral("p%1.jpg").arg(i));
        amounts.insert(int(std::lround(start.width() / end.width() * 1000)));
    }
    EXPECT_GT(amounts.size(), 3);
}

// A held photo with a marker: the frames move every frame, and the marker's
// place and size at the start, the middle and the end are those of the
// rectangles (made to the frame's shape on the display).
TEST(FrameRenderer, MovingPictureFollowsItsRectangles)
{
    QTemporaryDir dir;
    const QString file = markerPhoto(dir);
    const PixelAspect square{1, 1};
    // PAL DVD at 4:3: pixels 16:15 wide on the display, frame 4:3.
    const PixelAspect dvd = OutputKind::byNumber(4)->pixelAspect(2);
    struct Case
    {
        const char *motion;
        PixelAspect pixel;
        QRectF start, end; // the frame-shaped rectangles the frames must show
    };
    const Case cases[] = {
        // zoom in to the middle, twice as close
        {"0,0,960,768>240,192,480,384", square, {0, 0, 960, 768}, {240, 192, 480, 384}},
        // a pan from the top left to the bottom right, the marker half out at first
        {"0,0,480,384>400,300,480,384", square, {0, 0, 480, 384}, {400, 300, 480, 384}},
        // rectangles of another shape are grown about their centre
        {"300,250,400,200>350,300,100,200", square, {300, 190, 400, 320}, {275, 300, 250, 200}},
        // the whole photo shown 4:3 on a display of non-square pixels
        {"0,0,960,768>320,256,480,384", dvd, {-32, 0, 1024, 768}, {304, 256, 512, 384}},
    };
    for (const Case &c : cases) {
        FrameRenderer::Options options;
        options.framesPerSecond = 25;
        options.pixelAspect = c.pixel;
        const PictureList list =
            onePicture(file, QStringLiteral("0"), QStringLiteral("3"), QString::fromLatin1(c.motion));
        FrameRenderer renderer(list, options);
        ASSERT_EQ(renderer.totalFrames(), 75) << c.motion;
        QList<QImage> frames;
        while (const QImage *frame = renderer.produce()) {
            frames.append(frame->copy());
            EXPECT_FALSE(renderer.rateAfterFrame()) << "no frame of a moving picture is held";
        }
        ASSERT_EQ(frames.size(), 75) << c.motion;
        for (int k = 1; k < frames.size(); ++k)
            EXPECT_NE(frames.at(k), frames.at(k - 1)) << c.motion << " frame " << k;
        const struct
        {
            int frame;
            QRectF region;
            const char *name;
        } checks[] = {{0, c.start, "start"}, {37, middle(c.start, c.end), "middle"}, {74, c.end, "end"}};
        for (const auto &check : checks)
            expectNear(brightBox(frames.at(check.frame), 172), markerIn(check.region, 720, 576), 1.6,
                       std::string(c.motion) + " " + check.name);
    }
}

TEST(FrameRenderer, MovingAndStillPicturesShareOneTimeline)
{
    QTemporaryDir dir;
    const QString file = markerPhoto(dir);
    PictureList list;
    list.append(PictureList::Entry{
        file, {}, QStringLiteral("118"), QStringLiteral("1"), QStringLiteral("2"), {}, {}});
    list.append(PictureList::Entry{file,
                                   {},
                                   QStringLiteral("118"),
                                   QStringLiteral("1"),
                                   QStringLiteral("2"),
                                   {},
                                   QStringLiteral("auto")});
    list.append(
        PictureList::Entry{file, {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), {}, {}});
    struct Case
    {
        PanZoomChoice choice;
        int total;
        QList<std::pair<int, double>> rates; // after which frame (1-based), which rate
    };
    const Case cases[] = {
        // a still, a picture that moves through its transition and 50 frames more, a cut to a still
        {PanZoomChoice::FromProject, 26 + 75 + 1, {{26, 0.5}, {27, 25.0}, {102, 0.5}}},
        {PanZoomChoice::Off, 26 + 26 + 1, {{26, 0.5}, {27, 25.0}, {52, 0.5}, {53, 0.5}}},
        {PanZoomChoice::Automatic, 75 + 75 + 50, {}},
    };
    for (const Case &c : cases) {
        FrameRenderer::Options options;
        options.framesPerSecond = 25;
        options.motion = c.choice;
        FrameRenderer renderer(list, options);
        EXPECT_EQ(renderer.totalFrames(), c.total);
        QList<std::pair<int, double>> rates;
        int frames = 0;
        double seconds = 0;
        double rate = 25.0;
        while (renderer.produce()) {
            ++frames;
            if (const auto r = renderer.rateAfterFrame()) {
                rates.append({frames, *r});
                rate = *r;
            }
            seconds += 1.0 / rate;
        }
        EXPECT_EQ(frames, c.total);
        EXPECT_EQ(rates, c.rates);
        EXPECT_NEAR(renderer.durationSeconds(), seconds, 1e-9);
        // Moving or not, every picture lasts its transition and display times.
        EXPECT_NEAR(seconds, 3 + 3 + 2, 0.041) << int(c.choice);
    }
}
