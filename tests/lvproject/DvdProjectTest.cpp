/*
 * Tests DvdProject: the list of DVD videos with thumbnails, menu texts, TV standard and aspect,
 * and the tem.dat text it is saved as. A save puts tem.dat into a backup archive together with the
 * thumbnails. Each fixture test points XDG_DATA_HOME at its own temporary folder, empties the
 * thumbnail and work folders, and installs a RecordingDialogService as the global dialog service.
 * The tests check round trips, titles kept readable by older readers, and thumbnails restored from
 * the archive. They also check that a refused open leaves everything as it was, and that a save
 * never overwrites a file that is not a project.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "SmallDisk.h"
#include "common/platform/DialogService.h"
#include "lumevora/project/DvdProject.h"
#include "lumevora/project/backup.h"

namespace {

// Writes a 32×24 BMP of one colour at thumbnail number n. The colour later shows which picture
// came back.
QString makeThumbnail(int n, QRgb colour)
{
    const QString file = DvdProject::thumbnailPath(n);
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(file, "BMP"));
    return file;
}

// The thumbnail colour, video name and size text all come from n. For example, n = 2 gives colour
// (2, 4, 6), /videos/clip 2.mpg and 200k.
DvdVideoEntry entryFor(int n, const QString &duration)
{
    return {makeThumbnail(n, qRgb(n, 2 * n, 3 * n)), QStringLiteral("/videos/clip %1.mpg").arg(n),
            QStringLiteral("%1k").arg(n * 100), duration};
}

class DvdProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recorder = std::make_shared<RecordingDialogService>();
        setDialogService(recorder);
        // CTest runs these cases side by side: each gets a data folder of its own.
        ASSERT_TRUE(data.isValid());
        // Set before the folders below are looked up, so thumbnailFolder and workFolder fall
        // inside this test's data folder.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // Each test starts with empty work folders.
        for (const QString &folder : {DvdProject::thumbnailFolder(), DvdProject::workFolder()}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        ASSERT_TRUE(dir.isValid());
    }
    // Clears the global dialog service installed in SetUp.
    void TearDown() override { setDialogService(nullptr); }

    QTemporaryDir data;
    QTemporaryDir dir;
    std::shared_ptr<RecordingDialogService> recorder;
};

TEST(DvdProjectTexts, SizeAndDurationTexts)
{
    // Sizes are whole kibibytes, rounded down: 52340 * 1024 + 1023 bytes gives 52340k. 3 GiB, past
    // the 32-bit range, gives 3 * 1024 * 1024 = 3145728k.
    EXPECT_EQ(DvdProject::sizeTextFor(52340LL * 1024 + 1023), QStringLiteral("52340k"));
    EXPECT_EQ(DvdProject::sizeTextFor(3LL * 1024 * 1024 * 1024), QStringLiteral("3145728k"));
    struct Case
    {
        qint64 us;
        const char *text;
    };
    // Microseconds become hh:mm:ss with the seconds truncated: 3725999999 us is 3725 s, that is 1
    // h 2 min 5 s. 360000 s needs three hour digits.
    const Case cases[] = {
        {59'000'000, "00:00:59"}, {3725'999'999, "01:02:05"}, {0, "00:00:00"}, {360000'000'000, "100:00:00"}};
    for (const Case &c : cases) {
        EXPECT_EQ(DvdProject::durationTextFor(c.us), QString::fromLatin1(c.text));
        // secondsOf is checked only on the eight-character texts, so the 100-hour text is left
        // out.
        if (QByteArray(c.text).size() == 8) {
            EXPECT_EQ(DvdProject::secondsOf(QString::fromLatin1(c.text)), c.us / 1000000);
        }
    }
    // Text that is not a time gives 0.
    EXPECT_EQ(DvdProject::secondsOf(QStringLiteral("junk")), 0);
}

TEST_F(DvdProjectTest, TotalSecondsSumsTheEntries)
{
    DvdProject p;
    p.append(entryFor(1, QStringLiteral("01:00:00")));
    p.append(entryFor(2, QStringLiteral("00:30:00")));
    p.append(entryFor(3, QStringLiteral("00:00:45")));
    // 3600 + 1800 + 45 = 5445 seconds.
    EXPECT_EQ(p.recomputeTotal(), 5445);
    // Appending selects the new last entry, index 2, and marks the menu dirty.
    EXPECT_EQ(p.selectedIndex(), 2);
    EXPECT_TRUE(p.menuDirty());
}

TEST_F(DvdProjectTest, StandardAndAspect)
{
    DvdProject p;
    EXPECT_EQ(p.frameSize(), QSize(720, 480));
    EXPECT_EQ(p.aspectText(), QStringLiteral("4:3"));
    p.setStandard(QStringLiteral("SECAM")); // anything but NTSC is PAL
    EXPECT_EQ(p.frameSize(), QSize(720, 576));
    // Code 3 reads back as 16:9, and the text 2.35:1 maps to code 1, which counts as wide.
    p.setAspectCode(3);
    EXPECT_EQ(p.aspectText(), QStringLiteral("16:9"));
    p.setAspectText(QStringLiteral("2.35:1"));
    EXPECT_EQ(p.aspectCode(), 1);
    EXPECT_TRUE(p.isWide());
}

TEST_F(DvdProjectTest, TemDatIsWrittenWithCrLfAndReadBackWithEitherLineEnd)
{
    DvdProject p;
    // An empty header is written as an empty line, hence the blank line after the version.
    p.setHeader(QString());
    p.setFooter(QStringLiteral("Summer 2024 – Ærø"));
    p.setBackground(QStringLiteral("/pics/back.bmp"));
    p.append({QStringLiteral("/t/1.bmp"), QStringLiteral("/v/a.mpg"), QStringLiteral("10k"),
              QStringLiteral("00:01:00")});
    p.append({QStringLiteral("/t/2.bmp"), QStringLiteral("/v/b.avi"), QStringLiteral("20k"),
              QStringLiteral("00:02:00")});
    const QByteArray bytes = p.temDatBytes();
    EXPECT_TRUE(bytes.startsWith("ver 162\r\n\r\nSummer 2024"));
    EXPECT_TRUE(bytes.endsWith("/t/2.bmp\r\n/v/b.avi\r\n20k\r\n00:02:00\r\n"));
    // 13 lines: version, header, footer, background, count, then four per entry (5 + 2 * 4), each
    // ending in CRLF.
    EXPECT_EQ(bytes.count('\n'), 13);
    EXPECT_EQ(bytes.count('\r'), 13);

    // The same bytes with bare LF line ends must parse to the same project.
    for (const QByteArray &variant : {bytes, QByteArray(bytes).replace("\r\n", "\n")}) {
        const auto file = DvdProject::parseTemDat(variant);
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->header, QString());
        EXPECT_EQ(file->footer, p.footer());
        EXPECT_EQ(file->background, p.background());
        EXPECT_EQ(file->entries, p.entries());
    }
}

TEST(DvdProjectFileReader, RejectsBrokenFiles)
{
    const QByteArray one = "/t/1.bmp\r\n/v/a.mpg\r\n10k\r\n00:01:00\r\n";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool ok;
        int entries;
    };
    // Only version 162 is accepted. The count must be a non-negative number that the entry lines
    // actually fill, so the huge count with no lines fails. The last line may lack its line end,
    // and bytes that are not UTF-8 are still read.
    const Case cases[] = {
        {"other version", "ver 161\r\nh\r\nf\r\nb\r\n0\r\n", false, 0},
        {"empty", "", false, 0},
        {"count is no number", "ver 162\r\nh\r\nf\r\nb\r\nmany\r\n", false, 0},
        {"negative count", "ver 162\r\nh\r\nf\r\nb\r\n-1\r\n", false, 0},
        {"more entries announced than written", "ver 162\r\nh\r\nf\r\nb\r\n2\r\n" + one, false, 0},
        {"huge count", "ver 162\r\nh\r\nf\r\nb\r\n2147483647\r\n", false, 0},
        {"no entries", "ver 162\r\nh\r\nf\r\nb\r\n0\r\n", true, 0},
        {"last line without line end", "ver 162\r\nh\r\nf\r\nb\r\n1\r\n" + one.chopped(2), true, 1},
        {"single-byte text", "ver 162\r\n\xe9t\xe9\r\nf\r\nb\r\n0\r\n", true, 0},
    };
    for (const Case &c : cases) {
        const auto file = DvdProject::parseTemDat(c.bytes);
        EXPECT_EQ(file.has_value(), c.ok) << c.what;
        if (file) {
            EXPECT_EQ(int(file->entries.size()), c.entries) << c.what;
        }
    }
    // Bytes that are not valid UTF-8 are read as single-byte text, so the header comes back as
    // été.
    EXPECT_EQ(DvdProject::parseTemDat("ver 162\r\n\xe9t\xe9\r\nf\r\nb\r\n0\r\n")->header,
              QStringLiteral("été"));
}

TEST_F(DvdProjectTest, NewThumbnailNumbersAreNeverTakenTwice)
{
    DvdProject p;
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        // The path is appended before the next call, so each call must skip numbers the project
        // already uses.
        const QString next = p.newThumbnailPath();
        ASSERT_FALSE(seen.contains(next));
        seen.insert(next);
        p.append({next, QStringLiteral("/v.mpg"), QStringLiteral("1k"), QStringLiteral("00:00:01")});
    }
}

TEST_F(DvdProjectTest, SaveAndOpenRoundTrip)
{
    DvdProject p;
    // Characters that markup would escape must come back unchanged.
    p.setHeader(QStringLiteral("My & <DVD>"));
    p.setFooter(QStringLiteral("footer"));
    for (int n = 1; n <= 5; ++n)
        p.append(entryFor(n, QStringLiteral("00:00:1%1").arg(n)));
    // An entry whose thumbnail never existed is not archived and is dropped on opening.
    p.insert(2, {DvdProject::thumbnailPath(999), QStringLiteral("/v/lost.mpg"), QStringLiteral("1k"),
                 QStringLiteral("00:00:01")});
    const QString file = dir.path() + QStringLiteral("/Holiday.lvp");
    QString message;
    ASSERT_TRUE(p.save(file, &message));
    EXPECT_EQ(message, QStringLiteral("Saved DVD project successfully."));

    DvdProject q;
    ASSERT_TRUE(q.open(file));
    EXPECT_TRUE(recorder->calls.empty()) << "the project shows nothing itself";
    ASSERT_EQ(q.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(q.entry(i), p.entry(i < 2 ? i : i + 1)) << i;
    EXPECT_EQ(q.header(), p.header());
    EXPECT_EQ(q.footer(), p.footer());
    EXPECT_EQ(q.background(), p.background());
    // Opening selects the last entry.
    EXPECT_EQ(q.selectedIndex(), 4);
    // The durations 00:00:11 to 00:00:15 add up to 65 seconds.
    EXPECT_EQ(q.totalSeconds(), 11 + 12 + 13 + 14 + 15);
}

// Titles set in the window go through the project file; the lines an older
// reader knows come first and unchanged, and an older project gets the file
// names as titles.
TEST_F(DvdProjectTest, TitlesSurviveTheProjectFileThatOlderReadersStillRead)
{
    DvdProject p;
    for (int n = 1; n <= 3; ++n)
        p.append(entryFor(n, QStringLiteral("00:00:05")));
    // The bytes before any title is set; titles may only add lines after them.
    const QByteArray before = p.temDatBytes();
    const QString file = dir.path() + QStringLiteral("/titled.lvp");
    const QString older = dir.path() + QStringLiteral("/older.lvp");
    // Saved before any title is set, so this file is in the older format.
    ASSERT_TRUE(p.save(older));

    // Clears the flag, so the next calls show which title changes mark the menu dirty.
    p.setMenuDirty(false);
    p.setTitle(1, QStringLiteral("clip 2")); // the default stays the default
    EXPECT_FALSE(p.menuDirty());
    // Titles are trimmed and an inner line break becomes a space, so one title stays on one line.
    p.setTitle(0, QStringLiteral("  Beach picnic\nat noon "));
    EXPECT_TRUE(p.menuDirty());
    EXPECT_EQ(p.shownTitles(), (QStringList{QStringLiteral("Beach picnic at noon"), QStringLiteral("clip 2"),
                                            QStringLiteral("clip 3")}));
    const QByteArray after = p.temDatBytes();
    EXPECT_TRUE(after.startsWith(before)) << "an older reader reads the entries' lines and stops there";
    // After the entries come a titles line, then one line per entry. Titles equal to the default
    // name are written empty.
    EXPECT_TRUE(after.endsWith("\r\ntitles\r\nBeach picnic at noon\r\n\r\n\r\n"));
    ASSERT_TRUE(p.save(file));
    TBackupFile archive;
    const auto stored = archive.Contents(file);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), 4u) << "tem.dat and the thumbnails, as ever";

    DvdProject q;
    ASSERT_TRUE(q.open(file));
    ASSERT_EQ(q.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(q.entry(i), p.entry(i)) << i;
    EXPECT_EQ(q.shownTitles(), p.shownTitles());

    // Saved before any title was set: the older format, titles from the file names.
    EXPECT_EQ(before.count('\n'), 5 + 4 * 3);
    DvdProject r;
    ASSERT_TRUE(r.open(older));
    EXPECT_EQ(r.shownTitles(),
              (QStringList{QStringLiteral("clip 1"), QStringLiteral("clip 2"), QStringLiteral("clip 3")}));
    // What a later version may add after the titles, or a short titles part, is no harm.
    const auto longer = DvdProject::parseTemDat(after + "later\r\nmore\r\n");
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(longer->entries.at(0).title, QStringLiteral("Beach picnic at noon"));
    const auto shorter = DvdProject::parseTemDat(before + "titles\r\nOnly one\r\n");
    ASSERT_TRUE(shorter.has_value());
    EXPECT_EQ(shorter->entries.at(0).title, QStringLiteral("Only one"));
    // A titles part shorter than the list leaves the later titles empty.
    EXPECT_EQ(shorter->entries.at(2).title, QString());
}

TEST_F(DvdProjectTest, MissingThumbnailIsPutBackFromTheArchive)
{
    DvdProject p;
    for (int n = 1; n <= 3; ++n)
        p.append(entryFor(n, QStringLiteral("00:00:05")));
    const QString file = dir.path() + QStringLiteral("/moved.lvp");
    ASSERT_TRUE(p.save(file));
    // Another machine: the thumbnails of the saved project are not there.
    QDir(DvdProject::thumbnailFolder()).removeRecursively();
    QDir().mkpath(DvdProject::thumbnailFolder());

    DvdProject q;
    ASSERT_TRUE(q.open(file));
    ASSERT_EQ(q.count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Thumbnails come back under their old names, and each pixel colour matches its own
        // entry's n.
        EXPECT_EQ(q.thumbnailFile(i), p.thumbnailFile(i));
        const QImage image(q.thumbnailFile(i));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixel(0, 0), qRgb(i + 1, 2 * (i + 1), 3 * (i + 1)));
    }
}

TEST_F(DvdProjectTest, ThumbnailNamedOutsideOurFolderIsCopiedInNotWrittenThere)
{
    // A project file may name any path; we only ever write into our own folder.
    const QString outside = dir.path() + QStringLiteral("/victim/7.bmp");
    DvdProject p;
    p.append(entryFor(7, QStringLiteral("00:00:05")));
    // Rewrites the stored thumbnail path so it names a file outside the thumbnail folder.
    const QByteArray tem = p.temDatBytes().replace(DvdProject::thumbnailPath(7).toUtf8(), outside.toUtf8());
    const QString source = dir.path() + QStringLiteral("/source/");
    QDir().mkpath(source);
    QFile t(source + QStringLiteral("tem.dat"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(tem);
    t.close();
    // Moved out of the thumbnail folder, so the archive holds the only copy.
    ASSERT_TRUE(QFile::rename(DvdProject::thumbnailPath(7), source + QStringLiteral("7.bmp")));
    const QString file = dir.path() + QStringLiteral("/foreign.lvp");
    TBackupFile archive;
    // Archived with the archive writer directly, not through DvdProject::save.
    ASSERT_TRUE(archive.Backup({t.fileName(), source + QStringLiteral("7.bmp")}, file));

    DvdProject q;
    ASSERT_TRUE(q.open(file));
    ASSERT_EQ(q.count(), 1);
    // The outside path is never created; the picture is placed in the thumbnail folder instead.
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_TRUE(q.thumbnailFile(0).startsWith(DvdProject::thumbnailFolder()));
    EXPECT_FALSE(QImage(q.thumbnailFile(0)).isNull());
}

TEST_F(DvdProjectTest, UnreadableProjectLeavesTheProjectAsItWas)
{
    DvdProject p;
    p.append(entryFor(1, QStringLiteral("00:00:05")));
    p.setHeader(QStringLiteral("kept"));
    const QString garbage = dir.path() + QStringLiteral("/garbage.lvp");
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("this is no archive at all");
    g.close();
    const QString missing = dir.path() + QStringLiteral("/missing.lvp");
    // A file that is no archive and a missing file both leave the entries and header as they were,
    // with the same message.
    for (const QString &file : {garbage, missing}) {
        QString message;
        EXPECT_FALSE(p.open(file, &message));
        EXPECT_EQ(p.count(), 1);
        EXPECT_EQ(p.header(), QStringLiteral("kept"));
        EXPECT_EQ(message, QStringLiteral("Open file failed or user has canceled"));
    }
}

TEST_F(DvdProjectTest, ThumbnailsNeverTakeAFileThatExists)
{
    // Numbers do not wrap: with 0..999 taken, the next one is 1000.
    for (int n = 0; n < 1000; ++n) {
        // Opened for writing only to create an empty file at each number.
        QFile f(DvdProject::thumbnailPath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    DvdProject p;
    EXPECT_EQ(p.newThumbnailPath(), DvdProject::thumbnailPath(1000));

    // A saved project's thumbnail number now holds another file: opening puts
    // the project's own picture elsewhere and leaves that file alone.
    QDir(DvdProject::thumbnailFolder()).removeRecursively();
    QDir().mkpath(DvdProject::thumbnailFolder());
    DvdProject saved;
    saved.append(entryFor(4, QStringLiteral("00:00:03")));
    const QString file = dir.path() + QStringLiteral("/saved.lvp");
    ASSERT_TRUE(saved.save(file));
    DvdProject r;
    // A picture that is not part of the saved project; it must stay untouched.
    const QString intruder = makeThumbnail(9, qRgb(0, 200, 0));
    // Number 4, the saved entry's thumbnail name, now holds something that is not a picture.
    QFile::remove(DvdProject::thumbnailPath(4));
    {
        QFile f(DvdProject::thumbnailPath(4));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    ASSERT_TRUE(r.open(file));
    ASSERT_EQ(r.count(), 1);
    // The project's own picture, colour (4, 8, 12), goes under a new name rather than over either
    // existing file.
    EXPECT_NE(r.thumbnailFile(0), DvdProject::thumbnailPath(4));
    EXPECT_NE(r.thumbnailFile(0), intruder);
    EXPECT_EQ(QImage(r.thumbnailFile(0)).pixel(0, 0), qRgb(4, 8, 12));
    QFile kept(DvdProject::thumbnailPath(4));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("not a picture"));
    EXPECT_EQ(QImage(intruder).pixel(0, 0), qRgb(0, 200, 0));

    // What the project made goes when asked; the files of others stay.
    EXPECT_EQ(r.madeThumbnails(), QStringList{r.thumbnailFile(0)});
    r.removeMadeThumbnails();
    EXPECT_FALSE(QFileInfo::exists(r.thumbnailFile(0)));
    EXPECT_TRUE(QFileInfo::exists(intruder));
    EXPECT_TRUE(QFileInfo::exists(DvdProject::thumbnailPath(4)));
}

// A full disk during a save must leave the old project as it was.
TEST_F(DvdProjectTest, SaveOntoAFullDiskKeepsTheOldProject)
{
    SmallDisk disk(dir.path() + QStringLiteral("/small"), "256k");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    const QString small = disk.folder();

    DvdProject p;
    for (int n = 1; n <= 2; ++n)
        p.append(entryFor(n, QStringLiteral("00:00:05")));
    const QString file = small + QStringLiteral("/trip.lvp");
    ASSERT_TRUE(p.save(file));
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // Pictures of noise do not compress: the new archive cannot fit.
    QImage noise(300, 300, QImage::Format_RGB32);
    // A linear congruential generator fills the pixels with noise that will not compress, so the
    // new archive cannot fit on the 256k disk.
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    ASSERT_TRUE(noise.save(DvdProject::thumbnailPath(50), "BMP"));
    p.append({DvdProject::thumbnailPath(50), QStringLiteral("/v/noise.mpg"), QStringLiteral("1k"),
              QStringLiteral("00:00:01")});
    QString message;
    // The save must fail and pass on the full-disk reason.
    EXPECT_FALSE(p.save(file, &message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Saving DVD project failed or aborted: ")) &&
                message.contains(QStringLiteral("No space left on the disk")))
        << qPrintable(message);

    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The old archive is unchanged byte for byte, and no other file is left on the disk.
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList{QStringLiteral("trip.lvp")});
    DvdProject q;
    ASSERT_TRUE(q.open(file));
    EXPECT_EQ(q.count(), 2);
}

QByteArray contentOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Everything below @p folder, hidden files and subfolders included.
QStringList everythingIn(const QString &folder)
{
    // Folders are listed too, so an empty leftover folder shows up.
    QStringList list;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(folder).relativeFilePath(it.next());
    list.sort();
    return list;
}

// A video, a link to it, another file, a folder and a FIFO are never replaced
// by a project; a new name and an older project are.
TEST_F(DvdProjectTest, SaveReplacesOnlyANewNameOrAnOlderProject)
{
    const QString video = dir.path() + QStringLiteral("/two.avi");
    ASSERT_TRUE(writeBytes(video, "RIFF....AVI a video of the project"));
    const QString link = dir.path() + QStringLiteral("/link.lvp");
    // A symbolic link to the video, which counts as the video itself.
    ASSERT_TRUE(QFile::link(video, link));
    const QString notes = dir.path() + QStringLiteral("/notes.lvp");
    ASSERT_TRUE(writeBytes(notes, "my notes, not a project"));
    const QString folder = dir.path() + QStringLiteral("/folder.lvp");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = dir.path() + QStringLiteral("/fifo.lvp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    DvdProject p;
    p.append({makeThumbnail(1, qRgb(1, 2, 3)), video, QStringLiteral("1k"), QStringLiteral("00:00:05")});
    struct Case
    {
        QString file;
        QString words;
    };
    // Each target comes with the words its refusal must contain. saveProblem reports the problem
    // without saving, and save must fail with the same words.
    const Case cases[] = {
        {video, QStringLiteral("is one of the project's videos")},
        {link, QStringLiteral("is one of the project's videos")},
        {notes, QStringLiteral("exists and is not a DVD project")},
        {folder, QStringLiteral("is a folder")},
        {fifo, QStringLiteral("is not a regular file")},
        {dir.path() + QStringLiteral("/missing/new.lvp"), QStringLiteral("does not exist")},
    };
    for (const Case &c : cases) {
        // Notes whether the target was a regular file and its bytes, so the test can check that
        // the failed save changed neither.
        const bool regular = QFileInfo(c.file).isFile();
        const QByteArray before = regular ? contentOf(c.file) : QByteArray();
        EXPECT_TRUE(DvdProject::saveProblem(c.file, {video}).contains(c.words)) << qPrintable(c.file);
        QString message;
        EXPECT_FALSE(p.save(c.file, &message)) << qPrintable(c.file);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Saving DVD project failed or aborted: ")) &&
                    message.contains(c.words))
            << qPrintable(message);
        EXPECT_EQ(QFileInfo(c.file).isFile(), regular) << qPrintable(c.file);
        if (regular) {
            EXPECT_EQ(contentOf(c.file), before) << qPrintable(c.file);
        }
    }
    // The link is still a link, and the FIFO is still not a regular file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    const QString project = dir.path() + QStringLiteral("/trip.lvp");
    ASSERT_TRUE(p.save(project));
    p.setHeader(QStringLiteral("second"));
    // Saving again over a project saved before is allowed.
    ASSERT_TRUE(p.save(project));
    DvdProject q;
    ASSERT_TRUE(q.open(project));
    EXPECT_EQ(q.header(), QStringLiteral("second"));
    // No temporary file stays beside the projects.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        (QStringList{QStringLiteral("fifo.lvp"), QStringLiteral("link.lvp"), QStringLiteral("notes.lvp"),
                     QStringLiteral("trip.lvp"), QStringLiteral("two.avi")}));
}

// Builds archives from a source folder with the archive writer, so tem.dat can name paths and
// counts that DvdProject::save would not write.
class ProjectArchiveTest : public DvdProjectTest
{
protected:
    void SetUp() override
    {
        DvdProjectTest::SetUp();
        source = dir.path() + QStringLiteral("/source/");
        ASSERT_TRUE(QDir().mkpath(source));
    }
    /** A project of @p count videos that all name thumbnail @p thumbnail. */
    static QByteArray temDat(int count, const QString &thumbnail, const QString &background = QString())
    {
        DvdProject p;
        if (!background.isEmpty())
            p.setBackground(background);
        for (int i = 0; i < count; ++i)
            p.append({thumbnail, QStringLiteral("/videos/clip %1.mpg").arg(i), QStringLiteral("1k"),
                      QStringLiteral("00:00:05")});
        // The project text as a save would write it, with every entry naming the same thumbnail.
        return p.temDatBytes();
    }
    /** An archive of the named files of the source folder, made by our own writer. */
    QString archive(const QStringList &names)
    {
        QStringList files;
        for (const QString &name : names)
            files << source + name;
        const QString file = dir.path() + QStringLiteral("/crafted.lvp");
        TBackupFile writer;
        EXPECT_TRUE(writer.Backup(files, file));
        return file;
    }
    QString picture(const QString &name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        EXPECT_TRUE(image.save(source + name, "BMP"));
        return source + name;
    }

    QString source;
};

