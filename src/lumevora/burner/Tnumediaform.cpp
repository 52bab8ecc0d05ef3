/*
 * Drives the burner window. On first show it starts the engine's drive scan, and engineInitialized
 * fills the writer list, sets the volume type and ID, and adds the DVD folder's AUDIO_TS and
 * VIDEO_TS trees to the image. Button1Click checks the device, the build lock, the folder, an
 * image file name, the volume ID and free space. It then copies the checkboxes into the engine's
 * settings and starts the write. While a write runs, setWriting leaves only the abort button
 * enabled and the build lock held; the engine's status and verify events update the panels and
 * progress bar until a Completed, Cancelled or Failed status frees the form again.
 */
#include "lumevora/burner/Tnumediaform.h"

#include "ui_Tnumediaform.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include "common/platform/DialogService.h"
#include "common/platform/SettingsStore.h"
#include "lumevora/authoring/BuildLock.h"
#include "lumevora/burner/BurnCommand.h"

// Builds three fixed-width status panels and takes the default DVD folder; a later setDvdFolder
// replaces it before FormShow reads it.
Tnumediaform::Tnumediaform(QWidget *parent, const BurnEngine::Options &options)
    : QDialog(parent), m_ui(std::make_unique<Ui::Tnumediaform>()),
      m_engine(std::make_unique<BurnEngine>(options))
{
    m_ui->setupUi(this);
    const int widths[3] = {180, 180, 100};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(m_ui->sbrStatus);
        m_panels[i]->setFixedWidth(widths[i]);
        m_ui->sbrStatus->addWidget(m_panels[i]);
    }
    m_ui->strVolumeID->hide();
    m_ui->cboVolumeType->hide();
    m_dvdFolder = BurnCommand::dvdFolder();

    connect(m_ui->cboDevices, &QComboBox::activated, this, [this] { cboDevicesChange(); });
    // A volume ID the disc cannot hold as typed says how it is written.
    connect(m_ui->txtVolIdentifier, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_ui->Label4->setText(Burn::volumeIdNote(text));
        m_ui->Label4->setToolTip(m_ui->Label4->text());
    });
    connect(m_ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(m_ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(m_engine.get(), &BurnEngine::writeStatus, this, &Tnumediaform::onWriteStatus);
    connect(m_engine.get(), &BurnEngine::writeError, this, &Tnumediaform::onWriteError);
    connect(m_engine.get(), &BurnEngine::fileVerifyStart, this, &Tnumediaform::onFileVerifyStart);
    connect(m_engine.get(), &BurnEngine::fileVerify, this, &Tnumediaform::onFileVerify);
    connect(m_engine.get(), &BurnEngine::fileVerifyComplete, this, &Tnumediaform::onFileVerifyComplete);
    // Starts idle; m_initialized is still false, so buffer protection keeps the state the form was
    // built with.
    setWriting(false);
}

Tnumediaform::~Tnumediaform() = default;

// The form lives on the stack, so its engine and any held lock are destroyed when exec returns its
// dialog code.
int Tnumediaform::runModal(QWidget *parent, std::function<void()> saveMainSettings)
{
    Tnumediaform form(parent);
    if (saveMainSettings)
        form.setSaveMainSettings(std::move(saveMainSettings));
    return form.exec();
}

// number is 1-based, so statusPanel(1) is m_panels[0]; there is no range check, so only 1..3 are
// valid.
QLabel *Tnumediaform::statusPanel(int number) const
{
    return m_panels[number - 1];
}

// Button2 (abort) is enabled only by setWriting(true), so its state doubles as the writing flag.
bool Tnumediaform::isWriting() const
{
    return m_ui->Button2->isEnabled();
}

void Tnumediaform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The drive scan runs on the first show only; showing the window again does not rescan.
    if (!m_opened) {
        m_opened = true;
        FormShow();
    }
}

