/*
 * Keeps the list of videos of a DVD project with their titles, thumbnails, size and running-time
 * texts, plus the menu's header, footer and background. Adding a video probes it through the media
 * helpers for its first picture and duration, then writes that picture as a BMP into a thumbnail
 * folder shared with other windows and programs; each new name is claimed with an exclusive
 * create. Saving writes the project as the line-based tem.dat in the work folder and archives it
 * with every thumbnail through TBackupFile, replacing the target only when complete. Opening
 * extracts into a scratch folder of its own, parses tem.dat and restores missing thumbnails, and
 * changes the project only once nothing more can fail. Every edit of entries or menu texts sets
 * m_menuDirty, and m_madeThumbnails lists the files createThumbnail made so removeMadeThumbnails
 * can delete them.
 */
#include "lumevora/project/DvdProject.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

#include "common/imaging/PictureInfo.h"
#include "common/platform/AppFolders.h"
#include "common/platform/DeadProcess.h"
#include "common/platform/DiskSpace.h"
#include "common/platform/TimeText.h"
#include "common/media/MediaCodec.h"
#include "common/media/MediaError.h"
#include "common/media/MediaImage.h"
#include "common/media/MediaInput.h"
#include "lumevora/project/backup.h"

namespace {

// Compared in open against lowercased base names of archive entries, so it has to stay in lower
// case to be found.
const QString TemDatName = QStringLiteral("tem.dat");

// Decodes the first picture of the file's first video stream.
QImage firstFrame(AVFormatContext *input, QString *error)
{
    // A negative index means the file has no video stream at all; only the chosen stream is
    // decoded below.
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        *error = QStringLiteral("no video stream");
        return QImage();
    }
    // A null context means the decoder could not be opened; the empty image goes back with
    // whatever text openDecoder left in error.
    media::CodecContextPtr ctx = media::openDecoder(input->streams[index], 1, error);
    if (!ctx)
        return QImage();
    QImage image;
    // frameToImage may itself fail, so image can stay null here while error carries its reason.
    const int rc = media::decodeStream(input, index, ctx.get(), [&](AVFrame *frame) {
        image = media::frameToImage(frame, error);
        return 1; // the first picture is enough, converted or not
    });
    // A negative code is a decoder failure; the else branch covers a stream that ended without any
    // picture and without any message.
    if (rc < 0)
        *error = media::errorText(rc);
    else if (image.isNull() && error->isEmpty())
        *error = QStringLiteral("no picture could be decoded");
    return image;
}

QString decodeText(const QByteArray &bytes)
{
    // Files we write are UTF-8; older ones may hold single-byte text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Stateless means the whole buffer is decoded in one call; a single invalid sequence, such as
    // a lone byte 0xE9, sets the error flag and the Latin-1 fallback maps every byte to one
    // character, so this never fails.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

bool isInside(const QString &path, const QString &folder)
{
    // Relative paths are resolved against the current directory before the comparison.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    // True only for a direct child: with folder "/d/temppic", "/d/temppic/3.bmp" passes, while
    // "/d/temppic/sub/3.bmp" and "/d/temppicx/3.bmp" do not, the latter because the base carries
    // the trailing slash.
    return clean.startsWith(base) && !clean.mid(base.size()).contains(QLatin1Char('/'));
}

} // namespace

// A new project starts with the background picture from the program's resource folder.
DvdProject::DvdProject() : m_background(AppFolders::resourcePath(QStringLiteral("background.bmp"))) {}

QString DvdVideoEntry::shownTitle() const
{
    // An empty title stands for the default, so renaming the video file also changes the shown
    // title.
    return title.isEmpty() ? defaultTitle(videoFile) : title;
}

QString DvdVideoEntry::defaultTitle(const QString &videoFile)
{
    // Drops only the last suffix: "/v/clip.part.mpg" gives "clip.part".
    return QFileInfo(videoFile).completeBaseName();
}

QStringList DvdProject::videoFiles() const
{
    QStringList list;
    for (const DvdVideoEntry &e : m_entries)
        list << e.videoFile;
    return list;
}

QStringList DvdProject::shownTitles() const
{
    QStringList list;
    for (const DvdVideoEntry &e : m_entries)
        list << e.shownTitle();
    return list;
}

