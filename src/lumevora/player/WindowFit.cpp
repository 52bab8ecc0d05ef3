/*
 * Sizes a window's client area, adds the frame margins to get the frame size, clamps the frame's
 * top-left onto the available area, then shifts by the left and top margins to return the client
 * rectangle.
 */
#include "lumevora/player/WindowFit.h"

#include <algorithm>

namespace WindowFit {

namespace {

QSize frameExtra(const QMargins &frame)
{
    return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

/** @p frameSize moved from @p wanted just far enough to lie on @p available. */
QPoint onScreen(const QPoint &wanted, const QSize &frameSize, const QRect &available)
{
    // The upper bound never drops below the left edge, so a frame wider than the area sits at that
    // edge and std::clamp never gets a bound below its lower bound.
    const int x =
        std::clamp(wanted.x(), available.left(),
                   std::max(available.left(), available.left() + available.width() - frameSize.width()));
    const int y =
        std::clamp(wanted.y(), available.top(),
                   std::max(available.top(), available.top() + available.height() - frameSize.height()));
    return QPoint(x, y);
}

} // namespace

QRect playerWindow(const QSize &video, const QSize &chrome, const QSize &minimum, const QMargins &frame,
                   const QRect &available, const QRect &currentFrame)
{
    // Example: a 1920x1080 area with 0x30 of frame and 0x60 of chrome gives a room of 1920x990. A
    // 2000x1000 video scales to 1920x960, and the client becomes 1920x1020.
    const QSize room = (available.size() - frameExtra(frame) - chrome).expandedTo(QSize(1, 1));
    QSize display = video.expandedTo(QSize(1, 1));
    if (display.width() > room.width() || display.height() > room.height())
        display.scale(room, Qt::KeepAspectRatio);
    const QSize client = (display + chrome).expandedTo(minimum);
    const QSize frameSize = client + frameExtra(frame);
    const QPoint topLeft = onScreen(currentFrame.topLeft(), frameSize, available);
    return QRect(topLeft + QPoint(frame.left(), frame.top()), client);
}

QRect toolWindow(const QSize &content, const QMargins &frame, const QRect &anchorFrame,
                 const QRect &available)
{
    const QSize client = content.boundedTo(available.size() - frameExtra(frame)).expandedTo(QSize(1, 1));
    const QSize frameSize = client + frameExtra(frame);
    // The window goes left of the anchor only when the right side overflows and the left has room;
    // otherwise clamping places it.
    QPoint wanted(anchorFrame.right() + 1, anchorFrame.top());
    if (wanted.x() + frameSize.width() > available.left() + available.width() &&
        anchorFrame.left() - frameSize.width() >= available.left())
        wanted.setX(anchorFrame.left() - frameSize.width());
    const QPoint topLeft = onScreen(wanted, frameSize, available);
    return QRect(topLeft + QPoint(frame.left(), frame.top()), client);
}

} // namespace WindowFit
