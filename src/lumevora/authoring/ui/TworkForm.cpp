#include "lumevora/authoring/ui/TworkForm.h"

#include <QCloseEvent>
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

    DvdBuild *s = m_session.get();
    connect(s, &Job::logLine, this, [this](const QString &line) { ui->Memo1->appendPlainText(line); });
    connect(s, &DvdBuild::rowsReady, this, &TworkForm::fillRows);
    connect(s, &DvdBuild::rowChanged, this, &TworkForm::updateRow);
    connect(s, &DvdBuild::phaseChanged, this, &TworkForm::phaseChanged);
    connect(s, &DvdBuild::conversionProgress, ui->conversionProgressBar, &QProgressBar::setValue);
    connect(s, &DvdBuild::menuProgress, ui->ProgressBar1, &QProgressBar::setValue);
    connect(s, &DvdBuild::authoringProgress, ui->ProgressBar2, &QProgressBar::setValue);
    connect(s, &Job::finished, this, &TworkForm::sessionFinished);
}

TworkForm::~TworkForm() = default;

void TworkForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    ui->Button1->setText(QStringLiteral("&Ok"));
    ui->Button1->setEnabled(false);
    ui->ProgressBar2->setValue(0);
    ui->logArea->setCurrentWidget(ui->Panel1);
    // Start once the window has been painted.
    QTimer::singleShot(1, m_session.get(), [this] { m_session->start(); });
}

void TworkForm::fillRows()
{
    ui->ListView1->clear();
    const std::vector<DvdBuild::Row> &rows = m_session->rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        auto *item = new QTreeWidgetItem(ui->ListView1);
        item->setData(0, Qt::UserRole, rows[size_t(i)].outputName);
        updateRow(i);
    }
    if (rows.empty())
        ui->logArea->setCurrentWidget(ui->Memo1);
}

void TworkForm::updateRow(int row)
{
    const std::vector<DvdBuild::Row> &rows = m_session->rows();
    QTreeWidgetItem *item = ui->ListView1->topLevelItem(row);
    if (!item || row < 0 || row >= int(rows.size()))
        return;
    const DvdBuild::Row &r = rows[size_t(row)];
    item->setText(0, r.input);
    item->setText(1, QString::number(r.totalSeconds));
    item->setText(2, QString::number(r.inputSize));
    item->setText(3, r.progressText);
    item->setText(4, r.fps > 0 ? QString::number(r.fps, 'f', 1) : QString());
    item->setText(5, DvdBuild::usedTimeText(r.usedSeconds));
    item->setText(6, r.outputSize > 0 ? QString::number(r.outputSize) : QString());
}

void TworkForm::phaseChanged(DvdBuild::Phase phase)
{
    if (phase == DvdBuild::Phase::Authoring) {
        // The authoring phase starts its log afresh.
        ui->Memo1->clear();
        ui->logArea->setCurrentWidget(ui->Memo1);
        ui->conversionProgressBar->setValue(100);
    }
}

void TworkForm::sessionFinished(Job::Outcome outcome, const QString &)
{
    ui->Button2->hide();
    if (m_closeWhenEnded) {
        QDialog::reject();
        return;
    }
    ui->logArea->setCurrentWidget(ui->Memo1);
    ui->Memo1->verticalScrollBar()->setValue(ui->Memo1->verticalScrollBar()->maximum());
    const bool ok = outcome == Job::Outcome::Succeeded;
    ui->ProgressBar1->setValue(100);
    ui->ProgressBar2->setValue(ok ? 100 : ui->ProgressBar2->value());
    ui->Button1->setText(ok ? QStringLiteral("&Run Video DVD Burner") : QStringLiteral("&Done"));
    ui->Button1->setEnabled(true);
    ui->Button1->setFocus();
    if (ok && m_burnImmediately) {
        m_burner = true;
        accept();
    }
}

void TworkForm::Button1Click()
{
    if (ui->Button1->text() != QLatin1String("&Done"))
        m_burner = true;
    accept();
}

bool TworkForm::askCancel()
{
    return dialogs().question(QStringLiteral("Do you want to cancel the conversion ?")) ==
           DialogService::Answer::Yes;
}

void TworkForm::Button2Click()
{
    if (!m_session->isRunning()) {
        QDialog::reject();
        return;
    }
    if (!askCancel())
        return;
    // The window closes only after every task and tool has stopped.
    m_closeWhenEnded = true;
    ui->Button2->setEnabled(false);
    m_session->cancel();
}

void TworkForm::reject()
{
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
        event->ignore();
        if (!m_closeWhenEnded)
            Button2Click();
        return;
    }
    QDialog::closeEvent(event);
}
