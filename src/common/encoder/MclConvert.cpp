#include "common/encoder/MclState.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "common/media/DvdVideo.h"
#include "common/media/MediaCodec.h"
#include "common/media/MediaError.h"
#include "common/media/MediaInput.h"
#include "common/media/MediaOwners.h"
#include "common/media/PcmDecoder.h"
#include "common/encoder/HeldRun.h"
#include "common/encoder/MclH264.h"
#include "common/encoder/MpegRepeat.h"
#include "common/encoder/MpegTimecode.h"
#include "common/encoder/YuvConvert.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace mcl {
namespace {

constexpr int ActionGoOn = 2;

/** Error codes of our own (FFmpeg's AVERROR values are negative). */
constexpr int ErrorNoVideoSource = 1001;
constexpr int ErrorAudioFile = 1002;

/** Callers pass rates such as 29.97002997002997; MPEG only knows exact rationals. */
AVRational exactRate(double fps)
{
    static const AVRational known[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                       {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    for (const AVRational &rate : known)
        if (std::abs(av_q2d(rate) - fps) < 1e-4)
            return rate;
    return av_d2q(fps, 1000000);
}

struct KindParams
{
    AVCodecID codec;
    const char *muxer; ///< program stream muxer
    const char *elementaryMuxer;
    int bufferBits;      ///< VBV buffer size
    const char *muxRate; ///< bit/s, null: the muxer's own
    const char *packetSize;
    int defaultSampleRate;
};

KindParams paramsFor(MclKind kind)
{
    switch (kind) {
    case MclKind::Vcd:
        return {AV_CODEC_ID_MPEG1VIDEO, "vcd", "mpeg1video", 40 * 1024 * 8, "1411200", "2324", 44100};
    case MclKind::Svcd:
        return {
            AV_CODEC_ID_MPEG2VIDEO, "svcd", "mpeg2video", media::dvd::VbvBufferBits, nullptr, "2324", 44100};
    case MclKind::H264:
        return {AV_CODEC_ID_H264, "mp4", "mp4", 0, nullptr, nullptr, 48000};
    case MclKind::Dvd:
        break;
    }
    return {
        AV_CODEC_ID_MPEG2VIDEO, "dvd", "mpeg2video", media::dvd::VbvBufferBits, "10080000", "2048", 48000};
}

/** Display aspect for the aspect codes; code 1 means square pixels. */
AVRational sampleAspect(int code, int width, int height)
{
    AVRational display{4, 3};
    switch (code) {
    case 1:
        return {1, 1};
    case 3:
        display = {16, 9};
        break;
    case 4:
        display = {221, 100};
        break;
    default:
        break;
    }
    return media::dvd::sampleAspect(display, width, height);
}

/** Set on the video encoding thread, whose failures are reported by the caller's thread. */
thread_local bool t_onVideoThread = false;

struct Muxer
{
    media::OutputFormatPtr ctx;
    QString path;
    bool fileCreated = false;
    bool headerWritten = false;
};

/**
 * One run of MclConvert. Video and audio are produced in time order so the
 * muxer never buffers much; output frames come from the source callback,
 * resampled by time onto the output's constant rate.
 *
 * Held stills: with closed I/P-only GOPs every GOP decodes on its own. A run
 * of identical frames (a still) starts a GOP of its own: its first frame is
 * encoded and the rest of that GOP are pictures that repeat it (built, not
 * encoded). Every further whole GOP of the same picture is a copy of that
 * GOP's packets with shifted time stamps (and rewritten GOP time codes), and
 * a shorter end of the still is the copy's beginning. The frame after a still
 * opens a new GOP.
 *
 * Threads: callbacks, audio and the decisions run on the caller's thread; the
 * colour conversion, the video encoder and its packets run on one video
 * thread fed through a short queue, so picture making and encoding overlap.
 * Video tasks are done in order, which keeps copies and encoded GOPs in line.
 */
class Conversion
{
public:
    explicit Conversion(MclEncoder &encoder) : m_enc(encoder), m_settings(encoder.settings) {}
    ~Conversion() { stopVideoThread(); }
    bool run();

private:
    /** A whole GOP of one still, ready to be copied. */
    struct StillCache
    {
        std::vector<media::PacketPtr> packets;
        QImage image;
        int64_t start = 0;
    };
    using StillCachePtr = std::shared_ptr<const StillCache>;
    struct VideoTask
    {
        enum class Kind { Encode, Repeat, Copy, Flush } kind = Kind::Encode;
        QImage image;
        int64_t pts = 0;
        bool gopStart = false; ///< Encode: the frame opens a GOP
        int count = 0;         ///< Copy: frames to copy
    };

    bool report(int code, const QString &text);
    bool fail(int code, const QString &text);
    void progress(int kind);

    void startVideoThread();
    void stopVideoThread();
    void videoThreadLoop();
    /** Queues a task for the video thread (waits while the queue is full);
     *  false when the video thread has failed (the error is then reported). */
    bool pushVideoTask(VideoTask task);
    bool videoThreadFailed();

    bool setUp();
    bool openMuxer(Muxer &muxer, const QString &path, const char *formatName);
    bool openVideoEncoder(AVFormatContext *ctx);
    /** Makes and opens m_videoEnc (also again after a drain). */
    bool createVideoEncoder(AVFormatContext *ctx);
    bool openAudioEncoder(AVFormatContext *ctx);
    /** Sets an encoder's parameters and adds its options. */
    using Configure = void (Conversion::*)(AVCodecContext *c, AVDictionary **options);
    /** Makes @p owner an encoder of @p codec for the output @p ctx, set by
     *  @p configure, and opens it; @p name says which encoder in the error text. */
    bool openEncoder(media::CodecContextPtr &owner, const AVCodec *codec, AVFormatContext *ctx,
                     const QString &name, Configure configure);
    void configureMpegVideo(AVCodecContext *c, AVDictionary **options);
    void configureH264Video(AVCodecContext *c, AVDictionary **options);
    void configureAudio(AVCodecContext *c, AVDictionary **options);
    bool writeHeaders();
    bool finish();
    void discardOutputs();

    // video
    bool pullSource();
    bool videoStep();
    bool submitFrame(const QImage &image, int64_t pts);
    /** Hands on the held run's frames whose GOP placement is known; all of
     *  them when the run has ended. */
    bool releaseRun(bool runEnded);
    bool submitEncode(const QImage &image, int64_t pts);
    void advanceGop(const QImage &image);
    bool flushPendingStill();
    bool encodeFrame(const QImage &image, int64_t pts, bool gopStart);
    bool sendVideo(const AVFrame *frame);
    bool emitCopiedGop(const QImage &image, int64_t firstPts, int count);
    bool emitRepeat(const QImage &image, int64_t pts);
    /** Drains the encoder so every packet of what it was given is out; a fresh
     *  one takes the next frame, which opens a GOP. */
    bool drainEncoder();
    bool writeVideoPacket(AVPacket *packet);

    // H.264: every frame encoded, except long runs of one picture, which
    // become repeats (see h264::RepeatWriter)
    bool createH264Encoder(AVFormatContext *ctx);
    bool submitH264Frame(const QImage &image, int64_t pts);
    bool encodeH264Frame(const QImage &image, int64_t pts);
    bool writeH264Repeat(const QImage &image, int64_t pts);
    bool writeH264Packet(AVPacket *packet);
    bool encodeAudioFrame(AVFrame *frame);

    // audio
    bool audioStep();
    bool openNextAudioFile();
    bool decodeMore();
    bool pushDecodedFrame(const AVFrame *frame);
    /** Hands decoded sound (stereo S16) on to the encoder's queue. */
    bool emitSamples(const int16_t *samples, int64_t frames);
    /** Blends the start of a file into the end of the one before and holds
     *  back its own last frames for the next. */
    bool blendSamples(const int16_t *samples, int frames);
    /** Hands on all but the last @p keep held frames. */
    bool releaseHold(int64_t keep);
    /** A file has ended: its held end becomes the part that blends into the next. */
    bool endFileBlend();
    /** No file follows: the last one's end plays out as it is. */
    bool flushBlend();
    /** The fade-out at the end of the show's sound, on one encoder frame. */
    void applyFadeOut(int16_t *samples, int frames) const;
    /** The overlays' sounds over one encoder frame, the music lowered under them. */
    void mixOverlays(int16_t *samples, int frames);
    bool encodeAudio(bool silence);
    bool sendAudio(const AVFrame *frame);
    int64_t audioEndFrames() const;

    bool writePacket(AVPacket *packet, AVStream *stream, AVRational timeBase, AVFormatContext *ctx);

    MclEncoder &m_enc;
    const MclSettings m_settings;
    KindParams m_params{};
    AVRational m_rate{25, 1};
    int m_width = 0;
    int m_height = 0;
    int m_gop = 15;
    int m_sampleRate = 48000;
    bool m_h264 = false;

    std::vector<Muxer> m_muxers;
    AVFormatContext *m_videoCtx = nullptr;
    AVFormatContext *m_audioCtx = nullptr;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
    media::CodecContextPtr m_videoEnc;
    media::CodecContextPtr m_audioEnc;
    AVFrame *freeVideoFrame();
    /** @p image converted into a free encoder frame, at @p pts; null (the
     *  failure reported) when there is no memory for one. */
    AVFrame *yuvFrame(const QImage &image, int64_t pts);
    /** Picture buffers for the encoder; it keeps a reference to the frame it
     *  holds back, so a free one is picked instead of copying. */
    std::vector<media::FramePtr> m_yuvFrames;
    media::FramePtr m_audioFrame;
    media::PacketPtr m_packet;
    media::AudioFifoPtr m_fifo;

    // video source state
    MclSource m_source;
    QImage m_current;         ///< latest source frame, output size
    int64_t m_currentEnd = 0; ///< first output frame after the current source frame
    double m_sourcePos = 0.0; ///< source time in output frames
    double m_sourceRate = 0.0;
    bool m_sourceFinished = false;
    bool m_stopAtCurrent = false; ///< aborted: end with the current source frame
    int64_t m_videoOut = 0;       ///< output frames produced
    bool m_videoDone = false;
    int64_t m_dtsLag = -1;

    // held-still state
    /** A GOP being encoded; its packets may arrive after its frames were sent. */
    struct GopRecord
    {
        int64_t start = 0; ///< pts of its first frame (its frames have consecutive pts)
        QImage image;      ///< its first frame
        bool same = true;  ///< every frame so far equals the first
        std::vector<media::PacketPtr> packets;
    };
    void collectGopPacket(const AVPacket *packet);
    bool queueVideoPacket(media::PacketPtr packet);
    /** Video packets wait here until every earlier frame's packet is known:
     *  the encoder hands a frame's packet out one frame late, after copies of
     *  later GOPs may already exist. Ordered by pts. */
    std::deque<media::PacketPtr> m_videoQueue;
    std::deque<int64_t> m_sentPts; ///< frames inside the encoder, in order
    std::deque<GopRecord> m_openGops;
    StillCachePtr m_cache;            ///< the latest whole GOP of one still (video thread)
    bool m_canRepeat = false;         ///< the codec's pictures can be repeated by building them
    std::vector<uint8_t> m_lastIntra; ///< the latest I picture's packet (video thread)
    int64_t m_lastIntraPts = -1;
    int64_t m_gopStartPts = -1;  ///< first frame of the GOP being encoded (video thread)
    int64_t m_lastFramePts = -1; ///< the frame a repeat would show again (video thread)
    QImage m_gopStartImage;

    // the run of identical frames, followed on the caller's thread (both codecs)
    HeldRun m_run;

    // GOP placement, decided on the caller's thread
    int64_t m_runReleased = 0; ///< frames of the run handed on
    int m_gopPos = 0;          ///< frames already in the current GOP
    bool m_gopOneRun = false;  ///< the current GOP holds frames of one run only
    bool m_gopBuilt = false;   ///< the current GOP has repeated or copied frames: it ends with its run
    QImage m_stillGop;         ///< picture of the last whole GOP of one still, if the last GOP was one
    int m_pendingStill = 0;    ///< frames collected for a copied GOP
    int64_t m_pendingStart = 0;
    std::mutex m_muxMutex; ///< audio and video packets go to the same muxer
    std::mutex m_taskMutex;
    std::condition_variable m_taskAdded;
    std::condition_variable m_taskTaken;
    std::deque<VideoTask> m_tasks;
    bool m_cancelVideo = false;
    bool m_videoFailed = false; ///< guarded by m_taskMutex
    int m_videoErrorCode = 0;
    QString m_videoErrorText;
    media::PacketPtr m_videoPacket;
    std::thread m_videoThread;

    // H.264 state
    h264::RepeatWriter m_repeater;
    bool m_drained = false; ///< video thread: the encoder has given all it holds
    media::FramePtr m_planarAudio;

    // audio state
    media::InputFormatPtr m_input;
    media::CodecContextPtr m_decoder;
    media::SwrPtr m_swr;
    media::FramePtr m_decoded;
    int m_inputStream = -1;
    int m_fileIndex = 0;
    bool m_filesDone = false;
    int64_t m_fileSamples = 0;
    QString m_fileName;
    int64_t m_audioDecoded = 0; ///< samples of real audio at the output rate
    int64_t m_audioOut = 0;     ///< samples handed to the audio encoder
    bool m_audioDone = false;
    std::vector<uint8_t> m_convertBuffer;

    // blending one file into the next (frames at the output rate, stereo S16)
    int64_t m_crossfade = 0;     ///< frames of each blend; 0: files follow one another
    std::vector<int16_t> m_hold; ///< the current file's last frames, held back
    std::vector<int16_t> m_tail; ///< the previous file's end, blending into the current one
    size_t m_tailUsed = 0;       ///< frames of m_tail blended so far
    /** A sound over the music, opened when its time comes and closed after it. */
    struct Overlay
    {
        MclAudioOverlay settings;
        int64_t start = 0; ///< output frames
        int64_t end = 0;
        std::unique_ptr<media::PcmDecoder> decoder;
        bool done = false;
    };
    std::vector<Overlay> m_overlays;
    std::vector<int16_t> m_overlayBuffer;
    int64_t m_fadeEnd = -1; ///< output frame where the faded sound is silent
    int64_t m_fadeLength = 0;
};

bool Conversion::fail(int code, const QString &text)
{
    if (t_onVideoThread) {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        if (!m_videoFailed) {
            m_videoFailed = true;
            m_videoErrorCode = code;
            m_videoErrorText = text;
        }
        m_taskTaken.notify_all();
        return false;
    }
    report(code, text);
    return false;
}

void Conversion::startVideoThread()
{
    m_videoThread = std::thread([this] { videoThreadLoop(); });
}

void Conversion::stopVideoThread()
{
    if (!m_videoThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_cancelVideo = true;
    }
    m_taskAdded.notify_all();
    m_videoThread.join();
}

void Conversion::videoThreadLoop()
{
    t_onVideoThread = true;
    for (;;) {
        VideoTask task;
        {
            std::unique_lock<std::mutex> lock(m_taskMutex);
            m_taskAdded.wait(lock, [this] { return m_cancelVideo || !m_tasks.empty(); });
            if (m_cancelVideo && (m_tasks.empty() || m_videoFailed))
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        m_taskTaken.notify_all();
        bool ok = true;
        switch (task.kind) {
        case VideoTask::Kind::Encode:
            ok = m_h264 ? encodeH264Frame(task.image, task.pts)
                        : encodeFrame(task.image, task.pts, task.gopStart);
            break;
        case VideoTask::Kind::Repeat:
            ok = m_h264 ? writeH264Repeat(task.image, task.pts) : emitRepeat(task.image, task.pts);
            break;
        case VideoTask::Kind::Copy:
            ok = emitCopiedGop(task.image, task.pts, task.count);
            break;
        case VideoTask::Kind::Flush:
            ok = m_drained || sendVideo(nullptr);
            m_sentPts.clear(); // the encoder is drained: whatever waits can go out
            ok = ok && queueVideoPacket(nullptr);
            if (ok)
                return;
            break;
        }
        if (!ok) {
            // The failure is recorded for the caller's thread; nothing more is done.
            std::lock_guard<std::mutex> lock(m_taskMutex);
            m_tasks.clear();
            m_taskTaken.notify_all();
            return;
        }
    }
}

bool Conversion::videoThreadFailed()
{
    int code = 0;
    QString text;
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        if (!m_videoFailed)
            return false;
        code = m_videoErrorCode;
        text = m_videoErrorText;
    }
    stopVideoThread();
    report(code, text);
    return true;
}

bool Conversion::pushVideoTask(VideoTask task)
{
    {
        std::unique_lock<std::mutex> lock(m_taskMutex);
        // A short queue: enough to overlap, little memory held by waiting pictures.
        m_taskTaken.wait(lock, [this] { return m_videoFailed || m_tasks.size() < 3; });
        if (!m_videoFailed)
            m_tasks.push_back(std::move(task));
    }
    m_taskAdded.notify_all();
    return !videoThreadFailed();
}

bool Conversion::report(int code, const QString &text)
{
    m_enc.lastError = code;
    m_enc.lastErrorText = text;
    int action = 0;
    if (m_enc.error)
        m_enc.error(&m_enc, code, &action);
    return action == ActionGoOn;
}

void Conversion::progress(int kind)
{
    m_enc.framesDone = m_videoOut;
    m_enc.samplesDone = m_audioOut;
    if (m_enc.progress)
        m_enc.progress(&m_enc, kind, m_videoOut, m_audioOut);
}

bool Conversion::run()
{
    progress(1);
    bool ok = setUp();
    if (ok && !m_enc.videoSource)
        ok = fail(ErrorNoVideoSource, QStringLiteral("No video source assigned"));
    if (ok)
        ok = writeHeaders();
    if (ok)
        startVideoThread();
    while (ok) {
        if (m_enc.abortRequested && !m_stopAtCurrent) {
            // With a kept duration the picture on screen still gets its full time.
            // Read live: a caller that must end at once clears it before aborting.
            if (m_enc.settings.keepDuration == 0 || m_current.isNull())
                break;
            m_stopAtCurrent = true;
        }
        if (m_videoDone && m_audioDone)
            break;
        // Produce whichever stream is behind in time.
        const bool videoFirst = !m_videoDone && (m_audioDone || m_videoOut * m_rate.den * m_sampleRate <=
                                                                    m_audioOut * m_rate.num);
        ok = videoFirst ? videoStep() : audioStep();
    }
    if (ok)
        ok = finish();
    stopVideoThread();
    if (!ok)
        discardOutputs();
    progress(0);
    return ok;
}

// ---- set-up -------------------------------------------------------------------

bool Conversion::setUp()
{
    m_params = paramsFor(m_settings.kind);
    m_h264 = m_settings.kind == MclKind::H264;
    m_rate = exactRate(m_settings.fps);
    m_width = m_settings.width & ~1;
    m_height = m_settings.height & ~1;
    // DVD and (S)VCD use 15-frame GOPs at 25 fps and 18 at 30000/1001.
    m_gop = media::dvd::gopSize(m_rate);
    m_canRepeat = m_params.codec == AV_CODEC_ID_MPEG1VIDEO || m_params.codec == AV_CODEC_ID_MPEG2VIDEO;
    m_sampleRate = m_settings.sampleRate > 0 ? m_settings.sampleRate : m_params.defaultSampleRate;
    m_crossfade = std::llround(m_settings.crossfadeSeconds * m_sampleRate);
    if (m_settings.fadeOutEnd >= 0 && m_settings.fadeOutSeconds > 0) {
        m_fadeEnd = std::llround(m_settings.fadeOutEnd * m_sampleRate);
        m_fadeLength = std::max<int64_t>(1, std::llround(m_settings.fadeOutSeconds * m_sampleRate));
    }
    for (const MclAudioOverlay &o : m_settings.overlays) {
        Overlay overlay;
        overlay.settings = o;
        overlay.start = std::llround(o.at * m_sampleRate);
        overlay.end = overlay.start + std::llround(o.seconds * m_sampleRate);
        m_overlays.push_back(std::move(overlay));
    }
    m_source.targetSize = QSize(m_width, m_height);
    m_sourceRate = av_q2d(m_rate); // until the source says otherwise
    m_packet.reset(av_packet_alloc());
    m_videoPacket.reset(av_packet_alloc());
    m_decoded.reset(av_frame_alloc());
    if (!m_packet || !m_videoPacket || !m_decoded)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));

    const bool single = m_enc.audioName.isEmpty() || m_enc.audioName == m_enc.videoName;
    if (m_enc.videoName.isEmpty())
        return fail(AVERROR(EINVAL), QStringLiteral("No output file name"));
    if (m_h264 && !single)
        return fail(AVERROR(EINVAL),
                    QStringLiteral("An MP4 output is one file: give the same name for video and audio"));
    m_muxers.resize(single ? 1 : 2);
    if (single) {
        if (!openMuxer(m_muxers[0], m_enc.videoName, m_params.muxer))
            return false;
        m_videoCtx = m_audioCtx = m_muxers[0].ctx.get();
    } else {
        if (!openMuxer(m_muxers[0], m_enc.videoName, m_params.elementaryMuxer) ||
            !openMuxer(m_muxers[1], m_enc.audioName, "mp2"))
            return false;
        m_videoCtx = m_muxers[0].ctx.get();
        m_audioCtx = m_muxers[1].ctx.get();
    }
    return openVideoEncoder(m_videoCtx) && openAudioEncoder(m_audioCtx);
}

bool Conversion::openMuxer(Muxer &muxer, const QString &path, const char *formatName)
{
    AVFormatContext *raw = nullptr;
    const QByteArray file = path.toUtf8();
    int ret = avformat_alloc_output_context2(&raw, nullptr, formatName, file.constData());
    if (ret < 0 || !raw)
        return fail(ret, QStringLiteral("Cannot set up the %1 output for %2: %3")
                             .arg(QLatin1String(formatName), path, media::errorText(ret)));
    muxer.ctx.reset(raw);
    muxer.path = path;
    ret = avio_open(&raw->pb, file.constData(), AVIO_FLAG_WRITE);
    if (ret < 0)
        return fail(ret, QStringLiteral("Cannot write %1: %2").arg(path, media::errorText(ret)));
    muxer.fileCreated = true;
    raw->max_delay = media::dvd::MaxDelayUs;
    // Video of a held still can arrive in one burst after its audio; wait for it
    // rather than interleaving out of order.
    raw->max_interleave_delta = 0;
    return true;
}

bool Conversion::openVideoEncoder(AVFormatContext *ctx)
{
    if (!createVideoEncoder(ctx))
        return false;
    AVCodecContext *c = m_videoEnc.get();
    m_videoStream = avformat_new_stream(ctx, nullptr);
    if (!m_videoStream)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    m_videoStream->time_base = c->time_base;
    m_videoStream->avg_frame_rate = m_rate;
    m_videoStream->sample_aspect_ratio = c->sample_aspect_ratio;
    int ret = avcodec_parameters_from_context(m_videoStream->codecpar, c);
    if (ret < 0)
        return fail(ret, QStringLiteral("Cannot set up the video stream: %1").arg(media::errorText(ret)));
    // The program stream muxer sizes its buffers from the encoder's VBV figures.
    ret = media::dvd::copyCodedSideData(c, m_videoStream);
    if (ret < 0)
        return fail(ret, QStringLiteral("Out of memory"));
    if (m_h264 && m_repeater.setUp(c->extradata, c->extradata_size)) {
        // The stream's headers carry the repeats' parameter set too.
        const std::vector<uint8_t> headers = m_repeater.headers(c->extradata, c->extradata_size);
        AVCodecParameters *par = m_videoStream->codecpar;
        av_freep(&par->extradata);
        par->extradata_size = 0;
        par->extradata = static_cast<uint8_t *>(av_mallocz(headers.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata)
            return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
        std::memcpy(par->extradata, headers.data(), headers.size());
        par->extradata_size = int(headers.size());
    }
    return true;
}

bool Conversion::createVideoEncoder(AVFormatContext *ctx)
{
    if (m_h264)
        return createH264Encoder(ctx);
    const AVCodec *codec = avcodec_find_encoder(m_params.codec);
    if (!codec)
        return fail(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("MPEG video encoder not available"));
    return openEncoder(m_videoEnc, codec, ctx, QStringLiteral("MPEG video encoder"),
                       &Conversion::configureMpegVideo);
}

void Conversion::configureMpegVideo(AVCodecContext *c, AVDictionary **options)
{
    media::dvd::VideoSettings video;
    video.width = m_width;
    video.height = m_height;
    video.rate = m_rate;
    video.sampleAspect = sampleAspect(m_settings.aspectCode, m_width, m_height);
    video.bufferBits = m_params.bufferBits;
    const int64_t rate = int64_t(m_settings.videoRate) * 1000;
    video.bitRate = rate;
    if (m_settings.constantRate) {
        video.maxRate = rate;
        video.minRate = rate;
    } else {
        video.maxRate = std::max<int64_t>(int64_t(m_settings.videoMax) * 1000, rate);
        video.minRate = std::min<int64_t>(int64_t(m_settings.videoMin) * 1000, rate);
    }
    media::dvd::applyVideoSettings(c, video);
    c->gop_size = m_gop;
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    c->thread_count = 0;
    c->thread_type = FF_THREAD_SLICE;
    if (m_params.codec == AV_CODEC_ID_MPEG1VIDEO)
        c->rc_buffer_size = std::max<int>(c->rc_buffer_size, int(rate / 4)); // avoids VBV overflow warnings

    // Fixed GOP positions: scene-change I-frames would break the held-still copies.
    av_dict_set(options, "sc_threshold", "1000000000", 0);
    if (m_settings.kind == MclKind::Svcd)
        av_dict_set(options, "scan_offset", "1", 0);
    if (m_params.codec == AV_CODEC_ID_MPEG2VIDEO)
        media::dvd::addFreeEncoderOptions(options);
}

bool Conversion::openEncoder(media::CodecContextPtr &owner, const AVCodec *codec, AVFormatContext *ctx,
                             const QString &name, Configure configure)
{
    owner.reset(avcodec_alloc_context3(codec));
    AVCodecContext *c = owner.get();
    if (!c)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    AVDictionary *options = nullptr;
    (this->*configure)(c, &options);
    if (ctx->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int ret = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (ret < 0)
        return fail(ret, QStringLiteral("Cannot open the %1: %2").arg(name, media::errorText(ret)));
    return true;
}

void Conversion::configureAudio(AVCodecContext *c, AVDictionary ** /*options*/)
{
    // FFmpeg's AAC encoder takes planar float; the samples are gathered as
    // 16-bit pairs either way and converted per frame.
    c->sample_fmt = m_h264 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    if (m_h264)
        c->profile = FF_PROFILE_AAC_LOW;
    c->sample_rate = m_sampleRate;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = int64_t(m_settings.audioRate) * 1000;
    c->time_base = {1, m_sampleRate};
}

bool Conversion::openAudioEncoder(AVFormatContext *ctx)
{
    const AVCodec *codec = avcodec_find_encoder(m_h264 ? AV_CODEC_ID_AAC : AV_CODEC_ID_MP2);
    if (!codec)
        return fail(AVERROR_ENCODER_NOT_FOUND, m_h264 ? QStringLiteral("AAC audio encoder not available")
                                                      : QStringLiteral("MPEG audio encoder not available"));
    if (!openEncoder(m_audioEnc, codec, ctx, QStringLiteral("MPEG audio encoder"),
                     &Conversion::configureAudio))
        return false;
    AVCodecContext *c = m_audioEnc.get();
    m_audioStream = avformat_new_stream(ctx, nullptr);
    if (!m_audioStream)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    m_audioStream->time_base = c->time_base;
    const int ret = avcodec_parameters_from_context(m_audioStream->codecpar, c);
    if (ret < 0)
        return fail(ret, QStringLiteral("Cannot set up the audio stream: %1").arg(media::errorText(ret)));

    m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, 2, c->frame_size * 4));
    if (!m_fifo)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    // One encoder frame's worth of samples in @p format.
    auto frameFor = [c](AVSampleFormat format) {
        media::FramePtr frame(av_frame_alloc());
        if (!frame)
            return frame;
        frame->format = format;
        frame->nb_samples = c->frame_size;
        frame->sample_rate = c->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &c->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0)
            frame.reset();
        return frame;
    };
    m_audioFrame = frameFor(AV_SAMPLE_FMT_S16);
    if (!m_audioFrame)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    if (c->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        m_planarAudio = frameFor(AV_SAMPLE_FMT_FLTP);
        if (!m_planarAudio)
            return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    }
    return true;
}

