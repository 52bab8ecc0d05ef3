#pragma once

#include <QString>
#include <QStringList>

/**
 * @brief Lumevora's desktop start: the main window, optionally with a
 * project ("lumevora FILE.lvp") or with videos added ("lumevora VIDEO ...").
 *
 * --window-smoke FOLDER VIDEO... walks the four pages and a build under a
 * display without anybody at it, saving a picture of each step in FOLDER.
 */
namespace LumevoraWindows {

/** True when @p arguments (without the program name) ask for the unattended walk. */
bool isSmoke(const QStringList &arguments);
/** Creates the application and runs the windows; returns the exit code.
 *  @p arguments are the walk's; otherwise the window opens @p project, or
 *  adds @p videos, once it is shown. */
int runWindows(int &argc, char **argv, const QStringList &arguments, const QString &project = QString(),
               const QStringList &videos = QStringList());

} // namespace LumevoraWindows
