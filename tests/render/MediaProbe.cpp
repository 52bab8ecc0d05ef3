#include "MediaProbe.h"

#include "common/media/MediaInput.h"
#include "common/media/MediaImage.h"
#include "common/media/MediaOwners.h"

namespace {
struct Opened
{
    media::InputFormatPtr format;
    media::CodecContextPtr decoder;
    int video = -1;
    int audio = -1;
};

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
    const double start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * tb : 0;
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    auto drain = [&]() {
        while (avcodec_receive_frame(o.decoder.get(), frame.get()) >= 0) {
            const int64_t pts = frame->best_effort_timestamp;
            const double t = pts != AV_NOPTS_VALUE ? pts * tb - start : 0;
            const double d =
                frame->pkt_duration > 0 ? frame->pkt_duration * tb : 1.0 / av_q2d(stream->avg_frame_rate);
            each(frame.get(), t, t + d);
        }
    };
    while (av_read_frame(o.format.get(), packet.get()) >= 0) {
        if (packet->stream_index == o.video && avcodec_send_packet(o.decoder.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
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
    facts.duration = o.format->duration > 0 ? o.format->duration / double(AV_TIME_BASE) : 0;
    if (o.video >= 0) {
        const AVStream *s = o.format->streams[o.video];
        facts.hasVideo = true;
        facts.width = s->codecpar->width;
        facts.videoCodec = QString::fromUtf8(avcodec_get_name(s->codecpar->codec_id));
        facts.height = s->codecpar->height;
        facts.frameRate = av_q2d(s->avg_frame_rate.num ? s->avg_frame_rate : s->r_frame_rate);
        AVRational sar = s->codecpar->sample_aspect_ratio;
        if (sar.num <= 0 || sar.den <= 0)
            sar = AVRational{1, 1};
        facts.displayAspect = double(facts.width) * sar.num / (double(facts.height) * sar.den);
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
        if (found.isNull() && seconds >= start && seconds < end)
            found = toImage(frame);
    });
    return found;
}

} // namespace MediaProbe
