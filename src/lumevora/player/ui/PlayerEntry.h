#pragma once

#include <QString>
#include <QStringList>

class TvideoplayerForm;

/**
 * @brief How the rest of the program reaches the preview player.
 *
 * The window, its engine and its playlist exist once per program, made on
 * first use with the user's player settings and released when the
 * application quits. A QApplication must exist.
 */
namespace LumevoraPlayer {

/** The program's player window (created hidden on first use). */
TvideoplayerForm *playerWindow();
/** Replaces the playlist with @p paths (files, folders, m3u lists,
 *  addresses), shows the window and plays the first entry. */
void playFiles(const QStringList &paths);
/** Appends @p path to the playlist, shows the window and plays it. */
void appendAndPlay(const QString &path);

/**
 * @brief `lumevora --play [-fs] [-compact] [-autoquit] FILE|FOLDER|URL ...`:
 * @p arguments are the words after "--play". Opens the player window with
 * those entries and runs the event loop until it closes; returns the exit code.
 */
int runPlayerCommand(const QStringList &arguments);

} // namespace LumevoraPlayer
