#pragma once

#include <QString>
#include <QStringList>

/** @brief What Lumevora checks and prepares before its main window opens. */
namespace StartupChecks {

/**
 * @brief Creates, when missing and in this order, @p dataFolder, its
 * "lumevora", "lumevora/mpeg" and "lumevora/dvd". Returns "Cannot create "
 * + the first folder that could not be made (the later ones are not tried),
 * or an empty text.
 */
QString createFolders(const QString &dataFolder);

/** The outside programs the windows need, and the Debian package of each. */
struct Tool
{
    QString program;
    QString package;
};
QList<Tool> requiredTools();

/**
 * @brief Empty when every required tool is found (in @p ownFolder or on the
 * PATH); otherwise the message naming each missing program and its package.
 */
QString missingToolsMessage(const QString &ownFolder = QString());
/** The same, looking only in @p folders instead of the PATH (tests). */
QString missingToolsMessage(const QString &ownFolder, const QStringList &folders);

} // namespace StartupChecks
