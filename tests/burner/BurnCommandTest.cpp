/*
 * Runs the built lumevora program against an already built DVD folder and checks its --burn
 * command end to end. It covers ISO images that read back with lsdvd and isoinfo, refusals before
 * anything is written, a full disk, an interrupt, symbolic links, concurrent writers and a failed
 * verify. The program finds the disc through the data home passed to lumevoraEnvironment, below
 * which the DVD folder lies at Tollavan/lumevora/dvd. Tests that change the disc work on a copy
 * made by ownDataHome, while builtDataHome points at the shared built disc. Each test gets a fresh
 * temporary folder from the fixture and is skipped when a needed outside tool is missing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>

#include <signal.h>
#include <sys/stat.h>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DiscFixture.h"
#include "QStringPrinter.h"

using namespace DiscFixture;

namespace {

bool hasOpticalDrives()
{
    // Device nodes are not regular files, so QDir::System is needed for /dev/sr* entries to be
    // listed at all.
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System).isEmpty();
}

class BurnCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // missingTool names an absent outside tool, or is empty when all are present; the test is
        // then skipped rather than failed.
        const QString missing = missingTool();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        ASSERT_TRUE(out.isValid());
    }
    ToolResult lumevora(const QStringList &args, const QString &dataHome)
    {
        // Runs the program with its data home set to dataHome and returns its exit code and both
        // outputs.
        return runTool(QStringLiteral(LUMEVORA_EXE), args, lumevoraEnvironment(dataHome));
    }
    /** The data folder of the built disc. */
    QString builtDataHome()
    {
        const QString dvd = builtDvd();
        // chopped drops the DVD folder's fixed tail, so .../data/Tollavan/lumevora/dvd gives
        // .../data; an empty builtDvd stays empty and fails the caller's assert.
        return dvd.isEmpty() ? QString() : dvd.chopped(QStringLiteral("/Tollavan/lumevora/dvd").size());
    }
    /** A data folder of the test's own holding a copy of the built disc, free
     *  to be changed; its DVD folder is @p dvd. */
    QString ownDataHome(QString *dvd)
    {
        const QString built = builtDvd();
        const QString data = out.path() + QStringLiteral("/data");
        *dvd = data + QStringLiteral("/Tollavan/lumevora/dvd");
        return !built.isEmpty() && copyTree(built, *dvd) ? data : QString();
    }
    /** The files and folders directly in @p folder, hidden ones too. */
    static QStringList namesIn(const QString &folder)
    {
        // Sorted by name so results compare with a literal list; System lets the fifo show up.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
    }
    QTemporaryDir out;
};

