/*
 * Drives the main window through its actions, panes and dialogs, then checks what the show, the
 * lists and the labels hold afterwards. MainWindowTest gives each test a shown TForm1 whose modal
 * dialogs go through runDialog and m_answerDialog. File pickers, messages and save questions go
 * through the fixture's m_dialogs queues, so no test blocks on a dialog. Answers must be queued
 * before the command that asks, as addThroughDialog does before triggering Add. Conversions run
 * while the event loop keeps turning; convertAndWait and waitForConversion spin qWaitFor until the
 * run reports back.
 */
#include <algorithm>
#include <optional>
#include <QTreeWidgetItemIterator>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QProgressBar>
#include <QTimer>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QRegularExpression>

#include "WindowFixture.h"
#include "pictavio/mainwindow/TForm1.h"
#include "pictavio/render/FrameRenderer.h"
#include "pictavio/render/PanZoom.h"
#include "pictavio/transitions/TransitionShow.h"
#include "pictavio/mainwindow/TImage2Form.h"
#include "pictavio/mainwindow/Ttransitionform.h"
#include "pictavio/pictures/ui/TlistviewForm.h"
#include "pictavio/pictures/ui/ThumbnailLoader.h"
#include "pictavio/pictures/ui/ThumbnailView.h"
#include "pictavio/project/ProjectWriter.h"
#include "pictavio/render/ui/Toption_form.h"
#include "pictavio/render/ui/TprocessForm.h"
#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/pictures/ui/TtexteditForm.h"

namespace {

// Gives each test a fresh, shown TForm1 whose modal dialogs can be answered without blocking.
// Helpers reach actions, labels and the picture list by object name.
class MainWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_window = std::make_unique<TForm1>();
        // runDialog replaces running each modal dialog. It counts the dialog in m_dialogsShown and
        // returns whatever m_answerDialog decides, or Rejected when no answer is set, so an
        // unanswered dialog acts as cancelled.
        m_window->runDialog = [this](QDialog &dialog) {
            ++m_dialogsShown;
            return m_answerDialog ? m_answerDialog(dialog) : int(QDialog::Rejected);
        };
        m_window->show();
        // Waiting until the window is exposed lets later grabs and mouse clicks work on laid-out,
        // painted widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        // The window is destroyed first, so it never outlives the state the base fixture tears
        // down.
        m_window.reset();
        WindowTest::TearDown();
    }

    QAction *action(const char *name) const
    {
        // Lookup is by object name; a name with no match gives null.
        return m_window->findChild<QAction *>(QString::fromLatin1(name));
    }
    QString boxText(const char *name) const
    {
        // Reads a summary label such as VideoBox or AudioBox, which shows a length as hh:mm:ss.
        return m_window->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    Slideshow &show() const { return m_window->slideshow(); }
    TlistviewForm *list() const { return m_window->listForm(); }

    /** Starts a conversion and waits (with events running) for its result. */
    ConversionJob::Result convertAndWait(const ConversionSettings &settings)
    {
        // The completion callback fills result. While it is still empty, qWaitFor keeps processing
        // events for up to 300000 ms, five minutes.
        std::optional<ConversionJob::Result> result;
        m_window->startConversion(settings, [&result](const ConversionJob::Result &r) { result = r; });
        // The window answers while the show is made: start returns at once.
        EXPECT_TRUE(m_window->converting());
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 300000));
        // On a timeout the default Result comes back, so the caller's outcome checks fail instead
        // of hanging.
        return result.value_or(ConversionJob::Result());
    }
    /** Waits until a conversion a command started has ended. */
    void waitForConversion()
    {
        // For a run started by a command rather than by startConversion, the only sign of its end
        // is converting() turning false.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->converting(); }, 300000));
    }

    /** Adds @p files through the Add command of the Image tab. */
    void addThroughDialog(const QStringList &files)
    {
        // Index 0 is the Image tab. The queued file list answers the file dialog that actAdd
        // opens.
        m_window->pages()->setCurrentIndex(0);
        m_dialogs->fileAnswers.push_back(files);
        action("actAdd")->trigger();
    }
    void select(const QList<int> &positions)
    {
        // The old selection is cleared first so that only the given zero-based rows end up
        // selected.
        list()->unselectAll();
        for (int p : positions)
            list()->view()->item(p)->setSelected(true);
    }
    QStringList fileNames() const
    {
        QStringList names;
        // baseName drops the folder and the extension, so each picture compares by its bare name,
        // such as "p1".
        for (const QString &f : show().pictures.files())
            names.append(QFileInfo(f).baseName());
        return names;
    }

    std::unique_ptr<TForm1> m_window;
    std::function<int(QDialog &)> m_answerDialog;
    int m_dialogsShown = 0;
};

