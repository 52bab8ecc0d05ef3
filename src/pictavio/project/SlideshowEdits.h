#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Slideshow;

/**
 * @brief The edits of the slideshow's commands that need no window: pictures,
 * audio list, picture times and transition numbers. Each keeps the
 * per-picture lists aligned and sets the modified mark as the command does.
 */
namespace SlideshowEdits {

/** Appends every file that is a picture or a video (a clip), with the
 *  default values; returns how many were added. */
int addPictures(Slideshow &show, const QStringList &files);
/** Removes the pictures at @p positions (highest first). Returns the position
 *  to select afterwards (1, or 0 when one picture is left, -1 when none). */
int removePictures(Slideshow &show, const QList<int> &positions);
void clearPictures(Slideshow &show);

/** The shipped silent track ("nosound.mp3" in the resource folder). */
QString noSoundPath();
/** Adds audio tracks; a list holding only the silent track @p noSoundPath is
 *  emptied first. */
void addAudio(Slideshow &show, const QStringList &files, const QString &noSoundPath);
/** Replaces every track by the silent track. */
void setNoSound(Slideshow &show, const QString &noSoundPath);
void removeAudio(Slideshow &show, int position);
void clearAudio(Slideshow &show);

enum class TimeField { Transition, Interval };
/** A change of the "Transition" or "Interval" field to @p seconds, for every
 *  picture or only @p selected. A picture left with both times "0" gets "1"
 *  for the other time; returns true when that happened (the other field
 *  then shows 1). */
bool changeTime(Slideshow &show, TimeField field, int seconds, bool applyToAll, int selected);
/** Spreads the audio seconds evenly over the pictures (each gets the whole
 *  or the next whole share, half as transition, rounded up, half as
 *  interval); with @p crossfadeSeconds, the length of the blended tracks.
 *  Returns false only for a show without pictures. */
bool synchronize(Slideshow &show, double crossfadeSeconds = 0);

/** Transition number 0 for the selected pictures. */
void setNoEffect(Slideshow &show, const QList<int> &selected);
/** A number 0..149 from the shared generator for every selected picture. */
void setRandomEffects(Slideshow &show, const QList<int> &selected);
/** The first selected picture keeps its number n; the following get n + 1,
 *  n + 2, ... wrapping to 0 after 150. False (nothing changed) when no
 *  picture is selected or the first number is not a number. */
bool setSerialEffects(Slideshow &show, const QList<int> &selected);

} // namespace SlideshowEdits
