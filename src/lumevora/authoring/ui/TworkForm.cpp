/*
 * Shows a DVD build in progress and then its result. The form owns the DvdBuild session, starts it
 * once after the window first appears, and mirrors its signals: the list of videos, per-row
 * updates, the phase, three progress values and log lines. showSteps() turns the phase, the row
 * texts and the percentages into a three-step checklist, and sessionFinished() switches the
 * buttons to the outcome. While the session runs, closing only asks to cancel; the window closes
 * after the session reports that it finished. m_burner and m_play tell the caller which button
 * accepted the window.
 */
#include "lumevora/authoring/ui/TworkForm.h"

#include <algorithm>

#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "common/platform/DialogService.h"
#include "ui_TworkForm.h"

TworkForm::TworkForm(DvdBuild::Options options, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TworkForm>()),
      m_session(std::make_unique<DvdBuild>(std::move(options)))
{
    ui->setupUi(this);
    ui->ProgressBar1->setRange(0, 100);
    ui->ListView1->header()->setStretchLastSection(false);
    // All seven columns in view at the window's size.
    const int widths[] = {180, 70, 80, 70, 50, 75, 80};
    for (int c = 0; c < 7; ++c)
        ui->ListView1->setColumnWidth(c, widths[c]);
    connect(ui->Button1, &QPushButton::clicked, this, &TworkForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TworkForm::Button2Click);
    connect(ui->btnBurner, &QPushButton::clicked, this, [this] {
        m_burner = true;
        accept();
    });
    // The player is a window of its own, which this modal window would block.
    connect(ui->btnPlayDisc, &QPushButton::clicked, this, [this] {
        m_play = true;
        accept();
    });
    connect(ui->btnDetails, &QToolButton::toggled, this, &TworkForm::showDetails);
    // The three step rows start empty; showSteps() writes their text and mark each time it runs.
    for (int i = 0; i < 3; ++i)
        ui->stepList->addItem(QString());
    showDetails(false);
    showSteps();

    DvdBuild *s = m_session.get();
    connect(s, &Job::logLine, this, [this](const QString &line) { ui->Memo1->appendPlainText(line); });
    connect(s, &DvdBuild::rowsReady, this, &TworkForm::fillRows);
    connect(s, &DvdBuild::rowChanged, this, &TworkForm::updateRow);
    connect(s, &DvdBuild::phaseChanged, this, &TworkForm::phaseChanged);
    // The conversion bar takes the session's percentage directly; the other two progress values
    // also refresh the checklist.
    connect(s, &DvdBuild::conversionProgress, ui->conversionProgressBar, &QProgressBar::setValue);
    connect(s, &DvdBuild::menuProgress, this, [this](int percent) {
        ui->ProgressBar1->setValue(percent);
        // Kept as well, because showSteps() uses it to decide whether the writing step has begun.
        m_menuPercent = percent;
        showSteps();
    });
    connect(s, &DvdBuild::authoringProgress, this, [this](int percent) {
        ui->ProgressBar2->setValue(percent);
        m_authoringPercent = percent;
        showSteps();
    });
    connect(s, &Job::finished, this, &TworkForm::sessionFinished);
}

TworkForm::~TworkForm() = default;

void TworkForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent() runs every time the window is shown; m_started makes sure the build starts only
    // once.
    if (m_started)
        return;
    m_started = true;
    ui->Button1->setText(QStringLiteral("&Close"));
    // Close stays disabled until sessionFinished() enables it; until then closing goes through the
    // cancel path.
    ui->Button1->setEnabled(false);
    ui->ProgressBar2->setValue(0);
    ui->logArea->setCurrentWidget(ui->Panel1);
    // Start once the window has been painted.
    QTimer::singleShot(1, m_session.get(), [this] { m_session->start(); });
}

