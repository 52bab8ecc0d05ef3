/*
 * Wraps each FFmpeg object type in a std::unique_ptr whose deleter calls the matching free
 * function, so objects are released on every return path.
 */
#pragma once

/** @brief Owners for FFmpeg objects, so every exit path releases them. */

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace media {

struct InputFormatDeleter
{
    // avformat_close_input both closes the demuxer's input and frees the context.
    void operator()(AVFormatContext *ctx) const { avformat_close_input(&ctx); }
};
/** Closes the file (when the muxer opened one) before freeing the context. */
struct OutputFormatDeleter
{
    void operator()(AVFormatContext *ctx) const
    {
        // Formats flagged AVFMT_NOFILE do their own I/O, so pb is closed only for the others;
        // avio_closep nulls pb, so a file the writer already closed is not closed a second time.
        if (ctx && ctx->pb && ctx->oformat && !(ctx->oformat->flags & AVFMT_NOFILE))
            avio_closep(&ctx->pb);
        avformat_free_context(ctx);
    }
};
struct CodecContextDeleter
{
    void operator()(AVCodecContext *ctx) const { avcodec_free_context(&ctx); }
};
struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketDeleter
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct SwrDeleter
{
    void operator()(SwrContext *ctx) const { swr_free(&ctx); }
};
struct SwsDeleter
{
    // sws_freeContext and av_audio_fifo_free take the pointer itself; the other free functions
    // take its address and null only the deleter's own copy.
    void operator()(SwsContext *ctx) const { sws_freeContext(ctx); }
};
struct AudioFifoDeleter
{
    void operator()(AVAudioFifo *fifo) const { av_audio_fifo_free(fifo); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

} // namespace media
