#include "pictavio/project/Slideshow.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>

#include "common/encoder/Mcl.h"

AudioTrack AudioTrack::probe(const QString &fileName)
{
    AudioTrack track{fileName, std::nullopt};
    if (!QFileInfo(fileName).isFile())
        return track;
    MclFileInfo info;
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
