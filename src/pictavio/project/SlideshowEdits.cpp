/*
 * Applies the window-independent edits to a Slideshow: adding and removing pictures and tracks,
 * changing times, fitting photo times to the music and setting transition numbers. Each goes
 * through PictureList setters so the per-picture lists stay aligned. Several set the modified mark
 * before checking whether anything changes. Audio edits treat a list holding only the silent track
 * as empty.
 */
#include "pictavio/project/SlideshowEdits.h"

#include <algorithm>

#include "common/imaging/PictureInfo.h"
#include "common/platform/AppFolders.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/transitions/TransitionRandom.h"

namespace SlideshowEdits {

int addPictures(Slideshow &show, const QStringList &files)
{
    int added = 0;
    for (const QString &file : files) {
        // Files that are neither picture nor video are skipped; the modified mark is set only when
        // at least one is added.
        const std::optional<PictureList::Entry> entry = ShowEntry::forFile(file);
        if (!entry)
            continue;
        show.pictures.append(*entry);
        show.modified = true;
        ++added;
    }
    return added;
}

int removePictures(Slideshow &show, const QList<int> &positions)
{
    if (show.pictures.isEmpty())
        return -1;
    show.pictures.removeAt(positions);
    show.modified = true;
    const int left = show.pictures.count();
    // An already empty list returns -1 before anything is touched.
    return left == 0 ? -1 : (left == 1 ? 0 : 1);
}

void clearPictures(Slideshow &show)
{
    show.pictures.clear();
    show.modified = true;
}

QString noSoundPath()
{
    return AppFolders::resourcePath(QStringLiteral("nosound.mp3"));
}

void addAudio(Slideshow &show, const QStringList &files, const QString &noSoundPath)
{
    // The silent track is compared by path and dropped only when it is the sole track.
    if (show.audio.size() == 1 && show.audio.first().fileName == noSoundPath)
        show.audio.clear();
    for (const QString &file : files)
        show.audio.append(AudioTrack::probe(file));
    show.modified = true;
}

void setNoSound(Slideshow &show, const QString &noSoundPath)
{
    show.audio = {AudioTrack::probe(noSoundPath)};
    show.modified = true;
}

void removeAudio(Slideshow &show, int position)
{
    // An out-of-range position removes nothing but still sets the modified mark.
    if (position >= 0 && position < show.audio.size())
        show.audio.removeAt(position);
    show.modified = true;
}

void clearAudio(Slideshow &show)
{
    show.audio.clear();
    show.modified = true;
}

bool changeTime(Slideshow &show, TimeField field, int seconds, bool applyToAll, int selected)
{
    show.modified = true;
    PictureList &p = show.pictures;
    const QString value = QString::number(seconds);
    bool bumped = false;
    auto apply = [&](int i) {
        // The transition is set for clips too; only their interval stays their own length.
        if (field == TimeField::Transition)
            p.setTransition(i, value);
        else if (p.isClip(i))
            return; // a clip's display time is its own length
        else
            p.setInterval(i, value);
        // Compares the stored texts with "0": setting the interval to 0 while the transition is
        // "0" makes the transition "1" and returns true. Clips that returned above skip this
        // check.
        if (p.intervals().at(i) == QLatin1String("0") && p.transitions().at(i) == QLatin1String("0")) {
            if (field == TimeField::Transition)
                p.setInterval(i, QStringLiteral("1"));
            else
                p.setTransition(i, QStringLiteral("1"));
            bumped = true;
        }
    };
    if (applyToAll) {
        for (int i = 0; i < p.count(); ++i)
            apply(i);
    } else if (selected >= 0 && selected < p.count()) {
        apply(selected);
    }
    return bumped;
}

bool synchronize(Slideshow &show, double crossfadeSeconds)
{
    const int n = show.pictures.count();
    if (n == 0)
        return false;
    show.modified = true;
    PictureList &p = show.pictures;
    // Clips keep their own length (and the transition into them); the photos share the rest.
    QList<int> photos;
    qint64 clips = 0;
    for (int i = 0; i < n; ++i) {
        // A clip's transition and interval count in full, with negatives and non-numbers as 0.
        if (p.isClip(i))
            clips += std::max(0, p.transitionSeconds(i).value_or(0)) +
                     std::max(0, p.intervalSeconds(i).value_or(0));
        else
            photos.append(i);
    }
    // With no photos the loop below does not run, so m is never a divisor at 0.
    const qint64 total = std::max<qint64>(0, show.audioSeconds(crossfadeSeconds) - clips);
    const qint64 m = photos.size();
    // Photo k gets the whole seconds between k/m and (k+1)/m of the music:
    // all within a second of each other, the odd seconds spread over the
    // show, and together exactly its length.
    for (qint64 k = 0; k < m; ++k) {
        // For total 10 and 3 photos: 3−0=3, 6−3=3, 10−6=4, together 10.
        const qint64 seconds = total * (k + 1) / m - total * k / m;
        // The transition takes the larger half: 3 seconds give transition 2 and interval 1.
        p.setTransition(photos.at(k), QString::number(seconds - seconds / 2));
        p.setInterval(photos.at(k), QString::number(seconds / 2));
    }
    return true;
}

void setNoEffect(Slideshow &show, const QList<int> &selected)
{
    for (int i : selected)
        show.pictures.setEffect(i, QStringLiteral("0"));
    show.modified = true;
}

void setRandomEffects(Slideshow &show, const QList<int> &selected)
{
    show.modified = true;
    for (int i : selected) {
        if (i >= 0 && i < show.pictures.count())
            show.pictures.setEffect(i, QString::number(TransitionRandom::next(150)));
    }
}

bool setSerialEffects(Slideshow &show, const QList<int> &selected)
{
    if (show.pictures.isEmpty())
        return false;
    show.modified = true;
    if (selected.isEmpty())
        return false;
    // The first selected picture's number seeds the run; a non-number returns false, with the
    // modified mark already set.
    std::optional<int> first = show.pictures.effectNumber(selected.first());
    if (!first)
        return false;
    int n = *first;
    for (int i : selected) {
        show.pictures.setEffect(i, QString::number(n));
        // Numbers run up to 150 before wrapping: from 149 the run is 149, 150, 0, 1.
        n = n >= 150 ? 0 : n + 1;
    }
    return true;
}

} // namespace SlideshowEdits