QByteArray contentOf(const QString &file)
{
    QFile f(file);
    // An unreadable file and an empty one both give an empty array, so callers assert the content
    // is non-empty before comparing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(BurnCommandTest, IsoImageOfTheLastBuildReadsBackAsTheDvd)
{
    const QString data = builtDataHome();
    ASSERT_FALSE(data.isEmpty());
    const QString image = out.path() + QStringLiteral("/holiday disc.iso");
    const ToolResult burn =
        lumevora({QStringLiteral("--burn"), QStringLiteral("--iso"), image, QStringLiteral("--verify"),
                  QStringLiteral("--volume-id"), QStringLiteral("Summer holiday in the mountains 2026")},
                 data);
    ASSERT_EQ(burn.code, 0) << burn.out.toStdString() << burn.err.toStdString();
    const QStringList lines = burn.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The 36-character ID is uppercased and cut to 32 characters, which leaves a blank after
    // MOUNTAINS; that blank is dropped, giving 31 characters.
    EXPECT_TRUE(lines.contains(
        QStringLiteral("The volume ID \"Summer holiday in the mountains 2026\" is written as \"SUMMER "
                       "HOLIDAY IN THE MOUNTAINS\": "
                       "a DVD's volume ID holds at most 32 letters A-Z, digits, \"_\" and blanks.")));
    // Not a terminal: percentage lines instead of a bar.
    EXPECT_TRUE(lines.contains(QStringLiteral("Writing: 100%")));
    // Exactly one summary line is expected, whose matched and total counts agree and are at least
    // 5.
    static const QRegularExpression complete(
        QStringLiteral("^Auto-Verify...Complete \\((\\d+) of (\\d+) MATCHED\\)$"));
    const QStringList completes = lines.filter(complete);
    ASSERT_EQ(completes.size(), 1);
    const QRegularExpressionMatch m = complete.match(completes.first());
    EXPECT_EQ(m.captured(1), m.captured(2));
    EXPECT_GE(m.captured(1).toInt(), 5);
    EXPECT_EQ(lines.last(), QStringLiteral("Write and Verify Complete!"));
    // No part file may remain beside the image after a successful write.
    EXPECT_EQ(partFiles(out.path()), QStringList());

    // Two titles of the clips' lengths.
    const ToolResult listing = runTool(debianTool(QStringLiteral("lsdvd")), {image});
    ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
    static const QRegularExpression title(
        QStringLiteral("Title: (\\d+), Length: (\\d+):(\\d+):(\\d+\\.\\d+)"));
    QList<double> lengths;
    for (auto it = title.globalMatch(listing.out); it.hasNext();) {
        const QRegularExpressionMatch t = it.next();
        // h:m:s.fff is turned into seconds, so 0:00:03.000 gives 3.0, and 0.6 s of slack is
        // allowed each way.
        lengths << t.captured(2).toInt() * 3600 + t.captured(3).toInt() * 60 + t.captured(4).toDouble();
    }
    ASSERT_EQ(lengths.size(), 2) << listing.out.toStdString();
    EXPECT_NEAR(lengths[0], 3.0, 0.6);
    EXPECT_NEAR(lengths[1], 2.0, 0.6);

    const ToolResult info =
        runTool(debianTool(QStringLiteral("isoinfo")), {QStringLiteral("-d"), QStringLiteral("-i"), image});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    // The newline right after MOUNTAINS shows that neither the year nor a trailing blank was kept.
    EXPECT_TRUE(info.out.contains(QStringLiteral("Volume id: SUMMER HOLIDAY IN THE MOUNTAINS\n")))
        << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("Logical block size is: 2048")));
    // The UDF half of the bridge: its volume recognition sequence follows the
    // ISO 9660 descriptors (lsdvd above read the titles through UDF).
    QFile iso(image);
    ASSERT_TRUE(iso.open(QIODevice::ReadOnly));
    // ISO 9660 descriptors begin at sector 16 of 2048 bytes; eight sectors are read to reach the
    // UDF recognition sequence that follows them.
    ASSERT_TRUE(iso.seek(16 * 2048));
    const QByteArray descriptors = iso.read(8 * 2048);
    EXPECT_TRUE(descriptors.contains("BEA01"));
    EXPECT_TRUE(descriptors.contains("NSR02"));
    EXPECT_TRUE(descriptors.contains("TEA01"));
}

