#include "common/platform/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {

QMutex s_mutex;
QString s_resourceOverride;

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // No application object (command-line tools, some tests): ask the kernel.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

} // namespace

namespace AppFolders {

QString resourceFolder()
{
    {
        QMutexLocker lock(&s_mutex);
        if (!s_resourceOverride.isEmpty())
            return withSlash(s_resourceOverride);
    }
    const QString fromEnv = qEnvironmentVariable("ORVANTA_RESOURCES");
    if (!fromEnv.isEmpty())
        return withSlash(fromEnv);
    const QString exeFolder = executableFolder();
    if (exeFolder.isEmpty())
        return withSlash(QStringLiteral(ORVANTA_INSTALL_PREFIX) + QStringLiteral("/share/orvanta"));
    // The build folder keeps them next to the program; an installed tree (any
    // prefix, moved or not) keeps them in <prefix>/share/orvanta beside <prefix>/bin.
    const QString nextToProgram = exeFolder + QStringLiteral("/resources");
    if (QFileInfo(nextToProgram).isDir())
        return withSlash(nextToProgram);
    return withSlash(QDir::cleanPath(exeFolder + QStringLiteral("/../share/orvanta")));
}

QString resourcePath(const QString &name)
{
    return resourceFolder() + name;
}

namespace {

/** The user's folder of @p location; an XDG variable that names a relative
 *  path is ignored, as the XDG rules say (the tools, run in other folders,
 *  would look for it elsewhere). */
QString userBase(QStandardPaths::StandardLocation location, const char *variable, const char *underHome)
{
    const QString given = qEnvironmentVariable(variable);
    if (!given.isEmpty() && !QDir::isAbsolutePath(given))
        return QDir::homePath() + QLatin1Char('/') + QLatin1String(underHome);
    return QStandardPaths::writableLocation(location);
}

} // namespace

QString homeProblem()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QString();
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        if (!QDir::isAbsolutePath(qEnvironmentVariable(variable)))
            return QStringLiteral("There is no folder for the settings and working files: HOME is not set "
                                  "(nor are XDG_DATA_HOME and XDG_CONFIG_HOME). Set HOME and try again.");
    }
    return QString();
}

QString configFolder()
{
    const QString base = userBase(QStandardPaths::GenericConfigLocation, "XDG_CONFIG_HOME", ".config");
    const QString folder = base + QStringLiteral("/Zembrik/");
    QDir().mkpath(folder);
    return folder;
}

QString dataFolder()
{
    const QString base = userBase(QStandardPaths::GenericDataLocation, "XDG_DATA_HOME", ".local/share");
    const QString folder = base + QStringLiteral("/Tollavan/");
    QDir().mkpath(folder);
    return folder;
}

QString dataSubFolder(const QString &sub)
{
    const QString folder = withSlash(dataFolder() + sub);
    QDir().mkpath(folder);
    return folder;
}

void setResourceFolder(const QString &folder)
{
    QMutexLocker lock(&s_mutex);
    s_resourceOverride = folder;
}

} // namespace AppFolders
