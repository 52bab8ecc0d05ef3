#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

/**
 * @brief Where the player's windows go on the screen. Every rectangle is in
 * screen coordinates; a window's frame is its client area grown by @p frame.
 */
namespace WindowFit {

/**
 * @brief The client area of the player window showing a video of @p video
 * (display size, in the window's own units) above controls that take
 * @p chrome (client size less the display area).
 *
 * The video keeps its proportions and shrinks (never grows) until the whole
 * frame fits @p available, the screen less its panels; the client area is
 * at least @p minimum. The window stays where @p currentFrame is when it
 * fits there, else it moves just far enough to be on the screen.
 */
QRect playerWindow(const QSize &video, const QSize &chrome, const QSize &minimum, const QMargins &frame,
                   const QRect &available, const QRect &currentFrame);

/**
 * @brief The client area of a tool window whose content wants @p content,
 * placed right of @p anchorFrame with the same top, or left of it when the
 * right side has no room, and always wholly on @p available.
 */
QRect toolWindow(const QSize &content, const QMargins &frame, const QRect &anchorFrame,
                 const QRect &available);

} // namespace WindowFit
