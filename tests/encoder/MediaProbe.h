#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <QString>

/** What decoding a whole file with libavformat/libavcodec found. */
struct MediaProbe
{
    bool opened = false;
    QString formatName;
    QString videoCodec;
    QString audioCodec;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    double displayAspect = 0.0;
    int sarNum = 0;
    int sarDen = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t videoFrames = 0;  ///< frames decoded
    int64_t videoBytes = 0;   ///< bytes of the video stream's packets
    int64_t audioSamples = 0; ///< samples decoded (per channel)
    int decodeErrors = 0;
    int audioPeak = 0;                    ///< largest sample magnitude (16-bit scale)
    std::vector<QImage> frames;           ///< RGB32 frames when asked for
    std::vector<int64_t> gopTimecodes;    ///< frame numbers named by GOP headers, in packet order
    std::vector<int64_t> gopPacketFrames; ///< output frame numbers of those packets
    std::vector<int64_t> intraFrames;     ///< numbers of the frames decoded from I pictures
    double videoSeconds() const { return frameRate > 0 ? videoFrames / frameRate : 0.0; }
    double audioSeconds() const { return sampleRate > 0 ? double(audioSamples) / sampleRate : 0.0; }
};

/** Called with each decoded video frame (as RGB32) and its number. */
using FrameVisitor = std::function<void(int64_t index, const QImage &frame)>;

/** Decodes @p fileName completely; keeps RGB frames when @p keepFrames. */
MediaProbe probeMedia(const QString &fileName, bool keepFrames = false, const FrameVisitor &visit = {});

/** Mean absolute difference per colour channel between two same-size images. */
double meanAbsDiff(const QImage &a, const QImage &b);