TEST_F(MainWindowTest, AddRemoveClearKeepListsAndCommandsInStep)
{
    // Convert and Preview exist both as menu actions and as toolbar actions. All four stay
    // disabled while the show has no pictures.
    const char *pictureCommands[] = {"actConvert", "tbConvert", "actPreview", "tbPreview"};
    for (const char *name : pictureCommands)
        EXPECT_FALSE(action(name)->isEnabled()) << name;

    QStringList files = makePictures(5);
    // A text file slipped into third place is refused: the five pictures keep their order and one
    // message names the file.
    files.insert(2, makeTextFile(QStringLiteral("notes.txt")));
    addThroughDialog(files);

    EXPECT_EQ(fileNames(), (QStringList{"p1", "p2", "p3", "p4", "p5"}));
    EXPECT_EQ(list()->view()->count(), 5);
    EXPECT_TRUE(show().modified);
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_TRUE(m_dialogs->messages().first().contains(QLatin1String("notes.txt")));
    for (const char *name : pictureCommands)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    EXPECT_EQ(boxText("VideoBox"), QStringLiteral("00:00:30")); // 5 x (3 + 3)

    // Pictures 5 and 2, selected in that order.
    list()->unselectAll();
    list()->view()->item(4)->setSelected(true);
    list()->view()->item(1)->setSelected(true);
    // Removal drops each picture together with its effect and caption entries, so those lists stay
    // as long as the file list.
    action("actRemove")->trigger();
    EXPECT_EQ(fileNames(), (QStringList{"p1", "p3", "p4"}));
    EXPECT_EQ(show().pictures.effects().size(), 3);
    EXPECT_EQ(show().pictures.captions().size(), 3);
    EXPECT_EQ(list()->view()->count(), 3);
    EXPECT_EQ(list()->currentPicture(), 1); // the picture at position 2 is selected afterwards
    // Three pictures at the default 3 s transition plus 3 s interval: 3 x (3 + 3) = 18 s.
    EXPECT_EQ(boxText("VideoBox"), QStringLiteral("00:00:18"));

    // Clear empties the list, disables the picture commands again and zeroes both time boxes and
    // both total bars.
    action("actClear")->trigger();
    EXPECT_TRUE(show().pictures.isEmpty());
    EXPECT_EQ(list()->view()->count(), 0);
    for (const char *name : pictureCommands)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_EQ(boxText("VideoBox"), QStringLiteral("00:00:00"));
    EXPECT_EQ(boxText("AudioBox"), QStringLiteral("00:00:00"));
    EXPECT_EQ(m_window->totals().videoBar, 0);
    EXPECT_EQ(m_window->totals().audioBar, 0);
}

TEST_F(MainWindowTest, AudioTabCommandsActOnTracks)
{
    m_window->pages()->setCurrentIndex(1);
    // noSound puts the bundled silent track in as the only entry of the audio list.
    m_window->noSound();
    ASSERT_EQ(show().audio.size(), 1);
    EXPECT_EQ(show().audio.first().fileName, TForm1::noSoundPath());
    EXPECT_EQ(m_window->audioList()->topLevelItemCount(), 1);
    // The length says its unit.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(\\d+ min )?\\d+ s$"))
                    .match(m_window->audioList()->topLevelItem(0)->text(1))
                    .hasMatch())
        << m_window->audioList()->topLevelItem(0)->text(1).toStdString();

    // Adding to the lone silent track replaces it; a missing file has no time.
    const QString missing = m_dir.filePath(QStringLiteral("gone.mp3"));
    m_dialogs->fileAnswers.push_back({missing});
    // On the Audio tab (index 1) the same actAdd command adds tracks, taking the queued file as
    // its choice.
    action("actAdd")->trigger();
    ASSERT_EQ(show().audio.size(), 1);
    EXPECT_EQ(show().audio.first().fileName, missing);
    EXPECT_EQ(m_window->audioList()->topLevelItem(0)->text(1), QString());
    EXPECT_EQ(boxText("AudioBox"), QStringLiteral("00:00:00"));

    m_window->audioList()->clearSelection();
    // With no track selected, Play only shows the prompt message.
    m_window->playSelectedTrack();
    EXPECT_EQ(m_dialogs->messages().value(0),
              QStringLiteral("You have to choose the music/sound file to play!"));

    m_window->audioList()->topLevelItem(0)->setSelected(true);
    // actRemove acts on the selected track while the Audio tab is current.
    action("actRemove")->trigger();
    EXPECT_TRUE(show().audio.isEmpty());
    EXPECT_EQ(m_window->audioList()->topLevelItemCount(), 0);
}

/** How many pixels of @p image stand out from @p background (a clear
 *  difference in lightness). */
int pixelsApart(const QImage &image, const QColor &background)
{
    // Compares gray levels from qGray, which range from 0 to 255. A pixel counts only when it
    // differs from the background by more than 90, so faint shading near the background level is
    // left out.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += std::abs(qGray(image.pixel(x, y)) - qGray(background.rgb())) > 90;
    return n;
}

// A selected track keeps its name readable, on a light and on a dark palette.
TEST_F(MainWindowTest, SelectedAudioRowStaysReadable)
{
    m_window->pages()->setCurrentIndex(1);
    m_window->noSound();
    QTreeWidget *list = m_window->audioList();
    // The light pass keeps the list's own palette. The dark pass swaps in a dark base, light text,
    // a blue highlight and white highlighted text.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette = list->palette();
        if (dark) {
            palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
            palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
            palette.setColor(QPalette::Highlight, QColor(0x30, 0x50, 0x80));
            palette.setColor(QPalette::HighlightedText, Qt::white);
        }
        list->setPalette(palette);
        list->topLevelItem(0)->setSelected(true);
        // Making the row current and focusing the list draws it with the active selection colours.
        list->setCurrentItem(list->topLevelItem(0));
        list->setFocus();
        // Lets the pending repaint happen before the grab.
        QCoreApplication::processEvents();
        // Inside the name's cell, short of the grid lines.
        const QRect cell = list->visualItemRect(list->topLevelItem(0)).adjusted(2, 2, -2, -2);
        const QImage shot = list->viewport()->grab(cell).toImage();
        // The rightmost pixel halfway down is taken as the highlight fill, on the assumption that
        // the name does not reach the cell's right edge.
        const QColor fill = shot.pixelColor(shot.width() - 1, shot.height() / 2);
        // More than 20 standing-out pixels means the name is drawn in a colour clearly apart from
        // its highlight.
        EXPECT_GT(pixelsApart(shot, fill), 20);
    }
}

