/*
 * Turns the bytes of a file name from a project line into a name Qt can open, and back again.
 * Valid UTF-8 is used as text. Otherwise, an absolute path to an existing regular file is reached
 * through a symbolic link in the link folder, named by the SHA-1 hex of the bytes plus the file's
 * extension. toBytes() reads that link's target to recover the original bytes when saving. Any
 * other name falls back to its Latin-1 text.
 */
#include "pictavio/project/DiskName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "common/platform/AppFolders.h"

namespace DiskName {

QString linkFolder()
{
    return AppFolders::dataSubFolder(QStringLiteral("names"));
}

QString fromBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    struct stat st
    {
    };
    // Relative names, missing files and directories get no link and keep their Latin-1 reading.
    if (bytes.isEmpty() || bytes.front() != '/' || ::stat(bytes.constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return QString::fromLatin1(bytes);
    // The link keeps the extension, which picture readers go by.
    QByteArray extension;
    const qsizetype dot = bytes.lastIndexOf('.');
    // Only a dot after the last slash counts, so "/a.b/c" has no extension. One character that is
    // not a letter, digit or dot clears the whole extension.
    if (dot > bytes.lastIndexOf('/')) {
        extension = bytes.mid(dot);
        for (char c : extension)
            if (!QChar::isLetterOrNumber(uchar(c)) && c != '.')
                extension.clear();
    }
    const QString link =
        linkFolder() +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) +
        QString::fromLatin1(extension);
    const QByteArray linkBytes = QFile::encodeName(link);
    char target[4096];
    const ssize_t length = ::readlink(linkBytes.constData(), target, sizeof target);
    // A link already pointing at exactly these bytes is reused; one with another target is removed
    // and made again.
    if (length >= 0 && QByteArray(target, length) == bytes)
        return link;
    ::unlink(linkBytes.constData());
    if (::symlink(bytes.constData(), linkBytes.constData()) != 0)
        return QString::fromLatin1(bytes);
    return link;
}

QByteArray toBytes(const QString &name)
{
    const QString folder = linkFolder();
    // Only a name directly inside the link folder is followed; anything deeper, or a failed
    // readlink, is stored as UTF-8.
    if (name.startsWith(folder) && !name.mid(folder.size()).contains(QLatin1Char('/'))) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(name).constData(), target, sizeof target);
        if (length > 0)
            return QByteArray(target, length);
    }
    return name.toUtf8();
}

} // namespace DiskName
