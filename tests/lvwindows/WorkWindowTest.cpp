// The work window: a whole build from the main window, read back with
// lsdvd, and Cancel while the conversions run.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "LvWindowFixture.h"
#include "common/platform/AppFolders.h"
#include "lumevora/authoring/ui/TworkForm.h"
#include "lumevora/wizard/TdvdtypeForm.h"
#include "lumevora/wizard/TmainForm.h"

namespace {

// Each test gets a freshly shown main window, and every test here drives it from the add step
// through to a build.
class WorkWindowTest : public LvWindowTest
{
protected:
    void SetUp() override
    {
        LvWindowTest::SetUp();
        m_window = std::make_unique<TmainForm>();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture's teardown, while the fixture state it
        // may still reach is intact.
        m_window.reset();
        LvWindowTest::TearDown();
    }
    // Queues the clips as the answer to the next file prompt, adds them and waits for adding to
    // end. It then presses Next twice; pages count from 0, so step three is page 2.
    void addAndGoToStepThree(const QStringList &clips)
    {
        m_dialogs->fileAnswers.push_back(clips);
        m_window->findChild<QToolButton *>(QStringLiteral("btnAdd"))->click();
        ASSERT_TRUE(waitUntil([this] { return !m_window->isAdding(); }));
        ASSERT_EQ(m_window->project().count(), clips.size());
        m_window->findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
        m_window->findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
        ASSERT_EQ(m_window->page(), 2);
    }
    // VIDEO_TS is the disc folder inside dvdFolder(), where the build writes its IFO files.
    QString videoTs() const { return m_window->dvdFolder() + QStringLiteral("/VIDEO_TS"); }

