#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>

/** A small memory disk mounted for one test (needs root; check mounted()),
 *  to see what happens when the disk fills. Unmounted when it goes. */
class SmallDisk
{
public:
    SmallDisk(const QString &folder, const char *size) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = QByteArray("size=") + size;
        m_mounted = geteuid() == 0 && mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                                            options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount(QFile::encodeName(m_folder).constData());
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    bool m_mounted = false;
};
