#include "pictavio/render/ui/PreviewTransition.h"

#include <algorithm>
#include <cmath>

#include "pictavio/render/CaptionOverlay.h"
#include "pictavio/render/FrameRenderer.h"
#include "pictavio/transitions/TransitionShow.h"

namespace PreviewTransition {

std::pair<int, int> timing(int durationMs)
{
    constexpr int FrameMs = 40;
    if (durationMs <= 0)
        return {100, FrameMs};
    const int step = std::clamp(int(std::lround(100.0 * FrameMs / durationMs)), 1, 100);
    const int steps = (100 + step - 1) / step;
    return {step, std::clamp(int(std::lround(double(durationMs) / steps)), 1, 65535)};
}

void run(TTransitionShow *display, const QString &file, int effect, int durationMs, const QString &caption)
{
    if (!display)
        return;
    if (display->busy())
        display->stop();
    const QSize size = display->size().expandedTo(QSize(16, 16));
    QImage picture = FrameRenderer::loadComposed(file, size.width(), size.height(), 2);
    if (picture.isNull()) {
        // A video file: its first frame.
        const FrameRenderer::ClipPlayer clip =
            FrameRenderer::playClip(file, QStringLiteral("clip"), size.width(), size.height());
        if (clip.frameAt)
            picture = clip.frameAt(0);
    }
    run(display, picture, effect, durationMs, caption);
}

void run(TTransitionShow *display, QImage picture, int effect, int durationMs, const QString &caption)
{
    if (!display)
        return;
    if (display->busy())
        display->stop();
    const QSize size = display->size().expandedTo(QSize(16, 16));
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
    }
    // Its share of the display is its share of a DVD frame.
    if (!caption.isEmpty())
        CaptionOverlay::draw(&picture, caption, size.height() / 576.0);
    display->setAutoSize(false);
    display->setManual(false);
    display->setThreaded(true);
    const bool hasEffect = effect >= 1 && effect <= 150;
    display->setStyle(hasEffect ? effect : 0);
    // Step and delay are chosen together so that any length is met: about
    // 25 frames a second while the step can stay 1 or more, and longer
    // pauses between steps of 1 for transitions beyond 4 s.
    const auto [step, delay] = timing(hasEffect ? durationMs : 0);
    display->setDelay(delay);
    display->setStep(step);
    display->setPicture(picture);
    display->start();
}

} // namespace PreviewTransition
