#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace media {

struct Mp3Request
{
    int sampleRate = 44100;
    int64_t samples = 0; ///< whole coder frames are written until at least this many
    int bitRate = 128000;
    /** The first of these the coder takes; none: the last one; empty: the coder's own first. */
    std::vector<AVSampleFormat> formats;
};

/** Fills @p frame (format, channels and nb_samples set) with the stereo
 *  samples that start at sample @p first. */
using SampleFill = std::function<void(AVFrame *frame, int64_t first)>;

/**
 * @brief Writes a stereo MP3 file through FFmpeg's MP3 coder.
 *
 * False with @p error ("<step>: <FFmpeg's text>") when a step fails; the
 * file is then removed.
 */
bool writeStereoMp3(const QString &path, const Mp3Request &request, const SampleFill &fill, QString *error);

} // namespace media
