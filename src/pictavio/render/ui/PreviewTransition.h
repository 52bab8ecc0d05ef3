#pragma once

#include <utility>

#include <QImage>
#include <QString>

class TTransitionShow;

/** @brief Plays a picture's transition in a display, as the quick views of
 *  the timing panel and the preview window do. */
namespace PreviewTransition {
/** Brings @p file into @p display through effect @p effect within about
 *  @p durationMs, fitted to the display on black; effect 0 shows it at once.
 *  A file that cannot be read shows black. The caption record @p caption,
 *  when given, is drawn as on the output, sized to the display. Returns at
 *  once (the display animates by itself). */
void run(TTransitionShow *display, const QString &file, int effect, int durationMs,
         const QString &caption = QString());
/** As above for a @p picture already made to the display's size. */
void run(TTransitionShow *display, QImage picture, int effect, int durationMs,
         const QString &caption = QString());
/** The display's step (percent a frame) and delay (ms between frames) that
 *  make a transition last @p durationMs. */
std::pair<int, int> timing(int durationMs);
} // namespace PreviewTransition