// The toolbar keeps its icons seen when the desktop is dark.
TEST_F(MainWindowTest, ToolbarIconsShowOnADarkBackground)
{
    const QColor dark(0x24, 0x24, 0x24);
    for (const char *name :
         {"tbNew", "tbOpen", "tbSave", "tbConvert", "tbPreview", "tbAuthoring", "tbStop"}) {
        // Each icon is painted onto an opaque dark square, as on a dark toolbar, and must leave
        // visible marks.
        QImage shot(32, 32, QImage::Format_RGB32);
        shot.fill(dark);
        QPainter painter(&shot);
        action(name)->icon().paint(&painter, shot.rect());
        painter.end();
        // A shape's edge of some length, not a few stray pixels.
        EXPECT_GT(pixelsApart(shot, dark), 60) << name;
    }
}

// Unsaved work is never thrown away without a word: the title shows it, and
// New, Open and closing ask "Save changes to NAME?" (Save / Discard / Cancel).
TEST_F(MainWindowTest, UnsavedChangesAreAskedAboutBeforeTheyAreLost)
{
    using Answer = DialogService::Answer;
    // Counts only the calls of kind "saveChanges" among all the recorded dialog calls.
    auto asked = [this] {
        int n = 0;
        for (const auto &call : m_dialogs->calls)
            n += call.kind == QLatin1String("saveChanges");
        return n;
    };
    EXPECT_FALSE(m_window->windowTitle().endsWith(QLatin1Char('*')));
    action("actNew")->trigger(); // nothing to lose: no question
    EXPECT_EQ(asked(), 0);

    addThroughDialog(makePictures(2));
    ASSERT_TRUE(show().modified);
    EXPECT_TRUE(m_window->windowTitle().endsWith(QLatin1Char('*')));

    // Cancel keeps everything, for New, Open and closing alike.
    m_dialogs->answers = {Answer::Cancel};
    // Each question takes the next queued answer. Cancel on New keeps both pictures.
    action("actNew")->trigger();
    EXPECT_EQ(show().pictures.count(), 2);
    m_dialogs->answers = {Answer::Cancel};
    const size_t before = m_dialogs->calls.size();
    action("actOpen")->trigger();
    EXPECT_EQ(m_dialogs->calls.size(), before + 1); // the question, no file dialog
    EXPECT_EQ(m_dialogs->calls.back().text, QStringLiteral("Save changes to untitled.psp?"));
    m_dialogs->answers = {Answer::Cancel};
    // close() returns false when closing is refused, and the window stays visible.
    EXPECT_FALSE(m_window->close());
    EXPECT_TRUE(m_window->isVisible());
    // Three questions so far, each cancelled: New, Open and close.
    EXPECT_EQ(asked(), 3);

    // Save writes the project, then New goes on with a clean title.
    const QString saved = m_dir.filePath(QStringLiteral("kept.psp"));
    // Yes saves first. Since the project is untitled, pathAnswers supplies where to save it.
    m_dialogs->answers = {Answer::Yes};
    m_dialogs->pathAnswers = {saved};
    action("actNew")->trigger();
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(show().pictures.count(), 0);
    EXPECT_FALSE(show().modified);
    EXPECT_FALSE(m_window->windowTitle().endsWith(QLatin1Char('*')));

    // Discard lets the work go; a saved project is not asked about.
    addThroughDialog(makePictures(1));
    m_dialogs->answers = {Answer::No};
    action("actNew")->trigger();
    EXPECT_EQ(show().pictures.count(), 0);
    // Two more questions have come: the one answered Yes and the one answered No.
    EXPECT_EQ(asked(), 5);
    // Save and New use the platform's standard key sequences.
    EXPECT_EQ(action("actSave")->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(action("actNew")->shortcut(), QKeySequence(QKeySequence::New));
}

TEST_F(MainWindowTest, DamagedProjectIsReportedAndTheProjectStays)
{
    addThroughDialog(makePictures(2));
    // A full copy of the show, compared with operator== after the failed open.
    const Slideshow before = show();
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.psp"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that cannot be read as a project.
    f.write("garbage|\r\nnot a count\r\n\x01\x02");
    f.close();
    m_dialogs->calls.clear();
    m_dialogs->fileAnswers.push_back({damaged});
    action("actOpen")->trigger();
    EXPECT_EQ(m_dialogs->messages().size(), 1);
    // One message reports the damage, and both the show and its list stay exactly as before.
    EXPECT_EQ(show(), before);
    EXPECT_EQ(list()->view()->count(), 2);
}

TEST_F(MainWindowTest, OpenedProjectFillsTheWindows)
{
    const QStringList files = makePictures(3);
    // Three pictures, each with transition 4 and interval 5, are written straight to disk without
    // going through the window.
    Slideshow saved;
    for (const QString &file : files)
        saved.pictures.append({file, QStringLiteral("1x1x24b"), QStringLiteral("7"), QStringLiteral("4"),
                               QStringLiteral("5"), QString()});
    const QString path = m_dir.filePath(QStringLiteral("show.psp"));
    ASSERT_TRUE(ProjectWriter::write(saved, path).isEmpty());
    // Opening marks the show unmodified, enables the picture commands and shows the loaded times
    // in the timing fields.
    ASSERT_TRUE(m_window->openProjectFile(path));
    EXPECT_EQ(show().pictures.count(), 3);
    EXPECT_FALSE(show().modified);
    EXPECT_EQ(list()->view()->count(), 3);
    EXPECT_TRUE(action("actConvert")->isEnabled());
    EXPECT_EQ(m_window->timingPanel()->transitionField()->value(), 4);
    EXPECT_EQ(m_window->timingPanel()->intervalField()->value(), 5);
    // 3 x (4 + 5) = 27 s.
    EXPECT_EQ(boxText("VideoBox"), QStringLiteral("00:00:27"));
}

TEST_F(MainWindowTest, SerialFromTheMenuCountsOnAndWraps)
{
    addThroughDialog(makePictures(4));
    // Effect 149 on the first picture is where the serial numbers start counting.
    show().pictures.setEffect(0, QStringLiteral("149"));
    show().modified = false;
    select({0, 1, 2});
    action("actSerial")->trigger();
    // Pictures 1 to 3 get 149, 150 and then 0, because the number wraps to 0 after 150. The
    // unselected fourth picture keeps 0.
    EXPECT_EQ(show().pictures.effects(), (QStringList{"149", "150", "0", "0"}));
    EXPECT_TRUE(show().modified);

    // With nothing selected nothing changes.
    list()->unselectAll();
    show().pictures.setEffect(3, QStringLiteral("9"));
    // Serial with an empty selection leaves every effect, including the 9, as it was.
    action("actSerial")->trigger();
    EXPECT_EQ(show().pictures.effects(), (QStringList{"149", "150", "0", "9"}));
}

TEST_F(MainWindowTest, EffectTreeAssignsOnlyFromLeaves)
{
    addThroughDialog(makePictures(3));
    Ttransitionform *effects = m_window->transitionForm();
    QTreeWidget *tree = effects->tree();
    list()->selectPicture(0); // mirrors number 0 into the tree
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("None"));
    // Pictures 0 and 2 are selected; picture 1 is left out and must keep 0 throughout.
    select({0, 2});

    struct Click
    {
        QStringList path;
        QStringList expected;
    };
    const Click clicks[] = {
        {{"Expand in"}, {"0", "0", "0"}}, // a group assigns nothing
        {{}, {"0", "0", "0"}},            // nor does the root
        {{"Fade"}, {"118", "0", "118"}},
        {{"Expand in", "from side"}, {"13", "0", "13"}},
    };
    // Clicks are applied in order and each expectation is the effects list after that click. An
    // empty path stands for the root.
    for (const Click &click : clicks) {
        QTreeWidgetItem *node = effects->findPath(click.path);
        ASSERT_NE(node, nullptr) << click.path.join('/').toStdString();
        tree->setCurrentItem(node);
        EXPECT_EQ(show().pictures.effects(), click.expected) << click.path.join('/').toStdString();
    }

    // Random: each selected picture draws its own number.
    show().pictures.setEffect(0, QStringLiteral("0"));
    show().pictures.setEffect(2, QStringLiteral("0"));
    tree->setCurrentItem(effects->findPath({"Random"}));
    EXPECT_EQ(show().pictures.effects().at(1), QStringLiteral("0"));
}

