/*
 * Opens a media file and decodes every packet of its best video and audio streams. It gathers into
 * a MediaProbe the stream properties, frame and sample counts, the audio peak, GOP timecodes with
 * their packets' frame numbers, I-picture frame numbers and, on request, RGB32 frames. meanAbsDiff
 * compares two images apart from probing.
 */
#include "MediaProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/media/MediaInput.h"
#include "common/media/MediaImage.h"
#include "common/media/MediaOwners.h"
#include "common/encoder/MpegTimecode.h"

namespace {

/** Largest magnitude in a decoded audio frame, scaled to 16 bits. */
int peakOf(const AVFrame *frame)
{
    // Planar formats keep one plane per channel of nb_samples values; packed formats keep one
    // interleaved plane, so a stereo frame of 1024 samples reads 2048 values from plane 0.
    const auto format = AVSampleFormat(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    const int planes = planar ? channels : 1;
    const int count = frame->nb_samples * (planar ? 1 : channels);
    double peak = 0;
    for (int p = 0; p < planes; ++p) {
        for (int i = 0; i < count; ++i) {
            double v = 0;
            // Mapping to the packed equivalent lets one case cover both layouts of a sample type;
            // any type but 16-bit integer or float makes the whole frame count as 0.
            switch (av_get_packed_sample_fmt(format)) {
            case AV_SAMPLE_FMT_S16:
                v = reinterpret_cast<const int16_t *>(frame->extended_data[p])[i];
                break;
            case AV_SAMPLE_FMT_FLT:
                // Float full scale 1.0 maps to 32768, so a sample of -0.5 gives 16384.
                v = reinterpret_cast<const float *>(frame->extended_data[p])[i] * 32768.0;
                break;
            default:
                return 0;
            }
            peak = std::max(peak, std::abs(v));
        }
    }
    return int(peak);
}

} // namespace

MediaProbe probeMedia(const QString &fileName, bool keepFrames, const FrameVisitor &visit)
{
    MediaProbe probe;
    media::InputFormatPtr input = media::openLocalInput(fileName, nullptr);
    // A file that cannot be opened gives a probe with opened false and every other field at its
    // default.
    if (!input)
        return probe;
    probe.opened = true;
    probe.formatName = QString::fromUtf8(input->iformat->name);
    const int v = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    media::CodecContextPtr vdec;
    media::CodecContextPtr adec;
    auto openDecoder = [&](int index, media::CodecContextPtr &dec) {
        const AVCodecParameters *par = input->streams[index]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        dec.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(dec.get(), par);
        return avcodec_open2(dec.get(), codec, nullptr) >= 0;
    };
    AVRational videoRate{0, 1};
    AVRational videoTimeBase{1, 1};
    if (v >= 0 && openDecoder(v, vdec)) {
        const AVStream *st = input->streams[v];
        probe.videoCodec = QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id));
        probe.width = st->codecpar->width;
        probe.height = st->codecpar->height;
        // When the average frame rate is unknown (numerator 0), the real base frame rate is used
        // instead.
        videoRate = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
        videoTimeBase = st->time_base;
        probe.frameRate = av_q2d(videoRate);
        probe.sarNum = st->codecpar->sample_aspect_ratio.num;
        probe.sarDen = st->codecpar->sample_aspect_ratio.den;
        // For 720x576 with a sample aspect of 16:15, the display aspect is 720*16/(576*15) =
        // 1.333; an unset aspect leaves it 0.
        if (probe.sarNum > 0 && probe.sarDen > 0)
            probe.displayAspect = double(probe.width) * probe.sarNum / (double(probe.height) * probe.sarDen);
    }
    if (a >= 0 && openDecoder(a, adec)) {
        probe.audioCodec = QString::fromUtf8(avcodec_get_name(input->streams[a]->codecpar->codec_id));
        probe.sampleRate = adec->sample_rate;
        probe.channels = adec->ch_layout.nb_channels;
    }
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    int64_t firstVideoPts = AV_NOPTS_VALUE;
    auto drain = [&](AVCodecContext *dec, bool video) {
        while (avcodec_receive_frame(dec, frame.get()) >= 0) {
            if (video) {
                // The count before incrementing is this frame's 0-based number, the same index the
                // visitor receives.
                if (frame->pict_type == AV_PICTURE_TYPE_I)
                    probe.intraFrames.push_back(probe.videoFrames);
                if (keepFrames || visit) {
                    const QImage image =
                        media::frameToImage(frame.get(), nullptr, QImage::Format_RGB32, SWS_BILINEAR);
                    if (visit)
                        visit(probe.videoFrames, image);
                    if (keepFrames)
                        probe.frames.push_back(image);
                }
                ++probe.videoFrames;
            } else {
                probe.audioSamples += frame->nb_samples;
                probe.audioPeak = std::max(probe.audioPeak, peakOf(frame.get()));
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == v && vdec) {
            probe.videoBytes += packet->size;
            if (firstVideoPts == AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE)
                firstVideoPts = packet->pts;
            // Only non-negative results from packets with a time stamp are kept; the frame number
            // is the pts offset from the first video packet in frame periods, so with time base
            // 1/90000 at 25 fps an offset of 3600 is frame 1.
            const int64_t code = mcl::readGopTimecode(packet->data, packet->size, videoRate);
            if (code >= 0 && packet->pts != AV_NOPTS_VALUE) {
                probe.gopTimecodes.push_back(code);
                probe.gopPacketFrames.push_back(
                    av_rescale_q(packet->pts - firstVideoPts, videoTimeBase, av_inv_q(videoRate)));
            }
            if (avcodec_send_packet(vdec.get(), packet.get()) < 0)
                ++probe.decodeErrors;
            drain(vdec.get(), true);
        } else if (packet->stream_index == a && adec) {
            if (avcodec_send_packet(adec.get(), packet.get()) < 0)
                ++probe.decodeErrors;
            drain(adec.get(), false);
        }
        av_packet_unref(packet.get());
    }
    if (vdec) {
        // A null packet puts the decoder into draining mode, so drain collects the frames it still
        // held back at the end of the file.
        avcodec_send_packet(vdec.get(), nullptr);
        drain(vdec.get(), true);
    }
    if (adec) {
        avcodec_send_packet(adec.get(), nullptr);
        drain(adec.get(), false);
    }
    return probe;
}

double meanAbsDiff(const QImage &a, const QImage &b)
{
    // Images of different size count as 255, the largest possible per-channel difference.
    if (a.size() != b.size())
        return 255.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        // The fourth byte of each pixel is skipped, leaving three summed bytes per pixel to match
        // the divisor: a 2x1 pair differing by 30 in one channel of one pixel gives 30/6 = 5.
        for (int i = 0; i < x.width() * 4; ++i)
            if (i % 4 != 3)
                sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}
