/*
 * Turns one menu request into a DVD program stream. pageFrame puts the page picture on black and
 * draws the texts, and StillWriter converts that to YUV and encodes one closed GOP of it a single
 * time. StillWriter then writes that GOP again as often as the page's length needs, with shifted
 * time stamps and a patched GOP time code on each copy, encoding AC-3 sound up to the end of every
 * copy so the muxer gets both streams in step. loadMusic prepares the capped, faded stereo samples
 * that fillMusic copies into the sound frames, and encode turns the writer's thrown failures into
 * an error text.
 */
#include "lumevora/menus/MenuVideo.h"

#include <vector>

#include <QFile>

#include "common/encoder/MpegTimecode.h"
#include "common/media/DvdVideo.h"
#include "common/media/MediaCodec.h"
#include "common/media/MediaError.h"
#include "common/media/MediaOwners.h"
#include "common/media/PcmDecoder.h"
#include "lumevora/menus/MenuText.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

namespace MenuVideo {

namespace {

// Bits per second given to addAc3 for the menu's AC-3 track.
constexpr int SoundBitRate = 192000;

using media::check;
using media::need;

// The frame the viewer sees: the page on black with the menu texts.
QImage pageFrame(const Request &request)
{
    // RGB32 rows are native QRgb words, the layout that yuvPicture later hands to swscale as
    // AV_PIX_FMT_RGB32.
    QImage frame(MenuGeometry::frameSize(request.standard), QImage::Format_RGB32);
    frame.fill(Qt::black);
    // A null page leaves the frame black; a page of another size is clipped row by row to the
    // smaller extent, so a 720 x 576 page on a 720 x 480 frame gives its top 480 rows, and a
    // smaller page leaves black margins.
    if (!request.page.isNull()) {
        const QImage page = request.page.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < qMin(page.height(), frame.height()); ++y)
            std::copy_n(reinterpret_cast<const QRgb *>(page.constScanLine(y)),
                        qMin(page.width(), frame.width()), reinterpret_cast<QRgb *>(frame.scanLine(y)));
    }
    // Drawn after the page copy so the texts lie on top of it.
    MenuText::draw(&frame, request.style, request.standard);
    return frame;
}

// Holds the muxer, both encoder contexts and the sound position for a single run() call; it keeps
// only a reference to the request, so the request must outlive it.
class StillWriter
{
public:
    explicit StillWriter(const Request &request) : m_request(request) {}