void Tnumediaform::closeEvent(QCloseEvent *event)
{
    // A write cannot be left running behind a closed window.
    if (isWriting()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and the close button end up here; while writing they do nothing.
void Tnumediaform::reject()
{
    if (!isWriting())
        QDialog::reject();
}

void Tnumediaform::FormShow()
{
    m_ui->strVolumeID->setText(m_dvdFolder);
    // The drive scan can take seconds: the window stays live meanwhile.
    connect(m_engine.get(), &BurnEngine::initialized, this, &Tnumediaform::engineInitialized,
            Qt::UniqueConnection);
    // UniqueConnection keeps a repeated FormShow from calling engineInitialized twice per
    // initialized signal.
    m_engine->startInitialize();
}

void Tnumediaform::engineInitialized(bool ok)
{
    // On failure no devices are listed, so Button1Click stops at the empty device list.
    if (!ok) {
        dialogs().message(Burn::InitFailedText);
        return;
    }
    m_initialized = true;

    m_ui->cboDevices->clear();
    // Only compatible devices are listed, and each item's data is the engine's device index, not
    // the combo row; later code therefore reads currentData rather than currentIndex.
    for (int i = 0; i < m_engine->deviceCount(); ++i) {
        const BurnDevice &device = m_engine->device(i);
        if (device.compatible)
            m_ui->cboDevices->addItem(device.name, i);
    }
    // The "ISO image file" entry is always there; the message says that no
    // disc writer was found.
    if (m_engine->writerCount() == 0)
        dialogs().message(Burn::NoDevicesText);
    const bool listed = m_ui->cboDevices->count() > 0;
    if (listed)
        m_ui->cboDevices->setCurrentIndex(0);

    setWriting(false);
    // The root is cleared before the two trees are added, so a second initialization does not add
    // them twice.
    m_engine->clearRoot();
    m_ui->cboVolumeType->clear();
    m_ui->cboVolumeType->addItem(Burn::VolumeTypeText);
    m_ui->cboVolumeType->setCurrentIndex(0);
    m_engine->settings().volumeType = Burn::DvdVideoBridgeVolumeType;
    m_engine->settings().volumeId = m_dvdFolder;
    // Each tree maps a subfolder to a root folder of the image, e.g. <dvd folder>/VIDEO_TS to
    // /VIDEO_TS; the panels show the size and counts after each add.
    for (const QString &name : {QStringLiteral("AUDIO_TS"), QStringLiteral("VIDEO_TS")}) {
        m_engine->addTree(m_dvdFolder + QLatin1Char('/') + name, QLatin1Char('/') + name);
        refreshStatusPanels();
    }
    if (listed)
        selectWriter();
}

void Tnumediaform::refreshStatusPanels()
{
    statusPanel(1)->setText(Burn::imageSizeText(m_engine->imageSize()));
    statusPanel(2)->setText(QStringLiteral("Files: ") + QString::number(m_engine->fileCount()));
    statusPanel(3)->setText(QStringLiteral("Folders: ") + QString::number(m_engine->folderCount()));
}

void Tnumediaform::cboDevicesChange()
{
    selectWriter();
}

void Tnumediaform::selectWriter()
{
    // currentData is read before the index check; with an empty list the index is -1 and the
    // method returns before that value is used.
    const int index = m_ui->cboDevices->currentData().toInt();
    if (m_ui->cboDevices->currentIndex() < 0)
        return;
    m_ui->cboWriteSpeed->clear();
    const QList<double> speeds = m_engine->writeSpeeds(index);
    // An empty speed list gets a single MAX entry with speed 0.0, which Button1Click passes on as
    // the speedFactor.
    if (speeds.isEmpty())
        m_ui->cboWriteSpeed->addItem(QStringLiteral("MAX"), 0.0);
    for (double speed : speeds)
        m_ui->cboWriteSpeed->addItem(Burn::speedText(speed), speed);
    m_ui->cboWriteSpeed->setCurrentIndex(0);
    // Buffer protection is enabled and ticked exactly when the writer reports the capability, so
    // changing writers resets the user's choice.
    const bool protect = m_engine->hasCapability(index, Burn::BufferProtectionCapability);
    m_ui->chkUseBufferProtect->setEnabled(protect);
    m_ui->chkUseBufferProtect->setChecked(protect);
}

bool Tnumediaform::checkFreeSpace()
{
    const int index = m_ui->cboDevices->currentData().toInt();
    const BurnMedium medium = m_engine->medium(index);
    // A missing or non-writable medium stops the write before any size check.
    if (!medium.present || !medium.writable) {
        dialogs().message(Burn::InsertMediaText);
        return false;
    }
    // Computed in doubles so the product cannot overflow; e.g. 2048-byte blocks × 2,295,104 free
    // blocks give 4,700,372,992 bytes to compare with the image size.
    const double freeBytes = double(m_engine->blockSize()) * double(medium.freeBlocks);
    const double needed = double(m_engine->imageSize());
    if (freeBytes >= needed)
        return true;
    dialogs().message(Burn::freeSpaceMessage(freeBytes, needed));
    return false;
}

void Tnumediaform::Button1Click()
{
    {
        // The scope destroys this store before the main window's settings are saved below.
        SettingsStore settings;
        settings.setValue(QStringLiteral("RunnedDVDBurner"), QStringLiteral("Y"));
        settings.sync();
    }
    if (m_ui->cboDevices->count() == 0) {
        dialogs().message(Burn::NoWriterText);
        return;
    }
    // Fills the speed list from the current device when it is still empty.
    if (m_ui->cboWriteSpeed->count() == 0)
        selectWriter();
    if (m_saveMainSettings)
        m_saveMainSettings();
    else
        SettingsStore().sync();

    // The disc is read under the build's lock: never a folder that a build is replacing.
    auto buildLock = std::make_unique<DiscReadLock>(QFileInfo(m_dvdFolder).absolutePath());
    // The lock lives only in this local until the write starts, so every early return below
    // releases it.
    if (!buildLock->tryLock()) {
        dialogs().message(buildLock->error());
        return;
    }
    // Nothing half-built goes to a disc.
    const QString problem = Burn::dvdFolderProblem(m_dvdFolder);
    if (!problem.isEmpty()) {
        dialogs().message(problem);
        return;
    }
    const int index = m_ui->cboDevices->currentData().toInt();
    // For the image-file pseudo-device, a file name is asked for, proposing the last one or
    // ~/dvd.iso; a cancelled dialog gives an empty name and ends the click.
    if (m_engine->device(index).imageFile) {
        const QString proposed = m_engine->imageFile().isEmpty()
                                     ? QDir::homePath() + QStringLiteral("/dvd.iso")
                                     : m_engine->imageFile();
        const QString file = dialogs().saveFile(QStringLiteral("Save the disc image"),
                                                QStringLiteral("Disc image (*.iso)"), proposed);
        if (file.isEmpty())
            return;
        // A rejected name shows the reason with the native path and stops before anything is
        // written.
        const QString why = Burn::imageFileProblem(file, m_dvdFolder);
        if (!why.isEmpty()) {
            dialogs().message(why + QStringLiteral(": ") + QDir::toNativeSeparators(file));
            return;
        }
        m_engine->setImageFile(QFileInfo(file).absoluteFilePath());
    }

    bool changed = false;
    const QString given = m_ui->txtVolIdentifier->text();
    // changed is set when the typed name had to be converted; the user is told, and the converted
    // name is used.
    const QString volumeId = Burn::isoVolumeId(given, &changed);
    if (changed)
        dialogs().message(Burn::volumeIdChangedText(given, volumeId));
    m_engine->settings().volumeId = volumeId;
    // Free space is checked against the engine's image size only after the volume ID is set.
    if (!checkFreeSpace())
        return;

    BurnSettings &settings = m_engine->settings();
    settings.volumeType = Burn::DvdVideoBridgeVolumeType;
    settings.autoVerify = m_ui->chkAutoVerify->isChecked();
    settings.mode2XA = m_ui->chkUseMode2XA->isChecked();
    settings.cacheImage = m_ui->chkCacheImage->isChecked();
    settings.testWrite = m_ui->chkTestWrite->isChecked();
    settings.finalize = m_ui->chkFinalizeDisc->isChecked();
    settings.bufferProtection = m_ui->chkUseBufferProtect->isChecked();
    settings.writeMode =
        m_ui->chkDiscAtOnce->isChecked() ? Burn::WriteModeDiscAtOnce : Burn::WriteModeTrackAtOnce;
    settings.speedFactor = m_ui->cboWriteSpeed->currentData().toDouble();

    // -1 marks that no check has run for this write, so a Completed status without verify leaves
    // panel 2 alone.
    m_verifiedFiles = -1;
    // Only a started write takes over the lock and locks the form; otherwise the local lock is
    // released on return.
    if (m_engine->write(index)) {
        m_buildLock = std::move(buildLock);
        setWriting(true);
    } else
        dialogs().message(Burn::WriteNotStartedText);
}

void Tnumediaform::Button2Click()
{
    // The form stays in the writing state until onWriteStatus gets Completed, Cancelled or Failed.
    m_engine->abort();
    statusPanel(1)->setText(Burn::AbortingText);
}

void Tnumediaform::setWriting(bool writing)
{
    // Leaving the writing state drops the build lock, so builds may replace the DVD folder again.
    if (!writing)
        m_buildLock.reset();
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_ui->cboDevices, m_ui->cboWriteSpeed, m_ui->txtVolIdentifier, m_ui->chkCacheImage,
             m_ui->chkFinalizeDisc, m_ui->chkTestWrite, m_ui->chkUseMode2XA, m_ui->chkusefiledates,
             m_ui->chkAutoVerify, m_ui->chkDiscAtOnce, m_ui->Button1})
        w->setEnabled(!writing);
    // Buffer protection follows the writer's capability when idle.
    if (writing)
        m_ui->chkUseBufferProtect->setEnabled(false);
    else if (m_initialized && m_ui->cboDevices->currentIndex() >= 0)
        m_ui->chkUseBufferProtect->setEnabled(m_engine->hasCapability(m_ui->cboDevices->currentData().toInt(),
                                                                      Burn::BufferProtectionCapability));
    m_ui->Button2->setEnabled(writing);
}

