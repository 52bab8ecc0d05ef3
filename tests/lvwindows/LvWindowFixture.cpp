/*
 * Gives each window test its own data and settings folders, a single shared QApplication and a
 * fresh recording dialog service, and swaps that service out again afterwards. SetUp must run
 * before any helper: it points the XDG folders at a temporary directory before the application is
 * created. The clip helpers run the ffmpeg command line to write short test videos into the test's
 * own folder. waitUntil turns the event loop while window work finishes.
 */
#include "LvWindowFixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

void ensureApplication()
{
    // Qt needs argc and argv to stay valid while the application lives, hence static storage.
    static int argc = 1;
    static char name[] = "lvwindows_tests";
    static char *argv[] = {name, nullptr};
    // An existing application is reused; otherwise one is created once and kept, never deleted,
    // for the whole run.
    static QApplication *app = qApp ? nullptr : new QApplication(argc, argv); // lives for the whole run
    Q_UNUSED(app);
}

void LvWindowTest::SetUp()
{
    // CTest runs these cases side by side: each gets data and settings folders of its own.
    ASSERT_TRUE(m_data.isValid());
    // Set before the application is created, so every path later derived from these variables
    // points into this test's folder.
    qputenv("XDG_DATA_HOME", m_data.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_data.filePath(QStringLiteral("config")).toUtf8());
    ensureApplication();
    m_dialogs = std::make_shared<RecordingDialogService>();
    setDialogService(m_dialogs);
    ASSERT_TRUE(m_dir.isValid());
}

void LvWindowTest::TearDown()
{
    // A new empty service replaces the test's own, so recordings and queued answers never carry
    // into the next test.
    setDialogService(std::make_shared<RecordingDialogService>());
}

QString LvWindowTest::makeClip(const QString &name, int seconds, const QString &size)
{
    const QString file = m_dir.filePath(name);
    const QString d = QString::number(seconds);
    // The video is a synthetic test pattern at 25 frames a second with a 440 Hz tone, encoded as
    // mpeg4 and mp2. -shortest ends the file with the shorter stream, and -y overwrites a file of
    // the same name.
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"),  QStringLiteral("-loglevel"),
         QStringLiteral("error"),     QStringLiteral("-y"),
         QStringLiteral("-f"),        QStringLiteral("lavfi"),
         QStringLiteral("-i"),        QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, d),
         QStringLiteral("-f"),        QStringLiteral("lavfi"),
         QStringLiteral("-i"),        QStringLiteral("sine=frequency=440:duration=") + d,
         QStringLiteral("-c:v"),      QStringLiteral("mpeg4"),
         QStringLiteral("-q:v"),      QStringLiteral("5"),
         QStringLiteral("-c:a"),      QStringLiteral("mp2"),
         QStringLiteral("-shortest"), file});
    // Failures are EXPECTs, so the path is returned even when ffmpeg failed, and the failure is
    // reported with ffmpeg's error text.
    EXPECT_TRUE(ffmpeg.waitForFinished(120000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return file;
}

QStringList LvWindowTest::makeClips(int count)
{
    // Only one clip is encoded; the rest are file copies, so five clips cost one ffmpeg run.
    // Example: count 3 gives c1.avi, c2.avi and c3.avi, all one second long.
    const QString first = makeClip(QStringLiteral("c1.avi"), 1);
    QStringList files{first};
    for (int i = 2; i <= count; ++i) {
        const QString copy = m_dir.filePath(QStringLiteral("c%1.avi").arg(i));
        EXPECT_TRUE(QFile::copy(first, copy));
        files << copy;
    }
    return files;
}

QString LvWindowTest::makeFile(const QString &name, const QByteArray &bytes)
{
    const QString file = m_dir.filePath(name);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return file;
}

// Polls every 20 ms while events are processed. done() is checked once more after the loop, so a
// condition met just at the deadline still counts.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
    return done();
}