void TworkForm::fillRows()
{
    // Rebuilds the list from scratch; each item keeps the row's output name under Qt::UserRole and
    // gets its texts from updateRow().
    ui->ListView1->clear();
    const std::vector<DvdBuild::Row> &rows = m_session->rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        auto *item = new QTreeWidgetItem(ui->ListView1);
        item->setData(0, Qt::UserRole, rows[size_t(i)].outputName);
        updateRow(i);
    }
    // With no videos to convert, the log is shown in place of the empty list.
    if (rows.empty())
        ui->logArea->setCurrentWidget(ui->Memo1);
}

void TworkForm::updateRow(int row)
{
    const std::vector<DvdBuild::Row> &rows = m_session->rows();
    QTreeWidgetItem *item = ui->ListView1->topLevelItem(row);
    // Ignores a row signal whose index has no list item yet or lies outside the session's rows.
    if (!item || row < 0 || row >= int(rows.size()))
        return;
    const DvdBuild::Row &r = rows[size_t(row)];
    item->setText(0, r.input);
    item->setText(1, QString::number(r.totalSeconds));
    item->setText(2, QString::number(r.inputSize));
    item->setText(3, r.progressText);
    // A zero frame rate or output size leaves its cell empty instead of showing 0.
    item->setText(4, r.fps > 0 ? QString::number(r.fps, 'f', 1) : QString());
    item->setText(5, DvdBuild::usedTimeText(r.usedSeconds));
    item->setText(6, r.outputSize > 0 ? QString::number(r.outputSize) : QString());
    showSteps();
}

void TworkForm::showSteps()
{
    const std::vector<DvdBuild::Row> &rows = m_session->rows();
    const int total = int(rows.size());
    // A row counts as converted when its progress reads exactly "100%" or starts with "Sound".
    const int converted = int(std::count_if(rows.cbegin(), rows.cend(), [](const DvdBuild::Row &r) {
        return r.progressText == QLatin1String("100%") || r.progressText.startsWith(QLatin1String("Sound"));
    }));
    const bool authoring = m_phase == DvdBuild::Phase::Authoring || m_phase == DvdBuild::Phase::Done;
    // Writing counts as begun once authoring is under way and either the menu has reached 100% or
    // authoring progress is above 0. For example, in the Authoring phase with the menu at 60% and
    // authoring at 0, the states are {2, 1, 0}.
    const bool writing = authoring && (m_menuPercent >= 100 || m_authoringPercent > 0);
    // 0 waits, 1 runs, 2 done; the step that ran when a build failed is marked so.
    const int state[3] = {
        authoring                                ? 2
        : m_phase == DvdBuild::Phase::Converting ? 1
                                                 : 0,
        writing     ? 2
        : authoring ? 1
                    : 0,
        m_ended && m_succeeded ? 2
        : writing              ? 1
                               : 0,
    };
    QString texts[3] = {
        total == 0 && authoring ? QStringLiteral("Converting the videos: none needed")
        : total == 0            ? QStringLiteral("Converting the videos")
                     : QStringLiteral("Converting the videos: %1 of %2 done").arg(converted).arg(total),
        QStringLiteral("Making the menu"),
        QStringLiteral("Writing the DVD folder"),
    };
    for (int i = 0; i < 3; ++i) {
        const bool failed = m_ended && !m_succeeded && state[i] == 1;
        const QString mark = failed          ? QStringLiteral("\u2718  ")
                             : state[i] == 2 ? QStringLiteral("\u2714  ")
                             : state[i] == 1 ? QStringLiteral("\u27A4  ")
                                             : QStringLiteral("     ");
        QListWidgetItem *item = ui->stepList->item(i);
        item->setText(mark + texts[i]);
        QFont font = item->font();
        // Bold marks only the running step, and only until the build ends.
        font.setBold(state[i] == 1 && !m_ended);
        item->setFont(font);
        // Steps still waiting are drawn in the palette's disabled text colour.
        item->setForeground(state[i] == 0 ? palette().color(QPalette::Disabled, QPalette::Text)
                                          : palette().color(QPalette::Text));
    }
}

void TworkForm::showDetails(bool on)
{
    ui->logArea->setVisible(on);
    ui->btnDetails->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    // Collapsing the log shrinks the window to its minimum height, so no blank area is left where
    // the log was.
    if (!on)
        resize(width(), minimumSizeHint().height());
}

