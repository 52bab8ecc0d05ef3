/*
 * Tests for ConsoleRunner, which starts an external program, waits for it and returns a
 * ConsoleResult holding its captured text, its exit code and flags for start, time limit and
 * cancel. Most cases run real shell scripts through /bin/sh, so stdout, stderr, the working
 * folder, the environment, file redirection and the time limit are checked against actual
 * processes. Every case expects the captured text in one form: each line feed becomes CR LF and
 * bare carriage returns are dropped, with stderr merged into the same text. findProgram is tested
 * against temporary folders and a replaced PATH, which is put back at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "common/platform/ConsoleRunner.h"

namespace {

// Wraps a script in /bin/sh -c so a test can use shell redirection, exit codes and signals without
// a helper program of its own.
ConsoleRun shell(const QString &script)
{
    ConsoleRun run;
    run.program = QStringLiteral("/bin/sh");
    run.arguments = {QStringLiteral("-c"), script};
    return run;
}

// Returns an empty array when the file cannot be opened, so a missing output file fails the
// comparison instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adding ExeOwner to the current permissions is what makes a file a candidate for findProgram in
// the search test; files written without the flag stay non-executable.
void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

TEST(ConsoleRunner, CaptureTextMakesEveryLineFeedALineAndDropsCarriageReturns)
{
    // Each case pairs raw program bytes with the text captureText must produce; the progress case
    // shows a bare CR joining "progress 10%" and "progress 20%" into one line rather than starting
    // a new one.
    const struct
    {
        QByteArray bytes;
        const char *text;
    } cases[] = {
        {"", ""},
        {"a\nb\r\nc", "a\r\nb\r\nc"},
        {"\n\n", "\r\n\r\n"},
        {"progress 10%\rprogress 20%\r\n", "progress 10%progress 20%\r\n"},
        {"\r\r\r", ""},
        {"caf\xc3\xa9\n", "caf\xc3\xa9\r\n"},
        {"caf\xe9\n", "caf\xc3\xa9\r\n"}, // a single-byte code page keeps its letters
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConsoleRunner::captureText(c.bytes), QString::fromUtf8(c.text)) << c.bytes.constData();

    // lines() splits on CR LF and keeps an inner empty line but yields nothing after the final
    // break, so "a\r\n\r\nb\r\n" gives three entries.
    ConsoleResult result;
    result.output = QStringLiteral("a\r\n\r\nb\r\n");
    EXPECT_EQ(result.lines(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

TEST(ConsoleRunner, CapturesOutputAndErrorOfARealProgram)
{
    // stderr lands in the same captured text as stdout, so "oops" follows "c" directly, because
    // stdout's missing final newline is not added.
    ConsoleRun run = shell(QStringLiteral("printf 'a\\nb\\r\\nc'; printf 'oops\\n' >&2; exit 3"));
    const ConsoleResult result = ConsoleRunner::run(run);
    ASSERT_TRUE(result.started) << qPrintable(result.error);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, QStringLiteral("a\r\nb\r\ncoops\r\n"));
}

TEST(ConsoleRunner, WorkingFolderEnvironmentAndNoStandardInput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "cat" would wait forever on an inherited terminal; the runner gives it an empty input.
    ConsoleRun run = shell(QStringLiteral("cat; pwd; echo \"$GREETING\""));
    run.workingFolder = dir.path();
    run.environment.insert(QStringLiteral("GREETING"), QStringLiteral("hello there"));
    // The limit is only a guard, so that a hanging cat ends the test instead of blocking it.
    run.timeLimitMs = 10000;
    const ConsoleResult result = ConsoleRunner::run(run);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    // pwd prints the resolved folder, so the expected value is canonicalised; cat adds no line
    // because its input is empty.
    EXPECT_EQ(result.lines(), (QStringList{QDir(dir.path()).canonicalPath(), QStringLiteral("hello there")}));
}

TEST(ConsoleRunner, RedirectsStandardInputAndOutputThroughFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("m1.mpg"));
    const QString out = dir.filePath(QStringLiteral("mm 1.mpg"));
    QByteArray payload;
    // i * 7 % 256 runs through all 256 byte values every 256 steps because 7 is odd, so the 300000
    // bytes hold every value many times.
    for (int i = 0; i < 300000; ++i)
        payload += static_cast<char>(i * 7 % 256); // binary, with CR and LF bytes, more than a pipe holds
    writeFile(in, payload);
    // Filled beforehand so the test shows the runner replaces the output file rather than
    // appending to it.
    writeFile(out, "old content that must go");

    // The tool's output goes to the file untouched; only its error text is captured.
    ConsoleRun run = shell(QStringLiteral("cat; echo 'WARN: done' >&2"));
    run.stdinFile = in;
    run.stdoutFile = out;
    const ConsoleResult result = ConsoleRunner::run(run);
    ASSERT_TRUE(result.started) << qPrintable(result.error);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readAll(out), payload);
    EXPECT_EQ(result.output, QStringLiteral("WARN: done\r\n"));
    // The expected text quotes the script because it has spaces, then gives the input and output
    // file names, each in double quotes, after < and >.
    EXPECT_EQ(ConsoleRunner::commandLine(run),
              QStringLiteral("/bin/sh -c \"cat; echo 'WARN: done' >&2\" <\"%1\">   \"%2\"").arg(in, out));
}

TEST(ConsoleRunner, TimeLimitKillsTheProgramAndSaysSo)
{
    ConsoleRun run = shell(QStringLiteral("echo started; exec sleep 30"));
    // The script prints before sleeping so the test can check that output gathered before the kill
    // is kept; exec makes sleep replace the shell.
    run.timeLimitMs = 300;
    QElapsedTimer clock;
    clock.start();
    const ConsoleResult result = ConsoleRunner::run(run);
    // Far below the 30 s sleep, so passing shows the program was stopped rather than waited for.
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    // The notice comes first, before whatever the program wrote, and each part ends in CR LF.
    EXPECT_EQ(result.output, QStringLiteral("Process is terminated.\r\nstarted\r\n"));
}

TEST(ConsoleRunner, AProgramThatCannotStartIsReportedByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ConsoleRun missing;
    missing.program = QStringLiteral("no-such-tool-here");
    ConsoleResult result = ConsoleRunner::run(missing);
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.error.contains(QStringLiteral("no-such-tool-here"))) << qPrintable(result.error);
    EXPECT_TRUE(result.output.isEmpty());

    // An input file that does not exist also counts as a failed start, and the error names that
    // file.
    ConsoleRun noInput = shell(QStringLiteral("cat"));
    noInput.stdinFile = dir.filePath(QStringLiteral("absent.mpg"));
    result = ConsoleRunner::run(noInput);
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.error.contains(QStringLiteral("absent.mpg"))) << qPrintable(result.error);
}

TEST(ConsoleRunner, FindProgramPrefersTheProgramFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString onPath = dir.filePath(QStringLiteral("bin"));
    const QString preferred = dir.filePath(QStringLiteral("program folder"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    for (const QString &folder : {onPath, preferred, plain})
        ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(onPath + QStringLiteral("/orvtool"), "#!/bin/sh\necho path\n", true);
    writeFile(preferred + QStringLiteral("/orvtool"), "#!/bin/sh\necho preferred\n", true);
    writeFile(plain + QStringLiteral("/orvtool"), "not a program", false);

    const QByteArray savedPath = qgetenv("PATH");
    // Only the temporary bin folder and the system folders are on PATH, so no other program with
    // the same name can be found.
    qputenv("PATH", onPath.toUtf8() + ":/usr/bin:/bin");
    EXPECT_EQ(ConsoleRunner::findProgram(QStringLiteral("orvtool"), preferred),
              preferred + QStringLiteral("/orvtool"));
    EXPECT_EQ(ConsoleRunner::findProgram(QStringLiteral("orvtool")), onPath + QStringLiteral("/orvtool"));
    // The file in plain is not executable, so it is passed over and PATH is searched instead.
    EXPECT_EQ(ConsoleRunner::findProgram(QStringLiteral("orvtool"), plain),
              onPath + QStringLiteral("/orvtool"));
    EXPECT_TRUE(ConsoleRunner::findProgram(QStringLiteral("no-such-tool-here"), preferred).isEmpty());

    ConsoleRun run;
    run.program = ConsoleRunner::findProgram(QStringLiteral("orvtool"), preferred);
    // Running the found path proves it is the preferred script, not the one on PATH.
    EXPECT_EQ(ConsoleRunner::run(run).output, QStringLiteral("preferred\r\n"));
    qputenv("PATH", savedPath);
}
