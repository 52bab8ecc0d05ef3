#pragma once

#include <QString>
#include <QStringList>

/**
 * @brief What mplayer is given for one playlist path, and the name shown.
 *
 * - a folder that is or holds "VIDEO_TS" plays as a DVD ("DVD");
 * - an address with a scheme ("http://...") is passed as it is;
 * - anything else is a file, passed as its absolute path (so a name that
 *   starts with "-" is never read as an option) and shown by its file name.
 */
struct PlayerTarget
{
    QStringList arguments; ///< the last arguments of the command line
    QString displayName;
    bool isDvd = false;
    bool isUrl = false;

    bool isEmpty() const { return arguments.isEmpty(); }
    static PlayerTarget resolve(const QString &path);
    /** True for "scheme://..." addresses. */
    static bool isUrlText(const QString &path);
    /** The DVD device folder (the one holding VIDEO_TS) for @p folder, or empty. */
    static QString dvdDevice(const QString &folder);
};
