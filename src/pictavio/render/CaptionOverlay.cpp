#include "pictavio/render/CaptionOverlay.h"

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

bool CaptionOverlay::draw(QImage *frame, const QString &record)
{
    const std::optional<global_font> font = CaptionRecord::parse(record);
    if (!font || !frame)
        return false;
    std::unique_ptr<MclText, TextFree> text(MclTextAlloc());
    if (!text)
        return false;
    MclTextSetFont(text.get(), font->fontName, font->size, 1, font->charset);
    MclTextSetColor(text.get(), font->color, font->shadowColor, 8421504, -1);
    MclTextShadow(text.get(), 2, font->shadowX, font->shadowY);
    MclTextOut(frame, text.get(), 20, 8, font->text);
    return true;
}