// Many entries sharing one stored thumbnail that is not in place: one copy is
// put back for all of them, and nothing else stays behind.
TEST_F(ProjectArchiveTest, OpeningPutsBackASharedThumbnailOnce)
{
    // MaxTitles entries all name one path outside the thumbnail folder, and the archive stores the
    // picture as shared.bmp.
    picture(QStringLiteral("shared.bmp"), 64, 48);
    ASSERT_TRUE(writeBytes(source + QStringLiteral("tem.dat"),
                           temDat(DvdProject::MaxTitles, QStringLiteral("/elsewhere/shared.bmp"))));
    const QString file = archive({QStringLiteral("tem.dat"), QStringLiteral("shared.bmp")});

    DvdProject q;
    QString message;
    ASSERT_TRUE(q.open(file, &message)) << qPrintable(message);
    ASSERT_EQ(q.count(), DvdProject::MaxTitles);
    const QString placed = q.thumbnailFile(0);
    EXPECT_TRUE(placed.startsWith(DvdProject::thumbnailFolder())) << qPrintable(placed);
    // Every entry points to the one placed file. The thumbnail folder holds only that file, and
    // the work folder holds nothing.
    for (int i = 1; i < q.count(); ++i)
        EXPECT_EQ(q.thumbnailFile(i), placed) << i;
    EXPECT_FALSE(QImage(placed).isNull());
    EXPECT_EQ(everythingIn(DvdProject::thumbnailFolder()), QStringList{QFileInfo(placed).fileName()});
    EXPECT_EQ(everythingIn(DvdProject::workFolder()), QStringList());
}

