#pragma once

#include <QImage>
#include <QString>

namespace mcl {
/** Reads a picture file with the project's image toolkit; null on failure. */
QImage loadPicture(const QString &fileName);
} // namespace mcl