    std::unique_ptr<TmainForm> m_window;
};

TEST_F(WorkWindowTest, BuildEndsCompletedWithADiscLsdvdReads)
{
    const QStringList clips{makeClip(QStringLiteral("one.avi"), 1), makeClip(QStringLiteral("two.avi"), 2),
                            makeClip(QStringLiteral("three.avi"), 3)};
    addAndGoToStepThree(clips);

    QStringList log;
    QList<QStringList> rows;
    QString buttonText;
    QStringList stepTexts;
    int maxConversion = 0;
    // The work window is checked while it is open, inside this lambda. Everything later assertions
    // need is copied into the outer variables first.
    m_window->runDialog = [&](QDialog &dialog) {
        auto *work = qobject_cast<TworkForm *>(&dialog);
        EXPECT_NE(work, nullptr);
        if (!work)
            return int(QDialog::Rejected);
        EXPECT_EQ(work->windowTitle(), QStringLiteral("Processing.."));
        auto *table = work->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
        // On every rowChanged, records the highest conversion progress seen and a full copy of the
        // table's seven columns. rows is cleared each time, so only the last snapshot is kept.
        QObject::connect(work->session(), &DvdBuild::rowChanged, [&] {
            maxConversion =
                qMax(maxConversion,
                     work->findChild<QProgressBar *>(QStringLiteral("conversionProgressBar"))->value());
            rows.clear();
            for (int i = 0; i < table->topLevelItemCount(); ++i) {
                QStringList row;
                for (int c = 0; c < 7; ++c)
                    row << table->topLevelItem(i)->text(c);
                rows << row;
            }
        });
        work->show();
        // The tools' output is there for who asks; the steps are in plain words.
        EXPECT_TRUE(work->findChild<QWidget *>(QStringLiteral("logArea"))->isHidden());
        // 300000 ms gives the three conversions and the authoring up to five minutes.
        EXPECT_TRUE(waitUntil([&] { return work->session()->hasEnded(); }, 300000));
        // The short wait lets events queued at the end reach the window before its widgets are
        // read.
        QTest::qWait(50);
        auto *steps = work->findChild<QListWidget *>(QStringLiteral("stepList"));
        for (int i = 0; i < steps->count(); ++i)
            stepTexts << steps->item(i)->text();
        EXPECT_TRUE(work->findChild<QWidget *>(QStringLiteral("logArea"))->isHidden());
        log = work->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))
                  ->toPlainText()
                  .split(QLatin1Char('\n'));
        auto *done = work->findChild<QPushButton *>(QStringLiteral("Button1"));
        buttonText = done->text();
        EXPECT_TRUE(done->isEnabled());
        EXPECT_TRUE(work->findChild<QPushButton *>(QStringLiteral("Button2"))->isHidden());
        EXPECT_TRUE(work->findChild<QPushButton *>(QStringLiteral("btnPlayDisc"))->isVisible());
        // btnBurner ends the dialog. The main window's openBurner may run from a queued event,
        // which is why a short wait comes before burnerAsked is checked.
        work->findChild<QPushButton *>(QStringLiteral("btnBurner"))->click();
        return dialog.result();
    };
    bool burnerAsked = false;
    m_window->openBurner = [&] { burnerAsked = true; };
    m_window->findChild<QPushButton *>(QStringLiteral("btnBuild"))->click();

    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("Completed successfully!"))
        << log.join(QLatin1Char('\n')).toStdString();
    // The authoring part of the log in its order.
    const QStringList order{QStringLiteral("Creating menu picture highlight"),
                            QStringLiteral("Creating menu picture select"),
                            QStringLiteral("Creating menu data"),
                            QStringLiteral("Creating dvd data."),
                            QStringLiteral("Creating menu picture"),
                            QStringLiteral("menu 1"),
                            QStringLiteral("Authoring DVD..."),
                            QStringLiteral("Completed")};
    // Each step is searched for only after the index where the previous one was found. A missing
    // step gives -1 and fails EXPECT_GT. qMax keeps at from going backwards, so later steps are
    // still checked; e.g. at 3 and a missing step leave at at 3.
    int at = -1;
    for (const QString &step : order) {
        const int found = int(log.indexOf(step, at + 1));
        EXPECT_GT(found, at) << step.toStdString();
        at = qMax(at, found);
    }
    EXPECT_EQ(buttonText, QStringLiteral("&Close"));
    EXPECT_EQ(stepTexts, (QStringList{QStringLiteral("\u2714  Converting the videos: 3 of 3 done"),
                                      QStringLiteral("\u2714  Making the menu"),
                                      QStringLiteral("\u2714  Writing the DVD folder")}));
    // Every conversion row had its seven columns filled while it ran.
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The columns are: source path, a number from 1, input size in bytes, progress, FPS, an
        // hh:mm:ss time and the output size.
        EXPECT_EQ(rows[i][0], clips[i]);
        EXPECT_EQ(rows[i][1], QString::number(i + 1));
        EXPECT_EQ(rows[i][2], QString::number(QFileInfo(clips[i]).size()));
        EXPECT_EQ(rows[i][3], QStringLiteral("100%"));
        EXPECT_FALSE(rows[i][4].isEmpty()) << "FPS";
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(rows[i][5]).hasMatch());
        EXPECT_GT(rows[i][6].toLongLong(), 0) << "output size";
    }
    EXPECT_GT(maxConversion, 0);
    // A successful build moves the main window to page 3.
    EXPECT_EQ(m_window->page(), 3);
    QTest::qWait(20);
    EXPECT_TRUE(burnerAsked);

    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {m_window->dvdFolder()});
    ASSERT_TRUE(lsdvd.waitForFinished(60000));
    const QString listing = QString::fromLocal8Bit(lsdvd.readAllStandardOutput());
    EXPECT_EQ(lsdvd.exitCode(), 0) << lsdvd.readAllStandardError().toStdString();
    // With the multiline option, ^ matches at each line start, so this counts the "Title: N" lines
    // lsdvd prints: one per clip.
    EXPECT_EQ(listing.count(
                  QRegularExpression(QStringLiteral("^Title: \\d+"), QRegularExpression::MultilineOption)),
              3)
        << listing.toStdString();
}

