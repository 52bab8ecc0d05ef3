#include "pictavio/render/SlideshowJob.h"

#include <QElapsedTimer>
#include <QMetaMethod>

#include "common/platform/TimeText.h"
#include "pictavio/project/Slideshow.h"

namespace {
/** The preview shows about 25 frames a second at most. */
constexpr qint64 FrameIntervalMs = 40;
} // namespace

SlideshowJob::SlideshowJob(const Slideshow &show, const ConversionSettings &settings, QObject *parent)
    : Job(parent), m_show(show), m_settings(settings), m_job(show, settings)
{
    // One cancel for both: the conversion sees a cancel that came before it ran.
    m_job.useCancelToken(cancelToken());
    m_job.onProgress = [this](int percent) {
        const auto remaining = qint64(std::ceil(m_job.remainingSeconds()));
        reportProgress(percent,
                       remaining > 0 ? QStringLiteral("Remaining ") + TimeText::hms(remaining) : QString());
    };
    m_job.onStatus = [this](const QString &text) { post([this, text] { emit status(text); }); };
    m_job.onWarning = [this](const QString &text) {
        reportLog(text);
        post([this, text] { emit warning(text); });
    };
    const std::shared_ptr<std::atomic_bool> pending = m_framePending;
    m_job.onFrame = [this, pending, clock = std::make_shared<QElapsedTimer>()](const QImage &frame,
                                                                               bool cancelEnabled) {
        // Copying every frame for nobody, or for a preview that shows a few a
        // second, cost a tenth of the conversion.
        if (!m_framesWanted.load())
            return;
        if (!clock->isValid())
            clock->start();
        const qint64 now = clock->elapsed();
        if (now - m_lastFrameMs.load() < FrameIntervalMs)
            return;
        // One frame in flight at most: a slow window never holds up the encoder.
        if (pending->exchange(true))
            return;
        m_lastFrameMs.store(now);
        const QImage copy = frame.copy();
        post([this, pending, copy, cancelEnabled] {
            pending->store(false);
            emit frameReady(copy, cancelEnabled);
        });
    };
}

void SlideshowJob::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&SlideshowJob::frameReady))
        m_framesWanted.store(true);
    Job::connectNotify(signal);
}

SlideshowJob::~SlideshowJob()
{
    // The worker uses m_job: it must have ended before the members go.
    endWork();
}

void SlideshowJob::stop()
{
    m_job.stop();
}

int SlideshowJob::totalFrames() const
{
    return m_job.totalFrames();
}

void SlideshowJob::onCancelRequested()
{
    // The conversion removes its partial output itself; nothing appears under the output name.
    m_job.cancel();
}

Job::Outcome SlideshowJob::work()
{
    m_result = m_job.run();
    if (isCancelRequested() || m_result.outcome == ConversionJob::Outcome::Cancelled) {
        setErrorText(ConversionJob::stoppedText());
        return Outcome::Cancelled;
    }
    if (m_result.outcome == ConversionJob::Outcome::Failed) {
        setErrorText(m_result.message);
        return Outcome::Failed;
    }
    return Outcome::Succeeded;
}
