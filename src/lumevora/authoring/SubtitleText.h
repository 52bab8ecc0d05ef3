#pragma once

#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "common/media/TextSubtitles.h"

/**
 * @brief Subtitle text from outside the video: SubRip files beside it, read
 * here, and the cues of every source made ready for drawing.
 */
namespace SubtitleText {

/** A subtitle file beside a video. */
struct Sidecar
{
    QString file;
    QString language; ///< from "<name>.<language>.srt"; empty for "<name>.srt"
};

/**
 * @brief The SubRip files beside @p video with its base name: "Holiday.srt"
 * and "Holiday.<language>.srt" for "Holiday.mp4" (the language two or three
 * letters). The one without a language first, then by language.
 */
QList<Sidecar> sidecarsOf(const QString &video);

/**
 * @brief The cues of a SubRip file's bytes (UTF-8 with or without its byte
 * order mark, else Latin-1; CR LF, LF or CR line ends).
 *
 * A cue whose time line cannot be read or that ends before it starts is
 * skipped and counted in @p skipped. The text stays as written: tags such as
 * "<i>" are shown, never interpreted. In file order, overlaps kept (see
 * flatten()).
 */
std::vector<media::TextCue> parseSrt(const QByteArray &bytes, int *skipped = nullptr);

/** "00:01:02,500" (or with '.') as milliseconds; -1 when it is not a time. */
qint64 parseSrtTime(const QString &text);

/**
 * @brief One picture at a time, as a subpicture stream shows them: sorted by
 * start, and where cues overlap, the stretch they share shows both texts
 * (the earlier first). Empty texts and empty stretches are left out.
 */
std::vector<media::TextCue> flatten(std::vector<media::TextCue> cues);

} // namespace SubtitleText
