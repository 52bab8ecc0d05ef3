/*
 * Runs the player core against the real player program on clips made with ffmpeg, and on a disc
 * made with dvdauthor and genisoimage. The fixture makes two short clips once for the suite and
 * sets each core to null audio, no postprocessing and -vo null, so no sound or display device is
 * needed. Each test fills the playlist, starts an entry with playEntry and waits on state, signals
 * or the log through QTest::qWaitFor, which keeps the event loop running so the process output is
 * read. The tests cover moving through a list, stopping, killing, restarting, missing programs,
 * bad files, discs, rotated video and ending the player with its parent.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <tuple>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "lumevora/player/Core.h"
#include "lumevora/player/plist.h"

namespace {

// True only when the tool finishes within 60 s with a normal exit and code 0; a tool that cannot
// start also gives false.
bool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL")); // dvdauthor's table of contents
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

/** Two-second clips and a small DVD folder, made once for the suite. */
class MplayerRun : public ::testing::Test
{
protected:
    // Made once for the suite and shared by the tests; one name holds a blank, so its path must
    // reach the player as a single argument.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        for (const char *name : {"one clip.avi", "two.avi"}) {
            ASSERT_TRUE(
                runTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc=size=320x240:rate=25:duration=2"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=2"),
                         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                         QStringLiteral("mp2"), s_dir->filePath(QString::fromLatin1(name))}));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Every test's core uses null audio, no postprocessing and the null video output, so a test
    // that needs other settings changes them after this.
    void SetUp() override
    {
        core.settings().audioOut = PlayerSettings::NullOutput;
        core.settings().postproc = 0;
        core.settings().params = QStringLiteral("-vo null");
    }

    static QString clip(const char *name) { return s_dir->filePath(QString::fromLatin1(name)); }

    static QTemporaryDir *s_dir;
    TPlaylist playlist;
    // core is initialised after playlist because members are built in declaration order and it is
    // given the playlist's address.
    Core core{&playlist};
};

QTemporaryDir *MplayerRun::s_dir = nullptr;

TEST_F(MplayerRun, PlaysAnswersPositionEndsAndMovesToTheNextEntry)
{
    playlist.addPath(clip("one clip.avi"));
    playlist.addPath(clip("two.avi"));
    QSignalSpy position(&core, &Core::positionChanged);
    QSignalSpy ended(&core, &Core::playlistEnded);

    core.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(core.isRunning()) << core.log().lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(core.displayName(), QStringLiteral("one clip.avi"));
    // The event loop keeps running while waiting, so the core can read the player's output and
    // move its state to Playing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000))
        << core.log().lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(core.videoWidth(), 320);
    // Asks the player for its position; the test then waits for positionChanged before reading the
    // length.
    core.sendCommand(QStringLiteral("get_percent_pos"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return position.count() > 0; }, 5000));
    EXPECT_EQ(core.lengthText(), QStringLiteral("0:00:02"));
    EXPECT_EQ(core.streamInfo().videoWidth, 320);

    // When the first clip ends the core marks it Played and moves to entry 1 with no call from the
    // test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return playlist.currentIndex() == 1; }, 10000));
    EXPECT_EQ(playlist.entry(0).state, TPlaylistEntry::Played);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000));
    EXPECT_EQ(core.displayName(), QStringLiteral("two.avi"));
    // The last entry ends: nothing more plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 10000));
    EXPECT_FALSE(core.isRunning());
    EXPECT_EQ(core.state(), PlayerState::Stopped);
    EXPECT_EQ(playlist.entry(1).state, TPlaylistEntry::Played);
}

TEST_F(MplayerRun, StopEndsTheRunningProcess)
{
    playlist.addPath(clip("two.avi"));
    // -loop 0 keeps the clip repeating, so it is still playing when stop is called.
    core.settings().params = QStringLiteral("-vo null -loop 0");
    QSignalSpy stopped(&core, &Core::stoppedControls);
    core.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000));
    QElapsedTimer timer;
    timer.start();
    core.stop();
    // stop returns at once in the Closing state; the process ends later and the state becomes
    // Stopped.
    EXPECT_EQ(core.state(), PlayerState::Closing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.isRunning(); }, 3000));
    EXPECT_EQ(core.state(), PlayerState::Stopped);
    ASSERT_EQ(stopped.count(), 1);
    // The signal's first argument is true for a stop that was asked for.
    EXPECT_TRUE(stopped.at(0).at(0).toBool()) << "a requested stop";
    EXPECT_EQ(playlist.currentIndex(), 0) << "a stop does not move on";
}