TEST_F(MainWindowTest, SelectingAPictureMirrorsItsNumberWithoutAssigning)
{
    addThroughDialog(makePictures(2));
    show().pictures.setEffect(1, QStringLiteral("17"));
    Ttransitionform *effects = m_window->transitionForm();
    // Number 17 is found in the tree as "from left" under "Build in up".
    list()->selectPicture(1);
    QTreeWidgetItem *node = effects->tree()->currentItem();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("from left"));
    EXPECT_EQ(node->parent()->text(0), QStringLiteral("Build in up"));
    // Mirroring moves the tree's current item. A syncFlag of Consumed together with unchanged
    // effects shows that this move assigned nothing.
    EXPECT_EQ(effects->syncFlag(), Ttransitionform::SyncFlag::Consumed);
    EXPECT_EQ(show().pictures.effects(), (QStringList{"0", "17"}));

    // A number with no node (9) leaves the tree as it was.
    show().pictures.setEffect(0, QStringLiteral("9"));
    list()->selectPicture(0);
    // For a number with no node the tree keeps its previous current item, and nothing is assigned.
    EXPECT_EQ(effects->tree()->currentItem(), node);
    EXPECT_EQ(show().pictures.effects(), (QStringList{"9", "17"}));
}

TEST_F(MainWindowTest, SynchronizeSpreadsTheMusicOverThePictures)
{
    struct Case
    {
        int pictures;
        int audioSeconds;
        QString transition, interval, lastTransition, lastInterval;
    };
    // Fields are the picture count and track seconds, then the first and the last picture's
    // transition and interval. With 2 pictures and 31 s, the first gets 8 + 7 = 15 s and the last
    // 8 + 8 = 16 s, which adds up to 31. With 3 pictures and 30 s, each gets 5 + 5.
    const Case cases[] = {
        {10, 95, "5", "4", "5", "5"}, // the last picture no longer takes all the odd seconds
        {3, 30, "5", "5", "5", "5"},
        {2, 31, "8", "7", "8", "8"},
    };
    for (const Case &c : cases) {
        // Each case starts from a cleared show with one track of the given length.
        action("actClear")->trigger();
        addThroughDialog(makePictures(c.pictures));
        show().audio = {AudioTrack{m_dir.filePath(QStringLiteral("a.mp3")), c.audioSeconds}};
        TImage2Form *panel = m_window->timingPanel();
        // With "Apply to all" checked, Button2 spreads the music over all pictures, and afterwards
        // the box is unchecked again.
        panel->applyToAll()->setChecked(true);
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
        const PictureList &p = show().pictures;
        SCOPED_TRACE(c.pictures);
        EXPECT_FALSE(panel->applyToAll()->isChecked());
        EXPECT_EQ(p.transitions().first(), c.transition);
        EXPECT_EQ(p.intervals().first(), c.interval);
        EXPECT_EQ(p.transitions().last(), c.lastTransition);
        EXPECT_EQ(p.intervals().last(), c.lastInterval);
    }
}

