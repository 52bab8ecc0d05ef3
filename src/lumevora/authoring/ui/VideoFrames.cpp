/*
 * Opens a local video file with FFmpeg and turns a time in it into an RGB picture. The demuxer,
 * the best video stream's index and, when one can be opened, that stream's decoder are kept
 * together in a private State. open() must succeed before the queries are useful. Each query
 * returns a neutral value (0, an empty string, false or a null image) when nothing is open or no
 * video can be decoded. frameAt() seeks backward to a point at or before the time, then decodes
 * forward until a frame reaches it, converting each frame with a short-lived scaler.
 */
#include "lumevora/authoring/ui/VideoFrames.h"

#include <QFileInfo>

#include "lumevora/project/FfmpegOwners.h"

struct VideoFrames::State
{
    Ff::Input input;
    Ff::Codec codec;
    // The index of the chosen video stream, or -1 when the file opened but no video stream could
    // be decoded; codec is then empty.
    int stream = -1;
};

VideoFrames::VideoFrames() = default;
VideoFrames::~VideoFrames() = default;

bool VideoFrames::open(const QString &videoFile)
{
    // An earlier file is dropped first, so a failed open leaves the object closed and not on the
    // old file.
    close();
    const QFileInfo info(videoFile);
    if (!info.isFile()) {
        m_error = QStringLiteral("The file does not exist.");
        return false;
    }
    // The "file:" protocol keeps a name that looks like a URL from reaching the network.
    auto state = std::make_unique<State>();
    state->input = Ff::openInput(QStringLiteral("file:") + info.absoluteFilePath(), &m_error);
    // m_error was handed to openInput for the reason; the new State is discarded and nothing is
    // kept.
    if (!state->input)
        return false;
    state->stream = av_find_best_stream(state->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (state->stream >= 0) {
        AVStream *stream = state->input->streams[state->stream];
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        state->codec.reset(avcodec_alloc_context3(codec));
        // A file without a usable decoder still counts as open: its format and duration stay
        // readable, and hasVideo() reports false.
        if (!codec || !state->codec ||
            avcodec_parameters_to_context(state->codec.get(), stream->codecpar) < 0 ||
            avcodec_open2(state->codec.get(), codec, nullptr) < 0) {
            state->codec.reset();
            state->stream = -1;
        }
    }
    m_state = std::move(state);
    return true;
}

bool VideoFrames::isOpen() const
{
    return m_state != nullptr;
}

void VideoFrames::close()
{
    m_state.reset();
}

qint64 VideoFrames::durationUs() const
{
    // The container's duration is in AV_TIME_BASE units, which are microseconds; an unknown
    // duration reads as 0.
    if (!m_state || m_state->input->duration == AV_NOPTS_VALUE)
        return 0;
    return m_state->input->duration;
}

QString VideoFrames::formatName() const
{
    return m_state && m_state->input->iformat ? QString::fromLatin1(m_state->input->iformat->name)
                                              : QString();
}

bool VideoFrames::hasVideo() const
{
    return m_state && m_state->stream >= 0;
}

namespace {

QImage toImage(const AVFrame *frame)
{
    if (frame->width <= 0 || frame->height <= 0)
        return QImage();
    // RGB888 is packed at 3 bytes per pixel, as AV_PIX_FMT_RGB24 is; QImage rows may be padded, so
    // the image's own bytesPerLine is handed to sws_scale.
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    Ff::Sws sws(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                               frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws)
        return QImage();
    uint8_t *data[4] = {image.bits(), nullptr, nullptr, nullptr};
    int lines[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, data, lines);
    return image;
}

} // namespace

QImage VideoFrames::frameAt(qint64 timeUs)
{
    if (!hasVideo())
        return QImage();
    AVFormatContext *in = m_state->input.get();
    AVStream *stream = in->streams[m_state->stream];
    AVCodecContext *codec = m_state->codec.get();
    // Times count from the container's start, so 0 is the first frame even when the file's
    // timestamps begin later, and negative times clamp to 0. E.g. start_time 1,400,000 and timeUs
    // 2,000,000 give a target of 3,400,000 µs.
    const qint64 start = in->start_time == AV_NOPTS_VALUE ? 0 : in->start_time;
    const qint64 target = start + std::max<qint64>(0, timeUs);
    // Stream -1 means the position is in AV_TIME_BASE units; BACKWARD lands at or before it, and
    // the flush drops frames the decoder still held from before the seek.
    av_seek_frame(in, -1, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);
    // Frame timestamps are in the stream's time base: 3,400,000 µs at a time base of 1/90000 is
    // 306,000.
    const qint64 targetTs = av_rescale_q(target, AV_TIME_BASE_Q, stream->time_base);

    Ff::Packet packet(av_packet_alloc());
    Ff::Frame frame(av_frame_alloc());
    QImage last;
    bool draining = false;
    for (;;) {
        if (!draining) {
            const int rc = av_read_frame(in, packet.get());
            // Once reading ends, a null packet starts draining, so the decoder hands out the
            // frames it still holds.
            if (rc < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
            } else {
                if (packet->stream_index == m_state->stream)
                    avcodec_send_packet(codec, packet.get());
                av_packet_unref(packet.get());
            }
        }
        for (;;) {
            const int rc = avcodec_receive_frame(codec, frame.get());
            // EAGAIN before draining means the decoder wants another packet; while draining, any
            // negative code, end of stream included, ends the search.
            if (rc == AVERROR(EAGAIN) && !draining)
                break;
            if (rc < 0)
                return last; // the end: the last frame decoded
            const qint64 ts = frame->best_effort_timestamp;
            last = toImage(frame.get());
            av_frame_unref(frame.get());
            // The first frame at or past the target is taken; a frame without a timestamp cannot
            // be compared, so it is returned as it is.
            if (ts == AV_NOPTS_VALUE || ts >= targetTs)
                return last;
        }
    }
}
