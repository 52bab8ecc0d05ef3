/*
 * Probes and synthesizes media files for render tests using FFmpeg. An internal helper opens a
 * local input, picks the best video and audio streams and opens a decoder for the video. decodeAll
 * then reads every packet, feeds the video ones to that decoder and hands each decoded frame, with
 * its start and end time in seconds, to a callback. probe and frameAt are built on that path: one
 * gathers stream facts and frame counts, the other converts the frame covering a given time to a
 * QImage. writeTone goes the other way, encoding a stereo sine tone into a new file.
 */
#include "MediaProbe.h"

#include <cmath>

#include "common/media/MediaCodec.h"
#include "common/media/MediaInput.h"
#include "common/media/MediaImage.h"
#include "common/media/MediaOwners.h"

namespace {
// State for one opened input: video and audio stay -1 when no such stream exists, and decoder
// stays empty when there is no video or its decoder fails to open.
struct Opened
{
    media::InputFormatPtr format;
    media::CodecContextPtr decoder;
    int video = -1;
    int audio = -1;
};

// Returns false only when the input itself cannot be opened. A missing stream or decoder still
// returns true, so callers check video and decoder themselves.
bool open(const QString &fileName, Opened &o)
{
    o.format = media::openLocalInput(fileName, nullptr);
    if (!o.format)
        return false;
    AVFormatContext *raw = o.format.get();
    o.video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    o.audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (o.video >= 0) {
        const AVCodecParameters *par = raw->streams[o.video]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        o.decoder.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(o.decoder.get(), par);
        // Releasing the context on failure turns decodeAll into a no-op for this input.
        if (avcodec_open2(o.decoder.get(), codec, nullptr) < 0)
            o.decoder.reset();
    }
    return true;
}

QImage toImage(const AVFrame *frame)
{
    return media::frameToImage(frame, nullptr, QImage::Format_RGB32, SWS_BILINEAR);
}

/** Decodes every video frame, calling @p each(frame, start seconds, end seconds). */
template <typename Each> void decodeAll(Opened &o, Each each)
{
    if (!o.decoder)
        return;
    const AVStream *stream = o.format->streams[o.video];
    const double tb = av_q2d(stream->time_base);
    // Times are rebased so the stream's first timestamp maps to zero; start_time 900 with a
    // 1/90000 time base gives start 0.01 s.
    const double start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * tb : 0;
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    auto drain = [&]() {
        while (avcodec_receive_frame(o.decoder.get(), frame.get()) >= 0) {
            const int64_t pts = frame->best_effort_timestamp;
            const double t = pts != AV_NOPTS_VALUE ? pts * tb - start : 0;
            // Without a packet duration, one frame period from the average rate is used; at 25 fps
            // that is 0.04 s.
            const double d =
                frame->pkt_duration > 0 ? frame->pkt_duration * tb : 1.0 / av_q2d(stream->avg_frame_rate);
            each(frame.get(), t, t + d);
        }
    };
    while (av_read_frame(o.format.get(), packet.get()) >= 0) {
        if (packet->stream_index == o.video && avcodec_send_packet(o.decoder.get(), packet.get()) >= 0)
            drain();
        // The packet is unreferenced on every pass, including non-video packets and rejected
        // sends.
        av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into draining mode, so the final drain delivers frames it
    // still buffers.
    avcodec_send_packet(o.decoder.get(), nullptr);
    drain();
}
} // namespace

namespace MediaProbe {

MediaFacts probe(const QString &fileName)
{
    MediaFacts facts;
    Opened o;
    if (!open(fileName, o))
        return facts;
    facts.opened = true;
    // Container duration is in AV_TIME_BASE units (microseconds): 2500000 gives 2.5 s.
    facts.duration = o.format->duration > 0 ? o.format->duration / double(AV_TIME_BASE) : 0;
    if (o.video >= 0) {
        const AVStream *s = o.format->streams[o.video];
        facts.hasVideo = true;
        facts.width = s->codecpar->width;
        facts.videoCodec = QString::fromUtf8(avcodec_get_name(s->codecpar->codec_id));
        facts.height = s->codecpar->height;
        // r_frame_rate is used when avg_frame_rate has a zero numerator.
        facts.frameRate = av_q2d(s->avg_frame_rate.num ? s->avg_frame_rate : s->r_frame_rate);
        AVRational sar = s->codecpar->sample_aspect_ratio;
        if (sar.num <= 0 || sar.den <= 0)
            sar = AVRational{1, 1};
        // width*sar.num / (height*sar.den): 720x576 with SAR 16:15 gives 768/576, about 1.333.
        facts.displayAspect = double(facts.width) * sar.num / (double(facts.height) * sar.den);
        // videoDuration ends as the latest frame end time, which can differ from the container
        // duration.
        decodeAll(o, [&](const AVFrame *, double, double end) {
            ++facts.videoFrames;
            facts.videoDuration = std::max(facts.videoDuration, end);
        });
    }
    if (o.audio >= 0) {
        facts.hasAudio = true;
        facts.sampleRate = o.format->streams[o.audio]->codecpar->sample_rate;
        facts.channels = o.format->streams[o.audio]->codecpar->ch_layout.nb_channels;
        facts.audioCodec =
            QString::fromUtf8(avcodec_get_name(o.format->streams[o.audio]->codecpar->codec_id));
    }
    return facts;
}

QImage frameAt(const QString &fileName, double seconds)
{
    Opened o;
    if (!open(fileName, o))
        return QImage();
    QImage found;
    decodeAll(o, [&](const AVFrame *frame, double start, double end) {
        // Intervals are half-open, so a time exactly on a boundary picks the later frame. Only the
        // first match is converted, but decoding still runs to the end.
        if (found.isNull() && seconds >= start && seconds < end)
            found = toImage(frame);
    });
    return found;
}

bool writeTone(const QString &fileName, const char *encoder, const char *container, double seconds)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(encoder);
    if (!codec)
        return false;
    AVFormatContext *raw = nullptr;
    const QByteArray file = fileName.toUtf8();
    if (avformat_alloc_output_context2(&raw, nullptr, container, file.constData()) < 0 || !raw)
        return false;
    media::OutputFormatPtr out(raw);
    media::CodecContextPtr enc(avcodec_alloc_context3(codec));
    enc->sample_rate = 48000;
    enc->bit_rate = 128000;
    av_channel_layout_default(&enc->ch_layout, 2);
    // The encoder's first listed sample format, or S16 when it lists none.
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // A one-sample time base makes pts a sample count.
    enc->time_base = AVRational{1, enc->sample_rate};
    // The flag must be set before avcodec_open2 so the encoder puts its header data in the context
    // for the container.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc.get(), codec, nullptr) < 0)
        return false;
    AVStream *stream = avformat_new_stream(out.get(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, enc.get()) < 0)
        return false;
    stream->time_base = enc->time_base;
    if (avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out.get(), nullptr) < 0)
        return false;
    media::FramePtr frame(av_frame_alloc());
    media::PacketPtr packet(av_packet_alloc());
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    // 1024 is used when the encoder reports no fixed frame size.
    frame->nb_samples = enc->frame_size > 0 ? enc->frame_size : 1024;
    if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    const media::PacketSink write = [&](AVPacket *p) {
        av_packet_rescale_ts(p, enc->time_base, stream->time_base);
        p->stream_index = stream->index;
        return av_interleaved_write_frame(out.get(), p);
    };
    // 1.5 s at 48000 Hz gives 72000 samples. Each frame is full-size, so output can pass total by
    // up to one frame.
    const int64_t total = int64_t(seconds * enc->sample_rate);
    const bool planar = av_sample_fmt_is_planar(enc->sample_fmt);
    const AVSampleFormat packed = av_get_packed_sample_fmt(enc->sample_fmt);
    for (int64_t pos = 0; pos < total; pos += frame->nb_samples) {
        // The encoder may still hold the previous buffer, so a fresh one may be needed before
        // writing.
        if (av_frame_make_writable(frame.get()) < 0)
            return false;
        for (int i = 0; i < frame->nb_samples; ++i) {
            // A 440 Hz sine at amplitude 0.2, identical on both channels.
            const double v = 0.2 * std::sin(2 * M_PI * 440.0 * double(pos + i) / enc->sample_rate);
            for (int c = 0; c < 2; ++c) {
                // Planar formats give each channel its own plane; packed ones interleave left and
                // right, so sample i of channel c sits (i*2+c) samples in.
                uint8_t *at = planar ? frame->data[c] + i * av_get_bytes_per_sample(packed)
                                     : frame->data[0] + (i * 2 + c) * av_get_bytes_per_sample(packed);
                // Switching on the packed form lets planar and packed variants share a case;
                // anything other than float or S32 is written as 16-bit.
                switch (packed) {
                case AV_SAMPLE_FMT_FLT:
                    *reinterpret_cast<float *>(at) = float(v);
                    break;
                case AV_SAMPLE_FMT_S32:
                    *reinterpret_cast<int32_t *>(at) = int32_t(v * 2147483647.0);
                    break;
                default:
                    *reinterpret_cast<int16_t *>(at) = int16_t(v * 32767.0);
                    break;
                }
            }
        }
        frame->pts = pos;
        if (media::encodeFrame(enc.get(), frame.get(), packet.get(), write) < 0)
            return false;
    }
    // A null frame flushes the encoder's remaining packets, and the trailer is written before the
    // output is closed.
    if (media::encodeFrame(enc.get(), nullptr, packet.get(), write) < 0 || av_write_trailer(out.get()) < 0)
        return false;
    return avio_closep(&out->pb) >= 0;
}

} // namespace MediaProbe