    void run()
    {
        const bool ntsc = m_request.standard == VideoStandard::Ntsc;
        // aspectCode 3 picks the 16:9 settings, any other code 4:3.
        const media::dvd::VideoSettings disc = media::dvd::discVideo(ntsc, m_request.aspectCode == 3);
        m_rate = disc.rate;
        openOutput(disc);
        // Read after openOutput, because the GOP length is whatever the opened encoder context
        // holds.
        const int gop = m_video->gop_size;
        // A silent page is one GOP, or copies of it: the menu holds its still.
        // With music the page lasts as long as the music; the GOPs round it up
        // and the few pictures past the music's end have silence.
        const int64_t frames = m_request.music
                                   ? av_rescale_q(int64_t(m_request.music->size() / 4),
                                                  AVRational{1, media::dvd::SampleRate}, av_inv_q(m_rate)) +
                                         1
                                   : int64_t(qMax(1, m_request.stillGops)) * gop;
        // Ceiling division with at least one GOP: with 25 pictures a second, 10 s of music rounds
        // to 250 pictures, plus one is 251, and a 15-picture GOP gives (251 + 14) / 15 = 17 GOPs,
        // so 255 pictures.
        const int64_t gops = qMax<int64_t>(1, (frames + gop - 1) / gop);

        // One GOP of the still, encoded once.
        media::FramePtr picture = yuvPicture(disc);
        std::vector<media::PacketPtr> encoded;
        media::PacketPtr packet(need(av_packet_alloc(), "out of memory"));
        // The same packet is reused for every receive, so each one is cloned before it is kept; a
        // failed clone returns ENOMEM, and encodeFrame's check then reports it.
        const auto keep = [&encoded](AVPacket *p) {
            AVPacket *copy = av_packet_clone(p);
            if (!copy)
                return AVERROR(ENOMEM);
            encoded.emplace_back(copy);
            return 0;
        };
        // The same picture is fed gop times with pts 0 to gop - 1; av_frame_make_writable copies
        // the buffer, keeping its content, if the encoder still holds a reference to it.
        for (int i = 0; i < gop; ++i) {
            check(av_frame_make_writable(picture.get()), "out of memory");
            picture->pts = i;
            check(media::encodeFrame(m_video.get(), picture.get(), packet.get(), keep),
                  "cannot encode the menu");
        }
        // The null frame flushes the encoder; without B-pictures each picture yields one packet,
        // so any other count means the GOP cannot be copied as is.
        check(media::encodeFrame(m_video.get(), nullptr, packet.get(), keep), "cannot encode the menu");
        if (encoded.size() != size_t(gop))
            throw media::Failure{
                QStringLiteral("the encoder gave %1 pictures for %2").arg(encoded.size()).arg(gop)};

        // The rest of the page: copies of that GOP, its sound beside it.
        for (int64_t g = 0; g < gops; ++g) {
            // The picture index where copy g starts, added to the kept time stamps.
            const int64_t first = g * gop;
            for (size_t i = 0; i < encoded.size(); ++i) {
                // Made writable because the first packet's time code is rewritten in place, and
                // the kept packet must stay unchanged for the next copies.
                media::PacketPtr copy(need(av_packet_clone(encoded[i].get()), "out of memory"));
                check(av_packet_make_writable(copy.get()), "out of memory");
                copy->pts = encoded[i]->pts + first;
                copy->dts = encoded[i]->dts + first;
                // The first packet carries the GOP header, whose time code must show where this
                // copy starts.
                if (i == 0)
                    mcl::patchGopTimecode(copy->data, copy->size, first, m_rate);
                write(copy.get(), m_video.get(), m_videoStream);
            }
            // The sound is encoded up to the end of this copy, in samples: at 25 pictures and
            // 48000 samples a second, copy 0 of a 15-picture GOP ends at 28800 samples.
            writeSoundUntil(
                av_rescale_q(first + gop, av_inv_q(m_rate), AVRational{1, media::dvd::SampleRate}));
        }
        // Flushes the AC-3 encoder so its last buffered samples are written before the trailer.
        check(media::encodeFrame(m_audio.get(), nullptr, packet.get(),
                                 [this](AVPacket *p) { return writeRaw(p, m_audio.get(), m_audioStream); }),
              "cannot encode the menu sound");
        check(av_write_trailer(m_out.get()), "cannot finish the menu video");
        // Closing can fail while buffered data is flushed, so its result is checked too.
        check(avio_closep(&m_out->pb), "cannot close the menu video");
    }

private:
    // The streams must exist before avformat_write_header, and the file is opened only after both
    // encoders are set up.
    void openOutput(const media::dvd::VideoSettings &disc)
    {
        const QByteArray path = m_request.output.toUtf8();
        check(media::dvd::makeMuxer(m_out, path, false), "cannot set up the menu video");

        const AVCodec *mpeg2 = need(avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO), "no MPEG-2 encoder");
        m_video.reset(need(avcodec_alloc_context3(mpeg2), "out of memory"));
        AVCodecContext *v = m_video.get();
        media::dvd::applyVideoSettings(v, disc);
        // Closed GOPs of I and P pictures at fixed places: each GOP decodes on
        // its own, so its copies play like freshly encoded ones.
        v->max_b_frames = 0;
        v->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        AVDictionary *options = nullptr;
        // A huge scene-change threshold stops the encoder from inserting I-pictures of its own, so
        // I-pictures appear only at the GOP starts.
        av_dict_set(&options, "sc_threshold", "1000000000", 0);
        const int opened = avcodec_open2(v, mpeg2, &options);
        // The options are freed before the check, so a throw leaves no dictionary behind.
        av_dict_free(&options);
        check(opened, "cannot open the MPEG-2 encoder");
        m_videoStream = need(avformat_new_stream(m_out.get(), nullptr), "out of memory");
        check(avcodec_parameters_from_context(m_videoStream->codecpar, v), "bad video parameters");
        // The muxer may pick another time base when the header is written; writeRaw rescales every
        // packet to whatever the stream ends up with.
        m_videoStream->time_base = v->time_base;
        m_videoStream->sample_aspect_ratio = v->sample_aspect_ratio;
        check(media::dvd::copyCodedSideData(v, m_videoStream), "out of memory");

