/*
 * Tests the archive writer and reader end to end. Files are made in a temporary folder, archived
 * with TBackupFile::Backup, then checked byte by byte at known offsets, restored with Restore, or
 * listed with Contents. Hand-built ArchiveBytes archives cover layouts the writer never makes:
 * hostile names, corrupt blocks and volumes that point back. Archives from asking() send each disk
 * question and error text to one RecordingDialogService per test. This lets tests count the
 * questions, script the answers and compare the exact messages.
 */
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "ArchiveBytes.h"
#include "SmallDisk.h"
#include "common/platform/DialogService.h"
#include "lumevora/project/backup.h"

namespace {

// Returns an empty array when the file cannot be opened, so a file that was never written reads
// the same as an empty one; the restore-mode cases rely on that.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders first, so nested paths such as sub/deeper/D.txt take one call. A
// failed ASSERT here only returns from this helper; it does not end the test.
void writeFile(const QString &file, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// A seeded generator gives the same bytes for a seed on every run; uniform random bytes serve as
// data that does not compress.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char &c : data)
        c = char(gen.bounded(256));
    return data;
}

// Every file below @p root, relative to it.
QStringList filesBelow(const QString &root)
{
    QStringList list;
    // Hidden and system entries are included so no stray file escapes the check, and sorting makes
    // the comparison independent of directory order.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(root).relativeFilePath(it.next());
    list.sort();
    return list;
}

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Mixed case on purpose: stored names are lower-cased, the files are not.
        root = dir.path() + QStringLiteral("/Work-Case");
        QDir().mkpath(root);
        // A fresh recorder per test. asking() captures it by shared pointer, so archives returned
        // by value keep it alive.
        recorder = std::make_shared<RecordingDialogService>();
    }

    QString path(const QString &name) const { return root + QLatin1Char('/') + name; }
    // An archive whose questions and errors reach the recorder, as a window's would.
    TBackupFile asking() const
    {
        TBackupFile archive;
        const std::shared_ptr<RecordingDialogService> rec = recorder;
        // The hook reports success only when the recorder answers Ok, so a scripted Cancel makes
        // the archive give up on that volume.
        archive.OnNeedDisk = [rec](int volume, const QString &) {
            return rec->confirm(TBackupFile::diskQuestion(volume), QString()) == DialogService::Answer::Ok;
        };
        // Every error text becomes a recorder message, which is what the message comparisons below
        // read.
        archive.OnError = [rec](int, const QString &text) { rec->message(text, QString()); };
        return archive;
    }

    QTemporaryDir dir;
    QString root;
    std::shared_ptr<RecordingDialogService> recorder;
};

