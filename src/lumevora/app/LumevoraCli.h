#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

/**
 * @brief The command-line modes of `lumevora`: a whole DVD build without
 * windows, and saving a project made from video files. The same project,
 * conversion, menu and authoring code as the Build button runs.
 *
 * Expects a QGuiApplication (fonts and pictures). The work log and the
 * progress go to @p out, messages to @p err. Returns the exit code: 0 when
 * the disc was authored (or the project saved), 1 when the build failed,
 * 2 for bad input.
 */
namespace LumevoraCli {

int run(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal);

/** Folder the build writes its disc into (data folder + "lumevora/dvd"). */
QString dvdFolder();

} // namespace LumevoraCli