// An opening killed half-way leaves its scratch folder; the next opening
// removes it, and leaves that of an opening still going on.
TEST_F(ProjectArchiveTest, ScratchOfAKilledOpeningIsRemovedByTheNext)
{
    picture(QStringLiteral("shared.bmp"), 64, 48);
    ASSERT_TRUE(
        writeBytes(source + QStringLiteral("tem.dat"), temDat(1, QStringLiteral("/elsewhere/shared.bmp"))));
    const QString file = archive({QStringLiteral("tem.dat"), QStringLiteral("shared.bmp")});

    const QString work = DvdProject::workFolder();
    const QString dead = QStringLiteral("open-999999999-aB3dE6"); // no such process
    // Named after the parent process id, a process that is alive while the test runs.
    const QString alive = QStringLiteral("open-%1-zY9xW8").arg(::getppid());
    for (const QString &name : {dead, alive}) {
        ASSERT_TRUE(QDir().mkpath(work + name));
        ASSERT_TRUE(writeBytes(work + name + QStringLiteral("/tem.dat"), QByteArray(1000, 'x')));
    }
    DvdProject q;
    QString message;
    ASSERT_TRUE(q.open(file, &message)) << qPrintable(message);
    // Only the dead process's folder goes. The live one and its file stay, and the test removes
    // them itself.
    EXPECT_EQ(everythingIn(work), (QStringList{alive, alive + QStringLiteral("/tem.dat")}));
    QDir(work + alive).removeRecursively();
}

