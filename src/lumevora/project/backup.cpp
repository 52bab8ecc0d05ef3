/*
 * Packs files into a zlib-compressed archive that can span numbered volumes, and unpacks it. An
 * archive holds a header (title, low 32 bits of the total size, file count), then per file its
 * name, a packed DOS date and time, a data marker and length-prefixed blocks ending in 0, and
 * finally a 0 name length. When a volume reaches MaxSize, a NEXT:DISKnnn entry closes it and the
 * same file continues after a new marker in "<base>.nnn". Restore() walks this layout and
 * Contents() reuses it to list entries; fail() keeps the first error and stops the run.
 */
#include "lumevora/project/backup.h"

#include <array>
#include <climits>
#include <cstring>

#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QtEndian>

#include "common/platform/DiskSpace.h"

namespace {

// Written before each run of data blocks and checked on reading; a mismatch means the bytes do not
// follow this archive's layout.
constexpr char DataMarker[4] = {'E', 'C', '2', '\0'};
// Stored name of the optional first entry that lists the other files; Restore() never extracts it.
const QString FileListName = QStringLiteral("FILE:LIST");
// Entry name that ends a volume; three digits follow, e.g. "NEXT:DISK002", 12 bytes in all.
const QString NextDiskPrefix = QStringLiteral("NEXT:DISK");
// Longer names than this are no path any file system gives us: a corrupt archive.
constexpr qint32 MaxNameLength = 32768;
// Bound on the header title (1 << 20 = 1048576 bytes), checked before the title is skipped so a
// corrupt length fails at once.
constexpr qint32 MaxTitleLength = 1 << 20;
// Room kept free at the end of a volume for the block end and the continuation entry.
constexpr qint64 VolumeReserve = 100;
// A person may look for the right disk a few times; more asking does not
// help, and an unattended answerer always says OK.
constexpr int MaxDiskAttempts = 3;

using Buffer = std::array<char, TBackupFile::BlockSize>;

// Writes little-endian on any host, so archives read the same on every machine; false on a short
// write.
bool writeI32(QFile &out, qint32 value)
{
    const qint32 le = qToLittleEndian(value);
    return out.write(reinterpret_cast<const char *>(&le), 4) == 4;
}

// Fails when fewer than 4 bytes remain, which is how a truncated archive is noticed.
bool readI32(QFile &in, qint32 &value)
{
    char raw[4];
    if (in.read(raw, 4) != 4)
        return false;
    value = qFromLittleEndian<qint32>(raw);
    return true;
}

// With level 0 zlib's output is longer than its input, so a full block comes back from compress2()
// as Z_BUF_ERROR and Backup() stores it raw.
int zlibLevel(TBackupFile::TCompressionLevel level)
{
    switch (level) {
    case TBackupFile::TCompressionLevel::clFastest:
        return 1;
    case TBackupFile::TCompressionLevel::clNone:
        return 0;
    case TBackupFile::TCompressionLevel::clDefault:
        return Z_DEFAULT_COMPRESSION;
    case TBackupFile::TCompressionLevel::clMax:
        return 9;
    }
    // Reached only for a value outside the four named levels.
    return 1;
}

// Passes over @p count bytes without reading them; false when the file is shorter.
bool skipBytes(QFile &in, qint64 count)
{
    const qint64 target = in.pos() + count;
    // A negative count or one past the end fails instead of seeking beyond the file.
    if (count < 0 || target > in.size())
        return false;
    return in.seek(target);
}

bool isWildcard(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

} // namespace

// Any other code, NoError included, gives an empty text.
QString TBackupFile::errorText(int code)
{
    switch (code) {
    case ErrReadFile:
        return QStringLiteral("Cannot read file");
    case ErrOverwrite:
        return QStringLiteral("Overwriting file failed");
    case ErrReadArchive:
        return QStringLiteral("Cannot read archive");
    case ErrWriteArchive:
        return QStringLiteral("Cannot write to archive");
    case ErrArchiveType:
        return QStringLiteral("Invalid archive type");
    case ErrCompression:
        return QStringLiteral("Compression error");
    case ErrTempFile:
        return QStringLiteral("Cannot create temporary file to save the file IDs");
    case ErrWriteFile:
        return QStringLiteral("Cannot write file");
    default:
        return QString();
    }
}

// The volume number, zero-padded to three digits, replaces the archive's extension:
// "D:/p/show.dvd" with 2 gives "D:/p/show.002". A dot counts only after the last separator, so
// "/a.b/show" gives "/a.b/show.002".
QString TBackupFile::volumeFileName(const QString &archive, int volume)
{
    const QString digits = QStringLiteral("%1").arg(volume, 3, 10, QLatin1Char('0'));
    const int slash = qMax(archive.lastIndexOf(QLatin1Char('/')), archive.lastIndexOf(QLatin1Char('\\')));
    const int dot = archive.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? archive.left(dot) : archive;
    return base + QLatin1Char('.') + digits;
}

quint32 TBackupFile::packDateTime(const QDateTime &stamp)
{
    // Layout: bits 25-31 years since 1980, 21-24 month, 16-20 day, 11-15 hour, 5-10 minute, 0-4
    // seconds halved; 14:37:59 stores 29 and reads back as 14:37:58. With the year highest, packed
    // values compare in time order.
    QDateTime local = stamp.toLocalTime();
    QDate d = local.date();
    QTime t = local.time();
    if (!local.isValid() || d.year() < 1980)
        return (quint32(1) << 21) | (quint32(1) << 16); // 1980-01-01 00:00
    // Seven year bits reach 1980 + 127 = 2107; later dates are clamped to its last even second.
    if (d.year() > 2107) {
        d = QDate(2107, 12, 31);
        t = QTime(23, 59, 58);
    }
    const quint32 date = (quint32(d.year() - 1980) << 9) | (quint32(d.month()) << 5) | quint32(d.day());
    const quint32 time = (quint32(t.hour()) << 11) | (quint32(t.minute()) << 5) | quint32(t.second() / 2);
    return (date << 16) | time;
}

QDateTime TBackupFile::unpackDateTime(quint32 packed)
{
    const quint32 date = packed >> 16;
    const quint32 time = packed & 0xffff;
    // Read as local time, matching toLocalTime() in packDateTime(); a month or day of 0 gives an
    // invalid date.
    const QDate d(int(date >> 9) + 1980, int((date >> 5) & 15), int(date & 31));
    const QTime t(int(time >> 11), int((time >> 5) & 63), int(time & 31) * 2);
    return QDateTime(d, t); // invalid for junk values; callers check
}

// Turns the user's list into absolute, cleaned file paths in order of first appearance, each once,
// with the lower-cased path as stored name. The archive itself and anything that is not a regular
// file are left out.
std::vector<TBackupFile::ListedFile> TBackupFile::expandList(const QStringList &files, const QString &archive)
{
    std::vector<ListedFile> result;
    QSet<QString> seen;
    const QString archivePath =
        archive.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(archive).absoluteFilePath());

