#pragma once

#include <optional>

#include <QString>

/** Running times and decimal texts as the programs show and store them. */
namespace TimeText {
/** hours ":" minutes ":" seconds, each part at least two digits (00:01:05). */
QString hms(qint64 seconds);
/** A length as a person reads it beside other words: "45 s", "3 min 5 s",
 *  "1 h 2 min" (seconds left out from an hour on); negative counts as 0. */
QString words(qint64 seconds);
/** Parses "hh:mm:ss" (also "mm:ss", "ss"); nullopt when not a time. */
std::optional<qint64> parseHms(const QString &text);
} // namespace TimeText

namespace DecimalText {
/** Strict decimal integer (optional sign, surrounding blanks allowed). */
std::optional<int> toInt(const QString &text);
std::optional<qint64> toInt64(const QString &text);
/** Decimal number with '.' (C locale); nullopt when not a number. */
std::optional<double> toDouble(const QString &text);
/** C-locale text of a number, shortest exact form. */
QString fromDouble(double value);
} // namespace DecimalText

namespace SizeText {
/** A file or disc size as people read it: megabytes below a gigabyte,
 *  gigabytes above (decimal units, as discs are sold): "850 MB", "4.7 GB";
 *  one decimal below 10 MB and below 100 GB. */
QString bytes(qint64 bytes);
} // namespace SizeText