TEST_F(BackupTest, SmallArchiveHasTheExactLayout)
{
    writeFile(path(QStringLiteral("Hello.TXT")), "hello hello hello");
    writeFile(path(QStringLiteral("Empty.bin")), QByteArray());
    TBackupFile backup = asking();
    const QString archive = path(QStringLiteral("p.lvp"));
    ASSERT_TRUE(
        backup.Backup({path(QStringLiteral("Hello.TXT")), path(QStringLiteral("Empty.bin"))}, archive));
    EXPECT_TRUE(recorder->calls.empty());

    const QByteArray a = readAll(archive);
    // Stored names are the full paths, lower-cased and UTF-8 encoded, which is why the fixture
    // folder has mixed case.
    const QByteArray name1 = path(QStringLiteral("Hello.TXT")).toLower().toUtf8();
    const QByteArray name2 = path(QStringLiteral("Empty.bin")).toLower().toUtf8();
    // Header: 4-byte title length, the 8-byte title, total size and file count, so the first entry
    // starts at 4 + 8 + 4 + 4 = 20.
    const qsizetype e1 = 20;
    // An entry is its name length, the name and a 4-byte date stamp; its data part follows,
    // opening with the 4-byte marker.
    const qsizetype data1 = e1 + 4 + name1.size() + 4;
    // The first block length sits right after the marker. It is read from the archive because the
    // compressed size is not fixed in advance.
    const qint32 block = readI32At(a, data1 + 4);
    // The second entry follows the block length word, the block's bytes and the zero that ends the
    // first file's blocks.
    const qsizetype e2 = data1 + 8 + block + 4;
    const qsizetype data2 = e2 + 4 + name2.size() + 4;

    struct Field
    {
        qsizetype offset;
        qint32 value;
        const char *what;
    };
    // Total size 17 is the hello text's length plus 0 for the empty file. The empty file has no
    // block, so its zero block end follows the marker at once. One more zero ends the archive.
    const Field ints[] = {
        {0, 8, "title length"},
        {12, 17, "total size"},
        {16, 2, "file count"},
        {e1, qint32(name1.size()), "first name length"},
        {data1 + 8 + block, 0, "first block end"},
        {e2, qint32(name2.size()), "second name length"},
        {data2 + 4, 0, "empty file: block end right after the marker"},
        {data2 + 8, 0, "end mark"},
    };
    for (const Field &f : ints)
        EXPECT_EQ(readI32At(a, f.offset), f.value) << f.what;
    EXPECT_EQ(a.mid(4, 8), QByteArray("Tollavan"));
    EXPECT_EQ(a.mid(e1 + 4, name1.size()), name1);
    EXPECT_EQ(a.mid(data1, 4), QByteArray("EC2\0", 4));
    EXPECT_EQ(a.mid(e2 + 4, name2.size()), name2);
    EXPECT_EQ(a.mid(data2, 4), QByteArray("EC2\0", 4));
    // The archive ends with the empty file's marker, its block end and the end mark: 4 + 4 + 4
    // bytes from data2.
    EXPECT_EQ(a.size(), data2 + 12);

    // The date is the packed file-system stamp of the file.
    const quint32 stamp = quint32(readI32At(a, e1 + 4 + name1.size()));
    EXPECT_EQ(stamp, TBackupFile::packDateTime(QFileInfo(path(QStringLiteral("Hello.TXT"))).lastModified()));

    // The block is one complete zlib stream at level 1 (header 78 01).
    ASSERT_GT(block, 0);
    EXPECT_EQ(quint8(a.at(data1 + 8)), 0x78);
    EXPECT_EQ(quint8(a.at(data1 + 9)), 0x01);
    char out[64];
    uLongf outLength = sizeof out;
    // 64 bytes is room enough for the 17-byte text. uncompress returns Z_OK only when the block
    // decodes as one complete stream.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(out), &outLength,
                         reinterpret_cast<const Bytef *>(a.constData() + data1 + 8), uLong(block)),
              Z_OK);
    EXPECT_EQ(QByteArray(out, int(outLength)), QByteArray("hello hello hello"));
}

TEST_F(BackupTest, IncompressibleDataIsStoredRawAndComesBackUnchanged)
{
    // 40000 bytes split into 16384-byte pieces give two full pieces and a last one of 40000 -
    // 32768 = 7232 bytes.
    const QByteArray data = randomBytes(40000, 7);
    writeFile(path(QStringLiteral("noise.jpg")), data);
    const QString archive = path(QStringLiteral("p.lvp"));
    TBackupFile backup = asking();
    ASSERT_TRUE(backup.Backup({path(QStringLiteral("noise.jpg"))}, archive));

    const QByteArray a = readAll(archive);
    // Skips the 20-byte header, the name length word, the name, the date stamp and the marker to
    // reach the first block length.
    qsizetype at = 20 + 4 + readI32At(a, 20) + 4 + 4;
    QList<qint32> blocks;
    // Each block takes its length word plus |n| bytes. A negative length means raw bytes, a
    // positive one compressed bytes, and zero ends the file's blocks.
    for (qint32 n; (n = readI32At(a, at)) != 0; at += 4 + qAbs(n))
        blocks << n;
    // Full pieces do not fit compressed and are stored raw; the short last
    // piece still fits in a block once compressed, so it is kept compressed.
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks.at(0), -16384);
    EXPECT_EQ(blocks.at(1), -16384);
    EXPECT_GT(blocks.at(2), 0);

    const QString out = dir.path() + QStringLiteral("/out");
    ASSERT_TRUE(backup.Restore(archive, out));
    EXPECT_EQ(readAll(out + QStringLiteral("/noise.jpg")), data);
}

