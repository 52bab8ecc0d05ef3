#include "pictavio/project/Slideshow.h"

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

qint64 Slideshow::audioSeconds() const
{
    qint64 total = 0;
    for (const AudioTrack &track : audio)
        total += track.seconds.value_or(0);
    return total;
}
