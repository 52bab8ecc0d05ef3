#include "pictavio/render/ConversionJob.h"

#include <memory>

#include <QFile>

#include "common/encoder/Mcl.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/render/CaptionOverlay.h"
#include "pictavio/render/FrameRenderer.h"

namespace {
struct EncoderFree
{
    void operator()(MclEncoder *handle) const { MclFree(handle); }
};
struct ListFree
{
    void operator()(MclList *list) const { MclListFree(list); }
};
using EncoderPtr = std::unique_ptr<MclEncoder, EncoderFree>;
using ListPtr = std::unique_ptr<MclList, ListFree>;

// The three middle values of the audio bit rate call, as the encoder expects them.
constexpr int AudioBitRateMagic = -1357902468;
} // namespace

ConversionJob::ConversionJob(const Slideshow &show, const ConversionSettings &settings)
    : m_show(show), m_settings(settings)
{
}

ConversionJob::~ConversionJob() = default;

int ConversionJob::totalFrames() const
{
    const OutputKind kind = m_settings.outputKind();
    FrameRenderer::Options options;
    options.width = kind.width;
    options.height = kind.height;
    options.framesPerSecond = kind.framesPerSecond;
    return FrameRenderer(m_show.pictures, options).totalFrames();
}

void ConversionJob::stop()
{
    m_stopRequested = true;
    if (onStatus)
        onStatus(QStringLiteral("Stop the conversion"));
    if (MclEncoder *running = m_running.load())
        MclAbort(running);
}

ConversionJob::Result ConversionJob::run()
{
    Result result;
    if (m_show.audio.isEmpty()) {
        result.message = noAudioText();
        return result;
    }
    const QString outputCheck = ConversionSettings::checkOutputName(m_settings.outputFile);
    if (!outputCheck.isEmpty()) {
        result.message = outputCheck;
        return result;
    }

    const OutputKind kind = m_settings.outputKind();
    const QString output = m_settings.outputFile.trimmed();
    if (QFile::exists(output))
        QFile::remove(output);

    FrameRenderer::Options options;
    options.width = kind.width;
    options.height = kind.height;
    options.framesPerSecond = kind.framesPerSecond;
    options.resampleFilter = m_settings.resampleFilter;
    options.fadeFromPrevious = m_settings.fadeFromPrevious;
    options.firstFrame = m_show.firstFrame;
    FrameRenderer renderer(m_show.pictures, options);
    renderer.onWarning = onWarning;
    const int total = renderer.totalFrames();
    result.totalFrames = total;
    m_stopRequested = false;

    if (onStatus)
        onStatus(QStringLiteral("Combine the images and audio files."));

    QString videoName = output;
    QString audioName = output;
    if (m_settings.separateStreams) {
        videoName = ConversionSettings::streamName(output, QStringLiteral(".m2v"));
        audioName = ConversionSettings::streamName(output, QStringLiteral(".mp2"));
    }

    EncoderPtr encoder(MclAlloc());
    MclHandle handle = encoder.get();
    ListPtr videoList(MclListAlloc());
    ListPtr audioList(MclListAlloc());
    MclList *audio = audioList.get();

    MclAssignVideoSource(handle, [this, &renderer, handle](MclSource *source, intptr_t) {
        const QImage *frame = renderer.produce();
        if (!frame) {
            MclSrcFinished(source);
            // The encoder asks for the next frame only once the last still has
            // been written for its whole interval: end the output here.
            if (m_settings.stopWhenPicturesEnd)
                MclAbort(handle);
            return;
        }
        MclSrcSetDIB(source, *frame);
        if (onFrame)
            onFrame(*frame, renderer.cancelEnabled());
        if (const std::optional<double> rate = renderer.rateAfterFrame())
            MclSrcSetFrameRate(source, *rate);
    });
    const QStringList &captions = m_show.pictures.captions();
    MclAssignVideoFunc(handle, [&renderer, &captions](intptr_t, QImage *frame, intptr_t) {
        const int current = renderer.currentPicture();
        if (current >= 0 && current < captions.size())
            CaptionOverlay::draw(frame, captions.at(current));
    });
    MclAssignAudioSource(handle, [audio](MclSource *source, int index) {
        // Room for long paths: a cut name would send the encoder to another file.
        QByteArray name(4096, '\0');
        if (MclListGetName(audio, index, name.data(), int(name.size())) != 0)
            MclSrcSetFile(source, QString::fromUtf8(name.constData()));
        else
            MclSrcFinished(source);
    });
    MclAssignAudioFunc(handle, [](intptr_t, void *, intptr_t) {});
    MclAssignProgress(handle, [this, &renderer, total](MclHandle h, int progressKind, int64_t, int64_t) {
        if (progressKind != 3)
            return;
        const int delivered = renderer.framesDelivered();
        if (total > 0 && onProgress)
            onProgress(int(qint64(delivered) * 100 / total));
        if (onEvents)
            onEvents();
        // Aborting as soon as the last frame is handed over would cut the last
        // picture's interval; the video source ends the run once it is written.
        if (renderer.finished() && m_settings.stopWhenPicturesEnd)
            MclAbort(h);
    });
    MclAssignError(handle, [](MclHandle, int, int *action) {
        if (action)
            *action = 2;
    });
    MclMpegSetAspectRatio(handle, m_settings.aspect);

    MclListAdd(videoList.get(), QString(), MclListVideo, 0, 0);
    for (const AudioTrack &track : m_show.audio)
        MclListAdd(audio, track.fileName, MclListAudio, 0, 0);
    MclListGetFrameCount(videoList.get());
    MclListGetSampleCount(audio);
    MclSetOutputFile(handle, videoName, audioName);

    if (kind.mpeg2)
        MclEnableMPEG2(handle);
    MclSetFrameRate(handle, kind.encoderFrameRate);
    MclSetKeepDuration(handle, -1);
    MclSetResolution(handle, kind.width, kind.height);
    MclSetCodec(handle, 11, kind.codec);
    MclSetBitRate(handle, 11, kind.bitRate[0], kind.bitRate[1], kind.bitRate[2], kind.bitRate[3]);
    MclSetQuality(handle, 11, 1);
    if (kind.kind != 3 || !m_show.audio.isEmpty()) {
        MclSetBitRate(handle, 18, 224, AudioBitRateMagic, AudioBitRateMagic, -1);
        MclSetAudioFormat(handle, kind.audioSampleRate, 2, 16);
    }
    MclForceCompatibility(handle, -1);

    m_running = handle;
    if (m_stopRequested)
        MclAbort(handle);
    MclConvert(handle);
    m_running = nullptr;

    result.framesDelivered = renderer.framesDelivered();
    if (MclCheckError(handle) != 0 && !m_stopRequested) {
        result.outcome = Outcome::Failed;
        result.message = MclGetErrorStr(handle);
        if (result.message.isEmpty())
            result.message = QStringLiteral("The MPEG encoder failed.");
        return result;
    }
    result.outcome = m_stopRequested ? Outcome::Stopped : Outcome::Completed;
    result.message = completedText();
    return result;
}