TEST_F(BurnCommandTest, RefusesWithoutAFinishedDvdFolder)
{
    // This data home does not exist, so there is no DVD folder at all.
    const QString empty = out.path() + QStringLiteral("/fresh");
    ToolResult r = lumevora(
        {QStringLiteral("--burn"), QStringLiteral("--iso"), out.path() + QStringLiteral("/a.iso")}, empty);
    EXPECT_EQ(r.code, 3); // nothing to write
    EXPECT_TRUE(r.err.contains(QStringLiteral("There is no DVD folder to write yet"))) << r.err.toStdString();

    // A VIDEO_TS folder alone is not enough: VIDEO_TS.IFO must be in it.
    QDir().mkpath(empty + QStringLiteral("/Tollavan/lumevora/dvd/VIDEO_TS"));
    r = lumevora({QStringLiteral("--burn"), QStringLiteral("--iso"), out.path() + QStringLiteral("/a.iso")},
                 empty);
    EXPECT_EQ(r.code, 3); // nothing to write
    EXPECT_TRUE(r.err.contains(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO is missing"))) << r.err.toStdString();
    // The refusal comes before any image file is created.
    EXPECT_FALSE(QFile::exists(out.path() + QStringLiteral("/a.iso")));

    // --iso without a file name.
    r = lumevora({QStringLiteral("--burn"), QStringLiteral("--iso")}, empty);
    EXPECT_EQ(r.code, 2); // bad arguments
    r = lumevora({QStringLiteral("--burn"), QStringLiteral("--device"), QStringLiteral("0"),
                  QStringLiteral("--iso"), QStringLiteral("x.iso")},
                 empty);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Choose either --device or --iso")));
}

TEST_F(BurnCommandTest, NoWritersIsAPlainAnswer)
{
    // Only a machine without /dev/sr* devices can check the no-writer answer.
    if (hasOpticalDrives())
        GTEST_SKIP() << "this machine has optical drives";
    const ToolResult list = lumevora({QStringLiteral("--list-devices")}, out.path());
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out,
              QStringLiteral("No DVD writer was found on this computer. A disc image can still be written "
                             "with --burn --iso FILE.\n"));
    const QString data = builtDataHome();
    ASSERT_FALSE(data.isEmpty());
    // Without --iso the program looks for a writer; finding none is a failure, code 1, not bad
    // arguments.
    const ToolResult burn = lumevora({QStringLiteral("--burn")}, data);
    EXPECT_EQ(burn.code, 1);
    EXPECT_TRUE(burn.err.contains(
        QStringLiteral("There is no recognized DVD writer!\nA disc image can be written with "
                       "--iso FILE instead.\n")))
        << burn.err.toStdString();
}

TEST_F(BurnCommandTest, AFullDiskEndsTheWriteWithoutAnImage)
{
    const QString data = builtDataHome();
    ASSERT_FALSE(data.isEmpty());
    const QString image = out.path() + QStringLiteral("/full.iso");
    // A file size limit of 1 MB stands in for a disk that fills half-way.
    QProcess process;
    process.setProcessEnvironment(lumevoraEnvironment(data));
    // sh -c passes the program as $0 and the image as $1, and exec makes the exit code the
    // program's own. ulimit -f counts 512-byte blocks here, so 2048 gives 1 MiB. Ignoring SIGXFSZ
    // makes writes past that limit fail with EFBIG, errno 27, instead of killing the process.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("trap '' XFSZ; ulimit -f 2048; exec \"$0\" --burn --iso \"$1\""),
                   QStringLiteral(LUMEVORA_EXE), image});
    // Five minutes at most.
    ASSERT_TRUE(process.waitForFinished(300000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Output File Error: (27)   File too large")) &&
                err.contains(QLatin1Char('"') + image + QStringLiteral("\"\nWrite Error!\n")))
        << err.toStdString();
    // The partial image is removed, not renamed to the target name.
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_EQ(partFiles(out.path()), QStringList());
}

TEST_F(BurnCommandTest, InterruptCancelsTheWriteAndLeavesNoImage)
{
    // A larger disc, so that the write lasts long enough to be caught half-way.
    const QString dvd = bigDvd();
    ASSERT_FALSE(dvd.isEmpty());
    const QString data = dvd.chopped(QStringLiteral("/Tollavan/lumevora/dvd").size());
    const QString image = out.path() + QStringLiteral("/big.iso");
    QProcess process;
    process.setProcessEnvironment(lumevoraEnvironment(data));
    process.start(QStringLiteral(LUMEVORA_EXE), {QStringLiteral("--burn"), QStringLiteral("--iso"), image});
    ASSERT_TRUE(process.waitForStarted());
    // Interrupt once data reaches the file, half-way through the write.
    qint64 seen = 0;
    // Polls the part file's size every 500 µs and sends SIGINT once it passes 16 MiB.
    while (process.state() == QProcess::Running) {
        seen = partSize(out.path());
        if (seen > 16 * 1024 * 1024) {
            ::kill(pid_t(process.processId()), SIGINT);
            break;
        }
        QThread::usleep(500);
    }
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // If the program ended before 16 MiB were seen, the run cannot show an interrupted write.
    ASSERT_GT(seen, 16 * 1024 * 1024) << "the write ended before the interrupt: " << err.toStdString();
    // 130 is 128 plus SIGINT's number 2, the usual exit status of a program ended by an interrupt.
    EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Write Cancelled!"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_EQ(partFiles(out.path()), QStringList());
}

