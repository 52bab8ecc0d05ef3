#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace fixtures {

/** A 128-byte PCX header; @p palette16 fills the 16-colour header palette. */
QByteArray pcxHeader(int bitsPerPlane, int planes, int width, int height, int bytesPerLine, bool rle = true,
                     const QByteArray &palette16 = QByteArray());
/** Writes @p bytes to @p path (asserting inside the test). */
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
/** @p jpeg with an Exif block holding the orientation tag @p orientation
 *  (in Motorola or Intel byte order) right after its start marker. */
/** Writes @p image as a HEIC file (HEVC in HEIF) through libheif; false
 *  when it has no HEVC encoder. */
bool writeHeic(const QString &path, const QImage &image);
QByteArray withOrientation(const QByteArray &jpeg, int orientation, bool bigEndian = true);

} // namespace fixtures
