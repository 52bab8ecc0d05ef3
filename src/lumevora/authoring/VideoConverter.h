#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QRect>
#include <QRgb>
#include <QString>

#include "common/media/DvdVideo.h"

class CancelToken;

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

/**
 * @brief Converts one video into a DVD MPEG-2 program stream.
 *
 * "dvd" muxer (2048-byte packs, mux rate 10080000), mpeg2video 6000k
 * (max 9000k, min 0, buffer 1835008 bits, GOP 15 PAL / 18 NTSC) at 720x576
 * 25 fps or 720x480 30000/1001 fps with the disc's display aspect; film
 * (23.976 fps) for NTSC is coded at its own rate with 3:2 pulldown marks.
 * Interlaced video stays interlaced in its field order. Every sound stream
 * (up to 8, in the file's order) becomes AC-3 48 kHz, mono, stereo or 5.1
 * (media::dvd::soundKbps); a video without sound gets silent stereo. The
 * title starts with its earliest stream. DVD subpicture streams are copied
 * as they are; other subtitles (drawn later from their text) and other
 * streams are left out. The picture keeps its proportions (its pixel
 * shape and its rotation) and is scaled into the frame with black bars left
 * and right or above and below. With copyPicture the MPEG-2 picture stream
 * is copied as it is and only the sound is converted. The encoder's
 * options follow the quality (media::dvd::addEncoderOptions, with two B
 * pictures).
 */
namespace VideoConverter {

/** One sound stream of the title. */
struct SoundSlot
{
    int source = -1;  ///< the input's sound stream (counted among its sound streams); -1: silence
    int channels = 2; ///< the disc's channels: 1, 2 or 6
};

struct Settings
{
    bool ntsc = false;
    bool wide = false; ///< 16:9, else 4:3
    int threads = 0;   ///< codec threads; 0 lets the library choose
    /** Average video rate in kb/s (the disc plan's); 0 keeps the disc's usual
     *  rate. The maximum rate and the buffer stay the disc's. */
    int videoKbps = 0;
    /** The input's picture is already DVD MPEG-2 of the disc's kind: copy it. */
    bool copyPicture = false;
    /** The title's sound streams in the title set's order; empty: every
     *  sound stream of the input in its order (up to the disc's limit). */
    std::vector<SoundSlot> sounds;
    /** Best reads the video twice: the first pass measures, the second encodes. */
    media::dvd::Quality quality = media::dvd::Quality::Fast;
};

/**
 * @brief Where a picture of @p width x @p height pixels of shape
 * @p sampleAspect (0/1: square), turned clockwise by @p rotation degrees when
 * shown, goes in the disc's frame: the largest centred rectangle that keeps
 * its proportions on a screen of the disc's aspect. Edges fall on even
 * pixels; a picture within 2 % of the frame's proportions fills the frame.
 */
QRect pictureRect(int width, int height, AVRational sampleAspect, int rotation, bool ntsc, bool wide);

/** The clockwise turn (0, 90, 180 or 270) a video stream asks for when shown:
 *  its display matrix, else its "rotate" tag. */
int streamRotation(const AVStream *stream);

/** Called about every half second: position and length in microseconds, frames per second. */
using Progress = std::function<void(qint64 currentUs, qint64 totalUs, double fps)>;

/** What a finished conversion found in its input. */
struct Report
{
    qint64 totalUs = 0;      ///< the running time the file announces
    qint64 contentEndUs = 0; ///< where the converted pictures end
    int damagedPackets = 0;  ///< packets skipped as damaged
    QString readError;       ///< why reading stopped before the file's end; empty at a clean end
    /** The 16 colours the carried DVD subtitles were made for (empty when the
     *  file does not say) and which entries they use (bit n for entry n). */
    QList<QRgb> subtitlePalette;
    quint16 subtitleColours = 0;

    /** True when the file stopped early: a read error, or pictures ending more
     *  than a second before the announced running time. */
    bool endsEarly() const
    {
        return !readError.isEmpty() || (totalUs > 0 && contentEndUs + 1000000 < totalUs);
    }
    /** The work log's line about @p video: where it ended early and how many
     *  packets were skipped; empty for a whole, undamaged video. */
    QString note(const QString &video) const;
};

/**
 * @brief Runs the whole conversion on the calling thread.
 *
 * Returns false with @p error set when the input cannot be read or the
 * output cannot be written, or when @p cancel was raised (error
 * "Cancelled"); a partial output file is removed in every failed case.
 * Damaged packets are skipped and counted in @p report.
 */
bool convert(const QString &input, const QString &output, const Settings &settings, const CancelToken &cancel,
             const Progress &progress, QString *error, Report *report = nullptr);

} // namespace VideoConverter
