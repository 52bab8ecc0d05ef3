#include "pictavio/render/ui/PreviewTransition.h"

#include "pictavio/render/FrameRenderer.h"
#include "pictavio/transitions/TransitionShow.h"

namespace PreviewTransition {

void run(TTransitionShow *display, const QString &file, int effect, int durationMs)
{
    if (!display)
        return;
    if (display->busy())
        display->stop();
    const QSize size = display->size().expandedTo(QSize(16, 16));
    QImage picture = FrameRenderer::loadComposed(file, size.width(), size.height(), 2);
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
    }
    constexpr int Delay = 40;
    display->setAutoSize(false);
    display->setDelay(Delay);
    display->setManual(false);
    display->setThreaded(true);
    const bool hasEffect = effect >= 1 && effect <= 150;
    display->setStyle(hasEffect ? effect : 0);
    display->setStep(hasEffect ? std::clamp(100 * Delay / std::max(1, durationMs), 1, 100) : 100);
    display->setPicture(picture);
    display->start();
}

} // namespace PreviewTransition
