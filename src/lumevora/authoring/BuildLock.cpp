/*
 * Guards a data folder with two locks. build.lock is a QLockFile that names its holder and goes
 * stale only when that process is gone. disc.lock is an flock that a build holds exclusively and
 * disc writes share. BuildLock::tryLock takes build.lock first and then disc.lock, and gives
 * build.lock back when a write holds disc.lock. DiscReadLock takes disc.lock shared, then briefly
 * probes build.lock to catch a build that is still starting and has not yet reached disc.lock.
 * Both release disc.lock by closing its descriptor.
 */
#include "lumevora/authoring/BuildLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

BuildLock::BuildLock(const QString &dataFolder)
    : m_folder(QDir::cleanPath(dataFolder)), m_path(m_folder + QStringLiteral("/build.lock")),
      m_lock(std::make_unique<QLockFile>(m_path))
{
    // A build may run for hours: only a holder that is gone makes the lock stale.
    m_lock->setStaleLockTime(0);
}

namespace {

/** The lock a build holds exclusively and disc writes share (flock: it goes with the process). */
int lockDisc(const QString &folder, int operation)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/disc.lock"));
    // O_CLOEXEC keeps the descriptor, and with it the flock, out of the tools a build starts as
    // child processes, so the lock ends with this process.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a held lock fail at once instead of waiting. The descriptor is closed so that
    // a refused lock leaves nothing open.
    if (::flock(fd, operation | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

BuildLock::~BuildLock()
{
    unlock();
}

bool BuildLock::tryLock()
{
    m_error.clear();
    // Calling again while the lock is held does nothing and reports success.
    if (m_lock->isLocked())
        return true;
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    if (m_lock->tryLock(0)) {
        m_discFd = lockDisc(m_folder, LOCK_EX);
        if (m_discFd >= 0)
            return true;
        // build.lock is released again, so a build refused because of a disc write holds neither
        // lock.
        m_lock->unlock();
        m_error =
            QStringLiteral("The DVD folder in %1 is being written to a disc or an image; build again when "
                           "the write has finished.")
                .arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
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
    if (m_discFd >= 0) {
        ::close(m_discFd);
        m_discFd = -1;
    }
    m_lock->unlock();
}

DiscReadLock::DiscReadLock(const QString &dataFolder) : m_folder(QDir::cleanPath(dataFolder)) {}

DiscReadLock::~DiscReadLock()
{
    unlock();
}

bool DiscReadLock::tryLock()
{
    m_error.clear();
    if (m_fd >= 0)
        return true;
    // The mkpath result is not checked here. A folder that cannot be made shows up as lockDisc
    // returning -1, which is then refused below.
    QDir().mkpath(m_folder);
    m_fd = lockDisc(m_folder, LOCK_SH);
    // A build holds the disc lock, or at least its own lock while it starts.
    BuildLock build(m_folder);
    QLockFile probe(build.lockFile());
    probe.setStaleLockTime(0);
    // Another writer holds the probe only for a moment; a build holds it throughout.
    if (m_fd >= 0 && probe.tryLock(500)) {
        probe.unlock();
        return true;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    probe.getLockInfo(&pid, &host, &app);
    m_error =
        QStringLiteral("A DVD build (process %1) is replacing the disc in %2; write it when the build has "
                       "finished.")
            .arg(pid)
            .arg(QDir::toNativeSeparators(m_folder));
    // This drops the shared disc lock taken above, if there is one, so a refused write holds
    // nothing.
    unlock();
    return false;
}

void DiscReadLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool BuildLock::isLocked() const
{
    return m_lock->isLocked();
}
