/*
 * Lists the missing videos in a two-column tree, one row per (file, position) pair with the
 * position shown as text; Done accepts the dialog.
 */
#include "lumevora/wizard/TmissingForm.h"

#include "ui_TmissingForm.h"

TmissingForm::TmissingForm(const QList<QPair<QString, int>> &missing, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TmissingForm>())
{
    ui->setupUi(this);
    for (const auto &[file, position] : missing)
        new QTreeWidgetItem(ui->ListView1, {file, QString::number(position)});
    ui->ListView1->setColumnWidth(0, 400);
    connect(ui->btnDone, &QPushButton::clicked, this, &QDialog::accept);
}

TmissingForm::~TmissingForm() = default;
