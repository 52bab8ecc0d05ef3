/*
 * Opens media files for reading under a local-only policy and reads rotation hints. openLocalInput
 * refuses protocol-style names and names that RegularFile flags as special, limits FFmpeg to the
 * file protocol, then opens and probes the input. openDecoder builds a decoder for one of its
 * streams. Both report failure through an optional text and an optional AVERROR code, and set the
 * code to 0 on success. streamRotation prefers a stream's display matrix over its rotate tag and
 * rounds to quarter turns.
 */
#include "common/media/MediaInput.h"

#include <cmath>

#include <QRegularExpression>

#include "common/media/MediaError.h"
#include "common/platform/RegularFile.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/display.h>
}

namespace media {

namespace {

// Everything FFmpeg may open for this input: the file itself and any file a
// playlist or reference inside it names.
constexpr const char *LocalProtocols = "file";

// Either out-pointer may be null; each one that is given gets set.
void setFailure(QString *error, int *code, int rc, const QString &text)
{
    if (error)
        *error = text;
    if (code)
        *code = rc;
}

} // namespace

bool isProtocolName(const QString &fileName)
{
    // FFmpeg takes the letters before the first ':' as a protocol name (a
    // "subfile," prefix included); a single letter is a drive, as FFmpeg says too.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.,_-]+:"));
    return scheme.match(fileName).hasMatch();
}

InputFormatPtr openLocalInput(const QString &fileName, QString *error, int *code)
{
    if (isProtocolName(fileName)) {
        setFailure(error, code, AVERROR(EINVAL),
                   QStringLiteral("%1 is not a local file: only files on this computer can be opened")
                       .arg(fileName));
        return {};
    }
    if (RegularFile::isSpecial(fileName)) {
        setFailure(error, code, AVERROR(EINVAL), RegularFile::specialText(fileName));
        return {};
    }
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", LocalProtocols, 0);
    AVFormatContext *raw = nullptr;
    const QByteArray path = fileName.toUtf8();
    int rc = avformat_open_input(&raw, path.constData(), nullptr, &options);
    // avformat_open_input consumes the options it recognises; whatever remains is freed here.
    av_dict_free(&options);
    if (rc < 0) {
        setFailure(error, code, rc, errorText(rc));
        return {};
    }
    // Wrapped only after a successful open; from here on every early return closes the input
    // through its owner.
    InputFormatPtr input(raw);
    // Probes the streams so their codec parameters are filled in before any decoder is opened.
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) {
        setFailure(error, code, rc, errorText(rc));
        return {};
    }
    setFailure(nullptr, code, 0, QString());
    return input;
}

CodecContextPtr openDecoder(const AVStream *stream, int threads, QString *error, int *code)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        setFailure(error, code, AVERROR_DECODER_NOT_FOUND, QStringLiteral("no decoder for the stream"));
        return {};
    }
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        setFailure(error, code, AVERROR(ENOMEM), QStringLiteral("out of memory"));
        return {};
    }
    int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (rc >= 0) {
        // The packet time base is set before avcodec_open2 so that the decoder reads timestamps in
        // the stream's units.
        ctx->pkt_timebase = stream->time_base;
        ctx->thread_count = threads;
        rc = avcodec_open2(ctx.get(), codec, nullptr);
    }
    if (rc < 0) {
        setFailure(error, code, rc, QStringLiteral("cannot open the decoder: ") + errorText(rc));
        return {};
    }
    setFailure(nullptr, code, 0, QString());
    return ctx;
}

int streamRotation(const AVStream *stream)
{
    double clockwise = 0;
    size_t size = 0;
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix holds nine 32-bit values; side data that is too short is ignored and the rotate
    // tag is read instead.
    if (matrix && size >= 9 * sizeof(int32_t)) {
        const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        // av_display_rotation_get gives a counterclockwise angle, so it is negated; a NaN result
        // leaves 0.
        if (!std::isnan(angle))
            clockwise = -angle;
    } else if (const AVDictionaryEntry *tag = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
        clockwise = QString::fromUtf8(tag->value).toDouble();
    }
    // Quarter turns only; anything between is shown as the nearest one.
    const int quarters = int(std::lround(clockwise / 90.0)) % 4;
    // For example, -90 becomes -1 quarter and (-1 + 4) % 4 * 90 gives 270; 135 rounds to 2
    // quarters, which gives 180.
    return (quarters + 4) % 4 * 90;
}

int videoRotation(const QString &fileName)
{
    // No reason is kept here: a file that cannot be opened simply counts as unturned.
    const InputFormatPtr input = openLocalInput(fileName, nullptr);
    if (!input)
        return 0;
    // av_find_best_stream picks FFmpeg's preferred video stream and returns a negative code when
    // there is none.
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return index < 0 ? 0 : streamRotation(input->streams[index]);
}

} // namespace media
