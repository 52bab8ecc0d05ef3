#pragma once

#include <QString>
#include <QStringList>

/** @brief Pictavio with its windows: the main window, an optional project to
 *  open, and the hidden options of unattended runs. */
namespace WindowMode {

struct Options
{
    QString project;     ///< a project file to open at start
    QString screenshot;  ///< --screenshot FILE: the main window as a picture
    QString smokeOutput; ///< --smoke FILE.mpg: convert the project and quit
};

/** True when @p arguments ask for the windows (no argument, a project file,
 *  or only the window options); @p options gets them. */
bool wanted(const QStringList &arguments, Options *options);
/** Runs the window program inside an existing QApplication. */
int run(const Options &options);

} // namespace WindowMode
