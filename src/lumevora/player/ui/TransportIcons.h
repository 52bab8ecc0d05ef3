#pragma once

#include <QIcon>
#include <QPalette>

/**
 * @brief The player's transport and volume icons, drawn in the button text
 * colour of a palette, so that they stay visible on a dark one as on a light
 * one (the style's own media pictures are dark grey whatever the palette).
 */
namespace TransportIcons {

enum class Kind { Play, Pause, Stop, Previous, Next, Volume };

/** @p kind in @p palette's button text colour, dimmed when disabled. */
QIcon icon(Kind kind, const QPalette &palette);

} // namespace TransportIcons