bool Conversion::writeHeaders()
{
    for (Muxer &muxer : m_muxers) {
        AVDictionary *options = nullptr;
        if (m_h264) {
            // The index at the front: players start before the whole file is read.
            av_dict_set(&options, "movflags", "+faststart", 0);
        } else if (muxer.ctx->oformat->priv_class && muxer.ctx.get() == m_videoCtx &&
                   m_videoCtx == m_audioCtx) {
            if (m_params.muxRate)
                av_dict_set(&options, "muxrate", m_params.muxRate, 0);
            av_dict_set(&options, "packetsize", m_params.packetSize, 0);
            av_dict_set(&options, "preload", "500000", 0);
        }
        const int ret = avformat_write_header(muxer.ctx.get(), &options);
        av_dict_free(&options);
        if (ret < 0)
            return fail(ret, QStringLiteral("Cannot write %1: %2").arg(muxer.path, media::errorText(ret)));
        muxer.headerWritten = true;
    }
    return true;
}

bool Conversion::finish()
{
    VideoTask flush;
    flush.kind = VideoTask::Kind::Flush;
    // H.264 frames went on as they came; MPEG's last run waits for its GOP placement.
    if ((!m_h264 && !releaseRun(true)) || !flushPendingStill() || !pushVideoTask(std::move(flush)))
        return false;
    if (m_videoThread.joinable())
        m_videoThread.join(); // ends after the flush
    if (videoThreadFailed() || !sendAudio(nullptr))
        return false;
    for (Muxer &muxer : m_muxers) {
        const int ret = av_write_trailer(muxer.ctx.get());
        if (ret < 0)
            return fail(ret, QStringLiteral("Cannot finish %1: %2").arg(muxer.path, media::errorText(ret)));
        if (!(muxer.ctx->oformat->flags & AVFMT_NOFILE)) {
            const int closed = avio_closep(&muxer.ctx->pb);
            if (closed < 0)
                return fail(closed,
                            QStringLiteral("Cannot write %1: %2").arg(muxer.path, media::errorText(closed)));
        }
    }
    return true;
}