void Tnumediaform::onWriteStatus(int status, int imageProgress)
{
    const QString text = Burn::statusText(status);
    // Progress statuses only move the bar; Verifying shows nothing because the per-file verify
    // events update the panels; each end status frees the form.
    switch (status) {
    case Burn::CachingImage:
    case Burn::WritingData:
    case Burn::ReadingBack:
        m_ui->prgTotalProgress->setValue(imageProgress);
        return;
    case Burn::Verifying:
        return;
    case Burn::Completed:
        statusPanel(1)->setText(text);
        // The end status keeps what the check found.
        if (m_verifiedFiles >= 0)
            statusPanel(2)->setText(Burn::verifiedText(m_verifiedFiles, m_matchedFiles));
        // The message says the disc was verified only when auto-verify was on and it was not a
        // test write.
        dialogs().message(m_engine->settings().autoVerify && !m_engine->settings().testWrite
                              ? Burn::WriteVerifyCompleteText
                              : Burn::WriteCompleteText);
        setWriting(false);
        return;
    case Burn::Cancelled:
        statusPanel(1)->setText(text);
        dialogs().message(Burn::WriteCancelledText);
        setWriting(false);
        return;
    case Burn::Failed:
        statusPanel(1)->setText(text);
        setWriting(false);
        return;
    default:
        // Other statuses show their text only when statusText gives one.
        if (!text.isEmpty())
            statusPanel(1)->setText(text);
    }
}