// Targets that would lose a device, a folder, the disc's own files or a name
// the system cannot hold are refused before anything is written.
TEST_F(BurnCommandTest, ImageTargetsAreCheckedBeforeWriting)
{
    QString dvd;
    const QString data = ownDataHome(&dvd);
    ASSERT_FALSE(data.isEmpty());
    const QString targets = out.path() + QStringLiteral("/targets");
    // A folder named like an image, which must not be replaced.
    ASSERT_TRUE(QDir().mkpath(targets + QStringLiteral("/folder.iso")));
    const QString fifo = targets + QStringLiteral("/fifo.iso");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString vob = dvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    // Its bytes are kept to prove that no refused target changed the VOB.
    const QByteArray vobBefore = contentOf(vob);
    ASSERT_FALSE(vobBefore.isEmpty());
    struct Case
    {
        QString target;
        QString words;
    };
    const Case cases[] = {
        {fifo, QStringLiteral("The image file is not a regular file")},
        {targets + QStringLiteral("/folder.iso"), QStringLiteral("The image file is a folder")},
        {vob, QStringLiteral("The image file lies inside the DVD folder")},
        {dvd + QStringLiteral("/next.iso"), QStringLiteral("The image file lies inside the DVD folder")},
        {targets + QLatin1Char('/') + QString(250, QLatin1Char('n')) + QStringLiteral(".iso"),
         QStringLiteral("The image file name is too long (at most 242 bytes here)")},
        {targets + QStringLiteral("/missing/disc.iso"),
         QStringLiteral("The folder of the image file does not exist")},
    };
    const QStringList dvdBefore = namesIn(dvd);
    for (const Case &c : cases) {
        QElapsedTimer clock;
        clock.start();
        // Each target is refused with code 2, and the message ends with ": " and the target path
        // followed by a line end.
        const ToolResult r = lumevora({QStringLiteral("--burn"), QStringLiteral("--iso"), c.target}, data);
        EXPECT_EQ(r.code, 2) << qPrintable(c.target) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.words) &&
                    r.err.contains(QStringLiteral(": ") + c.target + QLatin1Char('\n')))
            << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Writing"))) << r.out.toStdString();
        // A refusal arriving after 20 s counts as one that came only after writing the image.
        EXPECT_LT(clock.elapsed(), 20000) << "refused only after writing";
    }
    // Nothing new appeared beside the two prepared targets, neither an image nor a part file.
    EXPECT_EQ(namesIn(targets), (QStringList{QStringLiteral("fifo.iso"), QStringLiteral("folder.iso")}));
    // The fifo is still a fifo and was not replaced by a regular file.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_EQ(namesIn(dvd), dvdBefore);
    EXPECT_EQ(contentOf(vob), vobBefore);
}

// Only VIDEO_TS and AUDIO_TS go on the disc; a VOB that is a link to a file
// of the disc is followed, one that leads elsewhere is refused.
TEST_F(BurnCommandTest, OnlyTheDiscFoldersGoOnTheDiscAndLinksAreFollowedOrRefused)
{
    QString dvd;
    const QString data = ownDataHome(&dvd);
    ASSERT_FALSE(data.isEmpty());
    // STRAY.IFO and OLD_DISC lie in the DVD folder but outside VIDEO_TS and AUDIO_TS, so they must
    // not reach the image.
    ASSERT_TRUE(
        QFile::copy(dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), dvd + QStringLiteral("/STRAY.IFO")));
    ASSERT_TRUE(QDir().mkpath(dvd + QStringLiteral("/OLD_DISC")));
    // The title's VOB moves into AUDIO_TS and VIDEO_TS keeps a link to it.
    const QString vob = dvd + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    const QString moved = dvd + QStringLiteral("/AUDIO_TS/VTS_01_1.VOB");
    ASSERT_TRUE(QFile::rename(vob, moved));
    // The link target is relative to VIDEO_TS, so it resolves to the moved file inside the DVD
    // folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("../AUDIO_TS/VTS_01_1.VOB"), vob));

    const QString image = out.path() + QStringLiteral("/linked.iso");
    const ToolResult burn = lumevora(
        {QStringLiteral("--burn"), QStringLiteral("--iso"), image, QStringLiteral("--verify")}, data);
    ASSERT_EQ(burn.code, 0) << burn.out.toStdString() << burn.err.toStdString();
    EXPECT_TRUE(burn.out.contains(QStringLiteral("Write and Verify Complete!")));
    const ToolResult listing =
        runTool(debianTool(QStringLiteral("isoinfo")), {QStringLiteral("-f"), QStringLiteral("-i"), image});
    ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
    // isoinfo -f lists every path; the VOB appears under its link's name, and lsdvd below must
    // still read the titles.
    EXPECT_TRUE(listing.out.contains(QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"))) << listing.out.toStdString();
    EXPECT_FALSE(listing.out.contains(QStringLiteral("STRAY"))) << listing.out.toStdString();
    EXPECT_FALSE(listing.out.contains(QStringLiteral("OLD_DISC"))) << listing.out.toStdString();
    const ToolResult titles = runTool(debianTool(QStringLiteral("lsdvd")), {image});
    EXPECT_EQ(titles.code, 0) << titles.err.toStdString();

    // A link that leads out of the disc's folders is named, and nothing is written.
    const QString outside = out.path() + QStringLiteral("/elsewhere.vob");
    ASSERT_TRUE(QFile::rename(moved, outside));
    ASSERT_TRUE(QFile::remove(vob));
    // The new link is absolute and leads outside the DVD folder.
    ASSERT_TRUE(QFile::link(outside, vob));
    const QString second = out.path() + QStringLiteral("/outside.iso");
    const ToolResult refused = lumevora({QStringLiteral("--burn"), QStringLiteral("--iso"), second}, data);
    // Code 3 and no image, as for a missing DVD folder.
    EXPECT_EQ(refused.code, 3) << refused.err.toStdString();
    EXPECT_TRUE(
        refused.err.contains(vob + QStringLiteral(" is a symbolic link that does not lead to a file of "
                                                  "the DVD folder")))
        << refused.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(second));
}

