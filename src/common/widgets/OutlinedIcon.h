#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

namespace OutlinedIcon {

/** The desktop theme's icon @p themeName when the theme has one; otherwise
 *  @p fallback of @p widget's style, outlined by outlined(). Theme icons
 *  follow the desktop's light or dark look by themselves. */
QIcon themed(const QWidget *widget, const QString &themeName, QStyle::StandardPixmap fallback);

/** @p icon with a light halo around its shape: the built-in icons are drawn
 *  dark for light windows and vanish on a dark palette, while the halo is
 *  barely seen on a light one. Made at the common toolbar and button sizes. */
QIcon outlined(const QIcon &icon);

} // namespace OutlinedIcon
