#pragma once

#include <QString>
#include <QStringList>

/**
 * @brief Checks a build's videos before anything is touched or converted.
 *
 * For the command line and the windows alike: a build that cannot succeed
 * is refused at once, before the old disc is cleared and before hours of
 * conversion.
 */
namespace BuildCheck {

/**
 * @brief Empty when @p videos can go on one DVD; otherwise the message for
 * the first problem: no video, more than 99, a name that is no local file
 * (a URL or protocol), a file that does not exist or cannot be read.
 */
QString checkVideos(const QStringList &videos);

} // namespace BuildCheck
