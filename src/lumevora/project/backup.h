#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

/**
 * @brief Archive of named files, each compressed in independent zlib blocks
 * of at most 16384 bytes, optionally spread over volumes of bounded size.
 *
 * Layout (32-bit little-endian integers): title length, title, total size,
 * file count, entries, 0. Entry: name length, name, packed date/time,
 * "EC2\0", blocks (length n and |n| bytes; n > 0 a zlib stream, n < 0 the
 * bytes stored unchanged), 0. A full volume ends with the entry
 * "NEXT:DISK<nnn>"; the next volume "<archive base>.<nnn>" starts with
 * "EC2\0" and the rest of the interrupted file.
 *
 * Memory use is two 16 KiB buffers whatever the file sizes. Restore writes
 * only inside its target folder whatever names the archive holds. The
 * archive asks nothing by itself: the next-volume question goes to OnNeedDisk
 * (without one a missing volume is an error) and errors are given to OnError
 * and kept as lastError().
 */
class TBackupFile
{
public:
    enum class TBackupMode { bmAll, bmIncremental };
    enum class TCompressionLevel { clFastest, clNone, clDefault, clMax };
    enum class TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

    /** Error codes of the last operation (0 = none). */
    enum Error {
        NoError = 0,
        ErrReadFile = 1,
        ErrOverwrite = 2,
        ErrReadArchive = 3,
        ErrWriteArchive = 4,
        ErrArchiveType = 5,
        ErrCompression = 6,
        ErrTempFile = 7,
        ErrWriteFile = 8, ///< a restored file could not be written (e.g. a full disk)
    };

    static constexpr int BlockSize = 16384;

    QString Version() const { return QStringLiteral("5.00"); }

    QString BackupTitle = QStringLiteral("Tollavan");
    /** bmIncremental takes only files whose archive mark is set; Linux file
     *  systems keep no such mark, so every file counts as marked. */
    TBackupMode BackupMode = TBackupMode::bmAll;
    TCompressionLevel CompressionLevel = TCompressionLevel::clFastest;
    TRestoreMode RestoreMode = TRestoreMode::rmAll;
    /** Largest size of one volume in bytes; 0 = one volume of any size. */
    qint64 MaxSize = 0;
    /** Clears the archive mark after storing (no effect on Linux). */
    bool SetArchiveFlag = false;
    /** Restore below the target folder with the stored path, not the bare name. */
    bool RestoreFullPath = false;
    /** Also store "FILE:LIST": one line per file, path TAB date "=" size. */
    bool SaveFileID = false;

    /** Asks for the next volume (number, its file name); false cancels.
     *  Unset: the volume cannot be asked for and the operation ends. */
    std::function<bool(int volume, const QString &volumeFile)> OnNeedDisk;
    /** Told of the error an operation ended with. */
    std::function<void(int code, const QString &text)> OnError;
    /** After each block: bytes done, total bytes (a window lets its events run here). */
    std::function<void(qint64 done, qint64 total)> OnProgress;
    /** Before extracting an entry (stored name, target path); false skips it. */
    std::function<bool(const QString &name, const QString &target)> OnRestoreFile;
    /** After an entry was extracted. */
    std::function<void(const QString &target)> OnFileRestored;

    /** Writes @p archive from @p files (names or patterns, "pattern /s" searches
     *  subfolders); true when every file was stored. */
    bool Backup(const QStringList &files, const QString &archive);
    /** Extracts every entry of @p archive into @p targetFolder; true when no
     *  error occurred and the user did not cancel. A missing archive gives
     *  false without a message. */
    bool Restore(const QString &archive, const QString &targetFolder);

    /** One entry of an archive and the most bytes it can restore to. */
    struct StoredFile
    {
        QString name;
        qint64 maxSize = 0;
    };
    /** The entries of @p archive in order, read without inflating or writing
     *  anything: each block restores to at most BlockSize bytes, so the sizes
     *  are known before a byte is written. nullopt (with lastError()) for an
     *  archive that cannot be read. */
    std::optional<std::vector<StoredFile>> Contents(const QString &archive);
    /** True when @p file is a regular file that starts like one of our archives. */
    static bool isArchive(const QString &file);

    int lastError() const { return m_error; }
    /** The last error's text with what it concerns ("Cannot write file: No space
     *  left on the disk (FOLDER)", "Cannot read archive: <volume> is missing"). */
    QString lastErrorText() const;
    /** What the last error concerns; empty when the code says all. */
    QString lastErrorDetail() const { return m_errorDetail; }
    bool busy() const { return m_busy; }
    qint64 totalSize() const { return m_totalSize; }
    qint64 bytesDone() const { return m_done; }
    int filesDone() const { return m_filesDone; }
    int volume() const { return m_volume; }

    /** The text reported for an error code. */
    static QString errorText(int code);
    /** The question a window asks for volume @p volume; @p volumeFile (when
     *  known) names the file wanted. */
    static QString diskQuestion(int volume, const QString &volumeFile = QString());
    /** Archive name of volume @p volume (2..999): extension replaced by ".nnn". */
    static QString volumeFileName(const QString &archive, int volume);

    /** One listed file: the name stored (absolute, lower case) and the real path read. */
    struct ListedFile
    {
        QString storedName;
        QString path;
    };
    /** Expands names and patterns; duplicates and @p archive are left out. */
    static std::vector<ListedFile> expandList(const QStringList &files, const QString &archive);
    /** Target path for stored @p name below @p folder (ending in '/'); empty
     *  when the name cannot be placed inside the folder. */
    static QString targetFor(const QString &name, const QString &folder, bool fullPath);

    /** Packed DOS date (high half) and time of a local date and time. */
    static quint32 packDateTime(const QDateTime &stamp);
    static QDateTime unpackDateTime(quint32 packed);

private:
    void fail(int code, const QString &detail = QString());
    void reportError();
    bool askDisk(int volume, const QString &volumeFile);

    int m_error = NoError;
    QString m_errorDetail;
    bool m_busy = false;
    bool m_continue = false;
    qint64 m_totalSize = 0;
    qint64 m_done = 0;
    int m_filesDone = 0;
    int m_volume = 1;
    std::vector<StoredFile> *m_listing = nullptr; ///< Contents(): nothing is written
};
