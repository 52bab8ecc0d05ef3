#pragma once

#include <memory>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "common/platform/NumberLocale.h"

/**
 * @brief Runs one outside program without a shell and captures its output.
 *
 * Output bytes are turned into text lines the way the work log wants them:
 * every LF ends a line (written as CR LF in the result), CR bytes are dropped.
 */
class CancelToken;

struct ConsoleRun
{
    QString program; ///< name on PATH or a path
    QStringList arguments;
    QString stdinFile;     ///< fed to the program's standard input when set
    QString stdoutFile;    ///< standard output written here when set (then not captured)
    QString workingFolder; ///< empty: the caller's current folder
    QProcessEnvironment environment = NumberLocale::toolEnvironment();
    int timeLimitMs = -1; ///< -1: no limit
    /** When set and raised, the child is asked to end (SIGTERM) and killed
     *  after graceMs if it has not; the result says cancelled. */
    std::shared_ptr<const CancelToken> cancel;
    int graceMs = 2000;
};

struct ConsoleResult
{
    bool started = false; ///< false: the program could not be started (see error)
    bool timedOut = false;
    bool cancelled = false; ///< ended on the cancel token
    int exitCode = -1;
    QString error;             ///< why it could not start
    QString output;            ///< captured text, "Process is terminated.\r\n" first on time-out or cancel
    QStringList lines() const; ///< output split into lines (no line ends)
};

namespace ConsoleRunner {
ConsoleResult run(const ConsoleRun &run);
/** The command as a person would type it (for the work log). */
QString commandLine(const ConsoleRun &run);
/** Converts raw output bytes: LF -> CR LF, CR dropped; decoded as UTF-8,
 *  or as Latin-1 when the bytes are not UTF-8. */
QString captureText(const QByteArray &bytes);
/** A program in @p preferredFolder wins over the PATH; empty when neither has it. */
QString findProgram(const QString &name, const QString &preferredFolder = QString());
} // namespace ConsoleRunner
