/*
 * Builds real menu videos with MenuBuilder and checks that a reader can still make out every text
 * line. The test decodes the first picture of menu page 1 and crops each line's box. It turns
 * white-in-dark lettering into black ink on white, enlarges it in the television's shape, and runs
 * the external tesseract program in single-line mode. Readings and expected texts are compared
 * after reduction to lower-case letters and digits. A fixture owns the temporary folder that holds
 * the thumbnails, the photo, the masks, the videos and the crops. The test is skipped when
 * tesseract cannot be found.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <vector>

#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "QtAppEnvironment.h"
#include "common/media/MediaCodec.h"
#include "common/media/MediaError.h"
#include "common/media/MediaImage.h"
#include "common/media/MediaInput.h"
#include "lumevora/menus/MenuBuilder.h"
#include "lumevora/menus/MenuDocuments.h"
#include "lumevora/menus/MenuText.h"

namespace {

// Same global Qt environment as the other menu tests, registered before any test runs.
[[maybe_unused]] auto *const qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Progress sink that drops every log line and step, so building prints nothing.
class SilentProgress : public MenuProgress
{
public:
    void logLine(const QString &) override {}
    void step() override {}
};

// The first picture of the menu video, as a player shows it.
QImage firstPicture(const QString &file)
{
    // The error text is collected but never returned; every failure ends as a null QImage, which
    // the test asserts against.
    QString error;
    media::InputFormatPtr in = media::openLocalInput(file, &error);
    if (!in)
        return QImage();
    // av_find_best_stream picks the video stream; a negative index means there is none.
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return QImage();
    media::CodecContextPtr ctx = media::openDecoder(in->streams[index], 1, &error);
    if (!ctx)
        return QImage();
    QImage image;
    // The callback keeps the last converted frame it is given in image.
    media::decodeStream(in.get(), index, ctx.get(), [&](AVFrame *frame) {
        image = media::frameToImage(frame, &error);
        return 1;
    });
    return image;
}

// A holiday photo's worth of trouble for lettering: a bright sky, a dark
// ground, hard edges and grain all over.
QImage photo()
{
    // 1024×768 is neither frame size, so the builder has to scale the background. The gradient
    // turns from bright sky to dark ground between 45% and 50% of the height.
    QImage image(1024, 768, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 768);
    sky.setColorAt(0, QColor(250, 250, 255));
    sky.setColorAt(0.45, QColor(120, 170, 230));
    sky.setColorAt(0.5, QColor(40, 90, 30));
    sky.setColorAt(1, QColor(10, 25, 10));
    p.fillRect(image.rect(), sky);
    // A fixed seed gives the same blobs and grain on every run.
    QRandomGenerator random(7);
    for (int i = 0; i < 60; ++i) {
        // 60 ellipses of random hue, saturation, value, position and size give hard edges of any
        // colour.
        p.setBrush(QColor::fromHsv(random.bounded(360), 80 + random.bounded(170), random.bounded(256)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(random.bounded(1024), random.bounded(768)), 20 + random.bounded(90),
                      20 + random.bounded(60));
    }
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Grain of -20 to +20 is added equally to all three channels and clamped to 0..255.
            const int n = random.bounded(41) - 20;
            row[x] = qRgb(qBound(0, qRed(row[x]) + n, 255), qBound(0, qGreen(row[x]) + n, 255),
                          qBound(0, qBlue(row[x]) + n, 255));
        }
    }
    return image;
}

// Reduces text to lower-case letters and digits: "Beach picnic" becomes "beachpicnic".
QString simplified(QString text)
{
    // Reading glitches that do not matter here: case, spacing, stray marks.
    text = text.toLower();
    text.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    return text;
}

class MenuOcrTest : public ::testing::Test
{
protected:
    // A failed ASSERT here ends the test. tesseract is looked for in /usr/bin first, then on the
    // PATH.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"), {QStringLiteral("/usr/bin")});
        if (tesseract.isEmpty())
            tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    // The line tesseract reads in @p box of @p picture, shown in the
    // television's shape and enlarged, as a person looks at one text.
    QString readLine(const QImage &picture, const QRect &box, bool wide)
    {
        // The on-screen width of one stored pixel is the display aspect times height over width.
        // PAL 16:9 gives 16/9 × 576/720 ≈ 1.42, and NTSC 4:3 gives 4/3 × 480/720 ≈ 0.89.
        const double pixel = (wide ? 16.0 / 9.0 : 4.0 / 3.0) * picture.height() / picture.width();
        // Six pixels of margin around the box, clipped to the picture so copy never reads outside
        // it.
        const QRect margin = box.adjusted(-6, -6, 6, 6).intersected(picture.rect());
        // Enlarged three times, with the width also stretched by the pixel's shape.
        const QSize shown(qRound(margin.width() * pixel * 3), margin.height() * 3);
        const QString file = path(QStringLiteral("line.png"));
        const QImage crop = picture.copy(margin).convertToFormat(QImage::Format_RGB32);
        // The reader picks out the letters as a person does: white strokes in a
        // dark outline, whatever is behind them. Ink is white near dark.
        const int w = crop.width();
        const int h = crop.height();
        constexpr int Reach = 4;
        // dark marks pixels with grey below 90. near marks pixels within a 9×9 square (Reach 4) of
        // a dark pixel, built in two passes, across and then down.
        std::vector<uchar> dark(size_t(w * h)), near(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dark[size_t(y * w + x)] = qGray(crop.pixel(x, y)) < 90;
        std::vector<uchar> across(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int d = qMax(0, x - Reach); d <= qMin(w - 1, x + Reach) && !across[size_t(y * w + x)];
                     ++d)
                    across[size_t(y * w + x)] = dark[size_t(y * w + d)];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int d = qMax(0, y - Reach); d <= qMin(h - 1, y + Reach) && !near[size_t(y * w + x)]; ++d)
                    near[size_t(y * w + x)] = across[size_t(d * w + x)];
        QImage ink(crop.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = crop.pixel(x, y);
                // off is the largest shortfall from 255 over the channels, so off < 70 means
                // near-white in every channel. Such a pixel near an outline becomes black ink; all
                // else turns white.
                const int off = qMax(255 - qRed(p), qMax(255 - qGreen(p), 255 - qBlue(p)));
                ink.scanLine(y)[x] = off < 70 && near[size_t(y * w + x)] ? 0 : 255;
            }
        // Smooth scaling keeps the enlarged strokes free of jagged steps.
        ink = ink.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_TRUE(ink.save(file));
        // When KEEP_OCR is set, each ink image is also saved under that prefix with a running
        // number, for inspection.
        if (!qEnvironmentVariableIsEmpty("KEEP_OCR"))
            ink.save(qEnvironmentVariable("KEEP_OCR") + QString::number(++kept) + QStringLiteral(".png"));
        QProcess ocr;
        // --psm 7 reads the image as one line of text, and the output base "stdout" prints the
        // result instead of writing a file.
        ocr.start(tesseract, {file, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("7")});
        // Allows up to 60 seconds for the read.
        EXPECT_TRUE(ocr.waitForFinished(60000));
        return simplified(QString::fromUtf8(ocr.readAllStandardOutput()));
    }

    QTemporaryDir dir;
    QString tesseract;
    int kept = 0;
};

// The header, the footer and every title of a built menu page read back from
// its menu video, on the shipped background and on a busy photo, in 4:3 and
// 16:9, NTSC and PAL; a title too long for its thumbnail keeps its start.
TEST_F(MenuOcrTest, BuiltPageReadsBackOnAnyBackground)
{
    if (tesseract.isEmpty())
        GTEST_SKIP() << "tesseract is not installed";
    const QString photoFile = path(QStringLiteral("photo.jpg"));
    // JPEG at quality 92 adds compression artefacts on top of the grain.
    ASSERT_TRUE(photo().save(photoFile, "JPG", 92));
    const QStringList titles{QStringLiteral("Beach picnic"), QStringLiteral("Garden party"),
                             QStringLiteral("First steps"),
                             QStringLiteral("Windy walk along the harbour wall at Christmas")};
    MenuBuilder::Input input;
    for (int i = 0; i < titles.size(); ++i) {
        QImage thumbnail(320, 240, QImage::Format_RGB32);
        // Hues 0, 80, 160 and 240 keep the four thumbnails distinct.
        thumbnail.fill(QColor::fromHsv(i * 80, 160, 200));
        input.thumbnails << path(QStringLiteral("t%1.bmp").arg(i));
        ASSERT_TRUE(thumbnail.save(input.thumbnails.last()));
        // Only paths: this test creates no file at them.
        input.ready << path(QStringLiteral("%1.mpg").arg(i));
    }
    input.titles = titles;
    input.workFolder = dir.path() + QLatin1Char('/');
    // Masks go into the same temporary folder as the videos.
    input.maskFolder = input.workFolder;

    struct Case
    {
        const char *what;
        bool photo;
        VideoStandard standard;
        // 3 is read as 16:9 below and 2 as 4:3.
        int aspectCode;
    };
    const Case cases[] = {
        {"default background, NTSC 4:3", false, VideoStandard::Ntsc, 2},
        {"photo, NTSC 4:3", true, VideoStandard::Ntsc, 2},
        {"photo, PAL 16:9", true, VideoStandard::Pal, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The style starts fresh in each case, so only the photo cases set a background.
        input.style = MenuStyle::initial();
        input.style.perPage = 4;
        input.style.headerText = QStringLiteral("Summer holidays");
        input.style.footerText = QStringLiteral("Choose a film");
        if (c.photo)
            input.style.background = photoFile;
        input.standard = c.standard;
        input.aspectCode = c.aspectCode;
        SilentProgress progress;
        MenuBuilder builder(input, progress);
        ASSERT_TRUE(builder.writeMenuVideos()) << builder.error().toStdString();
        // Only page 1 is read: with four titles at four per page, one page holds them all.
        const QImage page = firstPicture(MenuDocuments::menuVideoFile(input.workFolder, 1));
        ASSERT_FALSE(page.isNull());
        const bool wide = c.aspectCode == 3;
        struct Line
        {
            QRect box;
            QString text;
        };
        // Lines to read: header band, footer band and the play-all text button.
        QList<Line> lines{{MenuText::headerBand(c.standard), input.style.headerText},
                          {MenuText::footerBand(c.standard), input.style.footerText},
                          {MenuText::textButtonRect(MenuText::playAllText(), input.style, c.standard),
                           MenuText::playAllText()}};
        const QList<QRect> slotRects = MenuGeometry::slotTable(4, 4, c.standard);
        // Each of the first three titles is read from a 28-row box just below its slot.
        for (int i = 0; i < 3; ++i)
            lines.append(
                {QRect(slotRects.at(i).x(), slotRects.at(i).bottom() + 1, slotRects.at(i).width(), 28),
                 titles.at(i)});
        for (const Line &line : lines) {
            const QString words = readLine(page, line.box, wide);
            // contains rather than equality tolerates stray marks read around the line.
            EXPECT_TRUE(words.contains(simplified(line.text)))
                << line.text.toStdString() << " read as " << words.toStdString();
        }
        // The long title keeps its start and loses its end.
        const QString shortened = readLine(
            page, QRect(slotRects.at(3).x(), slotRects.at(3).bottom() + 1, slotRects.at(3).width(), 28),
            wide);
        // The long title must read from its start up to where it is cut, and its last word must be
        // gone.
        EXPECT_TRUE(shortened.startsWith(QStringLiteral("windywalk"))) << shortened.toStdString();
        EXPECT_FALSE(shortened.contains(QStringLiteral("christmas"))) << shortened.toStdString();
    }
}

} // namespace
