#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include "common/platform/Job.h"

/**
 * @brief One mplayer process in slave mode, as a job.
 *
 * Output bytes (standard output and error together) arrive through output()
 * on the owner thread; the job finishes when the process ends: Succeeded for
 * exit code 0, Failed otherwise or when it could not start. Cancelling kills
 * the process. The job owns the process and its pipes.
 */
class MplayerJob : public Job
{
    Q_OBJECT
public:
    MplayerJob(const QString &program, const QStringList &arguments, const QString &workingFolder,
               QObject *parent = nullptr);
    ~MplayerJob() override;

    /** Writes to the process's standard input; false when it does not run. */
    bool write(const QByteArray &bytes);
    /** Waits up to @p ms for the end; true when the process has ended. */
    bool waitForEnd(int ms);
    void kill();
    bool isProcessRunning() const;
    /** The exit code; -1 after a crash or a kill. */
    int exitCode() const { return m_exitCode; }
    /** True when the process never ran; startError() says why. */
    bool failedToStart() const { return m_failedToStart; }
    int startErrorCode() const { return m_startErrorCode; }
    QString startError() const { return m_startError; }
    qint64 processId() const;

signals:
    void output(const QByteArray &bytes);

protected:
    void begin() override;
    void onCancelRequested() override;

private:
    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
    int m_exitCode = -1;
    bool m_failedToStart = false;
    int m_startErrorCode = 0;
    QString m_startError;
};
