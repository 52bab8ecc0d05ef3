#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DiscFixture.h"
#include "QStringPrinter.h"

using namespace DiscFixture;

namespace {

bool hasOpticalDrives()
{
    return !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System).isEmpty();
}

class BurnCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = missingTool();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        ASSERT_TRUE(out.isValid());
    }
    ToolResult lumevora(const QStringList &args, const QString &dataHome)
    {
        return runTool(QStringLiteral(LUMEVORA_EXE), args, lumevoraEnvironment(dataHome));
    }
    /** The data folder of the built disc. */
    QString builtDataHome()
    {
        const QString dvd = builtDvd();
        return dvd.isEmpty() ? QString() : dvd.chopped(QStringLiteral("/Tollavan/lumevora/dvd").size());
    }
    QTemporaryDir out;
};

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
    EXPECT_TRUE(lines.contains(
        QStringLiteral("The volume ID \"Summer holiday in the mountains 2026\" is written as \"SUMMER "
                       "HOLIDAY IN THE MOUNTAINS\": "
                       "a DVD's volume ID holds at most 32 letters A-Z, digits, \"_\" and blanks.")));
    // Not a terminal: percentage lines instead of a bar.
    EXPECT_TRUE(lines.contains(QStringLiteral("Writing: 100%")));
    static const QRegularExpression complete(
        QStringLiteral("^Auto-Verify...Complete \\((\\d+) of (\\d+) MATCHED\\)$"));
    const QStringList completes = lines.filter(complete);
    ASSERT_EQ(completes.size(), 1);
    const QRegularExpressionMatch m = complete.match(completes.first());
    EXPECT_EQ(m.captured(1), m.captured(2));
    EXPECT_GE(m.captured(1).toInt(), 5);
    EXPECT_EQ(lines.last(), QStringLiteral("Write and Verify Complete!"));
    EXPECT_FALSE(QFile::exists(image + QStringLiteral(".part")));

    // Two titles of the clips' lengths.
    const ToolResult listing = runTool(debianTool(QStringLiteral("lsdvd")), {image});
    ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
    static const QRegularExpression title(
        QStringLiteral("Title: (\\d+), Length: (\\d+):(\\d+):(\\d+\\.\\d+)"));
    QList<double> lengths;
    for (auto it = title.globalMatch(listing.out); it.hasNext();) {
        const QRegularExpressionMatch t = it.next();
        lengths << t.captured(2).toInt() * 3600 + t.captured(3).toInt() * 60 + t.captured(4).toDouble();
    }
    ASSERT_EQ(lengths.size(), 2) << listing.out.toStdString();
    EXPECT_NEAR(lengths[0], 3.0, 0.6);
    EXPECT_NEAR(lengths[1], 2.0, 0.6);

    const ToolResult info =
        runTool(debianTool(QStringLiteral("isoinfo")), {QStringLiteral("-d"), QStringLiteral("-i"), image});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("Volume id: SUMMER HOLIDAY IN THE MOUNTAINS\n")))
        << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("Logical block size is: 2048")));
    // The UDF half of the bridge: its volume recognition sequence follows the
    // ISO 9660 descriptors (lsdvd above read the titles through UDF).
    QFile iso(image);
    ASSERT_TRUE(iso.open(QIODevice::ReadOnly));
    ASSERT_TRUE(iso.seek(16 * 2048));
    const QByteArray descriptors = iso.read(8 * 2048);
    EXPECT_TRUE(descriptors.contains("BEA01"));
    EXPECT_TRUE(descriptors.contains("NSR02"));
    EXPECT_TRUE(descriptors.contains("TEA01"));
}

TEST_F(BurnCommandTest, RefusesWithoutAFinishedDvdFolder)
{
    const QString empty = out.path() + QStringLiteral("/fresh");
    ToolResult r = lumevora(
        {QStringLiteral("--burn"), QStringLiteral("--iso"), out.path() + QStringLiteral("/a.iso")}, empty);
    EXPECT_EQ(r.code, 3); // nothing to write
    EXPECT_TRUE(r.err.contains(QStringLiteral("There is no DVD folder to write yet"))) << r.err.toStdString();

    QDir().mkpath(empty + QStringLiteral("/Tollavan/lumevora/dvd/VIDEO_TS"));
    r = lumevora({QStringLiteral("--burn"), QStringLiteral("--iso"), out.path() + QStringLiteral("/a.iso")},
                 empty);
    EXPECT_EQ(r.code, 3); // nothing to write
    EXPECT_TRUE(r.err.contains(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO is missing"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out.path() + QStringLiteral("/a.iso")));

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
    if (hasOpticalDrives())
        GTEST_SKIP() << "this machine has optical drives";
    const ToolResult list = lumevora({QStringLiteral("--list-devices")}, out.path());
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out,
              QStringLiteral("No DVD writer was found on this computer. A disc image can still be written "
                             "with --burn --iso FILE.\n"));
    const QString data = builtDataHome();
    ASSERT_FALSE(data.isEmpty());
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
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("trap '' XFSZ; ulimit -f 2048; exec \"$0\" --burn --iso \"$1\""),
                   QStringLiteral(LUMEVORA_EXE), image});
    ASSERT_TRUE(process.waitForFinished(300000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Output File Error: (27)   File too large")) &&
                err.contains(QLatin1Char('"') + image + QStringLiteral("\"\nWrite Error!\n")))
        << err.toStdString();
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_FALSE(QFile::exists(image + QStringLiteral(".part")));
}

TEST_F(BurnCommandTest, InterruptCancelsTheWriteAndLeavesNoImage)
{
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
    while (process.state() == QProcess::Running) {
        seen = QFileInfo(image + QStringLiteral(".part")).size();
        if (seen > 16 * 1024 * 1024) {
            ::kill(pid_t(process.processId()), SIGINT);
            break;
        }
        QThread::usleep(500);
    }
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    ASSERT_GT(seen, 16 * 1024 * 1024) << "the write ended before the interrupt: " << err.toStdString();
    EXPECT_EQ(process.exitCode(), 130) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Write Cancelled!"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_FALSE(QFile::exists(image + QStringLiteral(".part")));
}
