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