void Conversion::discardOutputs()
{
    // A failed run must not leave a file that looks like a finished output.
    for (Muxer &muxer : m_muxers) {
        const bool created = muxer.fileCreated;
        muxer.ctx.reset();
        // Only ordinary files: a device such as /dev/null stays where it is.
        if (created && QFileInfo(muxer.path).isFile())
            QFile::remove(muxer.path);
    }
}

bool Conversion::writePacket(AVPacket *packet, AVStream *stream, AVRational timeBase, AVFormatContext *ctx)
{
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    packet->stream_index = stream->index;
    int ret = 0;
    {
        std::lock_guard<std::mutex> lock(m_muxMutex);
        ret = av_interleaved_write_frame(ctx, packet); // takes the packet's reference
    }
    if (ret < 0)
        return fail(ret, QStringLiteral("Cannot write the output: %1").arg(media::errorText(ret)));
    return true;
}

// ---- video --------------------------------------------------------------------

bool Conversion::pullSource()
{
    m_source.reset();
    m_enc.videoSource(&m_source, 0);
    if (!m_source.hasFrame) {
        // A source that hands nothing has ended, whether or not it said so.
        m_sourceFinished = true;
        return true;
    }
    if (m_source.rateSet)
        m_sourceRate = m_source.rate;
    const double outRate = av_q2d(m_rate);
    // A source at the output rate advances exactly one frame (no drift over long shows).
    const double length = std::abs(m_sourceRate - outRate) < 1e-4 ? 1.0 : outRate / m_sourceRate;
    m_sourcePos += length;
    m_current = m_source.frame;
    m_currentEnd = std::llround(m_sourcePos);
    return true;
}

