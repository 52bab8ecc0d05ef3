/*
 * Shows TransitionEngine frames in a widget: the constructor wires the engine's callbacks to the
 * widget's signals, painting and animation control. Each paint composes an off-screen buffer
 * (colour, background picture, then the frame) and copies it to the screen. Automatic animation
 * advances the progress either on a TAnimateThread worker or, when not threaded, on the GUI thread
 * through a single-shot timer. The worker and the painting share m_painted as a handshake: a step
 * resets it, and paintEvent, present, hideEvent and stopWorker set it. The worker's end comes back
 * as a queued workerEnded call tagged with a generation number, so a report from a worker that
 * stopWorker has already reaped is ignored.
 */
#include "pictavio/transitions/TransitionShow.h"

#include <algorithm>
#include <chrono>

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>

// ---- PaintedEvent ---------------------------------------------------------------

void PaintedEvent::set()
{
    {
        std::lock_guard lock(m_mutex);
        m_state = true;
    }
    // The state was changed under the lock, so a waiter checking its predicate cannot miss it;
    // notifying after the lock is released lets the woken waiters take the mutex at once.
    m_cond.notify_all();
}

// Nothing is notified, because no waiter wakes for false; the next wait blocks until a paint sets
// the event again.
void PaintedEvent::reset()
{
    std::lock_guard lock(m_mutex);
    m_state = false;
}

void PaintedEvent::wait(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Returns when the event is set or the timeout ends; the predicate guards against spurious
    // wakeups, and a timeout is treated the same as a paint.
    m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_state; });
}

// ---- TAnimateThread ---------------------------------------------------------------

namespace {
// With nothing painting, a worker takes at most one step per second; with the default Delay of 40
// it would otherwise take one per 40 ms.
constexpr int PaintWaitLimitMs = 1000;
}

TAnimateThread::TAnimateThread(TCustomTransitionShow *owner, quint64 generation)
    : m_owner(owner), m_generation(generation)
{
}

// Each pass times threadStep and then sleeps for the rest of m_delay: with Delay 40 and a 15 ms
// step it pauses 25 ms, and a step longer than Delay gets no pause.
void TAnimateThread::run()
{
    m_executing = true;
    try {
        QElapsedTimer clock;
        while (!isInterruptionRequested()) {
            clock.start();
            threadStep();
            if (!isInterruptionRequested()) {
                const qint64 wait = m_owner->m_delay - clock.elapsed();
                if (wait > 0)
                    pause(static_cast<int>(wait));
            }
        }
    } catch (...) {
        // A failing frame ends the animation; the owner finishes the transition.
    }
    // Queued to the owner's thread and carrying this worker's generation, so workerEnded can drop
    // the report when stopWorker has already joined and reaped this worker.
    QMetaObject::invokeMethod(
        m_owner, [owner = m_owner, generation = m_generation] { owner->workerEnded(generation); },
        Qt::QueuedConnection);
}

void TAnimateThread::interrupt()
{
    {
        // Under the lock, so that a worker about to wait sees the request.
        std::lock_guard lock(m_pauseMutex);
        requestInterruption();
    }
    // Wakes a worker sleeping in pause at once instead of letting it sleep out the rest of the
    // delay.
    m_pauseCond.notify_all();
}

void TAnimateThread::pause(int ms)
{
    std::unique_lock lock(m_pauseMutex);
    m_pauseCond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return isInterruptionRequested(); });
}

// The event is reset before the progress moves, so the paint of this step's frame is the one that
// sets it; resetting afterwards could erase a paint that had already happened and make the next
// wait run to its one-second limit.
void TAnimateThread::threadStep()
{
    m_owner->m_painted.wait(PaintWaitLimitMs);
    if (isInterruptionRequested())
        return;
    m_owner->m_painted.reset();
    TransitionEngine &engine = m_owner->m_engine;
    engine.setProgress(engine.nextProgress());
    // The loop in run then ends and posts the end report, and workerEnded on the GUI thread
    // finishes the transition.
    if (engine.atEnd())
        requestInterruption();
}

// ---- TCustomTransitionShow ---------------------------------------------------------------