TEST_F(BackupTest, RoundTripKeepsContentAndDateAndFolderNeedsNoTrailingSeparator)
{
    // A run of 'a', random bytes, then a run of 'z': 56384 bytes whose pieces differ in how well
    // they compress.
    const QByteArray mixed = QByteArray(20000, 'a') + randomBytes(20000, 3) + QByteArray(16384, 'z');
    writeFile(path(QStringLiteral("Mixed.dat")), mixed);
    QFile f(path(QStringLiteral("Mixed.dat")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The stamp has whole seconds so the restored modification time can be compared exactly.
    const QDateTime stamp(QDate(2019, 5, 17), QTime(13, 45, 22));
    f.setFileTime(stamp, QFileDevice::FileModificationTime);
    f.close();
    const QString archive = path(QStringLiteral("p.lvp"));
    TBackupFile backup = asking();
    ASSERT_TRUE(backup.Backup({path(QStringLiteral("Mixed.dat"))}, archive));
    const QString out = dir.path() + QStringLiteral("/restored"); // no trailing '/'
    ASSERT_TRUE(backup.Restore(archive, out));
    EXPECT_EQ(backup.filesDone(), 1);
    // Without full paths, Restore writes the bare stored name, which is lower-case, into the
    // target folder.
    EXPECT_EQ(readAll(out + QStringLiteral("/Mixed.dat").toLower()), mixed);
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/mixed.dat")).lastModified(), stamp);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(BackupTest, ListExpansionDropsDuplicatesAndTheArchiveAndSearchesSubfolders)
{
    writeFile(path(QStringLiteral("a.txt")), "a");
    writeFile(path(QStringLiteral("B.TXT")), "bb");
    writeFile(path(QStringLiteral("c.bmp")), "ccc");
    writeFile(path(QStringLiteral("sub/deeper/D.txt")), "dddd");
    writeFile(path(QStringLiteral("sub/e.bmp")), "eeeee");
    const QString archive = path(QStringLiteral("all.txt"));
    writeFile(archive, "old archive");

    // The same file is given twice literally and once through "/./". A wildcard with " /S" also
    // searches subfolders, and B.TXT is repeated after the wildcard has already matched it.
    // all.txt, the archive itself, matches *.TXT too.
    const QStringList list{
        path(QStringLiteral("a.txt")), path(QStringLiteral("a.txt")), root + QStringLiteral("/./a.txt"),
        path(QStringLiteral("*.TXT")) + QStringLiteral(" /S"), path(QStringLiteral("B.TXT"))};
    const auto expanded = TBackupFile::expandList(list, archive);
    QStringList stored;
    for (const auto &f : expanded)
        stored << QDir(root.toLower()).relativeFilePath(f.storedName);
    // Each file appears once in this order, all.txt is left out as the archive, and the .bmp files
    // never match.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                   QStringLiteral("sub/deeper/d.txt")}));

    TBackupFile backup = asking();
    ASSERT_TRUE(backup.Backup(list, archive));
    const QByteArray a = readAll(archive);
    // Only the three listed files count: 1 + 2 + 4 = 7 bytes, and the old archive's text is not
    // included.
    EXPECT_EQ(readI32At(a, 12), 1 + 2 + 4); // total size
    EXPECT_EQ(readI32At(a, 16), 3);         // file count
}

TEST_F(BackupTest, VolumesStayBelowMaxSizeAndRestoreAcrossThem)
{
    // Three megabytes of random bytes do not compress, so a 1400000-byte limit needs three
    // volumes.
    const QByteArray one = randomBytes(1000000, 1);
    const QByteArray two = randomBytes(1000000, 2);
    const QByteArray three = randomBytes(1000000, 3);
    writeFile(path(QStringLiteral("one.bmp")), one);
    writeFile(path(QStringLiteral("two.bmp")), two);
    writeFile(path(QStringLiteral("three.bmp")), three);
    const QString archive = path(QStringLiteral("project.lvp"));
    TBackupFile backup = asking();
    backup.MaxSize = 1400000;
    ASSERT_TRUE(backup.Backup(
        {path(QStringLiteral("one.bmp")), path(QStringLiteral("two.bmp")), path(QStringLiteral("three.bmp"))},
        archive));
    // Later volumes take the archive's base name with a three-digit volume number as the
    // extension.
    const QStringList volumes{archive, path(QStringLiteral("project.002")),
                              path(QStringLiteral("project.003"))};
    for (const QString &v : volumes) {
        ASSERT_TRUE(QFileInfo::exists(v)) << qPrintable(v);
        EXPECT_LT(QFileInfo(v).size(), 1400000) << qPrintable(v);
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("project.004"))));
    // One disk question is asked before each extra volume is written: two for volumes 2 and 3.
    EXPECT_EQ(recorder->calls.size(), 2u);
    EXPECT_EQ(recorder->calls.at(0).text, QStringLiteral("Please insert disk 2 and click OK to continue."));
    EXPECT_EQ(recorder->calls.at(1).text, QStringLiteral("Please insert disk 3 and click OK to continue."));

    // The first volume ends with the continuation entry; the next starts with a marker.
    const QByteArray first = readAll(archive);
    // The first volume ends with a 12-byte name length and the name NEXT:DISK002, 4 + 12 = 16
    // bytes.
    EXPECT_EQ(first.right(16), QByteArray("\x0c\0\0\0NEXT:DISK002", 16));
    // A continued volume has no header and starts with the data marker.
    EXPECT_EQ(readAll(volumes.at(1)).left(4), QByteArray("EC2\0", 4));

    const QString out = dir.path() + QStringLiteral("/out");
    recorder->calls.clear();
    // Reading asks once again for each of the two further volumes.
    ASSERT_TRUE(backup.Restore(archive, out));
    EXPECT_EQ(readAll(out + QStringLiteral("/one.bmp")), one);
    EXPECT_EQ(readAll(out + QStringLiteral("/two.bmp")), two);
    EXPECT_EQ(readAll(out + QStringLiteral("/three.bmp")), three);
    EXPECT_EQ(recorder->calls.size(), 2u);

    // Cancelling the disk question stops with false; what came before stays.
    const QString partial = dir.path() + QStringLiteral("/partial");
    // Only one answer is scripted, so the first disk question, for volume 2, gets Cancel.
    recorder->answers = {DialogService::Answer::Cancel};
    EXPECT_FALSE(backup.Restore(archive, partial));
    EXPECT_EQ(readAll(partial + QStringLiteral("/one.bmp")), one);
    EXPECT_FALSE(QFileInfo::exists(partial + QStringLiteral("/three.bmp")));
}

TEST_F(BackupTest, FileIdListIsStoredFirstButNeverExtracted)
{
    writeFile(path(QStringLiteral("x.txt")), "xyz");
    const QString archive = path(QStringLiteral("p.lvp"));
    TBackupFile backup = asking();
    backup.SaveFileID = true;
    ASSERT_TRUE(backup.Backup({path(QStringLiteral("x.txt"))}, archive));
    const QByteArray a = readAll(archive);
    // With SaveFileID set, the header still counts one file, so the FILE:LIST entry is not
    // counted.
    EXPECT_EQ(readI32At(a, 16), 1);
    // Offset 24 is the first entry's name: the 20-byte header plus the 4-byte name length.
    EXPECT_EQ(a.mid(24, 9), QByteArray("FILE:LIST"));
    const QString out = dir.path() + QStringLiteral("/out");
    ASSERT_TRUE(backup.Restore(archive, out));
    // Only x.txt comes out. The list entry is skipped on restore.
    EXPECT_EQ(filesBelow(out), QStringList{QStringLiteral("x.txt")});
}

TEST_F(BackupTest, RestoreModesDecideWhichEntriesAreWritten)
{
    writeFile(path(QStringLiteral("new.txt")), "archived");
    const QString archive = path(QStringLiteral("p.lvp"));
    TBackupFile backup = asking();
    ASSERT_TRUE(backup.Backup({path(QStringLiteral("new.txt"))}, archive));

    using M = TBackupFile::TRestoreMode;
    struct Case
    {
        M mode;
        bool targetExists;
        bool written;
    };
    // Each case gives a mode, whether a local new.txt with other text exists, and whether the
    // archived one must end up there. rmExisting writes only over a file that is present.
    // rmNoOverwrite writes only where none is present.
    const Case cases[] = {
        {M::rmAll, true, true},
        {M::rmNoOverwrite, true, false},
        {M::rmNoOverwrite, false, true},
        {M::rmExisting, false, false},
        {M::rmExisting, true, true},
        {M::rmNewer, false, true},
        {M::rmExistingNewer, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A fresh output folder per case, so a file one case wrote cannot change the next.
        const QString out = dir.path() + QStringLiteral("/mode%1").arg(n++);
        if (c.targetExists)
            writeFile(out + QStringLiteral("/new.txt"), "local");
        backup.RestoreMode = c.mode;
        // Skipping an entry still counts as a successful restore.
        EXPECT_TRUE(backup.Restore(archive, out));
        // Written means the archived text. Otherwise the local text stays, or, with no local file,
        // the empty array readAll gives for a missing file.
        const QByteArray expected = c.written        ? QByteArray("archived")
                                    : c.targetExists ? QByteArray("local")
                                                     : QByteArray();
        EXPECT_EQ(readAll(out + QStringLiteral("/new.txt")), expected) << "case " << n - 1;
    }
}

TEST_F(BackupTest, MissingArchiveGivesFalseWithoutMessage)
{
    TBackupFile backup = asking();
    EXPECT_FALSE(backup.Restore(path(QStringLiteral("none.lvp")), dir.path()));
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(BackupTest, HostileNamesNeverLeaveTheTargetFolder)
{
    // Parent steps, absolute paths in both separator styles, bare dot names, a trailing separator
    // and an embedded NUL. The last one is built with an explicit length of 14 so the NUL and what
    // follows stay in the name.
    const QByteArray names[] = {"../escape1",
                                "/etc/escape2",
                                "C:\\escape3",
                                "a/../../escape4",
                                "..",
                                ".",
                                "..\\..\\escape5",
                                "c:\\a\\..\\..\\escape6",
                                "x/",
                                QByteArray("ab\0/../escape7", 14)};
    // Runs with and without RestoreFullPath. The target lies two folders below base, so a climb of
    // one or two levels still lands under base and is caught.
    for (bool fullPath : {false, true}) {
        const QString base = dir.path() + (fullPath ? QStringLiteral("/full") : QStringLiteral("/flat"));
        const QString target = base + QStringLiteral("/inner/target");
        ArchiveBytes a;
        a.header(int(std::size(names)));
        for (const QByteArray &n : names)
            a.entry(n, "payload");
        a.i32(0);
        const QString archive = dir.path() + QStringLiteral("/hostile.lvp");
        ASSERT_TRUE(a.save(archive));
        TBackupFile backup = asking();
        backup.RestoreFullPath = fullPath;
        backup.Restore(archive, target);
        // The result of Restore is ignored. Only where files land is checked: everything under
        // base must be inside inner/target.
        for (const QString &f : filesBelow(base))
            EXPECT_TRUE(f.startsWith(QStringLiteral("inner/target/"))) << qPrintable(f);
        // An absolute name must never be written at its own absolute path.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/escape2")));
    }
    // In flat mode the bare file names land in the folder itself.
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/flat/inner/target/escape1")));
    // With full paths, absolute names become relative paths below the target, and the drive prefix
    // is dropped.
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/full/inner/target/etc/escape2")));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/full/inner/target/escape3")));
}

