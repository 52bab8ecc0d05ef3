/*
 * Turns FFmpeg error codes into readable text and throws a Failure carrying that text whenever a
 * code is negative.
 */
#include "common/media/MediaError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace media {

QString errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

void check(int code, const char *what)
{
    if (code < 0)
        throw Failure{QString::fromLatin1(what) + QStringLiteral(": ") + errorText(code)};
}

} // namespace media
