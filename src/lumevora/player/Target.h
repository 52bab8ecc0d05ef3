#pragma once

#include <QString>
#include <QStringList>

/**
 * @brief What mplayer is given for one playlist path, and the name shown.
 *
 * - a folder that is or holds "VIDEO_TS", or an ".iso" image, plays as a
 *   disc through mplayer's navigation, starting at the disc's menu ("DVD");
 * - an address with a scheme ("http://...") is passed as it is;
 * - anything else is a file, passed as its absolute path (so a name that
 *   starts with "-" is never read as an option) and shown by its file name.
 *   Only a regular file is handed over: a device, a FIFO or a missing name
 *   would leave mplayer reading without end or waiting for a writer, so
 *   such a target carries a refusal instead.
 */
struct PlayerTarget
{
    QStringList arguments; ///< the last arguments of the command line
    QString displayName;
    bool isDvd = false;
    bool isUrl = false;
    QString refusal; ///< why the path cannot be played; empty when it can

    bool isEmpty() const { return arguments.isEmpty(); }
    static PlayerTarget resolve(const QString &path);
    /** True for "scheme://..." addresses. */
    static bool isUrlText(const QString &path);
    /** The DVD device folder (the one holding VIDEO_TS) for @p folder, or empty. */
    static QString dvdDevice(const QString &folder);
    /** True for a regular file named "*.iso" (any case). */
    static bool isDiscImage(const QString &path);
};