TEST_F(BackupTest, CorruptArchivesFailWithTheirMessage)
{
    // The stream starts with the same two header bytes as a level-1 zlib stream, but the rest does
    // not decode.
    const QByteArray zlibGarbage("\x78\x01garbage", 9);
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *message;
    };
    // Each case expects exactly one message. Broken headers, short names and a missing end mark
    // give "Cannot read archive". An absurd name length or a bad continuation name gives "Invalid
    // archive type". Bad data gives "Cannot read file": a wrong marker, a raw block of 20000 bytes
    // (more than a piece), INT_MIN (which has no positive counterpart), or a block that does not
    // inflate.
    const Case cases[] = {
        {"empty file", QByteArray(), "Cannot read archive"},
        {"title longer than the file", ArchiveBytes().i32(1000).text("ab").bytes, "Cannot read archive"},
        {"negative title length", ArchiveBytes().i32(-5).bytes, "Cannot read archive"},
        {"huge name length", ArchiveBytes().header().i32(0x7fffffff).bytes, "Invalid archive type"},
        {"name cut short", ArchiveBytes().header().i32(50).text("abc").bytes, "Cannot read archive"},
        {"bad data marker", ArchiveBytes().header().i32(1).text("a").i32(0).text("XYZ!").bytes,
         "Cannot read file"},
        {"block longer than a piece",
         ArchiveBytes().header().i32(1).text("a").i32(0).marker().i32(-20000).bytes, "Cannot read file"},
        {"lowest block length", ArchiveBytes().header().i32(1).text("a").i32(0).marker().i32(INT_MIN).bytes,
         "Cannot read file"},
        {"broken zlib block",
         ArchiveBytes()
             .header()
             .i32(1)
             .text("a")
             .i32(0)
             .marker()
             .i32(9)
             .text(zlibGarbage)
             .i32(0)
             .i32(0)
             .bytes,
         "Cannot read file"},
        {"no end mark", ArchiveBytes().header().entry("a", "x").bytes, "Cannot read archive"},
        {"continuation to a bad volume name", ArchiveBytes().header().i32(12).text("NEXT:DISK/..").bytes,
         "Invalid archive type"},
    };
    for (const Case &c : cases) {
        const QString archive = path(QStringLiteral("bad.lvp"));
        // Removed first so each case writes a fresh file rather than over the last one.
        QFile::remove(archive);
        ASSERT_TRUE(ArchiveBytes{c.bytes}.save(archive));
        // Cleared per case so each comparison sees only its own messages.
        recorder->calls.clear();
        TBackupFile backup = asking();
        EXPECT_FALSE(backup.Restore(archive, dir.path() + QStringLiteral("/out"))) << c.what;
        EXPECT_EQ(recorder->messages(), QStringList{QString::fromLatin1(c.message)}) << c.what;
    }
}