void Tnumediaform::onWriteError(const Burn::WriteError &error)
{
    dialogs().message(Burn::writeErrorText(error));
}

void Tnumediaform::onFileVerifyStart(int fileCount)
{
    statusPanel(2)->setText(Burn::verifyStartText(fileCount));
}

void Tnumediaform::onFileVerify(const QString &discPath, const QString &sourcePath, int status, int fileIndex,
                                int fileCount)
{
    // A non-empty text marks a failed file; each failure shows its own message before progress
    // moves on.
    const QString text = Burn::verifyErrorText(status, discPath, sourcePath);
    if (!text.isEmpty())
        dialogs().message(text);
    statusPanel(1)->setText(QStringLiteral("Auto-Verify... ") + discPath);
    // Percentage of files done: fileIndex 3 of 12 gives qRound(25.0) = 25; a zero count shows 100.
    m_ui->prgTotalProgress->setValue(fileCount > 0 ? qRound(double(fileIndex) / fileCount * 100) : 100);
}

void Tnumediaform::onFileVerifyComplete(int fileCount, int matchedFiles)
{
    // Kept so that the later Completed status can repeat the check's result in panel 2.
    m_verifiedFiles = fileCount;
    m_matchedFiles = matchedFiles;
    statusPanel(1)->setText(Burn::verifyCompleteText(fileCount, matchedFiles));
}