int64_t Conversion::audioEndFrames() const
{
    const int64_t unit = int64_t(m_sampleRate) * m_rate.den;
    return (m_audioDecoded * m_rate.num + unit - 1) / unit;
}

bool Conversion::videoStep()
{
    if (m_stopAtCurrent && m_videoOut >= m_currentEnd) {
        m_videoDone = true;
        return true;
    }
    while (!m_sourceFinished && !m_stopAtCurrent && (m_current.isNull() || m_videoOut >= m_currentEnd)) {
        if (!pullSource())
            return false;
        if (m_enc.abortRequested)
            return true;
    }
    if (m_sourceFinished && m_videoOut >= m_currentEnd) {
        // The pictures have ended: hold the last one while the audio goes on.
        const bool audioRunning = !m_filesDone || av_audio_fifo_size(m_fifo.get()) > 0;
        if (!audioRunning && m_videoOut >= audioEndFrames()) {
            m_videoDone = true;
            return true;
        }
        if (m_current.isNull()) {
            m_current = QImage(m_width, m_height, QImage::Format_RGB32);
            m_current.fill(Qt::black);
        }
    }
    QImage frame = m_current;
    if (m_enc.videoFunc) {
        m_enc.videoFunc(0, &frame, intptr_t(m_videoOut));
        if (frame.size() != QSize(m_width, m_height) || frame.format() != QImage::Format_RGB32)
            frame = frame.convertToFormat(QImage::Format_RGB32)
                        .scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (!(m_h264 ? submitH264Frame(frame, m_videoOut) : submitFrame(frame, m_videoOut)))
        return false;
    ++m_videoOut;
    progress(3);
    return true;
}

bool Conversion::submitFrame(const QImage &image, int64_t pts)
{
    if (m_run.continuedBy(image)) {
        m_run.extend();
    } else {
        if (!releaseRun(true))
            return false;
        m_run.begin(image, pts);
    }
    return releaseRun(false);
}

bool Conversion::releaseRun(bool runEnded)
{
    if (m_run.empty())
        return true;
    if (m_runReleased == 0) {
        // Wait until the run is known to be a still (or has ended).
        if (!runEnded && !m_run.held())
            return true;
        if (m_gopPos != 0 && (m_run.held() || m_gopBuilt))
            m_gopPos = 0; // the still opens a GOP of its own
    }
    const QImage &picture = m_run.picture();
    for (; m_runReleased < m_run.length(); ++m_runReleased) {
        const int64_t pts = m_run.start() + m_runReleased;
        if (m_pendingStill > 0 || (m_gopPos == 0 && !m_stillGop.isNull() && sameImage(picture, m_stillGop))) {
            // A whole GOP more of the still just encoded or copied: a copy.
            if (m_pendingStill++ == 0)
                m_pendingStart = pts;
            if (m_pendingStill == m_gop && !flushPendingStill())
                return false;
            continue;
        }
        // Past the encoded frames of its run and of its GOP (which holds only this run).
        if (m_canRepeat && HeldRun::repeats(m_gopPos) && m_gopOneRun && HeldRun::repeats(m_runReleased)) {
            VideoTask repeat;
            repeat.kind = VideoTask::Kind::Repeat;
            repeat.image = picture;
            repeat.pts = pts;
            m_gopBuilt = true;
            advanceGop(picture);
            if (!pushVideoTask(std::move(repeat)))
                return false;
            continue;
        }
        if (!submitEncode(picture, pts))
            return false;
    }
    if (runEnded) {
        if (!flushPendingStill())
            return false;
        if (m_gopBuilt)
            m_gopPos = 0; // the next picture opens a GOP: the encoder did not see the built frames
        m_run.clear();
        m_runReleased = 0;
    }
    return true;
}

void Conversion::advanceGop(const QImage &image)
{
    if (++m_gopPos == m_gop) {
        m_gopPos = 0;
        m_stillGop = m_gopOneRun ? image : QImage();
    }
}

bool Conversion::submitEncode(const QImage &image, int64_t pts)
{
    VideoTask encode;
    encode.image = image;
    encode.pts = pts;
    encode.gopStart = m_gopPos == 0;
    if (encode.gopStart) {
        m_gopOneRun = true;
        m_gopBuilt = false;
    } else if (m_runReleased == 0) {
        m_gopOneRun = false; // a new run inside this GOP
    }
    advanceGop(image);
    return pushVideoTask(std::move(encode));
}

bool Conversion::flushPendingStill()
{
    // Whole GOPs are copies; a shorter end of the run is the copy's beginning.
    const int count = m_pendingStill;
    if (count == 0)
        return true;
    m_pendingStill = 0;
    VideoTask copy;
    copy.kind = VideoTask::Kind::Copy;
    copy.image = m_run.picture();
    copy.pts = m_pendingStart;
    copy.count = count;
    if (count < m_gop) {
        m_gopPos = 0; // the next frame opens a GOP
        m_gopBuilt = false;
    }
    return pushVideoTask(std::move(copy));
}

bool Conversion::encodeFrame(const QImage &image, int64_t pts, bool gopStart)
{
    if (gopStart) {
        GopRecord record;
        record.start = pts;
        record.image = image;
        m_openGops.push_back(std::move(record));
        m_gopStartPts = pts;
        m_gopStartImage = image;
    } else if (!m_openGops.empty() && m_openGops.back().same) {
        m_openGops.back().same = sameImage(image, m_openGops.back().image);
    }
    AVFrame *yuv = yuvFrame(image, pts);
    if (!yuv)
        return false;
    m_lastFramePts = pts;
    // GOPs are placed here, not by the encoder: a forced I-frame also restarts its count.
    yuv->pict_type = gopStart ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_sentPts.push_back(pts);
    return sendVideo(yuv);
}

AVFrame *Conversion::yuvFrame(const QImage &image, int64_t pts)
{
    AVFrame *yuv = freeVideoFrame();
    if (!yuv) {
        fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
        return nullptr;
    }
    rgb32ToYuv420(image.constBits(), int(image.bytesPerLine()), m_width, m_height, yuv->data[0],
                  yuv->linesize[0], yuv->data[1], yuv->linesize[1], yuv->data[2], yuv->linesize[2]);
    yuv->pts = pts;
    return yuv;
}

AVFrame *Conversion::freeVideoFrame()
{
    for (const media::FramePtr &frame : m_yuvFrames)
        if (av_frame_is_writable(frame.get()))
            return frame.get();
    media::FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = m_width;
    frame->height = m_height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    m_yuvFrames.push_back(std::move(frame));
    return m_yuvFrames.back().get();
}

void Conversion::collectGopPacket(const AVPacket *packet)
{
    // A GOP whose packets did not all come back is never copied; GOPs cut short
    // by a still end where the next one starts.
    while (!m_openGops.empty() && (packet->pts >= m_openGops.front().start + m_gop ||
                                   (m_openGops.size() > 1 && packet->pts >= m_openGops[1].start)))
        m_openGops.pop_front();
    if (m_openGops.empty() || packet->pts < m_openGops.front().start)
        return;
    GopRecord &record = m_openGops.front();
    if (!record.same)
        return;
    media::PacketPtr copy(av_packet_clone(packet));
    if (!copy || copy->pts != record.start + int64_t(record.packets.size())) {
        record.same = false;
        return;
    }
    record.packets.push_back(std::move(copy));
    if (record.packets.size() == size_t(m_gop)) {
        // A whole GOP of one picture: later whole GOPs of it are copies.
        auto cache = std::make_shared<StillCache>();
        cache->packets = std::move(record.packets);
        cache->image = record.image;
        cache->start = record.start;
        m_openGops.pop_front();
        m_cache = std::move(cache);
    }
}

bool Conversion::sendVideo(const AVFrame *frame)
{
    // A step that fails inside the packet sink reports itself; AVERROR_EXIT only ends the loop.
    const int ret =
        media::encodeFrame(m_videoEnc.get(), frame, m_videoPacket.get(), [this](AVPacket *encoded) {
            if (m_h264)
                return writeH264Packet(encoded) ? 0 : AVERROR_EXIT;
            if (m_dtsLag < 0)
                m_dtsLag =
                    encoded->dts != AV_NOPTS_VALUE ? std::max<int64_t>(0, encoded->pts - encoded->dts) : 0;
            // Copied GOPs interleave with encoded ones; one fixed lag keeps dts rising.
            encoded->dts = encoded->pts - m_dtsLag;
            if (m_canRepeat && (encoded->flags & AV_PKT_FLAG_KEY)) {
                m_lastIntra.assign(encoded->data, encoded->data + encoded->size);
                m_lastIntraPts = encoded->pts;
            }
            collectGopPacket(encoded);
            while (!m_sentPts.empty() && m_sentPts.front() <= encoded->pts)
                m_sentPts.pop_front();
            media::PacketPtr packet(av_packet_alloc());
            if (!packet) {
                fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
                return AVERROR_EXIT;
            }
            av_packet_move_ref(packet.get(), encoded);
            return queueVideoPacket(std::move(packet)) ? 0 : AVERROR_EXIT;
        });
    if (ret == AVERROR_EXIT)
        return false;
    if (ret < 0)
        return fail(ret, QStringLiteral("Video encoding failed: %1").arg(media::errorText(ret)));
    return true;
}

bool Conversion::queueVideoPacket(media::PacketPtr packet)
{
    if (packet) {
        auto at = m_videoQueue.end();
        while (at != m_videoQueue.begin() && (*(at - 1))->pts > packet->pts)
            --at;
        m_videoQueue.insert(at, std::move(packet));
    }
    while (!m_videoQueue.empty() && (m_sentPts.empty() || m_videoQueue.front()->pts < m_sentPts.front())) {
        media::PacketPtr next = std::move(m_videoQueue.front());
        m_videoQueue.pop_front();
        if (!writeVideoPacket(next.get()))
            return false;
    }
    return true;
}

bool Conversion::drainEncoder()
{
    if (m_sentPts.empty())
        return true;
    if (!sendVideo(nullptr))
        return false;
    m_sentPts.clear();
    return queueVideoPacket(nullptr) && createVideoEncoder(m_videoCtx);
}

bool Conversion::emitRepeat(const QImage &image, int64_t pts)
{
    // The encoder holds back the last frame it was given; its I picture is
    // the template, and nothing later may be written before it.
    if (!drainEncoder())
        return false;
    std::vector<uint8_t> picture;
    const int64_t place = pts - m_gopStartPts;
    if (m_gopStartPts >= 0 && place > 0 && place < m_gop && m_lastIntraPts == m_gopStartPts &&
        m_lastFramePts == pts - 1 && sameImage(image, m_gopStartImage))
        picture = repeatPicture(m_lastIntra.data(), int(m_lastIntra.size()), m_width, m_height, int(place));
    if (picture.empty())
        return encodeFrame(image, pts, true); // not a repeat after all: this frame opens a GOP
    media::PacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), int(picture.size())) < 0)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    std::memcpy(packet->data, picture.data(), picture.size());
    m_lastFramePts = pts;
    packet->pts = pts;
    packet->dts = pts - std::max<int64_t>(m_dtsLag, 0);
    collectGopPacket(packet.get());
    return queueVideoPacket(std::move(packet));
}