    auto take = [&](const QFileInfo &info) {
        if (!info.isFile())
            return;
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        if (path == archivePath || seen.contains(path))
            return;
        seen.insert(path);
        result.push_back({path.toLower(), path});
    };

    // A trailing " /s" (any case) asks for the subfolders too. Only a separate
    // word counts: "/s" inside a path ("/srv/...") is a folder, not a switch.
    static const QRegularExpression subfolderSwitch(QStringLiteral("\\s+/[sS]\\s*$"));
    for (const QString &item : files) {
        QString pattern = item.trimmed();
        bool recursive = false;
        const QRegularExpressionMatch m = subfolderSwitch.match(pattern);
        if (m.hasMatch()) {
            recursive = true;
            pattern = pattern.left(m.capturedStart()).trimmed();
        }
        if (pattern.isEmpty())
            continue;
        const QFileInfo info(pattern);
        // A plain name without the switch is taken as it stands; only the file-name part is tested
        // for * and ?, so wildcards in folder names are not expanded.
        if (!recursive && !isWildcard(info.fileName())) {
            take(info);
            continue;
        }
        // Names are matched without regard to case, so that a lower-cased
        // list still finds files on a case-sensitive file system.
        const QString folder = info.absolutePath();
        const QStringList filters{info.fileName()};
        // Hidden and system files count too.
        const QDir::Filters kinds = QDir::Files | QDir::Hidden | QDir::System;
        QDir dir(folder);
        dir.setNameFilters(filters);
        dir.setFilter(kinds);
        dir.setSorting(QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &f : dir.entryInfoList())
            take(f);
        if (recursive) {
            // Linked folders are left out, so a link pointing back up cannot make the walk
            // endless.
            QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            QStringList subfolders;
            while (it.hasNext())
                subfolders << it.next();
            // Sorted so the archive order does not depend on the order the file system lists
            // folders in.
            subfolders.sort();
            for (const QString &sub : subfolders) {
                QDir d(sub);
                d.setNameFilters(filters);
                d.setFilter(kinds);
                d.setSorting(QDir::Name | QDir::IgnoreCase);
                for (const QFileInfo &f : d.entryInfoList())
                    take(f);
            }
        }
    }
    return result;
}