TEST_F(MainWindowTest, PanAndZoomIsChosenPerPictureAndSynchronizeFitsTheBlendedMusic)
{
    addThroughDialog(makePictures(3));
    TImage2Form *panel = m_window->timingPanel();
    QComboBox *choice = panel->panZoomChoice();
    auto *start = panel->findChild<QLineEdit *>(QStringLiteral("Edit2"));
    auto *end = panel->findChild<QLineEdit *>(QStringLiteral("Edit3"));
    list()->selectPicture(1);
    show().modified = false;
    choice->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand to run the handler.
    emit choice->activated(1);
    // Index 1 stores "auto" as the motion of the selected picture only.
    EXPECT_EQ(show().pictures.motions(), (QStringList{"", "auto", ""}));
    EXPECT_TRUE(show().modified);

    // Custom starts from the picture's own motion; typed rectangles replace it.
    list()->selectPicture(2);
    choice->setCurrentIndex(2);
    emit choice->activated(2);
    // Index 2 (Custom) fills in a start and an end rectangle joined by '>', taken from the
    // picture's own motion.
    EXPECT_TRUE(show().pictures.motions().at(2).contains(QLatin1Char('>')));
    EXPECT_TRUE(start->isEnabled() && end->isEnabled());
    start->setText(QStringLiteral("0,0,40,30"));
    end->setText(QStringLiteral("10,10,20,15"));
    // When editing ends, the motion is rewritten from the two fields as "start>end", each written
    // as x,y,width,height.
    emit end->editingFinished();
    EXPECT_EQ(show().pictures.motions().at(2), QStringLiteral("0,0,40,30>10,10,20,15"));

    // Dragging over the whole picture on the display marks the whole photo
    // (64 x 48 pixels) as the start; the right button marks the end.
    TTransitionShow *display = panel->display();
    // fitRect gives where the 64 x 48 photo is drawn inside the display, so that drag points map
    // onto photo coordinates.
    const QRect shown = FrameRenderer::fitRect(64, 48, display->width(), display->height());
    QTest::mousePress(display, Qt::LeftButton, {}, shown.topLeft());
    QTest::mouseMove(display, shown.center());
    // QRect::bottomRight is the last pixel inside, so releasing one pixel further covers the full
    // width and height.
    QTest::mouseRelease(display, Qt::LeftButton, {}, shown.bottomRight() + QPoint(1, 1));
    // Right-dragging from a quarter to three quarters of the drawn photo marks 16,12 to 48,36, an
    // end of 32 x 24 placed at 16,12. EXPECT_NEAR allows one pixel of rounding.
    const QPoint quarter(shown.left() + shown.width() / 4, shown.top() + shown.height() / 4);
    QTest::mousePress(display, Qt::RightButton, {}, quarter);
    QTest::mouseRelease(display, Qt::RightButton, {},
                        QPoint(shown.left() + shown.width() * 3 / 4, shown.top() + shown.height() * 3 / 4));
    const PanZoom marked = PanZoom::parse(show().pictures.motions().at(2));
    ASSERT_EQ(marked.mode, PanZoom::Mode::Custom);
    EXPECT_EQ(marked.start, QRectF(0, 0, 64, 48));
    EXPECT_NEAR(marked.end.x(), 16, 1);
    EXPECT_NEAR(marked.end.y(), 12, 1);
    EXPECT_NEAR(marked.end.width(), 32, 1);
    EXPECT_NEAR(marked.end.height(), 24, 1);

    // Each picture shows its own choice.
    list()->selectPicture(0);
    // Picture 0 has no motion, so the choice shows index 0 and the start and end fields are
    // disabled.
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_FALSE(start->isEnabled());
    list()->selectPicture(2);
    EXPECT_EQ(choice->currentIndex(), 2);
    // The end field shows picture 2's stored end rectangle again.
    EXPECT_TRUE(show().pictures.motions().at(2).endsWith(QLatin1Char('>') + end->text()))
        << end->text().toStdString();
    EXPECT_FALSE(end->text().isEmpty());

    // Two 20 s songs blending over 5 s last 35 s, not 40 s.
    const QString song = m_dir.filePath(QStringLiteral("a.mp3"));
    // With no crossfade the two songs last 20 + 20 = 40 s. A 5 s crossfade overlaps them once, 20
    // + 20 - 5 = 35 s, and the first transition drops from 7 to 6.
    show().audio = {AudioTrack{song, 20}, AudioTrack{song, 20}};
    for (const auto &[crossfade, first] :
         {std::pair{0.0, QStringLiteral("7")}, std::pair{5.0, QStringLiteral("6")}}) {
        // conversionSettings() returns the window's own settings, which Synchronize reads the
        // crossfade from.
        m_window->conversionSettings().crossfadeSeconds = crossfade;
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
        EXPECT_EQ(show().pictures.transitions().first(), first) << crossfade;
        EXPECT_EQ(show().pictureSeconds(), crossfade > 0 ? 35 : 40);
    }
}