bool Conversion::emitCopiedGop(const QImage &image, int64_t firstPts, int count)
{
    // The encoder holds back the last frame it was given, and the copies
    // may not be written before its packet: for a long still they would
    // pile up in memory. Drain it and go on with a fresh encoder; copies
    // start on a GOP boundary, where the fresh one starts its first GOP.
    if (!drainEncoder())
        return false;
    if (!m_cache || !sameImage(image, m_cache->image)) {
        // The GOP to copy did not come back whole: encode this one instead.
        for (int i = 0; i < count; ++i) {
            if (!encodeFrame(image, firstPts + i, i == 0))
                return false;
        }
        return true;
    }
    const StillCache &cache = *m_cache;
    const int64_t shift = firstPts - cache.start;
    m_lastFramePts = -1; // the next frame opens a GOP
    for (int i = 0; i < count && i < int(cache.packets.size()); ++i) {
        media::PacketPtr copy(av_packet_clone(cache.packets[size_t(i)].get()));
        if (!copy)
            return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
        copy->pts += shift;
        copy->dts += shift;
        if (!queueVideoPacket(std::move(copy)))
            return false;
    }
    return true;
}

bool Conversion::writeVideoPacket(AVPacket *packet)
{
    if (av_packet_make_writable(packet) < 0)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    patchGopTimecode(packet->data, packet->size, packet->pts, m_rate);
    return writePacket(packet, m_videoStream, m_videoEnc->time_base, m_videoCtx);
}

