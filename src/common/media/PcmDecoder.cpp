/*
 * Implements PcmDecoder as a pull device: each readData call decodes more of the file until the
 * buffer holds enough bytes or the input is exhausted. decodeMore reads one packet and hands it to
 * decodePacket, whose sink convert resamples frames to interleaved 16-bit stereo at m_rate and
 * appends them to m_buffer. At the end of input, the decoder and then the resampler are drained.
 * stopWith marks the end and keeps the first error text.
 */
#include "common/media/PcmDecoder.h"

#include <cstring>

#include "common/media/MediaError.h"
#include "common/media/MediaInput.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace media {

bool PcmDecoder::openFile(const QString &file)
{
    m_format = openLocalInput(file, &m_error);
    if (!m_format)
        return false;
    m_stream = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_stream < 0) {
        m_error = QStringLiteral("no audio stream");
        return false;
    }
    // Decoding uses a single thread.
    m_codec = openDecoder(m_format->streams[m_stream], 1, &m_error);
    if (!m_codec)
        return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext *swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, m_rate, &m_codec->ch_layout,
                                 m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
    // Owned before rc is checked, so nothing allocated here is left without an owner, whatever rc
    // says.
    m_swr.reset(swr);
    if (rc >= 0)
        rc = swr_init(swr);
    if (rc < 0) {
        m_error = QStringLiteral("cannot convert the sound: ") + media::errorText(rc);
        return false;
    }
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_frame || !m_packet) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    // The device is opened only after every part exists, so readData never runs on a half-built
    // decoder.
    return QIODevice::open(QIODevice::ReadOnly);
}

qint64 PcmDecoder::readData(char *data, qint64 maxSize)
{
    // Each decodeMore call handles at most one packet, so this may loop many times; it stops once
    // m_eof is set, even with fewer bytes than were asked for.
    while (m_buffer.size() < maxSize && !m_eof)
        decodeMore();
    const qint64 n = std::min<qint64>(maxSize, m_buffer.size());
    std::memcpy(data, m_buffer.constData(), size_t(n));
    m_buffer.remove(0, n);
    return n;
}

void PcmDecoder::stopWith(int code)
{
    m_eof = true;
    // Only the first error text is kept, whether it came from openFile or from earlier decoding.
    if (code < 0 && m_error.isEmpty())
        m_error = media::errorText(code);
}

void PcmDecoder::decodeMore()
{
    const FrameSink sink = [this](AVFrame *frame) { return convert(frame); };
    const int read = av_read_frame(m_format.get(), m_packet.get());
    if (read < 0) {
        // The end, or a damaged tail that ends the track like its end would.
        int rc = decodePacket(m_codec.get(), nullptr, m_frame.get(), sink, &m_stats);
        // A null frame flushes the samples the resampler has buffered.
        if (rc >= 0)
            rc = convert(nullptr); // what the resampler still holds
        stopWith(rc);
        return;
    }
    int rc = 0;
    if (m_packet->stream_index == m_stream)
        rc = decodePacket(m_codec.get(), m_packet.get(), m_frame.get(), sink, &m_stats);
    av_packet_unref(m_packet.get());
    // Damage never reaches here: decodePacket counts it and returns 0.
    if (rc < 0)
        stopWith(rc);
}

int PcmDecoder::convert(const AVFrame *frame)
{
    const int inSamples = frame ? frame->nb_samples : 0;
    // This is an upper bound on the output that includes samples the resampler still holds. For
    // example, 500 samples reserve 2000 bytes (2 channels × 2 bytes), and only made × 4 of them
    // are kept.
    const int outSamples = swr_get_out_samples(m_swr.get(), inSamples);
    if (outSamples <= 0)
        return 0;
    QByteArray out(qsizetype(outSamples) * 4, Qt::Uninitialized);
    uint8_t *target = reinterpret_cast<uint8_t *>(out.data());
    const int made =
        swr_convert(m_swr.get(), &target, outSamples,
                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, inSamples);
    if (made < 0)
        return made;
    m_buffer.append(out.constData(), qsizetype(made) * 4);
    return 0;
}

QByteArray PcmDecoder::decodeAll(const QString &file, int rate)
{
    PcmDecoder decoder(rate);
    if (!decoder.openFile(file))
        return {};
    return decoder.readAll();
}

} // namespace media
