#pragma once

#include <QList>
#include <QString>

#include "common/media/TextSubtitles.h"

/** One sound stream of a probed video. */
struct ProbedSound
{
    int channels = 0; ///< 0 when unknown
    QString language; ///< as the file tags it ("deu", "en"); empty when untagged
};

/**
 * @brief What probing a video tells: the container names, the description
 * text of the container and its streams, the duration and the file size.
 */
struct VideoProbe
{
    bool ok = false;
    QString error;          ///< why the file could not be opened (FFmpeg's text)
    QString formatName;     ///< e.g. "mpeg"
    QString formatLongName; ///< e.g. "MPEG-PS (MPEG-2 Program Stream)"
    /** Container and stream description in FFmpeg's dump form, one line per
     *  item ("  Stream #0:0[0x1e0]: Video: mpeg2video (Main), ..."). */
    QString info;
    qint64 durationUs = 0;     ///< 0 when unknown
    qint64 fileSize = 0;       ///< bytes
    QList<ProbedSound> sounds; ///< every sound stream, in the file's order
    /** Every subtitle stream, in the file's order. */
    QList<media::SubtitleStream> subtitles;
};

/** The two-letter code a disc declares for the language tagged @p code (two
 *  or three letters, "deu" and "ger" alike); empty for none or an unknown one. */
QString discLanguage(const QString &code);

/** @brief Opens @p fileName with FFmpeg and describes it. Thread-safe. */
VideoProbe probeVideo(const QString &fileName);

/** What a video needs before it can go on a DVD of a given kind. */
enum class DvdReadiness {
    Ready,        ///< used as it is
    ConvertSound, ///< the picture is ready: it is copied, the sound is converted
    Convert,      ///< picture and sound are converted
};

/**
 * @brief How far a probed video is ready for a DVD of the given kind.
 *
 * The picture is ready in an MPEG program stream with an MPEG-2 video stream
 * of the disc's frame size and the display aspect @p aspectText
 * ("4:3"/"16:9"). The sound is ready when there is sound and every sound
 * stream is AC-3 at 48000 Hz: players need not play MP2, and some play
 * 44.1 kHz sound too fast or not at all. Accepts both the older and today's
 * FFmpeg wording of the names.
 */
DvdReadiness dvdReadiness(const QString &formatName, const QString &formatLongName, const QString &info,
                          bool ntsc, const QString &aspectText);
DvdReadiness dvdReadiness(const VideoProbe &probe, bool ntsc, const QString &aspectText);

/** True when a probed video can go on a DVD of the given kind as it is. */
bool isDvdCompliant(const QString &formatName, const QString &formatLongName, const QString &info, bool ntsc,
                    const QString &aspectText);
bool isDvdCompliant(const VideoProbe &probe, bool ntsc, const QString &aspectText);
