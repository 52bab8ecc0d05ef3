/*
 * Maps player states and running times to display text, picks an address out of clipboard text,
 * and recognises media files by their extension. The extension list is built once and handed out
 * by reference.
 */
#include "lumevora/player/Locale.h"

#include <QFileInfo>

namespace PlayerTexts {

QString stateText(PlayerState state)
{
    switch (state) {
    case PlayerState::None:
        return QString();
    case PlayerState::Opening:
        return QStringLiteral("OPENING");
    case PlayerState::Closing:
        return QStringLiteral("CLOSING");
    case PlayerState::Playing:
        return QStringLiteral("PLAYING");
    case PlayerState::Paused:
        return QStringLiteral("PAUSED");
    case PlayerState::Stopped:
        return QStringLiteral("STOPPED");
    case PlayerState::Error:
        return QStringLiteral("ERROR");
    }
    return QString();
}

const QStringList &knownExtensions()
{
    // Built on the first call from one space-separated string, so the list keeps the string's
    // order.
    static const QStringList list =
        QStringLiteral(
            "avi mpg vob dat bin mpe pva mov qt mpeg divx ogg ogm mkv wmv asf mpv m1v m2v dv m4v 264 "
            "wav mp1 mp2 mp3 mpa wma ac3 m4a 26l jsv flv "
            // What phones, cameras and the web make today, and disc images.
            "mp4 3gp webm ts m2ts mts ogv iso")
            .split(QLatin1Char(' '));
    return list;
}

bool hasKnownExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1).toLower();
    // Example: "Clip.MKV" gives "mkv", which matches. A name with no dot, such as "README", is
    // refused.
    return ext.size() <= 7 && knownExtensions().contains(ext);
}

QString timeText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Hours are not wrapped at 24: 90000 seconds gives "25:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString urlFromClipboard(const QString &clipboard)
{
    const QString text = clipboard.trimmed();
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\t')))
        return QString();
    if (!text.contains(QLatin1String("//")) && !text.contains(QLatin1String("\\\\")) &&
        !text.contains(QLatin1Char(':')))
        return QString();
    return text;
}

} // namespace PlayerTexts
