#pragma once

#include <QString>

namespace media {

/** The text FFmpeg gives for an AVERROR code. */
QString errorText(int code);

} // namespace media
