#pragma once

/** @brief The H.264 (MP4) output of the encoder library (internal). */

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace mcl::h264 {

/** The x264 preset and rate factor of every H.264 output: fast, and close to
 *  what viewers take for the original. */
constexpr const char *Preset = "veryfast";
constexpr int RateFactor = 20;

/** libx264, or null when FFmpeg was built without it. */
const AVCodec *findEncoder();

/** Sets the picture (size, rate, time base and pixel shape are set by the
 *  caller), colour tags and x264 options of an H.264 output. */
void configure(AVCodecContext *encoder, AVDictionary **options);

/**
 * @brief Writes repeats of the last encoded picture as tiny pictures of their
 * own, so that a held still costs a few bytes and no encoding per frame.
 *
 * Every repeat is a P picture whose macroblocks are all skipped: the decoder
 * shows the picture it refers to unchanged. It refers to the picture before
 * it: the first repeat to the encoder's last picture in display order (picked
 * by a reference list change, as the encoder's B pictures may have been
 * decoded after it), every later one to the previous repeat. Repeats use a
 * picture parameter set of their own with CAVLC, added to the stream's
 * headers, which makes the skipped macroblocks a single run.
 *
 * Repeats follow an encoder that has been drained; the next encoder starts
 * with an IDR picture, which ends the repeats' references. Packets and
 * headers are Annex B, as libx264 writes them.
 */
class RepeatWriter
{
public:
    /** Reads the encoder's sequence and picture parameter sets; false when
     *  the stream is of a form the repeats cannot follow (then none are made). */
    bool setUp(const uint8_t *extradata, int size);
    bool usable() const { return m_usable; }
    /** The encoder's headers with the repeats' parameter set appended. */
    std::vector<uint8_t> headers(const uint8_t *extradata, int size) const;

    /** A fresh encoder starts (its first picture is an IDR picture). */
    void encoderStarted();
    /** Every packet of the encoder, in the order written. */
    void notePacket(const AVPacket *packet);
    /** True when the last picture in display order is known and a reference. */
    bool canRepeat() const;
    /** The next repeat's packet data (one NAL unit with its start code). */
    std::vector<uint8_t> nextRepeat();

private:
    struct SliceInfo
    {
        int refIdc = 0;
        int frameNum = 0;
        int pocLsb = 0;
    };
    bool parseSlice(const uint8_t *nal, int size, SliceInfo *info) const;

    bool m_usable = false;
    int m_spsId = 0;
    int m_ppsId = 1; ///< the repeats' own
    int m_log2MaxFrameNum = 4;
    int m_pocType = 0;
    int m_log2MaxPocLsb = 4;
    int m_macroblocks = 0;
    std::vector<uint8_t> m_pps; ///< the repeats' parameter set (NAL, no start code)

    // the current encoder's pictures
    bool m_haveLast = false;
    int64_t m_lastPts = 0;
    SliceInfo m_last;          ///< the picture last in display order
    int m_lastRefFrameNum = 0; ///< of the reference picture last in decode order
    // repeats so far after it
    int m_repeats = 0;
    int m_frameNum = 0;
    int m_pocLsb = 0;
};

} // namespace mcl::h264
