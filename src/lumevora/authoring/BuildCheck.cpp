/*
 * Checks the videos in order and returns the message for the first problem found, or an empty text
 * when their count is one MenuGeometry accepts and each is a readable local file.
 */
#include "lumevora/authoring/BuildCheck.h"

#include <QDir>
#include <QFileInfo>

#include "common/media/MediaInput.h"
#include "lumevora/menus/MenuGeometry.h"

namespace BuildCheck {

QString checkVideos(const QStringList &videos)
{
    if (videos.isEmpty())
        return QStringLiteral("You have to add at least one video file.");
    const QString tooMany = MenuGeometry::checkTitleCount(int(videos.size()));
    if (!tooMany.isEmpty())
        return tooMany;
    // The first bad video ends the check, so a later video is never examined and at most one
    // message is given.
    for (const QString &video : videos) {
        if (media::isProtocolName(video))
            return QStringLiteral("%1 is not a local file: only files on this computer can be opened")
                .arg(video);
        const QFileInfo info(video);
        if (!info.isFile())
            return QStringLiteral("The video file %1 does not exist.").arg(QDir::toNativeSeparators(video));
        if (!info.isReadable())
            return QStringLiteral("The video file %1 cannot be read.").arg(QDir::toNativeSeparators(video));
    }
    return QString();
}

} // namespace BuildCheck