void TworkForm::phaseChanged(DvdBuild::Phase phase)
{
    m_phase = phase;
    showSteps();
    if (phase == DvdBuild::Phase::Authoring) {
        // The authoring phase starts its log afresh.
        ui->Memo1->clear();
        ui->logArea->setCurrentWidget(ui->Memo1);
        // Conversion is over once authoring starts, so its bar is set to full whatever value it
        // last reported.
        ui->conversionProgressBar->setValue(100);
    }
}

void TworkForm::sessionFinished(Job::Outcome outcome, const QString &)
{
    m_ended = true;
    m_succeeded = outcome == Job::Outcome::Succeeded;
    showSteps();
    // Once the session has ended, Cancel no longer has anything to stop.
    ui->Button2->hide();
    // Set only by a confirmed cancel: the window closes as soon as the session finishes, without
    // showing the outcome.
    if (m_closeWhenEnded) {
        QDialog::reject();
        return;
    }
    ui->logArea->setCurrentWidget(ui->Memo1);
    // Scrolls to the end so the last lines of the log are in view.
    ui->Memo1->verticalScrollBar()->setValue(ui->Memo1->verticalScrollBar()->maximum());
    const bool ok = outcome == Job::Outcome::Succeeded;
    ui->ProgressBar1->setValue(100);
    // On failure or cancellation the authoring bar stays where it stopped.
    ui->ProgressBar2->setValue(ok ? 100 : ui->ProgressBar2->value());
    ui->labelOutcome->setText(
        ok ? QStringLiteral(
                 "The DVD is ready. Play it to check it, burn it now, or do either later from Step 4.")
        : outcome == Job::Outcome::Cancelled
            ? QStringLiteral("The build was cancelled.")
            : QStringLiteral("The DVD could not be made. Details shows what the tools "
                             "reported."));
    ui->Button1->setText(QStringLiteral("&Close"));
    ui->Button1->setEnabled(true);
    ui->btnBurner->setVisible(ok);
    ui->btnPlayDisc->setVisible(ok);
    // A failure is read in the tools' own words.
    if (!ok && outcome != Job::Outcome::Cancelled)
        ui->btnDetails->setChecked(true);
    (ok ? ui->btnBurner : ui->Button1)->setFocus();
    // With m_burnImmediately set, a successful build goes straight on to burning, just as if the
    // burner button had been pressed.
    if (ok && m_burnImmediately) {
        m_burner = true;
        accept();
    }
}

void TworkForm::Button1Click()
{
    accept();
}

bool TworkForm::askCancel()
{
    return dialogs().question(QStringLiteral("Do you want to cancel the conversion ?")) ==
           DialogService::Answer::Yes;
}

void TworkForm::Button2Click()
{
    // Before the session runs or after it has ended, Cancel simply closes the window.
    if (!m_session->isRunning()) {
        QDialog::reject();
        return;
    }
    if (!askCancel())
        return;
    // The work may have ended while the question was open.
    if (!m_session->isRunning()) {
        dialogs().message(QStringLiteral("The work had already ended; nothing was cancelled."));
        return;
    }
    // The window closes only after every task and tool has stopped.
    m_closeWhenEnded = true;
    // Disabled so that a second click cannot ask again while the cancel is in progress.
    ui->Button2->setEnabled(false);
    m_session->cancel();
}

void TworkForm::reject()
{
    // While the session runs, Escape and other rejects go through the cancel question; once a
    // cancel is pending, further attempts do nothing.
    if (m_session->isRunning()) {
        if (!m_closeWhenEnded)
            Button2Click();
        return;
    }
    QDialog::reject();
}

void TworkForm::closeEvent(QCloseEvent *event)
{
    if (m_session->isRunning()) {
        // The title bar's close button follows the same path; ignoring the event keeps the window
        // open until the session ends.
        event->ignore();
        if (!m_closeWhenEnded)
            Button2Click();
        return;
    }
    QDialog::closeEvent(event);
}
