/*
 * Checks that a language .ini file rewrites only the captions, titles and hints it names under
 * [TForm1], that the main window starts with its exact built-in texts, and that the audio decoder
 * turns the bundled silent MP3 into raw samples. The window tests each build their own TForm1 on
 * the WindowTest fixture, whose m_dir folder holds the files they write. The decoder test needs no
 * window.
 */
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "WindowFixture.h"
#include "common/platform/AppFolders.h"
#include "pictavio/mainwindow/AudioPlayer.h"
#include "pictavio/mainwindow/LanguageFile.h"
#include "pictavio/mainwindow/TForm1.h"

namespace {

TEST_F(WindowTest, LanguageFileReplacesOnlyThePresentTexts)
{
    TForm1 window;
    const QString file = m_dir.filePath(QStringLiteral("English.ini"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file starts with a ';' comment line and mixes CRLF with one bare LF ending, after the
    // Hint line. It also names a control that does not exist and puts a Label5 key under a second
    // section, so the reader must cope with all of these.
    f.write(
        "; a comment\r\n[TForm1]\r\nTForm1.Caption=Diashow\r\nTForm1.tbNew.Caption=Neu\r\n"
        "TForm1.tbNew.Hint=Neues Projekt\nTForm1.menuFile.Caption=&Datei\r\nTForm1.Label4.Caption=Bild\r\n"
        "TForm1.NoSuchControl.Caption=x\r\n[Other]\r\nTForm1.Label5.Caption=never\r\n");
    f.close();

    window.applyLanguage(file);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Diashow"));
    auto *tbNew = window.findChild<QAction *>(QStringLiteral("tbNew"));
    EXPECT_EQ(tbNew->text(), QStringLiteral("Neu"));
    EXPECT_EQ(tbNew->toolTip(), QStringLiteral("Neues Projekt"));
    EXPECT_EQ(window.findChild<QMenu *>(QStringLiteral("menuFile"))->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("Label4"))->text(), QStringLiteral("Bild"));
    // Label5 keeps its built-in "Audio" because its key sits under [Other], not [TForm1]. tbOpen
    // keeps "Open" because the file never names it.
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("Label5"))->text(), QStringLiteral("Audio"));
    EXPECT_EQ(window.findChild<QAction *>(QStringLiteral("tbOpen"))->text(), QStringLiteral("Open"));

    // A missing file changes nothing.
    window.applyLanguage(m_dir.filePath(QStringLiteral("nothing.ini")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Diashow"));
}

TEST_F(WindowTest, MainWindowShowsTheQuotedTexts)
{
    TForm1 window;
    const std::pair<const char *, const char *> actions[] = {
        {"tbNew", "New"},
        {"tbPreview", "  Preview  "},
        {"actUnselectAll", "&Unselect all"},
        {"actPreview", "Pre&view"},
        {"actDvdAuthoring", "DVD &Authoring"},
        {"actExit", "E&xit"},
    };
    // Texts are compared exactly, so padding spaces and the '&' mnemonic markers must match too.
    for (const auto &[name, text] : actions)
        EXPECT_EQ(window.findChild<QAction *>(QString::fromLatin1(name))->text(), QString::fromLatin1(text))
            << name;
    EXPECT_EQ(window.findChild<QAction *>(QStringLiteral("tbNew"))->toolTip(),
              QStringLiteral("Open a new project file"));
    EXPECT_EQ(window.findChild<QToolButton *>(QStringLiteral("ToolButton8"))->text(),
              QStringLiteral("   Refresh  "));
    // The Tool menu exists, but its entry in the menu bar stays hidden.
    EXPECT_FALSE(window.findChild<QMenu *>(QStringLiteral("menuTool"))->menuAction()->isVisible());
    QStringList popup;
    // Separators are skipped so the list lines up with the first eleven command texts of the
    // context menu.
    for (QAction *a : window.contextMenu()->actions())
        if (!a->isSeparator())
            popup.append(a->text());
    EXPECT_EQ(popup.mid(0, 11),
              (QStringList{"&Add", "&Remove", "&Clear", "&Select All", "&Unselect All", "&No Effect",
                           "Rand&om", "S&erial", "Add the p&icture name as the text",
                           "Add the picture name (no e&xtension) as the text", "Clear a&ll the text"}));
}

TEST(AudioPlayer, DecodesTheSilentTrack)
{
    const QByteArray samples =
        AudioPlayer::decodeAll(AppFolders::resourcePath(QStringLiteral("nosound.mp3")));
    ASSERT_GT(samples.size(), 44100); // well over a quarter second of 16-bit stereo
    // Each sample frame holds two 16-bit channels, four bytes, so the byte count must be a
    // multiple of four.
    EXPECT_EQ(samples.size() % 4, 0);
    // An unreadable path gives an empty array rather than an error.
    EXPECT_TRUE(AudioPlayer::decodeAll(QStringLiteral("/nonexistent/track.mp3")).isEmpty());
}

} // namespace
