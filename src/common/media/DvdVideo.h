#pragma once

#include <cstdint>

#include <QByteArray>

#include "common/media/MediaOwners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

/**
 * @brief The MPEG-2 video settings of a DVD (and of the (S)VCD kinds that
 * share the GOP rule and the aspect arithmetic), in one place for the
 * encoder library and Lumevora's conversion.
 */
namespace media::dvd {

constexpr int Width = 720;
constexpr int VbvBufferBits = 224 * 1024 * 8; ///< 1835008 bits
constexpr int64_t MuxRate = 10080000;         ///< bit/s of the "dvd" muxer
constexpr int PacketSize = 2048;
constexpr int MaxDelayUs = 700000; ///< keeps the packs within what players buffer
constexpr int SampleRate = 48000;

/** 720x480 at 30000/1001 for NTSC, 720x576 at 25 otherwise. */
int height(bool ntsc);
AVRational frameRate(bool ntsc);
/** 18 pictures above 26 frames per second, 15 below. */
int gopSize(AVRational rate);
/** The pixel shape that shows @p width x @p height at @p display. */
AVRational sampleAspect(AVRational display, int width, int height);

struct VideoSettings
{
    int width = Width;
    int height = 576;
    AVRational rate{25, 1};
    AVRational sampleAspect{16, 15};
    int64_t bitRate = 6000000;
    int64_t maxRate = 9000000;
    int64_t minRate = 0;
    int bufferBits = VbvBufferBits;
};

/** The disc's settings for a conversion: 6000k, at most 9000k. */
VideoSettings discVideo(bool ntsc, bool wide);

/** Sets size, YUV 4:2:0, time base, rate, pixel shape, GOP and rate control. */
void applyVideoSettings(AVCodecContext *encoder, const VideoSettings &settings);

/** How much work the encoder spends on each picture. */
enum class Quality {
    Fast, ///< one pass with the settings that cost little time
    Best, ///< two passes: the first measures every picture, the second spends the bits where they show most
};

/**
 * @brief Adds the encoder options of @p quality to @p options (for
 * avcodec_open2; the caller frees the dictionary).
 *
 * Chosen by measurement at the disc's rates: trellis quantisation, the
 * intra VLC table and a lower lambda floor, so that rate control may spend
 * the bits it is given on easy pictures; rate-distortion macroblock decisions
 * and SATD motion comparisons for Best. The quantiser stays linear.
 * GOPs are closed. @p bPictures adds two B pictures between reference
 * pictures (where pictures predict well, see picturesPredictWell).
 */
void addEncoderOptions(AVDictionary **options, Quality quality, bool bPictures);

/** P pictures of which more than this share of macroblocks is coded on its
 *  own (not predicted) show grain that changes every picture. */
constexpr int GrainIntraPercent = 10;

/**
 * @brief Whether pictures predict each other well enough for B pictures to
 * pay, from the pass log (the encoder's first-pass statistics) of a few
 * pictures encoded as I and P pictures at @p width x @p height.
 *
 * B pictures are quantised more coarsely than the pictures they are
 * predicted from: on grain that changes every picture nothing predicts,
 * and they cost 0.2 dB there; on moving pictures they gain 0.8-1.2 dB.
 * True when the log holds no P picture.
 */
bool picturesPredictWell(const QByteArray &passLog, int width, int height);

/**
 * @brief Adds only the options that cost no encoding time (the intra VLC
 * table) to @p options: for the slideshow encoder, whose speed counts and
 * whose held stills are GOPs of I and P pictures. Trellis quantisation and
 * the lower lambda floor each slowed a slideshow by more than half.
 */
void addFreeEncoderOptions(AVDictionary **options);

/** Makes in @p out the "dvd" program stream muxer for @p path, with the disc's
 *  pack size, delay and mux rate, or the null muxer when @p writesNothing (a
 *  pass that only measures); a negative AVERROR on failure. */
int makeMuxer(OutputFormatPtr &out, const QByteArray &path, bool writesNothing);

/** Opens in @p encoder the disc's sound encoder, AC-3 48 kHz at @p bitRate
 *  with @p channels channels (1, 2 or 6 for 5.1), and adds its stream to
 *  @p out (*@p stream); a negative AVERROR on failure. */
int addAc3(AVFormatContext *out, int64_t bitRate, CodecContextPtr &encoder, AVStream **stream,
           int channels = 2);

/** A title carries at most this many sound streams. */
constexpr int MaxSoundStreams = 8;
/** What a title's picture and sound may take together, in bit/s: what every player reads. */
constexpr int64_t MaxStreamsRate = 9800000;

/** The channels a disc's sound keeps of a source sound with @p channels:
 *  mono stays mono, stereo stereo, more becomes 5.1 (6); 0 (unknown) gives stereo. */
int discChannels(int channels);
/** The AC-3 rate in kb/s of a sound of @p discChannels channels in a title
 *  of @p streams sound streams: 448 for 5.1 and for a title's only stereo
 *  sound, 224 for one stereo sound among several, 192 for mono. */
int soundKbps(int discChannels, int streams);

/** Copies the encoder's side data (the VBV figures the program stream muxer
 *  sizes its buffers from) onto @p stream; a negative AVERROR on failure. */
int copyCodedSideData(const AVCodecContext *encoder, AVStream *stream);

} // namespace media::dvd
