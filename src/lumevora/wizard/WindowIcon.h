#pragma once

#include <QIcon>
#include <QImage>

/** @brief Lumevora's window icon: a disc with a play mark, drawn at any size. */
namespace WindowIcon {
QImage picture(int size);
/** 16 to 256 pixels. */
QIcon icon();
} // namespace WindowIcon
