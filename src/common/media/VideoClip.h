#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "common/media/MediaOwners.h"

namespace media {

/** What a slideshow needs to know of a video file before playing it. */
struct ClipInfo
{
    bool valid = false; ///< a moving picture (not a still image) that can be decoded
    QSize coded;        ///< the decoded pictures' size in pixels
    int sarNum = 1;     ///< the shape of those pixels on the display
    int sarDen = 1;
    int rotation = 0;      ///< clockwise quarter turn that shows it upright
    double duration = 0;   ///< seconds
    double frameRate = 0;  ///< frames per second, 0 when unknown
    bool hasAudio = false; ///< has a sound stream that can be decoded

    /** The picture as it is seen: upright, in square pixels. */
    QSize displaySize() const;
};

/**
 * @brief Plays one video file as a clip among pictures: its frames picked by
 * time, turned upright and scaled to the size asked for.
 *
 * Local regular files only (see openLocalInput). Reading goes forward only;
 * asking for an earlier time than the last one gives the last frame again.
 */
class VideoClip
{
public:
    VideoClip() = default;
    VideoClip(const VideoClip &) = delete;
    VideoClip &operator=(const VideoClip &) = delete;
    VideoClip(VideoClip &&) = default;
    VideoClip &operator=(VideoClip &&) = default;

    /** Reads a file's facts without decoding it; invalid for still images,
     *  sounds and files that cannot be read. */
    static ClipInfo probe(const QString &fileName);

    /** Opens @p fileName and goes to @p fromSeconds; false with @p error set. */
    bool open(const QString &fileName, double fromSeconds, QString *error = nullptr);
    const ClipInfo &info() const { return m_info; }

    /** The frame shown @p seconds after the start of the file, upright and
     *  scaled to @p size (RGB32). Past the end: the last frame. Null when no
     *  frame could be decoded at all. */
    QImage frameAt(double seconds, QSize size);

private:
    /** Decodes the next frame into m_next; false at the end. */
    bool decodeNext();
    QImage convert(const AVFrame *frame, QSize size);

    ClipInfo m_info;
    InputFormatPtr m_input;
    CodecContextPtr m_decoder;
    PacketPtr m_packet;
    FramePtr m_shown; ///< the latest frame due
    FramePtr m_next;  ///< the frame after it, once read
    bool m_hasShown = false;
    bool m_hasNext = false;
    bool m_ended = false;
    bool m_drained = false;
    int m_stream = -1;
    double m_timeBase = 0;
    double m_startTime = 0; ///< the stream's first time stamp, seconds
    SwsPtr m_sws;
    QImage m_image; ///< m_shown converted
    bool m_imageFresh = false;
    QSize m_imageSize;
};

} // namespace media