// With nobody to ask, volumes are written side by side and read when they are
// there; a missing one ends the restore with an error, never a silent success.
TEST_F(BackupTest, VolumesWithoutAQuestionHook)
{
    const QByteArray one = randomBytes(300000, 4);
    const QByteArray two = randomBytes(300000, 5);
    writeFile(path(QStringLiteral("one.bmp")), one);
    writeFile(path(QStringLiteral("two.bmp")), two);
    const QString archive = path(QStringLiteral("quiet.lvp"));
    // No OnNeedDisk or OnError is set, unlike an archive from asking().
    TBackupFile backup;
    // 600000 random bytes against a 400000-byte limit force a second volume, quiet.002.
    backup.MaxSize = 400000;
    ASSERT_TRUE(backup.Backup({path(QStringLiteral("one.bmp")), path(QStringLiteral("two.bmp"))}, archive));
    ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("quiet.002"))));

    const QString out = dir.path() + QStringLiteral("/quiet-out");
    ASSERT_TRUE(backup.Restore(archive, out));
    EXPECT_EQ(readAll(out + QStringLiteral("/two.bmp")), two);

    // With the second volume gone, the restore must fail with one OnError call and a lastError
    // other than NoError.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("quiet.002"))));
    int errors = 0;
    backup.OnError = [&](int, const QString &) { ++errors; };
    EXPECT_FALSE(backup.Restore(archive, dir.path() + QStringLiteral("/quiet-missing")));
    EXPECT_NE(backup.lastError(), TBackupFile::NoError);
    EXPECT_EQ(errors, 1);
    // The recorder was never connected to this archive, so it stays empty.
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(BackupTest, VolumeThatPointsBackIsRefused)
{
    // Answering every disk question with OK must not read volumes in a circle.
    const QString archive = path(QStringLiteral("loop.lvp"));
    // Volume 1: one entry named "a" with an empty block list, then a continuation to volume 2.
    ASSERT_TRUE(ArchiveBytes()
                    .header()
                    .i32(1)
                    .text("a")
                    .i32(0)
                    .marker()
                    .i32(0)
                    .i32(12)
                    .text("NEXT:DISK002")
                    .save(archive));
    // Volume 2 is a marker, an empty block list and a continuation naming volume 2 again.
    // Following it on OK answers would never end.
    ASSERT_TRUE(
        ArchiveBytes().marker().i32(0).i32(12).text("NEXT:DISK002").save(path(QStringLiteral("loop.002"))));
    TBackupFile backup = asking();
    EXPECT_FALSE(backup.Restore(archive, dir.path() + QStringLiteral("/out")));
    EXPECT_EQ(recorder->messages(), QStringList{QStringLiteral("Invalid archive type")});
}

