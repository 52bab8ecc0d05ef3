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
 * progress go to @p out, messages and errors to @p err. Every argument and
 * input is checked before the previous disc is touched. Returns an ExitCode:
 * 0 when the disc was authored (or the project saved), 1 when the build
 * failed, 2 for bad arguments, 3 for an input that cannot be used, 130 when
 * SIGINT or SIGTERM stopped it ("Build interrupted").
 */
namespace LumevoraCli {

int run(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal);

/** Folder the build writes its disc into (data folder + "lumevora/dvd"). */
QString dvdFolder();

} // namespace LumevoraCli
