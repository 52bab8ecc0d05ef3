/*
 * Runs a picture transition without any widget. start() captures the old picture, either from
 * oldPictureSource or as the last frame drawn on black, and converts the old and new pictures to
 * RGB32 at the new picture's size. Each progress write then recomposes the frame under the
 * recursive mutex and raises onPresent and onProgress once the lock is released. An external
 * driver moves the progress through startAnimation and stopAnimation; without one, a synchronous
 * loop steps nextProgress() until atEnd(). finishTransition() clears busy, frees both work
 * pictures and raises onComplete and onStop unless the engine is being destroyed.
 */
#include "pictavio/transitions/TransitionEngine.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

#include "pictavio/transitions/TransitionEffects.h"

namespace {

// Copies @p src into @p dst row by row; both Format_RGB32 of one size.
void copyPixels(QImage &dst, const QImage &src)
{
    // Using the smaller stride and height keeps every copy inside both buffers; for equal sizes
    // this copies the whole image.
    const qsizetype bytes = std::min(dst.bytesPerLine(), src.bytesPerLine());
    const int h = std::min(dst.height(), src.height());
    for (int y = 0; y < h; ++y)
        std::memcpy(dst.scanLine(y), src.constScanLine(y), size_t(bytes));
}

// When the sizes differ, a 100x80 source fitted into 120x90 leaves a 20-pixel right band and a
// 10-row bottom band black, and a larger source is cut at its right and bottom.
QImage toFrameFormat(const QImage &image, const QSize &size)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    if (out.size() == size)
        return out;
    // A source of another size is placed at (0, 0) on black.
    QImage sized(size, QImage::Format_RGB32);
    sized.fill(Qt::black);
    QPainter painter(&sized);
    // Source mode writes the pixels as they are instead of blending them over the black fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, out);
    return sized;
}

} // namespace

TransitionEngine::TransitionEngine() = default;

TransitionEngine::~TransitionEngine()
{
    shutdown();
}

void TransitionEngine::shutdown()
{
    // This is set before stop() so that finishTransition still frees the pictures but raises no
    // events; setPicture also stops raising onChange.
    m_destroying = true;
    try {
        stop();
    } catch (...) {
        // A handler failing during teardown must not escape a destructor.
    }
}

void TransitionEngine::setPicture(const QImage &picture)
{
    m_picture = picture;
    if (m_destroying)
        return;
    if (onChange)
        onChange();
}

void TransitionEngine::setStyle(int style)
{
    if (style < 0 || style > MaxStyle || style == m_style)
        return;
    // Frames are always 32-bit, so the pixel effects need no conversion here.
    std::lock_guard lock(m_mutex);
    m_style = style;
}

void TransitionEngine::setStep(int step)
{
    m_step = std::clamp(step, 1, 100);
}

void TransitionEngine::setManual(bool manual)
{
    if (manual == m_manual)
        return;
    m_manual = manual;
    // The driver is stopped on every change. When idle, the progress resets to the start of the
    // current direction. When busy and now automatic, animation resumes from the current progress;
    // when switched to manual, the progress stays where it was.
    if (stopAnimation)
        stopAnimation();
    if (!m_busy)
        m_progress = m_reverse ? 100 : 0;
    else if (!m_manual)
        beginAnimation();
}

void TransitionEngine::setReverse(bool reverse)
{
    m_reverse = reverse;
}

void TransitionEngine::setProgress(int value)
{
    value = std::clamp(value, 0, 100);
    // An equal value skips the render, so a repeated write at 100 does not draw a second frame.
    if (!m_busy || value == m_progress)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_progress = value;
        renderFrame();
    }
    if (onPresent)
        onPresent();
    if (onProgress)
        onProgress();
}

void TransitionEngine::setIncoming(const QImage &picture, int progress)
{
    if (!m_busy || picture.isNull())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_picture = picture;
        // The picture is fitted to the current frame size, not its own. The progress is stored and
        // rendered even when it is unchanged.
        m_new = toFrameFormat(picture, m_frame.size());
        m_progress = std::clamp(progress, 0, 100);
        renderFrame();
    }
    if (onPresent)
        onPresent();
    if (onProgress)
        onProgress();
}

void TransitionEngine::showFrame(const QImage &picture)
{
    if (m_busy || picture.isNull())
        return;
    {
        std::lock_guard lock(m_mutex);
        // The frame takes the picture's own size; the next start() with a different size allocates
        // a new one.
        m_frame = toFrameFormat(picture, picture.size());
    }
    if (onInvalidate)
        onInvalidate(m_frame.rect());
    if (onPresent)
        onPresent();
}

void TransitionEngine::takeUnsharedFrame()
{
    // A detached image has no other owner, so it can be written without a copy.
    if (m_frame.isNull() || m_frame.isDetached())
        return;
    // Every pixel is drawn again below, so a frame someone else still holds
    // is set aside rather than copied on the first write.
    for (QImage &spare : m_spareFrames) {
        if (spare.isDetached() && spare.size() == m_frame.size() && spare.format() == m_frame.format()) {
            // After the swap, the shared frame waits among the spares until its other holders let
            // go of it.
            std::swap(spare, m_frame);
            return;
        }
    }
    // At most four spares are kept. Beyond that the shared frame stays, and the first write
    // detaches it by copying.
    if (m_spareFrames.size() < 4) {
        m_spareFrames.push_back(QImage(m_frame.size(), m_frame.format()));
        std::swap(m_spareFrames.back(), m_frame);
    }
}

