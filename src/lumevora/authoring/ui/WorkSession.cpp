#include "lumevora/authoring/ui/WorkSession.h"

#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include "common/platform/DialogService.h"
#include "common/platform/TimeText.h"

/** Hands the authoring run's messages from its thread to the session's. */
class QueuedMessages : public DialogService
{
public:
    explicit QueuedMessages(WorkSession *session) : m_session(session) {}
    void message(const QString &text, const QString &) override
    {
        QPointer<WorkSession> session = m_session;
        QMetaObject::invokeMethod(
            m_session,
            [session, text] {
                if (session)
                    emit session->message(text);
            },
            Qt::QueuedConnection);
    }
    Answer question(const QString &, const QString &) override { return Answer::No; }
    Answer confirm(const QString &, const QString &) override { return Answer::Cancel; }
    QStringList openFiles(const QString &, const QString &, bool) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString folder(const QString &, const QString &) override { return {}; }

private:
    WorkSession *m_session;
};

WorkSession::WorkSession(Options options, QObject *parent)
    : Job(parent), m_options(std::move(options)), m_messages(std::make_unique<QueuedMessages>(this))
{
    m_sizeTimer.setInterval(500);
    connect(&m_sizeTimer, &QTimer::timeout, this, &WorkSession::refreshSizes);
}

WorkSession::~WorkSession()
{
    cancel();
    if (m_authoringThread)
        m_authoringThread->wait();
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
    setPhase(Phase::Converting);
    m_conversion = std::make_unique<DvdConversionJob>(m_options.conversion);
    DvdConversionJob *job = m_conversion.get();
    connect(job, &DvdConversionJob::logLine, this, &WorkSession::line);
    connect(job, &DvdConversionJob::taskProgress, this, [this](int row, int, double) {
        syncRows();
        emit rowChanged(row);
    });
    connect(job, &DvdConversionJob::progress, this, [this](int percent) {
        emit conversionProgress(percent);
        reportProgress(percent / 2, QStringLiteral("Video Conversion:"));
    });
    connect(job, &DvdConversionJob::finished, this, &WorkSession::conversionEnded);
    job->start();
    syncRows();
    emit rowsReady();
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
        const bool wasRunning = r.progressText.isEmpty() || r.progressText.endsWith(QLatin1Char('%'));
        r.input = t.input;
        r.totalSeconds = t.totalSeconds;
        r.inputSize = t.inputSize;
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
        const qint64 size = QFileInfo(tasks[i].output).size();
        m_rows[i].outputSize = size;
        emit rowChanged(int(i));
    }
}

void WorkSession::conversionEnded(bool ok, const QString &error)
{
    refreshSizes();
    m_sizeTimer.stop();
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
    m_readyList = m_conversion->readyList();
    emit conversionProgress(100);
    startAuthoring();
}

void WorkSession::startAuthoring()
{
    setPhase(Phase::Authoring);
    AuthoringRun::Options options = m_options.authoring;
    options.menus.ready = m_readyList;
    options.cancel = cancelToken();
    options.messages = m_messages.get();
    QPointer<WorkSession> self(this);
    // The run and its tools block; they belong off the GUI thread. Its
    // signals come back queued to this object.
    m_authoringThread.reset(QThread::create([this, options, self] {
        AuthoringRun run(options);
        connect(&run, &AuthoringRun::logLine, this, &WorkSession::line);
        connect(&run, &AuthoringRun::menuProgress, this, [this](int percent) {
            emit menuProgress(percent);
            reportProgress(50 + percent / 4, QStringLiteral("DVD Menu:"));
        });
        connect(&run, &AuthoringRun::authoringProgress, this, [this](int percent) {
            emit authoringProgress(percent);
            reportProgress(75 + percent / 4, QStringLiteral("DVD Authoring:"));
        });
        const bool ok = run.run();
        const bool cancelled = run.cancelled();
        QMetaObject::invokeMethod(
            this,
            [self, ok, cancelled] {
                if (self)
                    self->authoringEnded(ok, cancelled);
            },
            Qt::QueuedConnection);
    }));
    m_authoringThread->start();
}

void WorkSession::authoringEnded(bool ok, bool cancelled)
{
    if (m_authoringThread)
        m_authoringThread->wait();
    m_authored = ok && !cancelled;
    setPhase(Phase::Done);
    if (cancelled || isCancelRequested()) {
        AuthoringRun::clearDvdFolder(m_options.authoring.menus.dvdFolder);
        finish(Outcome::Cancelled, QStringLiteral("Cancelled"));
    } else {
        finish(ok ? Outcome::Succeeded : Outcome::Failed,
               ok ? QString() : QStringLiteral("DVD authoring failed!"));
    }
}

void WorkSession::onCancelRequested()
{
    if (m_conversion)
        m_conversion->cancel();
}