TEST_F(MainWindowTest, TimeFieldsEditOnePictureOrAll)
{
    addThroughDialog(makePictures(3));
    TImage2Form *panel = m_window->timingPanel();
    list()->selectPicture(1);

    // Without "Apply to all", only the selected picture 1 takes the new interval.
    panel->applyToAll()->setChecked(false);
    panel->intervalField()->setValue(7);
    EXPECT_EQ(show().pictures.intervals(), (QStringList{"3", "7", "3"}));

    // Selecting another picture shows its times and changes nothing.
    panel->applyToAll()->setChecked(true);
    list()->selectPicture(0);
    EXPECT_EQ(panel->intervalField()->value(), 3);
    EXPECT_EQ(show().pictures.intervals(), (QStringList{"3", "7", "3"}));

    // With "Apply to all", an interval of 0 on pictures whose transition is 0 makes that 1.
    for (int i = 0; i < 3; ++i)
        show().pictures.setTransition(i, QStringLiteral("0"));
    // Interval 0 with transition 0 would leave a picture no time at all, so the transitions are
    // raised to 1. Three pictures at 1 + 0 s make 00:00:03.
    panel->intervalField()->setValue(0);
    EXPECT_EQ(show().pictures.intervals(), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(show().pictures.transitions(), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(panel->transitionField()->value(), 1);
    EXPECT_EQ(boxText("VideoBox"), QStringLiteral("00:00:03"));
}

TEST_F(MainWindowTest, ConvertNeedsMusicAndAnAcceptedDialog)
{
    addThroughDialog(makePictures(2));
    show().modified = false;
    m_dialogs->calls.clear();

    // With no audio track, Convert stops with a message and switches to the Audio tab (index 1),
    // without showing the options dialog.
    action("tbConvert")->trigger();
    EXPECT_EQ(m_dialogs->messages(), QStringList{"You must add at least 1 music or sound track."});
    EXPECT_EQ(m_window->pages()->currentIndex(), 1);
    EXPECT_EQ(m_dialogsShown, 0);

    // Cancelled dialog: no conversion, no completion message.
    show().audio = {AudioTrack{TForm1::noSoundPath(), 1}};
    m_dialogs->calls.clear();
    // The options dialog is shown once, and with no m_answerDialog set, runDialog rejects it.
    action("actConvert")->trigger();
    EXPECT_EQ(m_dialogsShown, 1);
    EXPECT_TRUE(m_dialogs->messages().isEmpty());
    // A rejected dialog leaves the window idle: New enabled, Stop disabled.
    EXPECT_FALSE(m_window->converting());
    EXPECT_TRUE(action("actNew")->isEnabled());
    EXPECT_FALSE(action("actStop")->isEnabled());
}

// Authoring hands the show to Lumevora as one MPEG file on its command line,
// rendered first (asking where, as Convert does) when it changed since the
// last finished conversion.
TEST_F(MainWindowTest, AuthoringRendersAChangedShowAndStartsLumevoraWithIt)
{
    addThroughDialog(makePictures(2));
    show().audio = {AudioTrack::probe(TForm1::noSoundPath())};
    show().modified = false;
    // These edits go into the window's own settings, which the conversions started by authoring
    // use.
    ConversionSettings &settings = m_window->conversionSettings();
    settings.kind = settings.discKind = 6; // PAL VCD: the smallest frames
    settings.outputFile = m_dir.filePath(QStringLiteral("holiday.mpg"));
    int asked = 0;
    bool acceptConversion = true;
    // Only the options dialog (Toption_form) is counted and answered; acceptConversion decides
    // between accept and reject. Any other dialog is rejected.
    m_answerDialog = [&](QDialog &dialog) {
        if (!qobject_cast<Toption_form *>(&dialog))
            return int(QDialog::Rejected);
        ++asked;
        if (!acceptConversion)
            return int(QDialog::Rejected);
        dialog.accept();
        return dialog.result();
    };
    QStringList programs;
    QList<QStringList> arguments;
    // startProgram is replaced so that no outside program runs; each call just records the program
    // and its arguments.
    m_window->startProgram = [&](const QString &program, const QStringList &given) {
        programs << program;
        arguments << given;
    };

    // No conversion has finished yet, so authoring asks once and renders before starting the
    // program.
    action("tbAuthoring")->trigger();
    waitForConversion();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_EQ(arguments[0], QStringList{settings.outputFile});
    // Only the last part of the program's path is checked.
    EXPECT_TRUE(programs[0].endsWith(QLatin1String("/lumevora"))) << programs[0].toStdString();
    EXPECT_GT(QFileInfo(settings.outputFile).size(), 0);

    // Unchanged since: handed over again without another conversion.
    action("actDvdAuthoring")->trigger();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(arguments[1], arguments[0]);

    // Changed: converted again first; a cancelled conversion starts nothing.
    show().pictures.setTransition(0, QStringLiteral("2"));
    acceptConversion = false;
    action("tbAuthoring")->trigger();
    // The rejected conversion counts as asked, but no program is started.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(arguments.size(), 2);
    acceptConversion = true;
    action("tbAuthoring")->trigger();
    waitForConversion();
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments[2], QStringList{settings.outputFile});

    // A file that is gone is rendered again.
    ASSERT_TRUE(QFile::remove(settings.outputFile));
    action("tbAuthoring")->trigger();
    waitForConversion();
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(arguments.size(), 4);

    // With no pictures Lumevora opens empty.
    show().modified = false;
    action("actNew")->trigger();
    action("tbAuthoring")->trigger();
    EXPECT_EQ(asked, 4);
    ASSERT_EQ(arguments.size(), 5);
    EXPECT_TRUE(arguments[4].isEmpty());
}

TEST_F(MainWindowTest, DockedWindowsRefuseToClose)
{
    // The picture list, timing panel and effect tree are panes docked inside the main window.
    QWidget *windows[] = {m_window->listForm(), m_window->timingPanel(), m_window->transitionForm()};
    for (QWidget *w : windows) {
        m_dialogs->calls.clear();
        // Each close() returns false with a message, and the pane stays visible.
        EXPECT_FALSE(w->close());
        EXPECT_EQ(m_dialogs->messages(), QStringList{"Can not close this window"});
        EXPECT_TRUE(w->isVisible());
    }
}

} // namespace