TCustomTransitionShow::TCustomTransitionShow(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers the whole widget from the buffer, so Qt does not need to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &TCustomTransitionShow::unthreadedStep);
    m_engine.onStart = [this] { emit started(); };
    m_engine.onStop = [this] { emit stopped(); };
    m_engine.onComplete = [this] { emit completed(); };
    m_engine.onProgress = [this] { emit progressChanged(); };
    m_engine.onChange = [this] {
        if (m_autoSize)
            applyAutoSize();
        emit changed();
    };
    // Frame signals are emitted on whichever thread the engine calls from, the worker included.
    m_engine.onBeforeNewFrame = [this](const QImage &picture, const QImage &frame) {
        emit beforeNewFrame(picture, frame);
    };
    m_engine.onAfterNewFrame = [this](const QImage &frame) { emit afterNewFrame(frame); };
    // The engine gets what the screen shows now, through oldPicture, as the starting image of a
    // transition.
    m_engine.oldPictureSource = [this](const QSize &size) { return oldPicture(size); };
    m_engine.onInvalidate = [this](const QRect &r) { invalidateFrame(r); };
    m_engine.onPresent = [this] { present(); };
    m_engine.startAnimation = [this] { startAnimation(); };
    // Reports to the engine whether a worker was running.
    m_engine.stopAnimation = [this] { return stopWorker(); };
    m_engine.onCleared = [this] { repaintIfShown(); };
}

// stopWorker interrupts and joins any worker and then runs workerEnded itself, so no queued report
// is left pointing at a destroyed widget's worker.
TCustomTransitionShow::~TCustomTransitionShow()
{
    m_engine.shutdown();
    stopWorker();
}

void TCustomTransitionShow::setPicture(const QImage &picture)
{
    m_engine.setPicture(picture);
}

void TCustomTransitionShow::setBgPicture(const QImage &picture)
{
    m_bgPicture = picture;
    // In bmNone composeBuffer draws no background picture, so nothing on screen changes.
    if (m_bgMode != TBackgroundMode::bmNone)
        repaintIfShown();
}

void TCustomTransitionShow::setBgMode(TBackgroundMode mode)
{
    m_bgMode = mode;
    repaintIfShown();
}

void TCustomTransitionShow::setColor(const QColor &color)
{
    m_color = color;
    repaintIfShown();
}

// While on, the widget also follows each engine change through onChange.
void TCustomTransitionShow::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        applyAutoSize();
}

void TCustomTransitionShow::setCenter(bool on)
{
    m_center = on;
    repaintIfShown();
}

void TCustomTransitionShow::setStretch(bool on)
{
    m_stretch = on;
    repaintIfShown();
}

void TCustomTransitionShow::setStretchFine(bool on)
{
    m_stretchFine = on;
    repaintIfShown();
}

void TCustomTransitionShow::setCustomDraw(std::function<void(const QImage &, QImage &)> draw)
{
    m_engine.onCustomDraw = std::move(draw);
}

void TCustomTransitionShow::applyAutoSize()
{
    const QImage &picture = m_engine.picture();
    // A null picture leaves the current size as it is.
    if (picture.isNull())
        return;
    resize(picture.size());
}

// No update is queued from inside paintEvent, and a hidden widget is not updated.
void TCustomTransitionShow::repaintIfShown()
{
    if (!m_painting && isVisible())
        update();
}

// A 200x100 frame in a 300x300 widget, centred, gives (50,100,200,100); a frame larger than the
// widget gets negative offsets.
QRect TCustomTransitionShow::pictureRect() const
{
    QRect r(QPoint(0, 0), m_engine.frameSize());
    if (m_center)
        r.translate((width() - r.width()) / 2, (height() - r.height()) / 2);
    return r;
}

// Picks the side that limits the scale and rounds the other to the nearest pixel: p 200x100 into
// box 300x300 gives 3 > 1.5, so w = 300 and h = (100*300*2+200)/400 = 150, centred at top 75.
QRect TCustomTransitionShow::aspectFit(const QRect &p, const QRect &box)
{
    // An empty source cannot be scaled; a zero-size rectangle at the box corner avoids dividing by
    // zero.
    if (p.width() <= 0 || p.height() <= 0)
        return QRect(box.topLeft(), QSize(0, 0));
    int w, h;
    if (double(box.height()) / p.height() > double(box.width()) / p.width()) {
        w = box.width();
        h = int((int64_t(p.height()) * box.width() * 2 + p.width()) / (2 * int64_t(p.width())));
    } else {
        w = int((int64_t(p.width()) * box.height() * 2 + p.height()) / (2 * int64_t(p.height())));
        h = box.height();
    }
    return QRect(box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2, w, h);
}

