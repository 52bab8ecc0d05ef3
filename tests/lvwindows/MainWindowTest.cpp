// The main window: wizard buttons, page refusal, the video list commands,
// missing files, output path, project files.
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

#include "LvWindowFixture.h"
#include "common/platform/SettingsStore.h"
#include "lumevora/authoring/DvdBuild.h"
#include "lumevora/authoring/DvdConversionJob.h"
#include "lumevora/wizard/TdvdtypeForm.h"
#include "lumevora/wizard/TmainForm.h"
#include "lumevora/wizard/TmissingForm.h"
#include "lumevora/wizard/TnewprojectForm.h"

namespace {

// Each test gets a new, exposed main window. Its runDialog hook counts every dialog and answers
// with m_answer, or with Rejected when no answer is set, so no dialog ever waits for a user.
class MainWindowTest : public LvWindowTest
{
protected:
    void SetUp() override
    {
        LvWindowTest::SetUp();
        m_window = std::make_unique<TmainForm>();
        m_window->runDialog = [this](QDialog &dialog) {
            ++m_dialogsShown;
            return m_answer ? m_answer(dialog) : int(QDialog::Rejected);
        };
        m_window->show();
        // Waiting for exposure makes clicks and visibility checks act on a window that is really
        // shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        // The window is destroyed first, while the test's dialog service is still installed.
        m_window.reset();
        LvWindowTest::TearDown();
    }

