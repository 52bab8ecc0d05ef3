// libFuzzer target: the caption record parser and formatter.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "pictavio/pictures/CaptionRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString record = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<global_font> font = CaptionRecord::parse(record);
    if (font && !font->text.contains(QLatin1Char('|')) && !font->fontName.contains(QLatin1Char('|'))) {
        // What the editor writes must read back the same (style is not stored).
        global_font expected = *font;
        const std::optional<global_font> again = CaptionRecord::parse(CaptionRecord::format(*font));
        if (!again || !(*again == expected))
            __builtin_trap();
    }
    return 0;
}
