/*
 * Builds picture list entries from files, trying each as a still picture first and as a video
 * second. Audio tracks are measured through the encoder library. The running times of pictures and
 * sound track are summed. blendedSeconds() gives the length of tracks played with crossfades,
 * which audioSeconds(double) floors to whole seconds.
 */
#include "pictavio/project/Slideshow.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>

#include "common/encoder/Mcl.h"
#include "common/imaging/PictureInfo.h"
#include "common/media/VideoClip.h"
#include "common/platform/TimeText.h"

namespace ShowEntry {

std::optional<PictureList::Entry> forFile(const QString &file, const QString &clip)
{
    PictureList::Entry entry;
    entry.file = file;
    // A file readable as a picture is taken as one even when it could also play as video.
    const PictureInfo info = PictureFile::readInfo(file);
    if (info.valid()) {
        entry.info = PictureList::infoText(info);
        return entry;
    }
    const media::ClipInfo video = media::VideoClip::probe(file);
    if (!video.valid)
        return std::nullopt;
    // Unparsable settings fall back to the default ClipSettings; for blank settings the default's
    // own text is stored.
    const ClipSettings settings = ClipSettings::parse(clip).value_or(ClipSettings());
    entry.clip = clip.trimmed().isEmpty() ? settings.text() : clip.trimmed();
    const double seconds = settings.length(video.duration);
    const QSize shown = video.displaySize();
    entry.info = QString::number(shown.width()) + QLatin1Char('x') + QString::number(shown.height()) +
                 QLatin1Char(' ') + TimeText::hms(qint64(std::ceil(seconds - 1e-3)));
    // Its own length is its display time; the transition into it comes first.
    entry.interval = QString::number(std::max<qint64>(1, std::llround(seconds)));
    return entry;
}

std::optional<double> clipSeconds(const PictureList &pictures, int index)
{
    const std::optional<ClipSettings> settings = ClipSettings::parse(pictures.clips().value(index));
    if (!settings)
        return std::nullopt;
    const media::ClipInfo video = media::VideoClip::probe(pictures.files().value(index));
    if (!video.valid)
        return std::nullopt;
    return settings->length(video.duration);
}

} // namespace ShowEntry

AudioTrack AudioTrack::probe(const QString &fileName)
{
    AudioTrack track{fileName, std::nullopt};
    if (!QFileInfo(fileName).isFile())
        return track;
    MclFileInfo info;
    // A non-zero return counts as success, and the duration must be finite, non-negative and below
    // 1e9. An existing file that fails these gets 0 rather than empty, e.g. 183.9 s gives 183.
    if (MclGetFileInfo(fileName, 0, &info, 0, 0) != 0 && std::isfinite(info.duration) && info.duration >= 0 &&
        info.duration < 1e9)
        track.seconds = int(std::trunc(info.duration));
    else
        track.seconds = 0;
    return track;
}

qint64 Slideshow::pictureSeconds() const
{
    qint64 total = 0;
    for (int i = 0; i < pictures.count(); ++i)
        total += qint64(pictures.transitionSeconds(i).value_or(0)) + pictures.intervalSeconds(i).value_or(0);
    return total;
}

double Slideshow::blendedSeconds(const QList<double> &lengths, double crossfadeSeconds)
{
    double total = 0;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        total += std::max(0.0, lengths.at(i));
        // Lengths 10, 4, 6 with a 5 s crossfade: 10, then 14−5=9, then 15−min(5,4)=11.
        if (i > 0 && crossfadeSeconds > 0)
            total -= std::min(crossfadeSeconds, std::max(0.0, lengths.at(i - 1)));
    }
    return std::max(0.0, total);
}

qint64 Slideshow::audioSeconds(double crossfadeSeconds) const
{
    QList<double> lengths;
    for (const AudioTrack &track : audio)
        lengths.append(track.seconds.value_or(0));
    return qint64(std::floor(blendedSeconds(lengths, crossfadeSeconds)));
}

qint64 Slideshow::audioSeconds() const
{
    qint64 total = 0;
    for (const AudioTrack &track : audio)
        total += track.seconds.value_or(0);
    return total;
}
