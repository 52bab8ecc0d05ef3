#include "lumevora/menus/MenuText.h"

#include <memory>

#include <QFont>
#include <QFontMetrics>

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

} // namespace MenuText