// ---- audio --------------------------------------------------------------------

bool Conversion::openNextAudioFile()
{
    for (;;) {
        if (!m_enc.audioSource) {
            m_filesDone = true;
            return flushBlend();
        }
        m_source.reset();
        m_enc.audioSource(&m_source, m_fileIndex++);
        if (!m_source.hasFile) {
            m_filesDone = true;
            return flushBlend();
        }
        m_fileName = m_source.file;
        m_fileSamples = 0;
        int ret = 0;
        QString problem;
        m_input = media::openLocalInput(m_fileName, &problem, &ret);
        if (m_input) {
            m_inputStream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            if (m_inputStream < 0) {
                ret = m_inputStream;
                problem = QStringLiteral("no audio stream");
            }
        }
        if (problem.isEmpty()) {
            m_decoder = media::openDecoder(m_input->streams[m_inputStream], 1, &problem, &ret);
            if (ret >= 0) {
                AVChannelLayout inLayout{};
                if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                    av_channel_layout_default(&inLayout, m_decoder->ch_layout.nb_channels);
                else
                    av_channel_layout_copy(&inLayout, &m_decoder->ch_layout);
                AVChannelLayout outLayout{};
                av_channel_layout_default(&outLayout, 2);
                SwrContext *swr = nullptr;
                ret = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, m_sampleRate, &inLayout,
                                          m_decoder->sample_fmt, m_decoder->sample_rate, 0, nullptr);
                m_swr.reset(swr);
                av_channel_layout_uninit(&inLayout);
                av_channel_layout_uninit(&outLayout);
                if (ret >= 0)
                    ret = swr_init(m_swr.get());
            }
            if (ret < 0)
                problem = media::errorText(ret);
        }
        if (problem.isEmpty())
            return true;
        m_input.reset();
        m_decoder.reset();
        m_swr.reset();
        if (!report(ret < 0 ? ret : ErrorAudioFile,
                    QStringLiteral("Cannot open audio file %1: %2").arg(m_fileName, problem)))
            return false;
        // Asked to go on: the next file follows, the gap stays silent.
    }
}