void DvdProject::setTitle(int index, const QString &title)
{
    if (index < 0 || index >= count())
        return;
    DvdVideoEntry &e = m_entries[size_t(index)];
    // One line of text: a line break would end the title's line in the file.
    QString clean = title;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    clean = clean.trimmed();
    // A title equal to the default is stored empty, so temDatBytes writes no title section for a
    // project whose titles were never really changed.
    if (clean == DvdVideoEntry::defaultTitle(e.videoFile))
        clean.clear();
    // An unchanged title leaves m_menuDirty as it is.
    if (clean == e.title)
        return;
    e.title = clean;
    m_menuDirty = true;
}

void DvdProject::append(const DvdVideoEntry &entry)
{
    m_entries.push_back(entry);
    // The added entry becomes the selected one.
    m_selected = count() - 1;
    m_menuDirty = true;
}

void DvdProject::insert(int index, const DvdVideoEntry &entry)
{
    // Out-of-range positions are pulled in: -5 inserts at the front and anything past the end
    // appends. The selection is not moved.
    index = std::clamp(index, 0, count());
    m_entries.insert(m_entries.begin() + index, entry);
    m_menuDirty = true;
}

void DvdProject::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    m_entries.erase(m_entries.begin() + index);
    // When the last entry goes, the selection steps back; on an emptied list it becomes -1.
    if (m_selected >= count())
        m_selected = count() - 1;
    m_menuDirty = true;
}

void DvdProject::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // Copied, not referenced, because erase moves the elements. For [A,B,C] with from 0 and to 2:
    // erase gives [B,C], insert at 2 gives [B,C,A], and the selection follows A to index 2.
    const DvdVideoEntry e = m_entries[size_t(from)];
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, e);
    m_selected = to;
    m_menuDirty = true;
}

void DvdProject::clear()
{
    m_entries.clear();
    m_selected = 0;
    m_totalSeconds = 0;
    m_menuDirty = true;
}

QString DvdProject::workFolder()
{
    return AppFolders::dataSubFolder(QStringLiteral("temp"));
}

QString DvdProject::thumbnailFolder()
{
    return AppFolders::dataSubFolder(QStringLiteral("temppic"));
}

// The folder text is joined without a separator, as in newThumbnailPaths and open, so these
// folders are used as ending in one.
QString DvdProject::thumbnailPath(int n)
{
    return thumbnailFolder() + QString::number(n) + QStringLiteral(".bmp");
}

QString DvdProject::newThumbnailPath(const QStringList &reserved) const
{
    const QStringList paths = newThumbnailPaths(1, reserved);
    // Empty when no number was found.
    return paths.isEmpty() ? QString() : paths.first();
}

// Only proposes names and creates nothing; another process can take a name before it is written,
// which is why callers claim names with an exclusive create.
QStringList DvdProject::newThumbnailPaths(int count, const QStringList &reserved) const
{
    QSet<QString> used;
    for (const DvdVideoEntry &e : m_entries)
        used.insert(QDir::cleanPath(e.thumbnailFile));
    for (const QString &r : reserved)
        used.insert(QDir::cleanPath(r));
    // The lowest numbers that no entry holds and no file has: a file that
    // exists may belong to a saved project or another window, so it is never
    // reused, and the numbers do not wrap. One look at the folder serves all.
    const QString folder = thumbnailFolder();
    // A missing folder yields an empty list, so numbering then starts at 0.
    const QStringList names = QDir(folder).entryList(QDir::Files);
    const QSet<QString> present(names.cbegin(), names.cend());
    QStringList paths;
    for (int n = 0; n < std::numeric_limits<int>::max() && paths.size() < count; ++n) {
        const QString name = QString::number(n) + QStringLiteral(".bmp");
        // Example: an entry holds 0.bmp, the folder has 1.bmp and 2.bmp is reserved; asking for
        // two names yields 3.bmp and 4.bmp.
        if (!present.contains(name) && !used.contains(QDir::cleanPath(folder + name)))
            paths << folder + name;
    }
    return paths;
}

