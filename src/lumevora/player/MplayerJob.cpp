/*
 * Runs mplayer as a child process under the Job life cycle. begin() starts it. readyRead and
 * finished pass its merged output on through output(). The process's end, or a failed start, calls
 * finish() with the outcome. write() feeds commands to standard input while the process runs.
 * Cancelling and the destructor kill it.
 */
#include "lumevora/player/MplayerJob.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

#include <QFileInfo>

#include "common/platform/NumberLocale.h"

MplayerJob::MplayerJob(const QString &program, const QStringList &arguments, const QString &workingFolder,
                       QObject *parent)
    : Job(parent), m_program(program), m_arguments(arguments)
{
    // With the channels merged, one readyRead handler sees every message mplayer writes.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setProcessEnvironment(NumberLocale::toolEnvironment());
    // mplayer ends with the player, however the player ends (a signal, a
    // crash): left alone it would go on playing, or spin on a stream.
    const pid_t player = ::getpid();
    m_process.setChildProcessModifier([player] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != player) // the player died before the line above
            ::_exit(127);
    });
    if (!workingFolder.isEmpty())
        m_process.setWorkingDirectory(workingFolder);
    connect(&m_process, &QProcess::readyRead, this, [this] { emit output(m_process.readAll()); });
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // Output still in the pipe belongs to this run.
        const QByteArray rest = m_process.readAll();
        if (!rest.isEmpty())
            emit output(rest);
        // A crash or a kill gives CrashExit, which is recorded as -1 so it never counts as
        // success.
        m_exitCode = status == QProcess::NormalExit ? code : -1;
        finish(m_exitCode == 0 ? Outcome::Succeeded : Outcome::Failed,
               m_exitCode == 0 ? QString()
                               : QStringLiteral("mplayer ended with exit code %1").arg(m_exitCode));
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash also reaches finished, which ends the job, so only a failed start is handled
        // here.
        if (error != QProcess::FailedToStart)
            return;
        m_failedToStart = true;
        const QFileInfo info(m_program);
        // QProcess gives no errno, so one is chosen from the file: EACCES when it exists but did
        // not start, ENOENT when it is missing.
        m_startErrorCode = info.exists() ? EACCES : ENOENT;
        m_startError = QString::fromLocal8Bit(std::strerror(m_startErrorCode));
        finish(Outcome::Failed, m_process.errorString());
    });
}

MplayerJob::~MplayerJob()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waits up to one second so the child ends before the QProcess member is destroyed.
        m_process.waitForFinished(1000);
    }
}

void MplayerJob::begin()
{
    // An empty program name fails like a missing file, without calling start().
    if (m_program.isEmpty()) {
        m_failedToStart = true;
        m_startErrorCode = ENOENT;
        m_startError = QString::fromLocal8Bit(std::strerror(ENOENT));
        finish(Outcome::Failed, m_startError);
        return;
    }
    m_process.start(m_program, m_arguments, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void MplayerJob::onCancelRequested()
{
    kill();
}

bool MplayerJob::write(const QByteArray &bytes)
{
    if (m_process.state() != QProcess::Running)
        return false;
    // A short write also reports false.
    return m_process.write(bytes) == bytes.size();
}

bool MplayerJob::waitForEnd(int ms)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    return m_process.waitForFinished(ms) || m_process.state() == QProcess::NotRunning;
}

void MplayerJob::kill()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

bool MplayerJob::isProcessRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 MplayerJob::processId() const
{
    return m_process.processId();
}