bool Conversion::pushDecodedFrame(const AVFrame *frame)
{
    const int inSamples = frame ? frame->nb_samples : 0;
    const int outCapacity = swr_get_out_samples(m_swr.get(), inSamples);
    if (outCapacity <= 0)
        return true;
    m_convertBuffer.resize(size_t(outCapacity) * 4);
    uint8_t *out[1] = {m_convertBuffer.data()};
    const int converted =
        swr_convert(m_swr.get(), out, outCapacity,
                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, inSamples);
    if (converted < 0)
        return fail(converted,
                    QStringLiteral("Cannot resample %1: %2").arg(m_fileName, media::errorText(converted)));
    m_fileSamples += converted;
    const auto *samples = reinterpret_cast<const int16_t *>(out[0]);
    return m_crossfade > 0 ? blendSamples(samples, converted) : emitSamples(samples, converted);
}

bool Conversion::emitSamples(const int16_t *samples, int64_t frames)
{
    while (frames > 0) {
        const int n = int(std::min<int64_t>(frames, 1 << 20));
        void *planes[1] = {const_cast<int16_t *>(samples)};
        const int written = media::writeFifo(m_fifo.get(), planes, n);
        if (written < 0)
            return fail(written, QStringLiteral("Out of memory"));
        m_audioDecoded += n;
        samples += 2 * size_t(n);
        frames -= n;
    }
    return true;
}

namespace {
// Equal-power gains: the two songs together keep the loudness of one.
double fadeInGain(size_t frame, size_t length)
{
    return std::sin((double(frame) + 0.5) / double(length) * M_PI / 2);
}
double fadeOutGain(size_t frame, size_t length)
{
    return std::cos((double(frame) + 0.5) / double(length) * M_PI / 2);
}
int16_t toSample(double value)
{
    return int16_t(std::clamp(std::lround(value), -32768L, 32767L));
}
} // namespace

bool Conversion::blendSamples(const int16_t *samples, int frames)
{
    const size_t tailFrames = m_tail.size() / 2;
    int j = 0;
    for (; j < frames && m_tailUsed < tailFrames; ++j, ++m_tailUsed) {
        const double in = fadeInGain(m_tailUsed, tailFrames);
        const double out = fadeOutGain(m_tailUsed, tailFrames);
        for (size_t ch = 0; ch < 2; ++ch)
            m_hold.push_back(toSample(m_tail[2 * m_tailUsed + ch] * out + samples[2 * size_t(j) + ch] * in));
    }
    m_hold.insert(m_hold.end(), samples + 2 * size_t(j), samples + 2 * size_t(frames));
    return releaseHold(m_crossfade);
}

bool Conversion::releaseHold(int64_t keep)
{
    const int64_t frames = int64_t(m_hold.size() / 2);
    if (frames <= keep)
        return true;
    const int64_t n = frames - keep;
    if (!emitSamples(m_hold.data(), n))
        return false;
    m_hold.erase(m_hold.begin(), m_hold.begin() + 2 * n);
    return true;
}

bool Conversion::endFileBlend()
{
    // A file shorter than the blend: the rest of the earlier end fades out alone.
    const size_t tailFrames = m_tail.size() / 2;
    for (; m_tailUsed < tailFrames; ++m_tailUsed) {
        const double out = fadeOutGain(m_tailUsed, tailFrames);
        for (size_t ch = 0; ch < 2; ++ch)
            m_hold.push_back(toSample(m_tail[2 * m_tailUsed + ch] * out));
    }
    if (!releaseHold(m_crossfade))
        return false;
    m_tail.swap(m_hold);
    m_hold.clear();
    m_tailUsed = 0;
    return true;
}

bool Conversion::flushBlend()
{
    if (m_crossfade <= 0)
        return true;
    if (!m_hold.empty() && !endFileBlend())
        return false;
    const bool ok = emitSamples(m_tail.data(), int64_t(m_tail.size() / 2));
    m_tail.clear();
    m_tailUsed = 0;
    return ok;
}

void Conversion::applyFadeOut(int16_t *samples, int frames) const
{
    if (m_fadeLength <= 0 || m_audioOut + frames <= m_fadeEnd - m_fadeLength)
        return;
    for (int i = 0; i < frames; ++i) {
        const int64_t left = m_fadeEnd - (m_audioOut + i);
        const double gain = std::clamp(double(left) / double(m_fadeLength), 0.0, 1.0);
        samples[2 * i] = toSample(samples[2 * i] * gain);
        samples[2 * i + 1] = toSample(samples[2 * i + 1] * gain);
    }
}

void Conversion::mixOverlays(int16_t *samples, int frames)
{
    if (m_overlays.empty())
        return;
    const int64_t first = m_audioOut;
    const int64_t last = m_audioOut + frames;
    const int64_t ease = std::max<int64_t>(1, m_sampleRate / 4);
    // The music's gain: the lowest any overlay asks for, eased in and out.
    std::vector<double> music(size_t(frames), 1.0);
    bool lowered = false;
    for (Overlay &o : m_overlays) {
        const double low = o.settings.musicGain;
        if (low >= 1.0 || last <= o.start - ease || first >= o.end + ease)
            continue;
        lowered = true;
        for (int i = 0; i < frames; ++i) {
            const int64_t t = first + i;
            double depth = 1.0; // 1 inside, falling to 0 over the ease either side
            if (t < o.start)
                depth = 1.0 - double(o.start - t) / double(ease);
            else if (t >= o.end)
                depth = 1.0 - double(t - o.end + 1) / double(ease);
            depth = std::clamp(depth, 0.0, 1.0);
            music[size_t(i)] = std::min(music[size_t(i)], 1.0 - (1.0 - low) * depth);
        }
    }
    std::vector<double> mixed(size_t(frames) * 2);
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = samples[i] * (lowered ? music[i / 2] : 1.0);
    for (Overlay &o : m_overlays) {
        if (o.done || last <= o.start)
            continue;
        if (first >= o.end) {
            o.decoder.reset();
            o.done = true;
            continue;
        }
        const int64_t from = std::max(first, o.start);
        const int64_t to = std::min(last, o.end);
        if (!o.decoder) {
            o.decoder = std::make_unique<media::PcmDecoder>(m_sampleRate);
            if (!o.decoder->openFile(o.settings.file)) {
                o.decoder.reset();
                o.done = true; // no sound to play: the music stays lowered as asked
                continue;
            }
            // Up to where this frame needs it (a run may start inside an overlay).
            int64_t skip = std::llround(o.settings.from * m_sampleRate) + (from - o.start);
            std::vector<char> discard(64 * 1024);
            while (skip > 0) {
                const qint64 want = std::min<qint64>(qint64(discard.size()), skip * 4);
                const qint64 got = o.decoder->read(discard.data(), want);
                if (got <= 0)
                    break;
                skip -= got / 4;
            }
        }
        const int64_t count = to - from;
        m_overlayBuffer.assign(size_t(count) * 2, 0);
        qint64 got = 0;
        const qint64 want = qint64(count) * 4;
        auto *bytes = reinterpret_cast<char *>(m_overlayBuffer.data());
        while (got < want) {
            const qint64 n = o.decoder->read(bytes + got, want - got);
            if (n <= 0)
                break;
            got += n;
        }
        const size_t offset = size_t(from - first) * 2;
        for (size_t i = 0; i < size_t(count) * 2; ++i)
            mixed[offset + i] += m_overlayBuffer[i] * o.settings.gain;
    }
    for (size_t i = 0; i < mixed.size(); ++i)
        samples[i] = toSample(mixed[i]);
}

