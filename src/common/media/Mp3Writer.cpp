/*
 * Encodes stereo audio supplied by a caller's fill callback into an MP3 file. writeStereoMp3 sets
 * up the muxer, encoder and stream inside one immediately invoked lambda, so every failing step
 * returns false through failed. The frame is refilled and passed to encodeFrame in fixed steps;
 * then the encoder is flushed and the trailer written. On any failure the output context is
 * released first and the partial file is removed.
 */
#include "common/media/Mp3Writer.h"

#include <QFile>

#include "common/media/MediaCodec.h"
#include "common/media/MediaError.h"
#include "common/media/MediaOwners.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace media {

namespace {

AVSampleFormat pickFormat(const AVCodec *codec, const std::vector<AVSampleFormat> &wanted)
{
    // With no wishes, the coder's first listed format is used, or planar 16-bit when the coder
    // lists none.
    if (wanted.empty())
        return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16P;
    for (AVSampleFormat w : wanted)
        for (const AVSampleFormat *f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == w)
                return w;
    // When no wish is listed (or the codec lists nothing), the last wish is returned anyway and
    // avcodec_open2 decides whether it is accepted.
    return wanted.back();
}

} // namespace

bool writeStereoMp3(const QString &path, const Mp3Request &request, const SampleFill &fill, QString *error)
{
    auto failed = [&](const char *what, int code) {
        if (error)
            *error = QString::fromLatin1(what) + QStringLiteral(": ") + errorText(code);
        return false;
    };
    OutputFormatPtr out;
    const bool ok = [&] {
        const AVCodec *codec = avcodec_find_encoder_by_name("libmp3lame");
        // libmp3lame is tried by name first; otherwise any encoder registered for MP3 is used.
        if (!codec)
            codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
        if (!codec)
            return failed("No MP3 encoder", AVERROR_ENCODER_NOT_FOUND);
        AVFormatContext *raw = nullptr;
        const QByteArray file = path.toUtf8();
        int ret = avformat_alloc_output_context2(&raw, nullptr, "mp3", file.constData());
        if (ret < 0 || !raw)
            return failed("Cannot set up the MP3 file", ret < 0 ? ret : AVERROR(ENOMEM));
        // Owned from here, so every later failure frees the context and closes a file opened by
        // avio_open.
        out.reset(raw);
        CodecContextPtr enc(avcodec_alloc_context3(codec));
        if (!enc)
            return failed("Out of memory", AVERROR(ENOMEM));
        enc->sample_rate = request.sampleRate;
        enc->bit_rate = request.bitRate;
        av_channel_layout_default(&enc->ch_layout, 2);
        enc->sample_fmt = pickFormat(codec, request.formats);
        // Timestamps count samples: at 44100 Hz, pts 1152 stands for 1152/44100 of a second.
        enc->time_base = AVRational{1, enc->sample_rate};
        if ((ret = avcodec_open2(enc.get(), codec, nullptr)) < 0)
            return failed("Cannot open the MP3 encoder", ret);
        AVStream *stream = avformat_new_stream(out.get(), nullptr);
        if (!stream)
            return failed("Out of memory", AVERROR(ENOMEM));
        if ((ret = avcodec_parameters_from_context(stream->codecpar, enc.get())) < 0)
            return failed("Cannot set up the MP3 file", ret);
        stream->time_base = enc->time_base;
        if ((ret = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE)) < 0)
            return failed("Cannot create the MP3 file", ret);
        if ((ret = avformat_write_header(out.get(), nullptr)) < 0)
            return failed("Cannot write the MP3 file", ret);

        FramePtr frame(av_frame_alloc());
        PacketPtr packet(av_packet_alloc());
        if (!frame || !packet)
            return failed("Out of memory", AVERROR(ENOMEM));
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        // frame_size is the coder's fixed number of samples per frame; 1152 is used when the coder
        // reports none.
        frame->nb_samples = enc->frame_size > 0 ? enc->frame_size : 1152;
        if ((ret = av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout)) < 0 ||
            (ret = av_frame_get_buffer(frame.get(), 0)) < 0)
            return failed("Out of memory", ret);
        const PacketSink write = [&](AVPacket *p) {
            // avformat_write_header may change stream->time_base, so each packet is rescaled from
            // the encoder's base before it is written.
            av_packet_rescale_ts(p, enc->time_base, stream->time_base);
            p->stream_index = stream->index;
            return av_interleaved_write_frame(out.get(), p);
        };
        // Whole frames only: with 3000 samples and 1152 per frame, pos runs 0, 1152 and 2304, so
        // 3456 samples are written and the tail of the last frame holds whatever fill puts there.
        for (int64_t pos = 0; pos < request.samples; pos += frame->nb_samples) {
            // The encoder may still reference the previous buffer; making the frame writable gives
            // fill a buffer that only this frame uses.
            if ((ret = av_frame_make_writable(frame.get())) < 0)
                return failed("Out of memory", ret);
            fill(frame.get(), pos);
            frame->pts = pos;
            if ((ret = encodeFrame(enc.get(), frame.get(), packet.get(), write)) < 0)
                return failed("MP3 encoding failed", ret);
        }
        // A null frame flushes the encoder so the packets it still holds are written.
        if ((ret = encodeFrame(enc.get(), nullptr, packet.get(), write)) < 0)
            return failed("MP3 encoding failed", ret);
        if ((ret = av_write_trailer(out.get())) < 0)
            return failed("Cannot finish the MP3 file", ret);
        // Closing here reports a failing final write; avio_closep leaves pb null, so the deleter
        // does not close it again.
        if ((ret = avio_closep(&out->pb)) < 0)
            return failed("Cannot write the MP3 file", ret);
        return true;
    }();
    if (!ok) {
        out.reset(); // closes the file before it goes
        QFile::remove(path);
    }
    return ok;
}

} // namespace media
