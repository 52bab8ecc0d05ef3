/*
 * Plays one audio file by feeding a PCM decoder to a Qt audio sink and reports the end of playback
 * with finished(). Each play() or stop() goes through release(), which raises a generation
 * counter. Callbacks queued earlier carry the generation they were made for and do nothing once it
 * has changed, so a stopped or replaced track does not report its end.
 */
#include "pictavio/mainwindow/AudioPlayer.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include "common/media/PcmDecoder.h"

using media::PcmDecoder;

namespace {
constexpr int PlaybackRate = 44100;
}

AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent) {}

AudioPlayer::~AudioPlayer()
{
    release();
}

void AudioPlayer::release()
{
    // Raised first so that an end notice already queued for the old track is dropped.
    ++m_generation;
    if (m_sink) {
        // Disconnecting before stop() keeps the stop's own state change away from the handler
        // below.
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink.reset();
    }
    m_decoder.reset();
}

void AudioPlayer::stop()
{
    release();
}

bool AudioPlayer::play(const QString &file)
{
    release();
    m_file = file;
    // The decoder works at the same rate as the sink format set below, so its samples go to the
    // sink as they are.
    auto decoder = std::make_unique<PcmDecoder>(PlaybackRate);
    if (!decoder->openFile(file)) {
        // Nothing to play: report the end so a following track can start.
        const quint64 generation = m_generation;
        // Queued rather than emitted at once, so the caller gets false from play() before
        // finished() arrives.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                emit finished();
        });
        return false;
    }
    m_decoder = std::move(decoder);
    QAudioFormat format;
    format.setSampleRate(PlaybackRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    m_sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    const quint64 generation = m_generation;
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this, generation](QAudio::State state) {
        if (!m_sink)
            return;
        // Idle with the decoder at its end is a normal finish; idle while data remains is not
        // treated as the end. A stop with an error also ends the track.
        const bool ended = (state == QAudio::IdleState && m_decoder && m_decoder->atEnd()) ||
                           (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError);
        if (ended) {
            // Released later: the sink is still inside its own signal.
            QTimer::singleShot(0, this, [this, generation] {
                if (generation != m_generation)
                    return;
                release();
                emit finished();
            });
        }
    });
    // The sink pulls its data from the decoder, which the player keeps owning.
    m_sink->start(m_decoder.get());
    return true;
}

QByteArray AudioPlayer::decodeAll(const QString &file, int rate)
{
    return PcmDecoder::decodeAll(file, rate);
}
