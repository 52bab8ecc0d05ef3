/*
 * Checks how PlayerSettings turns INI text into typed fields, how PlayerSettings::load layers the
 * shipped file, the user's autorun.inf and the user's Veltro.ini, and how saveIni rewrites only
 * its own section. Only the [Veltro] section is read, matched without regard to case. A value that
 * is not recognised leaves the field unchanged.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/platform/AppFolders.h"
#include "lumevora/player/Config.h"

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(PlayerSettings, ValuesIgnoreCaseAndUnknownTextsKeepTheCurrentValue)
{
    PlayerSettings s;
    s.audioOut = PlayerSettings::NullOutput;
    s.readIniText(
        QStringLiteral("[other]\nAudioOut=nosound\n[VELTRO]\r\nAUDIOOUT=Pulse\r\npostproc = MAX\n"
                       "Aspect=16:9\nDeinterlace=Adaptive\nReIndex=1\nSoftVol=yes\nParams= -cache 64 \n"
                       "AudioDev=2\nFullscreen=1\nAutoQuit=1\n"));
    // The [other] section's AudioOut is ignored, while the upper-case section and key names in
    // [VELTRO] still match. Values are trimmed, so " -cache 64 " becomes "-cache 64".
    EXPECT_EQ(s.audioOut, PlayerSettings::Pulse);
    EXPECT_EQ(s.postproc, 2);
    EXPECT_EQ(s.aspect, 2);
    EXPECT_EQ(s.deinterlace, 2);
    EXPECT_TRUE(s.reIndex);
    EXPECT_FALSE(s.softVol); // not 0 or 1: unchanged
    EXPECT_EQ(s.params, QStringLiteral("-cache 64"));
    EXPECT_EQ(s.audioDev, 2);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.autoQuit);

    // "oss" and "5:4" are not recognised, so the Pulse and 16:9 values from before are kept.
    s.readIniText(QStringLiteral("[Veltro]\nAudioOut=oss\nAspect=5:4\n"));
    EXPECT_EQ(s.audioOut, PlayerSettings::Pulse);
    EXPECT_EQ(s.aspect, 2);
    // Files written for the older sound outputs still choose one.
    s.readIniText(QStringLiteral("[Veltro]\nAudioOut=Win32\n"));
    EXPECT_EQ(s.audioOut, PlayerSettings::Alsa);
    s.readIniText(QStringLiteral("[Veltro]\nAudioOut=DSound\n"));
    EXPECT_EQ(s.audioOut, PlayerSettings::Pulse);
}

TEST(PlayerSettings, UserFilesOverrideShippedOnesAndVeltroIniWins)
{
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    AppFolders::setResourceFolder(resources.path());
    const QString config = AppFolders::configFolder();
    // The config folder is the real user folder rather than a temporary one, so stale files are
    // removed before the test and again after it.
    QFile::remove(config + QStringLiteral("autorun.inf"));
    QFile::remove(config + QStringLiteral("Veltro.ini"));

    writeFile(resources.filePath(QStringLiteral("Veltro.ini")), "[Veltro]\nAspect=4:3\nPostproc=off\n");
    writeFile(config + QStringLiteral("autorun.inf"),
              "[autorun]\nopen=x.exe\n[Veltro]\nAudioOut=alsa\nAspect=16:9\n");
    writeFile(config + QStringLiteral("Veltro.ini"), "[Veltro]\nAudioOut=null\n");
    // Later files win key by key: AudioOut comes from the user Veltro.ini, Aspect 16:9 from
    // autorun.inf (overriding the shipped 4:3), and Postproc off from the shipped file.
    const PlayerSettings s = PlayerSettings::load();
    EXPECT_EQ(s.audioOut, PlayerSettings::NullOutput);
    EXPECT_EQ(s.aspect, 2);
    EXPECT_EQ(s.postproc, 0);
    EXPECT_EQ(PlayerSettings::userIniPath(), config + QStringLiteral("Veltro.ini"));

    QFile::remove(config + QStringLiteral("autorun.inf"));
    QFile::remove(config + QStringLiteral("Veltro.ini"));
    AppFolders::setResourceFolder(QString());
}

TEST(PlayerSettings, SaveKeepsOtherLinesAndReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Veltro.ini"));
    writeFile(
        file,
        "; mine\n[Other]\nAudioOut=keep\n[veltro]\nFullscreen=1\nAspect=4:3\nPARAMS=-old\n[Tail]\nx=1\n");
    PlayerSettings s;
    s.audioOut = PlayerSettings::Alsa;
    s.aspect = 3;
    s.softVol = true;
    s.params = QStringLiteral("-cache 8192");
    ASSERT_TRUE(s.saveIni(file));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The comment line and [Other] are untouched, and the rewritten [veltro] section begins with
    // AudioOut.
    EXPECT_TRUE(text.startsWith(QStringLiteral("; mine\n[Other]\nAudioOut=keep\n[veltro]\nAudioOut=alsa\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Fullscreen=1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Tail]\nx=1\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("-old")));
    EXPECT_EQ(text.count(QStringLiteral("Aspect=")), 1);

    PlayerSettings back;
    ASSERT_TRUE(back.readIni(file));
    // The saved file still holds Fullscreen=1, so this field is reset before comparing it with s.
    back.fullscreen = false;
    EXPECT_EQ(back, s);
    // Only Veltro.ini is left in the folder after saving.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).size() == 1) << "no temporary file left";
}

} // namespace