namespace {

TEST_F(MainWindowTest, ConversionReportsFailureAndStopsBetweenFrames)
{
    addThroughDialog(makePictures(2));
    for (int i = 0; i < 2; ++i) {
        // A real effect: its frames change, so they are encoded, not repeated.
        show().pictures.setEffect(i, QStringLiteral("118"));
        show().pictures.setTransition(i, QStringLiteral("4"));
    }
    show().audio = {AudioTrack::probe(TForm1::noSoundPath())};
    ConversionSettings settings;
    settings.kind = 6; // PAL VCD: the smallest frames

    // An output the encoder cannot write is reported, not claimed as done.
    settings.outputFile = m_dir.filePath(QStringLiteral("no/such/folder/show.mpg"));
    m_dialogs->calls.clear();
    ConversionJob::Result result = convertAndWait(settings);
    // The outcome is Failed with one message, and that message is not the completion text.
    EXPECT_EQ(result.outcome, ConversionJob::Outcome::Failed);
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_NE(m_dialogs->messages().first(), ConversionJob::completedText());

    // Stop, pressed while frames are produced, ends the run early.
    settings.outputFile = m_dir.filePath(QStringLiteral("show.mpg"));
    m_dialogs->calls.clear();
    bool stopWasEnabled = false;
    // A 5 ms timer acts during the run, since convertAndWait keeps processing events while it
    // waits.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, m_window.get(), [this, &stopWasEnabled, &poll] {
        // Once the first frames are made (a bar moves), well before the last picture.
        const QList<QProgressBar *> bars = m_window->findChildren<QProgressBar *>();
        // A bar strictly between its minimum and maximum means frames are being made and the run
        // is not yet over.
        const bool started = std::any_of(bars.begin(), bars.end(), [](const QProgressBar *bar) {
            return bar->value() > bar->minimum() && bar->value() < bar->maximum();
        });
        if (!m_window->converting() || !started)
            return;
        poll.stop();
        // Taken before pressing: during a run Stop is enabled and New is disabled.
        stopWasEnabled = action("actStop")->isEnabled() && !action("actNew")->isEnabled();
        action("actStop")->trigger();
    });
    poll.start();
    result = convertAndWait(settings);
    EXPECT_TRUE(stopWasEnabled);
    EXPECT_EQ(result.outcome, ConversionJob::Outcome::Stopped);
    // Stopped delivers fewer frames than planned, yet still gives the completion message and a
    // non-empty file.
    EXPECT_LT(result.framesDelivered, result.totalFrames);
    EXPECT_EQ(m_dialogs->messages(), QStringList{ConversionJob::completedText()});
    EXPECT_TRUE(QFileInfo(settings.outputFile).size() > 0);
    EXPECT_FALSE(m_window->converting());
    EXPECT_TRUE(action("actNew")->isEnabled());
    EXPECT_TRUE(action("tbConvert")->isEnabled());
    EXPECT_FALSE(action("actStop")->isEnabled());
    // After the run the commands reset and the progress window is hidden.
    EXPECT_FALSE(m_window->processForm()->isVisible());

    // The progress window's Cancel says so and leaves the earlier file as it was.
    const QByteArray earlier("an earlier show");
    {
        // The inner scope closes the file, so the earlier text is written before the conversion
        // starts.
        QFile file(settings.outputFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(earlier);
    }
    m_dialogs->calls.clear();
    // Disconnecting everything from poll removes the Stop handler before the Cancel handler is
    // connected.
    QObject::disconnect(&poll, nullptr, nullptr, nullptr);
    QObject::connect(&poll, &QTimer::timeout, m_window.get(), [this, &poll] {
        auto *cancel = m_window->processForm()->findChild<QPushButton *>(QStringLiteral("Button1"));
        // Waits until the progress window's Button1 is shown and enabled during a run, then clicks
        // it once.
        if (!m_window->converting() || !cancel || !cancel->isEnabled() || !cancel->isVisible())
            return;
        poll.stop();
        cancel->click();
    });
    poll.start();
    result = convertAndWait(settings);
    EXPECT_EQ(result.outcome, ConversionJob::Outcome::Cancelled);
    EXPECT_EQ(m_dialogs->messages(), QStringList{ConversionJob::stoppedText()});
    QFile kept(settings.outputFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The earlier file keeps its bytes, and no *.part file, hidden or not, is left in the folder.
    EXPECT_EQ(kept.readAll(), earlier);
    EXPECT_TRUE(
        QDir(m_dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace

namespace {

TEST_F(MainWindowTest, TextEditorFromTheContextMenuEditsTheSelectedPicture)
{
    addThroughDialog(makePictures(3));
    // Picture 1 is selected; the EditText1 context command opens the text editor for it.
    list()->selectPicture(1);
    show().modified = false;
    // Only the text editor is answered: its Memo1 box gets the text and the dialog is accepted.
    m_answerDialog = [](QDialog &dialog) {
        auto *editor = qobject_cast<TtexteditForm *>(&dialog);
        if (!editor)
            return int(QDialog::Rejected);
        editor->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("Harbour"));
        editor->accept();
        return editor->result();
    };
    m_window->contextMenu()->findChild<QAction *>(QStringLiteral("EditText1"))->trigger();
    // The caption is stored as a record that CaptionRecord parses back. The unselected picture 0
    // keeps the default record.
    EXPECT_EQ(CaptionRecord::parse(show().pictures.captions().at(1))->text, QStringLiteral("Harbour"));
    EXPECT_EQ(show().pictures.captions().at(0), CaptionRecord::defaultRecord());
    EXPECT_TRUE(show().modified);
    // The picture's tooltip gains a caption line at its end.
    EXPECT_TRUE(show().pictures.toolTip(1).endsWith(QStringLiteral("\nCaption: Harbour")));
}

TEST_F(MainWindowTest, PanesAreTitledAndTheToolbarHasIcons)
{
    QStringList titles;
    // Only visible pane titles count, and they are sorted so that layout order does not matter.
    for (const QLabel *label : m_window->findChildren<QLabel *>(QStringLiteral("paneTitle")))
        if (label->isVisible())
            titles.append(label->text());
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"List of Pictures", "Picture", "Transition Effects"}));

    // Every toolbar action named here must carry an icon.
    for (const char *name : {"tbNew", "tbOpen", "tbSave", "tbConvert", "tbPreview", "tbAuthoring", "tbStop"})
        EXPECT_FALSE(action(name)->icon().isNull()) << name;

    // Every effect label fits the tree at the window's default size.
    QTreeWidget *tree = m_window->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    QCoreApplication::processEvents();
    int widest = 0;
    QString widestText;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QRect rect = tree->visualItemRect(*it);
        // A label's right edge is its item rectangle's left, indent included, plus the text width
        // in the tree's font. Icons and padding are not added.
        const int right = rect.left() + tree->fontMetrics().horizontalAdvance((*it)->text(0));
        if (right > widest) {
            widest = right;
            widestText = (*it)->text(0);
        }
    }
    // The widest label is named in the failure message.
    EXPECT_LE(widest, tree->viewport()->width()) << widestText.toStdString();
}

} // namespace