// Stretched, each edge is scaled on its own, so neighbouring frame rectangles map to touching
// window areas; otherwise the rectangle is moved with the picture and clipped to it.
QRect TCustomTransitionShow::mapFrameRect(const QRect &r) const
{
    const QRect pr = pictureRect();
    if (m_stretch) {
        if (pr.width() <= 0 || pr.height() <= 0)
            return QRect();
        const QRect t = m_stretchFine ? aspectFit(pr, rect()) : rect();
        auto scale = [](int v, int num, int den) {
            // Rounds half away from zero for both signs; pr 200 wide on a 400-wide target maps
            // left 10 to 20 and right 30 to 60.
            return int((int64_t(v) * num * 2 + (v >= 0 ? den : -den)) / (2 * int64_t(den)));
        };
        const int left = t.left() + scale(r.left(), t.width(), pr.width());
        const int right = t.left() + scale(r.left() + r.width(), t.width(), pr.width());
        const int top = t.top() + scale(r.top(), t.height(), pr.height());
        const int bottom = t.top() + scale(r.top() + r.height(), t.height(), pr.height());
        // The QPoint constructor takes inclusive corners, hence the -1 on right and bottom.
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    QRect moved = m_center ? r.translated(pr.topLeft()) : r;
    return moved & pr;
}

void TCustomTransitionShow::composeBuffer()
{
    // An empty widget gives a null buffer, and composition then stops.
    if (m_paintBuffer.size() != size())
        m_paintBuffer = QImage(size(), QImage::Format_RGB32);
    if (m_paintBuffer.isNull())
        return;
    QPainter painter(&m_paintBuffer);
    painter.fillRect(m_paintBuffer.rect(), m_color);
    if (!m_bgPicture.isNull()) {
        const int bw = m_bgPicture.width(), bh = m_bgPicture.height();
        switch (m_bgMode) {
        case TBackgroundMode::bmTiled:
            // Rows and columns run up to the quotient inclusive so that a partial last tile is
            // drawn: height 250 with 100-pixel tiles draws rows at 0, 100 and 200.
            for (int row = 0; row <= height() / bh; ++row)
                for (int col = 0; col <= width() / bw; ++col)
                    painter.drawImage(col * bw, row * bh, m_bgPicture);
            break;
        case TBackgroundMode::bmStretched:
            painter.drawImage(m_paintBuffer.rect(), m_bgPicture);
            break;
        case TBackgroundMode::bmCentered:
            painter.drawImage((width() - bw) / 2, (height() - bh) / 2, m_bgPicture);
            break;
        case TBackgroundMode::bmNone:
            break;
        }
    }
    // Held until the frame has been drawn, so the frame is not read while the engine replaces it.
    std::lock_guard lock(m_engine.frameMutex());
    const QImage &frame = m_engine.frame();
    if (frame.isNull())
        return;
    const QRect pr = pictureRect();
    if (!m_stretch)
        painter.drawImage(pr.topLeft(), frame);
    else if (m_stretchFine)
        painter.drawImage(aspectFit(pr, rect()), frame);
    else
        painter.drawImage(rect(), frame);
}

// A nested paint returns at once; both exits set m_painted so that a waiting worker is released
// even when composition throws.
void TCustomTransitionShow::paintEvent(QPaintEvent *)
{
    if (m_painting)
        return;
    m_painting = true;
    try {
        composeBuffer();
        QPainter painter(this);
        painter.drawImage(0, 0, m_paintBuffer);
    } catch (...) {
        m_painted.set();
        m_painting = false;
        throw;
    }
    m_painted.set();
    m_painting = false;
}

void TCustomTransitionShow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    repaintIfShown();
}

void TCustomTransitionShow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shown = true;
}

void TCustomTransitionShow::hideEvent(QHideEvent *event)
{
    m_shown = false;
    // A hidden widget never paints, so without this each worker step would wait out the full
    // limit.
    m_painted.set();
    QWidget::hideEvent(event);
}

void TCustomTransitionShow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void TCustomTransitionShow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

// A stale buffer is rebuilt first; a stretched display is scaled back down to size, and black is
// used when no buffer exists.
QImage TCustomTransitionShow::oldPicture(const QSize &size)
{
    // The old picture is what was last painted where the new one will appear.
    if (m_paintBuffer.size() != this->size())
        composeBuffer();
    QRect pr(QPoint(0, 0), size);
    if (m_center)
        pr.translate((width() - size.width()) / 2, (height() - size.height()) / 2);
    QRect source = pr;
    if (m_stretch)
        source = m_stretchFine ? aspectFit(pr, rect()) : rect();
    QImage old(size, QImage::Format_RGB32);
    old.fill(Qt::black);
    if (!m_paintBuffer.isNull() && source.width() > 0 && source.height() > 0) {
        QPainter painter(&old);
        painter.drawImage(QRectF(0, 0, size.width(), size.height()), m_paintBuffer, QRectF(source));
    }
    return old;
}

