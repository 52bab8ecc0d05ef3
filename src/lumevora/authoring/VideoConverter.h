#pragma once

#include <atomic>
#include <functional>

#include <QString>

/**
 * @brief Converts one video into a DVD MPEG-2 program stream.
 *
 * "dvd" muxer (2048-byte packs, mux rate 10080000), mpeg2video 6000k
 * (max 9000k, min 0, buffer 1835008 bits, GOP 15 PAL / 18 NTSC) at 720x576
 * 25 fps or 720x480 30000/1001 fps with the disc's display aspect, AC-3
 * 448k 48 kHz stereo (silence for a video without sound); subtitles and
 * other streams are dropped. The picture is scaled to the frame.
 */
namespace VideoConverter {

struct Settings
{
    bool ntsc = false;
    bool wide = false; ///< 16:9, else 4:3
    int threads = 0;   ///< codec threads; 0 lets the library choose
};

/** Called about every half second: position and length in microseconds, frames per second. */
using Progress = std::function<void(qint64 currentUs, qint64 totalUs, double fps)>;

/**
 * @brief Runs the whole conversion on the calling thread.
 *
 * Returns false with @p error set when the input cannot be read or the
 * output cannot be written, or when @p cancel became true (error
 * "Cancelled"); a partial output file is removed in every failed case.
 */
bool convert(const QString &input, const QString &output, const Settings &settings,
             const std::atomic<bool> &cancel, const Progress &progress, QString *error);

} // namespace VideoConverter