// Where an archived name lands below @p folder, which ends in '/' or is empty; an empty result
// refuses the entry. Without fullPath only the base name is kept: "C:\x\y.bmp" gives folder +
// "y.bmp".
QString TBackupFile::targetFor(const QString &name, const QString &folder, bool fullPath)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return QString();
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!fullPath) {
        const QString base = n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
        if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
            return QString();
        return folder + base;
    }
    // The stored path goes below the folder: drop a drive and the root, and
    // refuse any step upwards.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    n.remove(drive);
    QStringList parts;
    for (const QString &part : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return QString();
        parts << part;
    }
    if (parts.isEmpty())
        return QString();
    return folder + parts.join(QLatin1Char('/'));
}

// Only the first code and detail are kept, so a later failure it caused does not hide the cause;
// every call stops the run.
void TBackupFile::fail(int code, const QString &detail)
{
    if (m_error == NoError) {
        m_error = code;
        m_errorDetail = detail;
    }
    m_continue = false;
}

// The code's text, with the detail after ": " when fail() gave one.
QString TBackupFile::lastErrorText() const
{
    if (m_error == NoError)
        return QString();
    return m_errorDetail.isEmpty() ? errorText(m_error)
                                   : errorText(m_error) + QStringLiteral(": ") + m_errorDetail;
}

// Called once at the end of Backup() and Restore(), not when Restore() returns before starting.
void TBackupFile::reportError()
{
    if (m_error != NoError && OnError)
        OnError(m_error, lastErrorText());
}

// Without a file name the prompt names only the volume.
QString TBackupFile::diskQuestion(int volume, const QString &volumeFile)
{
    if (volumeFile.isEmpty())
        return QStringLiteral("Please insert disk %1 and click OK to continue.").arg(volume);
    return QStringLiteral("Please insert disk %1 with the file %2 and click OK to continue.")
        .arg(volume)
        .arg(QDir::toNativeSeparators(volumeFile));
}

// With no handler the answer is false.
bool TBackupFile::askDisk(int volume, const QString &volumeFile)
{
    return OnNeedDisk && OnNeedDisk(volume, volumeFile);
}

