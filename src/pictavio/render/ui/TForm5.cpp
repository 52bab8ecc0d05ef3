/*
 * Preview confirmation dialog that works on a copy of the conversion settings. The constructor
 * fills the controls from that copy and from totals worked out for the slideshow. accept() writes
 * back only the stop-with-last-picture flag and the two default durations, so settings() returns
 * the rest unchanged.
 */
#include "pictavio/render/ui/TForm5.h"

#include "common/platform/TimeText.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/project/Totals.h"
#include "ui_TForm5.h"

TForm5::TForm5(const ConversionSettings &current, const Slideshow &show, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm5>()), m_settings(current)
{
    ui->setupUi(this);
    ui->CheckBox1->setChecked(current.stopWhenPicturesEnd);
    ui->SpinEdit1->setValue(current.defaultIntervalSeconds);
    ui->SpinEdit2->setValue(current.defaultTransitionSeconds);
    const qint64 count = show.pictures.count();
    // Computed once from the settings passed in, for example 10 pictures at 5 s interval plus 2 s
    // transition shows "70".
    ui->Label1->setText(
        QString::number(count * (current.defaultIntervalSeconds + current.defaultTransitionSeconds)));
    const Totals totals = Totals::compute(show);
    ui->Label2->setText(TimeText::hms(totals.audioSeconds));
    ui->ProgressBar1->setValue(totals.videoBar);
    ui->ProgressBar2->setValue(totals.audioBar);
    // Fixed size is the layout's hint, but never smaller than 420 by 127.
    setFixedSize(sizeHint().expandedTo(QSize(420, 127)));
}

TForm5::~TForm5() = default;

void TForm5::accept()
{
    m_settings.stopWhenPicturesEnd = ui->CheckBox1->isChecked();
    m_settings.defaultIntervalSeconds = ui->SpinEdit1->value();
    m_settings.defaultTransitionSeconds = ui->SpinEdit2->value();
    QDialog::accept();
}
