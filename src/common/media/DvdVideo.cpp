#include "common/media/DvdVideo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QList>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

namespace media::dvd {

int height(bool ntsc)
{
    return ntsc ? 480 : 576;
}

AVRational frameRate(bool ntsc)
{
    return ntsc ? AVRational{30000, 1001} : AVRational{25, 1};
}

int gopSize(AVRational rate)
{
    return av_q2d(rate) > 26.0 ? 18 : 15;
}

AVRational sampleAspect(AVRational display, int width, int height)
{
    AVRational sar{1, 1};
    av_reduce(&sar.num, &sar.den, int64_t(display.num) * height, int64_t(display.den) * width, 65535);
    return sar;
}

VideoSettings discVideo(bool ntsc, bool wide)
{
    VideoSettings s;
    s.height = height(ntsc);
    s.rate = frameRate(ntsc);
    s.sampleAspect = sampleAspect(wide ? AVRational{16, 9} : AVRational{4, 3}, s.width, s.height);
    return s;
}

void applyVideoSettings(AVCodecContext *c, const VideoSettings &s)
{
    c->width = s.width;
    c->height = s.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = av_inv_q(s.rate);
    c->framerate = s.rate;
    c->sample_aspect_ratio = s.sampleAspect;
    c->gop_size = gopSize(s.rate);
    c->rc_buffer_size = s.bufferBits;
    c->bit_rate = s.bitRate;
    c->rc_max_rate = s.maxRate;
    c->rc_min_rate = s.minRate;
}

void addEncoderOptions(AVDictionary **options, Quality quality, bool bPictures)
{
    // Measured on noise, a pan over a photo and a camera clip at 6000k: each of
    // these gains on its own and together they cost little time.
    addFreeEncoderOptions(options);
    av_dict_set(options, "trellis", "1", 0);
    // The default floor (quantiser 2) leaves easy pictures short of their bits.
    av_dict_set(options, "qmin", "1", 0);
    av_dict_set(options, "lmin", "118", 0); // quantiser 1 in lambda units
    // Quality kept steadier across pictures: 0.2-0.3 dB more on moving pictures,
    // and one pass then lands within 1 % of its rate where the default fell 2-4 % short.
    // A ratio, not "0.7": FFmpeg reads decimals by the process locale.
    av_dict_set(options, "qcomp", "7/10", 0);
    if (bPictures)
        av_dict_set(options, "bf", "2", 0);
    // Closed GOPs: a chapter or a jump starts cleanly at any GOP. They cost
    // under 0.1 dB, but rule out scene-change I pictures.
    av_dict_set(options, "flags", "+cgop", 0);
    av_dict_set(options, "sc_threshold", "1000000000", 0);
    if (quality == Quality::Best) {
        av_dict_set(options, "mbd", "rd", 0);
        av_dict_set(options, "cmp", "satd", 0);
        av_dict_set(options, "subcmp", "satd", 0);
        av_dict_set(options, "mbcmp", "satd", 0);
    }
}

bool picturesPredictWell(const QByteArray &passLog, int width, int height)
{
    const int macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    std::vector<int> intra; // intra macroblocks of each P picture
    for (const QByteArray &line : passLog.split(';')) {
        if (!line.contains(" type:2 "))
            continue;
        const int at = line.indexOf(" icount:");
        if (at < 0)
            continue;
        const int from = at + 8;
        int end = from;
        while (end < line.size() && line.at(end) >= '0' && line.at(end) <= '9')
            ++end;
        intra.push_back(line.mid(from, end - from).toInt());
    }
    if (intra.empty() || macroblocks <= 0)
        return true;
    // The median: a scene change among the pictures is one picture, not grain.
    std::nth_element(intra.begin(), intra.begin() + std::ptrdiff_t(intra.size() / 2), intra.end());
    return intra[intra.size() / 2] <= macroblocks * GrainIntraPercent / 100;
}

void addFreeEncoderOptions(AVDictionary **options)
{
    av_dict_set(options, "intra_vlc", "1", 0);
}

int makeMuxer(OutputFormatPtr &out, const QByteArray &path, bool writesNothing)
{
    AVFormatContext *raw = nullptr;
    int ret = avformat_alloc_output_context2(&raw, nullptr, writesNothing ? "null" : "dvd", path.constData());
    out.reset(raw);
    if (ret < 0)
        return ret;
    out->packet_size = PacketSize;
    out->max_delay = MaxDelayUs;
    return writesNothing ? 0 : av_opt_set_int(out->priv_data, "muxrate", MuxRate, 0);
}

int discChannels(int channels)
{
    if (channels == 1)
        return 1;
    return channels > 2 ? 6 : 2;
}

int soundKbps(int discChannels, int streams)
{
    if (discChannels >= 6)
        return 448;
    if (discChannels == 1)
        return 192;
    // Several sounds share what the picture leaves of the disc's rate.
    return streams > 1 ? 224 : 448;
}

int addAc3(AVFormatContext *out, int64_t bitRate, CodecContextPtr &encoder, AVStream **stream, int channels)
{
    const AVCodec *ac3 = avcodec_find_encoder(AV_CODEC_ID_AC3);
    if (!ac3)
        return AVERROR_ENCODER_NOT_FOUND;
    encoder.reset(avcodec_alloc_context3(ac3));
    AVCodecContext *a = encoder.get();
    if (!a)
        return AVERROR(ENOMEM);
    a->sample_rate = SampleRate;
    a->sample_fmt = ac3->sample_fmts ? ac3->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    const uint64_t mask = channels >= 6   ? AV_CH_LAYOUT_5POINT1
                          : channels == 1 ? AV_CH_LAYOUT_MONO
                                          : AV_CH_LAYOUT_STEREO;
    int ret = av_channel_layout_from_mask(&a->ch_layout, mask);
    if (ret < 0)
        return ret;
    a->bit_rate = bitRate;
    a->time_base = AVRational{1, SampleRate};
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((ret = avcodec_open2(a, ac3, nullptr)) < 0)
        return ret;
    *stream = avformat_new_stream(out, nullptr);
    if (!*stream)
        return AVERROR(ENOMEM);
    (*stream)->time_base = a->time_base;
    return avcodec_parameters_from_context((*stream)->codecpar, a);
}

int copyCodedSideData(const AVCodecContext *encoder, AVStream *stream)
{
    for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
        const AVPacketSideData &sd = encoder->coded_side_data[i];
        uint8_t *copy = av_stream_new_side_data(stream, sd.type, sd.size);
        if (!copy)
            return AVERROR(ENOMEM);
        std::memcpy(copy, sd.data, sd.size);
    }
    return 0;
}

} // namespace media::dvd