// The chapter interval of the DVD Type dialog reaches the disc. The title is
// a 12-minute DVD-ready copy of one short piece, so nothing is converted.
TEST_F(WorkWindowTest, ChapterIntervalFromTheDvdTypeDialogReachesTheDisc)
{
    const QString piece = m_dir.filePath(QStringLiteral("piece.mpg"));
    const QString twelve = m_dir.filePath(QStringLiteral("twelve.mpg"));
    // Runs ffmpeg without stdin, logging errors only and overwriting outputs; a failed run is
    // recorded with its stderr.
    auto ffmpeg = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                      QStringLiteral("error"), QStringLiteral("-y")} +
                                              args);
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    // A 10-second NTSC DVD-compliant test pattern with AC3 audio, 4:3 at 500 kb/s.
    ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=720x480:rate=30000/1001:duration=10"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=sample_rate=48000:duration=10"), QStringLiteral("-target"),
            QStringLiteral("ntsc-dvd"), QStringLiteral("-b:v"), QStringLiteral("500k"),
            QStringLiteral("-aspect"), QStringLiteral("4:3"), QStringLiteral("-c:a"), QStringLiteral("ac3"),
            QStringLiteral("-shortest"), piece});
    // -stream_loop 71 plays the piece 72 times: 72 × 10 s = 720 s = 12 minutes. It is copied
    // without re-encoding into a DVD program stream.
    ffmpeg({QStringLiteral("-stream_loop"), QStringLiteral("71"), QStringLiteral("-i"), piece,
            QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("dvd"),
            twelve});
    // Without both files there is nothing to build, so the test stops here.
    if (HasFailure())
        return;

    // This runDialog answers the DVD Type dialog opened by btnDvdType and sets chapters every 3
    // minutes. It is then replaced for the work window.
    m_window->runDialog = [](QDialog &dialog) {
        auto *type = qobject_cast<TdvdtypeForm *>(&dialog);
        EXPECT_NE(type, nullptr);
        if (type)
            type->setChapterMinutes(3);
        return int(QDialog::Accepted);
    };
    m_window->findChild<QPushButton *>(QStringLiteral("btnDvdType"))->click();
    addAndGoToStepThree({twelve});
    bool ended = false;
    m_window->runDialog = [&](QDialog &dialog) {
        auto *work = qobject_cast<TworkForm *>(&dialog);
        if (!work)
            return int(QDialog::Rejected);
        work->show();
        ended = waitUntil([&] { return work->session()->hasEnded(); }, 120000);
        QTest::qWait(50);
        work->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        return dialog.result();
    };
    m_window->openBurner = [] {};
    m_window->findChild<QPushButton *>(QStringLiteral("btnBuild"))->click();
    ASSERT_TRUE(ended);

    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"), {QStringLiteral("-c"), m_window->dvdFolder()});
    ASSERT_TRUE(lsdvd.waitForFinished(60000));
    const QString listing = QString::fromLocal8Bit(lsdvd.readAllStandardOutput());
    // 0:00, 3:00, 6:00 and 9:00.
    static const QRegularExpression title(QStringLiteral("Title: 01, Length: 00:1[12]:.* Chapters: (\\d+)"));
    // The length may read 11 or 12 minutes. 12 minutes cut every 3 gives the 4 chapters expected
    // below.
    const QRegularExpressionMatch m = title.match(listing);
    ASSERT_TRUE(m.hasMatch()) << listing.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 4) << listing.toStdString();
}