void TransitionEngine::renderFrame()
{
    takeUnsharedFrame();
    // A finished transition shows the new picture whole: nothing of the old
    // one to lay down first (a moving picture comes here every frame).
    if (m_progress != 100 || onBeforeNewFrame)
        copyPixels(m_frame, m_old);
    if (onBeforeNewFrame)
        onBeforeNewFrame(m_new, m_frame);
    const QRect r(0, 0, m_frame.width(), m_frame.height());
    // Progress 0 leaves the old picture as laid down, 100 shows the whole new picture, and 1..99
    // draws the effect over the old one.
    if (m_progress == 100) {
        copyPixels(m_frame, m_new);
    } else if (m_progress >= 1) {
        if (m_style == 0) {
            if (onCustomDraw)
                onCustomDraw(m_new, m_frame);
        } else {
            // setStyle only accepts 0..154, so this is always a numbered table entry.
            effectEntry(m_style).Proc(m_frame, m_new, r, m_step, m_progress);
        }
    }
    if (onInvalidate)
        onInvalidate(r);
    if (onAfterNewFrame)
        onAfterNewFrame(m_frame);
}

void TransitionEngine::start()
{
    if (m_picture.isNull() || m_busy)
        return;
    // Busy is set before any hook runs, so a start() from inside a handler is ignored.
    m_busy = true;
    try {
        const QSize size = m_picture.size();
        QImage old;
        if (oldPictureSource) {
            old = oldPictureSource(size);
        } else {
            // What a display would have shown there: the last frame on black.
            old = QImage(size, QImage::Format_RGB32);
            old.fill(Qt::black);
            if (!m_frame.isNull()) {
                QPainter painter(&old);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(0, 0, m_frame);
            }
        }
        std::lock_guard lock(m_mutex);
        m_old = toFrameFormat(old, size);
        m_new = toFrameFormat(m_picture, size);
        // An existing RGB32 frame of the right size is reused instead of being reallocated.
        if (m_frame.size() != size || m_frame.format() != QImage::Format_RGB32)
            m_frame = QImage(size, QImage::Format_RGB32);
        // Until the first progress write the frame shows what was there before.
        copyPixels(m_frame, m_old);
        m_progress = m_reverse ? 100 : 0;
    } catch (...) {
        freeWorkPictures();
        m_busy = false;
        throw;
    }
    if (onStart)
        onStart();
    // The onStart handler may have stopped the transition or switched to manual, and in either
    // case no animation begins.
    if (m_busy && !m_manual && !m_stopping)
        beginAnimation();
}

void TransitionEngine::beginAnimation()
{
    if (startAnimation)
        startAnimation();
    else
        runSynchronousAnimation();
}

void TransitionEngine::runSynchronousAnimation()
{
    bool done = false;
    // With step 4 going forward from 0, the writes are 4, 8, ..., 96 and then 100: 25 frames
    // before atEnd().
    while (m_busy && !m_manual && !m_stopping && !done) {
        setProgress(nextProgress());
        done = atEnd();
    }
    // A Stop from a handler has already finished the transition.
    if (m_busy && (m_stopping || !m_manual))
        finishTransition();
}

void TransitionEngine::stop()
{
    if (!m_busy || m_stopping)
        return;
    m_stopping = true;
    try {
        // The engine finishes the transition itself when it is manual, has no driver, or the
        // driver reports that nothing was running. m_stopping keeps onComplete from being raised.
        if (m_manual || !stopAnimation || !stopAnimation())
            finishTransition();
    } catch (...) {
        // The flag is reset on failure so that a later stop() is not ignored.
        m_stopping = false;
        throw;
    }
    m_stopping = false;
}

void TransitionEngine::clearScreen()
{
    if (m_busy || m_frame.isNull())
        return;
    {
        std::lock_guard lock(m_mutex);
        // After this, a headless start() finds a null frame, and the old picture is plain black.
        m_frame = QImage();
    }
    if (onCleared)
        onCleared();
}

QString TransitionEngine::styleName() const
{
    if (m_style == 0)
        return QStringLiteral("Custom");
    return QString::fromLatin1(effectEntry(m_style).Name);
}

void TransitionEngine::setStyleName(const QString &name)
{
    if (name.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
        setStyle(0);
        return;
    }
    // The lowest matching number wins, and a name that matches nothing leaves the style unchanged.
    for (int n = 1; n <= EffectCount; ++n) {
        if (name.compare(QLatin1String(effectEntry(n).Name), Qt::CaseInsensitive) == 0) {
            setStyle(n);
            return;
        }
    }
}

int TransitionEngine::nextProgress() const
{
    if (m_reverse)
        return m_progress > m_step ? m_progress - m_step : 0;
    // Forward with step 4, progress 97 goes to 100 because 96 is not greater than 97; progress 50
    // goes to 54.
    return 100 - m_step > m_progress ? m_progress + m_step : 100;
}

bool TransitionEngine::atEnd() const
{
    return m_reverse ? m_progress == 0 : m_progress == 100;
}

void TransitionEngine::finishTransition()
{
    if (!m_busy)
        return;
    m_busy = false;
    freeWorkPictures();
    if (m_destroying)
        return;
    // onComplete is raised only for a transition that ran to its end, not one ended by stop().
    if (!m_stopping && onComplete)
        onComplete();
    if (onStop)
        onStop();
}

void TransitionEngine::freeWorkPictures()
{
    std::lock_guard lock(m_mutex);
    m_old = QImage();
    m_new = QImage();
}
