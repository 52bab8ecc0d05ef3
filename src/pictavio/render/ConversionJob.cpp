#include "pictavio/render/ConversionJob.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/encoder/Mcl.h"
#include "common/platform/DeadProcess.h"
#include "common/platform/RegularFile.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/project/Totals.h"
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

/** One output file written under a temporary name in its own folder: renamed
 *  over the final name by commit(), removed otherwise. */
class PartialOutput
{
public:
    explicit PartialOutput(const QString &finalName) : m_final(QFileInfo(finalName).absoluteFilePath()) {}
    ~PartialOutput() { discard(); }
    PartialOutput(const PartialOutput &) = delete;
    PartialOutput &operator=(const PartialOutput &) = delete;

    /** Creates the temporary file (the umask decides its permissions, as for
     *  any new file); false with @p error when the folder is not writable. */
    bool create(QString *error)
    {
        // A folder or device under the output name would only be found at the
        // rename, after the whole show was rendered.
        if (RegularFile::isSpecial(m_final)) {
            *error = QStringLiteral("Cannot write \"%1\": it is not a regular file").arg(m_final);
            return false;
        }
        removeStaleParts();
        const QFileInfo info(m_final);
        const QString stem = info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.') +
                             QString::number(::getpid());
        for (int i = 0; i < 1000; ++i) {
            const QString candidate =
                stem + (i ? QLatin1Char('-') + QString::number(i) : QString()) + QLatin1String(".part");
            const int fd = ::open(QFile::encodeName(candidate).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                m_temp = candidate;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        *error = QStringLiteral("Cannot write \"%1\": %2")
                     .arg(m_final, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QString &temp() const { return m_temp; }
    const QString &finalName() const { return m_final; }

    bool commit(QString *error)
    {
        // rename() replaces an earlier file of that name in one step.
        if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_final).constData()) != 0) {
            *error = QStringLiteral("Cannot write \"%1\": %2")
                         .arg(m_final, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_temp.clear();
        return true;
    }
    void discard()
    {
        if (!m_temp.isEmpty())
            ::unlink(QFile::encodeName(m_temp).constData());
        m_temp.clear();
    }

private:
    /** Removes the temporary files that earlier runs for this same output
     *  left behind when they were killed: those named for it whose process
     *  is gone. A run still going on keeps its file. */
    void removeStaleParts() const
    {
        const QFileInfo info(m_final);
        const QRegularExpression ours(QLatin1String("^\\.") + QRegularExpression::escape(info.fileName()) +
                                      QLatin1String("\\.(\\d{1,9})(-\\d+)?\\.part$"));
        QDir folder(info.absolutePath());
        const QStringList candidates =
            folder.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : candidates) {
            if (!DeadProcess::leftBehind(name, ours))
                continue;
            const QString path = folder.filePath(name);
            struct stat st
            {
            };
            // Only a plain file we could have made: never through a link.
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
                ::unlink(QFile::encodeName(path).constData());
        }
    }

    QString m_final;
    QString m_temp;
};

/** Device and inode of an existing file: the same file under any name or link. */
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const QString &name)
{
    struct stat st
    {
    };
    if (name.isEmpty() || ::stat(QFile::encodeName(name).constData(), &st) != 0)
        return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

qint64 secondsOf(std::optional<int> value)
{
    return value && *value > 0 ? *value : 0;
}
} // namespace

QStringList ConversionJob::outputNames(const ConversionSettings &settings)
{
    const QString &output = settings.outputFile;
    // An MP4 is always one file.
    if (!settings.separateStreams || ConversionSettings::isMp4(settings.kind))
        return {output};
    return {ConversionSettings::streamName(output, QStringLiteral(".m2v")),
            ConversionSettings::streamName(output, QStringLiteral(".mp2"))};
}

QString ConversionJob::checkShow(const Slideshow &show, const ConversionSettings &settings)
{
    QStringList inputs = show.pictures.files();
    for (const AudioTrack &track : show.audio)
        inputs.append(track.fileName);
    inputs.append(show.firstFrame);
    inputs.append(show.fileName);
    for (const QString &output : outputNames(settings)) {
        const auto target = fileIdentity(output);
        if (!target)
            continue;
        for (const QString &input : inputs)
            if (fileIdentity(input) == target)
                return QStringLiteral("The output file \"%1\" is one of the show's own files (\"%2\"); "
                                      "choose another output name.")
                    .arg(output, input);
    }

    qint64 total = 0;
    for (int i = 0; i < show.pictures.count(); ++i) {
        // A time that is no whole number of seconds (a hand-edited project)
        // is named, not quietly taken as 0.
        const struct
        {
            std::optional<int> value;
            QString text;
            const char *what;
        } times[] = {{show.pictures.transitionSeconds(i), show.pictures.transitions().value(i), "transition"},
                     {show.pictures.intervalSeconds(i), show.pictures.intervals().value(i), "display"}};
        for (const auto &time : times)
            if (!time.value || *time.value < 0)
                return QStringLiteral("Picture %1 (\"%2\") has the %3 time \"%4\", which is not a whole "
                                      "number of seconds (0 or more).")
                    .arg(i + 1)
                    .arg(show.pictures.files().value(i), QLatin1String(time.what), time.text);
        const qint64 transition = secondsOf(show.pictures.transitionSeconds(i));
        const qint64 interval = secondsOf(show.pictures.intervalSeconds(i));
        if (transition + interval > MaxPictureSeconds)
            return QStringLiteral("Picture %1 (\"%2\") lasts longer than %3 hours: shorten its transition "
                                  "or display time.")
                .arg(i + 1)
                .arg(show.pictures.files().value(i))
                .arg(MaxPictureSeconds / 3600);
        total += transition + interval;
    }
    if (total == 0)
        return QStringLiteral("The show has no length: every picture's transition and display times are 0.");
    if (total > MaxShowSeconds)
        return QStringLiteral("The show lasts longer than %1 hours: shorten its pictures' times.")
            .arg(MaxShowSeconds / 3600);
    return QString();
}

ConversionJob::ConversionJob(const Slideshow &show, const ConversionSettings &settings)
    : m_show(show), m_settings(settings)
{
}

ConversionJob::~ConversionJob() = default;

namespace {
FrameRenderer::Options rendererOptions(const Slideshow &show, const ConversionSettings &settings)
{
    const OutputKind kind = settings.outputKind();
    FrameRenderer::Options options;
    options.width = kind.width;
    options.height = kind.height;
    options.framesPerSecond = kind.framesPerSecond;
    options.resampleFilter = settings.resampleFilter;
    options.fadeFromPrevious = settings.fadeFromPrevious;
    options.pixelAspect = kind.pixelAspect(settings.aspect);
    options.firstFrame = show.firstFrame;
    options.motion = settings.panZoom;
    options.outputRate = kind.encoderFrameRate;
    return options;
}
} // namespace

int ConversionJob::totalFrames() const
{
    FrameRenderer::Options options = rendererOptions(m_show, m_settings);
    options.firstFrame.clear();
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

void ConversionJob::useCancelToken(std::shared_ptr<CancelToken> token)
{
    if (token)
        m_cancel = std::move(token);
}

void ConversionJob::cancel()
{
    m_cancel->cancel();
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
    const QString outputCheck = ConversionSettings::checkOutputName(m_settings.outputFile, m_settings.kind);
    if (!outputCheck.isEmpty()) {
        result.message = outputCheck;
        return result;
    }

    const QString showCheck = checkShow(m_show, m_settings);
    if (!showCheck.isEmpty()) {
        result.message = showCheck;
        return result;
    }

    const OutputKind kind = m_settings.outputKind();
    // An earlier output of that name stays whole until the new one replaces
    // it in one step, complete: a failed or killed run leaves it as it was.
    std::vector<std::unique_ptr<PartialOutput>> outputs;
    for (const QString &name : outputNames(m_settings)) {
        outputs.push_back(std::make_unique<PartialOutput>(name));
        if (!outputs.back()->create(&result.message))
            return result;
    }

    const FrameRenderer::Options options = rendererOptions(m_show, m_settings);
    FrameRenderer renderer(m_show.pictures, options);
    renderer.onWarning = onWarning;
    const int total = renderer.totalFrames();
    result.totalFrames = total;
    m_stopRequested = false;

    if (onStatus)
        onStatus(QStringLiteral("Combine the images and audio files."));

    const QString videoName = outputs.front()->temp();
    const QString audioName = outputs.back()->temp();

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
    const double captionScale = kind.captionScale();
    MclAssignVideoFunc(
        handle, [&renderer, &captions, captionScale, &options](intptr_t, QImage *frame, intptr_t) {
            const int current = renderer.currentPicture();
            if (current >= 0 && current < captions.size())
                CaptionOverlay::draw(frame, captions.at(current), captionScale, options.pixelAspect);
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
        if (m_cancel->isCancelled()) {
            // An interrupt ends at once: the still on screen need not run its time.
            MclSetKeepDuration(h, 0);
            MclAbort(h);
        }
        if (progressKind != 3)
            return;
        const int delivered = renderer.framesDelivered();
        m_remainingSeconds = MclGetRemainingTime(h, m_totalOutputFrames, m_totalSamples);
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
    // MP4 pictures have square pixels whatever the aspect list says.
    MclMpegSetAspectRatio(handle, kind.mp4 ? 1 : m_settings.aspect);

    MclListAdd(videoList.get(), QString(), MclListVideo, 0, 0);
    for (const AudioTrack &track : m_show.audio)
        MclListAdd(audio, track.fileName, MclListAudio, 0, 0);
    // The run's size, for the remaining-time estimate: frames when the pictures
    // set the length, else the music's samples.
    const int64_t listFrames = MclListGetFrameCount(videoList.get());
    const int64_t listSamples = MclListGetSampleCount(audio);
    const qint64 showSeconds = Totals::compute(m_show).pictureSeconds;
    if (m_settings.stopWhenPicturesEnd) {
        m_totalOutputFrames =
            listFrames > 0 ? listFrames : int64_t(std::llround(double(showSeconds) * kind.encoderFrameRate));
        m_totalSamples = 0;
    } else {
        m_totalOutputFrames = 0;
        m_totalSamples = listSamples;
    }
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
        MclSetBitRate(handle, 18, kind.audioBitRate, AudioBitRateMagic, AudioBitRateMagic, -1);
        MclSetAudioFormat(handle, kind.audioSampleRate, 2, 16);
    }
    MclForceCompatibility(handle, -1);
    if (m_settings.crossfadeSeconds > 0) {
        MclSetAudioCrossfade(handle, m_settings.crossfadeSeconds);
        QList<double> lengths;
        for (const AudioTrack &track : m_show.audio) {
            MclFileInfo info;
            const bool known = MclGetFileInfo(track.fileName, 0, &info, 0, 0) != 0 &&
                               std::isfinite(info.duration) && info.duration > 0;
            lengths.append(known ? info.duration : 0.0);
        }
        // The sound ends with the music, or with the pictures when they end the output.
        const double music = Slideshow::blendedSeconds(lengths, m_settings.crossfadeSeconds);
        const double end =
            m_settings.stopWhenPicturesEnd ? std::min(music, renderer.durationSeconds()) : music;
        MclSetAudioFadeOut(handle, end, ConversionSettings::EndFadeSeconds);
    }

    // A clip's sound plays under the music's place: the music steps back meanwhile.
    for (const FrameRenderer::ClipSound &sound : renderer.clipSounds())
        MclAddAudioOverlay(handle, sound.file, sound.at, sound.from, sound.seconds, sound.volume,
                           sound.musicGain);
    m_running = handle;
    if (m_stopRequested || m_cancel->isCancelled())
        MclAbort(handle);
    MclConvert(handle);
    m_running = nullptr;

    result.framesDelivered = renderer.framesDelivered();
    if (m_cancel->isCancelled()) {
        result.outcome = Outcome::Cancelled;
        result.message = stoppedText();
        return result; // the partial outputs go with their owners
    }
    // Any error fails the run, even one the encoder went on after (music that
    // cannot be opened would leave silence): the partial output is removed.
    if (MclCheckError(handle) != 0) {
        result.outcome = Outcome::Failed;
        result.message = MclGetErrorStr(handle);
        if (result.message.isEmpty())
            result.message = QStringLiteral("The MPEG encoder failed.");
        return result;
    }
    for (const auto &output : outputs) {
        if (!output->commit(&result.message)) {
            result.outcome = Outcome::Failed;
            return result;
        }
    }
    result.outcome = m_stopRequested ? Outcome::Stopped : Outcome::Completed;
    result.message = completedText();
    return result;
}
