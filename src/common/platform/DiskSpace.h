#pragma once

#include <QString>

/**
 * @brief Words for a write that failed: a full disk says so and names the
 * folder, anything else keeps the system's own text.
 */
namespace DiskSpace {

/** True when the disk holding @p path (a file or folder, existing or not)
 *  has less than @p reserve bytes free. */
bool isFull(const QString &path, qint64 reserve = 256 << 10);

/** "No space left on the disk (FOLDER)" when @p systemText is the system's
 *  word for a full disk or the disk holding @p path is full, else
 *  @p systemText (e.g. QFile::errorString()). */
QString writeErrorText(const QString &path, const QString &systemText);

} // namespace DiskSpace
