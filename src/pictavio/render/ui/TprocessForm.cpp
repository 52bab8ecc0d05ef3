#include "pictavio/render/ui/TprocessForm.h"

#include <cmath>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "common/platform/TimeText.h"
#include "ui_TprocessForm.h"

TprocessForm::TprocessForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TprocessForm>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TprocessForm::tick);
    connect(ui->Button1, &QPushButton::clicked, this, &TprocessForm::cancelRequested);
}

TprocessForm::~TprocessForm() = default;

void TprocessForm::prepare(int width, int height)
{
    // Large outputs are shown at half size so the window stays on the screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    QSize frame(width, height);
    if (screen && (frame.width() > screen->availableSize().width() - 40 ||
                   frame.height() > screen->availableSize().height() - 120))
        frame /= 2;
    ui->TransitionShow1->clear();
    ui->TransitionShow1->setVisible(true);
    ui->ProgressBar1->setValue(0);
    ui->Label2->setText(TimeText::hms(0));
    m_secondsLeft = 0;
    showTimeLeft();
    ui->Button1->setEnabled(true);
    // Fixed to this run's kind: a plain resize() would keep the minimum size
    // the layout took from a larger earlier run.
    setFixedSize(frame.width() + 8, frame.height() + 43 + 30);
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void TprocessForm::startClock()
{
    m_elapsed = 0;
    m_secondsLeft = 0;
    ui->Label2->setText(TimeText::hms(0));
    showTimeLeft();
    m_clock.start();
}

void TprocessForm::stopClock()
{
    m_clock.stop();
}

void TprocessForm::tick()
{
    ++m_elapsed;
    ui->Label2->setText(TimeText::hms(m_elapsed));
    showTimeLeft();
}

QString TprocessForm::timeUsedText() const
{
    return ui->Label2->text();
}

QString TprocessForm::timeLeftText() const
{
    return ui->Label4->isVisibleTo(this) ? ui->Label4->text() : QString();
}

void TprocessForm::setProgress(int percent, double secondsLeft)
{
    ui->ProgressBar1->setValue(std::clamp(percent, 0, 100));
    m_secondsLeft = secondsLeft;
    showTimeLeft();
}

void TprocessForm::showTimeLeft()
{
    // The encoder's own estimate when it has one; before that, the time used
    // so far spread over the share still to do.
    const int percent = ui->ProgressBar1->value();
    double left = m_secondsLeft;
    if (left <= 0 && percent > 0 && m_elapsed > 0)
        left = double(m_elapsed) * (100 - percent) / percent;
    const bool known = left > 0 && percent < 100;
    ui->Label4->setText(known ? TimeText::words(qint64(std::ceil(left))) : QString());
    ui->Label3->setVisible(known);
    ui->Label4->setVisible(known);
}

void TprocessForm::showFrame(const QImage &frame, bool cancelEnabled)
{
    ui->Button1->setEnabled(cancelEnabled);
    if (!isVisible())
        return;
    const QSize box = ui->TransitionShow1->size();
    ui->TransitionShow1->setPixmap(
        QPixmap::fromImage(frame.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void TprocessForm::closeEvent(QCloseEvent *event)
{
    // Closing the window is a Cancel while a conversion runs.
    if (m_clock.isActive()) {
        emit cancelRequested();
        event->ignore();
        return;
    }
    ui->TransitionShow1->clear();
    QDialog::closeEvent(event);
}

void TprocessForm::reject()
{
    if (m_clock.isActive())
        emit cancelRequested();
    else
        QDialog::reject();
}
