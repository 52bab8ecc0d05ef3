#pragma once

#include <QImage>
#include <QString>

/** What the tests read back from a file we wrote, through FFmpeg. */
struct MediaFacts
{
    bool opened = false;
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    double displayAspect = 0;
    int sampleRate = 0;
    int channels = 0;
    QString videoCodec;
    QString audioCodec;
    double duration = 0;      ///< container duration, seconds
    double videoDuration = 0; ///< last video frame end, seconds (decoded)
    int videoFrames = 0;
};

namespace MediaProbe {
MediaFacts probe(const QString &fileName);
/** The decoded video frame shown at @p seconds, as RGB32. */
QImage frameAt(const QString &fileName, double seconds);
/** Writes @p seconds of a stereo tone with FFmpeg's coder @p encoder in
 *  the container @p container ("flac", "ogg", "ipod" ...); false when this
 *  FFmpeg cannot. */
bool writeTone(const QString &fileName, const char *encoder, const char *container, double seconds);
} // namespace MediaProbe