// A video file added through the dialog joins the list as a clip: its first
// frame as the thumbnail, its length as its display time; the Picture pane
// sets the part that plays and its sound's volume, which set the length.
TEST_F(MainWindowTest, VideoFileJoinsAsAClipWithItsLengthAndSettings)
{
    const QString clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    // ffmpeg makes a plain white 64 x 48 clip, 4 s long at 25 fps, from its lavfi colour source.
    // The test stops unless it succeeds within 60 s, and prints ffmpeg's error output if it fails.
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=white:s=64x48:r=25"),
                  QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                  clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
        << ffmpeg.readAllStandardError().toStdString();

    // A picture and the clip are added together, and the clip is taken without any message.
    addThroughDialog({makePictures(1).first(), clip});
    const PictureList &p = show().pictures;
    ASSERT_EQ(p.count(), 2);
    EXPECT_TRUE(m_dialogs->messages().isEmpty());
    // Clip settings are kept per picture: empty for the photo, plain "clip" for the video.
    EXPECT_EQ(p.clips(), (QStringList{QString(), QStringLiteral("clip")}));
    // The clip's 4 s length becomes its interval and appears in its info as 00:00:04.
    EXPECT_EQ(p.intervals().at(1), QStringLiteral("4"));
    EXPECT_TRUE(p.infos().at(1).endsWith(QLatin1String("00:00:04"))) << p.infos().at(1).toStdString();
    const QImage thumb = ThumbnailLoader::load(clip, QSize(80, 60));
    ASSERT_FALSE(thumb.isNull());
    // The thumbnail comes from the white first frame, so its centre is bright.
    EXPECT_GT(qGray(thumb.pixel(thumb.width() / 2, thumb.height() / 2)), 200);

    TImage2Form *panel = m_window->timingPanel();
    list()->selectPicture(0);
    // The clip fields are enabled only for a clip and the interval field only for a picture, since
    // a clip's length sets its interval.
    EXPECT_FALSE(panel->clipFrom()->isEnabled());
    EXPECT_TRUE(panel->intervalField()->isEnabled());
    list()->selectPicture(1);
    ASSERT_TRUE(panel->clipFrom()->isEnabled());
    EXPECT_FALSE(panel->intervalField()->isEnabled());
    show().modified = false;
    // Starting at 1 s with volume 60 stores "clip=1,,60", with the end left empty. That leaves 4 -
    // 1 = 3 s as the interval.
    panel->clipFrom()->setValue(1.0);
    panel->clipVolume()->setValue(60);
    emit panel->clipVolume()->editingFinished();
    EXPECT_EQ(p.clips().at(1), QStringLiteral("clip=1,,60"));
    EXPECT_EQ(p.intervals().at(1), QStringLiteral("3"));
    EXPECT_EQ(panel->intervalField()->value(), 3);
    EXPECT_TRUE(show().modified);
    // An end before the start plays to the video's end.
    panel->clipTo()->setValue(0.5);
    emit panel->clipTo()->editingFinished();
    EXPECT_EQ(p.clips().at(1), QStringLiteral("clip=1,,60"));
    // The end before the start is reset to 0 in the field and not stored.
    EXPECT_EQ(panel->clipTo()->value(), 0.0);
    // The music under the clip: kept with the clip, shown again when it is picked.
    EXPECT_EQ(panel->musicUnderClip()->value(), 30);
    panel->musicUnderClip()->setValue(10);
    emit panel->musicUnderClip()->editingFinished();
    EXPECT_EQ(p.clips().at(1), QStringLiteral("clip=1,,60,10"));
    list()->selectPicture(0);
    // For a still picture the field is disabled, and picking the clip again shows its stored 10.
    EXPECT_FALSE(panel->musicUnderClip()->isEnabled());
    list()->selectPicture(1);
    EXPECT_EQ(panel->musicUnderClip()->value(), 10);
}

// "Play" on the Picture pane: after the quick transition a picture that pans
// and zooms moves on through its time in the show; a still one stays.
TEST_F(MainWindowTest, PlayOnThePicturePaneShowsThePanAndZoom)
{
    // A 400 x 300 grey photo with a white 100 x 100 square at its centre gives the motion a
    // visible mark to move.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(qRgb(90, 90, 90));
    QPainter(&photo).fillRect(150, 100, 100, 100, Qt::white);
    const QString file = m_dir.filePath(QStringLiteral("marker.png"));
    ASSERT_TRUE(photo.save(file));
    // The same file is added twice, and only the first copy gets the automatic motion.
    addThroughDialog({file, file});
    show().pictures.setMotion(0, PanZoom::automaticText());
    TImage2Form *panel = m_window->timingPanel();
    for (const int picture : {0, 1}) {
        list()->selectPicture(picture);
        // Button1 starts playing the selected picture on the display.
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
        // Frames are grabbed 1.2 s and 2.7 s after the click, and they must differ only for the
        // moving picture.
        QTest::qWait(1200);
        const QImage early = panel->display()->grab().toImage();
        QTest::qWait(1500);
        const QImage late = panel->display()->grab().toImage();
        ASSERT_FALSE(early.isNull() || late.isNull());
        EXPECT_EQ(early != late, picture == 0) << picture;
    }
}
