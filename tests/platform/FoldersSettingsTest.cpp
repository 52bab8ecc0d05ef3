/*
 * Tests SettingsStore, a key-value store over the user's INI settings file, and AppFolders, which
 * works out the data, settings and resource folders from the environment. Each settings case
 * points XDG_CONFIG_HOME at a fresh temporary folder and empties the file there, so cases can run
 * in parallel without sharing values. The folder cases set HOME, XDG_DATA_HOME, XDG_CONFIG_HOME
 * and the resource variable themselves and put the saved values back afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "common/platform/AppFolders.h"
#include "common/platform/SettingsStore.h"

namespace {

// Builds a QSettings with the same format, scope and names as the store only to read the file
// path, which follows the XDG_CONFIG_HOME set in SetUp.
QString settingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zembrik"),
                     QStringLiteral("Orvanta"))
        .fileName();
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CTest runs these cases side by side: each gets a settings file of its own.
        ASSERT_TRUE(config.isValid());
        // Must come before any QSettings is built in this case, because the user-scope path is
        // taken from this variable.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QSettings raw(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zembrik"),
                      QStringLiteral("Orvanta"));
        // clear followed by sync empties the file on disk, so each case starts with no keys.
        raw.clear();
        raw.sync();
    }
    QTemporaryDir config;
};

} // namespace

TEST_F(SettingsStoreTest, ReadingAMissingOrEmptyValueWritesItsDefault)
{
    {
        SettingsStore store;
        store.setValue(QStringLiteral("tstep"), QString()); // empty counts as missing
        EXPECT_FALSE(store.contains(QStringLiteral("otype")));
        // Reading a missing key returns the default and also stores it, as the file check below
        // confirms.
        EXPECT_EQ(store.value(QStringLiteral("otype"), QStringLiteral("1")), QStringLiteral("1"));
        // tstep holds an empty string, which is treated like a missing key, so the default 6 is
        // returned and written.
        EXPECT_EQ(store.intValue(QStringLiteral("tstep"), 6), 6);
        EXPECT_EQ(store.value(QStringLiteral("VideoOutputMode"), QStringLiteral("NTSC")),
                  QStringLiteral("NTSC"));
        store.setValue(QStringLiteral("AspectRate"), 3);
        store.sync();
    }
    // The defaults are in the file itself, as text, for every later reader.
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(settingsFile());
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("otype=1")) << text.constData();
    EXPECT_TRUE(text.contains("tstep=6")) << text.constData();
    EXPECT_TRUE(text.contains("VideoOutputMode=NTSC")) << text.constData();
    EXPECT_TRUE(text.contains("AspectRate=3")) << text.constData();

    SettingsStore again;
    // The stored NTSC wins over the new default PAL, and the stored 3 over 2, because defaults are
    // written only when a key is absent or empty.
    EXPECT_EQ(again.value(QStringLiteral("VideoOutputMode"), QStringLiteral("PAL")), QStringLiteral("NTSC"));
    EXPECT_EQ(again.intValue(QStringLiteral("AspectRate"), 2), 3);
}

TEST_F(SettingsStoreTest, ANonNumberGivesNoNumberAndIsLeftAlone)
{
    SettingsStore store;
    // Letters, a decimal point, a trailing letter or a lone space each make the value something
    // other than an integer.
    for (const char *stored : {"abc", "1.5", "2x", " "}) {
        store.setValue(QStringLiteral("otype"), QString::fromLatin1(stored));
        // intValue gives nullopt for a value that is present but not a number, rather than its
        // default, and leaves the stored text as it was.
        EXPECT_EQ(store.intValue(QStringLiteral("otype"), 1), std::nullopt) << stored;
        EXPECT_EQ(store.intValueOr(QStringLiteral("otype"), 4), 4) << stored;
        EXPECT_EQ(store.value(QStringLiteral("otype"), QStringLiteral("1")), QString::fromLatin1(stored));
    }
    store.setValue(QStringLiteral("otype"), QStringLiteral(" 5 "));
    // Surrounding spaces are trimmed, so " 5 " reads as 5.
    EXPECT_EQ(store.intValue(QStringLiteral("otype"), 1), 5);
}

TEST_F(SettingsStoreTest, TextWithCommasAndQuotesRoundTrips)
{
    // Commas, quotes, an equals sign and a semicolon can carry meaning in INI text, so the value
    // is stored and then read back through a new store.
    const QString text = QStringLiteral("a, b \"c\" = d;e");
    {
        SettingsStore store;
        store.setValue(QStringLiteral("header"), text);
        store.sync();
    }
    SettingsStore again;
    EXPECT_EQ(again.value(QStringLiteral("header"), QString()), text);
}

TEST(AppFolders, DataFolderFollowsXdgDataHomeAndCreatesSubFolders)
{
    const QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The test run is expected to set XDG_DATA_HOME to a folder of its own.
    ASSERT_FALSE(base.isEmpty()) << "the test runs with its own data home";
    const QString data = AppFolders::dataFolder();
    EXPECT_EQ(data, base + QStringLiteral("/Tollavan/"));
    EXPECT_TRUE(QFileInfo(data).isDir());

    // Removing the folder first makes the isDir check prove that dataSubFolder creates the nested
    // folders.
    QDir(data + QStringLiteral("lumevora")).removeRecursively();
    const QString sub = AppFolders::dataSubFolder(QStringLiteral("lumevora/mpeg"));
    // A name with a slash creates each level, and the result ends with a slash, as dataFolder
    // does.
    EXPECT_EQ(sub, data + QStringLiteral("lumevora/mpeg/"));
    EXPECT_TRUE(QFileInfo(sub).isDir());
}

// Without a home, root would write /.local and /.config; a relative XDG folder
// would be looked for in whatever folder a tool runs in.
TEST(AppFolders, AFolderForWorkIsAbsoluteOrRefusedBeforeAnythingIsWritten)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME")};
    const char *names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    struct Case
    {
        const char *what;
        QString values[3]; // HOME, XDG_DATA_HOME, XDG_CONFIG_HOME; empty: unset
        bool refused;
        QString dataFolder; // when not refused
    };
    const QString h = home.path();
    // A relative XDG_DATA_HOME is ignored and the folder falls back to HOME/.local/share; without
    // HOME, only absolute XDG folders are accepted.
    const Case cases[] = {
        {"HOME only", {h, {}, {}}, false, h + QStringLiteral("/.local/share/Tollavan/")},
        {"relative data home",
         {h, QStringLiteral("rel/data"), {}},
         false,
         h + QStringLiteral("/.local/share/Tollavan/")},
        {"no HOME", {{}, {}, {}}, true, {}},
        {"no HOME, relative XDG", {{}, QStringLiteral("d"), QStringLiteral("c")}, true, {}},
        {"no HOME, absolute XDG",
         {{}, h + QStringLiteral("/d"), h + QStringLiteral("/c")},
         false,
         h + QStringLiteral("/d/Tollavan/")},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 3; ++i) {
            if (c.values[i].isEmpty())
                qunsetenv(names[i]);
            else
                qputenv(names[i], c.values[i].toUtf8());
        }
        // homeProblem returns an empty string when the folders can be used, and otherwise a
        // message that names HOME.
        const QString problem = AppFolders::homeProblem();
        EXPECT_EQ(!problem.isEmpty(), c.refused) << c.what << " " << problem.toStdString();
        if (!c.refused)
            EXPECT_EQ(AppFolders::dataFolder(), c.dataFolder) << c.what;
        else
            EXPECT_TRUE(problem.contains(QStringLiteral("HOME"))) << c.what;
    }
    for (int i = 0; i < 3; ++i)
        qputenv(names[i], saved[i]);
}

TEST(AppFolders, ResourceFolderSearchOrder)
{
    const QByteArray saved = qgetenv("ORVANTA_RESOURCES");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    qputenv("ORVANTA_RESOURCES", dir.path().toUtf8());
    // The variable's folder comes back with a trailing slash added, and resourcePath appends the
    // relative name to it.
    EXPECT_EQ(AppFolders::resourceFolder(), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(AppFolders::resourcePath(QStringLiteral("menu/arrow1nex.bmp")),
              dir.path() + QStringLiteral("/menu/arrow1nex.bmp"));

    // A folder set in code wins over the variable, which is still set here; an empty string clears
    // it again.
    AppFolders::setResourceFolder(QStringLiteral("/somewhere/else/"));
    EXPECT_EQ(AppFolders::resourceFolder(), QStringLiteral("/somewhere/else/"));
    AppFolders::setResourceFolder(QString());

    // Without the variable: "resources" next to the program when it exists
    // (no application object here, so the running executable is asked),
    // otherwise the installed layout's share folder beside the program's
    // folder, wherever the tree was installed or moved to.
    qunsetenv("ORVANTA_RESOURCES");
    const QString exeFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    const QString nextToProgram = exeFolder + QStringLiteral("/resources/");
    ASSERT_FALSE(QFileInfo::exists(nextToProgram))
        << "test executables have no resources folder of their own";
    // The parent of the program's folder is used, so a program in /x/bin, for example, gets
    // /x/share/ followed by the application's folder name.
    EXPECT_EQ(AppFolders::resourceFolder(),
              QFileInfo(exeFolder).absolutePath() + QStringLiteral("/share/orvanta/"));
    ASSERT_TRUE(QDir().mkpath(nextToProgram));
    // Once resources exists next to the program, it is chosen over the share folder.
    EXPECT_EQ(AppFolders::resourceFolder(), nextToProgram);
    QDir(nextToProgram).removeRecursively();
    qputenv("ORVANTA_RESOURCES", saved);
}
