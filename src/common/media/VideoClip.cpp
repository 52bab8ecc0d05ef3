/*
 * Finds the moving-picture stream of a local video file, reads its facts, and hands out its frames
 * by time as upright RGB32 images of a requested size. probe and open both go through movingStream
 * and infoOf, and open also builds the decoder, the packet and the two frames. frameAt pulls
 * frames through decodeNext and keeps two of them: m_shown is the latest frame due and m_next is
 * the one after it. convert scales and turns m_shown, and the result is cached in m_image until
 * the frame or the size changes. open must succeed before frameAt gives anything but a null image.
 */
#include "common/media/VideoClip.h"

#include <cmath>
#include <cstring>

#include <QTransform>

#include "common/media/MediaCodec.h"
#include "common/media/MediaInput.h"

namespace media {

namespace {

/** The video stream of a moving picture in @p input, or -1. */
int movingStream(AVFormatContext *input)
{
    // av_find_best_stream returns a negative error code when the file has no video stream at all.
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return -1;
    // A cover picture of a song, or a still image read as a one-frame video.
    if (input->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return -1;
    // A missing input format gives an empty name, which matches neither test, so the stream is
    // kept. The image2 demuxer and the "_pipe" demuxers are FFmpeg's readers of still image files.
    const char *name = input->iformat ? input->iformat->name : "";
    if (std::strcmp(name, "image2") == 0 || std::strstr(name, "_pipe") != nullptr)
        return -1;
    return index;
}

// The stream's own duration in its time base is tried first, then the container's duration in
// AV_TIME_BASE units. For example, 450000 at 1/90000 is 5 seconds. A result of 0 makes infoOf mark
// the clip invalid.
double durationOf(AVFormatContext *input, const AVStream *stream)
{
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        return double(stream->duration) * av_q2d(stream->time_base);
    if (input->duration > 0 && input->duration != AV_NOPTS_VALUE)
        return double(input->duration) / AV_TIME_BASE;
    return 0;
}

ClipInfo infoOf(AVFormatContext *input, int index)
{
    ClipInfo info;
    const AVStream *stream = input->streams[index];
    const AVCodecParameters *par = stream->codecpar;
    info.coded = QSize(par->width, par->height);
    // An unknown aspect ratio comes back as 0/1 and leaves the default 1:1 in place.
    const AVRational sar = av_guess_sample_aspect_ratio(input, const_cast<AVStream *>(stream), nullptr);
    if (sar.num > 0 && sar.den > 0) {
        info.sarNum = sar.num;
        info.sarDen = sar.den;
    }
    info.rotation = streamRotation(stream);
    info.duration = durationOf(input, stream);
    const AVRational rate = av_guess_frame_rate(input, const_cast<AVStream *>(stream), nullptr);
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    const int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A sound stream counts only when a decoder for its codec exists.
    info.hasAudio = audio >= 0 && avcodec_find_decoder(input->streams[audio]->codecpar->codec_id);
    info.valid = !info.coded.isEmpty() && info.duration > 0 && std::isfinite(info.duration) &&
                 avcodec_find_decoder(par->codec_id) != nullptr;
    return info;
}

} // namespace

// For example, coded 720x576 with a ratio of 16/15 gives width llround(768.0) = 768, so 768x576. A
// rotation of 90 then gives 576x768. The max keeps a tiny width at 1 pixel at least.
QSize ClipInfo::displaySize() const
{
    if (coded.isEmpty() || sarNum <= 0 || sarDen <= 0)
        return QSize();
    const int width = int(std::max<qint64>(1, std::llround(double(coded.width()) * sarNum / sarDen)));
    const QSize shown(width, coded.height());
    return rotation % 180 == 0 ? shown : shown.transposed();
}

// Returns the default, invalid ClipInfo when the file cannot be opened or has no moving stream.
ClipInfo VideoClip::probe(const QString &fileName)
{
    const InputFormatPtr input = openLocalInput(fileName, nullptr);
    if (!input)
        return {};
    const int index = movingStream(input.get());
    return index < 0 ? ClipInfo() : infoOf(input.get(), index);
}

bool VideoClip::open(const QString &fileName, double fromSeconds, QString *error)
{
    // The error text is written only when the caller passed somewhere to put it.
    const auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QString problem;
    m_input = openLocalInput(fileName, &problem);
    if (!m_input)
        return failed(problem);
    m_stream = movingStream(m_input.get());
    if (m_stream < 0)
        return failed(QStringLiteral("no video in the file"));
    m_info = infoOf(m_input.get(), m_stream);
    if (!m_info.valid)
        return failed(QStringLiteral("the video cannot be decoded"));
    const AVStream *stream = m_input->streams[m_stream];
    m_timeBase = av_q2d(stream->time_base);
    // frameAt subtracts this, so the times it is asked for count from the stream's first stamp. A
    // missing start stamp counts as 0.
    m_startTime = stream->start_time != AV_NOPTS_VALUE ? double(stream->start_time) * m_timeBase : 0.0;
    // Other streams are not read at all.
    for (unsigned i = 0; i < m_input->nb_streams; ++i)
        if (int(i) != m_stream)
            m_input->streams[i]->discard = AVDISCARD_ALL;
    m_decoder = openDecoder(stream, 0, &problem);
    if (!m_decoder)
        return failed(problem);
    m_packet.reset(av_packet_alloc());
    m_shown.reset(av_frame_alloc());
    m_next.reset(av_frame_alloc());
    if (!m_packet || !m_shown || !m_next)
        return failed(QStringLiteral("out of memory"));
    if (fromSeconds > 0) {
        // To the key frame before the start; the frames up to it are skipped by time.
        const int64_t target = int64_t((fromSeconds + m_startTime) / m_timeBase);
        // The decoder is flushed only after a successful seek, so it holds no frames from before
        // the jump. When the seek fails, reading starts at the beginning and frameAt passes over
        // the early frames by their times.
        if (av_seek_frame(m_input.get(), m_stream, target, AVSEEK_FLAG_BACKWARD) >= 0)
            avcodec_flush_buffers(m_decoder.get());
    }
    return true;
}

// Takes a frame when the decoder has one. EAGAIN means it wants input, so the next packet is read
// and sent. At the file's end a null packet puts the decoder in draining mode: it hands out its
// remaining frames and then an end code, which sets m_ended.
bool VideoClip::decodeNext()
{
    if (!m_decoder || m_ended)
        return false;
    for (;;) {
        const int received = avcodec_receive_frame(m_decoder.get(), m_next.get());
        if (received >= 0)
            return true;
        if (received != AVERROR(EAGAIN)) {
            m_ended = true;
            return false;
        }
        // EAGAIN after draining has begun means no more frames will come. Ending here stops an
        // endless loop.
        if (m_drained) {
            m_ended = true;
            return false;
        }
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read < 0) {
            m_drained = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        if (m_packet->stream_index == m_stream) {
            const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
            // A damaged packet is skipped; anything else ends the clip here.
            if (sent < 0 && !isDamage(sent)) {
                av_packet_unref(m_packet.get());
                m_ended = true;
                return false;
            }
        }
        // Every packet is released, including those of other streams, before the next
        // av_read_frame fills it again.
        av_packet_unref(m_packet.get());
    }
}

QImage VideoClip::frameAt(double seconds, QSize size)
{
    // A frame without any stamp gets -1, so it always counts as due and is shown at once.
    const auto timeOf = [this](const AVFrame *frame) {
        const int64_t stamp = frame->best_effort_timestamp;
        return stamp == AV_NOPTS_VALUE ? -1.0 : double(stamp) * m_timeBase - m_startTime;
    };
    if (!m_hasShown) {
        // The first frame is shown whatever its time, so a clip that starts late still shows its
        // first picture.
        if (!decodeNext())
            return QImage();
        // The swap leaves the old m_shown buffer in m_next, where it is reused for decoding.
        std::swap(m_shown, m_next);
        m_hasShown = true;
        m_imageFresh = false;
    }
    // Half a millisecond of slack: times made by adding frame periods round.
    for (;;) {
        if (!m_hasNext) {
            m_hasNext = decodeNext();
            if (!m_hasNext)
                break;
        }
        const double next = timeOf(m_next.get());
        // For example, at 25 fps, asking for 0.07999 (two periods added with rounding) still shows
        // the frame stamped 0.08, because 0.08 <= 0.08049.
        if (next > seconds + 0.0005)
            break;
        std::swap(m_shown, m_next);
        av_frame_unref(m_next.get());
        m_hasNext = false;
        m_imageFresh = false;
    }
    // Converting again only when the frame or the size changed keeps repeated calls cheap. A
    // failed conversion leaves m_imageFresh false, so the next call tries again.
    if (!m_imageFresh || m_imageSize != size) {
        m_image = convert(m_shown.get(), size);
        m_imageSize = size;
        m_imageFresh = !m_image.isNull();
    }
    return m_image;
}

QImage VideoClip::convert(const AVFrame *frame, QSize size)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || size.isEmpty())
        return QImage();
    // Scaled as stored, then turned: a quarter turn of an image is exact.
    const QSize stored = m_info.rotation % 180 == 0 ? size : size.transposed();
    // sws_getCachedContext reuses the context it is handed when the parameters match, and
    // otherwise frees it and makes a new one. release() hands over ownership, and reset() takes
    // back whichever context comes out.
    m_sws.reset(sws_getCachedContext(m_sws.release(), frame->width, frame->height,
                                     AVPixelFormat(frame->format), stored.width(), stored.height(),
                                     AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!m_sws)
        return QImage();
    FramePtr rgb(av_frame_alloc());
    if (!rgb)
        return QImage();
    rgb->format = AV_PIX_FMT_RGB32;
    rgb->width = stored.width();
    rgb->height = stored.height();
    // A buffer of FFmpeg's own: the scaler may write past a line's end.
    if (av_frame_get_buffer(rgb.get(), 0) < 0)
        return QImage();
    // sws_scale returns the number of output rows written. Anything other than the full height
    // counts as failure.
    if (sws_scale(m_sws.get(), frame->data, frame->linesize, 0, frame->height, rgb->data, rgb->linesize) !=
        stored.height())
        return QImage();
    QImage image(stored, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // Rows are copied one by one because FFmpeg's line size may be larger than width * 4 and
    // differ from QImage's.
    for (int y = 0; y < stored.height(); ++y)
        std::memcpy(image.scanLine(y), rgb->data[0] + size_t(y) * size_t(rgb->linesize[0]),
                    size_t(stored.width()) * 4);
    if (m_info.rotation != 0)
        image = image.transformed(QTransform().rotate(m_info.rotation));
    return image;
}

} // namespace media
