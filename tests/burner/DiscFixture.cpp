/*
 * Builds and hands out the test inputs that the burner suites share: outside tools found in
 * /usr/bin, run with a time limit, and two DVD folders made on first request under one temporary
 * folder per test run. builtDvd() generates two clips with ffmpeg and passes them to the program's
 * own --build command, which runs with its data and config homes moved into the work folder.
 * bigDvd() repeats one high-rate clip and authors it directly with dvdauthor. Each folder is built
 * at most once per process and then cached, so later tests get the same path, or an empty one
 * after a failure.
 */
#include "DiscFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace DiscFixture {

// Waits without limit for the start and up to 600000 ms (ten minutes) for the end; on either
// failure it returns code -1 with empty output, so callers cannot tell a timeout from a crash.
ToolResult runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ToolResult r;
    if (!process.waitForStarted(-1) || !process.waitForFinished(600000))
        return r;
    // A crashed child also reports -1, so a 0 code always means the program exited normally and
    // reported success.
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

QString debianTool(const QString &name)
{
    // Searches only /usr/bin and ignores PATH, so a copy installed elsewhere counts as missing.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
}

QString missingTool()
{
    // Checks the six tools in this order and reports only the first one missing, so a suite can
    // skip with one name.
    for (const char *tool : {"ffmpeg", "dvdauthor", "spumux", "genisoimage", "isoinfo", "lsdvd"})
        if (debianTool(QLatin1String(tool)).isEmpty())
            return QLatin1String(tool);
    return QString();
}

QStringList partFiles(const QString &folder)
{
    // The pattern matches hidden names that end in ".part"; QDir::Hidden is needed because those
    // names start with a dot.
    return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

qint64 partSize(const QString &folder)
{
    const QStringList parts = partFiles(folder);
    // Uses the first name QDir lists, so with several part files the result depends on that
    // listing order.
    return parts.isEmpty() ? 0 : QFileInfo(folder + QLatin1Char('/') + parts.first()).size();
}

QProcessEnvironment lumevoraEnvironment(const QString &dataHome)
{
    // Starts from the test's own environment so PATH and the rest still reach the child, then
    // moves its data and config homes into dataHome and runs Qt offscreen so no display is needed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataHome + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

namespace {

// One folder for the whole process, shared by builtDvd ("built") and bigDvd ("big"), so their
// files never clash.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir; // removed when the test run ends
    return dir;
}

// Writes a PAL DVD program stream with a 720x576, 25 fps test picture and a 440 Hz, 48 kHz tone,
// both lasting @p seconds. Options in @p extra go after the target preset and before -shortest and
// the output name. A failure is recorded in gtest and also returned so the caller can stop.
bool makeClip(const QString &file, int seconds, const QStringList &extra = {})
{
    const QString d = QString::number(seconds);
    QStringList args{QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=720x576:rate=25:duration=%1").arg(d),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(d),
                     QStringLiteral("-target"),
                     QStringLiteral("pal-dvd"),
                     QStringLiteral("-aspect"),
                     QStringLiteral("4:3")};
    args << extra << QStringLiteral("-shortest") << file;
    const ToolResult r = runTool(debianTool(QStringLiteral("ffmpeg")), args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.code == 0;
}

} // namespace

QString builtDvd()
{
    // Cached across calls. tried is set before any work, so a failed build is not retried and
    // later callers get the same empty path without a second failure being recorded.
    static QString folder;
    static bool tried = false;
    if (tried)
        return folder;
    tried = true;
    const QString base = workDir().path() + QStringLiteral("/built");
    QDir().mkpath(base);
    const QString first = base + QStringLiteral("/first.mpg");
    const QString second = base + QStringLiteral("/second.mpg");
    if (!makeClip(first, 3) || !makeClip(second, 2))
        return folder;
    const ToolResult build =
        runTool(QStringLiteral(LUMEVORA_EXE),
                {QStringLiteral("--build"), first, second, QStringLiteral("--standard"),
                 QStringLiteral("PAL"), QStringLiteral("--aspect"), QStringLiteral("4:3")},
                lumevoraEnvironment(base + QStringLiteral("/data")));
    EXPECT_EQ(build.code, 0) << build.out.toStdString() << build.err.toStdString();
    // With XDG_DATA_HOME set to base/data, this is where the child writes its DVD folder; the
    // folder counts only if the exit code is 0 and VIDEO_TS.IFO exists.
    const QString dvd = base + QStringLiteral("/data/Tollavan/lumevora/dvd");
    if (build.code == 0 && QFileInfo::exists(dvd + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")))
        folder = dvd;
    return folder;
}

QString bigDvd()
{
    static QString folder;
    static bool tried = false;
    if (tried)
        return folder;
    tried = true;
    const QString base = workDir().path() + QStringLiteral("/big");
    QDir().mkpath(base);
    const QString clip = base + QStringLiteral("/clip.mpg");
    // A full-rate clip, repeated as cells of one title.
    if (!makeClip(clip, 10,
                  {QStringLiteral("-b:v"), QStringLiteral("9000k"), QStringLiteral("-minrate"),
                   QStringLiteral("9000k"), QStringLiteral("-maxrate"), QStringLiteral("9000k")}))
        return folder;
    // 25 copies of the clip in one stream (dvdauthor would share repeated files).
    const QString long_ = base + QStringLiteral("/long.mpg");
    // -stream_loop 24 plays the input 25 times: 25 × 10 s gives a 250 s title, copied without
    // re-encoding into one file.
    ToolResult loop = runTool(debianTool(QStringLiteral("ffmpeg")),
                              {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                               QStringLiteral("-stream_loop"), QStringLiteral("24"), QStringLiteral("-i"),
                               clip, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                               QStringLiteral("dvd"), long_});
    EXPECT_EQ(loop.code, 0) << loop.err.toStdString();
    // Laid out as a data folder, so the command line can write it too.
    const QString dvd = base + QStringLiteral("/data/Tollavan/lumevora/dvd");
    // Creates only the parent folders; dvdauthor creates the dvd folder itself.
    QDir().mkpath(QFileInfo(dvd).path());
    const QStringList args{QStringLiteral("-o"), dvd, QStringLiteral("-t"), long_};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("PAL"));
    // The first run, with -t, adds the title, with VIDEO_FORMAT telling dvdauthor the PAL
    // standard. The second run, with -T, writes the table of contents. Only the second exit code
    // decides whether the folder is returned.
    ToolResult r = runTool(debianTool(QStringLiteral("dvdauthor")), args, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool(debianTool(QStringLiteral("dvdauthor")), {QStringLiteral("-o"), dvd, QStringLiteral("-T")},
                env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // dvdauthor leaves AUDIO_TS out, and the header promises it.
    QDir().mkpath(dvd + QStringLiteral("/AUDIO_TS"));
    // The source clips are deleted to save space whether or not the authoring worked.
    QFile::remove(clip);
    QFile::remove(long_);
    if (r.code == 0)
        folder = dvd;
    return folder;
}

bool copyTree(const QString &from, const QString &to)
{
    // Stops at the first folder or file that cannot be made and leaves a partial copy behind.
    // QFile::copy does not overwrite, so copying into a tree that already holds the same files
    // fails.
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir root(from);
    while (it.hasNext()) {
        const QString path = it.next();
        // The relative path of each entry under from is rebuilt under to, so nested folders keep
        // their places.
        const QString target = to + QLatin1Char('/') + root.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

} // namespace DiscFixture