        check(media::dvd::addAc3(m_out.get(), SoundBitRate, m_audio, &m_audioStream),
              "cannot open the AC-3 encoder");

        check(avio_open(&m_out->pb, path.constData(), AVIO_FLAG_WRITE), "cannot create the menu video");
        check(avformat_write_header(m_out.get(), nullptr), "cannot write the menu video");
    }

    media::FramePtr yuvPicture(const media::dvd::VideoSettings &disc)
    {
        const QImage image = pageFrame(m_request);
        media::FramePtr frame(need(av_frame_alloc(), "out of memory"));
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = disc.width;
        frame->height = disc.height;
        check(av_frame_get_buffer(frame.get(), 0), "out of memory");
        // Both name the same native-endian 0xffRRGGBB words.
        media::SwsPtr sws(
            need(sws_getContext(image.width(), image.height(), AV_PIX_FMT_RGB32, disc.width, disc.height,
                                AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr),
                 "cannot convert the menu picture"));
        // RGB32 is one packed plane, so the other plane pointers and strides stay empty.
        const uint8_t *const planes[4] = {image.constBits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        // Scales the composed frame to the disc's picture size while converting it to YUV 4:2:0.
        sws_scale(sws.get(), planes, strides, 0, image.height(), frame->data, frame->linesize);
        return frame;
    }

    // Encodes whole frames of frame_size samples until m_samples reaches @p samples, so it can
    // pass the target by up to one frame; the next call starts from there.
    void writeSoundUntil(int64_t samples)
    {
        AVCodecContext *a = m_audio.get();
        while (m_samples < samples) {
            media::FramePtr frame(need(av_frame_alloc(), "out of memory"));
            frame->nb_samples = a->frame_size;
            frame->format = a->sample_fmt;
            frame->sample_rate = a->sample_rate;
            check(av_channel_layout_copy(&frame->ch_layout, &a->ch_layout), "channel layout");
            check(av_frame_get_buffer(frame.get(), 0), "out of memory");
            // Silence first, so samples past the music's end, or a format that fillMusic skips,
            // stay silent.
            av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, a->ch_layout.nb_channels,
                                   a->sample_fmt);
            fillMusic(frame.get());
            frame->pts = m_samples;
            m_samples += frame->nb_samples;
            // Allocated on first use and reused for every sound frame.
            if (!m_audioPacket)
                m_audioPacket.reset(need(av_packet_alloc(), "out of memory"));
            check(
                media::encodeFrame(a, frame.get(), m_audioPacket.get(),
                                   [this](AVPacket *p) { return writeRaw(p, m_audio.get(), m_audioStream); }),
                "cannot encode the menu sound");
        }
    }

    // Copies the music's samples that fall into @p frame (planar float stereo).
    void fillMusic(AVFrame *frame)
    {
        // Any other sample format or channel count leaves the frame silent.
        if (!m_request.music || frame->format != AV_SAMPLE_FMT_FLTP || frame->ch_layout.nb_channels != 2)
            return;
        const int64_t total = m_request.music->size() / 4;
        const auto *samples = reinterpret_cast<const int16_t *>(m_request.music->constData());
        auto *left = reinterpret_cast<float *>(frame->extended_data[0]);
        auto *right = reinterpret_cast<float *>(frame->extended_data[1]);
        // Called before the frame is counted: m_samples is its first sample.
        for (int i = 0; i < frame->nb_samples && m_samples + i < total; ++i) {
            const int64_t at = m_samples + i;
            // Samples are interleaved left then right; dividing by 32768 maps them into [-1, 1),
            // so 16384 becomes 0.5.
            left[i] = samples[2 * at] / 32768.0f;
            right[i] = samples[2 * at + 1] / 32768.0f;
        }
    }

