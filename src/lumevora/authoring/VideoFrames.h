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
    QString error() const { return m_error; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    QString m_error;
};
