#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include <vector>

#include <QImage>
#include <QRect>
#include <QString>

/**
 * @brief Frame composition of a picture transition, without any widget.
 *
 * The engine moves from an old picture to `Picture` through effect `Style`
 * (1..154, 0 = custom drawing through onCustomDraw). Each progress write while
 * busy composes one frame: the whole old picture, then the effect (1..99) or the
 * whole new picture (100). The frame image (Format_RGB32, W x H) survives the
 * end of the transition, so consecutive transitions chain.
 *
 * Headless (no oldPictureSource), the old picture is the current frame drawn
 * on black at (0, 0); after clearScreen() it is plain black. With no
 * startAnimation hook and manual() off, start() runs the animation to its end
 * synchronously (no delay), raising every event in order.
 *
 * Events run on the thread that writes the progress. The frame is guarded by
 * frameMutex() during composition; copy its pixels in onAfterNewFrame rather
 * than keeping a shallow QImage copy, which would force a detach per frame.
 */
class TransitionEngine
{
public:
    static constexpr int MaxStyle = 154;

    TransitionEngine();
    ~TransitionEngine();
    TransitionEngine(const TransitionEngine &) = delete;
    TransitionEngine &operator=(const TransitionEngine &) = delete;

    /** `Picture`: copied; a null image empties it. Raises onChange. */
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    /** `Style` 0..154; larger values and the current value are ignored. */
    void setStyle(int style);
    int style() const { return m_style; }

    /** `Step`, stored clamped to 1..100. */
    void setStep(int step);
    int step() const { return m_step; }

    /** `Manual`: progress is written by the caller. Switching it off while busy
     *  animates from the current progress. */
    void setManual(bool manual);
    bool manual() const { return m_manual; }

    /** `Reverse`: animation runs from 100 down to 0. */
    void setReverse(bool reverse);
    bool reverse() const { return m_reverse; }

    /** `Progress` write: clamped to 100; ignored while not busy or when equal.
     *  Renders the frame, presents it, raises onProgress. */
    void setProgress(int value);
    int progress() const { return m_progress; }

    /** While busy: @p picture replaces the one being brought in (a picture
     *  that moves) and the frame is drawn again at @p progress, also when the
     *  progress is unchanged. Ignored while not busy. */
    void setIncoming(const QImage &picture, int progress);

    /** While no transition runs: the frame becomes @p picture at once (a
     *  picture that moves between its transitions). */
    void showFrame(const QImage &picture);

    /** `Start`: begins a transition to picture(); ignored when it is empty or
     *  a transition runs. */
    void start();
    /** `Stop`: ends the running transition at once (raises onStop only). */
    void stop();
    /** `ClearScreen`: empties the frame; ignored while busy or already empty. */
    void clearScreen();

    bool busy() const { return m_busy; }
    bool stopping() const { return m_stopping; }

    /** The frame bitmap; null after clearScreen(). */
    const QImage &frame() const { return m_frame; }
    /** Size W x H of the current (or last) transition. */
    QSize frameSize() const { return m_frame.size(); }

    /** `StyleName`: "Custom" for style 0, else the effect table name. Writing
     *  matches case-insensitively, lowest number first; no match keeps the style. */
    QString styleName() const;
    void setStyleName(const QString &name);

    /** Stepping rule: the progress after one animation step. */
    int nextProgress() const;
    /** True when progress() is at the end of the animation direction. */
    bool atEnd() const;

    /** Ends the transition: clears busy, frees the work pictures, raises
     *  onComplete (unless stopping) and onStop. For animation drivers. */
    void finishTransition();

    /** For an owner being destroyed: stops a running transition without
     *  raising events; later finishing raises none either. */
    void shutdown();

    /** Guards progress writes and frame composition (recursive: handlers may
     *  read the frame under it). */
    std::recursive_mutex &frameMutex() const { return m_mutex; }

    // ---- events, in the documented order ---------------------------------
    std::function<void()> onStart, onStop, onComplete, onProgress, onChange;
    std::function<void(const QImage &picture, const QImage &frame)> onBeforeNewFrame;
    std::function<void(const QImage &frame)> onAfterNewFrame;
    /** Style 0, progress 1..99: draws the in-between frame. */
    std::function<void(const QImage &picture, QImage &frame)> onCustomDraw;

    // ---- hooks for a display over the engine -----------------------------
    /** Gives the old picture (W x H, any format) when a transition starts. */
    std::function<QImage(const QSize &size)> oldPictureSource;
    /** Frame rectangle that changed (step 6 of a render). */
    std::function<void(const QRect &frameRect)> onInvalidate;
    /** After a render: paint what is pending now, or signal the pacing event. */
    std::function<void()> onPresent;
    /** Starts automatic animation (start() without manual, or manual switched off). */
    std::function<void()> startAnimation;
    /** Stops a running animation worker; returns false when none was running.
     *  When true, the driver finishes the transition itself. */
    std::function<bool()> stopAnimation;
    /** After clearScreen() emptied the frame. */
    std::function<void()> onCleared;

private:
    void renderFrame();
    void beginAnimation();
    void runSynchronousAnimation();
    void freeWorkPictures();

    QImage m_picture;
    QImage m_frame;
    /** Frames handed out earlier that others may still hold (an encoder
     *  keeps the last one): reused once they are ours alone again. */
    std::vector<QImage> m_spareFrames;
    void takeUnsharedFrame();
    QImage m_old;
    QImage m_new;
    std::atomic<int> m_style{51};
    std::atomic<int> m_step{4};
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_manual{false};
    std::atomic<bool> m_reverse{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stopping{false};
    bool m_destroying = false;
    mutable std::recursive_mutex m_mutex;
};