TEST_F(MplayerRun, StopEndsAPlayerThatIgnoresQuit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString stubborn = folder.filePath(QStringLiteral("stubborn-player"));
    {
        QFile f(stubborn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script ignores SIGTERM, prints the line that marks playback as started, then sleeps,
        // so a quit request alone does not end it.
        f.write("#!/bin/sh\ntrap '' TERM\necho 'Starting playback...'\nexec sleep 60\n");
    }
    QFile::setPermissions(stubborn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    core.setProgramFolder(folder.path());
    core.setProgramName(QStringLiteral("stubborn-player"));
    playlist.addPath(clip("two.avi"));
    core.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(core.isRunning());
    core.stop();
    // The process is still alive right after stop; within 5 s the core kills it and reports Error.
    EXPECT_TRUE(core.isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.isRunning(); }, 5000));
    EXPECT_EQ(core.state(), PlayerState::Error) << "killed";

    // Stop and wait returns with the process gone.
    core.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(core.isRunning());
    // stopAndWait blocks until the process is gone, so no wait loop is needed here.
    core.stopAndWait();
    EXPECT_FALSE(core.isRunning());
}

TEST_F(MplayerRun, RestartKeepsPlayingTheSameFile)
{
    playlist.addPath(clip("two.avi"));
    core.settings().params = QStringLiteral("-vo null -loop 0");
    core.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000));
    // A different process id after restart shows a new process was started, and aspect 2 must show
    // up in its logged command line as -aspect 16:9.
    const qint64 first = core.processId();
    core.settings().aspect = 2;
    core.restart();
    ASSERT_TRUE(core.isRunning());
    EXPECT_NE(core.processId(), first);
    EXPECT_TRUE(core.log().lines().join(QLatin1Char(' ')).contains(QStringLiteral("-aspect 16:9")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000));
    core.stopAndWait();
    EXPECT_FALSE(core.isRunning());
}

TEST_F(MplayerRun, KilledFromOutsideIsNoticed)
{
    playlist.addPath(clip("two.avi"));
    core.settings().params = QStringLiteral("-vo null -loop 0");
    core.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000));
    // SIGKILL ends the player with no quit from the core, which must still notice the exit and
    // report Error.
    ASSERT_EQ(::kill(pid_t(core.processId()), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.isRunning(); }, 3000));
    EXPECT_EQ(core.state(), PlayerState::Error);
    // Usable again: the same entry plays.
    core.playRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000));
    core.stopAndWait();
}

TEST_F(MplayerRun, MissingPlayerGivesErrorAndItsLogLines)
{
    // A program that cannot be found fails to start at once, so isRunning is already false after
    // playEntry returns.
    core.setProgramName(QStringLiteral("no-such-mplayer-program"));
    playlist.addPath(clip("two.avi"));
    playlist.addPath(clip("one clip.avi"));
    core.playEntry(0, TPlaylistEntry::Skipped);
    EXPECT_FALSE(core.isRunning());
    EXPECT_EQ(core.state(), PlayerState::Error);
    const QStringList log = core.log().lines();
    ASSERT_GE(log.size(), 3);
    // The last three log lines are the error number with its text, then a hint naming the program.
    EXPECT_EQ(log.at(log.size() - 3), QStringLiteral("Error 2 while call codec:"));
    EXPECT_EQ(log.at(log.size() - 2), QStringLiteral("No such file or directory"));
    EXPECT_TRUE(
        log.last().startsWith(QStringLiteral("Please check if no-such-mplayer-program is installed")));
    // Nothing else is tried.
    QTest::qWait(1300);
    // 1.3 s after the failed start the index is still 0, so the core did not go on to the second
    // entry.
    EXPECT_EQ(playlist.currentIndex(), 0);
}

TEST_F(MplayerRun, UnplayableFileShowsTheErrorThenTheNextPlays)
{
    // The name starts with a dash and holds shell characters, and the log must show it as given.
    const QString bad = s_dir->filePath(QStringLiteral("-bad $(x).avi"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a video at all\n");
    }
    playlist.addPath(bad);
    playlist.addPath(clip("two.avi"));
    QSignalSpy states(&core, &Core::stateChanged);
    core.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Error; }, 10000));
    EXPECT_TRUE(core.log().lines().join(QLatin1Char('\n')).contains(QStringLiteral("-bad $(x).avi")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return playlist.currentIndex() == 1 && core.state() == PlayerState::Playing; }, 10000));
    // The failed entry keeps its Skipped state rather than becoming Played.
    EXPECT_EQ(playlist.entry(0).state, TPlaylistEntry::Skipped);
    core.stopAndWait();

    // A list of nothing but bad files under repeat stops after one round.
    TPlaylist badOnly;
    badOnly.addPath(bad);
    badOnly.addPath(bad);
    // Two bad entries under repeat: each opens once, then the core stays in Error instead of
    // starting another round.
    badOnly.setRepeat(true);
    Core other(&badOnly);
    other.settings() = core.settings();
    int openings = 0;
    // Counts Opening states, one for each entry the core starts.
    QObject::connect(&other, &Core::stateChanged,
                     [&openings](PlayerState s) { openings += s == PlayerState::Opening; });
    other.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openings == 2 && !other.isRunning(); }, 20000));
    // Longer than the pause before the next entry: nothing starts again.
    QTest::qWait(2500);
    // Still two openings after 2.5 s more, so no second round began.
    EXPECT_EQ(openings, 2);
    EXPECT_FALSE(other.isRunning());
    EXPECT_EQ(other.state(), PlayerState::Error);
}