// Two writers of one image each write under a name of their own; a file that
// merely looks like a part is left alone.
TEST_F(BurnCommandTest, TwoWritersOfOneImageDoNotShareTheirPart)
{
    const QString data = builtDataHome();
    ASSERT_FALSE(data.isEmpty());
    const QString image = out.path() + QStringLiteral("/same.iso");
    // A file already named exactly image.part, which neither writer may use or remove.
    const QString unrelated = image + QStringLiteral(".part");
    {
        QFile f(unrelated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone else's file");
    }
    QProcess first;
    QProcess second;
    // Both are started before either is waited for, so their writes overlap.
    for (QProcess *p : {&first, &second}) {
        p->setProcessEnvironment(lumevoraEnvironment(data));
        p->start(QStringLiteral(LUMEVORA_EXE),
                 {QStringLiteral("--burn"), QStringLiteral("--iso"), image, QStringLiteral("--verify")});
    }
    for (QProcess *p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(300000));
        const QString said = QString::fromLocal8Bit(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 0) << said.toStdString() << p->readAllStandardError().toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Write and Verify Complete!"))) << said.toStdString();
    }
    EXPECT_EQ(contentOf(unrelated), QByteArray("someone else's file"));
    // Only the finished image and the untouched file remain, so each writer's own part file is
    // gone.
    EXPECT_EQ(namesIn(out.path()),
              (QStringList{QStringLiteral("same.iso"), QStringLiteral("same.iso.part")}));
    const ToolResult titles = runTool(debianTool(QStringLiteral("lsdvd")), {image});
    EXPECT_EQ(titles.code, 0) << titles.err.toStdString();
}

// An image that does not match its sources is not kept under its name.
TEST_F(BurnCommandTest, FailedVerifyLeavesNoImage)
{
    QString dvd;
    const QString data = ownDataHome(&dvd);
    ASSERT_FALSE(data.isEmpty());
    // A name longer than a DVD's 8.3 names cannot be found on the disc as it is.
    {
        QFile f(dvd + QStringLiteral("/VIDEO_TS/NOTES_OF_THE_EDITOR.TEXT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cut at 00:01");
    }
    const QString image = out.path() + QStringLiteral("/checked.iso");
    const ToolResult burn = lumevora(
        {QStringLiteral("--burn"), QStringLiteral("--iso"), image, QStringLiteral("--verify")}, data);
    EXPECT_EQ(burn.code, 1) << burn.out.toStdString();
    // The reason is added after the verify summary's MATCHED count.
    EXPECT_TRUE(burn.err.contains(QStringLiteral("MATCHED); the image was not kept")))
        << burn.err.toStdString();
    // Only the data home copied into out remains: neither checked.iso nor any part file.
    EXPECT_EQ(namesIn(out.path()), QStringList{QStringLiteral("data")});
}