TEST_F(WorkWindowTest, CancelDuringConversionStopsEveryTaskAndKeepsThePreviousDisc)
{
    // Two 40-second PAL-size clips keep the conversions running long enough for Cancel to land
    // mid-way.
    const QString big = QStringLiteral("720x576");
    addAndGoToStepThree(
        {makeClip(QStringLiteral("long1.avi"), 40, big), makeClip(QStringLiteral("long2.avi"), 40, big)});
    // The disc of an earlier build stays as it was.
    ASSERT_TRUE(QDir().mkpath(videoTs()));
    const QString ifo = videoTs() + QStringLiteral("/VIDEO_TS.IFO");
    {
        QFile f(ifo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the previous disc");
    }

    Job::Outcome outcome = Job::Outcome::NotRun;
    int result = -1;
    QStringList progressAtCancel;
    bool closedWhileRunning = false;
    m_window->runDialog = [&](QDialog &dialog) {
        auto *work = qobject_cast<TworkForm *>(&dialog);
        if (!work)
            return int(QDialog::Rejected);
        auto *table = work->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
        // Records whether the session was still running when the dialog finished. It is expected
        // to be false, meaning the window closes only after the work has stopped.
        QObject::connect(work, &QDialog::finished,
                         [&] { closedWhileRunning = work->session()->isRunning(); });
        work->show();
        // Wait until both conversions report progress, then Cancel and answer Yes.
        EXPECT_TRUE(waitUntil([&] {
            return table->topLevelItemCount() == 2 &&
                   table->topLevelItem(0)->text(3).endsWith(QLatin1Char('%')) &&
                   table->topLevelItem(1)->text(3).endsWith(QLatin1Char('%'));
        }));
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            progressAtCancel << table->topLevelItem(i)->text(3);
        // Queued as the answer to the confirmation question that Button2 asks.
        m_dialogs->answers.push_back(DialogService::Answer::Yes);
        QElapsedTimer clock;
        clock.start();
        work->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        EXPECT_TRUE(waitUntil([&] { return work->session()->hasEnded() && !work->isVisible(); }, 30000));
        // Reported, not judged: how long the stop took on this machine.
        RecordProperty("cancel_ms", int(clock.elapsed()));
        outcome = work->session()->outcome();
        result = dialog.result();
        return result;
    };
    m_window->findChild<QPushButton *>(QStringLiteral("btnBuild"))->click();

    EXPECT_EQ(progressAtCancel.size(), 2);
    // The last recorded dialog call is the cancel question, with its exact wording.
    EXPECT_EQ(m_dialogs->calls.back().kind, QStringLiteral("question"));
    EXPECT_EQ(m_dialogs->calls.back().text, QStringLiteral("Do you want to cancel the conversion ?"));
    EXPECT_EQ(outcome, Job::Outcome::Cancelled);
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_FALSE(closedWhileRunning);
    QFile previous(ifo);
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), QByteArray("the previous disc"));
    // After a cancel only the old IFO remains, no ".new" folder is left beside the disc, and no
    // .mpg conversion output stays in the data folder's mpeg subfolder.
    EXPECT_EQ(QDir(videoTs()).entryList(QDir::Files), QStringList{QStringLiteral("VIDEO_TS.IFO")});
    EXPECT_FALSE(QFileInfo::exists(m_window->dvdFolder() + QStringLiteral(".new")));
    const QDir mpeg(AppFolders::dataSubFolder(QStringLiteral("lumevora")) + QStringLiteral("mpeg"));
    EXPECT_EQ(mpeg.entryList({QStringLiteral("*.mpg")}, QDir::Files), QStringList());
}

// A command-line build of the same data folder runs: the window's build is
// refused before the work window opens, and the running build's disc is untouched.
TEST_F(WorkWindowTest, BuildIsRefusedWhileAnotherBuildRuns)
{
    addAndGoToStepThree({makeClip(QStringLiteral("a.avi"), 1)});
    ASSERT_TRUE(QDir().mkpath(videoTs()));
    // Takes the build lock without waiting, standing for another build of the same data folder. It
    // is held until other goes out of scope at the test's end.
    QLockFile other(AppFolders::dataSubFolder(QStringLiteral("lumevora")) + QStringLiteral("build.lock"));
    ASSERT_TRUE(other.tryLock(0));
    bool opened = false;
    m_window->runDialog = [&](QDialog &) {
        opened = true;
        return int(QDialog::Rejected);
    };
    m_window->findChild<QPushButton *>(QStringLiteral("btnBuild"))->click();
    // The refusal comes before the work window opens, so runDialog is never called and the main
    // window stays on page 2.
    EXPECT_FALSE(opened);
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().last().contains(QStringLiteral("Another DVD build")))
        << messages().last().toStdString();
    EXPECT_TRUE(QFileInfo::exists(videoTs()));
    EXPECT_EQ(m_window->page(), 2);
}

