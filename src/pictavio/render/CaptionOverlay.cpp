/*
 * Lays out and draws a caption over a video frame with the encoder library's text functions.
 * layout() keeps the text inside a safe area 10% in from each edge and wraps it at spaces. It
 * lowers the point size until the text fits the height in at most three lines, then places each
 * line by the caption position, centred across. draw() parses a caption record, repeats the layout
 * for the frame's size and writes each line at its origin with the computed shadow.
 */
#include "pictavio/render/CaptionOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QImage>

#include "common/encoder/Mcl.h"

namespace {
struct TextFree
{
    // The deleter frees each MclText on every return path.
    void operator()(MclText *text) const { MclTextFree(text); }
};
using TextPtr = std::unique_ptr<MclText, TextFree>;

/** More lines than this and the text is made smaller instead. */
constexpr int MaxLines = 3;

/** @p text broken into lines no wider than @p width: at spaces, and inside
 *  a word only when the word alone is too wide. */
QStringList wrap(MclText *text, const QString &caption, int width)
{
    // Measures with whatever font is set on text, so the caller sets the font before wrapping.
    auto fits = [&](const QString &line) { return MclTextMeasure(text, line).width() <= width; };
    QStringList lines;
    QString line;
    for (const QString &word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // If "a b" fits but "a b c" does not, "a b" is kept and "c" starts the next line.
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line = word;
        // A word wider than the line is cut where it must be.
        while (!fits(line) && line.size() > 1) {
            qsizetype keep = line.size() - 1;
            while (keep > 1 && !fits(line.left(keep)))
                --keep;
            lines.append(line.left(keep));
            line = line.mid(keep);
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}
} // namespace

namespace CaptionOverlay {

QRect safeArea(const QSize &frame)
{
    // A 1920x1080 frame gets margins of 192 and 108, a safe area of 1536x864.
    const int marginX = int(std::lround(frame.width() * 0.1));
    const int marginY = int(std::lround(frame.height() * 0.1));
    return QRect(marginX, marginY, frame.width() - 2 * marginX, frame.height() - 2 * marginY);
}

Layout layout(const global_font &font, const QSize &frame, double scale, PixelAspect pixel)
{
    Layout out;
    // Zero, negative and NaN scales all become 1.0.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1.0;
    const QRect safe = safeArea(frame);
    // The stretch is den/num, so num 4 and den 3 give 0.75; any non-positive part gives 1.
    out.stretch = pixel.num > 0 && pixel.den > 0 ? double(pixel.den) / pixel.num : 1.0;
    out.shadowX = int(std::lround(std::clamp(font.shadowX, -50, 50) * scale));
    out.shadowY = int(std::lround(std::clamp(font.shadowY, -50, 50) * scale));
    // Two pixels to spare for the smoothed edges of the glyphs.
    const int width = safe.width() - std::abs(out.shadowX) - 2;
    const int height = safe.height() - std::abs(out.shadowY);
    TextPtr text(MclTextAlloc());
    MclTextSetStretch(text.get(), out.stretch);

    // The size is capped at 1000 before scaling and never goes below 1 point.
    int points = std::max(1, int(std::lround(std::min(font.size, 1000) * scale)));
    int lineHeight = 0;
    for (;;) {
        MclTextSetFont(text.get(), font.fontName, points, 1, font.charset);
        // One line height, measured on "Ag" for this size, spaces every line.
        lineHeight = MclTextMeasure(text.get(), QStringLiteral("Ag")).height();
        out.lines = wrap(text.get(), font.text, width);
        const bool fits = out.lines.size() * lineHeight <= height;
        // At 1 point the loop stops even when the text still does not fit.
        if ((fits && out.lines.size() <= MaxLines) || points <= 1)
            break;
        // Each step drops about 10% and at least 1 point: 40 becomes 36, 9 becomes 8.
        points = std::max(1, std::min(points - 1, int(points * 0.9)));
    }
    out.pointSize = points;

    const int total = int(out.lines.size()) * lineHeight;
    // A negative shadow offset moves the text down so the shadow stays inside.
    int top = safe.top() + std::max(0, -out.shadowY);
    switch (font.position) {
    case CaptionPosition::Top:
        break;
    case CaptionPosition::Centre:
        top += (height - total) / 2;
        break;
    case CaptionPosition::Bottom:
        top += height - total;
        break;
    }
    for (int i = 0; i < out.lines.size(); ++i) {
        const int lineWidth = MclTextMeasure(text.get(), out.lines.at(i)).width();
        // The +1 is one of the two spare pixels; a negative X shadow shifts the line right by its
        // size.
        const QPoint origin(safe.left() + 1 + std::max(0, -out.shadowX) + (width - lineWidth) / 2,
                            top + i * lineHeight);
        out.origins.append(origin);
        // The box covers both the text and its shadow copy.
        out.box |= QRect(origin, QSize(lineWidth, lineHeight));
        out.box |= QRect(origin + QPoint(out.shadowX, out.shadowY), QSize(lineWidth, lineHeight));
    }
    return out;
}

bool draw(QImage *frame, const QString &record, double scale, PixelAspect pixel)
{
    // A record that does not parse, or no frame, draws nothing and returns false.
    const std::optional<global_font> font = CaptionRecord::parse(record);
    if (!font || !frame)
        return false;
    const Layout place = layout(*font, frame->size(), scale, pixel);
    TextPtr text(MclTextAlloc());
    if (!text)
        return false;
    // Same font, size and stretch as layout() used, so the drawn lines match the measured ones.
    MclTextSetFont(text.get(), font->fontName, place.pointSize, 1, font->charset);
    MclTextSetStretch(text.get(), place.stretch);
    MclTextSetColor(text.get(), font->color, font->shadowColor, 8421504, -1);
    MclTextShadow(text.get(), 2, place.shadowX, place.shadowY);
    // When wrapping gave no lines, the text is written once at the safe area's top-left.
    if (place.lines.isEmpty()) {
        const QRect safe = safeArea(frame->size());
        MclTextOut(frame, text.get(), safe.left(), safe.top(), font->text);
    }
    for (int i = 0; i < place.lines.size(); ++i)
        MclTextOut(frame, text.get(), place.origins.at(i).x(), place.origins.at(i).y(), place.lines.at(i));
    return true;
}

} // namespace CaptionOverlay
