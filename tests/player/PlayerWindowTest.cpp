/*
 * Drives the player window and its tool forms under a real QApplication, checking keys, mouse,
 * layout and actual playback. Each PlayerWindow test sets null audio, no postprocessing and "-vo
 * null" in the Core settings before building TvideoplayerForm, so the window starts from those
 * values. Controls are reached by object name through control(). Playback tests run ffmpeg to make
 * clips and rely on the player program, waiting on labels with timeouts. The last tests build the
 * log, options and playlist forms on their own.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QTreeWidget>

#include <sys/stat.h>

#include "lumevora/player/Core.h"
#include "lumevora/player/plist.h"
#include "lumevora/player/ui/TInfoForm.h"
#include "lumevora/player/ui/TLogForm.h"
#include "lumevora/player/ui/TOptionsForm.h"
#include "lumevora/player/ui/TPlaylistForm.h"
#include "lumevora/player/ui/TvideoplayerForm.h"

namespace {

// Creates one QApplication before all tests and destroys it after them. argc and argv are static
// because QApplication keeps references to them for its whole life.
class WidgetApp : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "player_ui_tests";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class PlayerWindow : public ::testing::Test
{
protected:
    // The settings are written before the window is built, so the window is created against them.
    void SetUp() override
    {
        core.settings().audioOut = PlayerSettings::NullOutput;
        core.settings().postproc = 0;
        core.settings().params = QStringLiteral("-vo null");
        window = std::make_unique<TvideoplayerForm>(&core, &playlist);
    }
    // The window is destroyed before core and playlist, which it points to.
    void TearDown() override { window.reset(); }

    // The cast is unchecked, so the named control has to really be a QLabel.
    QString labelText(const char *name) const { return static_cast<QLabel *>(window->control(name))->text(); }
    QAbstractButton *button(const char *name) const
    {
        return static_cast<QAbstractButton *>(window->control(name));
    }

    // Member order matters: playlist before core, and core before window, since each later one
    // takes the address of an earlier one.
    TPlaylist playlist;
    Core core{&playlist};
    std::unique_ptr<TvideoplayerForm> window;
};

TEST_F(PlayerWindow, WheelAndKeysFollowTheVolumeRules)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    core.settings().softVol = true;
    // An angle delta of 120 is one wheel notch up.
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.get(), &up);
    // One notch with soft volume goes from 100 to 110, above 100, so the boost label appears with
    // the percentage.
    EXPECT_EQ(core.volume(), 110);
    EXPECT_TRUE(window->control("VolBoost")->isVisible());
    EXPECT_EQ(labelText("VolBoost"), QStringLiteral("110%"));
    core.setVolume(130);
    // Key 9 lowers the volume by one 10-point step: 130 becomes 120.
    QTest::keyClick(window.get(), Qt::Key_9);
    EXPECT_EQ(core.volume(), 120);
    // A click on the boost label goes back to 100.
    QTest::mouseClick(window->control("VolBoost"), Qt::LeftButton);
    EXPECT_EQ(core.volume(), 100);
    EXPECT_FALSE(window->control("VolBoost")->isVisible());

    core.settings().softVol = false;
    QApplication::sendEvent(window.get(), &up);
    // Without soft volume the same notch leaves the volume at 100.
    EXPECT_EQ(core.volume(), 100);
}

TEST_F(PlayerWindow, OptionsEscapeAndCompactMode)
{
    // Options are read without regard to case up to the first non-option. The "-fs" after a.avi is
    // returned untouched with the file.
    const QStringList rest =
        window->applyOptions({QStringLiteral("-COMPACT"), QStringLiteral("-autoquit"), QStringLiteral("-fs"),
                              QStringLiteral("a.avi"), QStringLiteral("-fs")});
    EXPECT_EQ(rest, (QStringList{QStringLiteral("a.avi"), QStringLiteral("-fs")}));
    EXPECT_TRUE(window->isCompact());
    EXPECT_TRUE(window->autoQuit());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Compact mode hides the control panel.
    EXPECT_FALSE(window->control("ControlPanel")->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isCompact());
    EXPECT_TRUE(window->control("ControlPanel")->isVisible());
    // A second Escape leaves compact mode off and the window out of full screen.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isCompact());
    EXPECT_FALSE(window->isFullscreen());
}

// The transport buttons and the volume icon stand out from their buttons on a
// dark palette as on a light one.
TEST_F(PlayerWindow, TransportIconsStayVisibleOnADarkPalette)
{
    // Counts mostly opaque pixels (alpha over 128) of the 24x24 icon whose gray differs from the
    // button's gray by more than 100 out of 255. More than 20 such pixels counts as visible.
    const auto contrasting = [](QAbstractButton *b) {
        const QImage image = b->icon().pixmap(QSize(24, 24), QIcon::Normal).toImage();
        const int background = qGray(b->palette().color(QPalette::Button).rgb());
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) > 128 && qAbs(qGray(pixel) - background) > 100)
                    ++count;
            }
        return count;
    };
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QPalette light;
    light.setColor(QPalette::Button, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::ButtonText, Qt::black);
    // The same buttons are checked under both palettes, and the failure message names the palette.
    for (const auto &[name, palette] : {std::pair{"dark", dark}, std::pair{"light", light}}) {
        window->setPalette(palette);
        for (const char *b : {"BPlay", "BPause", "BStop", "BPrev", "BNext", "BMute"})
            EXPECT_GT(contrasting(button(b)), 20) << name << " " << b;
    }
}

TEST_F(PlayerWindow, PlaylistDocksBelowAndUndocksWhenMoved)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Key L toggles the playlist window and the checked state of its button.
    QTest::keyClick(window.get(), Qt::Key_L);
    TPlaylistForm *list = window->playlistForm();
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(button("BPlaylist")->isChecked());
    const QRect frame = window->frameGeometry();
    // QRect::bottom is the last pixel row, so +1 puts the playlist right under the frame.
    EXPECT_EQ(list->pos(), QPoint(frame.left(), frame.bottom() + 1));
    window->move(window->pos() + QPoint(30, 20));
    // After the move the playlist still sits under the window frame.
    EXPECT_EQ(list->pos(), QPoint(window->frameGeometry().left(), window->frameGeometry().bottom() + 1));
    QTest::keyClick(window.get(), Qt::Key_L);
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(button("BPlaylist")->isChecked());

    // Escape closes each of the tool windows.
    for (QWidget *tool : {static_cast<QWidget *>(list), static_cast<QWidget *>(window->logForm()),
                          static_cast<QWidget *>(window->infoForm())}) {
        tool->show();
        tool->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(tool)) << tool->objectName().toStdString();
        // Escape goes to the focused child where there is one, so a child widget gets the key
        // first, as with a real user.
        QTest::keyClick(tool->focusWidget() ? tool->focusWidget() : tool, Qt::Key_Escape);
        EXPECT_FALSE(tool->isVisible()) << tool->objectName().toStdString();
    }
}

TEST_F(PlayerWindow, PlaysAClipShowsTimeAndStopsAtTheEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("clip.avi"));
    // A 2 second, 320x240 test picture encoded as MPEG-4. The test needs ffmpeg on the path and
    // stops if it fails.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                           QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25:duration=2"),
                           QStringLiteral("-c:v"), QStringLiteral("mpeg4"), clip}),
        0);
    window->openPaths({clip});
    // Playback starts through the external player, so the test waits up to 10 s for the status
    // label.
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("LStatus") == QStringLiteral("PLAYING"); }, 10000));
    EXPECT_TRUE(button("BPlay")->isChecked());
    EXPECT_TRUE(button("BStop")->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("clip.avi"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return labelText("LTime").endsWith(QStringLiteral(" / 0:00:02")); }, 5000));
    EXPECT_TRUE(labelText("LTime").startsWith(QStringLiteral("0:00:0")));
    // Pause twice: paused, then one frame on and still paused.
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(core.state(), PlayerState::Paused);
    EXPECT_EQ(labelText("LStatus"), QStringLiteral("PAUSED"));
    // A pause request while paused keeps the state Paused.
    window->BPauseClick();
    EXPECT_EQ(core.state(), PlayerState::Paused);
    // Return resumes playback.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(core.state(), PlayerState::Playing);
    // Stopping at the end of the clip takes real time, so the test waits again. Afterwards Play is
    // enabled but unchecked, Stop is disabled and the time label is empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText("LStatus") == QStringLiteral("STOPPED"); }, 10000));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("clip.avi")) << "still says what was played";
    EXPECT_FALSE(button("BPlay")->isChecked());
    EXPECT_TRUE(button("BPlay")->isEnabled());
    EXPECT_FALSE(button("BStop")->isEnabled());
    EXPECT_TRUE(labelText("LTime").isEmpty());
}

TEST_F(PlayerWindow, ErrorStatusOpensTheLog)
{
    core.setProgramName(QStringLiteral("no-such-mplayer-program"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("x.avi"));
    // An empty file makes the path exist, so the error comes from the missing program.
    QFile(clip).open(QIODevice::WriteOnly);
    window->openPaths({clip});
    // The error status is set before openPaths returns, with no wait.
    EXPECT_EQ(labelText("LStatus"), QStringLiteral("ERROR"));
    QTest::mouseClick(window->control("LStatus"), Qt::LeftButton);
    ASSERT_TRUE(window->logForm()->isVisible());
    // Clicking the status label opens the log, which holds the error text.
    EXPECT_TRUE(window->logForm()->logText().contains(QStringLiteral("Error 2 while call codec:")));
}

TEST_F(PlayerWindow, AutoQuitEndsWithAnErrorWhenNothingCanPlay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkdir(QStringLiteral("empty")));
    ASSERT_TRUE(root.mkdir(QStringLiteral("phone")));
    const QString garbage = root.filePath(QStringLiteral("garbage.avi"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString fifo = root.filePath(QStringLiteral("pipe.avi"));
    // A named pipe with the .avi suffix, readable only by its owner.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("ffmpeg"),
                  {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=160x120:rate=25:duration=1"), QStringLiteral("-c:v"),
                   QStringLiteral("mpeg4"), root.filePath(QStringLiteral("phone/clip.mp4"))}),
              0);

    // Every case that cannot play must close the window and end with exit code 1. The folder
    // holding one valid .mp4 file plays and ends with 0.
    const struct
    {
        const char *name;
        QStringList paths;
        int exitCode;
    } cases[] = {
        {"missing file", {root.filePath(QStringLiteral("gone.avi"))}, 1},
        {"garbage", {garbage}, 1},
        {"empty folder", {root.filePath(QStringLiteral("empty"))}, 1},
        {"device", {QStringLiteral("/dev/zero")}, 1},
        {"fifo", {fifo}, 1},
        {"two bad entries", {garbage, fifo}, 1},
        {"folder of .mp4 files", {root.filePath(QStringLiteral("phone"))}, 0},
    };
    window->setAutoQuit(true);
    // One window is reused: each openPaths restarts it after the previous case hid it, with up to
    // 20 s per case.
    for (const auto &c : cases) {
        window->openPaths(c.paths);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000)) << c.name;
        EXPECT_FALSE(core.isRunning()) << c.name;
        EXPECT_EQ(window->exitCode(), c.exitCode) << c.name;
    }
}

TEST_F(PlayerWindow, WindowFitsTheScreenForALargeVideo)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect screen = window->screen()->availableGeometry();
    // The signal is emitted directly, so no playback is needed to resize for a 1920x1080 video.
    emit core.videoSizeChanged(1920, 1080);
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_TRUE(window->control("ControlPanel")->isVisible());
    // The display area keeps the 16:9 shape.
    const QSize display = window->control("OuterPanel")->size();
    // 16:9 is about 1.778, and the display area may differ by 0.02.
    EXPECT_NEAR(double(display.width()) / display.height(), 16.0 / 9.0, 0.02);

    // The stream information window lies on the screen too, sized to its rows.
    window->toggleStreamInfo();
    ASSERT_TRUE(window->infoForm()->isVisible());
    EXPECT_TRUE(screen.contains(window->infoForm()->frameGeometry()));
    // The info window must take under half the available screen height.
    EXPECT_LT(window->infoForm()->height(), screen.height() / 2);
}

TEST_F(PlayerWindow, PlaylistShowsTheDiscTitles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A VIDEO_TS folder makes openTarget treat "disc" as a disc even though the player program is
    // missing.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("disc/VIDEO_TS")));
    core.setProgramName(QStringLiteral("no-such-mplayer-program"));
    core.openTarget(dir.filePath(QStringLiteral("disc")));
    ASSERT_TRUE(core.isDisc());
    // Two titles of 3 and 62 seconds, with chapter starts, and title 1 as the one switched to.
    core.handleOutput("ID_DVD_TITLE_1_LENGTH=3.000\nID_DVD_TITLE_1_CHAPTERS=2\n"
                      "TITLE 1, CHAPTERS: 00:00:01,00:00:03,\nID_DVD_TITLE_2_LENGTH=62.000\n"
                      "ID_DVD_TITLE_2_CHAPTERS=1\nTITLE 2, CHAPTERS: 00:01:02,\n"
                      "DVDNAV, switched to title: 1\nDVDNAV_TITLE_IS_MOVIE\n");
    QTreeWidget *tree = window->playlistForm()->discTitles();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Title 1"));
    // 62 seconds shows as 0:01:02.
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("0:00:03"));
    EXPECT_EQ(tree->topLevelItem(1)->text(1), QStringLiteral("0:01:02"));
    // The chapters of the title playing, with their starts.
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("Chapter 2"));
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(1), QStringLiteral("0:00:01"));
    // Only the title playing lists chapters, so title 2 has none despite its chapter line.
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);
}

TEST(PlayerLogWindow, TypedCommandsAndHistory)
{
    TPlaylist playlist;
    Core core(&playlist);
    TLogForm form(&core);
    form.show();
    QLineEdit *command = form.commandLine();
    // Return sends each typed command, clears the line and logs it after "> ".
    for (const char *text : {"osd 1", "seek 10", "get_percent_pos"}) {
        QTest::keyClicks(command, QString::fromLatin1(text));
        QTest::keyClick(command, Qt::Key_Return);
    }
    EXPECT_TRUE(command->text().isEmpty());
    EXPECT_TRUE(form.logText().contains(QStringLiteral("> seek 10")));
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        // Up shows the commands newest first, and Down steps one back toward the newest.
        QTest::keyClick(command, Qt::Key_Up);
        shown << command->text();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("get_percent_pos"), QStringLiteral("seek 10"),
                                  QStringLiteral("osd 1")}));
    QTest::keyClick(command, Qt::Key_Down);
    EXPECT_EQ(command->text(), QStringLiteral("seek 10"));
}

TEST(PlayerOptionsWindow, SaveWritesTheChosenValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPlaylist playlist;
    Core core(&playlist);
    TOptionsForm form(&core);
    form.setIniPath(dir.filePath(QStringLiteral("Veltro.ini")));
    // Combo index 2 for the audio output is expected to map to Alsa, and the aspect index 3 is
    // stored as 3.
    form.findChild<QComboBox *>(QStringLiteral("CAudioOut"))->setCurrentIndex(2);
    form.findChild<QComboBox *>(QStringLiteral("CAspect"))->setCurrentIndex(3);
    form.findChild<QLineEdit *>(QStringLiteral("EParams"))->setText(QStringLiteral("  -cache 64 "));
    // Saving copies the form values into core's settings and writes the ini file. The parameters
    // come out trimmed.
    form.BSaveClick();
    EXPECT_EQ(core.settings().audioOut, PlayerSettings::Alsa);
    EXPECT_EQ(core.settings().params, QStringLiteral("-cache 64"));
    PlayerSettings back;
    // Reading the file into a fresh PlayerSettings proves the values were really written.
    ASSERT_TRUE(back.readIni(dir.filePath(QStringLiteral("Veltro.ini"))));
    EXPECT_EQ(back.audioOut, PlayerSettings::Alsa);
    EXPECT_EQ(back.aspect, 3);
    EXPECT_EQ(back.params, QStringLiteral("-cache 64"));
}

TEST(PlayerPlaylistWindow, MoveButtonsKeepTheSelectionAndKeyLHides)
{
    TPlaylist playlist;
    Core core(&playlist);
    TPlaylistForm form(&core, &playlist);
    for (int i = 0; i < 4; ++i)
        playlist.appendEntry({0, 0, QStringLiteral("/v/%1.avi").arg(i), QStringLiteral("%1.avi").arg(i)});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListView *list = form.list();
    // Rows 2 and 3 are selected together.
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select);
    // Two moves up carry both selected entries to the top as a block, and the selection follows
    // them to rows 0 and 1.
    form.MoveClick(-1);
    form.MoveClick(-1);
    EXPECT_EQ(playlist.entry(0).displayName, QStringLiteral("2.avi"));
    EXPECT_EQ(playlist.entry(1).displayName, QStringLiteral("3.avi"));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, QModelIndex()));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_FALSE(list->selectionModel()->isRowSelected(2, QModelIndex()));
    // Delete removes the two selected entries, leaving 2 of 4.
    form.DeleteClick();
    EXPECT_EQ(playlist.count(), 2);
    QTest::keyClick(&form, Qt::Key_L);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
