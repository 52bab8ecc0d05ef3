#pragma once

#include <ostream>

#include <QString>
#include <QStringList>

/** Small media files the tests make for themselves. */
namespace TestFiles {
/** A w x h PNG (or JPEG/BMP by extension) of a flat @p color. */
QString picture(const QString &path, int w, int h, unsigned color = 0xff3070c0);
/** A 16-bit stereo PCM WAV of @p seconds of a quiet tone. */
QString wav(const QString &path, double seconds, int sampleRate = 44100);
} // namespace TestFiles

// Readable QString output in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