TEST_F(BackupTest, UnwritableArchiveReportsItsError)
{
    writeFile(path(QStringLiteral("a.txt")), "a");
    TBackupFile backup = asking();
    // The parent folders are expected to stay missing, so the archive file cannot be created.
    EXPECT_FALSE(
        backup.Backup({path(QStringLiteral("a.txt"))}, path(QStringLiteral("missing/folder/p.lvp"))));
    // The message keeps the system's own reason.
    ASSERT_EQ(recorder->messages().size(), 1);
    EXPECT_EQ(recorder->messages().at(0),
              QStringLiteral("Cannot write to archive: No such file or directory"));
}

TEST_F(BackupTest, MissingVolumeIsNamedAndAskedForAFewTimesOnly)
{
    // Two random megabytes with a 1400000-byte limit need a second volume, trip.002, which is then
    // deleted.
    writeFile(path(QStringLiteral("one.bmp")), randomBytes(1000000, 1));
    writeFile(path(QStringLiteral("two.bmp")), randomBytes(1000000, 2));
    const QString archive = path(QStringLiteral("trip.lvp"));
    TBackupFile backup = asking();
    backup.MaxSize = 1400000;
    ASSERT_TRUE(backup.Backup({path(QStringLiteral("one.bmp")), path(QStringLiteral("two.bmp"))}, archive));
    const QString second = path(QStringLiteral("trip.002"));
    ASSERT_TRUE(QFile::remove(second));
    // The question text names the missing file with native separators.
    EXPECT_TRUE(TBackupFile::diskQuestion(2, second).contains(QDir::toNativeSeparators(second)));

    struct Case
    {
        const char *what;
        bool answer; ///< what the person says every time
        bool hook;   ///< anyone to ask at all
        int questions;
        const char *message;
    };
    const Case cases[] = {
        // An unattended answerer says OK to everything: a few tries, then the file is named.
        {"always OK", true, true, 3, "Cannot read archive: "},
        // The person gives up: no more questions and no error.
        {"cancel", false, true, 1, nullptr},
        // Nobody to ask: the missing file is named at once.
        {"nobody", true, false, 0, "Cannot read archive: "},
    };
    for (const Case &c : cases) {
        TBackupFile restore;
        QStringList asked;
        if (c.hook) {
            // Records each question; every one must be for volume 2 and name the deleted file.
            restore.OnNeedDisk = [&](int volume, const QString &file) {
                EXPECT_EQ(volume, 2);
                asked << file;
                return c.answer;
            };
        }
        QStringList errors;
        restore.OnError = [&](int, const QString &text) { errors << text; };
        EXPECT_FALSE(restore.Restore(archive, dir.path() + QStringLiteral("/out"))) << c.what;
        EXPECT_EQ(asked.size(), c.questions) << c.what;
        for (const QString &file : std::as_const(asked))
            EXPECT_EQ(file, second) << c.what;
        if (c.message) {
            // The expected message is the fixed prefix, the native path of the missing volume and
            // " is missing".
            EXPECT_EQ(errors, QStringList{QLatin1String(c.message) + QDir::toNativeSeparators(second) +
                                          QStringLiteral(" is missing")})
                << c.what;
        } else {
            EXPECT_TRUE(errors.isEmpty()) << c.what;
        }
    }
}