QString DvdProject::createThumbnail(const QImage &picture, const QString &copyOf, const QString &preferred,
                                    QString *error)
{
    // Claimed with an exclusive create, so that two programs filling the same
    // folder never write into each other's thumbnail.
    const bool ownName = !preferred.isEmpty() && isInside(preferred, thumbnailFolder());
    for (int attempt = ownName ? -1 : 0; attempt < 100; ++attempt) {
        // newThumbnailPath skips files that exist, so after a lost race the file just created by
        // the other side makes it propose a higher number; at most 100 fresh names are tried.
        const QString path = attempt < 0 ? preferred : newThumbnailPath();
        if (path.isEmpty())
            break;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path))
                continue; // taken: try the next name
            // Not a name clash (a read-only or missing folder): another name will not help.
            if (error)
                *error = QStringLiteral("Cannot write the thumbnail %1: %2")
                             .arg(path, DiskSpace::writeErrorText(path, file.errorString()));
            return QString();
        }
        bool ok = false;
        // With copyOf set the source file's bytes are copied as they are and picture is not used.
        if (copyOf.isEmpty()) {
            ok = picture.save(&file, "BMP");
        } else {
            QFile source(copyOf);
            ok = source.open(QIODevice::ReadOnly);
            const QByteArray bytes = ok ? source.readAll() : QByteArray();
            ok = ok && file.write(bytes) == bytes.size();
        }
        // Flushed before close so a write error is seen here; the message is read before close so
        // it is the failed write's.
        ok = file.flush() && ok;
        const QString why = file.errorString();
        file.close();
        if (!ok) {
            // The half-written file is removed so no broken bitmap keeps the name.
            file.remove();
            if (error)
                *error = QStringLiteral("Cannot write the thumbnail %1: %2")
                             .arg(path, DiskSpace::writeErrorText(path, why));
            return QString();
        }
        // Recorded so removeMadeThumbnails can delete what this object created.
        m_madeThumbnails << path;
        return path;
    }
    if (error)
        *error = QStringLiteral("No free thumbnail name in %1").arg(thumbnailFolder());
    return QString();
}

void DvdProject::removeMadeThumbnails()
{
    // Every file created since the last call is removed; failures to delete are ignored and the
    // list is emptied regardless.
    for (const QString &path : std::as_const(m_madeThumbnails))
        QFile::remove(path);
    m_madeThumbnails.clear();
}

namespace {

struct ProbedVideo
{
    QImage picture;
    // AVFormatContext's duration, in microseconds as durationTextFor expects.
    qint64 duration = 0;
};

// The first picture and the running time of a local video file.
std::optional<ProbedVideo> probeForEntry(const QString &videoFile, QString *error)
{
    QString why;
    auto failed = [&](const QString &text) -> std::optional<ProbedVideo> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // An address is refused as such (by the open below), not as a missing file.
    if (!media::isProtocolName(videoFile) && !QFileInfo(videoFile).isFile())
        return failed(videoFile + QStringLiteral(": no such file"));
    if (!media::isProtocolName(videoFile) && QFileInfo(videoFile).size() == 0)
        return failed(videoFile + QStringLiteral(": the file is empty"));
    media::InputFormatPtr input = media::openLocalInput(videoFile, &why);
    if (!input)
        return failed(videoFile + QStringLiteral(": ") + why);
    // AV_NOPTS_VALUE marks an unknown duration, which a DVD entry cannot use.
    if (input->duration <= 0 || input->duration == AV_NOPTS_VALUE)
        return failed(videoFile + QStringLiteral(": no running time"));
    ProbedVideo probed;
    probed.picture = firstFrame(input.get(), &why);
    if (probed.picture.isNull())
        return failed(videoFile + QStringLiteral(": ") + why);
    probed.duration = input->duration;
    return probed;
}

} // namespace

