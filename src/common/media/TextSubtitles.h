#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>

struct AVStream;

/**
 * @brief The subtitle streams inside a video, and the text of those that
 * hold text (SubRip, ASS/SSA, mov_text, WebVTT), decoded through FFmpeg.
 */
namespace media {

/** One subtitle stream of a file. */
struct SubtitleStream
{
    int index = -1;    ///< the stream's number in the file
    QString codec;     ///< FFmpeg's codec name ("subrip", "ass", "mov_text", "dvd_subtitle", ...)
    QString language;  ///< as the file tags it ("deu", "en"); empty when untagged
    bool text = false; ///< the stream holds text (drawn by us)
    bool dvd = false;  ///< DVD subpictures, carried over as they are
};

/** The 16 colours of a DVD subtitle stream's text header ("palette: 000000,
 *  ffffff, ..."), as Matroska and MP4 keep it; empty when it has no whole
 *  palette (MPEG program streams keep none: the disc's files do). */
QList<QRgb> dvdSubtitlePalette(const QByteArray &header);

/** The palette entries (bit n for entry n) that the colour commands of one
 *  whole DVD subpicture unit choose; 0 when it chooses none or is not whole. */
quint16 dvdSubpictureColours(const uint8_t *data, int size);

/** One subtitle as a stream shows it: plain text, lines separated by '\n'. */
struct TextCue
{
    qint64 startMs = 0;
    qint64 endMs = 0; ///< after startMs
    QString text;
};

/** What @p stream (a subtitle stream) holds. */
SubtitleStream describeSubtitle(const AVStream *stream);

/** Every subtitle stream of the local file @p fileName, in the file's order;
 *  empty when there is none or the file cannot be read. */
std::vector<SubtitleStream> subtitleStreams(const QString &fileName);

/**
 * @brief Decodes the text stream @p streamIndex of @p fileName.
 *
 * Times are on the file's clock. ASS styling ("{\\b1}") is dropped and its
 * line breaks kept; a cue without text or an end is left out (one without an
 * end lasts until the next starts). False with @p error set when the file
 * or the stream cannot be read.
 */
bool decodeTextSubtitles(const QString &fileName, int streamIndex, std::vector<TextCue> *cues,
                         QString *error);

/** The plain text of one ASS dialogue line as decoders hand it out
 *  ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text"). */
QString assDialogueText(const QString &line);

} // namespace media