TEST_F(BackupTest, FullDiskDuringRestoreSaysSo)
{
    SmallDisk disk(dir.path() + QStringLiteral("/small"), "128k");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    // 400000 random bytes stay about that size when restored, far more than 128k, so writing fails
    // part way.
    writeFile(path(QStringLiteral("big.bmp")), randomBytes(400000, 5));
    const QString archive = path(QStringLiteral("p.lvp"));
    TBackupFile backup = asking();
    ASSERT_TRUE(backup.Backup({path(QStringLiteral("big.bmp"))}, archive));
    EXPECT_FALSE(backup.Restore(archive, disk.folder()));
    // The message carries the system's reason and the target folder in parentheses.
    EXPECT_EQ(
        recorder->messages(),
        QStringList{QStringLiteral("Cannot write file: No space left on the disk (%1)").arg(disk.folder())});
}

// What an archive would restore to is known before anything is written.
TEST_F(BackupTest, ContentsBoundsEveryEntryWithoutWriting)
{
    // Zeros inflate from a few bytes per block: a listing must not trust the archive's size.
    writeFile(path("Zeros.bin"), QByteArray(5 * TBackupFile::BlockSize + 100, '\0'));
    // One block of random bytes, which is stored raw.
    const QByteArray noise = randomBytes(TBackupFile::BlockSize, 3);
    writeFile(path("noise.bin"), noise);
    const QString archive = dir.path() + QStringLiteral("/listed.arc");
    TBackupFile writer;
    ASSERT_TRUE(writer.Backup({path("Zeros.bin"), path("noise.bin")}, archive));
    const QStringList before = filesBelow(dir.path());

    TBackupFile reader;
    // Contents returns nothing when the archive cannot be read; otherwise it returns one
    // StoredFile per entry.
    const std::optional<std::vector<TBackupFile::StoredFile>> contents = reader.Contents(archive);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->size(), 2u);
    EXPECT_EQ(contents->at(0).name, path("Zeros.bin").toLower());
    // Each compressed block can inflate to at most BlockSize. The zeros make five full pieces plus
    // 100 bytes, six blocks in all, so the bound is 6 * BlockSize, not the real size 5 * BlockSize
    // + 100.
    EXPECT_EQ(contents->at(0).maxSize, 6 * TBackupFile::BlockSize);
    // Raw blocks count with their own length.
    EXPECT_EQ(contents->at(1).maxSize, noise.size());
    // Listing wrote nothing: the same files are present as before.
    EXPECT_EQ(filesBelow(dir.path()), before);

    // The first 200 bytes end inside the archive's data, so the listing must fail.
    writeFile(path("cut.arc"), readAll(archive).left(200));
    EXPECT_FALSE(reader.Contents(path("cut.arc")));
}

