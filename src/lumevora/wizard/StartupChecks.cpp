/*
 * Prepares the data folders and looks for the outside programs before the main window opens.
 * createFolders makes the data folder tree one level at a time and stops at the first folder it
 * cannot make. missingToolsMessage walks requiredTools and writes one line for each program it
 * does not find. The search covers either the given folders alone or, through ConsoleRunner, the
 * program's own folder.
 */
#include "lumevora/wizard/StartupChecks.h"

#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/platform/ConsoleRunner.h"

namespace StartupChecks {

QString createFolders(const QString &dataFolder)
{
    QString base = dataFolder;
    // Trailing slashes are removed so that the appended names do not double them, but a lone "/"
    // is kept: "/data//" becomes "/data", and "/" stays "/".
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QStringList folders{base, base + QStringLiteral("/lumevora"),
                              base + QStringLiteral("/lumevora/mpeg"),
                              base + QStringLiteral("/lumevora/dvd")};
    for (const QString &folder : folders) {
        // A folder that already exists is skipped, so mkpath is only asked for the missing ones.
        if (QFileInfo(folder).isDir())
            continue;
        // isDir is checked again after mkpath, so a path that still is not a directory counts as a
        // failure, and the later folders are not tried.
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            return QStringLiteral("Cannot create ") + QDir::toNativeSeparators(folder);
    }
    return QString();
}

QList<Tool> requiredTools()
{
    // Two programs share the package "dvdauthor", so that package can be named on two lines of the
    // message.
    return {{QStringLiteral("dvdauthor"), QStringLiteral("dvdauthor")},
            {QStringLiteral("spumux"), QStringLiteral("dvdauthor")},
            {QStringLiteral("mplayer"), QStringLiteral("mplayer")}};
}

namespace {

/** @p folders unset: the tool's own folder, then the PATH. */
QString missingToolsIn(const QString &ownFolder, const std::optional<QStringList> &folders)
{
    QStringList lines;
    for (const Tool &tool : requiredTools()) {
        // An engaged optional selects the folder search (used by tests); both lookups return an
        // empty text when the program is not found.
        const QString found = folders ? QStandardPaths::findExecutable(tool.program, *folders)
                                      : ConsoleRunner::findProgram(tool.program, ownFolder);
        if (found.isEmpty())
            lines << QStringLiteral("The program \"%1\" is not installed: install the Debian package \"%2\".")
                         .arg(tool.program, tool.package);
    }
    // An empty result means every program was found; otherwise a heading line comes first,
    // followed by the missing programs in the order of requiredTools.
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("Lumevora needs programs that are missing on this system.\n") +
           lines.join(QLatin1Char('\n'));
}

} // namespace

QString missingToolsMessage(const QString &ownFolder)
{
    return missingToolsIn(ownFolder, std::nullopt);
}

QString missingToolsMessage(const QString &ownFolder, const QStringList &folders)
{
    return missingToolsIn(ownFolder, folders);
}

} // namespace StartupChecks
