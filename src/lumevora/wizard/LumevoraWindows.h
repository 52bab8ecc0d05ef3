#pragma once

#include <QStringList>

/**
 * @brief Lumevora's desktop start: the main window, optionally with a
 * project ("lumevora FILE.lvp").
 *
 * --window-smoke FOLDER VIDEO... walks the four pages and a build under a
 * display without anybody at it, saving a picture of each step in FOLDER.
 */
namespace LumevoraWindows {

/** True when @p arguments (without the program name) ask for no command-line mode. */
bool wanted(const QStringList &arguments);
/** Creates the application and runs the windows; returns the exit code. */
int runWindows(int &argc, char **argv, const QStringList &arguments);

} // namespace LumevoraWindows
