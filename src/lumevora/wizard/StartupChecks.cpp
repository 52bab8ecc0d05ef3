#include "lumevora/wizard/StartupChecks.h"

#include <QDir>
#include <QFileInfo>

#include "common/platform/ConsoleRunner.h"

namespace StartupChecks {

QString createFolders(const QString &dataFolder)
{
    QString base = dataFolder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QStringList folders{base, base + QStringLiteral("/lumevora"),
                              base + QStringLiteral("/lumevora/mpeg"),
                              base + QStringLiteral("/lumevora/dvd")};
    for (const QString &folder : folders) {
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            return QStringLiteral("Cannot create ") + QDir::toNativeSeparators(folder);
    }
    return QString();
}

QList<Tool> requiredTools()
{
    return {{QStringLiteral("dvdauthor"), QStringLiteral("dvdauthor")},
            {QStringLiteral("spumux"), QStringLiteral("dvdauthor")},
            {QStringLiteral("mplayer"), QStringLiteral("mplayer")}};
}

QString missingToolsMessage(const QString &ownFolder)
{
    QStringList lines;
    for (const Tool &tool : requiredTools())
        if (ConsoleRunner::findProgram(tool.program, ownFolder).isEmpty())
            lines << QStringLiteral("The program \"%1\" is not installed: install the Debian package \"%2\".")
                         .arg(tool.program, tool.package);
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("Lumevora needs programs that are missing on this system.\n") +
           lines.join(QLatin1Char('\n'));
}

} // namespace StartupChecks
