/*
 * A dialog that edits the engine's PlayerSettings. load() copies the engine's settings into the
 * controls. fields() starts from a copy of those settings and overwrites only what the dialog
 * shows, so other settings pass through unchanged. take() hands the result to the engine only when
 * it differs. OK restarts the engine only after a change, Apply always restarts it, and Save
 * writes the engine's settings to m_iniPath.
 */
#include "TOptionsForm.h"

#include "common/platform/DialogService.h"
#include "lumevora/player/Core.h"
#include "ui_TOptionsForm.h"

TOptionsForm::TOptionsForm(Core *core, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TOptionsForm>()), m_core(core),
      m_iniPath(PlayerSettings::userIniPath())
{
    ui->setupUi(this);
    // The device number applies only from the third output entry on (index 2 and above); load()
    // applies the same rule when it fills the fields.
    const auto deviceEnabled = [this] { ui->CAudioDev->setEnabled(ui->CAudioOut->currentIndex() >= 2); };
    connect(ui->CAudioOut, &QComboBox::currentIndexChanged, this, deviceEnabled);
    connect(ui->BOK, &QPushButton::clicked, this, &TOptionsForm::BOKClick);
    connect(ui->BApply, &QPushButton::clicked, this, &TOptionsForm::BApplyClick);
    connect(ui->BSave, &QPushButton::clicked, this, &TOptionsForm::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::load()
{
    const PlayerSettings &s = m_core->settings();
    ui->CAudioOut->setCurrentIndex(s.audioOut);
    ui->CAudioDev->setValue(s.audioDev);
    ui->CAudioDev->setEnabled(s.audioOut >= 2);
    ui->CPostproc->setCurrentIndex(s.postproc);
    ui->CAspect->setCurrentIndex(s.aspect);
    ui->CDeinterlace->setCurrentIndex(s.deinterlace);
    ui->CIndex->setChecked(s.reIndex);
    ui->CSoftVol->setChecked(s.softVol);
    ui->CPriority->setChecked(s.priorityBoost);
    // Kept in the settings file, but MPlayer has no priority option here.
    ui->CPriority->setEnabled(false);
    ui->CPriority->setToolTip(QStringLiteral("This system offers no priority boost for MPlayer."));
    ui->EParams->setText(s.params);
}

PlayerSettings TOptionsForm::fields() const
{
    PlayerSettings s = m_core->settings();
    s.audioOut = ui->CAudioOut->currentIndex();
    s.audioDev = ui->CAudioDev->value();
    s.postproc = ui->CPostproc->currentIndex();
    s.aspect = ui->CAspect->currentIndex();
    s.deinterlace = ui->CDeinterlace->currentIndex();
    s.reIndex = ui->CIndex->isChecked();
    s.softVol = ui->CSoftVol->isChecked();
    s.priorityBoost = ui->CPriority->isChecked();
    // Trimmed, so spaces typed around the parameters do not count as a change.
    s.params = ui->EParams->text().trimmed();
    return s;
}

bool TOptionsForm::take()
{
    const PlayerSettings s = fields();
    // Equal settings leave nothing to apply, so OK closes without restarting.
    if (s == m_core->settings())
        return false;
    m_core->setSettings(s);
    return true;
}

void TOptionsForm::BOKClick()
{
    if (take())
        m_core->restart();
    accept();
}

void TOptionsForm::BApplyClick()
{
    take();
    // Apply restarts even when nothing changed.
    m_core->restart();
}

void TOptionsForm::BSaveClick()
{
    take();
    // A failed write is reported with the path; the taken settings stay on the engine either way.
    if (!m_core->settings().saveIni(m_iniPath))
        dialogs().message(QStringLiteral("Cannot write ") + m_iniPath);
}
