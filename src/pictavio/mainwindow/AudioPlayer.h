#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QAudioSink;
namespace media {
class PcmDecoder;
}

/**
 * @brief Plays one music file (MP3, WAV or anything FFmpeg reads) on the
 * default audio output: decoded to 16-bit stereo as the sink asks for it.
 * finished() follows when the track has played to its end (or could not be
 * played at all), never after stop().
 */
class AudioPlayer : public QObject
{
    Q_OBJECT

public:
    explicit AudioPlayer(QObject *parent = nullptr);
    ~AudioPlayer() override;

    /** Stops what plays and starts @p file; false when it cannot be decoded. */
    bool play(const QString &file);
    void stop();
    bool playing() const { return m_sink != nullptr; }
    QString file() const { return m_file; }

    /** The decoded samples of a whole file (16-bit stereo at @p rate), for tests. */
    static QByteArray decodeAll(const QString &file, int rate = 44100);

signals:
    void finished();

private:
    void release();

    std::unique_ptr<media::PcmDecoder> m_decoder;
    std::unique_ptr<QAudioSink> m_sink;
    quint64 m_generation = 0;
    QString m_file;
};
