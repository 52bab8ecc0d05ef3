#pragma once

#include <vector>

#include <QList>
#include <QPoint>
#include <QString>

#include "common/media/TextSubtitles.h"
#include "lumevora/authoring/SubtitlePainter.h"

struct VideoProbe;

/** One subtitle stream a title gets drawn from text. */
struct SubtitleSource
{
    QString file;     ///< a SubRip file, or the video holding the stream
    int stream = -1;  ///< the text stream inside @p file; -1: @p file is a SubRip file
    QString language; ///< two-letter code the disc declares; empty when unknown
};

/**
 * @brief The subpicture streams of a title: where their text comes from,
 * the pictures drawn of it and the description the subpicture multiplexer
 * reads.
 */
namespace SubtitleTracks {

/** Subpicture streams a title may have. */
constexpr int MaxStreams = 32;

/** DVD subpicture streams inside @p probe's video, carried over as they are. */
int carriedStreams(const VideoProbe &probe);

/**
 * @brief What @p video (probed as @p probe) gets drawn: its text streams in
 * the file's order, then the SubRip files beside it, no more than the
 * streams left beside the carried ones.
 */
QList<SubtitleSource> sourcesOf(const QString &video, const VideoProbe &probe);

/** The cues of @p source, one at a time (SubtitleText::flatten); false with
 *  @p error set when it cannot be read. */
bool cuesOf(const SubtitleSource &source, std::vector<media::TextCue> *cues, QString *error);

/** One drawn subtitle. */
struct Picture
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString image; ///< the picture file
    QPoint at;     ///< its place in the frame
};

/** "HH:MM:SS.hh" as the multiplexer reads times. */
QString timeText(qint64 ms);

/**
 * @brief Draws every cue of @p cues into "<folder>/<n>.png" (files named
 * here, whatever the text says). False with @p error set when a picture
 * cannot be written.
 */
bool draw(const std::vector<media::TextCue> &cues, const SubtitlePainter::Frame &frame, const QString &folder,
          std::vector<Picture> *pictures, QString *error);

/** One picture that shows nothing, for a stream a title has no text for. */
bool drawBlank(const QString &folder, std::vector<Picture> *pictures, QString *error);

/** The multiplexer's description of @p pictures: one stream of timed
 *  pictures, shown only when the viewer turns the subtitles on. */
QString spumuxXml(const std::vector<Picture> &pictures);

/** A title's subtitles: the DVD subpicture streams it carries (their
 *  languages, in order) and those drawn for it. */
struct TitleStreams
{
    QStringList carried;
    QList<SubtitleSource> drawn;
};

/**
 * @brief The subpicture streams of a title set, so that a stream number
 * means one language in every title: carried streams keep their numbers, a
 * drawn one takes the number of its language (a new number for a language
 * not seen before, an untagged one the first number without a language
 * that the title leaves free). At most MaxStreams.
 */
struct Layout
{
    QStringList languages;     ///< per stream number, two letters; empty where unknown
    QList<QList<int>> streams; ///< per title, the stream number of each drawn source; -1: no room
};
Layout layout(const QList<TitleStreams> &titles);

/**
 * @brief The colours a title's subtitles are shown in.
 *
 * Carried DVD subtitles choose entries of the 16 colours they were made for
 * (@p carried), of which they use those in @p used (bit n for entry n). The
 * entries they leave free take the colours of the drawn subtitles, which the
 * authoring tool finds there instead of running out of room. Empty (the tool's
 * own colours) without carried colours or with no room for the drawn ones.
 */
QList<QRgb> titlePalette(const QList<QRgb> &carried, quint16 used);

} // namespace SubtitleTracks