bool DvdProject::addVideo(const QString &videoFile, QString *error)
{
    // On any failure nothing is created and the list stays unchanged; error is written only when
    // the caller gave one.
    const std::optional<ProbedVideo> probed = probeForEntry(videoFile, error);
    if (!probed)
        return false;
    QString why;
    const QString thumbnail = createThumbnail(probed->picture, QString(), QString(), &why);
    if (thumbnail.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    DvdVideoEntry entry;
    entry.thumbnailFile = thumbnail;
    entry.videoFile = videoFile;
    // Example: a 1,572,864-byte file gets "1536k".
    entry.sizeText = sizeTextFor(QFileInfo(videoFile).size());
    entry.durationText = durationTextFor(probed->duration);
    // append selects the new entry and marks the menu dirty.
    append(entry);
    return true;
}

// Builds an entry without adding it to the project; its thumbnail is not listed in
// m_madeThumbnails, so removeMadeThumbnails leaves it to the caller.
std::optional<DvdVideoEntry> DvdProject::createEntry(const QString &videoFile, const QString &thumbnail,
                                                     QString *error)
{
    const std::optional<ProbedVideo> probed = probeForEntry(videoFile, error);
    if (!probed)
        return std::nullopt;
    // Claimed exclusively: another window or program may be filling the
    // folder, and when it took the proposed name the lowest free one is used.
    QFile file(thumbnail);
    // The proposed name is tried first; an empty one goes straight to the numbered names.
    bool claimed = !thumbnail.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    // Then 0.bmp upwards, up to 100000 tries, each with an exclusive create so a name already
    // taken is simply passed over.
    for (int n = 0; !claimed && n < 100000; ++n) {
        file.setFileName(thumbnailPath(n));
        claimed = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        // The create failed and no file is there, so the folder itself cannot be written.
        if (!claimed && !QFileInfo::exists(file.fileName())) {
            // Not a name clash (a read-only or missing folder): another name will not help.
            if (error)
                *error =
                    QStringLiteral("Cannot write the thumbnail %1: %2")
                        .arg(file.fileName(), DiskSpace::writeErrorText(file.fileName(), file.errorString()));
            return std::nullopt;
        }
    }
    if (!claimed) {
        if (error)
            *error = QStringLiteral("No free thumbnail name in %1").arg(thumbnailFolder());
        return std::nullopt;
    }
    // The claimed file is open and empty here; a failed save or flush removes it below so the name
    // is freed.
    const bool ok = probed->picture.save(&file, "BMP") && file.flush();
    const QString why = file.errorString();
    const QString made = file.fileName();
    file.close();
    if (!ok) {
        file.remove();
        if (error)
            *error = QStringLiteral("Cannot write the thumbnail %1: %2")
                         .arg(made, DiskSpace::writeErrorText(made, why));
        return std::nullopt;
    }
    DvdVideoEntry entry;
    entry.thumbnailFile = made;
    entry.videoFile = videoFile;
    entry.sizeText = sizeTextFor(QFileInfo(videoFile).size());
    entry.durationText = durationTextFor(probed->duration);
    return entry;
}

void DvdProject::setStandard(const QString &standard)
{
    m_standard = standard;
}

QSize DvdProject::frameSize() const
{
    // NTSC frames are 720x480, every other standard 720x576.
    return isNtsc() ? QSize(720, 480) : QSize(720, 576);
}

void DvdProject::setAspectCode(int code)
{
    m_aspectCode = code;
    // Code 2 gives "4:3"; every other code gives "16:9".
    m_aspectText = code == 2 ? QStringLiteral("4:3") : QStringLiteral("16:9");
}

void DvdProject::setAspectText(const QString &text)
{
    m_aspectText = text;
    // "4:3" maps to 2, "16:9" to 3, any other text to 1 while the text itself is kept.
    // setAspectCode(1) therefore yields "16:9", which setAspectText would read as 3.
    m_aspectCode = text == QLatin1String("4:3") ? 2 : text == QLatin1String("16:9") ? 3 : 1;
}

void DvdProject::setHeader(const QString &text)
{
    m_header = text;
    // Header, footer and background are on the menu, so each change marks it dirty; setStandard
    // does not.
    m_menuDirty = true;
}

void DvdProject::setFooter(const QString &text)
{
    m_footer = text;
    m_menuDirty = true;
}

void DvdProject::setBackground(const QString &path)
{
    m_background = path;
    m_menuDirty = true;
}

QString DvdProject::sizeTextFor(qint64 bytes)
{
    // Truncating division in KiB: 1023 bytes give "0k".
    return QString::number(bytes / 1024) + QLatin1Char('k');
}

QString DvdProject::durationTextFor(qint64 microseconds)
{
    // Fractions of a second are dropped: 90,500,000 microseconds become 90 seconds before
    // formatting.
    return TimeText::hms(microseconds / 1000000);
}

qint64 DvdProject::secondsOf(const QString &text)
{
    // Fixed positions: hh at 1-2, mm at 4-5, ss at 7-8.
    auto field = [&](int pos) -> qint64 {
        // Two characters from the given zero-based position; separators between the fields are
        // never checked.
        const QString part = text.mid(pos, 2);
        if (part.size() != 2 || !part.at(0).isDigit() || !part.at(1).isDigit())
            return -1;
        return part.toInt();
    };
    const qint64 h = field(0);
    const qint64 m = field(3);
    const qint64 s = field(6);
    // Any unreadable field makes the whole text count as 0 seconds. "01:02:03" gives 3723;
    // "100:00:00" reads hours 10 and then a non-digit minute field, so 0.
    if (h < 0 || m < 0 || s < 0)
        return 0;
    return h * 3600 + m * 60 + s;
}

qint64 DvdProject::recomputeTotal()
{
    // Rebuilt from the texts each time, so an entry with an unreadable duration adds nothing.
    m_totalSeconds = 0;
    for (const DvdVideoEntry &e : m_entries)
        m_totalSeconds += secondsOf(e.durationText);
    return m_totalSeconds;
}

QByteArray DvdProject::temDatBytes() const
{
    // Layout: version, header, footer, background and the entry count, then four lines per entry;
    // parseTemDat reads the same order.
    QStringList lines{QLatin1String(FileVersion), m_header, m_footer, m_background, QString::number(count())};
    for (const DvdVideoEntry &e : m_entries)
        lines << e.thumbnailFile << e.videoFile << e.sizeText << e.durationText;
    const bool titled = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                    [](const DvdVideoEntry &e) { return !e.title.isEmpty(); });
    // The marker and one title line per entry follow only when at least one title is set.
    if (titled) {
        lines << QLatin1String(TitlesLine);
        for (const DvdVideoEntry &e : m_entries)
            lines << e.title;
    }
    QByteArray bytes;
    for (const QString &line : lines) {
        // A line break inside a text would shift every line after it.
        QString clean = line;
        clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // UTF-8 with CRLF endings; the last line also ends in CRLF.
        bytes += clean.toUtf8() + "\r\n";
    }
    return bytes;
}

