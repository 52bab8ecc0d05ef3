/*
 * Drives FFmpeg's send/receive loops for decoding and encoding under a single error policy.
 * decodeStream reads packets from a demuxer, passes those of one stream to decodePacket, and
 * finally sends a null packet to drain the decoder. decodePacket counts the complaints isDamage
 * classes as damaged input in DecodeStats and keeps going; other negative codes end the loop.
 * encodeFrame runs the same loop for an encoder, and writeFifo turns a short audio FIFO write into
 * an error.
 */
#include "common/media/MediaCodec.h"

namespace media {

// Only negative codes qualify: AVERROR_INVALIDDATA, for example, passes every test and counts as
// damage, while AVERROR(EAGAIN) and AVERROR_EOF are flow signals.
bool isDamage(int code)
{
    // Memory, a wrong call or a missing feature of our own build are faults;
    // everything else a decoder reports comes from the bytes it was given.
    return code < 0 && code != AVERROR(ENOMEM) && code != AVERROR(EINVAL) && code != AVERROR_EOF &&
           code != AVERROR(EAGAIN) && code != AVERROR_BUG && code != AVERROR_BUG2;
}

int decodePacket(AVCodecContext *decoder, const AVPacket *packet, AVFrame *frame, const FrameSink &sink,
                 DecodeStats *stats)
{
    int rc = avcodec_send_packet(decoder, packet);
    // EAGAIN and EOF on sending are not errors here, because the receive loop below still empties
    // what the decoder holds.
    if (rc < 0 && rc != AVERROR_EOF && rc != AVERROR(EAGAIN)) {
        if (!isDamage(rc))
            return rc;
        if (stats)
            ++stats->damagedPackets;
        // When draining (null packet), damage reported on sending still falls through so that the
        // frames already held are received.
        if (packet)
            return 0; // what the decoder holds comes out with the next packet
    }
    // A decoder gives EAGAIN after reporting damage; the bound only guards
    // against one that keeps repeating the same complaint.
    for (int damaged = 0; damaged < 64;) {
        rc = avcodec_receive_frame(decoder, frame);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0) {
            if (!isDamage(rc))
                return rc;
            if (stats)
                ++stats->damagedPackets;
            ++damaged;
            continue;
        }
        if (stats)
            ++stats->frames;
        // A non-zero sink result ends decoding and is returned as it is: negative means an error,
        // positive (such as 1) means the caller has enough.
        const int taken = sink(frame);
        // The frame is unreferenced after every sink call, so a sink that keeps the data must take
        // its own reference.
        av_frame_unref(frame);
        if (taken != 0)
            return taken;
    }
    // Reached only after 64 damage reports while receiving, which counts as done rather than as an
    // error.
    return 0;
}

int decodeStream(AVFormatContext *input, int streamIndex, AVCodecContext *decoder, const FrameSink &sink,
                 DecodeStats *stats, int *readError)
{
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return AVERROR(ENOMEM);
    if (readError)
        *readError = 0;
    for (;;) {
        const int read = av_read_frame(input, packet.get());
        if (read < 0) {
            // An error other than EOF is recorded, but like EOF it only ends reading; draining
            // still follows.
            if (read != AVERROR_EOF && readError)
                *readError = read;
            break;
        }
        int rc = 0;
        if (packet->stream_index == streamIndex)
            rc = decodePacket(decoder, packet.get(), frame.get(), sink, stats);
        // Every packet, of any stream, is unreferenced before the next read reuses it.
        av_packet_unref(packet.get());
        // A positive sink result stops reading and returns 0 without draining the decoder.
        if (rc != 0)
            return rc < 0 ? rc : 0;
    }
    const int rc = decodePacket(decoder, nullptr, frame.get(), sink, stats);
    return rc < 0 ? rc : 0;
}

int encodeFrame(AVCodecContext *encoder, const AVFrame *frame, AVPacket *packet, const PacketSink &sink)
{
    int rc = avcodec_send_frame(encoder, frame);
    // EOF on sending means the encoder was already flushed, so nothing is left to receive.
    if (rc == AVERROR_EOF)
        return 0;
    if (rc < 0)
        return rc;
    for (;;) {
        rc = avcodec_receive_packet(encoder, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return rc;
        // A positive sink result does not stop the loop; only a negative one does.
        rc = sink(packet);
        av_packet_unref(packet);
        if (rc < 0)
            return rc;
    }
}

int writeFifo(AVAudioFifo *fifo, void *const *data, int samples)
{
    if (samples <= 0)
        return 0;
    const int written = av_audio_fifo_write(fifo, const_cast<void **>(data), samples);
    if (written < 0)
        return written;
    // For example, asking for 1024 samples and getting 512 written gives AVERROR(ENOMEM).
    return written < samples ? AVERROR(ENOMEM) : 0;
}

} // namespace media
