/*
 * Exercises BurnEngine against a DVD folder built by the fixture, writing to an ISO image file
 * instead of a drive, and checks ImageVerifier directly against altered copies of the source. Each
 * engine test builds an engine with drive scanning off, calls initialize, fills the root with the
 * AUDIO_TS and VIDEO_TS trees, sets an image path and calls write(0), then spins the event loop
 * until isWriting turns false. A Recorder connected to the engine's signals keeps every status,
 * error and verify result, so the assertions can inspect the whole sequence once the write has
 * ended. Tests skip when missingTool reports an absent external tool.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DiscFixture.h"
#include "QStringPrinter.h"
#include "common/platform/AppFolders.h"
#include "lumevora/burner/BurnEngine.h"
#include "lumevora/burner/ImageVerifier.h"

using namespace DiscFixture;

namespace {

// Collects what the engine signals during one write, in the order it arrives.
struct Recorder
{
    QList<QPair<int, int>> statuses;
    QList<Burn::WriteError> errors;
    QList<int> verifyStatuses;
    QStringList verifyPaths;
    // Both stay -1 until fileVerifyComplete fires, so a test can tell "no verification ran" apart
    // from "verification ran and matched nothing"; the test write below relies on this.
    int verifyCount = -1;
    int matched = -1;

    // Must be called before write(0), or the first PreparingImage status is lost and the check on
    // statuses.first() fails.
    void attach(BurnEngine &engine)
    {
        QObject::connect(&engine, &BurnEngine::writeStatus, [this](int status, int progress) {
            statuses.append({status, progress});
        });
        QObject::connect(&engine, &BurnEngine::writeError,
                         [this](const Burn::WriteError &e) { errors.append(e); });
        // Only the disc path and the status are kept; the source path and the two counters are
        // ignored.
        QObject::connect(&engine, &BurnEngine::fileVerify,
                         [this](const QString &disc, const QString &, int status, int, int) {
                             verifyPaths << disc;
                             verifyStatuses << status;
                         });
        QObject::connect(&engine, &BurnEngine::fileVerifyComplete, [this](int count, int m) {
            verifyCount = count;
            matched = m;
        });
    }
    // Status of the last writeStatus signal, or -1 when none arrived; a finished write is expected
    // to end on Completed or Cancelled.
    int finalStatus() const { return statuses.isEmpty() ? -1 : statuses.last().first; }
};

// Signals from the write are only delivered while events are processed, so this polls isWriting
// and handles events for up to 50 ms per pass; the last processEvents flushes anything posted as
// the write ended, such as the final status.
void waitForWrite(BurnEngine &engine)
{
    while (engine.isWriting())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// clearRoot comes first so a second call does not add the trees twice; each subfolder keeps its
// name at the image root, e.g. dvd + "/VIDEO_TS" becomes "/VIDEO_TS".
void addDvd(BurnEngine &engine, const QString &dvd)
{
    engine.clearRoot();
    for (const QString &name : {QStringLiteral("AUDIO_TS"), QStringLiteral("VIDEO_TS")})
        engine.addTree(dvd + QLatin1Char('/') + name, QLatin1Char('/') + name);
}

class BurnEngineTest : public ::testing::Test
{
protected:
    // The whole test is skipped when a needed tool is missing; builtDvd returns an empty path when
    // the fixture could not be made.
    void SetUp() override
    {
        const QString missing = missingTool();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        dvd = builtDvd();
        ASSERT_FALSE(dvd.isEmpty());
        ASSERT_TRUE(out.isValid());
    }
    // With scanDrives off, the device list holds only the image file writer at index 0, which is
    // why every test writes with write(0).
    BurnEngine::Options imageOnly()
    {
        BurnEngine::Options options;
        options.scanDrives = false;
        return options;
    }

    QString dvd;
    QTemporaryDir out;
};

} // namespace

// Runs the same write twice, once streamed straight to the file and once through a cached image,
// with auto-verify on; both must succeed, match every file and leave no part files or
// burn-cache.iso behind.
TEST_F(BurnEngineTest, StreamedAndCachedImagesAreTheSameDvdAndLeaveNoCache)
{
    const QString streamed = out.path() + QStringLiteral("/streamed.iso");
    const QString cached = out.path() + QStringLiteral("/cached.iso");
    for (const bool cache : {false, true}) {
        BurnEngine engine(imageOnly());
        ASSERT_TRUE(engine.initialize());
        ASSERT_EQ(engine.deviceCount(), 1);
        EXPECT_EQ(engine.device(0).name, QStringLiteral("ISO image file"));
        EXPECT_TRUE(engine.writeSpeeds(0).isEmpty());
        EXPECT_FALSE(engine.hasCapability(0, Burn::BufferProtectionCapability));
        addDvd(engine, dvd);
        engine.settings().cacheImage = cache;
        engine.settings().autoVerify = true;
        engine.settings().volumeId = QStringLiteral("HOLIDAY");
        engine.setImageFile(cache ? cached : streamed);
        Recorder rec;
        rec.attach(engine);
        ASSERT_TRUE(engine.write(0));
        waitForWrite(engine);
        EXPECT_EQ(engine.job()->outcome(), Job::Outcome::Succeeded)
            << engine.job()->errorText().toStdString();
        EXPECT_EQ(rec.finalStatus(), Burn::Completed);
        EXPECT_TRUE(rec.errors.isEmpty());
        EXPECT_EQ(rec.statuses.first().first, Burn::PreparingImage);
        // The CachingImage step reaching 100 is reported only in the cached run, so this equals
        // the value of cache.
        EXPECT_EQ(rec.statuses.contains({Burn::CachingImage, 100}), cache);
        EXPECT_TRUE(rec.statuses.contains({Burn::WritingData, 100}));
        EXPECT_EQ(rec.matched, engine.fileCount());
        EXPECT_EQ(rec.verifyCount, engine.fileCount());
        // The file on disk must equal the size predicted before writing, so imageSize has to be
        // exact, not an estimate.
        EXPECT_EQ(QFileInfo(cache ? cached : streamed).size(), engine.imageSize());
        EXPECT_EQ(partFiles(QFileInfo(engine.imageFile()).path()), QStringList());
        EXPECT_FALSE(QFile::exists(AppFolders::dataSubFolder(QStringLiteral("lumevora")) +
                                   QStringLiteral("burn-cache.iso")));
    }
    // Made twice by genisoimage: only the dates inside may differ, never the size.
    EXPECT_EQ(QFileInfo(streamed).size(), QFileInfo(cached).size());
}

// Writes one image, then compares it with a copy of the source altered after the write, calling
// ImageVerifier without the engine.
TEST_F(BurnEngineTest, VerifyNamesEveryChangedSourceFile)
{
    const QString image = out.path() + QStringLiteral("/disc.iso");
    BurnEngine engine(imageOnly());
    ASSERT_TRUE(engine.initialize());
    addDvd(engine, dvd);
    engine.setImageFile(image);
    ASSERT_TRUE(engine.write(0));
    waitForWrite(engine);
    ASSERT_EQ(engine.job()->outcome(), Job::Outcome::Succeeded);

    // A copy of the source, changed in three ways after writing.
    const QString copy = out.path() + QStringLiteral("/source");
    ASSERT_TRUE(copyTree(dvd, copy));
    const QString vob = copy + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    const QString ifo = copy + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO");
    const QString bup = copy + QStringLiteral("/VIDEO_TS/VIDEO_TS.BUP");
    {
        QFile f(vob);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() / 2));
        char byte = 0;
        ASSERT_TRUE(f.getChar(&byte));
        ASSERT_TRUE(f.seek(f.size() / 2));
        ASSERT_TRUE(f.putChar(char(byte ^ 0x5a)));
    }
    {
        // Appending one byte changes only the size, which should give SizeMismatch.
        QFile f(ifo);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write("x", 1), 1);
    }
    // With the source gone, the disc's VIDEO_TS.BUP has nothing to compare against and is expected
    // to be absent from the results.
    ASSERT_TRUE(QFile::remove(bup));
    // A file that was never written to the image.
    {
        // Exists in the source but not in the image, so it is expected to be reported as
        // DestinationUnreadable.
        QFile f(copy + QStringLiteral("/VIDEO_TS/EXTRA.DAT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("extra");
    }

    ImageVerifier verifier;
    QMap<QString, int> statusOf;
    // Keeps the status per disc path in a map, so a test can also check that a path was never
    // reported.
    verifier.onFile = [&](const ImageVerifier::FileResult &file, int, int) {
        statusOf[file.discPath] = file.status;
    };
    // Pairs each source folder with its disc path, the same mapping addDvd used for the write.
    const ImageVerifier::Summary summary =
        verifier.verifyFile(image, {{copy + QStringLiteral("/AUDIO_TS"), QStringLiteral("/AUDIO_TS")},
                                    {copy + QStringLiteral("/VIDEO_TS"), QStringLiteral("/VIDEO_TS")}});
    ASSERT_TRUE(summary.opened) << summary.error.toStdString();
    EXPECT_EQ(statusOf.value(QStringLiteral("/VIDEO_TS/VTS_01_1.VOB")), Burn::ContentMismatch);
    EXPECT_EQ(statusOf.value(QStringLiteral("/VIDEO_TS/VTS_01_0.IFO")), Burn::SizeMismatch);
    EXPECT_EQ(statusOf.value(QStringLiteral("/VIDEO_TS/EXTRA.DAT")), Burn::DestinationUnreadable);
    EXPECT_FALSE(
        statusOf.contains(QStringLiteral("/VIDEO_TS/VIDEO_TS.BUP"))); // no source, nothing to compare
    EXPECT_EQ(statusOf.value(QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")), Burn::Matched);
    // VOB, IFO and EXTRA.DAT fail; the BUP is not counted, so exactly three files are unmatched.
    EXPECT_EQ(summary.fileCount - summary.matched, 3);
    EXPECT_EQ(summary.failures.size(), 3);

    // An image that is no ISO 9660 at all is said so, not reported as matched.
    QFile junk(out.path() + QStringLiteral("/junk.iso"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 64 blocks of 2048 bytes (131072 bytes) reach past sector 16, where ISO 9660 volume
    // descriptors begin, yet contain none.
    junk.write(QByteArray(64 * 2048, 'j'));
    junk.close();
    const ImageVerifier::Summary bad = verifier.verifyFile(
        junk.fileName(), {{dvd + QStringLiteral("/VIDEO_TS"), QStringLiteral("/VIDEO_TS")}});
    EXPECT_FALSE(bad.opened);
    EXPECT_EQ(bad.matched, 0);
}

// Starts a write of the large fixture DVD, cancels it partway from another thread and expects no
// final image and no part files.
TEST_F(BurnEngineTest, CancelHalfWayLeavesNoImage)
{
    const QString big = bigDvd();
    ASSERT_FALSE(big.isEmpty());
    const QString image = out.path() + QStringLiteral("/cancelled.iso");
    BurnEngine engine(imageOnly());
    ASSERT_TRUE(engine.initialize());
    addDvd(engine, big);
    engine.setImageFile(image);
    Recorder rec;
    rec.attach(engine);
    ASSERT_TRUE(engine.write(0));
    // Cancel from another thread as soon as data reaches the file, so the
    // write is surely under way; the job's cancel is thread-safe.
    std::atomic_bool stop{false};
    // Stays 0 when the threshold was never crossed, which the ASSERT_GT below reports as a write
    // too fast to cancel.
    std::atomic<qint64> seenAtCancel{0};
    Job *job = engine.job();
    std::thread watcher([&] {
        while (!stop) {
            const qint64 size = partSize(out.path());
            // 16 * 1024 * 1024 = 16,777,216 bytes of part file data means writing is surely under
            // way.
            if (size > 16 * 1024 * 1024) {
                seenAtCancel = size;
                job->cancel();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    waitForWrite(engine);
    stop = true;
    watcher.join();
    ASSERT_GT(seenAtCancel.load(), 0) << "the write ended before it could be cancelled";
    // Cancelling must have happened before the image was complete, or the test proved nothing.
    EXPECT_LT(seenAtCancel.load(), engine.imageSize());
    EXPECT_EQ(engine.job()->outcome(), Job::Outcome::Cancelled);
    EXPECT_EQ(rec.finalStatus(), Burn::Cancelled);
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_EQ(partFiles(out.path()), QStringList());
}

// A DVD folder missing VIDEO_TS.IFO, and a target whose parent is a file: each makes write return
// false at once with exactly one error.
TEST_F(BurnEngineTest, RefusesHalfBuiltFoldersAndUnwritableTargets)
{
    // A DVD folder without VIDEO_TS.IFO.
    const QString half = out.path() + QStringLiteral("/half");
    ASSERT_TRUE(copyTree(dvd, half));
    ASSERT_TRUE(QFile::remove(half + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    {
        BurnEngine engine(imageOnly());
        ASSERT_TRUE(engine.initialize());
        addDvd(engine, half);
        engine.setImageFile(out.path() + QStringLiteral("/half.iso"));
        Recorder rec;
        rec.attach(engine);
        // The refusal comes synchronously from write, before any job runs, so the errors are
        // already recorded on return.
        EXPECT_FALSE(engine.write(0));
        ASSERT_EQ(rec.errors.size(), 1);
        EXPECT_EQ(rec.errors.first().kind, Burn::SourceFileError);
        EXPECT_TRUE(
            Burn::writeErrorText(rec.errors.first()).contains(QStringLiteral("VIDEO_TS.IFO is missing")));
        EXPECT_FALSE(QFile::exists(out.path() + QStringLiteral("/half.iso")));
    }
    // A target whose folder is a file: refused with an output file error
    // before anything starts.
    {
        // An empty regular file named "plain"; the target plain/disc.iso then has a file where its
        // folder should be.
        QFile plain(out.path() + QStringLiteral("/plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        BurnEngine engine(imageOnly());
        ASSERT_TRUE(engine.initialize());
        addDvd(engine, dvd);
        engine.setImageFile(plain.fileName() + QStringLiteral("/disc.iso"));
        Recorder rec;
        rec.attach(engine);
        EXPECT_FALSE(engine.write(0));
        // No job exists, showing the refusal came before anything started.
        EXPECT_EQ(engine.job(), nullptr);
        ASSERT_EQ(rec.errors.size(), 1);
        EXPECT_EQ(rec.errors.first().kind, Burn::OutputFileError);
        EXPECT_TRUE(
            Burn::writeErrorText(rec.errors.first()).startsWith(QStringLiteral("Output File Error: (")));
        EXPECT_TRUE(Burn::writeErrorText(rec.errors.first())
                        .contains(plain.fileName() + QStringLiteral("/disc.iso")));
    }
}

// Checks the pseudo medium that an image file capacity creates, then a test write.
TEST_F(BurnEngineTest, PseudoMediumCapacityAndTestWrite)
{
    BurnEngine::Options options = imageOnly();
    // 1 MiB capacity: 1048576 / 2048 = 512 free blocks, as checked below.
    options.imageFileCapacity = 1024 * 1024;
    BurnEngine engine(options);
    ASSERT_TRUE(engine.initialize());
    addDvd(engine, dvd);
    engine.setImageFile(out.path() + QStringLiteral("/small.iso"));
    const BurnMedium medium = engine.medium(0);
    EXPECT_TRUE(medium.present);
    EXPECT_TRUE(medium.writable);
    EXPECT_EQ(medium.freeBlocks, 512);
    // The DVD is larger than the capacity, and its image size is a whole number of blocks.
    EXPECT_GT(engine.imageSize(), 1024 * 1024);
    EXPECT_EQ(engine.imageSize() % Burn::BlockSize, 0);

    // A test write goes through every step but leaves no image behind.
    BurnEngine tester(imageOnly());
    ASSERT_TRUE(tester.initialize());
    addDvd(tester, dvd);
    tester.setImageFile(out.path() + QStringLiteral("/test.iso"));
    // Test write with auto-verify: it still ends Completed, but since no image stays behind,
    // verification never runs.
    tester.settings().testWrite = true;
    tester.settings().autoVerify = true;
    Recorder rec;
    rec.attach(tester);
    ASSERT_TRUE(tester.write(0));
    waitForWrite(tester);
    EXPECT_EQ(tester.job()->outcome(), Job::Outcome::Succeeded);
    EXPECT_EQ(rec.finalStatus(), Burn::Completed);
    EXPECT_EQ(rec.verifyCount, -1); // nothing written, nothing to check
    EXPECT_FALSE(QFile::exists(out.path() + QStringLiteral("/test.iso")));
    EXPECT_EQ(partFiles(out.path()), QStringList());
}

// Without /dev/sr* entries, a default engine scanning for drives finds no writers and lists only
// the image file; with offerImageFile off it lists nothing.
TEST(BurnEngineDrives, NoDrivesOnThisMachineListsOnlyTheImageFile)
{
    // QDir::System is needed because device nodes are not regular files and the default filter
    // leaves them out.
    if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System).isEmpty())
        GTEST_SKIP() << "this machine has optical drives";
    BurnEngine engine;
    ASSERT_TRUE(engine.initialize());
    EXPECT_EQ(engine.writerCount(), 0);
    ASSERT_EQ(engine.deviceCount(), 1);
    EXPECT_TRUE(engine.device(0).imageFile);
    BurnEngine::Options none;
    none.offerImageFile = false;
    BurnEngine bare(none);
    ASSERT_TRUE(bare.initialize());
    EXPECT_EQ(bare.deviceCount(), 0);
}