bool TBackupFile::Backup(const QStringList &files, const QString &archive)
{
    // m_busy refuses a second run on this object while one is going, e.g. one started from a
    // callback.
    if (m_busy)
        return false;
    m_busy = true;
    m_error = NoError;
    m_errorDetail.clear();
    m_continue = true;
    m_totalSize = 0;
    m_done = 0;
    m_filesDone = 0;
    m_volume = 1;
    bool ok = false;

    // fileCount is taken before FILE:LIST is prepended, so the header count leaves that entry out.
    std::vector<ListedFile> list = expandList(files, archive);
    const qint32 fileCount = qint32(list.size());
    // Files gone meanwhile add nothing; the total is what OnProgress reports against.
    for (const ListedFile &f : list) {
        const QFileInfo info(f.path);
        if (info.exists())
            m_totalSize += info.size();
    }

    // Every block must fit in a fresh volume, or volumes would never end.
    if (MaxSize != 0 && MaxSize < 2 * (BlockSize + VolumeReserve))
        fail(ErrWriteArchive);

    // The name list goes to a temporary file so it is archived like any other file; the file is
    // removed when fileIds goes out of scope.
    QTemporaryFile fileIds(QDir::tempPath() + QStringLiteral("/FIDXXXXXX"));
    if (m_continue && SaveFileID) {
        // One line per existing file: "<stored name>\t<packed stamp>=<size>\r\n"; its bytes count
        // into the total.
        QByteArray text;
        for (const ListedFile &f : list) {
            const QFileInfo info(f.path);
            if (!info.exists())
                continue;
            text += f.storedName.toUtf8() + '\t' + QByteArray::number(packDateTime(info.lastModified())) +
                    '=' + QByteArray::number(info.size()) + "\r\n";
        }
        if (!fileIds.open() || fileIds.write(text) != text.size() || !fileIds.flush()) {
            fail(ErrTempFile);
        } else {
            fileIds.close();
            // Prepended so FILE:LIST is the first entry, stored under its fixed name rather than
            // the temporary path.
            list.insert(list.begin(), ListedFile{FileListName, fileIds.fileName()});
            m_totalSize += text.size();
        }
    }

    QFile out(archive);
    if (m_continue) {
        const QByteArray title = BackupTitle.toUtf8();
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeI32(out, qint32(title.size())) ||
            out.write(title) != title.size() || !writeI32(out, qint32(quint32(m_totalSize))) ||
            !writeI32(out, fileCount))
            fail(ErrWriteArchive, DiskSpace::writeErrorText(out.fileName(), out.errorString()));
    }

    // Both buffers hold BlockSize bytes: a read takes at most that much, and compress2() may fill
    // at most that much.
    Buffer piece{};
    Buffer packed{};
    const int level = zlibLevel(CompressionLevel);
    for (const ListedFile &item : list) {
        if (!m_continue)
            break;
        QFile in(item.path);
        // A file removed since the list was built is skipped without an error.
        if (!in.exists())
            continue;
        if (!in.open(QIODevice::ReadOnly)) {
            fail(ErrReadFile);
            break;
        }
        const QByteArray name = item.storedName.trimmed().toUtf8();
        const quint32 stamp = packDateTime(QFileInfo(item.path).lastModified());
        if (!writeI32(out, qint32(name.size())) || out.write(name) != name.size() ||
            !writeI32(out, qint32(stamp))) {
            fail(ErrWriteArchive);
            break;
        }
        const qint64 size = in.size();
        // One pass per volume this file touches; each pass starts with a data marker, so a
        // continuation in the next volume reads like a fresh data run.
        for (;;) {
            if (out.write(DataMarker, 4) != 4) {
                fail(ErrWriteArchive);
                break;
            }
            bool volumeFull = false;
            while (in.pos() < size && m_continue) {
                // Stops early enough that one more block (4 + BlockSize bytes), the 0 end (4) and
                // the NEXT:DISKnnn entry (4 + 12) fit within MaxSize: VolumeReserve covers those
                // 24 bytes beyond the block.
                if (MaxSize != 0 && out.pos() >= MaxSize - VolumeReserve - BlockSize) {
                    volumeFull = true;
                    break;
                }
                const qint64 n = in.read(piece.data(), BlockSize);
                if (n <= 0) {
                    fail(ErrReadFile);
                    break;
                }
                // A positive length means compressed bytes follow; when the result would not fit
                // in BlockSize, zlib answers Z_BUF_ERROR and the n raw bytes are stored under the
                // length -n.
                uLongf packedLength = BlockSize;
                const int rc = compress2(reinterpret_cast<Bytef *>(packed.data()), &packedLength,
                                         reinterpret_cast<const Bytef *>(piece.data()), uLong(n), level);
                bool written = false;
                if (rc == Z_OK)
                    written = writeI32(out, qint32(packedLength)) &&
                              out.write(packed.data(), qint64(packedLength)) == qint64(packedLength);
                else if (rc == Z_BUF_ERROR)
                    written = writeI32(out, qint32(-n)) && out.write(piece.data(), n) == n;
                else {
                    fail(ErrCompression);
                    break;
                }
                if (!written) {
                    fail(ErrWriteArchive, DiskSpace::writeErrorText(out.fileName(), out.errorString()));
                    break;
                }
                // Progress counts input bytes, so it matches m_totalSize.
                m_done += n;
                if (OnProgress)
                    OnProgress(m_done, m_totalSize);
            }
            if (m_error != NoError)
                break;
            // The 0 length ends this data run, both at the file's end and when the volume is full.
            if (!writeI32(out, 0)) {
                fail(ErrWriteArchive);
                break;
            }
            // Another volume is opened only when the volume filled while data was left.
            if (!volumeFull || !m_continue)
                break;
            ++m_volume;
            const QByteArray next =
                (NextDiskPrefix + QStringLiteral("%1").arg(m_volume, 3, 10, QLatin1Char('0'))).toLatin1();
            // Three digits allow at most 999 volumes.
            if (m_volume > 999 || !writeI32(out, qint32(next.size())) || out.write(next) != next.size()) {
                fail(ErrWriteArchive);
                break;
            }
            out.close();
            // Without anyone to ask, the volumes are written side by side.
            if (OnNeedDisk && !askDisk(m_volume, volumeFileName(archive, m_volume))) {
                m_continue = false;
                break;
            }
            // Later volumes carry no header, only the marker and blocks of the file in progress.
            out.setFileName(volumeFileName(archive, m_volume));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                fail(ErrWriteArchive);
                break;
            }
        }
        // A file counts as done only when the run was not stopped.
        if (m_continue)
            ++m_filesDone;
    }

    if (m_continue && m_error == NoError) {
        // The final 0 name length marks the archive's end for Restore() and isArchive().
        if (writeI32(out, 0) && out.flush())
            ok = true;
        else
            fail(ErrWriteArchive, DiskSpace::writeErrorText(out.fileName(), out.errorString()));
    }
    out.close();
    if (ok && out.error() != QFileDevice::NoError) { // data still buffered when the disk filled
        ok = false;
        fail(ErrWriteArchive, DiskSpace::writeErrorText(out.fileName(), out.errorString()));
    }
    reportError();
    m_busy = false;
    return ok;
}

