/*
 * Opens a local video and keeps three things in one State: its demuxer, a decoder for its best
 * video stream and that stream's index. It then decodes single pictures by time. open() builds a
 * fresh State and installs it only after the input opens, so a failed open leaves the object
 * closed. A file whose video cannot be decoded still opens: its duration and container name can be
 * read, but hasVideo() is false. frameAt() and keyFrameAt() both go through decodeAt(), which
 * converts only the frame it returns into a QImage.
 */
#include "lumevora/authoring/VideoFrames.h"

#include <QFileInfo>

#include "common/media/MediaImage.h"
#include "common/media/MediaInput.h"
#include "common/media/MediaOwners.h"

struct VideoFrames::State
{
    media::InputFormatPtr input;
    media::CodecContextPtr codec;
    int stream = -1;
};

VideoFrames::VideoFrames() = default;
VideoFrames::~VideoFrames() = default;

bool VideoFrames::open(const QString &videoFile)
{
    // Drops any previous video first, so a failed open leaves nothing of the old file behind.
    close();
    const QFileInfo info(videoFile);
    if (!info.isFile()) {
        m_error = QStringLiteral("The file does not exist.");
        return false;
    }
    auto state = std::make_unique<State>();
    // An absolute path never reads as a protocol; FFmpeg opens local files only.
    state->input = media::openLocalInput(info.absoluteFilePath(), &m_error);
    if (!state->input)
        return false;
    state->stream = av_find_best_stream(state->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A missing or undecodable video stream is not an error: the file stays open with stream -1,
    // and decodeAt() then returns a null image.
    if (state->stream >= 0) {
        QString why;
        state->codec = media::openDecoder(state->input->streams[state->stream], 1, &why);
        if (!state->codec)
            state->stream = -1;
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

// Through the media layer's padded buffer: the scaler may write past the
// end of an image line that is not a multiple of its block.
QImage toImage(const AVFrame *frame)
{
    return media::frameToImage(frame);
}

} // namespace

QImage VideoFrames::frameAt(qint64 timeUs)
{
    return decodeAt(timeUs, false);
}

QImage VideoFrames::keyFrameAt(qint64 timeUs)
{
    return decodeAt(timeUs, true);
}

QImage VideoFrames::decodeAt(qint64 timeUs, bool keyOnly)
{
    if (!hasVideo())
        return QImage();
    AVFormatContext *in = m_state->input.get();
    AVStream *stream = in->streams[m_state->stream];
    AVCodecContext *codec = m_state->codec.get();
    // The decoder is shared between calls, so each call sets the skip mode again; with
    // AVDISCARD_NONKEY the decoder drops all but key pictures.
    codec->skip_frame = keyOnly ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
    // Times count from the container's start: with start_time 1000000 and timeUs 2000000 the
    // target is 3000000 µs, and a negative time clamps to the start.
    const qint64 start = in->start_time == AV_NOPTS_VALUE ? 0 : in->start_time;
    const qint64 target = start + std::max<qint64>(0, timeUs);
    // Seeking backward lands on a point at or before the target; the flush then drops pictures
    // still buffered from the previous position.
    av_seek_frame(in, -1, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);
    // The target in the stream's own time base, to compare with frame timestamps: in 1/90000
    // units, 3000000 µs becomes 270000.
    const qint64 targetTs = av_rescale_q(target, AV_TIME_BASE_Q, stream->time_base);

    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    // Only the picture shown is converted; the ones decoded on the way to it are not.
    media::FramePtr last(av_frame_alloc());
    bool haveLast = false;
    bool draining = false;
    for (;;) {
        if (!draining) {
            const int rc = av_read_frame(in, packet.get());
            if (rc < 0) {
                // At the end of input or on a read error, a null packet switches the decoder to
                // draining, so it hands out the pictures it still holds.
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
            // Before draining, EAGAIN means the decoder wants more input; while draining, any
            // negative result ends the search.
            if (rc == AVERROR(EAGAIN) && !draining)
                break;
            if (rc < 0)
                return haveLast ? toImage(last.get()) : QImage(); // the end: the last frame decoded
            const qint64 ts = frame->best_effort_timestamp;
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), frame.get());
            haveLast = true;
            // A frame without a timestamp is taken as it is; otherwise decoding goes on until the
            // first frame shown at or after the target.
            if (ts == AV_NOPTS_VALUE || ts >= targetTs)
                return toImage(last.get());
        }
    }
}
