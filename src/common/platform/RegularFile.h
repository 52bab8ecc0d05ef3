#pragma once

#include <QString>

namespace RegularFile {

/**
 * True when @p path names something that exists but is not a regular file
 * (after links): a FIFO, a device, a socket or a folder. Such a name is never
 * opened as a picture, a sound or a video: opening a FIFO waits for a writer
 * for ever and a device never ends.
 */
bool isSpecial(const QString &path);

/** "NAME is not a regular file" for a person to read. */
QString specialText(const QString &path);

} // namespace RegularFile
