#include "common/encoder/Mcl.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "common/encoder/MclState.h"
#include "common/encoder/PictureLoader.h"

namespace {

/** 0x00BBGGRR as the callers store colours. */
QColor fromColorRef(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QFont fontFor(const MclText &text)
{
    QFont font(text.fontName.isEmpty() ? QStringLiteral("Arial") : text.fontName);
    font.setPixelSize(std::max(1, mcl::textPixelSize(text.pointSize)));
    font.setStyleStrategy(QFont::PreferAntialias);
    // Windows character sets 2 (symbol) and 128.. (CJK and others) need no
    // special handling: Qt picks fallback fonts for the Unicode text itself.
    return font;
}

} // namespace

namespace mcl {

int textPixelSize(int points)
{
    // Point size at 96 dpi, scaled down the way the menus measure text on screen.
    return int(std::lround(points * 96.0 / 72.0 * 100.0 / 142.0));
}

} // namespace mcl

MclText *MclTextCreate()
{
    return new MclText; // released by MclTextFree
}

void MclTextSetFont(MclText *text, const QString &fontName, int size, int weightFlag, int charset)
{
    if (!text)
        return;
    text->fontName = fontName;
    text->pointSize = size;
    text->weightFlag = weightFlag;
    text->charset = charset;
}

void MclTextSetColor(MclText *text, uint32_t color, uint32_t shadowColor, uint32_t outlineColor,
                     int background)
{
    if (!text)
        return;
    text->color = color;
    text->shadowColor = shadowColor;
    text->outlineColor = outlineColor;
    text->background = background;
}

void MclTextShadow(MclText *text, int mode, int dx, int dy)
{
    if (!text)
        return;
    text->shadowMode = mode;
    text->shadowDx = dx;
    text->shadowDy = dy;
}

void MclTextSetStretch(MclText *text, double factor)
{
    if (text)
        text->stretch = std::isfinite(factor) ? std::clamp(factor, 0.5, 2.0) : 1.0;
}

QSize MclTextMeasure(MclText *text, const QString &str)
{
    if (!text)
        return {};
    const QFontMetrics metrics(fontFor(*text));
    return QSize(int(std::ceil(metrics.horizontalAdvance(str) * text->stretch)), metrics.height());
}

void MclTextOut(QImage *frame, MclText *text, int x, int y, const QString &str)
{
    if (!frame || frame->isNull() || !text || str.isEmpty())
        return;
    const QFont font = fontFor(*text);
    const QFontMetrics metrics(font);
    QPainter painter(frame);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    // Drawn from the line's corner, in glyph units stretched to the pixels.
    painter.translate(x, y);
    painter.scale(text->stretch, 1.0);
    if (text->background != -1)
        painter.fillRect(QRect(0, 0, metrics.horizontalAdvance(str), metrics.height()),
                         fromColorRef(uint32_t(text->background)));
    const int baseline = metrics.ascent();
    if (text->shadowMode == 2) {
        painter.setPen(fromColorRef(text->shadowColor));
        painter.drawText(QPointF(text->shadowDx / text->stretch, baseline + text->shadowDy), str);
    }
    painter.setPen(fromColorRef(text->color));
    painter.drawText(0, baseline, str);
}

void MclTextFree(MclText *text)
{
    delete text;
}

// ---- images -------------------------------------------------------------------

MclImage *MclImgCreate()
{
    return new MclImage; // released by MclImgFree
}

int MclSimpleReadImage(MclImage *image, const QString &fileName)
{
    if (!image)
        return 0;
    QImage loaded = mcl::loadPicture(fileName);
    if (loaded.isNull())
        return 0;
    image->image = loaded.convertToFormat(QImage::Format_RGB32);
    return 1;
}

int MclSimpleWriteImage(MclImage *image, const QString &fileName, uint32_t, uint32_t, uint32_t)
{
    if (!image || image->image.isNull())
        return 0;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return mcl::writeBmp24(image->image, fileName) ? 1 : 0;
    return image->image.save(fileName) ? 1 : 0;
}

QImage *MclImgBits(MclImage *image)
{
    return image ? &image->image : nullptr;
}

void MclImgFree(MclImage *image)
{
    delete image;
}

namespace mcl {

bool writeBmp24(const QImage &image, const QString &fileName)
{
    if (image.isNull())
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t pixelBytes = uint32_t(rowBytes) * uint32_t(height);
    QByteArray data;
    data.reserve(int(54 + pixelBytes));
    auto put16 = [&data](uint32_t v) {
        data.append(char(v & 0xFF));
        data.append(char((v >> 8) & 0xFF));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    data.append('B');
    data.append('M');
    put32(54 + pixelBytes);
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(width));
    put32(uint32_t(height)); // bottom-up rows
    put16(1);
    put16(24);
    put32(0);
    put32(pixelBytes);
    put32(3780); // 96 dpi
    put32(3780);
    put32(0);
    put32(0);
    QByteArray row(rowBytes, '\0');
    for (int y = height - 1; y >= 0; --y) {
        const uchar *src = rgb.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = char(src[x * 3 + 2]);
            row[x * 3 + 1] = char(src[x * 3 + 1]);
            row[x * 3 + 2] = char(src[x * 3]);
        }
        data.append(row);
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(data) == data.size();
}

} // namespace mcl
