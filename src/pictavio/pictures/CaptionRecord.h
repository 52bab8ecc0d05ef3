#pragma once

#include <cstdint>
#include <optional>

#include <QString>

/** Where a caption sits inside the frame's title-safe area. */
enum class CaptionPosition { Top = 1, Centre = 2, Bottom = 3 };

/**
 * @brief One picture's caption in memory: text, font, colours and shadow.
 *
 * Colours are 0x00BBGGRR values (red in the low byte). The style byte is kept
 * for the editor but never written to the text form.
 */
struct global_font
{
    uint8_t charset = 0;
    uint8_t style = 0;
    int32_t size = 18;
    uint32_t color = 12632256;
    int32_t shadowX = 1;
    int32_t shadowY = 1;
    uint32_t shadowColor = 4194368;
    int32_t flag = 1;
    QString text;
    QString fontName = QStringLiteral("Arial");
    CaptionPosition position = CaptionPosition::Bottom;

    bool operator==(const global_font &) const = default;
};

/**
 * @brief The "|"-separated text form of a caption, one line per picture.
 *
 * Field 0 character set, 2 size, 3 colour, 6/7 shadow offsets, 8 shadow
 * colour, 9 flag, 10 text, 13 font name, 14 position (1 top, 2 centre; empty,
 * as in older records, or 3 for the bottom); the rest are placeholders.
 * There is no escaping: a "|" inside the text shifts every later field.
 */
namespace CaptionRecord {

/** The record a new picture gets, and a blank stored caption line loads as. */
QString defaultRecord();
/** nullopt when one of the numeric fields is not a decimal number. */
std::optional<global_font> parse(const QString &record);
/** The form the caption editor writes (fields 4 and 5 left empty). */
QString format(const global_font &font);
/** The default record with the picture's file name (without its folder) as
 *  the text; with @p cutAtFirstDot the name ends before its first ".". */
QString withPictureName(const QString &picturePath, bool cutAtFirstDot);

} // namespace CaptionRecord
