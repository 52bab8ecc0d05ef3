/*
 * Presets the standard and aspect of a new project from the caller's values and reads the user's
 * choices back once the dialog closes; the numeric aspect code is worked out from the box's text
 * by DvdTypeRules.
 */
#include "lumevora/wizard/TnewprojectForm.h"

#include "lumevora/wizard/DvdTypeRules.h"
#include "ui_TnewprojectForm.h"

TnewprojectForm::TnewprojectForm(const QString &standard, int aspectCode, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TnewprojectForm>())
{
    ui->setupUi(this);
    setFixedSize(sizeHint());
    (standard == QLatin1String("NTSC") ? ui->RadioNtsc : ui->RadioPal)->setChecked(true);
    // Only code 2 selects 4:3; every other code, unknown ones included, starts at 16:9.
    ui->ComboAspect->setCurrentText(aspectCode == 2 ? QStringLiteral("4:3") : QStringLiteral("16:9"));
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TnewprojectForm::~TnewprojectForm() = default;

QString TnewprojectForm::standard() const
{
    return ui->RadioNtsc->isChecked() ? QStringLiteral("NTSC") : QStringLiteral("PAL");
}

QString TnewprojectForm::aspectText() const
{
    return ui->ComboAspect->currentText();
}

int TnewprojectForm::aspectCode() const
{
    return DvdTypeRules::aspectCodeFor(aspectText());
}
