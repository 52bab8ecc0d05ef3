#pragma once

#include <atomic>
#include <memory>

#include <QImage>
#include <QString>

#include "common/platform/Job.h"
#include "pictavio/render/ConversionJob.h"
#include "pictavio/render/ConversionSettings.h"

class Slideshow;

/**
 * @brief A slideshow conversion as a Job: the frames are made and encoded on
 * the job's worker thread while the window or the terminal stays live.
 *
 * stop() is the user's Stop: the run ends early and keeps its valid shorter
 * file (outcome Succeeded, result().outcome Stopped). cancel() is an
 * interruption: the run ends and what it wrote is removed (outcome
 * Cancelled). The show must stay unchanged until the job has ended.
 */
class SlideshowJob : public Job
{
    Q_OBJECT
public:
    SlideshowJob(const Slideshow &show, const ConversionSettings &settings, QObject *parent = nullptr);
    ~SlideshowJob() override;

    /** Ends the run early and keeps what was written; thread-safe. */
    void stop();
    /** Total frames of the picture segments, as the progress counts them. */
    int totalFrames() const;
    /** Seconds still to go as the encoder estimates them, 0 before the
     *  first frame; thread-safe. */
    double remainingSeconds() const { return m_job.remainingSeconds(); }
    /** What the conversion came to (valid after finished()). */
    ConversionJob::Result result() const { return m_result; }

signals:
    /** The frame being encoded (the newest one, at most about 25 a second;
     *  frames are dropped while the receiver is busy), and whether Cancel may
     *  act now. Frames are only copied out while something is connected. */
    void frameReady(const QImage &frame, bool cancelEnabled);
    /** Status texts: "Combine the images and audio files.", "Stop the conversion". */
    void status(const QString &text);
    /** A picture that cannot be read (it is shown black) and similar notes. */
    void warning(const QString &text);

protected:
    Outcome work() override;
    void onCancelRequested() override;
    void connectNotify(const QMetaMethod &signal) override;

private:
    const Slideshow &m_show;
    ConversionSettings m_settings;
    ConversionJob m_job;
    ConversionJob::Result m_result;
    std::shared_ptr<std::atomic_bool> m_framePending = std::make_shared<std::atomic_bool>(false);
    std::atomic_bool m_framesWanted{false};
    std::atomic<qint64> m_lastFrameMs{-1000};
};
