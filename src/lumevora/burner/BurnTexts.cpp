/*
 * Builds the texts the burner shows for write statuses, errors and check results, and checks a
 * write's inputs before it starts. The message builders depend only on their arguments.
 * volumeIdNote calls isoVolumeId to tell whether the typed ID is written unchanged.
 * dvdFolderProblem and imageFileProblem read the file system and return an empty string when a
 * write may go ahead, otherwise the text that refuses it. imageFileProblem measures its name
 * limits against the temporary name that partFileTemplate makes.
 */
#include "lumevora/burner/BurnTexts.h"

#include <cerrno>
#include <climits>

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "common/platform/TimeText.h"

namespace Burn {

const QString NoDevicesText = QStringLiteral(
    "There are no compatible devices reported. Some older devices are not currently supported.");
const QString NoWriterText = QStringLiteral("There is no recognized DVD writer!");
const QString InitFailedText = QStringLiteral("Devices Cannot be initialized...Contact support!");
const QString InsertMediaText = QStringLiteral("Please Insert Writable Media before continuing!");
const QString WriteNotStartedText = QStringLiteral("Disc Write could not be started.");
const QString AbortingText = QStringLiteral("Aborting Write...Please Wait!");
const QString WriteCancelledText = QStringLiteral("Write Cancelled!");
const QString WriteCompleteText = QStringLiteral("Write Complete!");
const QString WriteVerifyCompleteText = QStringLiteral("Write and Verify Complete!");
const QString ImageFileDeviceName = QStringLiteral("ISO image file");
const QString VolumeTypeText = QStringLiteral("ISO9660/UDF (DVDVideo) Bridge");

QString numberText(double value)
{
    // 'g' with 15 significant digits drops trailing zeros, so 4.0 gives "4" and 2.4 gives "2.4".
    // Very large or very small values take an exponent: 1e20 gives "1e+20".
    return QString::number(value, 'g', 15);
}

QString statusText(int status)
{
    // Only these statuses have a panel text. The caching, writing, reading-back and verifying
    // statuses fall to the default and show nothing.
    switch (status) {
    case PreparingImage:
        return QStringLiteral("Preparing Image....");
    case ClosingTrack:
        return QStringLiteral("Closing Track....");
    case WritingLeadIn:
        return QStringLiteral("Writing Lead-in....");
    case WritingLeadOut:
        return QStringLiteral("Writing Lead-out....");
    case UpdatingVolume:
        return QStringLiteral("Updating Volume....");
    case Completed:
        return QStringLiteral("Write Completed!");
    case Cancelled:
        return QStringLiteral("Write Cancelled....");
    case Failed:
        return QStringLiteral("Write Error!");
    default:
        return QString();
    }
}

bool isFinalStatus(int status)
{
    return status == Completed || status == Cancelled || status == Failed;
}

QString writeErrorText(const WriteError &error)
{
    const QString gap = QStringLiteral(")   ");
    const QString quote = QStringLiteral("\"");
    // A device error joins all three parts: kind DeviceError, code 5 and "A", "B", "C" give
    // "Device Error: (5)   AB - C". The two file errors put the path from second in quotes.
    switch (error.kind) {
    case DeviceError:
        return QStringLiteral("Device Error: (") + QString::number(error.code) + gap + error.first +
               error.second + QStringLiteral(" - ") + error.third;
    case OutputFileError:
        return QStringLiteral("Output File Error: (") + QString::number(error.code) + gap + error.first +
               quote + error.second + quote;
    case SourceFileError:
        return QStringLiteral("Source File Error: (") + QString::number(error.code) + gap + error.first +
               quote + error.second + quote;
    case SystemError:
        return QStringLiteral("System Error: (") + QString::number(error.code) + gap + error.first;
    default:
        // An unknown kind shows its kind number in the brackets instead of the code.
        return QStringLiteral("Write Error: (") + QString::number(error.kind) + gap + error.first;
    }
}

QString verifyErrorText(int status, const QString &discPath, const QString &sourcePath)
{
    QString head;
    switch (status) {
    case SourceUnreadable:
        head = QStringLiteral("Verify Error - Could not read Source file from disc: ");
        break;
    case DestinationUnreadable:
        head = QStringLiteral("Verify Error - Could not read Destination file from disc: ");
        break;
    case ContentMismatch:
        head = QStringLiteral("Verify Error - Source and Destination file did not match: ");
        break;
    case 3:
    case 4:
    case 5:
        head = QStringLiteral("Verify Error - Size of Source and Destination file did not match: ");
        break;
    default:
        return QString();
    }
    return head + discPath + QStringLiteral(" (disc)") + sourcePath + QStringLiteral(" (source)");
}

QString verifyCompleteText(int fileCount, int matchedFiles)
{
    return QStringLiteral("Auto-Verify...Complete (") + QString::number(matchedFiles) +
           QStringLiteral(" of ") + QString::number(fileCount) + QStringLiteral(" MATCHED)");
}

QString verifiedText(int fileCount, int matchedFiles)
{
    return QStringLiteral("Auto-Verify: ") + QString::number(matchedFiles) + QStringLiteral(" of ") +
           QString::number(fileCount) + QStringLiteral(" MATCHED");
}

QString imageSizeText(qint64 bytes)
{
    return QStringLiteral("Data Image Size: ") + SizeText::bytes(bytes);
}

QString volumeIdNote(const QString &given)
{
    bool changed = false;
    const QString used = isoVolumeId(given, &changed);
    // changed stays false when only the case differs, so "new disc" keeps the usual note while
    // "new-disc" shows Written as "NEW_DISC".
    return changed ? QStringLiteral("Written as \"%1\"").arg(used) : QStringLiteral("The volume ID of DVD");
}

QString verifyStartText(int fileCount)
{
    return QStringLiteral("Auto-Verify... ") + QString::number(fileCount) + QStringLiteral(" new files.");
}

QString freeSpaceMessage(double freeBytes, double neededBytes)
{
    // The byte counts arrive as doubles and are cut to whole bytes before SizeText formats them.
    return QStringLiteral("The disc in the drive has %1 free. This DVD needs %2.")
        .arg(SizeText::bytes(qint64(freeBytes)), SizeText::bytes(qint64(neededBytes)));
}

QString speedText(double factor)
{
    return numberText(factor) + QLatin1Char('x');
}

QString isoVolumeId(const QString &text, bool *changed)
{
    constexpr int MaxLength = 32;
    QString result;
    bool other = false;
    // Each character is tested after upper-casing, so every character keeps its place and only the
    // disallowed ones become "_". "Mon Film!" gives "MON FILM_" with changed set, while "mon film"
    // gives "MON FILM" with changed false.
    for (QChar c : text) {
        const char16_t u = c.toUpper().unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u' ';
        if (!allowed)
            other = true;
        result += allowed ? QChar(u) : QLatin1Char('_');
    }
    // The limit counts UTF-16 units of the mapped text. A 40-character ID keeps its first 32, then
    // drops any blanks the cut leaves at the end. A cut always counts as a change.
    if (result.size() > MaxLength) {
        result.truncate(MaxLength);
        // A cut between words leaves no trailing blank.
        while (result.endsWith(QLatin1Char(' ')))
            result.chop(1);
        other = true;
    }
    // changed may be null; then only the result is returned.
    if (changed)
        *changed = other;
    return result;
}

QString volumeIdChangedText(const QString &given, const QString &used)
{
    return QStringLiteral(
               "The volume ID \"%1\" is written as \"%2\": a DVD's volume ID holds at most 32 letters "
               "A-Z, digits, \"_\" and blanks.")
        .arg(given, used);
}

namespace {

// Only regular files go on a disc: a link is followed when it leads to a
// regular file of the disc's own folders, anything else is named.
QString contentProblem(const QString &dvdFolder)
{
    // The canonical form resolves links and "..", so the prefix test in ofTheDisc compares real
    // paths. dvdFolderProblem has already checked that the folder exists, so root is not empty
    // here.
    const QString root = QFileInfo(dvdFolder).canonicalFilePath();
    const QStringList parts{QStringLiteral("VIDEO_TS"), QStringLiteral("AUDIO_TS")};
    auto ofTheDisc = [&](const QString &path) {
        for (const QString &part : parts)
            if (path.startsWith(root + QLatin1Char('/') + part + QLatin1Char('/')))
                return true;
        return false;
    };
    for (const QString &part : parts) {
        // Hidden and System make dot files, dangling links and special files show up at all. A
        // folder that does not exist, such as a missing AUDIO_TS, yields no entries. Linked
        // folders are not entered; they come up as links.
        QDirIterator it(dvdFolder + QLatin1Char('/') + part,
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            const QString shown = QDir::toNativeSeparators(entry.filePath());
            if (entry.isSymLink()) {
                const QString target = entry.canonicalFilePath();
                // A dangling link has an empty canonical path, and a link to a folder fails
                // isFile. Both are refused, as is a link to a file outside the two disc folders.
                // The first problem found ends the walk.
                if (target.isEmpty() || !QFileInfo(target).isFile() || !ofTheDisc(target))
                    return QStringLiteral(
                               "%1 is a symbolic link that does not lead to a file of the DVD folder; "
                               "put the file itself there.")
                        .arg(shown);
            } else if (!entry.isDir() && !entry.isFile()) {
                return QStringLiteral(
                           "%1 is not a regular file (a FIFO, socket or device); only files go on a "
                           "disc.")
                    .arg(shown);
            }
        }
    }
    return QString();
}

} // namespace

QString dvdFolderProblem(const QString &dvdFolder)
{
    const QString shown = QDir::toNativeSeparators(dvdFolder);
    // The checks go from coarse to fine: a missing folder is reported before a missing
    // VIDEO_TS.IFO, and either one before any walk over the contents.
    if (!QFileInfo(dvdFolder).isDir())
        return QStringLiteral("There is no DVD folder to write yet (%1). Build the DVD first.").arg(shown);
    if (!QFileInfo(dvdFolder + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")).isFile())
        return QStringLiteral(
                   "The DVD folder %1 holds no finished DVD (VIDEO_TS/VIDEO_TS.IFO is missing). Build the "
                   "DVD again before writing it.")
            .arg(shown);
    return contentProblem(dvdFolder);
}

QString partFileTemplate(const QString &imageFile)
{
    const QFileInfo info(imageFile);
    // For /out/disc.iso this gives /out/.disc.iso.XXXXXX.part, a hidden name in the same folder.
    // QTemporaryFile replaces XXXXXX with random characters.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.part");
}

QString imageFileProblem(const QString &imageFile, const QString &dvdFolder, int *code)
{
    // code is written only when a problem is returned. On success it keeps whatever the caller put
    // there.
    auto problem = [code](int error, const QString &text) {
        if (code)
            *code = error;
        return text;
    };
    const QFileInfo info(imageFile);
    // A path ending in "/" has an empty file name and is refused here.
    if (imageFile.isEmpty() || info.fileName().isEmpty())
        return problem(EINVAL, QStringLiteral("No image file was named"));
    if (info.isDir())
        return problem(EISDIR, QStringLiteral("The image file is a folder"));
    // An existing device, FIFO or socket is refused, while a name that does not exist yet passes.
    if (info.exists() && !info.isFile())
        return problem(EINVAL,
                       QStringLiteral("The image file is not a regular file (a device, FIFO or socket), "
                                      "and only a regular file or a new name is written"));
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return problem(ENOENT, QStringLiteral("The folder of the image file does not exist"));
    // The temporary name is the longest name written.
    const QByteArray part = QFile::encodeName(QFileInfo(partFileTemplate(imageFile)).fileName());
    // pathconf gives -1 on error or when the file system sets no limit; NAME_MAX is used then.
    long nameMax = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    // extra is what the temporary name adds. disc.iso (8 bytes) becomes .disc.iso.XXXXXX.part (21
    // bytes), so extra is 13, and with a limit of 255 the message allows names of up to 242 bytes.
    const qsizetype extra = part.size() - QFile::encodeName(info.fileName()).size();
    if (part.size() > nameMax)
        return problem(
            ENAMETOOLONG,
            QStringLiteral("The image file name is too long (at most %1 bytes here)").arg(nameMax - extra));
    // The >= leaves room within PATH_MAX for the terminating NUL.
    if (QFile::encodeName(partFileTemplate(imageFile)).size() >= PATH_MAX)
        return problem(ENAMETOOLONG, QStringLiteral("The image file's path is too long"));
    // Both paths are canonical, so a link that leads into the DVD folder counts as the DVD folder.
    // When dvdFolder does not resolve, root is empty and this test is skipped.
    const QString root = QFileInfo(dvdFolder).canonicalFilePath();
    const QString into = QFileInfo(folder).canonicalFilePath();
    // The "/" after root keeps /a/dvd2 from counting as inside /a/dvd.
    if (!root.isEmpty() && (into == root || into.startsWith(root + QLatin1Char('/'))))
        return problem(EINVAL, QStringLiteral("The image file lies inside the DVD folder it is made of"));
    return QString();
}

} // namespace Burn