// Projects that cannot be opened leave the project and the folders as they were.
TEST_F(ProjectArchiveTest, RefusedProjectsWriteNothing)
{
    picture(QStringLiteral("6.bmp"), 16, 16);
    struct Case
    {
        const char *what;
        QByteArray temDat;
        QString words;
    };
    QByteArray huge = temDat(1, DvdProject::thumbnailPath(6));
    // 5 MiB of filler after a valid tem.dat makes it far larger than any real project text.
    huge += QByteArray(5 << 20, 'x');
    // MaxTitles + 1 entries make 100, one more than a DVD holds. The last case archives only the
    // picture, with no tem.dat.
    const Case cases[] = {
        {"one title too many", temDat(DvdProject::MaxTitles + 1, DvdProject::thumbnailPath(6)),
         QStringLiteral("the project holds 100 videos, and a DVD holds at most 99")},
        {"a huge tem.dat", huge, QStringLiteral("far too large")},
        {"no tem.dat", QByteArray(), QStringLiteral("holds no tem.dat")},
    };
    DvdProject p;
    p.append(entryFor(1, QStringLiteral("00:00:07")));
    const QStringList thumbnails = everythingIn(DvdProject::thumbnailFolder());
    for (const Case &c : cases) {
        QStringList names{QStringLiteral("6.bmp")};
        if (!c.temDat.isEmpty()) {
            ASSERT_TRUE(writeBytes(source + QStringLiteral("tem.dat"), c.temDat));
            names.prepend(QStringLiteral("tem.dat"));
        }
        QString message;
        // Each refusal keeps the single old entry and the thumbnail folder's list, and leaves the
        // work folder empty.
        EXPECT_FALSE(p.open(archive(names), &message)) << c.what;
        EXPECT_TRUE(message.contains(c.words)) << c.what << ": " << qPrintable(message);
        EXPECT_EQ(p.count(), 1) << c.what;
        EXPECT_EQ(everythingIn(DvdProject::thumbnailFolder()), thumbnails) << c.what;
        EXPECT_EQ(everythingIn(DvdProject::workFolder()), QStringList()) << c.what;
    }
}

