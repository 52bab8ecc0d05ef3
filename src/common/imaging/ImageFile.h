#pragma once

#include <QImage>
#include <QString>

/** @brief Loads and saves pictures: Qt's readers plus our PCX reader. */
namespace ImageFile {
/** Null image on failure. The result is Format_RGB32 (or ARGB32 with alpha). */
QImage load(const QString &fileName);
/** Format from the extension (bmp, jpg, png, ...). */
bool save(const QImage &image, const QString &fileName, int quality = -1);
} // namespace ImageFile
