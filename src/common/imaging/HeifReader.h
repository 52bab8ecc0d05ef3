#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

/** @brief HEIF and HEIC pictures (phone photos) through libheif. */
namespace HeifReader {

/** True when @p head (the file's first bytes, at least 12) starts a HEIF file. */
bool looksLikeHeif(const QByteArray &head);
/** The primary picture's size (as shown: turned as the file says) and
 *  whether it has alpha; false when it cannot be read. */
bool readSize(QIODevice &device, int *width, int *height, bool *alpha);
/** The primary picture, upright, as Format_RGB32 or Format_ARGB32; null
 *  when it cannot be decoded. */
QImage decode(const QString &fileName);

} // namespace HeifReader
