#pragma once

#include <QByteArray>
#include <QString>

/**
 * @brief File names from project files, as the bytes they are on disk.
 *
 * Qt reads and writes file names as UTF-8, so a name on disk that is not
 * UTF-8 (an older single-byte name such as "caf\xE9.jpg") cannot be opened
 * under its own text, and its Latin-1 reading would open a UTF-8 twin
 * ("café.jpg") instead. Such a file is reached through a link the program
 * makes in its data folder, named by a digest of the bytes; saving the
 * project writes the original bytes again.
 */
namespace DiskName {
/** The name to open for the bytes of one project line: the UTF-8 text when
 *  valid; otherwise a link to the file with exactly these bytes when it
 *  exists, else the Latin-1 text (what older projects meant). */
QString fromBytes(const QByteArray &bytes);
/** The bytes to store for @p name: the original bytes behind a link made by
 *  fromBytes(), otherwise the UTF-8 text. */
QByteArray toBytes(const QString &name);
/** The folder the links live in. */
QString linkFolder();
} // namespace DiskName
