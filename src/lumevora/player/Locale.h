#pragma once

#include <QString>
#include <QStringList>

/** The player's states; the numbers are the ones the status display uses. */
enum class PlayerState {
    None = 0,
    Opening = 1,
    Closing = 2,
    Playing = 3,
    Paused = 4,
    Stopped = 5,
    Error = 6
};

/** The player's fixed texts and the media file names it knows. */
namespace PlayerTexts {

/** "OPENING" ... "ERROR"; empty for PlayerState::None. */
QString stateText(PlayerState state);

inline QString urlCaption()
{
    return QStringLiteral("URL");
}
inline QString urlPrompt()
{
    return QStringLiteral("URL?");
}
inline QString noInfo()
{
    return QStringLiteral("NO_INFO");
}

/** The known extensions, lower case, in their fixed order. */
const QStringList &knownExtensions();
/** True when @p path ends in a known extension (any case). */
bool hasKnownExtension(const QString &path);

/** Time text of a running time: h:mm:ss, hours without leading zeros;
 *  a negative time counts as 0 (3909 gives "1:05:09"). */
QString timeText(qint64 seconds);

/** The address the "Open URL" box proposes from the clipboard text: the
 *  trimmed text when it looks like one address, else empty. */
QString urlFromClipboard(const QString &clipboard);

} // namespace PlayerTexts
