#include "pictavio/mainwindow/AudioPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

namespace {
struct FormatClose
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFree
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwrFree
{
    void operator()(SwrContext *s) const { swr_free(&s); }
};
} // namespace

/** @brief A read-only device that decodes a music file on demand into
 *  interleaved 16-bit stereo samples. */
class PcmDecoder : public QIODevice
{
public:
    explicit PcmDecoder(int rate) : m_rate(rate) {}

    bool openFile(const QString &file)
    {
        AVFormatContext *raw = nullptr;
        if (avformat_open_input(&raw, file.toUtf8().constData(), nullptr, nullptr) < 0)
            return false;
        m_format.reset(raw);
        if (avformat_find_stream_info(raw, nullptr) < 0)
            return false;
        const AVCodec *codec = nullptr;
        m_stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_stream < 0 || !codec)
            return false;
        m_codec.reset(avcodec_alloc_context3(codec));
        if (!m_codec || avcodec_parameters_to_context(m_codec.get(), raw->streams[m_stream]->codecpar) < 0 ||
            avcodec_open2(m_codec.get(), codec, nullptr) < 0)
            return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext *swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, m_rate, &m_codec->ch_layout,
                                m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        m_swr.reset(swr);
        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        return m_frame && m_packet && QIODevice::open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_eof && m_buffer.isEmpty(); }
    qint64 bytesAvailable() const override { return m_buffer.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        while (m_buffer.size() < maxSize && !m_eof)
            decodeMore();
        const qint64 n = std::min<qint64>(maxSize, m_buffer.size());
        memcpy(data, m_buffer.constData(), size_t(n));
        m_buffer.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void decodeMore()
    {
        // Drain what the decoder holds before feeding it the next packet.
        const int got = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (got == 0) {
            convert(m_frame.get());
            av_frame_unref(m_frame.get());
            return;
        }
        if (got == AVERROR_EOF) {
            convert(nullptr);
            m_eof = true;
            return;
        }
        if (got != AVERROR(EAGAIN)) {
            m_eof = true;
            return;
        }
        if (m_draining) {
            m_eof = true;
            return;
        }
        const int read = av_read_frame(m_format.get(), m_packet.get());
        if (read < 0) {
            avcodec_send_packet(m_codec.get(), nullptr);
            m_draining = true;
            return;
        }
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_codec.get(), m_packet.get());
        av_packet_unref(m_packet.get());
    }

    void convert(const AVFrame *frame)
    {
        const int inSamples = frame ? frame->nb_samples : 0;
        const int outSamples = swr_get_out_samples(m_swr.get(), inSamples);
        if (outSamples <= 0)
            return;
        QByteArray out(outSamples * 4, Qt::Uninitialized);
        uint8_t *target = reinterpret_cast<uint8_t *>(out.data());
        const int made =
            swr_convert(m_swr.get(), &target, outSamples,
                        frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, inSamples);
        if (made > 0)
            m_buffer.append(out.constData(), made * 4);
    }

    int m_rate;
    std::unique_ptr<AVFormatContext, FormatClose> m_format;
    std::unique_ptr<AVCodecContext, CodecFree> m_codec;
    std::unique_ptr<AVFrame, FrameFree> m_frame;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
    std::unique_ptr<SwrContext, SwrFree> m_swr;
    int m_stream = -1;
    bool m_draining = false;
    bool m_eof = false;
    QByteArray m_buffer;
};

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
    ++m_generation;
    if (m_sink) {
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
    auto decoder = std::make_unique<PcmDecoder>(PlaybackRate);
    if (!decoder->openFile(file)) {
        // Nothing to play: report the end so a following track can start.
        const quint64 generation = m_generation;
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
    m_sink->start(m_decoder.get());
    return true;
}

QByteArray AudioPlayer::decodeAll(const QString &file, int rate)
{
    PcmDecoder decoder(rate);
    if (!decoder.openFile(file))
        return {};
    return decoder.readAll();
}
