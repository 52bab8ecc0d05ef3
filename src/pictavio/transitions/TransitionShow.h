#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "pictavio/transitions/TransitionEngine.h"

class TCustomTransitionShow;

/** @brief Manual-reset event that paces the animation worker by the paints. */
class PaintedEvent
{
public:
    void set();
    void reset();
    /** Waits until set; gives up after @p timeoutMs so that a paint that never
     *  comes (an unexposed window) cannot stall the animation for good. */
    void wait(int timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_state = true;
};

/** @brief Worker thread of automatic animation: one step per `Delay`, each
 *  after the previous frame has been painted. Its end is reported to the GUI
 *  thread by a queued call. */
class TAnimateThread : public QThread
{
public:
    TAnimateThread(TCustomTransitionShow *owner, quint64 generation);
    bool executing() const { return m_executing; }
    /** Asks the worker to end and cuts its wait for the next frame short. */
    void interrupt();

protected:
    void run() override;

private:
    void threadStep();
    void pause(int ms);

    TCustomTransitionShow *m_owner;
    quint64 m_generation;
    std::atomic<bool> m_executing{false};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseCond;
};

/**
 * @brief Picture control that moves its display to a new picture through a
 * numbered transition effect, over TransitionEngine.
 *
 * Events are emitted synchronously on the thread that writes the progress: in
 * threaded automatic animation frame events come from the worker thread
 * (connect with Qt::DirectConnection to run there), while started, completed
 * and stopped come from the GUI thread.
 */
class TCustomTransitionShow : public QWidget
{
    Q_OBJECT

public:
    enum class TBackgroundMode { bmNone, bmTiled, bmStretched, bmCentered };
    Q_ENUM(TBackgroundMode)

    explicit TCustomTransitionShow(QWidget *parent = nullptr);
    ~TCustomTransitionShow() override;

    TransitionEngine &engine() { return m_engine; }

    QImage picture() const { return m_engine.picture(); }
    void setPicture(const QImage &picture);
    QImage bgPicture() const { return m_bgPicture; }
    void setBgPicture(const QImage &picture);
    TBackgroundMode bgMode() const { return m_bgMode; }
    void setBgMode(TBackgroundMode mode);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    bool center() const { return m_center; }
    void setCenter(bool on);
    bool stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool stretchFine() const { return m_stretchFine; }
    void setStretchFine(bool on);
    int step() const { return m_engine.step(); }
    void setStep(int step) { m_engine.setStep(step); }
    int delay() const { return m_delay; }
    void setDelay(int ms) { m_delay = std::clamp(ms, 0, 65535); }
    int style() const { return m_engine.style(); }
    void setStyle(int style) { m_engine.setStyle(style); }
    QString styleName() const { return m_engine.styleName(); }
    void setStyleName(const QString &name) { m_engine.setStyleName(name); }
    bool reverse() const { return m_engine.reverse(); }
    void setReverse(bool on) { m_engine.setReverse(on); }
    bool manual() const { return m_engine.manual(); }
    void setManual(bool on) { m_engine.setManual(on); }
    bool threaded() const { return m_threaded; }
    void setThreaded(bool on) { m_threaded = on; }
    QThread::Priority threadPriority() const { return m_threadPriority; }
    void setThreadPriority(QThread::Priority priority) { m_threadPriority = priority; }

    int progress() const { return m_engine.progress(); }
    void setProgress(int value) { m_engine.setProgress(value); }
    bool busy() const { return m_engine.busy(); }

    /** Draws the in-between frames of style 0 (Picture, Screen). */
    void setCustomDraw(std::function<void(const QImage &picture, QImage &frame)> draw);

    virtual void start();
    virtual void stop();
    virtual void clearScreen();
    /** Shows @p frame at once while no transition runs. */
    void showFrame(const QImage &frame) { m_engine.showFrame(frame); }

    /** Where the frame sits in the client area. */
    QRect pictureRect() const;
    /** Window area that shows frame rectangle @p r. */
    QRect mapFrameRect(const QRect &r) const;
    /** Aspect fit of @p p into @p box (enlarges as well as shrinks), centred. */
    static QRect aspectFit(const QRect &p, const QRect &box);

signals:
    void started();
    void stopped();
    void completed();
    void progressChanged();
    void changed();
    void beforeNewFrame(const QImage &picture, const QImage &frame);
    void afterNewFrame(const QImage &frame);
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class TAnimateThread;

    void applyAutoSize();
    void composeBuffer();
    QImage oldPicture(const QSize &size);
    void invalidateFrame(const QRect &r);
    void present();
    void startAnimation();
    bool stopWorker();
    void workerEnded(quint64 generation);
    void runUnthreaded();
    void unthreadedStep();
    void repaintIfShown();

    TransitionEngine m_engine;
    QImage m_bgPicture;
    QImage m_paintBuffer;
    TBackgroundMode m_bgMode = TBackgroundMode::bmTiled;
    QColor m_color = Qt::black;
    bool m_autoSize = true;
    bool m_center = false;
    bool m_stretch = false;
    bool m_stretchFine = false;
    std::atomic<int> m_delay{40};
    bool m_threaded = true;
    QThread::Priority m_threadPriority = QThread::NormalPriority;
    bool m_painting = false;
    std::atomic<bool> m_shown{false};
    std::atomic<bool> m_updateQueued{false};
    QRect m_pending;
    PaintedEvent m_painted;
    TAnimateThread *m_thread = nullptr;
    quint64 m_threadGeneration = 0;
    // Paces the animation on the GUI thread when it is not threaded.
    QTimer m_stepTimer;
    // Stop called by a handler on the worker itself: finished when it has ended.
    std::atomic<bool> m_stopFromWorker{false};
};

/** @brief The transition control with its published properties. */
class TTransitionShow : public TCustomTransitionShow
{
    Q_OBJECT
    Q_PROPERTY(QImage Picture READ picture WRITE setPicture)
    Q_PROPERTY(QImage BgPicture READ bgPicture WRITE setBgPicture)
    Q_PROPERTY(TBackgroundMode BgMode READ bgMode WRITE setBgMode)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool Center READ center WRITE setCenter)
    Q_PROPERTY(bool Stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool StretchFine READ stretchFine WRITE setStretchFine)
    Q_PROPERTY(int Step READ step WRITE setStep)
    Q_PROPERTY(int Delay READ delay WRITE setDelay)
    Q_PROPERTY(int Style READ style WRITE setStyle)
    Q_PROPERTY(QString StyleName READ styleName WRITE setStyleName STORED false)
    Q_PROPERTY(bool Reverse READ reverse WRITE setReverse)
    Q_PROPERTY(bool Manual READ manual WRITE setManual)
    Q_PROPERTY(bool Threaded READ threaded WRITE setThreaded)

public:
    using TCustomTransitionShow::TCustomTransitionShow;
};
