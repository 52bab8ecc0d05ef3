/*
 * Turns durations, plain numbers and byte sizes into text and back, using the locale only for
 * sizes meant for a person. Every integer reader goes through strictInteger, which accepts only an
 * optional sign and ASCII digits and rejects values outside the caller's range instead of wrapping
 * them. Doubles go through from_chars and to_chars, so the decimal point never depends on the C
 * locale.
 */
#include "common/platform/TimeText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <QLocale>
#include <QStringList>

namespace {

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Optional sign followed by decimal digits only; blanks around are allowed.
std::optional<qint64> strictInteger(const QString &text, qint64 low, qint64 high)
{
    const QString trimmed = text.trimmed();
    QStringView digits(trimmed);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    if (!allDigits(digits))
        return std::nullopt;
    // Accumulate towards the sign so that the lowest value still fits.
    qint64 value = 0;
    for (QChar c : digits) {
        const int digit = c.unicode() - '0';
        if (negative) {
            // Checks before multiplying: "-9223372036854775808" reaches the lowest qint64 exactly,
            // while its positive twin fails the mirrored check below at its last digit.
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

namespace TimeText {

QString hms(qint64 seconds)
{
    const bool negative = seconds < 0;
    // Work on the magnitude as unsigned so that the lowest qint64 does not overflow.
    const quint64 total = negative ? 0 - static_cast<quint64>(seconds) : static_cast<quint64>(seconds);
    // Hours are neither wrapped nor capped: 3725 gives "01:02:05" and 360000 gives "100:00:00".
    const quint64 h = total / 3600;
    const quint64 m = (total / 60) % 60;
    const quint64 s = total % 60;
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(h, 2, 10, QLatin1Char('0'))
                             .arg(m, 2, 10, QLatin1Char('0'))
                             .arg(s, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

QString words(qint64 seconds)
{
    const qint64 total = std::max<qint64>(seconds, 0);
    const qint64 h = total / 3600;
    const qint64 m = (total / 60) % 60;
    const qint64 s = total % 60;
    // The smallest unit is dropped once a larger one shows: 3725 gives "1 h 2 min", 90 gives "1
    // min 30 s" and 3600 gives "1 h".
    if (h > 0)
        return m > 0 ? QStringLiteral("%1 h %2 min").arg(h).arg(m) : QStringLiteral("%1 h").arg(h);
    if (m > 0)
        return s > 0 ? QStringLiteral("%1 min %2 s").arg(m).arg(s) : QStringLiteral("%1 min").arg(m);
    return QStringLiteral("%1 s").arg(s);
}

std::optional<qint64> parseHms(const QString &text)
{
    // One to three parts read as seconds, mm:ss or hh:mm:ss, so "1:02:03" is 3723; empty text
    // gives one empty part and fails.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() > 3)
        return std::nullopt;
    qint64 total = 0;
    for (int i = 0; i < parts.size(); ++i) {
        // Checked per part, because strictInteger alone would accept a sign or blanks inside a
        // part such as "1: 02".
        if (!allDigits(parts[i]))
            return std::nullopt;
        const auto value = strictInteger(parts[i], 0, std::numeric_limits<qint64>::max() / 3600 - 1);
        if (!value)
            return std::nullopt;
        // Only the leading part may exceed 59 (hours, or minutes in "mm:ss").
        if (i > 0 && *value > 59)
            return std::nullopt;
        // Guards the multiplication by 60 that each further part applies, so a large leading value
        // fails instead of wrapping.
        if (total > (std::numeric_limits<qint64>::max() - *value) / 60)
            return std::nullopt;
        total = total * 60 + *value;
    }
    return total;
}

} // namespace TimeText

namespace DecimalText {

std::optional<int> toInt(const QString &text)
{
    const auto value = strictInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<qint64> toInt64(const QString &text)
{
    return strictInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

std::optional<double> toDouble(const QString &text)
{
    // from_chars ignores the C locale, so only a point is ever read as the decimal mark.
    const QByteArray bytes = text.trimmed().toLatin1();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // from_chars takes no leading '+'; accept one by hand.
    if (begin != end && *begin == '+') {
        ++begin;
        // "+-1" is refused here; a lone "+" ends up empty and is refused below.
        if (begin != end && *begin == '-')
            return std::nullopt;
    }
    if (begin == end)
        return std::nullopt;
    // Reject what from_chars would read but a number text never holds (inf, nan, hex).
    for (const char *p = begin; p != end; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // The whole text must be consumed and the value must be finite: "1-2" stops early and "1e400"
    // is out of range, so both give nullopt.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString fromDouble(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Fixed notation keeps file texts free of exponents; still the shortest
    // text that reads back as the same number.
    char buffer[400];
    // Shortest round-trip form in fixed notation: 0.7 gives "0.7" and 1e20 gives
    // "100000000000000000000"; any failure gives an empty text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace DecimalText

namespace SizeText {

QString bytes(qint64 bytes)
{
    const double value = double(std::max<qint64>(0, bytes));
    const QLocale locale;
    // Uses decimal units through the user's QLocale: MB below 1e9 bytes, GB above; a negative size
    // shows as "0.0 MB".
    if (value < 1e9) {
        const double mb = value / 1e6;
        // Shows one decimal only while the value rounds below 10: 5000000 gives "5.0 MB" and
        // 123456789 gives "123 MB"; the 99.95 rule below gives "2.5 GB" or "150 GB".
        return locale.toString(mb, 'f', mb < 9.95 ? 1 : 0) + QStringLiteral(" MB");
    }
    const double gb = value / 1e9;
    return locale.toString(gb, 'f', gb < 99.95 ? 1 : 0) + QStringLiteral(" GB");
}

} // namespace SizeText
