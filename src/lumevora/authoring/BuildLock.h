#pragma once

#include <memory>

#include <QLockFile>
#include <QString>

/**
 * @brief One DVD build per data folder at a time.
 *
 * Two builds sharing a data folder would clear each other's disc and
 * conversions. The lock is a file in the folder that names the process
 * holding it: a second build is refused at once, and a lock left by a
 * build that crashed is taken over because its process is gone.
 */
class BuildLock
{
public:
    /** The lock of @p dataFolder (a folder the build writes to, created on demand). */
    explicit BuildLock(const QString &dataFolder);
    ~BuildLock();

    /** Takes the lock without waiting; false with error() set when another build holds it. */
    bool tryLock();
    void unlock();
    bool isLocked() const;
    QString error() const { return m_error; }
    QString lockFile() const { return m_path; }

private:
    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    int m_discFd = -1; ///< the disc lock, held exclusively while building
    QString m_error;
};

/**
 * @brief What a disc write holds while it reads the DVD folder.
 *
 * Any number of writes may read the folder at once; a build, which replaces
 * it, waits for none of them: it is refused while one reads, and a write is
 * refused while a build runs.
 */
class DiscReadLock
{
public:
    explicit DiscReadLock(const QString &dataFolder);
    ~DiscReadLock();

    /** False with error() set when a build holds the folder. */
    bool tryLock();
    void unlock();
    QString error() const { return m_error; }

private:
    QString m_folder;
    int m_fd = -1;
    QString m_error;
};
