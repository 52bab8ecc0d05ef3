/*
 * Runs one build as two jobs in turn: a DvdConversionJob, then, only after it succeeds, an
 * AuthoringRun given the conversion's ready list and chapter lists. Log lines from both are stored
 * and passed on. Progress is emitted per phase and folded into one overall figure: conversion
 * 0–50, menus 50–75, authoring 75–100. The conversion table rows mirror the job's tasks and are
 * refreshed on each task's progress and every 500 ms for output sizes. Every end sets Phase::Done
 * and calls finish(); a cancel or a failed conversion clears the DVD folder.
 */
#include "lumevora/authoring/ui/WorkSession.h"

#include <QFileInfo>
#include <QPointer>

#include "common/platform/TimeText.h"

WorkSession::WorkSession(Options options, QObject *parent) : Job(parent), m_options(std::move(options))
{
    m_sizeTimer.setInterval(500);
    connect(&m_sizeTimer, &QTimer::timeout, this, &WorkSession::refreshSizes);
}

WorkSession::~WorkSession()
{
    cancel();
    // Each job stops and waits for its own threads.
    m_authoring.reset();
    // Authoring goes first, the reverse of the order the jobs are made in.
    m_conversion.reset();
}

QString WorkSession::usedTimeText(qint64 seconds)
{
    return TimeText::hms(seconds);
}

void WorkSession::setPhase(Phase phase)
{
    m_phase = phase;
    emit phaseChanged(phase);
}

void WorkSession::line(const QString &text)
{
    m_log << text;
    reportLog(text);
}

void WorkSession::begin()
{
    m_clock.start();
    // The clock starts with the build, so each row's used time counts from the start of the build
    // and not from the start of its own task.
    setPhase(Phase::Converting);
    m_conversion = std::make_unique<DvdConversionJob>(m_options.conversion);
    DvdConversionJob *job = m_conversion.get();
    connect(job, &Job::logLine, this, &WorkSession::line);
    connect(job, &DvdConversionJob::taskProgress, this, [this](int row, int, double) {
        syncRows();
        emit rowChanged(row);
    });
    connect(job, &Job::progress, this, [this](int percent) {
        emit conversionProgress(percent);
        // Conversion fills the first half of the overall figure: 60% here reports 30%.
        reportProgress(percent / 2, QStringLiteral("Video Conversion:"));
    });
    connect(job, &Job::finished, this, &WorkSession::conversionEnded);
    job->start();
    syncRows();
    emit rowsReady();
    // With no tasks there is no output to size, so the timer stays off.
    if (!m_rows.empty())
        m_sizeTimer.start();
}

void WorkSession::syncRows()
{
    if (!m_conversion)
        return;
    const std::vector<DvdConversionJob::Task> &tasks = m_conversion->tasks();
    m_rows.resize(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        const DvdConversionJob::Task &t = tasks[i];
        Row &r = m_rows[i];
        // Taken before the fields are overwritten: a row whose text was empty or ended in '%' at
        // the last sync gets the build's elapsed time now; any other text keeps the time it had.
        const bool wasRunning = r.progressText.isEmpty() || r.progressText.endsWith(QLatin1Char('%'));
        r.input = t.input;
        r.totalSeconds = t.totalSeconds;
        r.inputSize = t.inputSize;
        // The job's "Completed" is shown as "100%".
        r.progressText =
            t.progressText == QLatin1String("Completed") ? QStringLiteral("100%") : t.progressText;
        r.fps = t.fps;
        r.outputName = QFileInfo(t.output).fileName();
        if (wasRunning)
            r.usedSeconds = m_clock.elapsed() / 1000;
    }
}

void WorkSession::refreshSizes()
{
    if (!m_conversion)
        return;
    syncRows();
    const std::vector<DvdConversionJob::Task> &tasks = m_conversion->tasks();
    for (size_t i = 0; i < tasks.size() && i < m_rows.size(); ++i) {
        // Sizes are read from disk; QFileInfo gives 0 for an output that does not exist yet.
        const qint64 size = QFileInfo(tasks[i].output).size();
        m_rows[i].outputSize = size;
        emit rowChanged(int(i));
    }
}

void WorkSession::conversionEnded(Job::Outcome outcome, const QString &error)
{
    const bool ok = outcome == Outcome::Succeeded;
    // A last refresh catches the final output sizes before the timer stops.
    refreshSizes();
    m_sizeTimer.stop();
    // A cancel request outranks the job's own outcome, whatever that was.
    if (isCancelRequested()) {
        setPhase(Phase::Done);
        AuthoringRun::clearDvdFolder(m_options.authoring.menus.dvdFolder);
        finish(Outcome::Cancelled, QStringLiteral("Cancelled"));
        return;
    }
    if (!ok) {
        line(error);
        line(QStringLiteral("DVD authoring failed!"));
        setPhase(Phase::Done);
        AuthoringRun::clearDvdFolder(m_options.authoring.menus.dvdFolder);
        finish(Outcome::Failed, error);
        return;
    }
    // Only a successful conversion hands on its ready list; it is kept for readyList() and for the
    // authoring options.
    m_readyList = m_conversion->readyList();
    emit conversionProgress(100);
    startAuthoring();
}

void WorkSession::startAuthoring()
{
    setPhase(Phase::Authoring);
    AuthoringRun::Options options = m_options.authoring;
    options.menus.ready = m_readyList;
    // Chapter lists are built from the conversion's plan and m_options.chapterMinutes.
    options.menus.chapters = DiscPlan::chapterLists(m_conversion->plan(), m_options.chapterMinutes);
    m_authoring = std::make_unique<AuthoringRun>(options);
    AuthoringRun *run = m_authoring.get();
    connect(run, &Job::logLine, this, &WorkSession::line);
    connect(run, &AuthoringRun::menuProgress, this, [this](int percent) {
        emit menuProgress(percent);
        // Menus fill 50–75% of the overall figure: 40% here reports 60.
        reportProgress(50 + percent / 4, QStringLiteral("DVD Menu:"));
    });
    connect(run, &AuthoringRun::authoringProgress, this, [this](int percent) {
        emit authoringProgress(percent);
        // Authoring fills the last quarter: 100% here reports 100.
        reportProgress(75 + percent / 4, QStringLiteral("DVD Authoring:"));
    });
    connect(run, &Job::finished, this, &WorkSession::authoringEnded);
    run->start();
}

void WorkSession::authoringEnded(Job::Outcome outcome, const QString &error)
{
    // Unlike a failed conversion, a failed authoring run does not clear the DVD folder here.
    m_authored = outcome == Outcome::Succeeded;
    setPhase(Phase::Done);
    // Either the run's own Cancelled or a cancel request that came while it ran ends the build as
    // cancelled.
    if (outcome == Outcome::Cancelled || isCancelRequested()) {
        AuthoringRun::clearDvdFolder(m_options.authoring.menus.dvdFolder);
        finish(Outcome::Cancelled, QStringLiteral("Cancelled"));
    } else {
        finish(outcome == Outcome::Succeeded ? Outcome::Succeeded : Outcome::Failed, error);
    }
}

void WorkSession::onCancelRequested()
{
    // Both are checked: before startAuthoring() only the conversion exists, after it both do.
    if (m_conversion)
        m_conversion->cancel();
    if (m_authoring)
        m_authoring->cancel();
}
