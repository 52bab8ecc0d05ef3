#pragma once

#include <QByteArray>
#include <QString>

namespace fixtures {

/** A 128-byte PCX header; @p palette16 fills the 16-colour header palette. */
QByteArray pcxHeader(int bitsPerPlane, int planes, int width, int height, int bytesPerLine, bool rle = true,
                     const QByteArray &palette16 = QByteArray());
/** Writes @p bytes to @p path (asserting inside the test). */
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace fixtures