    template <typename T> T *child(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    // isHidden reads the widget's own flag, so a button still counts as shown even when its parent
    // tab page is not the current one.
    bool shown(const char *name) const { return !child<QWidget>(name)->isHidden(); }

    // Queues the list as the answer to the next file dialog, clicks Add, then waits until adding
    // ends. The ASSERT only leaves this helper; the test goes on after a timeout.
    void add(const QStringList &files)
    {
        m_dialogs->fileAnswers.push_back(files);
        child<QToolButton>("btnAdd")->click();
        ASSERT_TRUE(waitUntil([this] { return !m_window->isAdding(); }));
    }
    // Collects the texts of the thumbnail list's items in row order.
    QStringList captions() const
    {
        QStringList texts;
        auto *view = child<QListWidget>("ImageEnMView2");
        for (int i = 0; i < view->count(); ++i)
            texts << view->item(i)->text();
        return texts;
    }
    QStringList videos() const { return m_window->project().videoFiles(); }

    std::unique_ptr<TmainForm> m_window;
    std::function<int(QDialog &)> m_answer;
    int m_dialogsShown = 0;
};

TEST_F(MainWindowTest, StartsOnStepOneWithItsButtonsAndPanels)
{
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Lumevora"));
    EXPECT_EQ(m_window->page(), 0);
    EXPECT_TRUE(shown("btnNext"));
    EXPECT_FALSE(shown("btnPrevious"));
    EXPECT_FALSE(shown("btnBuild"));
    EXPECT_FALSE(shown("btnFinish"));
    EXPECT_FALSE(child<QToolButton>("btnPlay")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("btnThumbnail")->isEnabled());
    EXPECT_EQ(child<QLabel>("StatusPanel1")->text(), QStringLiteral("DVD Type: NTSC"));
    EXPECT_EQ(child<QLabel>("StatusPanel2")->text(), QStringLiteral("Aspect Ratio: 4:3"));
    EXPECT_EQ(child<QLabel>("Panel4")->text(), QStringLiteral("0 GB of 4.7 GB"));
    // Step 3 shows the DVD folder as information, not as a field to edit.
    EXPECT_EQ(child<QLabel>("Edit1")->text(), QDir::toNativeSeparators(m_window->dvdFolder()));
    EXPECT_EQ(child<QLineEdit>("Edit1"), nullptr);
    EXPECT_TRUE(m_window->dvdFolder().endsWith(QStringLiteral("/Tollavan/lumevora/dvd")));
    // The settings exist with their defaults once the window has started.
    SettingsStore settings;
    // The "x" fallback only appears when a key is absent, so each match proves the window wrote
    // its defaults at start.
    EXPECT_EQ(settings.value(QStringLiteral("VideoOutputMode"), QStringLiteral("x")), QStringLiteral("NTSC"));
    EXPECT_EQ(settings.value(QStringLiteral("AspectRate"), QStringLiteral("x")), QStringLiteral("2"));
    EXPECT_EQ(settings.value(QStringLiteral("RunnedDVDBurner"), QStringLiteral("x")), QStringLiteral("N"));

    // Next with nothing in the list is refused.
    button("btnNext")->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You have to add at least one video file.")});
    EXPECT_EQ(m_window->page(), 0);
}

TEST_F(MainWindowTest, ButtonRulesForEveryPageLeft)
{
    add({makeClip(QStringLiteral("a.avi"), 1)});
    ASSERT_EQ(m_window->project().count(), 1);

    // After the step name and page, the eight flags are whether New, Open, Save, DVD Type,
    // Previous, Next, Build and Finish are shown.
    struct Expect
    {
        const char *step;
        int page;
        bool neu, open, save, type, previous, next, build, finish;
    };
    auto check = [&](const Expect &e) {
        SCOPED_TRACE(e.step);
        EXPECT_EQ(m_window->page(), e.page);
        EXPECT_EQ(child<QTabWidget>("PageControl1")->currentIndex(), e.page);
        EXPECT_EQ(shown("btnNew"), e.neu);
        EXPECT_EQ(shown("btnOpen"), e.open);
        EXPECT_EQ(shown("btnSave"), e.save);
        EXPECT_EQ(shown("btnDvdType"), e.type);
        EXPECT_EQ(shown("btnPrevious"), e.previous);
        EXPECT_EQ(shown("btnNext"), e.next);
        EXPECT_EQ(shown("btnBuild"), e.build);
        EXPECT_EQ(shown("btnFinish"), e.finish);
    };
    button("btnNext")->click(); // left 0
    check({"left page 0", 1, false, false, false, false, true, true, false, false});
    EXPECT_EQ(button("btnPrevious")->text(), QStringLiteral("<< &Previous"));
    button("btnNext")->click(); // left 1
    check({"left page 1", 2, false, false, false, false, true, false, true, false});
    // m_answer is unset, so the work window reads as rejected, yet the build still counts and
    // moves to page 3.
    button("btnBuild")->click(); // left 2 (the work window is answered at once)
    check({"built from page 2", 3, false, false, false, false, true, false, false, true});
    EXPECT_TRUE(m_window->built());
    button("btnPrevious")->click(); // left 3
    check({"back from page 3", 2, false, false, false, false, true, false, true, false});
    button("btnPrevious")->click(); // left 2
    check({"back from page 2", 1, false, false, false, false, true, true, false, false});
    button("btnPrevious")->click(); // left 1
    check({"back from page 1", 0, true, true, true, true, false, true, false, false});
    // On page 0, Previous is hidden and its text is empty.
    EXPECT_EQ(button("btnPrevious")->text(), QString());
    // Finish from page 3 returns to the start.
    button("btnNext")->click();
    button("btnNext")->click();
    button("btnBuild")->click();
    button("btnFinish")->click();
    check({"finish", 0, true, true, true, true, false, true, false, false});
    // No message was shown anywhere in the walk.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(MainWindowTest, ADiscTooLongIsShownRedAndItsBuildRefusedBeforeTheOldDiscGoes)
{
    // Three hours of a tiny still picture: long for the plan, cheap to make.
    const QString clip = m_dir.filePath(QStringLiteral("three hours.avi"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=blue:s=32x32:r=1:d=10800"), QStringLiteral("-c:v"),
                  QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("600"), clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();

    add({clip});
    // Three hours fit at a lower rate: orange, with the rate in the tool tip.
    auto *value = child<QLabel>("Panel4");
    // One three-hour clip fits only at a lowered bit rate, so the gauge value turns orange and its
    // tool tip gives the rate.
    EXPECT_TRUE(value->styleSheet().contains(QStringLiteral("255, 140, 0")))
        << value->styleSheet().toStdString();
    EXPECT_TRUE(value->toolTip().contains(QStringLiteral("kb/s"))) << value->toolTip().toStdString();
    // The same clip again makes six hours, which no longer fits: the value turns red and the bar
    // stops at 100.
    add({clip});
    EXPECT_TRUE(value->styleSheet().contains(QStringLiteral("255, 0, 0")))
        << value->styleSheet().toStdString();
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->value(), 100);

    const QString oldDisc = m_window->dvdFolder() + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(oldDisc).path()));
    QFile old(oldDisc);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    button("btnNext")->click();
    button("btnNext")->click();
    // The dialog count is taken before Build, so any work window opened by the build would show as
    // a difference.
    const int shownBefore = m_dialogsShown;
    button("btnBuild")->click();
    ASSERT_EQ(messages().size(), 1);
    // The message states the six-hour total and the disc type it does not fit.
    EXPECT_TRUE(messages().first().contains(QStringLiteral("06:00:0"))) << messages().first().toStdString();
    EXPECT_TRUE(messages().first().contains(QStringLiteral("DVD-5"))) << messages().first().toStdString();
    EXPECT_EQ(m_dialogsShown, shownBefore) << "no work window";
    EXPECT_FALSE(m_window->built());
    EXPECT_EQ(m_window->page(), 2);
    EXPECT_TRUE(QFile::exists(oldDisc));
}

// The step tabs walk as the wizard buttons do, with each step's checks:
// nothing past Step 1 without videos, Step 4 only after a build.
TEST_F(MainWindowTest, StepTabsMoveAsFarAsTheWizardAllows)
{
    auto *pages = child<QTabWidget>("PageControl1");
    // setCurrentIndex goes through the same check a tab click does; a refused move puts the tab
    // index back.
    pages->setCurrentIndex(2); // what a click on the tab does
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(m_window->page(), 0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You have to add at least one video file.")});

    add({makeClip(QStringLiteral("a.avi"), 1)});
    // Without a build, asking for page 4 stops at page 3 (index 2), with Build shown and Next
    // hidden.
    pages->setCurrentIndex(3);
    EXPECT_EQ(m_window->page(), 2) << "no build yet";
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_TRUE(shown("btnBuild"));
    EXPECT_FALSE(shown("btnNext"));
    pages->setCurrentIndex(0);
    EXPECT_EQ(m_window->page(), 0);
    EXPECT_TRUE(shown("btnNew"));
    EXPECT_FALSE(shown("btnPrevious"));

    // After a build every step can be reached, Step 4 with its burn and play
    // buttons. "Play the DVD" in the work window plays the disc once the work
    // window has closed, and so does Step 4's: the folder, as a disc.
    pages->setCurrentIndex(2);
    auto *burn = child<QPushButton>("btnRunBurner");
    auto *play = child<QPushButton>("btnPlayDisc");
    EXPECT_FALSE(burn->isEnabled());
    EXPECT_FALSE(play->isEnabled());
    QStringList played;
    m_window->playDisc = [&](const QString &folder) { played << folder; };
    // The work window answers by clicking its own Play button. The playDisc hook records the
    // folder instead of starting a player.
    m_answer = [](QDialog &dialog) {
        dialog.findChild<QPushButton *>(QStringLiteral("btnPlayDisc"))->click();
        return dialog.result();
    };
    button("btnBuild")->click();
    // The work window's button plays the disc once, after that window has closed.
    EXPECT_EQ(played, QStringList{m_window->dvdFolder()});
    EXPECT_EQ(m_window->page(), 3);
    EXPECT_TRUE(burn->isEnabled());
    EXPECT_FALSE(burn->isHidden());
    EXPECT_TRUE(play->isEnabled());
    play->click();
    EXPECT_EQ(played, (QStringList{m_window->dvdFolder(), m_window->dvdFolder()}));
    int burners = 0;
    // Recording the burner hook's calls instead of starting a burner.
    m_window->openBurner = [&burners] { ++burners; };
    burn->click();
    EXPECT_EQ(burners, 1);
    pages->setCurrentIndex(1);
    EXPECT_EQ(m_window->page(), 1);
    pages->setCurrentIndex(3);
    EXPECT_EQ(m_window->page(), 3);
    EXPECT_TRUE(shown("btnFinish"));
    // The single message is the refusal from the first tab move; the later moves add none.
    EXPECT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
}

// Close, New and Open ask before unsaved changes are lost: Cancel keeps
// them, No drops them, Yes saves first.
TEST_F(MainWindowTest, UnsavedChangesAreAskedAboutBeforeTheyAreLost)
{
    // Counts how many save-changes questions the dialog service has recorded so far.
    auto questions = [this] {
        int n = 0;
        for (const auto &c : m_dialogs->calls)
            n += c.kind == QLatin1String("saveChanges");
        return n;
    };
    // Nothing to lose yet: no question.
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(questions(), 0);
    m_window->show();

    const QString a = makeClip(QStringLiteral("a.avi"), 1);
    add({a});
    EXPECT_TRUE(m_window->isModified());
    // Queued answer for the next question; Cancel makes close return false and the window stays.
    m_dialogs->answers = {DialogService::Answer::Cancel};
    EXPECT_FALSE(m_window->close());
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(m_dialogs->calls.back().text, QStringLiteral("Save changes to this DVD project?"));
    EXPECT_TRUE(m_window->isVisible());

    m_dialogs->answers = {DialogService::Answer::Cancel};
    button("btnOpen")->click();
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(m_dialogs->calls.back().kind, QStringLiteral("saveChanges")) << "no file dialog";
    // Accepting the new-project dialog would let New go ahead. The project count of 1 below
    // therefore shows that Cancel at the question stopped New first.
    m_answer = [](QDialog &) { return int(QDialog::Accepted); };
    m_dialogs->answers = {DialogService::Answer::Cancel};
    button("btnNew")->click();
    EXPECT_EQ(m_window->project().count(), 1);

    // Yes saves, under the name the user gives.
    const QString file = m_dir.filePath(QStringLiteral("family.lvp"));
    m_dialogs->answers = {DialogService::Answer::Yes};
    // The save dialog returns this path, so Yes writes the project there before New empties the
    // list.
    m_dialogs->pathAnswers.push_back(file);
    button("btnNew")->click();
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(m_window->project().count(), 0);
    EXPECT_FALSE(m_window->isModified());

    // Opened and changed: the question names the file; No drops the change.
    ASSERT_TRUE(m_window->openProjectFile(file));
    EXPECT_FALSE(m_window->isModified());
    add({a});
    EXPECT_TRUE(m_window->isModified());
    m_dialogs->answers = {DialogService::Answer::No};
    EXPECT_TRUE(m_window->close());
    // Once a file is open, the question names it by file name instead of "this DVD project".
    EXPECT_EQ(m_dialogs->calls.back().text, QStringLiteral("Save changes to family.lvp?"));

    // The same shortcuts as Pictavio's.
    EXPECT_EQ(button("btnNew")->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(button("btnOpen")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(button("btnSave")->shortcut(), QKeySequence(QKeySequence::Save));
}

TEST_F(MainWindowTest, MoveUpAndDownCarryThumbnailAndCaptions)
{
    const QString a = makeClip(QStringLiteral("a.avi"), 1);
    const QString b = makeClip(QStringLiteral("b.avi"), 2);
    const QString c = makeClip(QStringLiteral("c.avi"), 3);
    add({a, b, c});
    ASSERT_EQ(videos(), (QStringList{a, b, c}));
    const QStringList before = captions();
    // A copy of the third entry, taken before any move, to compare with the entry after it has
    // moved.
    const DvdVideoEntry third = m_window->project().entry(2);
    // The name, the running time and the size people read; the folder is in the tool tip.
    EXPECT_TRUE(before[2].startsWith(QStringLiteral("c.avi\n00:00:03\n"))) << before[2].toStdString();
    EXPECT_TRUE(before[2].endsWith(QLatin1String(" MB"))) << before[2].toStdString();
    EXPECT_FALSE(before[2].contains(m_dir.path()));
    EXPECT_EQ(child<QListWidget>("ImageEnMView2")->item(2)->toolTip(), c);

    auto *view = child<QListWidget>("ImageEnMView2");
    view->setCurrentRow(2);
    child<QToolButton>("btnMoveUp")->click();
    EXPECT_EQ(videos(), (QStringList{a, c, b}));
    EXPECT_EQ(captions(), (QStringList{before[0], before[2], before[1]}));
    // The whole entry moves, thumbnail included, not just the file name.
    EXPECT_EQ(m_window->project().entry(1), third); // thumbnail travels with it
    EXPECT_EQ(view->currentRow(), 1);
    // The list item carries the thumbnail file in Qt::UserRole, and it moves along with the
    // caption.
    EXPECT_EQ(view->item(1)->data(Qt::UserRole).toString(), third.thumbnailFile);

    view->setCurrentRow(0);
    child<QToolButton>("btnMoveDown")->click();
    EXPECT_EQ(videos(), (QStringList{c, a, b}));
    EXPECT_EQ(captions(), (QStringList{before[2], before[0], before[1]}));
    // At the ends nothing moves.
    view->setCurrentRow(0);
    child<QToolButton>("btnMoveUp")->click();
    view->setCurrentRow(2);
    child<QToolButton>("btnMoveDown")->click();
    EXPECT_EQ(videos(), (QStringList{c, a, b}));

    // Remove takes the selected entry and the gauge follows.
    view->setCurrentRow(1);
    child<QToolButton>("btnRemove")->click();
    EXPECT_EQ(videos(), (QStringList{c, b}));
    EXPECT_EQ(captions(), (QStringList{before[2], before[1]}));
    // Removing row 1 takes out a (1 s), leaving c (3 s) and b (2 s): 3 + 2 = 5 seconds.
    EXPECT_EQ(m_window->project().totalSeconds(), 5);
}

TEST_F(MainWindowTest, AddingSkipsUnreadableFilesAndRefusesEmptyOnes)
{
    const QString good = makeClip(QStringLiteral("good.avi"), 1);
    const QString empty = makeFile(QStringLiteral("empty.mpg"), QByteArray());
    const QString junk = makeFile(QStringLiteral("junk.mpg"), QByteArray(5000, 'x'));
    // The junk file is skipped without a message; the empty file is refused with one. Only the
    // good clip is added.
    add({junk, good, empty});
    EXPECT_EQ(videos(), QStringList{good});
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(empty));
    EXPECT_FALSE(messages().first().contains(junk));
    EXPECT_TRUE(child<QToolButton>("btnPlay")->isEnabled());
    // The first recorded call is the open-files dialog, and its text is the filter string.
    EXPECT_EQ(
        m_dialogs->calls.front().text,
        QStringLiteral("All supported video formats (*.avi *.mpeg *.mpg *.dat *.asf *.wmv *.mov *.qt *.flv "
                       "*.mp4 *.3gp *.rm *.swf *.rmvb)"));
}

TEST_F(MainWindowTest, TwoOfFiveMissingVideosAreListedAndRemoved)
{
    const QStringList files = makeClips(5);
    add(files);
    ASSERT_EQ(m_window->project().count(), 5);
    // Entries 1 and 3 of the five are deleted after adding, so they go missing only when Next
    // checks them.
    ASSERT_TRUE(QFile::remove(files[1]));
    ASSERT_TRUE(QFile::remove(files[3]));
    QList<QStringList> listed;
    m_answer = [&](QDialog &dialog) {
        EXPECT_NE(qobject_cast<TmissingForm *>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Remove the files do not exist!"));
        auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("ListView1"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << QStringList{list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1)};
        // Whatever the dialog returns, the missing entries are still removed.
        return int(QDialog::Rejected); // closed by any means: the entries still go
    };
    button("btnNext")->click();
    // Each row pairs the missing path with its zero-based position in the list: 1 and 3.
    EXPECT_EQ(listed, (QList<QStringList>{{files[1], QStringLiteral("1")}, {files[3], QStringLiteral("3")}}));
    EXPECT_EQ(videos(), (QStringList{files[0], files[2], files[4]}));
    EXPECT_EQ(child<QListWidget>("ImageEnMView2")->count(), 3);
    EXPECT_EQ(m_window->page(), 1);
}

TEST_F(MainWindowTest, AllVideosMissingStaysOnStepOne)
{
    const QStringList files = makeClips(2);
    add(files);
    for (const QString &f : files)
        QFile::remove(f);
    // With every file gone, the check empties the list and then refuses Next the same way an empty
    // list is refused.
    button("btnNext")->click();
    EXPECT_EQ(m_window->project().count(), 0);
    EXPECT_EQ(m_window->page(), 0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You have to add at least one video file.")});
}

TEST_F(MainWindowTest, BurnImmediatelyNeedsTheBurnerRunOnce)
{
    auto *burn = child<QRadioButton>("RadioBurn");
    // In a new settings folder the click is undone: Wait stays checked, the volume panel stays
    // hidden, and one message explains why.
    burn->click();
    EXPECT_FALSE(burn->isChecked());
    EXPECT_TRUE(child<QRadioButton>("RadioWait")->isChecked());
    EXPECT_TRUE(child<QWidget>("panelVolume")->isHidden());
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("To select \"Burn DVD immediately when DVD authoring completed\", "
                                         "you have to run DVD burner once!")});
}

TEST_F(MainWindowTest, SavedProjectOpensAgainAndADamagedOneLeavesTheListAlone)
{
    const QString a = makeClip(QStringLiteral("a.avi"), 1);
    const QString b = makeClip(QStringLiteral("b.avi"), 2);
    add({a, b});
    // The name has no extension; the saved file appears with .lvp appended.
    const QString file = m_dir.filePath(QStringLiteral("disc"));
    m_dialogs->pathAnswers.push_back(file);
    button("btnSave")->click();
    EXPECT_EQ(m_dialogs->calls.back().text, QStringLiteral("Saved DVD project successfully."));
    EXPECT_EQ(m_dialogs->calls[m_dialogs->calls.size() - 2].kind, QStringLiteral("saveFile"));
    EXPECT_TRUE(QFileInfo(file + QStringLiteral(".lvp")).isFile());
    // Hidden files are included, so no file matching *.saving is left behind in any form.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.saving")}, QDir::Files | QDir::Hidden),
              QStringList());

    // A damaged project: a clear message, the window's list unchanged.
    const QString damaged = makeFile(QStringLiteral("damaged.lvp"), QByteArray("\x05\x00\x00\x00junk", 9));
    const std::vector<DvdVideoEntry> entries = m_window->project().entries();
    m_dialogs->fileAnswers.push_back({damaged});
    button("btnOpen")->click();
    // Searches from the end for the last open-files call, since later calls such as the message
    // follow it.
    const auto openCall = std::find_if(m_dialogs->calls.crbegin(), m_dialogs->calls.crend(),
                                       [](const auto &c) { return c.kind == QLatin1String("openFiles"); });
    ASSERT_NE(openCall, m_dialogs->calls.crend());
    EXPECT_EQ(openCall->text, QStringLiteral("Lumevora Project(*.lvp)"));
    EXPECT_EQ(messages().back(), QStringLiteral("Open file failed or user has canceled"));
    EXPECT_EQ(m_window->project().entries(), entries);
    EXPECT_EQ(captions().size(), 2);

    // A new project empties the list; opening the saved one brings both back.
    m_answer = [](QDialog &) { return int(QDialog::Accepted); };
    button("btnNew")->click();
    EXPECT_EQ(m_window->project().count(), 0);
    // openProjectFile loads a path directly, without a file dialog.
    EXPECT_TRUE(m_window->openProjectFile(file + QStringLiteral(".lvp")));
    EXPECT_EQ(videos(), (QStringList{a, b}));
    EXPECT_EQ(child<QListWidget>("ImageEnMView2")->count(), 2);
}

// The title under a thumbnail is typed in Step 1 and kept in the project
// file; the Step 2 preview has the disc's shape.
TEST_F(MainWindowTest, TitlesAreSetInStepOneAndThePreviewHasTheDiscsShape)
{
    add({makeClip(QStringLiteral("Beach picnic.avi"), 1), makeClip(QStringLiteral("b.avi"), 1)});
    auto *title = child<QLineEdit>("EditTitle");
    auto *view = child<QListWidget>("ImageEnMView2");
    view->setCurrentRow(0);
    EXPECT_TRUE(title->isEnabled());
    // A title defaults to the file's base name, without folder or extension.
    EXPECT_EQ(title->text(), QStringLiteral("Beach picnic"));
    title->setText(QStringLiteral("Our beach picnic"));
    // setText alone does not emit editingFinished; the signal is emitted by hand, since the window
    // stores the title only on that signal.
    emit title->editingFinished();
    view->setCurrentRow(1);
    EXPECT_EQ(title->text(), QStringLiteral("b"));
    const QStringList titles{QStringLiteral("Our beach picnic"), QStringLiteral("b")};
    // shownTitles keeps the edited title for row 0 and the default for row 1.
    EXPECT_EQ(m_window->project().shownTitles(), titles);
    EXPECT_TRUE(m_window->isModified());

    const QString file = m_dir.filePath(QStringLiteral("titled.lvp"));
    m_dialogs->pathAnswers.push_back(file);
    button("btnSave")->click();
    m_answer = [](QDialog &) { return int(QDialog::Accepted); };
    button("btnNew")->click();
    EXPECT_FALSE(title->isEnabled());
    ASSERT_TRUE(m_window->openProjectFile(file));
    EXPECT_EQ(m_window->project().shownTitles(), titles);
    view->setCurrentRow(0);
    EXPECT_EQ(title->text(), titles.at(0));

    auto *preview = child<QLabel>("menuPreview");
    // Both shapes fit the 345 by 257 box with the disc's ratio. Code 3 (16:9) gives 345x194, since
    // 345/194 ≈ 1.78; code 2 (4:3) gives 342x257, since 342/257 ≈ 1.33.
    for (const auto &[aspect, shape] : {std::pair{3, QSize(345, 194)}, std::pair{2, QSize(342, 257)}}) {
        m_window->project().setAspectCode(aspect);
        button("btnNext")->click();
        ASSERT_EQ(m_window->page(), 1);
        EXPECT_EQ(preview->pixmap().size(), shape) << aspect;
        button("btnPrevious")->click();
    }
}

TEST_F(MainWindowTest, SavingAnEmptyListIsRefused)
{
    button("btnSave")->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("You have to add at least one video file.")});
    // The message is the only recorded call, so no save dialog opened.
    EXPECT_EQ(m_dialogs->calls.size(), 1u); // no file dialog
}

TEST_F(MainWindowTest, DvdTypeDialogSetsStandardAspectAndSettings)
{
    m_answer = [](QDialog &dialog) {
        auto *type = qobject_cast<TdvdtypeForm *>(&dialog);
        EXPECT_NE(type, nullptr);
        EXPECT_TRUE(type->chooseCountry(QStringLiteral("Spain")));
        type->findChild<QComboBox *>(QStringLiteral("ComboAspect"))->setCurrentText(QStringLiteral("16:9"));
        // Opens with the stored disc size and chapter interval, and the automatic quality.
        EXPECT_EQ(type->quality(), DiscPlan::QualityChoice::Automatic);
        EXPECT_EQ(type->discSize(), 5);
        EXPECT_EQ(type->chapterMinutes(), 5);
        // Index 1 of the disc box is stored as DiscSize 9, and the gauge scale then reads 8.5G.
        type->findChild<QComboBox *>(QStringLiteral("ComboDisc"))->setCurrentIndex(1);
        type->findChild<QSpinBox *>(QStringLiteral("SpinChapters"))->setValue(0);
        type->findChild<QComboBox *>(QStringLiteral("ComboQuality"))->setCurrentText(QStringLiteral("Best"));
        EXPECT_FALSE(type->showSubtitles());
        type->findChild<QCheckBox *>(QStringLiteral("CheckSubtitles"))->setChecked(true);
        return int(QDialog::Accepted);
    };
    button("btnDvdType")->click();
    EXPECT_EQ(m_window->project().standard(), QStringLiteral("PAL"));
    EXPECT_EQ(m_window->project().aspectCode(), 3);
    {
        SettingsStore stored;
        EXPECT_EQ(stored.value(QStringLiteral("DiscSize"), QString()), QStringLiteral("9"));
        EXPECT_EQ(stored.value(QStringLiteral("ChapterMinutes"), QString()), QStringLiteral("0"));
    }
    // The gauge measures against the larger disc.
    EXPECT_EQ(child<QLabel>("labelScale5")->text(), QStringLiteral("8.5G"));
    EXPECT_EQ(child<QLabel>("StatusPanel1")->text(), QStringLiteral("DVD Type: PAL"));
    EXPECT_EQ(child<QLabel>("StatusPanel2")->text(), QStringLiteral("Aspect Ratio: 16:9"));
    SettingsStore settings;
    EXPECT_EQ(settings.value(QStringLiteral("VideoOutputMode"), QString()), QStringLiteral("PAL"));
    EXPECT_EQ(settings.value(QStringLiteral("AspectRate"), QString()), QStringLiteral("3"));
    // The quality the command line's builds also take.
    EXPECT_EQ(settings.value(QStringLiteral("VideoQuality"), QString()), QStringLiteral("best"));
    // storedQuality reads the same setting, so builds started without this dialog take Best too.
    EXPECT_EQ(DvdConversionJob::storedQuality(), DiscPlan::QualityChoice::Best);
    // Subtitles shown from the start in the window's builds and the command line's.
    EXPECT_EQ(settings.value(QStringLiteral("ShowSubtitles"), QString()), QStringLiteral("1"));
    EXPECT_TRUE(DvdBuild::storedShowSubtitles());

    // Back to the defaults for the tests after this one; the dialog shows what was stored.
    m_answer = [](QDialog &dialog) {
        auto *type = qobject_cast<TdvdtypeForm *>(&dialog);
        EXPECT_EQ(type->quality(), DiscPlan::QualityChoice::Best);
        type->findChild<QComboBox *>(QStringLiteral("ComboQuality"))->setCurrentIndex(0);
        type->chooseCountry(QStringLiteral("Japan"));
        type->findChild<QComboBox *>(QStringLiteral("ComboAspect"))->setCurrentText(QStringLiteral("4:3"));
        EXPECT_EQ(type->discSize(), 9);
        EXPECT_EQ(type->chapterMinutes(), 0);
        EXPECT_TRUE(type->showSubtitles());
        type->setShowSubtitles(false);
        // Disc size 5 brings the gauge scale back to 4.7G.
        type->setDiscSize(5);
        type->setChapterMinutes(5);
        return int(QDialog::Accepted);
    };
    button("btnDvdType")->click();
    EXPECT_EQ(m_window->project().standard(), QStringLiteral("NTSC"));
    EXPECT_EQ(m_window->project().aspectCode(), 2);
    EXPECT_EQ(child<QLabel>("labelScale5")->text(), QStringLiteral("4.7G"));
    EXPECT_EQ(DvdConversionJob::storedQuality(), DiscPlan::QualityChoice::Automatic);
    EXPECT_EQ(SettingsStore().value(QStringLiteral("VideoQuality"), QString()), QStringLiteral("auto"));
    EXPECT_FALSE(DvdBuild::storedShowSubtitles());
}

// "fast" and "best" stored before the automatic choice existed keep their
// meaning; nothing stored, or something unknown, is the automatic choice.
// The dialog opens on the stored choice and keeps it when only closed with Ok.
TEST_F(MainWindowTest, DvdTypeDialogKeepsTheStoredQuality)
{
    using DiscPlan::QualityChoice;
    // Each row gives the raw stored value (nullptr removes it), the choice it must mean, the box
    // text shown, and the value written back after Ok.
    const struct
    {
        const char *stored; ///< nullptr: none
        QualityChoice choice;
        const char *entry;
        const char *kept;
    } cases[] = {
        {nullptr, QualityChoice::Automatic, "Automatic (Best when the rate is lowered to fit)", "auto"},
        {"fast", QualityChoice::Fast, "Fast", "fast"},
        {"best", QualityChoice::Best, "Best", "best"},
        {"Best", QualityChoice::Best, "Best", "best"},
        {"auto", QualityChoice::Automatic, "Automatic (Best when the rate is lowered to fit)", "auto"},
        {"slow", QualityChoice::Automatic, "Automatic (Best when the rate is lowered to fit)", "auto"},
    };
    for (const auto &c : cases) {
        const char *what = c.stored ? c.stored : "nothing";
        {
            // The raw key is written through QSettings, bypassing SettingsStore, to plant values
            // the dialog itself never writes.
            QSettings raw(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zembrik"),
                          QStringLiteral("Orvanta"));
            if (c.stored)
                raw.setValue(QStringLiteral("VideoQuality"), QString::fromLatin1(c.stored));
            else
                raw.remove(QStringLiteral("VideoQuality"));
        }
        EXPECT_EQ(DvdConversionJob::storedQuality(), c.choice) << what;
        QString shown;
        m_answer = [&](QDialog &dialog) {
            auto *type = qobject_cast<TdvdtypeForm *>(&dialog);
            EXPECT_NE(type, nullptr);
            if (!type)
                return int(QDialog::Rejected);
            EXPECT_EQ(type->quality(), c.choice) << what;
            // The box text is read while the dialog is open, before Ok writes the normalised
            // value.
            shown = type->findChild<QComboBox *>(QStringLiteral("ComboQuality"))->currentText();
            return int(QDialog::Accepted);
        };
        button("btnDvdType")->click();
        EXPECT_EQ(shown, QString::fromLatin1(c.entry)) << what;
        EXPECT_EQ(SettingsStore().value(QStringLiteral("VideoQuality"), QString()),
                  QString::fromLatin1(c.kept))
            << what;
    }
}

// Help opens the HTML help that ships with the program.
TEST_F(MainWindowTest, HelpOpensTheShippedPage)
{
    // Whatever the desktop would open a file with: here a browser that keeps it.
    QTextBrowser browser;
    // While this handler is set, file URLs opened through QDesktopServices go to browser.setSource
    // and no external program starts. It is removed right after the click.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "setSource");
    button("btnHelp")->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    // The help is a local file ending in /help/lumevora.html, and its text must contain the Step 4
    // heading.
    EXPECT_TRUE(browser.source().toLocalFile().endsWith(QLatin1String("/help/lumevora.html")))
        << browser.source().toString().toStdString();
    EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("Step 4: Burn DVD")));
}

TEST_F(MainWindowTest, PlayRefusesAVideoThatIsGone)
{
    const QStringList files = makeClips(1);
    add(files);
    QStringList played;
    // The hook records which video would play, instead of starting a player.
    m_window->playVideo = [&](const QString &video) { played << video; };
    child<QToolButton>("btnPlay")->click();
    EXPECT_EQ(played, files);
    QFile::remove(files[0]);
    child<QToolButton>("btnPlay")->click();
    // With the file gone, Play adds nothing to the record and shows one message instead.
    EXPECT_EQ(played, files);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The file does not existes!")});
}

} // namespace
