#pragma once

#include <QString>

/**
 * @brief Where the programs find their shipped files and keep their work.
 *
 * The resource folder is read-only (nosound.mp3, background.bmp, first0/1.bmp,
 * menu arrows, help); the data folder is per user and written freely.
 * Every returned folder path ends with a '/'.
 */
namespace AppFolders {

/** Shipped resources: $ORVANTA_RESOURCES, else "resources" next to the
 *  executable, else ../share/orvanta relative to the executable's folder
 *  (the installed layout, wherever the tree was installed). */
QString resourceFolder();
/** Resource file path (resourceFolder() + @p name); @p name may hold a sub-folder. */
QString resourcePath(const QString &name);
/** Generic data location + "/Tollavan/", created on demand. */
QString dataFolder();
/** dataFolder() + @p sub + "/", created on demand (e.g. "lumevora", "temp", "temppic"). */
QString dataSubFolder(const QString &sub);
/** Per-user configuration folder (generic config location + "/Zembrik/"),
 *  beside the shared settings file; created on demand. */
QString configFolder();
/** Why the programs have no per-user folder for settings and work (HOME
 *  unset, and no absolute XDG_DATA_HOME and XDG_CONFIG_HOME); empty when
 *  they have one. Checked before anything is written. */
QString homeProblem();
/** Overrides the resource folder (tests). Empty restores the default search. */
void setResourceFolder(const QString &folder);

} // namespace AppFolders
