/*
 * Tells regular files apart from other things a path may name, using stat, which follows links.
 */
#include "common/platform/RegularFile.h"

#include <sys/stat.h>

#include <QFile>

namespace RegularFile {

bool isSpecial(const QString &path)
{
    struct stat st = {};
    // An empty path is treated like a missing one.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false; // missing: whoever opens it says so
    return !S_ISREG(st.st_mode);
}

QString specialText(const QString &path)
{
    return QStringLiteral("%1 is not a regular file").arg(path);
}

} // namespace RegularFile
