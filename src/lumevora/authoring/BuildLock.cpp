#include "lumevora/authoring/BuildLock.h"

#include <QDir>

BuildLock::BuildLock(const QString &dataFolder)
    : m_folder(QDir::cleanPath(dataFolder)), m_path(m_folder + QStringLiteral("/build.lock")),
      m_lock(std::make_unique<QLockFile>(m_path))
{
    // A build may run for hours: only a holder that is gone makes the lock stale.
    m_lock->setStaleLockTime(0);
}

BuildLock::~BuildLock() = default;

bool BuildLock::tryLock()
{
    m_error.clear();
    if (m_lock->isLocked())
        return true;
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    if (m_lock->tryLock(0))
        return true;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString app;
        m_lock->getLockInfo(&pid, &host, &app);
        m_error =
            QStringLiteral("Another DVD build (process %1) is using %2; try again when it has finished.")
                .arg(pid)
                .arg(QDir::toNativeSeparators(m_folder));
        break;
    }
    case QLockFile::PermissionError:
        m_error = QStringLiteral("Cannot create the lock file %1: permission denied")
                      .arg(QDir::toNativeSeparators(m_path));
        break;
    default:
        m_error = QStringLiteral("Cannot create the lock file %1").arg(QDir::toNativeSeparators(m_path));
        break;
    }
    return false;
}

void BuildLock::unlock()
{
    m_lock->unlock();
}

bool BuildLock::isLocked() const
{
    return m_lock->isLocked();
}
