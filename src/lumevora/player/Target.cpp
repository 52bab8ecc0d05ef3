#include "lumevora/player/Target.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

bool PlayerTarget::isUrlText(const QString &path)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(path).hasMatch();
}

QString PlayerTarget::dvdDevice(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return QString();
    if (info.fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        return info.absolutePath();
    if (QFileInfo(QDir(info.absoluteFilePath()).filePath(QStringLiteral("VIDEO_TS"))).isDir())
        return info.absoluteFilePath();
    return QString();
}

bool PlayerTarget::isDiscImage(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.suffix().compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0;
}

PlayerTarget PlayerTarget::resolve(const QString &path)
{
    PlayerTarget target;
    if (path.isEmpty())
        return target;
    if (isUrlText(path)) {
        target.arguments = {path};
        target.displayName = path;
        target.isUrl = true;
        return target;
    }
    const QFileInfo info(path);
    const QString device = isDiscImage(path) ? info.absoluteFilePath() : dvdDevice(path);
    if (!device.isEmpty()) {
        // The navigation reads ahead itself; mplayer's cache would only delay the menus.
        // The player's verbose messages name the title that starts playing
        // ("DVDNAV, NEW TITLE n"); the usual ones name only its title set.
        target.arguments = {QStringLiteral("-nocache"),
                            QStringLiteral("-msglevel"),
                            QStringLiteral("cplayer=6"),
                            QStringLiteral("-dvd-device"),
                            device,
                            QStringLiteral("dvdnav://")};
        target.displayName = QStringLiteral("DVD");
        target.isDvd = true;
        return target;
    }
    // No shell is involved, so the name needs no quoting; "--" ends mplayer's
    // options in case a name still looks like one.
    target.arguments = {QStringLiteral("--"), info.absoluteFilePath()};
    target.displayName = info.fileName().isEmpty() ? path : info.fileName();
    if (!info.exists())
        target.refusal = QStringLiteral("%1: no such file").arg(info.absoluteFilePath());
    else if (!info.isFile()) // follows links: a link to a regular file plays
        target.refusal = QStringLiteral("%1: not a regular file").arg(info.absoluteFilePath());
    return target;
}