void TCustomTransitionShow::invalidateFrame(const QRect &r)
{
    const QRect area = mapFrameRect(r);
    if (area.isEmpty())
        return;
    // On the GUI thread the area is collected for present to repaint synchronously; from the
    // worker a queued update is posted and flagged so that present knows a paint is on its way.
    if (QThread::currentThread() == thread()) {
        m_pending |= area; // painted at once by present()
    } else {
        m_updateQueued = true;
        QMetaObject::invokeMethod(
            this, [this, area] { update(area); }, Qt::QueuedConnection);
    }
}

void TCustomTransitionShow::present()
{
    // repaint paints at once and paintEvent sets the event; with nothing to paint, or a hidden
    // widget, it is set here instead.
    if (QThread::currentThread() == thread()) {
        const QRect area = m_pending;
        m_pending = QRect();
        if (!area.isEmpty() && isVisible())
            repaint(area);
        else
            m_painted.set();
        return;
    }
    // From the worker: the queued update paints and sets the event; with
    // nothing queued or a hidden control nothing will paint.
    if (!m_updateQueued.exchange(false) || !m_shown)
        m_painted.set();
}

void TCustomTransitionShow::startAnimation()
{
    // Unthreaded, the frames come from m_stepTimer; threaded, only one worker runs at a time and a
    // second call is ignored.
    if (!m_threaded) {
        runUnthreaded();
        return;
    }
    if (m_thread)
        return;
    m_thread = new TAnimateThread(this, ++m_threadGeneration); // owned here, deleted in workerEnded
    m_thread->start(m_threadPriority);
}

bool TCustomTransitionShow::stopWorker()
{
    // Also ends an unthreaded timer chain; returns false when there was no worker to stop.
    m_stepTimer.stop();
    if (!m_thread)
        return false;
    TAnimateThread *thread = m_thread;
    thread->interrupt();
    // Releases a worker blocked in its paint wait, just as interrupt releases it from its pause.
    m_painted.set();
    if (QThread::currentThread() == thread) {
        // A handler on the worker cannot wait for its own thread: the worker
        // ends after this frame and its end report finishes the transition.
        if (m_engine.stopping())
            m_stopFromWorker = true;
        return true;
    }
    // Joins and handles the end here; the worker's own queued report arrives later, finds m_thread
    // null and returns.
    thread->wait();
    workerEnded(m_threadGeneration);
    return true;
}

void TCustomTransitionShow::workerEnded(quint64 generation)
{
    // Also reached through the thread's queued report after stopWorker()
    // handled it; only the current worker counts.
    if (!m_thread || generation != m_threadGeneration)
        return;
    TAnimateThread *thread = m_thread;
    // The report is posted from inside run, so the thread may still be finishing; it is joined
    // before it is deleted.
    thread->wait();
    m_thread = nullptr;
    delete thread;
    // A manual, non-stopping transition is left as it is for the caller to drive.
    if (m_stopFromWorker.exchange(false))
        m_engine.stop(); // no worker left: ends with OnStop only
    else if (m_engine.stopping() || !m_engine.manual())
        m_engine.finishTransition();
}

void TCustomTransitionShow::runUnthreaded()
{
    // An active timer means a chain is already running, and a second chain would double the steps.
    if (m_stepTimer.isActive())
        return;
    unthreadedStep();
}

// One frame on the GUI thread; the next comes from the timer, so the window
// keeps handling events between frames.
void TCustomTransitionShow::unthreadedStep()
{
    const auto running = [this] { return m_engine.busy() && !m_engine.manual() && !m_engine.stopping(); };
    if (running()) {
        QElapsedTimer clock;
        clock.start();
        m_engine.setProgress(m_engine.nextProgress());
        if (!m_engine.atEnd() && running()) {
            // The wait is what is left of the delay: Delay 40 with a 55 ms step gives 0, so the
            // next step comes as soon as the event loop allows.
            m_stepTimer.start(static_cast<int>(std::max<qint64>(0, m_delay - clock.elapsed())));
            return;
        }
    }
    // A Stop from a handler has already finished the transition.
    if (m_engine.busy() && (m_engine.stopping() || !m_engine.manual()))
        m_engine.finishTransition();
}

// These forward to the engine, which reaches the worker or the timer through the callbacks set in
// the constructor.
void TCustomTransitionShow::start()
{
    m_engine.start();
}

void TCustomTransitionShow::stop()
{
    m_engine.stop();
}

void TCustomTransitionShow::clearScreen()
{
    m_engine.clearScreen();
}
