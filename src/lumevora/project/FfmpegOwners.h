/*
 * Wraps FFmpeg objects in std::unique_ptr with deleters that call the matching FFmpeg close or
 * free function, so each demuxer, muxer, codec context, frame, packet, scaler, resampler and audio
 * FIFO is released exactly once when its owner goes out of scope. Two helpers turn an AVERROR code
 * into text and open an input with its stream information read, handing back an owner that is null
 * on failure.
 */
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

/** @brief std::unique_ptr owners for the FFmpeg objects Lumevora uses. */
namespace Ff {

struct InputCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct OutputCloser
{
    // Closes the I/O context only when the muxer uses one of its own (no AVFMT_NOFILE) and it was
    // opened; avformat_free_context() alone leaves pb open.
    void operator()(AVFormatContext *c) const
    {
        if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwsFreer
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
struct SwrFreer
{
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct FifoFreer
{
    void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Sws = std::unique_ptr<SwsContext, SwsFreer>;
using Swr = std::unique_ptr<SwrContext, SwrFreer>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoFreer>;

/** FFmpeg's text for an AVERROR code. */
inline QString errorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

/** Opens @p fileName and reads its stream information; null with @p error set on failure. */
inline Input openInput(const QString &fileName, QString *error)
{
    AVFormatContext *raw = nullptr;
    const QByteArray path = fileName.toUtf8();
    // On failure avformat_open_input() frees what it allocated and leaves raw null, so nothing is
    // wrapped.
    int rc = avformat_open_input(&raw, path.constData(), nullptr, nullptr);
    if (rc < 0) {
        if (error)
            *error = errorText(rc);
        return Input();
    }
    // Owned before the stream probe, so a failure there closes the file when the owner is dropped
    // by returning an empty Input.
    Input input(raw);
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) {
        if (error)
            *error = errorText(rc);
        return Input();
    }
    return input;
}

} // namespace Ff
