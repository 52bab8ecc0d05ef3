#include "pictavio/render/ui/TresizeForm.h"

#include <QCoreApplication>

#include "ui_TresizeForm.h"

TresizeForm::TresizeForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TresizeForm>())
{
    ui->setupUi(this);
    // No system buttons: the pass ends by itself.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

TresizeForm::~TresizeForm() = default;

void TresizeForm::begin(int count)
{
    ui->ProgressBar1->setRange(0, std::max(0, count - 1));
    ui->ProgressBar1->setValue(0);
    show();
}

void TresizeForm::advance(int position)
{
    ui->ProgressBar1->setValue(position);
    // The pass runs on the GUI thread: paint the bar now, without running
    // other events in the middle of it.
    ui->ProgressBar1->repaint();
}

void TresizeForm::end()
{
    hide();
}
