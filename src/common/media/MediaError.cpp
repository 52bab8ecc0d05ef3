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

} // namespace media