TEST_F(BackupTest, OnlyRegularFilesThatStartLikeAnArchiveAreArchives)
{
    writeFile(path("a.txt"), "some text");
    const QString ours = dir.path() + QStringLiteral("/ours.arc");
    TBackupFile writer;
    ASSERT_TRUE(writer.Backup({path("a.txt")}, ours));
    writeFile(path("empty.arc"), QByteArray());
    ArchiveBytes none;
    // A header with no files followed by the end mark still counts as an archive.
    none.header(0).i32(0);
    ASSERT_TRUE(none.save(path("none.arc")));
    ArchiveBytes wrongMarker;
    // A valid entry start whose data marker is wrong.
    wrongMarker.header(1).i32(1).text("x").i32(0).text("ZIP!");
    ASSERT_TRUE(wrongMarker.save(path("marker.arc")));
    const QString fifo = path("fifo.arc");
    // A named pipe with an archive's name; reading it would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        QString file;
        bool archive;
    };
    // root is a folder and missing.arc does not exist, so neither is an archive.
    const Case cases[] = {
        {ours, true},
        {path("none.arc"), true},
        {path("a.txt"), false},
        {path("empty.arc"), false},
        {path("marker.arc"), false},
        {fifo, false}, // must not block
        {root, false},
        {path("missing.arc"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TBackupFile::isArchive(c.file), c.archive) << qPrintable(c.file);
}

} // namespace