    // Throws on failure; writeRaw returns the code instead, for use inside encodeFrame's
    // callbacks.
    void write(AVPacket *packet, AVCodecContext *enc, AVStream *stream)
    {
        check(writeRaw(packet, enc, stream), "cannot write the menu video");
    }

    int writeRaw(AVPacket *packet, AVCodecContext *enc, AVStream *stream)
    {
        // Packets carry the encoder's time base, and the copies' shifted stamps are in that base
        // as well.
        av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // av_interleaved_write_frame takes over the packet's data and leaves the packet blank.
        return av_interleaved_write_frame(m_out.get(), packet);
    }

    const Request &m_request;
    AVRational m_rate{25, 1};
    media::OutputFormatPtr m_out;
    media::CodecContextPtr m_video;
    media::CodecContextPtr m_audio;
    AVStream *m_videoStream = nullptr; // owned by m_out
    AVStream *m_audioStream = nullptr; // owned by m_out
    media::PacketPtr m_audioPacket;
    // Samples already sent to the AC-3 encoder, which is also the pts of the next sound frame.
    int64_t m_samples = 0;
};

} // namespace

// Cuts the decoded PCM to whole 4-byte stereo frames and at most MaxMusicSeconds, then applies
// linear fades at both ends.
QByteArray loadMusic(const QString &file, QString *error)
{
    QByteArray pcm = media::PcmDecoder::decodeAll(file, media::dvd::SampleRate);
    const qsizetype frames =
        qMin<qsizetype>(pcm.size() / 4, qsizetype(MaxMusicSeconds) * media::dvd::SampleRate);
    pcm.truncate(frames * 4);
    // A failed or empty decode gives zero frames and an empty result.
    if (frames == 0) {
        if (error)
            *error = QStringLiteral("The menu music %1 cannot be read.").arg(file);
        return QByteArray();
    }
    auto *samples = reinterpret_cast<int16_t *>(pcm.data());
    // Each fade is capped at half the frames so the two never cross; at 48000 samples a second
    // FadeInMs gives 24000 samples, and sample 12000 gets gain 0.5.
    const qsizetype in = qMin<qsizetype>(frames / 2, qsizetype(FadeInMs) * media::dvd::SampleRate / 1000);
    const qsizetype out = qMin<qsizetype>(frames / 2, qsizetype(FadeOutMs) * media::dvd::SampleRate / 1000);
    for (qsizetype i = 0; i < frames; ++i) {
        double gain = 1.0;
        if (i < in)
            gain = double(i) / in;
        // The last sample gets gain 0, and the smaller of the two gains wins where the fades meet;
        // with one frame, in and out are 0 and neither branch divides.
        if (frames - 1 - i < out)
            gain = qMin(gain, double(frames - 1 - i) / out);
        // Samples at full gain are left untouched, and the cast to int16_t truncates toward zero.
        if (gain < 1.0) {
            samples[2 * i] = int16_t(samples[2 * i] * gain);
            samples[2 * i + 1] = int16_t(samples[2 * i + 1] * gain);
        }
    }
    return pcm;
}

double pageSeconds(const std::shared_ptr<const QByteArray> &music)
{
    // Counts whole stereo frames, the same count that run() uses for the page's length.
    return music ? double(music->size() / 4) / media::dvd::SampleRate : StillSeconds;
}

bool encode(const Request &request, QString *error)
{
    bool ok = false;
    // The writer is destroyed during unwinding, before the catch runs; only Failure and bad_alloc
    // become an error text.
    try {
        StillWriter writer(request);
        writer.run();
        ok = true;
    } catch (const media::Failure &e) {
        if (error)
            *error = e.text;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("out of memory");
    }
    // The output is removed on any failure, whether or not anything was written.
    if (!ok)
        QFile::remove(request.output);
    return ok;
}

} // namespace MenuVideo