TEST_F(WorkWindowTest, AnswerNoKeepsTheBuildRunning)
{
    addAndGoToStepThree({makeClip(QStringLiteral("a.avi"), 2)});
    Job::Outcome outcome = Job::Outcome::NotRun;
    m_window->runDialog = [&](QDialog &dialog) {
        auto *work = qobject_cast<TworkForm *>(&dialog);
        work->show();
        EXPECT_TRUE(waitUntil([&] { return work->session()->isRunning(); }));
        // No to the cancel question leaves the window open and the build running to success;
        // Button1 then closes it.
        m_dialogs->answers.push_back(DialogService::Answer::No);
        work->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        EXPECT_TRUE(work->isVisible());
        EXPECT_TRUE(waitUntil([&] { return work->session()->hasEnded(); }, 300000));
        outcome = work->session()->outcome();
        work->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        return dialog.result();
    };
    m_window->findChild<QPushButton *>(QStringLiteral("btnBuild"))->click();
    EXPECT_EQ(outcome, Job::Outcome::Succeeded);
    EXPECT_TRUE(QFileInfo::exists(videoTs() + QStringLiteral("/VIDEO_TS.IFO")));
}

// "Yes" to the cancel question, given after the work has ended, cancels
// nothing and says so; the window then closes as after any end.
TEST_F(WorkWindowTest, CancelAnsweredAfterTheEndSaysItHadEnded)
{
    addAndGoToStepThree({makeClip(QStringLiteral("a.avi"), 1)});
    // The person takes their time: the build ends while the question is open.
    struct SlowAnswer : RecordingDialogService
    {
        // Set inside runDialog before Button2 is clicked, so it is non-null whenever question()
        // runs.
        DvdBuild *session = nullptr;
        Answer question(const QString &text, const QString &title) override
        {
            const Answer answer = RecordingDialogService::question(text, title);
            waitUntil([this] { return session->hasEnded(); }, 300000);
            return answer;
        }
    };
    auto slow = std::make_shared<SlowAnswer>();
    // Replaces the fixture's recorder for this test, so slow->messages() holds the "already ended"
    // message.
    setDialogService(slow);
    Job::Outcome outcome = Job::Outcome::NotRun;
    m_window->runDialog = [&](QDialog &dialog) {
        auto *work = qobject_cast<TworkForm *>(&dialog);
        if (!work)
            return int(QDialog::Rejected);
        slow->session = work->session();
        work->show();
        EXPECT_TRUE(waitUntil([&] { return work->session()->isRunning(); }));
        slow->answers.push_back(DialogService::Answer::Yes);
        work->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        // Read right after the click: the late Yes leaves the outcome Succeeded, and Button1
        // already reads Close.
        outcome = work->session()->outcome();
        EXPECT_TRUE(work->isVisible());
        EXPECT_EQ(work->findChild<QPushButton *>(QStringLiteral("Button1"))->text(),
                  QStringLiteral("&Close"));
        work->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        return dialog.result();
    };
    m_window->findChild<QPushButton *>(QStringLiteral("btnBuild"))->click();
    EXPECT_EQ(outcome, Job::Outcome::Succeeded);
    EXPECT_EQ(slow->messages(),
              QStringList{QStringLiteral("The work had already ended; nothing was cancelled.")});
    EXPECT_TRUE(QFileInfo::exists(videoTs() + QStringLiteral("/VIDEO_TS.IFO")));
}

} // namespace