// Builds ffmpeg arguments for a test pattern of the given size and a sine tone, both lasting
// seconds, with the extra output options before the output path.
QStringList ffmpegClip(const QString &size, int seconds, const QStringList &more, const QString &out)
{
    return QStringList{QStringLiteral("-hide_banner"),
                       QStringLiteral("-loglevel"),
                       QStringLiteral("error"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("sine=duration=%1").arg(seconds)} +
           more + QStringList{out};
}

TEST_F(MplayerRun, DiscPlaysWithItsTitlesAndChapters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Title 1: 16:9, three seconds in two chapters; title 2: 4:3, two seconds.
    const QString wide = dir.filePath(QStringLiteral("wide.mpg"));
    const QString narrow = dir.filePath(QStringLiteral("narrow.mpg"));
    ASSERT_TRUE(
        runTool(QStringLiteral("ffmpeg"), ffmpegClip(QStringLiteral("720x576"), 3,
                                                     {QStringLiteral("-target"), QStringLiteral("pal-dvd"),
                                                      QStringLiteral("-aspect"), QStringLiteral("16:9")},
                                                     wide)));
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                        ffmpegClip(QStringLiteral("720x576"), 2,
                                   {QStringLiteral("-target"), QStringLiteral("pal-dvd")}, narrow)));
    const QString disc = dir.filePath(QStringLiteral("disc"));
    // Title 1 gets chapter points at 0 and 1 s from -c 0,1, title 2 has one chapter, and the -T
    // run writes the disc's table of contents.
    ASSERT_TRUE(runTool(QStringLiteral("dvdauthor"), {QStringLiteral("-o"), disc, QStringLiteral("-t"),
                                                      QStringLiteral("-c"), QStringLiteral("0,1"), wide}));
    ASSERT_TRUE(
        runTool(QStringLiteral("dvdauthor"), {QStringLiteral("-o"), disc, QStringLiteral("-t"), narrow}));
    ASSERT_TRUE(runTool(QStringLiteral("dvdauthor"), {QStringLiteral("-o"), disc, QStringLiteral("-T")}));

    // addPath turns the disc folder into a single entry named DVD.
    playlist.addPath(disc);
    ASSERT_EQ(playlist.count(), 1);
    EXPECT_EQ(playlist.entry(0).displayName, QStringLiteral("DVD"));
    QSignalSpy discChanged(&core, &Core::discChanged);
    core.playEntry(0, TPlaylistEntry::Skipped);
    EXPECT_EQ(core.displayName(), QStringLiteral("DVD"));
    EXPECT_TRUE(core.isDisc());
    const auto log = [this] { return core.log().lines().join(QLatin1Char('\n')); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 15000))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("dvdnav://")));
    EXPECT_GT(discChanged.count(), 0);

    const QList<DvdTitle> titles = core.disc().titles();
    ASSERT_EQ(titles.size(), 2) << log().toStdString();
    EXPECT_NEAR(titles.at(0).seconds, 3.0, 0.5);
    EXPECT_EQ(titles.at(0).chapterEnds.size(), 2);
    EXPECT_NEAR(titles.at(1).seconds, 2.0, 0.5);
    EXPECT_EQ(core.disc().currentTitle(), 1);
    // Shown at the disc's display aspect: 720 x 576 at 16:9.
    EXPECT_EQ(core.videoWidth(), 1024);
    // 576 × 16 / 9 gives the expected width of 1024, while the height stays 576.
    EXPECT_EQ(core.videoHeight(), 576);

    // After one chapter step from the start, the player's answer to the chapter query is expected
    // to read ANS_chapter=1.
    core.stepChapter(1);
    core.sendCommand(QStringLiteral("get_property chapter"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log().contains(QStringLiteral("ANS_chapter=1")); }, 5000))
        << log().toStdString();
    core.playTitle(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return core.disc().currentTitle() == 2; }, 5000))
        << log().toStdString();
    core.stopAndWait();

    // The same disc as an image plays the same way.
    const QString image = dir.filePath(QStringLiteral("disc.iso"));
    ASSERT_TRUE(
        runTool(QStringLiteral("genisoimage"),
                {QStringLiteral("-quiet"), QStringLiteral("-dvd-video"), QStringLiteral("-o"), image, disc}));
    playlist.clear();
    playlist.addPath(image);
    core.playEntry(0, TPlaylistEntry::Skipped);
    // The image is checked only until both titles have been read from the player's output.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.disc().titles().size() == 2; }, 15000))
        << log().toStdString();
    core.stopAndWait();
}

