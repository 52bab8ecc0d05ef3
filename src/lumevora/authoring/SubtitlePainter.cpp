/*
 * Turns subtitle text into a picture for a DVD frame. layOut() tries font sizes from largest to
 * smallest until the text wraps into at most two lines inside the title-safe area, and elides the
 * rest at the smallest size. paint() then draws the lines outlined and centred at the bottom of
 * the safe area, squeezed to the disc's pixel shape. It reduces every pixel to one of four colours
 * and crops the result to the ink on even coordinates, reporting where the crop sits in the frame.
 */
#include "lumevora/authoring/SubtitlePainter.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace SubtitlePainter {

namespace {

constexpr int MaxLines = 2;

QSize frameSize(const Frame &frame)
{
    return QSize(720, frame.ntsc ? 480 : 576);
}

/** How much wider than tall one of the disc's pixels is shown. */
double pixelAspect(const Frame &frame)
{
    const QSize size = frameSize(frame);
    // For example, NTSC 4:3 gives 4/3 × 480/720 ≈ 0.889, and PAL 16:9 gives 16/9 × 576/720 ≈
    // 1.422.
    return (frame.wide ? 16.0 / 9.0 : 4.0 / 3.0) * size.height() / size.width();
}

/** The title-safe area: a tenth of the frame in from every edge. */
QRect safeArea(const Frame &frame)
{
    const QSize size = frameSize(frame);
    // For NTSC this is QRect(72, 48, 576, 384).
    return QRect(size.width() / 10, size.height() / 10, size.width() * 8 / 10, size.height() * 8 / 10);
}

QFont subtitleFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

/** Words of @p paragraph wrapped into lines no wider than @p width. */
QStringList wrap(const QString &paragraph, const QFontMetricsF &metrics, double width)
{
    QStringList lines;
    QString line;
    for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A line always takes its first word, so a word wider than the width gets a line of its
        // own and can overflow.
        if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        lines << line;
        line = word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QStringList wrapAll(const QString &text, const QFontMetricsF &metrics, double width)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << wrap(paragraph.simplified(), metrics, width);
    return lines;
}

struct Layout
{
    QStringList lines;
    int pixelSize = 0;
};

/** The outline's width around letters of @p pixelSize. */
double outlineWidth(int pixelSize)
{
    return std::max(2.0, pixelSize / 8.0);
}

/** What the picture adds around the letters' outline on each side. */
int margin(int pixelSize)
{
    return int(outlineWidth(pixelSize)) + 2;
}

Layout layOut(const QString &text, const Frame &frame)
{
    // Sizes go down in steps of 2: 28 to 20 for NTSC and 32 to 22 for PAL.
    const int largest = frame.ntsc ? 28 : 32;
    const int smallest = frame.ntsc ? 20 : 22;
    Layout layout;
    // Widths are measured as drawn: squeezed or stretched to the pixels' shape.
    auto widthFor = [&frame](int size) {
        // The text is later drawn scaled by 1/aspect horizontally, so the usable width in font
        // units is multiplied by aspect. For NTSC 4:3 at size 28, the margin is 5 and the width is
        // (576 − 10) × 0.889 ≈ 503.
        return (safeArea(frame).width() - 2 * margin(size)) * pixelAspect(frame);
    };
    double width = 0;
    for (int size = largest; size >= smallest; size -= 2) {
        const QFontMetricsF metrics(subtitleFont(size));
        width = widthFor(size);
        layout.pixelSize = size;
        layout.lines = wrapAll(text, metrics, width);
        if (layout.lines.size() <= MaxLines)
            return layout;
        // Lines the text broke itself may still fit two once joined.
        const QStringList joined =
            wrap(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified(), metrics, width);
        if (joined.size() <= MaxLines) {
            layout.lines = joined;
            return layout;
        }
    }
    // Nothing fitted, so pixelSize and width are left at the smallest size. The first wrapped line
    // is kept, and every later line is joined and elided into the second.
    const QFontMetricsF metrics(subtitleFont(layout.pixelSize));
    layout.lines =
        wrap(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified(), metrics, width);
    const QString rest = layout.lines.mid(MaxLines - 1).join(QLatin1Char(' '));
    layout.lines = layout.lines.mid(0, MaxLines - 1);
    layout.lines << metrics.elidedText(rest, Qt::ElideRight, width);
    return layout;
}

/** The nearest of the four colours; the background where the ink is faint. */
QRgb quantised(QRgb pixel)
{
    // Alpha below 96 becomes background. The rest is judged by the grey value of its
    // unpremultiplied colour.
    if (qAlpha(pixel) < 96)
        return Transparent;
    const QRgb plain = qUnpremultiply(pixel);
    const int grey = qGray(plain);
    if (grey > 190)
        return Fill;
    if (grey < 64)
        return Outline;
    return Edge;
}

} // namespace

