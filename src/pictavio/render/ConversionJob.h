#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>
#include <QString>

#include "common/platform/Job.h"
#include "pictavio/render/ConversionSettings.h"

class Slideshow;
struct MclEncoder;

/**
 * @brief One conversion of a slideshow into an MPEG file (or a video and an
 * audio stream), run synchronously on the calling thread.
 *
 * The window and the command line drive the same job: they get progress
 * through onProgress (percent of the picture frames), may let their events run
 * in onEvents, and call stop() to end the run early. A stopped run still ends
 * as completed; an encoder failure ends with the library's error text.
 *
 * The output is written under a temporary name in its own folder and renamed
 * when it is complete, so a failed or interrupted run (cancel()) leaves nothing
 * that looks finished (an earlier output of that name is removed at the start).
 */
class ConversionJob
{
public:
    enum class Outcome { Completed, Stopped, Failed, Cancelled };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message; ///< "Conversion completed." or why it failed
        int framesDelivered = 0;
        int totalFrames = 0;
    };

    ConversionJob(const Slideshow &show, const ConversionSettings &settings);
    ~ConversionJob();

    /** Runs the conversion; returns when the output is complete, stopped or failed. */
    Result run();
    /** Ends a running conversion early, keeping the shorter file (the
     *  user's Stop; safe from any callback). */
    void stop();
    /** Interrupts the run and removes its partial output (Ctrl+C, a
     *  termination); thread-safe. The result is Cancelled, "Conversion stopped". */
    void cancel();
    /** Makes @p token this run's cancel (that of the job running it), so that
     *  a cancel raised before the run began is seen too. Before run(). */
    void useCancelToken(std::shared_ptr<CancelToken> token);

    /** Total frames of the picture segments, as the progress counts them. */
    int totalFrames() const;
    /** Seconds still to go as the encoder estimates them from the run's
     *  size (output frames, or music samples when the music sets the length);
     *  0 before the first frame. Safe from any thread. */
    double remainingSeconds() const { return m_remainingSeconds; }

    std::function<void(int percent)> onProgress;
    /** Lets pending window messages run between frames. */
    std::function<void()> onEvents;
    /** Status texts: "Combine the images and audio files.", "Stop the conversion". */
    std::function<void(const QString &)> onStatus;
    /** Every picture frame as it goes to the encoder (for a progress window
     *  that shows the transition), with whether Cancel should be enabled
     *  (not while a picture's still is produced). */
    std::function<void(const QImage &frame, bool cancelEnabled)> onFrame;
    /** A picture that cannot be read (it is shown black) and similar notes. */
    std::function<void(const QString &)> onWarning;

    static QString completedText() { return QStringLiteral("Conversion completed."); }
    static QString noAudioText() { return QStringLiteral("You must add at least 1 music or sound track."); }
    static QString stoppedText() { return QStringLiteral("Conversion stopped"); }

    /** Longest time one picture may take (transition and interval), and the
     *  longest show: more than any disc holds, small enough that frame
     *  counts cannot overflow. */
    static constexpr int MaxPictureSeconds = 24 * 3600;
    static constexpr int MaxShowSeconds = 99 * 3600;

    /** Why the run cannot start, empty when it can: an output (or a derived
     *  stream name) that is one of the show's own files, or picture times
     *  beyond the limits above. The message names the file or picture. */
    static QString checkShow(const Slideshow &show, const ConversionSettings &settings);
    /** The files a run writes: the output, or its video and audio streams. */
    static QStringList outputNames(const ConversionSettings &settings);

private:
    const Slideshow &m_show;
    ConversionSettings m_settings;
    std::atomic<MclEncoder *> m_running{nullptr};
    std::atomic_bool m_stopRequested{false};
    std::atomic<double> m_remainingSeconds{0};
    int64_t m_totalOutputFrames = 0;
    int64_t m_totalSamples = 0;
    std::shared_ptr<CancelToken> m_cancel = std::make_shared<CancelToken>();
};