// Unpacks @p archive into @p targetFolder or, when m_listing is set, only records each entry's
// name and size bound.
bool TBackupFile::Restore(const QString &archive, const QString &targetFolder)
{
    if (m_busy)
        return false;
    m_error = NoError;
    m_errorDetail.clear();
    m_totalSize = 0;
    m_done = 0;
    m_filesDone = 0;
    m_volume = 1;
    // A path that is no regular file returns false with no error code and no OnError call.
    if (!QFileInfo(archive).isFile())
        return false;
    m_busy = true;
    m_continue = true;

    // Backslashes become slashes and a trailing slash is added, since targetFor() joins names
    // straight onto the folder.
    QString folder = targetFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    QFile in(archive);
    qint32 titleLength = 0;
    qint32 total = 0;
    qint32 count = 0;
    // The title is skipped, and entries are later read until a 0 name length rather than by count;
    // any header failure stops the run through fail(), so the loop below does not start.
    if (!in.open(QIODevice::ReadOnly) || !readI32(in, titleLength) || titleLength < 0 ||
        titleLength > MaxTitleLength || !skipBytes(in, titleLength) || !readI32(in, total) ||
        !readI32(in, count))
        fail(ErrReadArchive);
    // Read back unsigned, so totals from 2 to 4 GiB stay positive in progress reports.
    m_totalSize = quint32(total);

    Buffer raw{};
    Buffer plain{};
    QFile out;
    QString currentTarget;
    quint32 currentStamp = 0;

    // Copies the blocks after a data marker into @p target (nullptr: passes
    // over them). Returns an error code.
    auto copyData = [&](QFile *target) -> int {
        char marker[4];
        if (in.read(marker, 4) != 4 || memcmp(marker, DataMarker, 4) != 0)
            return ErrArchiveType;
        for (;;) {
            qint32 n = 0;
            if (!readI32(in, n))
                return ErrReadArchive;
            if (n == 0)
                return NoError;
            // INT_MIN is refused first because its absolute value does not fit in qint32; a length
            // above BlockSize cannot come from Backup().
            if (n == INT_MIN || qAbs(n) > BlockSize)
                return ErrArchiveType;
            const qint32 length = qAbs(n);
            if (!target) {
                if (!skipBytes(in, length))
                    return ErrReadArchive;
                // In listing mode a compressed block adds BlockSize, the most it can unpack to,
                // and a raw block its exact length, so maxSize is an upper bound: two compressed
                // blocks and a raw one of 300 bytes give 2 * BlockSize + 300.
                if (m_listing && !m_listing->empty())
                    m_listing->back().maxSize += n > 0 ? BlockSize : length;
                continue;
            }
            if (in.read(raw.data(), length) != length)
                return ErrReadArchive;
            const char *data = raw.data();
            qint64 produced = length;
            if (n > 0) {
                // uncompress() fails when the output would exceed BlockSize, which catches blocks
                // that unpack to more than Backup() ever packs.
                uLongf plainLength = BlockSize;
                if (uncompress(reinterpret_cast<Bytef *>(plain.data()), &plainLength,
                               reinterpret_cast<const Bytef *>(raw.data()), uLong(length)) != Z_OK)
                    return ErrArchiveType;
                data = plain.data();
                produced = qint64(plainLength);
            }
            if (target->write(data, produced) != produced)
                return ErrWriteFile;
            m_done += produced;
            if (OnProgress)
                OnProgress(m_done, m_totalSize);
        }
    };
    // Closes the current output and sets its modification time from the archived stamp; reopening
    // with ExistingOnly keeps a file removed in between from being created again empty.
    auto finishTarget = [&]() {
        if (!out.isOpen())
            return;
        out.close();
        const QDateTime stamp = unpackDateTime(currentStamp);
        if (stamp.isValid() && out.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
            out.setFileTime(stamp, QFileDevice::FileModificationTime);
            out.close();
        }
    };

    // The loop ends at a 0 name length, on any failure, or when a disk question is cancelled.
    QByteArray name;
    while (m_continue) {
        qint32 nameLength = 0;
        if (!readI32(in, nameLength)) {
            fail(ErrReadArchive);
            break;
        }
        if (nameLength == 0)
            break;
        if (nameLength < 0 || nameLength > MaxNameLength) {
            fail(ErrArchiveType);
            break;
        }
        name = in.read(nameLength);
        if (name.size() != nameLength) {
            fail(ErrReadArchive);
            break;
        }
        const QString entryName = QString::fromUtf8(name);

        // A NEXT:DISK entry carries no stamp; it switches volumes and, when a file was being
        // written, appends the rest of its data.
        if (entryName.startsWith(NextDiskPrefix)) {
            const QString digits = entryName.mid(NextDiskPrefix.size());
            static const QRegularExpression threeDigits(QStringLiteral("^[0-9]{3}$"));
            // Volumes only go forward: a volume naming itself or an earlier one
            // would have us read in a circle.
            if (!threeDigits.match(digits).hasMatch() || digits.toInt() <= m_volume) {
                fail(ErrArchiveType);
                break;
            }
            // currentTarget is cleared only when the next regular entry starts, so it still names
            // the file whose first part ended the previous volume.
            const bool wasExtracting = !currentTarget.isEmpty();
            finishTarget();
            in.close();
            m_volume = digits.toInt();
            const QString nextName = volumeFileName(archive, m_volume);
            // A person may retry many times; an unattended answerer that always
            // says OK must not spin for ever on a volume that is not there.
            // Without anyone to ask, the volume must lie beside the first one.
            bool found = !OnNeedDisk && QFileInfo(nextName).isFile();
            if (!OnNeedDisk && !found) {
                fail(ErrReadArchive, QStringLiteral("%1 is missing").arg(QDir::toNativeSeparators(nextName)));
                break;
            }
            // Up to MaxDiskAttempts questions; a "no" cancels without an error code, and Restore()
            // then returns false.
            for (int attempt = 0; attempt < MaxDiskAttempts && !found; ++attempt) {
                if (!askDisk(m_volume, nextName)) {
                    m_continue = false;
                    break;
                }
                found = QFileInfo(nextName).isFile();
            }
            if (!m_continue)
                break;
            if (!found) {
                fail(ErrReadArchive, QStringLiteral("%1 is missing").arg(QDir::toNativeSeparators(nextName)));
                break;
            }
            in.setFileName(nextName);
            if (!in.open(QIODevice::ReadOnly)) {
                fail(ErrReadArchive);
                break;
            }
            QFile *target = nullptr;
            if (wasExtracting) {
                out.setFileName(currentTarget);
                if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
                    fail(ErrWriteFile, DiskSpace::writeErrorText(currentTarget, out.errorString()));
                    break;
                }
                target = &out;
            }
            // With no target the continuation data is read past.
            const int rc = copyData(target);
            // A write failure keeps its disk text; any other failure counts as ErrReadFile when a
            // file was being extracted.
            if (rc != NoError) {
                if (rc == ErrWriteFile)
                    fail(rc, DiskSpace::writeErrorText(currentTarget, out.errorString()));
                else
                    fail(wasExtracting ? ErrReadFile : rc);
                break;
            }
            finishTarget();
            continue;
        }

        // Regular entry: the previous file is closed and dated before anything else is read.
        finishTarget();
        currentTarget.clear();
        qint32 stamp = 0;
        if (!readI32(in, stamp)) {
            fail(ErrReadArchive);
            break;
        }
        currentStamp = quint32(stamp);
        if (m_listing)
            m_listing->push_back({entryName, 0});
        // FILE:LIST, and every entry in listing mode, get no target and are read past.
        QString target = entryName == FileListName || m_listing
                             ? QString()
                             : targetFor(entryName, folder, RestoreFullPath);
        if (!target.isEmpty()) {
            const QFileInfo info(target);
            const bool exists = info.exists();
            const QDateTime stored = unpackDateTime(currentStamp);
            // Packed stamps compare in time order, so older means the file on disk is older than
            // the archived copy: disk 2020, archive 2021 gives true, and rmNewer restores it.
            const bool older = exists && stored.isValid() && packDateTime(info.lastModified()) < currentStamp;
            bool wanted = true;
            switch (RestoreMode) {
            case TRestoreMode::rmAll:
                wanted = true;
                break;
            case TRestoreMode::rmNoOverwrite:
                wanted = !exists;
                break;
            case TRestoreMode::rmNewer:
                wanted = !exists || older;
                break;
            case TRestoreMode::rmExisting:
                wanted = exists;
                break;
            case TRestoreMode::rmExistingNewer:
                wanted = exists && older;
                break;
            }
            // OnRestoreFile may veto an entry the mode chose; it is not asked about one the mode
            // skipped.
            if (wanted && OnRestoreFile)
                wanted = OnRestoreFile(entryName, target);
            if (wanted) {
                // The target's folder is created; an entry whose folder cannot be made, or whose
                // target is a folder, is skipped.
                QDir().mkpath(info.absolutePath());
                if (!QFileInfo(info.absolutePath()).isDir() || info.isDir())
                    wanted = false;
            }
            if (!wanted)
                target.clear();
        }
        if (target.isEmpty()) {
            // A skipped entry still has its blocks read past so the next entry header is found.
            const int rc = copyData(nullptr);
            if (rc != NoError) {
                fail(rc);
                break;
            }
            continue;
        }
        const bool existed = QFileInfo::exists(target);
        out.setFileName(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // ErrOverwrite when a file already stood there, ErrWriteFile for a new one.
            fail(existed ? ErrOverwrite : ErrWriteFile, DiskSpace::writeErrorText(target, out.errorString()));
            break;
        }
        currentTarget = target;
        int rc = copyData(&out);
        // The flush makes a full disk show here with its error text rather than only at close.
        if (rc == NoError && !out.flush())
            rc = ErrWriteFile;
        if (rc != NoError) {
            const QString why = out.errorString();
            out.close();
            if (rc == ErrWriteFile)
                fail(rc, DiskSpace::writeErrorText(target, why));
            else
                fail(ErrReadFile);
            break;
        }
        // Counted and reported once this volume's data run for the file was written.
        finishTarget();
        ++m_filesDone;
        if (OnFileRestored)
            OnFileRestored(target);
    }
    // Closes a file still open when the loop ended early.
    finishTarget();
    in.close();

    // A cancelled disk question leaves NoError but m_continue false, so the result is still false.
    const bool ok = m_error == NoError && m_continue;
    reportError();
    m_busy = false;
    return ok;
}

