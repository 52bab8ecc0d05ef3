#include "pictavio/render/CaptionOverlay.h"

#include <cmath>
#include <memory>

#include <QImage>

#include "common/encoder/Mcl.h"
#include "pictavio/pictures/CaptionRecord.h"

namespace {
struct TextFree
{
    void operator()(MclText *text) const { MclTextFree(text); }
};
} // namespace

bool CaptionOverlay::draw(QImage *frame, const QString &record, double scale)
{
    const std::optional<global_font> font = CaptionRecord::parse(record);
    if (!font || !frame)
        return false;
    std::unique_ptr<MclText, TextFree> text(MclTextAlloc());
    if (!text)
        return false;
    if (!(scale > 1.0))
        scale = 1.0;
    auto scaled = [scale](int value) { return int(std::lround(value * scale)); };
    MclTextSetFont(text.get(), font->fontName, scaled(font->size), 1, font->charset);
    MclTextSetColor(text.get(), font->color, font->shadowColor, 8421504, -1);
    MclTextShadow(text.get(), 2, scaled(font->shadowX), scaled(font->shadowY));
    // The DVD frame is 720 wide: the margin keeps its share of the width.
    const int left = scale > 1.0 ? int(std::lround(20.0 * frame->width() / 720.0)) : 20;
    MclTextOut(frame, text.get(), left, scaled(8), font->text);
    return true;
}
