/*
 * A dialog that edits the menu's background picture path and music path on a copy of the style.
 * The browse buttons only fill the edit fields, and only Ok writes both fields into the copy and
 * marks it dirty, so Cancel leaves the copy unchanged.
 */
#include "lumevora/menus/ui/TbackgroundForm.h"

#include "common/platform/DialogService.h"
#include "ui_TbackgroundForm.h"

TbackgroundForm::TbackgroundForm(const MenuStyle &style, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TbackgroundForm>()), m_style(style)
{
    ui->setupUi(this);
    ui->btnColor->hide();
    ui->Edit1->setText(style.background);
    connect(ui->btnBrowse, &QPushButton::clicked, this, [this] {
        const QStringList files = dialogs().openFiles(
            QString(), QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.pcx)"), false);
        // A cancelled chooser returns no files and leaves the field as it was.
        if (!files.isEmpty())
            ui->Edit1->setText(files.first());
    });
    ui->musicEdit->setText(style.music);
    connect(ui->btnMusic, &QPushButton::clicked, this, [this] {
        const QStringList files = dialogs().openFiles(
            QString(), QStringLiteral("Music (*.mp3 *.wav *.ogg *.flac *.m4a *.aac *.wma *.ac3 *.mp2)"),
            false);
        if (!files.isEmpty())
            ui->musicEdit->setText(files.first());
    });
    connect(ui->btnOk, &QPushButton::clicked, this, &TbackgroundForm::okClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TbackgroundForm::~TbackgroundForm() = default;

void TbackgroundForm::okClick()
{
    m_style.dirty = true;
    m_style.background = ui->Edit1->text();
    // The music path is trimmed of surrounding spaces; the background path is kept as typed.
    m_style.music = ui->musicEdit->text().trimmed();
    accept();
}