// Lists the entries through a Restore() run that writes nothing: m_listing points at a local
// vector only for that call. nullopt when the run fails, including a busy object or a cancelled
// disk.
std::optional<std::vector<TBackupFile::StoredFile>> TBackupFile::Contents(const QString &archive)
{
    std::vector<StoredFile> listing;
    m_listing = &listing;
    const bool ok = Restore(archive, QString());
    m_listing = nullptr;
    if (!ok)
        return std::nullopt;
    return listing;
}

// Checks the header and the first entry: lengths within bounds, count not negative, and the data
// marker after the first name and its 4-byte stamp. An archive of no file passes on its 0 name
// length alone.
bool TBackupFile::isArchive(const QString &file)
{
    // Only a regular file is opened: a FIFO would block for ever.
    if (!QFileInfo(file).isFile())
        return false;
    QFile in(file);
    qint32 titleLength = 0;
    qint32 count = 0;
    qint32 total = 0;
    qint32 nameLength = 0;
    if (!in.open(QIODevice::ReadOnly) || !readI32(in, titleLength) || titleLength < 0 ||
        titleLength > MaxTitleLength || !skipBytes(in, titleLength) || !readI32(in, total) ||
        !readI32(in, count) || count < 0 || !readI32(in, nameLength) || nameLength < 0 ||
        nameLength > MaxNameLength)
        return false;
    if (nameLength == 0) // an archive of no file
        return true;
    char marker[4];
    // Skips the name and the 4-byte stamp to reach the first data marker.
    return skipBytes(in, qint64(nameLength) + 4) && in.read(marker, 4) == 4 &&
           memcmp(marker, DataMarker, 4) == 0;
}