QStringList layoutLines(const QString &text, const Frame &frame)
{
    return layOut(text, frame).lines;
}

QImage paint(const QString &text, const Frame &frame, QPoint *at)
{
    const Layout layout = layOut(text, frame);
    // Text that is empty or only whitespace gives a null image and leaves at untouched.
    if (layout.lines.isEmpty())
        return QImage();
    const QSize size = frameSize(frame);
    const QRect safe = safeArea(frame);
    const QFont font = subtitleFont(layout.pixelSize);
    const QFontMetricsF metrics(font);
    const double aspect = pixelAspect(frame);
    const double lineHeight = metrics.lineSpacing();
    const double outline = outlineWidth(layout.pixelSize);
    const int pad = margin(layout.pixelSize);

    QPainterPath path;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const QString &line = layout.lines.at(i);
        const double x = -metrics.horizontalAdvance(line) / 2;
        // The last line's descenders end at the bottom of the title-safe area.
        const double y = -metrics.descent() - pad - (layout.lines.size() - 1 - i) * lineHeight;
        path.addText(QPointF(x, y), font, line);
    }
    QTransform place;
    // bottom() + 1 is the lower edge of the safe area, and the 0.5 centres the text between pixel
    // columns.
    place.translate(safe.center().x() + 0.5, safe.bottom() + 1);
    place.scale(1.0 / aspect, 1.0);

    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(place);
        // The pen is twice the outline width and is centred on the glyph edge, so half of it shows
        // outside the letters. The fill drawn next covers the inner half.
        painter.setPen(QPen(QColor(Outline), outline * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(Fill));
        painter.drawPath(path);
    }

    // Cut to the ink, on even rows and columns so that both fields start alike.
    QRect ink = place.mapRect(path.boundingRect())
                    .toAlignedRect()
                    .adjusted(-int(outline) - 2, -int(outline) - 2, int(outline) + 2, int(outline) + 2);
    ink = ink.intersected(QRect(QPoint(0, 0), size));
    // Clearing the low bit moves the left and top edges outward to even values. This works because
    // setLeft() and setTop() keep the opposite edge where it is.
    ink.setLeft(ink.left() & ~1);
    ink.setTop(ink.top() & ~1);
    if (ink.width() % 2)
        ink.setWidth(ink.width() + (ink.right() + 1 < size.width() ? 1 : -1));
    if (ink.height() % 2)
        ink.setHeight(ink.height() + (ink.bottom() + 1 < size.height() ? 1 : -1));

    // The crop holds only the quantised colour values, not the antialiased canvas.
    QImage picture(ink.size(), QImage::Format_RGB32);
    for (int y = 0; y < ink.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(canvas.constScanLine(ink.top() + y)) + ink.left();
        QRgb *to = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < ink.width(); ++x)
            to[x] = quantised(from[x]);
    }
    // The position is in frame pixels, so the picture is placed at this offset within the 720-wide
    // frame.
    if (at)
        *at = ink.topLeft();
    return picture;
}

} // namespace SubtitlePainter
