/*
 * Starts one outside program directly, without a shell, waits for it, and captures its output.
 * Standard input comes from a file or the null device. Output is merged and captured, or written
 * to a file while only the error stream is captured. run waits in slices so that a cancel token or
 * a time limit can end the child. The captured bytes pass through captureText into CR LF text.
 * commandLine renders the same ConsoleRun as a typed command, and findProgram resolves a program
 * name.
 */
#include "common/platform/ConsoleRunner.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

#include "common/platform/Job.h"

namespace {

const QString kTerminated = QStringLiteral("Process is terminated.\r\n");

// An empty argument needs quotes, so that it still shows in the command line as "".
bool needsQuotes(const QString &argument)
{
    if (argument.isEmpty())
        return true;
    for (QChar c : argument) {
        if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char('|') || c == QLatin1Char('&') || c == QLatin1Char(';'))
            return true;
    }
    return false;
}

// Only double quotes are escaped. For example, a"b becomes "a\"b".
QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

// For example, "a\r\nb\r\n" gives ["a", "b"], and empty output gives an empty list.
QStringList ConsoleResult::lines() const
{
    QStringList result = output.split(QStringLiteral("\r\n"));
    // A final line end closes the last line; it does not start an empty one.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

namespace ConsoleRunner {

ConsoleResult run(const ConsoleRun &run)
{
    ConsoleResult result;
    if (run.program.isEmpty()) {
        result.error = QStringLiteral("Cannot run a program without a name.");
        return result;
    }
    // Checked before starting, so an unreadable input file is reported as an error and the program
    // is not run.
    if (!run.stdinFile.isEmpty() && !QFileInfo(run.stdinFile).isReadable()) {
        result.error = QStringLiteral("Cannot run %1: the input file %2 cannot be read.")
                           .arg(run.program, QDir::toNativeSeparators(run.stdinFile));
        return result;
    }

    QProcess process;
    process.setProcessEnvironment(run.environment);
    if (!run.workingFolder.isEmpty())
        process.setWorkingDirectory(run.workingFolder);
    // Without an input file the child gets an empty input, never our terminal.
    process.setStandardInputFile(run.stdinFile.isEmpty() ? QProcess::nullDevice() : run.stdinFile);
    if (run.stdoutFile.isEmpty()) {
        // With merged channels, both streams arrive on standard output. Otherwise standard output
        // goes to the file and drain reads the error stream.
        process.setProcessChannelMode(QProcess::MergedChannels);
    } else {
        process.setStandardOutputFile(run.stdoutFile, QIODevice::Truncate);
        process.setReadChannel(QProcess::StandardError);
    }

    process.start(run.program, run.arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.error = QStringLiteral("Cannot run %1: %2").arg(run.program, process.errorString());
        return result;
    }
    result.started = true;

    QByteArray captured;
    const auto drain = [&] {
        captured +=
            run.stdoutFile.isEmpty() ? process.readAllStandardOutput() : process.readAllStandardError();
    };

    // Wait in short slices so a cancel request is seen quickly.
    const QDeadlineTimer deadline(run.timeLimitMs < 0 ? QDeadlineTimer::Forever
                                                      : QDeadlineTimer(run.timeLimitMs));
    bool finished = false;
    bool cancelled = false;
    while (!finished) {
        if (run.cancel && run.cancel->isCancelled()) {
            cancelled = true;
            break;
        }
        if (deadline.hasExpired())
            break;
        // A slice is 50 ms when cancelling is possible, otherwise 1 s, and it is never longer than
        // the time left. For example, 30 ms left gives a 30 ms slice.
        qint64 slice = run.cancel ? 50 : 1000;
        if (!deadline.isForever())
            slice = std::clamp<qint64>(deadline.remainingTime(), 1, slice);
        finished = process.waitForFinished(int(slice));
        drain();
        // waitForFinished returns false when the child had already ended before the call. The
        // state check catches that case.
        if (!finished && process.state() == QProcess::NotRunning)
            finished = true;
    }
    drain();
    // The loop left on a cancel or an expired deadline while the child still runs.
    if (!finished && process.state() != QProcess::NotRunning) {
        if (cancelled) {
            process.terminate();
            // A negative grace period counts as 0.
            if (!process.waitForFinished(std::max(0, run.graceMs)))
                process.kill();
        } else {
            process.kill();
        }
        // Waiting after the kill lets the last output be drained and the process settle before
        // returning.
        process.waitForFinished(-1);
        drain();
        result.timedOut = !cancelled;
        result.cancelled = cancelled;
        result.exitCode = 1;
        result.output = kTerminated + captureText(captured);
        return result;
    }
    // A crash gives -1 rather than whatever exit code is left over.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = captureText(captured);
    return result;
}

// For example, program "my tool" with arguments -v and "" gives "my tool" -v "". The input and
// output files are always quoted.
QString commandLine(const ConsoleRun &run)
{
    QStringList parts;
    parts << (needsQuotes(run.program) ? quoted(run.program) : run.program);
    for (const QString &argument : run.arguments)
        parts << (needsQuotes(argument) ? quoted(argument) : argument);
    QString line = parts.join(QLatin1Char(' '));
    if (!run.stdinFile.isEmpty())
        line += QStringLiteral(" <") + quoted(run.stdinFile);
    if (!run.stdoutFile.isEmpty())
        line += QStringLiteral(">   ") + quoted(run.stdoutFile);
    return line;
}

QString captureText(const QByteArray &bytes)
{
    QByteArray converted;
    // The reserve allows for each LF growing to two bytes.
    converted.reserve(bytes.size() + bytes.count('\n'));
    for (char c : bytes) {
        if (c == '\r')
            continue;
        if (c == '\n')
            converted += "\r\n";
        else
            converted += c;
    }
    // Tools write UTF-8 here; one that writes a single-byte code page still
    // shows its accented letters rather than replacement marks.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(converted);
    return utf8.hasError() ? QString::fromLatin1(converted) : text;
}

QString findProgram(const QString &name, const QString &preferredFolder)
{
    if (name.isEmpty())
        return QString();
    // A name with a slash is taken as a path, relative to the current folder, and is not searched
    // for.
    if (name.contains(QLatin1Char('/')))
        return isExecutableFile(name) ? QFileInfo(name).absoluteFilePath() : QString();
    if (!preferredFolder.isEmpty()) {
        const QString candidate = QDir(preferredFolder).filePath(name);
        if (isExecutableFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    // Returns an empty string when the PATH has no such executable.
    return QStandardPaths::findExecutable(name);
}

} // namespace ConsoleRunner