bool Conversion::decodeMore()
{
    if (!m_input)
        return openNextAudioFile();
    int ret = av_read_frame(m_input.get(), m_packet.get());
    const bool endOfFile = ret < 0;
    if (!endOfFile && m_packet->stream_index != m_inputStream) {
        av_packet_unref(m_packet.get());
        return true;
    }
    // A damaged packet is skipped; a file that gives no sound at all is reported below.
    ret = media::decodePacket(
        m_decoder.get(), endOfFile ? nullptr : m_packet.get(), m_decoded.get(),
        [this](AVFrame *decoded) { return pushDecodedFrame(decoded) ? 0 : AVERROR_EXIT; });
    av_packet_unref(m_packet.get());
    if (ret == AVERROR_EXIT)
        return false;
    if (ret < 0)
        return fail(ret,
                    QStringLiteral("Cannot decode audio file %1: %2").arg(m_fileName, media::errorText(ret)));
    if (!endOfFile)
        return true;
    if (!pushDecodedFrame(nullptr)) // drain the resampler
        return false;
    if (m_crossfade > 0 && !endFileBlend())
        return false;
    const bool silentFailure = m_fileSamples == 0;
    const QString name = m_fileName;
    m_input.reset();
    m_decoder.reset();
    m_swr.reset();
    if (silentFailure && !report(ErrorAudioFile, QStringLiteral("Cannot decode audio file %1").arg(name)))
        return false;
    return true;
}

bool Conversion::audioStep()
{
    const int frameSize = m_audioEnc->frame_size;
    if (m_stopAtCurrent && m_videoDone &&
        m_audioOut * m_rate.num >= m_videoOut * m_sampleRate * int64_t(m_rate.den)) {
        m_audioDone = true;
        return true;
    }
    while (av_audio_fifo_size(m_fifo.get()) < frameSize && !m_filesDone)
        if (!decodeMore())
            return false;
    if (av_audio_fifo_size(m_fifo.get()) > 0)
        return encodeAudio(false);
    // The sound has ended: pad with silence up to the end of the video.
    if (!m_videoDone || m_audioOut * m_rate.num < m_videoOut * m_sampleRate * int64_t(m_rate.den))
        return encodeAudio(true);
    m_audioDone = true;
    return true;
}

bool Conversion::encodeAudio(bool silence)
{
    AVFrame *frame = m_audioFrame.get();
    int ret = av_frame_make_writable(frame);
    if (ret < 0)
        return fail(ret, QStringLiteral("Out of memory"));
    const int frameSize = m_audioEnc->frame_size;
    int got = 0;
    if (!silence)
        got = av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(frame->data), frameSize);
    if (got < frameSize)
        std::memset(frame->data[0] + size_t(got) * 4, 0, size_t(frameSize - got) * 4);
    mixOverlays(reinterpret_cast<int16_t *>(frame->data[0]), frameSize);
    applyFadeOut(reinterpret_cast<int16_t *>(frame->data[0]), frameSize);
    if (m_enc.audioFunc)
        m_enc.audioFunc(0, frame->data[0], frameSize);
    frame->pts = m_audioOut;
    m_audioOut += frameSize;
    return encodeAudioFrame(frame);
}

bool Conversion::sendAudio(const AVFrame *frame)
{
    const int ret = media::encodeFrame(m_audioEnc.get(), frame, m_packet.get(), [this](AVPacket *encoded) {
        return writePacket(encoded, m_audioStream, m_audioEnc->time_base, m_audioCtx) ? 0 : AVERROR_EXIT;
    });
    if (ret == AVERROR_EXIT)
        return false;
    if (ret < 0)
        return fail(ret, QStringLiteral("Audio encoding failed: %1").arg(media::errorText(ret)));
    return true;
}

bool Conversion::encodeAudioFrame(AVFrame *frame)
{
    if (!m_planarAudio)
        return sendAudio(frame);
    AVFrame *planar = m_planarAudio.get();
    const int ret = av_frame_make_writable(planar);
    if (ret < 0)
        return fail(ret, QStringLiteral("Out of memory"));
    const auto *in = reinterpret_cast<const int16_t *>(frame->data[0]);
    auto *left = reinterpret_cast<float *>(planar->data[0]);
    auto *right = reinterpret_cast<float *>(planar->data[1]);
    for (int i = 0; i < frame->nb_samples; ++i) {
        left[i] = float(in[2 * i]) / 32768.0f;
        right[i] = float(in[2 * i + 1]) / 32768.0f;
    }
    planar->pts = frame->pts;
    return sendAudio(planar);
}

// ---- H.264 --------------------------------------------------------------------

bool Conversion::createH264Encoder(AVFormatContext *ctx)
{
    const AVCodec *codec = h264::findEncoder();
    if (!codec)
        return fail(AVERROR_ENCODER_NOT_FOUND, QStringLiteral("H.264 video encoder (libx264) not available"));
    if (!openEncoder(m_videoEnc, codec, ctx, QStringLiteral("H.264 video encoder"),
                     &Conversion::configureH264Video))
        return false;
    m_repeater.encoderStarted();
    m_drained = false;
    return true;
}

void Conversion::configureH264Video(AVCodecContext *c, AVDictionary **options)
{
    c->width = m_width;
    c->height = m_height;
    c->time_base = av_inv_q(m_rate);
    c->framerate = m_rate;
    c->sample_aspect_ratio = sampleAspect(m_settings.aspectCode, m_width, m_height);
    h264::configure(c, options);
}

bool Conversion::submitH264Frame(const QImage &image, int64_t pts)
{
    // Every frame goes on at once: a repeat needs no GOP of its own.
    if (m_run.continuedBy(image))
        m_run.extend();
    else
        m_run.begin(image, pts);
    VideoTask task;
    task.kind = m_run.lastRepeats() ? VideoTask::Kind::Repeat : VideoTask::Kind::Encode;
    task.image = image;
    task.pts = pts;
    return pushVideoTask(std::move(task));
}

bool Conversion::encodeH264Frame(const QImage &image, int64_t pts)
{
    // After repeats a fresh encoder goes on, starting with an IDR picture.
    if (m_drained && !createH264Encoder(m_videoCtx))
        return false;
    AVFrame *yuv = yuvFrame(image, pts);
    return yuv && sendVideo(yuv);
}

bool Conversion::writeH264Repeat(const QImage &image, int64_t pts)
{
    if (!m_repeater.usable())
        return encodeH264Frame(image, pts);
    if (!m_drained) {
        // The repeats follow the encoder's last picture: everything it holds goes first.
        if (!sendVideo(nullptr))
            return false;
        m_drained = true;
    }
    if (!m_repeater.canRepeat())
        return encodeH264Frame(image, pts);
    const std::vector<uint8_t> data = m_repeater.nextRepeat();
    media::PacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), int(data.size())) < 0)
        return fail(AVERROR(ENOMEM), QStringLiteral("Out of memory"));
    std::memcpy(packet->data, data.data(), data.size());
    packet->pts = pts;
    // The encoder's pictures are decoded this far ahead of their display.
    packet->dts = pts - std::max<int64_t>(m_dtsLag, 0);
    packet->duration = 1;
    return writePacket(packet.get(), m_videoStream, av_inv_q(m_rate), m_videoCtx);
}

bool Conversion::writeH264Packet(AVPacket *packet)
{
    if (m_dtsLag < 0 && packet->dts != AV_NOPTS_VALUE)
        m_dtsLag = std::max<int64_t>(0, packet->pts - packet->dts);
    m_repeater.notePacket(packet);
    return writePacket(packet, m_videoStream, m_videoEnc->time_base, m_videoCtx);
}

} // namespace

bool runConversion(MclEncoder &encoder)
{
    Conversion conversion(encoder);
    return conversion.run();
}

} // namespace mcl
