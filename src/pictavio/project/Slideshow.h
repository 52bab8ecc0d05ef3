#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "pictavio/pictures/PictureList.h"

/** @brief One music or sound file of the show's sound track. */
struct AudioTrack
{
    QString fileName;
    /** Whole seconds, empty when the file was missing when it was added or loaded. */
    std::optional<int> seconds;

    bool operator==(const AudioTrack &) const = default;

    /** A track for @p fileName with its length from the encoder library. */
    static AudioTrack probe(const QString &fileName);
};

/** Picture list entries for files: a photo, or a video file as a clip. */
namespace ShowEntry {
/** The entry for @p file: a picture when it is one, otherwise a clip with
 *  @p clip's settings ("clip" when empty) when it is a video; nullopt for
 *  anything else. A clip's display time is its length in whole seconds
 *  (at least 1); its info text is the video's size and length. */
std::optional<PictureList::Entry> forFile(const QString &file, const QString &clip = QString());
/** Seconds clip @p index plays (its settings against the file's length);
 *  nullopt when the entry is no clip or the video cannot be read. */
std::optional<double> clipSeconds(const PictureList &pictures, int index);
} // namespace ShowEntry

/**
 * @brief The slideshow project: pictures with their per-picture data, the
 * sound track and the first-frame picture. Owned by whoever edits it (the main
 * window, or the command line); plain data so it can be copied and compared.
 */
class Slideshow
{
public:
    QString fileName = QStringLiteral("untitled.psp");
    bool modified = false;
    QString firstFrame;
    PictureList pictures;
    QList<AudioTrack> audio;

    /** Transition plus interval seconds of every picture (non-numbers count 0). */
    qint64 pictureSeconds() const;
    /** Sum of the tracks' seconds (a track without seconds counts 0). */
    qint64 audioSeconds() const;
    /** As audioSeconds() when each track blends into the next over
     *  @p crossfadeSeconds (whole seconds, rounded down). */
    qint64 audioSeconds(double crossfadeSeconds) const;
    /** Length of tracks of @p lengths seconds played one after the other,
     *  each blending into the next over @p crossfadeSeconds (or over the
     *  whole of the earlier one when that is shorter). */
    static double blendedSeconds(const QList<double> &lengths, double crossfadeSeconds);

    bool operator==(const Slideshow &) const = default;
};
