#pragma once

#include <QString>

namespace media {

/** The text FFmpeg gives for an AVERROR code. */
QString errorText(int code);

/** A step of a conversion that failed, with the text to report: what check
 *  and need throw, for code that runs many steps and reports the first failure. */
struct Failure
{
    QString text;
};

/** Throws a Failure "@p what: FFmpeg's text" when @p code is a negative AVERROR. */
void check(int code, const char *what);

/** @p p, or a Failure saying @p what when it is null. */
template <typename T> T *need(T *p, const char *what)
{
    if (!p)
        throw Failure{QString::fromLatin1(what)};
    return p;
}

} // namespace media