std::optional<DvdProjectFile> DvdProject::parseTemDat(const QByteArray &bytes)
{
    // Split on LF with the CR stripped, so files with either ending read the same; a trailing line
    // break adds one empty line to the count.
    QStringList lines = decodeText(bytes).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // At least the five header lines and the exact version line are required.
    if (lines.size() < 5 || lines.at(0) != QLatin1String(FileVersion))
        return std::nullopt;
    const std::optional<int> n = DecimalText::toInt(lines.at(4));
    // The count must fit into the lines after the header, multiplied in 64 bits so a huge count
    // cannot overflow. Example: 7 lines and a count of 1 need 4 lines but only 2 remain, so the
    // file is refused.
    if (!n || *n < 0 || qint64(*n) * 4 > lines.size() - 5)
        return std::nullopt;
    DvdProjectFile file;
    file.header = lines.at(1);
    file.footer = lines.at(2);
    file.background = lines.at(3);
    file.entries.reserve(size_t(*n));
    for (int i = 0; i < *n; ++i) {
        const int at = 5 + 4 * i;
        file.entries.push_back({lines.at(at), lines.at(at + 1), lines.at(at + 2), lines.at(at + 3)});
    }
    const int titles = 5 + 4 * *n;
    // The title section is optional; when it has fewer lines than entries the rest keep empty
    // titles.
    if (titles < lines.size() && lines.at(titles) == QLatin1String(TitlesLine))
        for (int i = 0; i < *n && titles + 1 + i < lines.size(); ++i)
            file.entries[size_t(i)].title = lines.at(titles + 1 + i).trimmed();
    return file;
}

