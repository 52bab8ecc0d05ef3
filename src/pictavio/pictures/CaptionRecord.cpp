#include "pictavio/pictures/CaptionRecord.h"

#include <QFileInfo>
#include <QStringList>

#include "common/platform/TimeText.h"

namespace CaptionRecord {

QString defaultRecord()
{
    return QStringLiteral("0|0|18|12632256|0|0|1|1|4194368|1||0|0|Arial||");
}

std::optional<global_font> parse(const QString &record)
{
    // Fields missing at the end read as empty, so a short record fails on its
    // first missing number and parses when only texts are missing.
    const QStringList fields = record.split(QLatin1Char('|'));
    auto field = [&](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    auto number = [&](int i) { return DecimalText::toInt(field(i)); };

    const auto charset = number(0);
    const auto size = number(2);
    const auto color = number(3);
    const auto shadowX = number(6);
    const auto shadowY = number(7);
    const auto shadowColor = number(8);
    const auto flag = number(9);
    if (!charset || !size || !color || !shadowX || !shadowY || !shadowColor || !flag)
        return std::nullopt;

    global_font font;
    font.charset = static_cast<uint8_t>(*charset);
    font.size = *size;
    font.color = static_cast<uint32_t>(*color);
    font.shadowX = *shadowX;
    font.shadowY = *shadowY;
    font.shadowColor = static_cast<uint32_t>(*shadowColor);
    font.flag = *flag;
    font.text = field(10);
    font.fontName = field(13);
    // Not a number to check: any other value keeps the caption at the bottom.
    const QString position = field(14).trimmed();
    if (position == QLatin1String("1"))
        font.position = CaptionPosition::Top;
    else if (position == QLatin1String("2"))
        font.position = CaptionPosition::Centre;
    return font;
}

QString format(const global_font &font)
{
    const QChar bar = QLatin1Char('|');
    // Colours go out as the signed 32-bit numbers the parser reads back.
    return QString::number(font.charset) + bar + QStringLiteral("0|") + QString::number(font.size) + bar +
           QString::number(int32_t(font.color)) + bar + bar + bar + QString::number(font.shadowX) + bar +
           QString::number(font.shadowY) + bar + QString::number(int32_t(font.shadowColor)) + bar +
           QString::number(font.flag) + bar + font.text + bar + QStringLiteral("0|0|") + font.fontName + bar +
           (font.position == CaptionPosition::Bottom ? QString() : QString::number(int(font.position))) + bar;
}

QString withPictureName(const QString &picturePath, bool cutAtFirstDot)
{
    // Only the file name is looked at, so a dotted folder does not cut it.
    QString name = QFileInfo(picturePath).fileName();
    if (cutAtFirstDot) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return QStringLiteral("0|0|18|12632256|0|0|1|1|4194368|1|") + name + QStringLiteral("|0|0|Arial||");
}

} // namespace CaptionRecord
