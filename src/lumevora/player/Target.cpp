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
    const QString device = dvdDevice(path);
    if (!device.isEmpty()) {
        target.arguments = {QStringLiteral("-dvd-device"), device, QStringLiteral("dvd://")};
        target.displayName = QStringLiteral("DVD");
        target.isDvd = true;
        return target;
    }
    const QFileInfo info(path);
    // No shell is involved, so the name needs no quoting; "--" ends mplayer's
    // options in case a name still looks like one.
    target.arguments = {QStringLiteral("--"), info.absoluteFilePath()};
    target.displayName = info.fileName().isEmpty() ? path : info.fileName();
    return target;
}
