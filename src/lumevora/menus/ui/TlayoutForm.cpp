/*
 * A dialog that edits thumbnails per page, the header and footer lines, "Play all" and scene menus
 * on a copy of the style. Only Ok writes the choices into the copy and marks it dirty.
 */
#include "lumevora/menus/ui/TlayoutForm.h"

#include "ui_TlayoutForm.h"

TlayoutForm::TlayoutForm(const MenuStyle &style, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TlayoutForm>()), m_style(style)
{
    ui->setupUi(this);
    // The combo's item text must match the "<n> thumbnails" form that perPageFor parses.
    ui->ComboBox1->setCurrentText(QString::number(style.perPage) + QStringLiteral(" thumbnails"));
    ui->CheckBoxHeader->setChecked(style.headerLine);
    ui->CheckBoxFooter->setChecked(style.footerLine);
    ui->CheckBoxPlayAll->setChecked(style.playAll);
    ui->CheckBoxScenes->setChecked(style.sceneMenus);
    connect(ui->btnOk, &QPushButton::clicked, this, &TlayoutForm::okClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TlayoutForm::~TlayoutForm() = default;

int TlayoutForm::perPageFor(const QString &text)
{
    // Matches the exact text with no trimming, so any other item gives 0.
    for (int n : {4, 6, 8})
        if (text == QString::number(n) + QStringLiteral(" thumbnails"))
            return n;
    return 0;
}

void TlayoutForm::okClick()
{
    m_style.dirty = true;
    m_style.headerLine = ui->CheckBoxHeader->isChecked();
    m_style.footerLine = ui->CheckBoxFooter->isChecked();
    m_style.playAll = ui->CheckBoxPlayAll->isChecked();
    m_style.sceneMenus = ui->CheckBoxScenes->isChecked();
    // A 0 result leaves perPage as it was.
    if (const int n = perPageFor(ui->ComboBox1->currentText()))
        m_style.perPage = n;
    accept();
}
