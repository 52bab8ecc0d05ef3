#pragma once

#include <functional>

#include <QString>

#include "common/media/MediaOwners.h"

/**
 * @brief The decode and encode loops with one error policy.
 *
 * Decoding: a damaged packet (the decoder refuses its data) costs what it
 * held and is counted; running out of memory or a misuse of the decoder is a
 * real error and ends the loop. Encoding: every error is real. Callbacks
 * return an AVERROR code (0 to go on); a negative one ends the loop and is
 * returned.
 */
namespace media {

struct DecodeStats
{
    int damagedPackets = 0; ///< packets the decoder refused as damaged, skipped
    int frames = 0;         ///< frames handed on
};

/** Receives a decoded frame (the frame is unreferenced after the call). */
using FrameSink = std::function<int(AVFrame *frame)>;
/** Receives an encoded packet; the callee may take its reference. */
using PacketSink = std::function<int(AVPacket *packet)>;

/** True for the decoder results that mean damaged input rather than a fault. */
bool isDamage(int code);

/**
 * @brief Sends @p packet (nullptr: end of stream, drains the decoder) to
 * @p decoder and hands every frame it gives to @p sink.
 *
 * Uses @p frame as the receiving frame. Returns 0 (also after skipped
 * damage and at the decoder's end) or the first real error.
 */
int decodePacket(AVCodecContext *decoder, const AVPacket *packet, AVFrame *frame, const FrameSink &sink,
                 DecodeStats *stats = nullptr);

/**
 * @brief Reads @p input and decodes stream @p streamIndex until @p sink
 * returns 1 (enough) or the input ends, then drains the decoder.
 *
 * A read error other than the end of the file ends the input like its end
 * would; @p readError (when given) receives that error code. Returns 0 or
 * the first real error.
 */
int decodeStream(AVFormatContext *input, int streamIndex, AVCodecContext *decoder, const FrameSink &sink,
                 DecodeStats *stats = nullptr, int *readError = nullptr);

/**
 * @brief Sends @p frame (nullptr: flush) to @p encoder and hands every
 * packet it gives to @p sink, reusing @p packet.
 *
 * Returns 0 or the first error (an encoder already flushed counts as done).
 */
int encodeFrame(AVCodecContext *encoder, const AVFrame *frame, AVPacket *packet, const PacketSink &sink);

/** Writes @p samples samples to @p fifo; AVERROR(ENOMEM) when it took fewer. */
int writeFifo(AVAudioFifo *fifo, void *const *data, int samples);

} // namespace media
