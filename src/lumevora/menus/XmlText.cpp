/*
 * Escapes the five XML special characters one QChar at a time and copies every other character
 * unchanged.
 */
#include "lumevora/menus/XmlText.h"

namespace XmlText {

QString attribute(const QString &value)
{
    QString out;
    // Reserves the input's length only; each escape grows the string past it.
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace XmlText
