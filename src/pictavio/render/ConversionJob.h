#pragma once

#include <atomic>
#include <functional>

#include <QImage>
#include <QString>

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
 */
class ConversionJob
{
public:
    enum class Outcome { Completed, Stopped, Failed };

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
    /** Ends a running conversion early (safe from any callback and any thread). */
    void stop();

    /** Total frames of the picture segments, as the progress counts them. */
    int totalFrames() const;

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

private:
    const Slideshow &m_show;
    ConversionSettings m_settings;
    std::atomic<MclEncoder *> m_running{nullptr};
    std::atomic_bool m_stopRequested{false};
};
