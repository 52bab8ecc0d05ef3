#pragma once

#include <memory>

#include <QImage>
#include <QString>

/**
 * @brief One opened video for picking frames: its duration, container name
 * and the frame at a given time. Opens local files only.
 */
class VideoFrames
{
public:
    VideoFrames();
    ~VideoFrames();
    VideoFrames(const VideoFrames &) = delete;
    VideoFrames &operator=(const VideoFrames &) = delete;

    /** False (with error()) when the file is missing or cannot be read. */
    bool open(const QString &videoFile);
    bool isOpen() const;
    void close();

    qint64 durationUs() const;
    QString formatName() const;
    bool hasVideo() const;
    /**
     * @brief The first frame shown at or after @p timeUs (the last frame of
     * the video when the time is at or past its end). Null on failure.
     */
    QImage frameAt(qint64 timeUs);
    /**
     * @brief The first key picture shown at or after @p timeUs (the last key
     * picture before the end when there is none after it). Only key pictures
     * are decoded: a thumbnail costs one or two pictures' decoding instead of
     * everything from the seek point on. Null on failure.
     */
    QImage keyFrameAt(qint64 timeUs);
    QString error() const { return m_error; }

private:
    QImage decodeAt(qint64 timeUs, bool keyOnly);

    struct State;
    std::unique_ptr<State> m_state;
    QString m_error;
};
