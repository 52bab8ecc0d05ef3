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

QString configFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString folder = base + QStringLiteral("/Zembrik/");
    QDir().mkpath(folder);
    return folder;
}

QString dataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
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