TEST_F(MplayerRun, TurnedPhoneVideoPlaysUpright)
{
    const QString plain = s_dir->filePath(QStringLiteral("plain.mp4"));
    const QString turned = s_dir->filePath(QStringLiteral("turned.mp4"));
    ASSERT_TRUE(runTool(
        QStringLiteral("ffmpeg"),
        ffmpegClip(QStringLiteral("320x240"), 1, {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}, plain)));
    // The way phones record it: the picture stored lying, with a display
    // matrix that reads -90 (this FFmpeg writes that matrix for the tag 270).
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-i"), plain, QStringLiteral("-c"), QStringLiteral("copy"),
                         QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=270"), turned}));
    // The clip tagged rotate=270 is expected to report a rotation of 90 and play with width and
    // height swapped.
    for (const auto &[file, rotation, size] :
         {std::tuple{plain, 0, QSize(320, 240)}, std::tuple{turned, 90, QSize(240, 320)}}) {
        playlist.clear();
        playlist.addPath(file);
        core.playEntry(0, TPlaylistEntry::Skipped);
        ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000))
            << core.log().lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(core.rotation(), rotation) << file.toStdString();
        EXPECT_EQ(QSize(core.videoWidth(), core.videoHeight()), size) << file.toStdString();
        core.stopAndWait();
    }
}

// Run by PlayerEndsTheRunningMplayer in a process of its own: plays until killed.
TEST_F(MplayerRun, ChildPlaysUntilKilled)
{
    // Runs only inside the child process started by the next test, which sets PLAYER_TEST_CHILD.
    if (qEnvironmentVariableIsEmpty("PLAYER_TEST_CHILD"))
        GTEST_SKIP() << "started only by PlayerEndsTheRunningMplayer";
    // Long and quiet, so that an orphan is not ended by writing into the
    // closed pipe before the check.
    const QString longClip = s_dir->filePath(QStringLiteral("long.avi"));
    ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"),
                        ffmpegClip(QStringLiteral("160x120"), 30,
                                   {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}, longClip)));
    playlist.addPath(longClip);
    core.settings().params = QStringLiteral("-vo null -quiet");
    core.playEntry(0, TPlaylistEntry::Skipped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.state() == PlayerState::Playing; }, 10000));
    // Prints the player's process id for the parent test to read; the flush is needed because
    // stdout to a pipe is buffered.
    std::printf("MPLAYER_PID=%lld\n", static_cast<long long>(core.processId()));
    std::fflush(stdout);
    QTest::qWait(60000);
}

TEST_F(MplayerRun, PlayerEndsTheRunningMplayer)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLAYER_TEST_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Starts this same test binary again through /proc/self/exe, with only the child test
    // selected.
    child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                {QStringLiteral("--gtest_filter=MplayerRun.ChildPlaysUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(5000));
    qint64 mplayer = 0;
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            child.waitForReadyRead(20);
            out += child.readAllStandardOutput();
            const qsizetype at = out.indexOf("MPLAYER_PID=");
            if (at < 0 || out.indexOf('\n', at) < 0)
                return false;
            // 12 is the length of "MPLAYER_PID=", so the digits after it up to the newline are
            // parsed.
            mplayer = out.mid(at + 12, out.indexOf('\n', at) - at - 12).toLongLong();
            return true;
        },
        20000))
        << out.toStdString();
    ASSERT_GT(mplayer, 0);
    // SIGTERM ends the child test process, and the player it started must not outlive it.
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    ASSERT_TRUE(child.waitForFinished(5000));
    // Gone, or a zombie waiting for a parent that does not reap it.
    const auto gone = [mplayer] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(mplayer));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        // In /proc/PID/stat the state letter comes two characters after the last ")", which ends
        // the command name; Z means a zombie, and a missing file means the process is gone.
        const qsizetype close = text.lastIndexOf(')');
        return close > 0 && text.mid(close + 2, 1) == "Z";
    };
    const bool ended = QTest::qWaitFor(gone, 3000);
    // A player that is still alive is killed, so the test leaves no process behind.
    if (!ended)
        ::kill(pid_t(mplayer), SIGKILL);
    EXPECT_TRUE(ended) << "mplayer " << mplayer << " outlived the player";
}

} // namespace
