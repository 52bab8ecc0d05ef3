#include "common/media/DvdVideo.h"

#include <cstring>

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
