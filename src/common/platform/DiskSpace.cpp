/*
 * Measures free space on the disk that a path, existing or not, would land on. Swaps a failed
 * write's text for a full-disk message when either the text or the disk says so.
 */
#include "common/platform/DiskSpace.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace DiskSpace {

namespace {

// The nearest folder of @p path that exists: the disk it is on.
QString existingFolder(const QString &path)
{
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // Walks up the parents, stopping at the root, so a path under missing folders is measured on
    // the nearest existing one.
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

} // namespace

bool isFull(const QString &path, qint64 reserve)
{
    const QStorageInfo disk(existingFolder(path));
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < reserve;
}

QString writeErrorText(const QString &path, const QString &systemText)
{
    static const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    if (systemText.contains(noSpace) || isFull(path))
        return QStringLiteral("No space left on the disk (%1)")
            .arg(QDir::toNativeSeparators(existingFolder(path)));
    return systemText;
}

} // namespace DiskSpace