namespace {

/** Removes the scratch folders of openings whose process is gone (killed
 *  while opening): they would otherwise stay in the data folder for good. */
void removeStaleScratch(const QString &work)
{
    // Matches the names of the QTemporaryDir template in open: process id, then six template
    // characters; the id is what leftBehind tests.
    static const QRegularExpression ours(QStringLiteral("^open-(\\d{1,9})-[A-Za-z0-9]{6}$"));
    QDir folder(work);
    // Symbolic links are not followed, so only real folders in the work folder are removed.
    for (const QString &name : folder.entryList({QStringLiteral("open-*")}, QDir::Dirs | QDir::NoSymLinks)) {
        if (DeadProcess::leftBehind(name, ours))
            QDir(folder.filePath(name)).removeRecursively();
    }
}

// Writes the archive under a temporary name beside @p projectFile and puts it
// in place only when complete, so that a failed save keeps the old project.
bool backupReplacing(TBackupFile &archive, const QStringList &files, const QString &projectFile,
                     QString *reason)
{
    // The archive object writes volumes directly to the target.
    if (archive.MaxSize != 0) { // volumes are written disk by disk where they go
        const bool ok = archive.Backup(files, projectFile);
        *reason = archive.lastErrorText();
        return ok;
    }
    const QFileInfo target(projectFile);
    // The temporary file lies in the target's folder, so the rename below stays on one file
    // system.
    QTemporaryFile temporary(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                             QStringLiteral(".XXXXXX.part"));
    if (!temporary.open()) {
        *reason = QStringLiteral("Cannot write %1: %2")
                      .arg(QDir::toNativeSeparators(projectFile),
                           DiskSpace::writeErrorText(projectFile, temporary.errorString()));
        return false;
    }
    const QString partName = temporary.fileName();
    // Closed so the archive can write it by name; the object still owns the file and deletes it if
    // this function returns early.
    temporary.close();
    if (!archive.Backup(files, partName)) {
        *reason = archive.lastErrorText();
        return false; // the temporary file goes with its owner
    }
    // Same permissions as the file it replaces, or as any new file.
    QFile::setPermissions(partName, target.exists() ? QFile::permissions(projectFile)
                                                    : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // rename() replaces the old file in one step; QFile::rename would refuse.
    if (::rename(QFile::encodeName(partName).constData(), QFile::encodeName(projectFile).constData()) != 0) {
        *reason = QStringLiteral("Cannot write %1: %2")
                      .arg(QDir::toNativeSeparators(projectFile), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // The file now lives under the project's name.
    temporary.setAutoRemove(false);
    return true;
}

} // namespace

namespace {

bool sameFile(const QString &a, const QString &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    // Device and inode numbers, so hard links and different spellings of one path count as the
    // same file; false when either stat fails, for example for a missing file.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

QString DvdProject::saveProblem(const QString &projectFile) const
{
    return saveProblem(projectFile, videoFiles());
}

QString DvdProject::saveProblem(const QString &projectFile, const QStringList &videoFiles)
{
    const QFileInfo info(projectFile);
    const QString shown = QDir::toNativeSeparators(projectFile);
    if (projectFile.isEmpty() || info.fileName().isEmpty())
        return QStringLiteral("No project file was named.");
    // A new name needs only an existing folder; the other checks concern replacing a file.
    if (!info.exists()) {
        if (!QFileInfo(info.absolutePath()).isDir())
            return QStringLiteral("The folder %1 does not exist.")
                .arg(QDir::toNativeSeparators(info.absolutePath()));
        return QString();
    }
    // Saving over one of the videos would destroy it, whatever name it is reached by.
    for (const QString &video : videoFiles)
        if (sameFile(projectFile, video))
            return QStringLiteral("%1 is one of the project's videos; save the project under another name.")
                .arg(shown);
    if (info.isDir())
        return QStringLiteral("%1 is a folder; name the project file to write.").arg(shown);
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file; a project is saved only to a regular file or a new "
                              "name.")
            .arg(shown);
    // Only an earlier project archive may be replaced, never any other existing file.
    if (!TBackupFile::isArchive(projectFile))
        return QStringLiteral("%1 exists and is not a DVD project; it is kept. Choose another name.")
            .arg(shown);
    return QString();
}

bool DvdProject::save(const QString &projectFile, QString *message)
{
    // Checked before anything is written: a slip must not cost a video.
    const QString problem = saveProblem(projectFile);
    if (!problem.isEmpty()) {
        if (message)
            *message = QStringLiteral("Saving DVD project failed or aborted: ") + problem;
        return false;
    }
    // Written through QSaveFile, so a failed write leaves the previous tem.dat intact.
    const QString temDat = workFolder() + TemDatName;
    QSaveFile out(temDat);
    const QByteArray bytes = temDatBytes();
    const bool written = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();

    TBackupFile archive;
    // A path on "a:" is written in volumes of FloppyVolumeSize, which takes the direct branch in
    // backupReplacing.
    if (projectFile.startsWith(QLatin1String("a:"), Qt::CaseInsensitive))
        archive.MaxSize = FloppyVolumeSize;
    // tem.dat first, then each entry's thumbnail, in entry order.
    QStringList files{temDat};
    for (const DvdVideoEntry &e : m_entries)
        files << e.thumbnailFile;
    QString reason;
    if (!written)
        reason =
            QStringLiteral("Cannot write %1: %2")
                .arg(QDir::toNativeSeparators(temDat), DiskSpace::writeErrorText(temDat, out.errorString()));
    // When tem.dat could not be written no archive is made and the write error is the reason.
    const bool ok = written && backupReplacing(archive, files, projectFile, &reason);
    if (message) {
        *message = ok ? QStringLiteral("Saved DVD project successfully.")
                      : QStringLiteral("Saving DVD project failed or aborted");
        if (!ok && !reason.isEmpty())
            *message += QStringLiteral(": ") + reason;
    }
    return ok;
}

namespace {

// A "tem.dat" of 99 entries of long paths stays far below this.
constexpr qint64 MaxTemDatSize = 4 << 20;
// A thumbnail is one video frame as a bitmap: larger stored files are no thumbnail.
constexpr qint64 MaxThumbnailSize = 64 << 20;

QString lowerBaseName(const QString &name)
{
    // Backslashes become slashes first, so "C:\tmp\3.BMP" and "/tmp/3.bmp" both give "3.bmp".
    return QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName().toLower();
}

// Opened only when it is a regular file: a FIFO would block for ever.
bool isPictureFile(const QString &path)
{
    return QFileInfo(path).isFile() && PictureFile::isPicture(path);
}

QString megabytes(qint64 bytes)
{
    // Rounds up to whole MiB: 1 byte gives "1", 1,048,577 bytes give "2".
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

// Why @p bytes cannot be written into @p folder, or empty.
QString spaceProblem(const QString &folder, qint64 bytes)
{
    const QStorageInfo disk(folder);
    const qint64 free = disk.isValid() ? disk.bytesAvailable() : -1;
    // When the free space cannot be read no problem is reported.
    if (free < 0 || free >= bytes)
        return QString();
    return QStringLiteral("the project needs %1 MB free in %2, and %3 MB are free")
        .arg(megabytes(bytes), QDir::toNativeSeparators(folder), megabytes(free));
}

} // namespace

// A failed open leaves the current project untouched: every early return comes before the state is
// replaced.
bool DvdProject::open(const QString &projectFile, QString *message, VolumeQuestion askVolume)
{
    auto failed = [&](const QString &why) {
        if (message)
            *message = why.isEmpty() ? QStringLiteral("Open file failed or user has canceled")
                                     : QStringLiteral("Open file failed: ") + why;
        return false;
    };
    auto archiveFailed = [&](const TBackupFile &archive) {
        // A full disk or a missing volume is named; other failures keep the short word.
        return failed(archive.lastErrorDetail().isEmpty() ? QString() : archive.lastErrorText());
    };
    if (!QFileInfo(projectFile).isFile())
        return failed(QString());

    TBackupFile archive;
    archive.OnNeedDisk = std::move(askVolume);
    // Lists the stored files without extracting them, so sizes can be checked first.
    const std::optional<std::vector<TBackupFile::StoredFile>> contents = archive.Contents(projectFile);
    if (!contents)
        return archiveFailed(archive);
    const auto temEntry =
        std::find_if(contents->cbegin(), contents->cend(),
                     [](const TBackupFile::StoredFile &f) { return lowerBaseName(f.name) == TemDatName; });
    if (temEntry == contents->cend())
        return failed(QStringLiteral("the archive holds no tem.dat"));
    // maxSize is the archive's own figure, checked before anything is written.
    if (temEntry->maxSize > MaxTemDatSize)
        return failed(QStringLiteral("its tem.dat is far too large for a project file"));

    // Everything is extracted into a folder of this opening alone, removed on
    // every way out; only tem.dat and the thumbnails it names are written.
    const QString work = workFolder();
    QDir().mkpath(work);
    removeStaleScratch(work);
    // The process id in the name lets removeStaleScratch tell a dead opening's folder; the folder
    // is removed when scratch goes out of scope.
    QTemporaryDir scratch(work + QStringLiteral("open-%1-XXXXXX").arg(::getpid()));
    if (!scratch.isValid())
        return failed(QStringLiteral("Cannot create a folder in %1: %2")
                          .arg(QDir::toNativeSeparators(work), scratch.errorString()));
    const QString folder = scratch.path() + QLatin1Char('/');
    if (const QString why = spaceProblem(work, temEntry->maxSize); !why.isEmpty())
        return failed(why);

    // Only the first entry of each wanted name is written.
    QSet<QString> wanted{TemDatName};
    QHash<QString, QString> taken; // wanted name -> where it was written
    // Asked for each stored file; returning true writes it. The first copy of a wanted name wins,
    // and where it went is recorded. The set and map are captured by reference, so the second
    // Restore sees the thumbnail names.
    archive.OnRestoreFile = [&](const QString &name, const QString &target) {
        const QString base = lowerBaseName(name);
        if (!wanted.contains(base) || taken.contains(base))
            return false;
        taken.insert(base, target);
        return true;
    };
    if (!archive.Restore(projectFile, folder))
        return archiveFailed(archive);
    std::optional<DvdProjectFile> file;
    // With no tem.dat written the name is empty, the open fails and file stays empty.
    QFile in(taken.value(TemDatName));
    // The size is checked again on the file actually extracted.
    if (in.open(QIODevice::ReadOnly) && in.size() <= MaxTemDatSize)
        file = parseTemDat(in.readAll());
    in.close();
    if (!file)
        return failed(QString());
    if (file->entries.size() > size_t(MaxTitles))
        return failed(QStringLiteral("the project holds %1 videos, and a DVD holds at most %2")
                          .arg(file->entries.size())
                          .arg(MaxTitles));

    // The thumbnails that are not in place come from the archive: each stored
    // copy once, however many entries name it.
    QHash<QString, qint64> storedSizes;
    // Only the first stored file per base name counts, matching what OnRestoreFile will write.
    for (const TBackupFile::StoredFile &f : *contents)
        if (!storedSizes.contains(lowerBaseName(f.name)))
            storedSizes.insert(lowerBaseName(f.name), f.maxSize);
    wanted.clear();
    taken.clear();
    qint64 needed = 0;
    for (const DvdVideoEntry &e : file->entries) {
        const QString base = lowerBaseName(e.thumbnailFile);
        // Skipped: nameless entries, the tem.dat name, names already wanted, names the archive
        // lacks, stored files above the size limit, and thumbnails already present as pictures on
        // disk.
        if (base.isEmpty() || base == TemDatName || wanted.contains(base) || !storedSizes.contains(base) ||
            storedSizes.value(base) > MaxThumbnailSize || isPictureFile(e.thumbnailFile))
            continue;
        wanted.insert(base);
        needed += storedSizes.value(base);
    }
    if (!wanted.isEmpty()) {
        // Extracted, then copied into the thumbnail folder.
        if (const QString why = spaceProblem(work, 2 * needed); !why.isEmpty())
            return failed(why);
        // The archive is read a second time, now writing only the thumbnails wanted above.
        if (!archive.Restore(projectFile, folder))
            return archiveFailed(archive);
    }

    m_entries.clear();
    m_header = file->header;
    m_footer = file->footer;
    m_background = file->background;
    QHash<QString, QString> placed;
    for (DvdVideoEntry &e : file->entries) {
        if (!isPictureFile(e.thumbnailFile)) {
            // The archive holds a copy of every thumbnail: put it back so that a
            // project moved to another machine keeps its entries. Only our own
            // thumbnail folder is ever written to.
            const QString base = lowerBaseName(e.thumbnailFile);
            // An entry whose thumbnail is neither on disk nor extracted is dropped from the opened
            // project.
            if (!taken.contains(base))
                continue;
            // Several entries naming one stored thumbnail share the one copy placed for the first.
            QString place = placed.value(base);
            if (place.isEmpty()) {
                const QString copy = taken.value(base);
                if (!isPictureFile(copy))
                    continue;
                // Put back under its own name when that is free in our folder, else a new one.
                place = createThumbnail(QImage(), copy, e.thumbnailFile, nullptr);
                if (place.isEmpty())
                    continue;
                placed.insert(base, place);
            }
            e.thumbnailFile = place;
        }
        m_entries.push_back(e);
    }
    // The last entry is selected, or -1 for a project with no entries.
    m_selected = count() - 1;
    m_menuDirty = true;
    recomputeTotal();
    return true;
}
