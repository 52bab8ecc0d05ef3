#include "lumevora/menus/MenuText.h"

#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace MenuText {

QFont screenFont(const MenuFont &font)
{
    QFont f;
    if (!font.name.isEmpty())
        f.setFamily(font.name);
    if (font.size > 0)
        f.setPointSize(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

namespace {

// A paint device at 96 dpi, so that the measure does not depend on the
// platform plugin's idea of the screen.
const QImage &screenDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

// Letters smaller than a 25th of the frame's height do not read across a room.
int minimumPixels(VideoStandard standard)
{
    return MenuGeometry::frameHeight(standard) / 25;
}

qreal outlineWidth(int pixelSize)
{
    return qMax(2.0, pixelSize / 8.0);
}

// @p text in @p font centred in @p box, shortened with an ellipsis to its
// width, filled with @p fill inside an outline of @p edge.
void drawOutlinedText(QImage *image, const QRect &box, const QString &text, const QFont &font,
                      const QColor &fill, const QColor &edge)
{
    const qreal pen = outlineWidth(font.pixelSize());
    const QFontMetrics metrics(font, image);
    const QString shown =
        metrics.elidedText(text, Qt::ElideRight, qMax(0, box.width() - int(std::ceil(pen))));
    if (shown.isEmpty())
        return;
    QPainterPath path;
    const int x = box.x() + (box.width() - metrics.horizontalAdvance(shown)) / 2;
    const int y = box.y() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    path.addText(x, y, font, shown);
    QPainter painter(image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(edge, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, fill);
}

// A header or footer: as large as its font asks, smaller while it does not
// fit its band, shortened when even the smallest size is too wide.
void drawInBand(QImage *frame, const QRect &band, const QString &text, const MenuFont &menuFont,
                int defaultPoints, const QColor &shadow, VideoStandard standard)
{
    if (text.isEmpty())
        return;
    QFont font = screenFont(menuFont);
    int pixels = pixelSize(menuFont, defaultPoints, standard);
    const int smallest = minimumPixels(standard);
    for (;;) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font, frame);
        const bool fits = metrics.height() <= band.height() &&
                          metrics.horizontalAdvance(text) + outlineWidth(pixels) <= band.width();
        if (fits || pixels <= smallest)
            break;
        pixels = qMax(smallest, qMin(pixels - 1, pixels * 9 / 10));
    }
    drawOutlinedText(frame, band, text, font, menuFont.color, outlineColor(menuFont.color, shadow));
}

} // namespace

QSize measure(const QString &text, const MenuFont &font)
{
    if (text.isEmpty())
        return QSize(0, 0);
    const QFontMetrics metrics(screenFont(font), &screenDevice());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

QRect titleSafeArea(VideoStandard standard)
{
    const QSize frame = MenuGeometry::frameSize(standard);
    const int marginX = int(std::lround(frame.width() * 0.1));
    const int marginY = int(std::lround(frame.height() * 0.1));
    return QRect(marginX, marginY, frame.width() - 2 * marginX, frame.height() - 2 * marginY);
}

QRect headerBand(VideoStandard standard)
{
    const QRect safe = titleSafeArea(standard);
    return QRect(safe.left(), safe.top(), safe.width(), MenuGeometry::frameHeight(standard) * 8 / 100);
}

QRect footerBand(VideoStandard standard)
{
    const QRect safe = titleSafeArea(standard);
    // Clear of the footer line's three rows.
    const int top = MenuGeometry::footerLineY(MenuPicture::Page, standard) + 3;
    return QRect(safe.left(), top, safe.width(), safe.bottom() + 1 - top);
}

int pixelSize(const MenuFont &font, int defaultPoints, VideoStandard standard)
{
    const int points = font.size > 0 ? font.size : defaultPoints;
    // Points at 96 dpi on a 480 line frame, scaled with the frame's height.
    const int pixels = int(std::lround(points * 96.0 / 72.0 * MenuGeometry::frameHeight(standard) / 480.0));
    return qMax(minimumPixels(standard), pixels);
}

int headerLineY(const MenuStyle &style, VideoStandard standard)
{
    if (style.headerText.isEmpty())
        return MenuGeometry::headerLineY(MenuPicture::Page, standard);
    return headerBand(standard).bottom() + 1 + 3;
}

QColor outlineColor(const QColor &text, const QColor &shadow)
{
    if (qAbs(qGray(text.rgb()) - qGray(shadow.rgb())) >= 100)
        return shadow;
    return qGray(text.rgb()) > 128 ? QColor(Qt::black) : QColor(Qt::white);
}

void draw(QImage *frame, const MenuStyle &style, VideoStandard standard)
{
    if (!frame || frame->isNull())
        return;
    drawInBand(frame, headerBand(standard), style.headerText, style.headerFont, DefaultHeaderPoints,
               style.headerShadow, standard);
    drawInBand(frame, footerBand(standard), style.footerText, style.footerFont, DefaultFooterPoints,
               style.footerShadow, standard);
}

QString playAllText()
{
    return QStringLiteral("Play all");
}

QString backText()
{
    return QStringLiteral("Back");
}

namespace {

constexpr int ActionSafeRight = 684; // 5 % inside the frame's right edge
constexpr int TextButtonMaxHeight = 36;
constexpr int TextButtonMinHeight = 24;
constexpr int CaptionBand = 30; // a caption under a thumbnail, with its gap

QFont pixelFont(const MenuStyle &style, int pixelSize)
{
    QFont f = screenFont(style.headerFont);
    f.setUnderline(false);
    f.setStrikeOut(false);
    f.setPixelSize(qMax(8, pixelSize));
    return f;
}

} // namespace

QRect textButtonRect(const QString &text, const MenuStyle &style, VideoStandard standard)
{
    const int per = MenuGeometry::isValidPerPage(style.perPage) ? style.perPage : 4;
    const QList<QRect> slotRects = MenuGeometry::slotTable(per, per, standard);
    int slotsBottom = 0;
    for (const QRect &slot : slotRects)
        slotsBottom = qMax(slotsBottom, slot.bottom() + 1);
    const int arrowBottom = MenuGeometry::nextArrow(standard).bottom() + 1;
    const int bottom = MenuGeometry::footerLineY(MenuPicture::Page, standard) - 3;
    // Below the captions of the last row where the layout leaves room for
    // both, else beside them: at the right edge, past the thumbnails.
    int top = qMax(arrowBottom, slotsBottom + CaptionBand) + 4;
    if (bottom - top < TextButtonMinHeight)
        top = qMax(arrowBottom, slotsBottom) + 6;
    const int height = qMin(TextButtonMaxHeight, bottom - top);
    const QFontMetrics metrics(pixelFont(style, height * 7 / 10), &screenDevice());
    const int width = metrics.horizontalAdvance(text) + 16;
    return QRect(ActionSafeRight - width, top + (bottom - top - height) / 2, width, height);
}

void drawOutlined(QImage *image, const QRect &box, const QString &text, const MenuStyle &style, int pixelSize)
{
    if (!image || text.isEmpty())
        return;
    drawOutlinedText(image, box, text, pixelFont(style, pixelSize), style.headerFont.color,
                     outlineColor(style.headerFont.color, style.headerShadow));
}

} // namespace MenuText