// Only what the project names is written, and what it names must fit in the
// free space before a byte is written.
TEST_F(ProjectArchiveTest, OnlyNamedThumbnailsAreWrittenAndOnlyWhenTheyFit)
{
    // A 3 MB disk mounted inside this test's data folder; the free-space checks below rely on the
    // project folders lying on it.
    SmallDisk disk(data.path() + QStringLiteral("/Tollavan"), "3m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    // About 2 MB each, a few kilobytes in the archive.
    picture(QStringLiteral("8.bmp"), 900, 720);
    // 5 MiB of zeros compress to little, so the member is large while the archive stays small.
    ASSERT_TRUE(writeBytes(source + QStringLiteral("extra.bin"), QByteArray(5 << 20, '\0')));
    picture(QStringLiteral("small.bmp"), 16, 16);

    // A member that nothing names is never written, however large.
    ASSERT_TRUE(
        writeBytes(source + QStringLiteral("tem.dat"), temDat(2, QStringLiteral("/elsewhere/small.bmp"))));
    const QString named =
        archive({QStringLiteral("tem.dat"), QStringLiteral("extra.bin"), QStringLiteral("small.bmp")});
    // Under 200 KiB on disk, though extra.bin alone would not fit on the disk.
    ASSERT_LT(QFileInfo(named).size(), 200 * 1024);
    DvdProject q;
    QString message;
    ASSERT_TRUE(q.open(named, &message)) << qPrintable(message);
    EXPECT_EQ(q.count(), 2);
    // The open succeeded and left no scratch files.
    EXPECT_EQ(everythingIn(DvdProject::workFolder()), QStringList());

    // A thumbnail that, with its copy, needs more than the disk has.
    ASSERT_TRUE(
        writeBytes(source + QStringLiteral("tem.dat"), temDat(2, QStringLiteral("/elsewhere/8.bmp"))));
    const QString big = archive({QStringLiteral("tem.dat"), QStringLiteral("8.bmp")});
    const QStringList thumbnails = everythingIn(DvdProject::thumbnailFolder());
    // The picture and its copy need more than the disk has free, so the open is refused with a
    // free-space message before anything is written.
    EXPECT_FALSE(q.open(big, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("MB free in"))) << qPrintable(message);
    EXPECT_EQ(everythingIn(DvdProject::workFolder()), QStringList());
    EXPECT_EQ(everythingIn(DvdProject::thumbnailFolder()), thumbnails);
    EXPECT_EQ(q.count(), 2);
}

// A FIFO named as a thumbnail or background is never opened: opening the
// project ends at once. A watchdog frees a blocked reader after 30 s.
TEST_F(ProjectArchiveTest, FifoThumbnailDoesNotBlockOpening)
{
    const QString fifo = dir.path() + QStringLiteral("/pipe.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    DvdProject p;
    // The FIFO is named as both the background and the first entry's thumbnail, and the archive
    // holds neither.
    p.setBackground(fifo);
    p.append({fifo, QStringLiteral("/videos/a.mpg"), QStringLiteral("1k"), QStringLiteral("00:00:05")});
    p.append({makeThumbnail(3, qRgb(3, 3, 3)), QStringLiteral("/videos/b.mpg"), QStringLiteral("1k"),
              QStringLiteral("00:00:06")});
    ASSERT_TRUE(writeBytes(source + QStringLiteral("tem.dat"), p.temDatBytes()));
    // The archive holds only tem.dat, so the thumbnails must be found where tem.dat names them.
    const QString file = archive({QStringLiteral("tem.dat")});

    std::atomic_bool done{false};
    std::atomic_bool freed{false};
    // After 30 s the watchdog opens the write end without blocking, which lets a reader stuck in
    // open() return; freed records that this was needed.
    std::thread watchdog([&] {
        QElapsedTimer clock;
        clock.start();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (clock.elapsed() > 30000) {
                // Opening the writing end lets a blocked open() return.
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    freed = true;
                    ::close(fd);
                }
            }
        }
    });
    DvdProject q;
    const bool opened = q.open(file);
    done = true;
    watchdog.join();
    EXPECT_FALSE(freed) << "opening the project blocked on the FIFO";
    ASSERT_TRUE(opened);
    ASSERT_EQ(q.count(), 1);
    // The FIFO entry is dropped and the second entry, with a real thumbnail, is kept.
    EXPECT_EQ(q.videoFile(0), QStringLiteral("/videos/b.mpg"));
}

} // namespace
