#include "lumevora/menus/MenuText.h"

#include <memory>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "common/encoder/Mcl.h"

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

QSize scaled(QSize measured)
{
    return QSize(measured.width() * 100 / 142, measured.height() * 100 / 155);
}

struct TextFree
{
    void operator()(MclText *text) const { MclTextFree(text); }
};

void drawOne(QImage *frame, MclText *text, const QString &str, const MenuFont &font, const QColor &shadow,
             QPoint at)
{
    MclTextSetFont(text, font.name, font.size, 1, font.charset);
    MclTextSetColor(text, rendererColor(font.color), rendererColor(shadow), 0x808080, -1);
    MclTextShadow(text, 2, 1, 1);
    MclTextOut(frame, text, at.x(), at.y(), str);
}

} // namespace

QSize measure(const QString &text, const MenuFont &font)
{
    if (text.isEmpty())
        return QSize(0, 0);
    const QFontMetrics metrics(screenFont(font), &screenDevice());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

QPoint headerPosition(QSize measured)
{
    const QSize s = scaled(measured);
    return QPoint((MenuGeometry::FrameWidth - s.width()) / 2, (70 - s.height()) / 2);
}

QPoint footerPosition(QSize measured, VideoStandard standard)
{
    const QSize s = scaled(measured);
    const int band = standard == VideoStandard::Ntsc ? 400 : 480;
    return QPoint((MenuGeometry::FrameWidth - s.width()) / 2, (80 - s.height()) / 2 + band);
}

uint32_t rendererColor(const QColor &color)
{
    const QRgb rgb = color.rgb();
    return uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 | uint32_t(qBlue(rgb)) << 16;
}

void draw(QImage *frame, const MenuStyle &style, VideoStandard standard)
{
    if (!frame)
        return;
    std::unique_ptr<MclText, TextFree> text(MclTextCreate());
    if (!text)
        return;
    if (!style.headerText.isEmpty())
        drawOne(frame, text.get(), style.headerText, style.headerFont, style.headerShadow,
                headerPosition(measure(style.headerText, style.headerFont)));
    if (!style.footerText.isEmpty())
        drawOne(frame, text.get(), style.footerText, style.footerFont, style.footerShadow,
                footerPosition(measure(style.footerText, style.footerFont), standard));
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
    const QFont font = pixelFont(style, pixelSize);
    const QFontMetrics metrics(font, image);
    QPainterPath path;
    const int x = box.x() + (box.width() - metrics.horizontalAdvance(text)) / 2;
    const int y = box.y() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    path.addText(x, y, font, text);
    const QColor fill = style.headerFont.color;
    const QColor edge = qGray(fill.rgb()) > 128 ? QColor(Qt::black) : QColor(Qt::white);
    QPainter painter(image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path,
                       QPen(edge, qMax(2.0, pixelSize / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, fill);
}

} // namespace MenuText
