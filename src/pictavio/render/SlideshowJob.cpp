#include "pictavio/render/SlideshowJob.h"

#include "common/platform/TimeText.h"
#include "pictavio/project/Slideshow.h"

SlideshowJob::SlideshowJob(const Slideshow &show, const ConversionSettings &settings, QObject *parent)
    : Job(parent), m_show(show), m_settings(settings), m_job(show, settings)
{
    m_job.onProgress = [this](int percent) {
        // Polled on every frame: a cancel that came before the encoder ran is seen too.
        if (isCancelRequested())
            m_job.cancel();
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
    m_job.onFrame = [this, pending](const QImage &frame, bool cancelEnabled) {
        // One frame in flight at most: a slow window never holds up the encoder.
        if (pending->exchange(true))
            return;
        const QImage copy = frame.copy();
        post([this, pending, copy, cancelEnabled] {
            pending->store(false);
            emit frameReady(copy, cancelEnabled);
        });
    };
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
    if (isCancelRequested())
        m_job.cancel(); // asked before the run began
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
