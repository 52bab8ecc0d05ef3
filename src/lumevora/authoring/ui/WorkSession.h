#pragma once

#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include "common/platform/Job.h"
#include "lumevora/authoring/AuthoringRun.h"
#include "lumevora/authoring/DvdConversionJob.h"

/**
 * @brief One build as the work window shows it: the conversion phase on the
 * conversion job's threads, then the authoring phase on a thread of its own.
 *
 * Both phases are jobs of their own; everything this session emits arrives
 * on the owner (GUI) thread. cancel() stops the conversions or ends a
 * running spumux or dvdauthor; finished(Cancelled) follows once every task
 * has stopped, and no disc structure is left.
 */
class WorkSession : public Job
{
    Q_OBJECT
public:
    struct Options
    {
        DvdConversionJob::Options conversion;
        AuthoringRun::Options authoring; ///< its ready list is filled from the conversion
    };

    /** One row of the conversion table. */
    struct Row
    {
        QString input;
        qint64 totalSeconds = 0;
        qint64 inputSize = 0;
        QString
            progressText; ///< "", "<n>%", "100%", "Sound converted, picture copied", "Cancelled", "Failed"
        double fps = 0;
        qint64 usedSeconds = 0;
        qint64 outputSize = 0;
        QString outputName; ///< without folder
    };

    enum class Phase { Idle, Converting, Authoring, Done };
    Q_ENUM(Phase)

    explicit WorkSession(Options options, QObject *parent = nullptr);
    /** Cancels what still runs and waits for it. */
    ~WorkSession() override;

    const std::vector<Row> &rows() const { return m_rows; }
    /** One file per video in disc order, once the conversion phase succeeded. */
    QStringList readyList() const { return m_readyList; }
    QStringList log() const { return m_log; }
    Phase phase() const { return m_phase; }
    bool authoringSucceeded() const { return m_authored; }

    /** "Used Time" text of a row ("hh:mm:ss"). */
    static QString usedTimeText(qint64 seconds);

signals:
    void phaseChanged(WorkSession::Phase phase);
    /** The conversion table got its rows (possibly none). */
    void rowsReady();
    void rowChanged(int row);
    void conversionProgress(int percent);
    void menuProgress(int percent);
    void authoringProgress(int percent);

protected:
    void begin() override;
    void onCancelRequested() override;

private:
    void setPhase(Phase phase);
    void line(const QString &text);
    void syncRows();
    void refreshSizes();
    void conversionEnded(Job::Outcome outcome, const QString &error);
    void startAuthoring();
    void authoringEnded(Job::Outcome outcome, const QString &error);

    Options m_options;
    std::vector<Row> m_rows;
    QStringList m_readyList;
    QStringList m_log;
    Phase m_phase = Phase::Idle;
    bool m_authored = false;
    std::unique_ptr<DvdConversionJob> m_conversion;
    std::unique_ptr<AuthoringRun> m_authoring;
    QTimer m_sizeTimer;
    QElapsedTimer m_clock;
};
