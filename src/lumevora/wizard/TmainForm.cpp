/*
 * The wizard's main window: four pages that take videos into a DvdProject, style its menus, build
 * the disc and then play or burn it. Videos are added in the background by a VideoAdder, whose
 * entries go into the project and the list together. After each change to the list, updateGauge
 * plans the disc with DiscPlan. Next, Previous, Finish and the tabs move pages through
 * WizardRules, and Build hands the project and MenuStyle to a TworkForm. m_modified marks unsaved
 * project changes and m_style.dirty a preview to redraw. runDialog, playVideo, playDisc and
 * openBurner are replaceable, so an unattended walk can swap them.
 */
#include "lumevora/wizard/TmainForm.h"

#include "lumevora/burner/Tnumediaform.h"
#include "lumevora/player/ui/PlayerEntry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include "common/platform/AppFolders.h"
#include "common/platform/ConsoleRunner.h"
#include "common/platform/DialogService.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/TimeText.h"
#include "lumevora/authoring/DiscPlan.h"
#include "lumevora/authoring/DvdProbe.h"
#include "lumevora/authoring/DvdBuild.h"
#include "lumevora/authoring/DvdConversionJob.h"
#include "lumevora/authoring/ui/TfrmOption.h"
#include "lumevora/authoring/ui/TworkForm.h"
#include "lumevora/menus/MenuBuilder.h"
#include "lumevora/menus/MenuPages.h"
#include "lumevora/menus/ui/TarrowForm.h"
#include "lumevora/menus/ui/TbackgroundForm.h"
#include "lumevora/menus/ui/TfontForm.h"
#include "lumevora/menus/ui/TlayoutForm.h"
#include "lumevora/wizard/CapacityGauge.h"
#include "lumevora/wizard/StartupChecks.h"
#include "lumevora/wizard/TdemoForm.h"
#include "lumevora/wizard/TdvdtypeForm.h"
#include "lumevora/wizard/TmissingForm.h"
#include "lumevora/wizard/TnewprojectForm.h"
#include "lumevora/wizard/VideoAdder.h"
#include "lumevora/wizard/WindowIcon.h"
#include "ui_TmainForm.h"

namespace {

/** The menus the disc plan keeps room for: the same as the build's. */
DiscPlan::MenuLoad menuLoadOf(const MenuStyle &style, int chapterMinutes)
{
    // Only the style and the chapter interval are set; the other options stay as
    // default-constructed, so the gauge and the build's check ask menuLoad the same question.
    DvdBuild::Options options;
    options.menus.style = style;
    options.chapterMinutes = chapterMinutes;
    return DvdBuild::menuLoad(options);
}

} // namespace

namespace {

const QString ProjectFilter = QStringLiteral("Lumevora Project(*.lvp)");
const QString VideoFilter = QStringLiteral(
    "All supported video formats (*.avi *.mpeg *.mpg *.dat *.asf *.wmv *.mov *.qt *.flv *.mp4 *.3gp *.rm "
    "*.swf *.rmvb)");

/** What a person looks for in the list: the name, how long it runs and how
 *  much of the disc it takes; the folder is in the tool tip. */
QString itemText(const DvdVideoEntry &e)
{
    // The size text is a kilobyte count with a trailing 'k'; for example, "2048k" gives 2048 ×
    // 1024 = 2,097,152 bytes. Text that cannot be parsed counts as 0 bytes.
    QString kilobytes = e.sizeText; // "<bytes div 1024>k"
    if (kilobytes.endsWith(QLatin1Char('k')))
        kilobytes.chop(1);
    const qint64 bytes = DecimalText::toInt64(kilobytes).value_or(0) * 1024;
    return QFileInfo(e.videoFile).fileName() + QLatin1Char('\n') + e.durationText + QLatin1Char('\n') +
           SizeText::bytes(bytes);
}

/** The hourglass for as long as it lives. */
struct BusyCursor
{
    // The destructor restores the cursor, so every return path after the constructor ends the
    // hourglass.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TmainForm::TmainForm(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TmainForm>()),
      m_settings(std::make_unique<SettingsStore>())
{
    ui->setupUi(this);
    setWindowIcon(WindowIcon::icon());
    // The defaults run dialogs modally and hand videos to the player; callers such as the
    // unattended walk replace these members after construction.
    runDialog = [](QDialog &dialog) { return dialog.exec(); };
    playVideo = [](const QString &video) {
        LumevoraPlayer::appendAndPlay(QFileInfo(video).absoluteFilePath());
    };
    // The folder, not its first video: the player opens it as a disc, at its menu.
    playDisc = [](const QString &folder) {
        LumevoraPlayer::playFiles({QFileInfo(folder).absoluteFilePath()});
    };
    openBurner = [this] {
        // The burner marks itself used in the settings; the window's own copy
        // of the mark follows, so a later save keeps it.
        Tnumediaform::runModal(this, [this] {
            m_burnerUsed = QStringLiteral("Y");
            SaveSettings();
        });
    };

    // Status bar panels of 150, 150, 220 and 50 pixels.
    const int widths[4] = {150, 150, 220, 50};
    // Panel 0 shows the standard and panel 1 the aspect (see Refresh); panel 2 hosts the adding
    // progress bar.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_panels[i]->setFixedWidth(widths[i]);
        ui->StatusBar1->addWidget(m_panels[i]);
    }
    // The bar is a child of the third panel: 216 pixels inside the panel's 220, shown only while
    // videos are being added.
    m_addBar = new QProgressBar(m_panels[2]);
    m_addBar->setObjectName(QStringLiteral("addProgress"));
    m_addBar->setGeometry(0, 2, 216, 16);
    m_addBar->hide();

    // The main menu is hidden; its two items that other steps switch stay as actions.
    m_buildAction = new QAction(QStringLiteral("&Build DVD"), this);
    m_buildAction->setObjectName(QStringLiteral("actBuildDvd"));
    m_launchAction = new QAction(QStringLiteral("&Launch the directory store DVD files"), this);
    m_launchAction->setObjectName(QStringLiteral("actLaunchFolder"));
    connect(m_buildAction, &QAction::triggered, this, &TmainForm::btnBuildClick);
    connect(m_launchAction, &QAction::triggered, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_dvdFolder)); });

    // The single-shot timer with interval 0 opens the burner from the event loop once
    // btnBuildClick has returned, after the work window is gone and the page has changed.
    m_burnerTimer = new QTimer(this);
    m_burnerTimer->setObjectName(QStringLiteral("rundvdburnerTimer"));
    m_burnerTimer->setSingleShot(true);
    m_burnerTimer->setInterval(0);
    connect(m_burnerTimer, &QTimer::timeout, this, [this] { openBurner(); });

    QStyle *st = style();
    ui->btnAdd->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui->btnRemove->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    ui->btnMoveUp->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    ui->btnMoveDown->setIcon(st->standardIcon(QStyle::SP_ArrowDown));
    ui->btnPlay->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
    ui->btnThumbnail->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));

    connect(ui->btnNew, &QPushButton::clicked, this, &TmainForm::btnNewClick);
    connect(ui->btnOpen, &QPushButton::clicked, this, &TmainForm::btnOpenClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TmainForm::btnSaveClick);
    connect(ui->btnDvdType, &QPushButton::clicked, this, &TmainForm::btnDvdTypeClick);
    connect(ui->btnHelp, &QPushButton::clicked, this, &TmainForm::btnHelpClick);
    connect(ui->btnAbout, &QPushButton::clicked, this, &TmainForm::btnAboutClick);
    connect(ui->btnAdd, &QToolButton::clicked, this, &TmainForm::btnAddClick);
    connect(ui->btnRemove, &QToolButton::clicked, this, &TmainForm::btnRemoveClick);
    connect(ui->btnMoveUp, &QToolButton::clicked, this, [this] { btnMoveClick(-1); });
    connect(ui->btnMoveDown, &QToolButton::clicked, this, [this] { btnMoveClick(+1); });
    connect(ui->btnPlay, &QToolButton::clicked, this, &TmainForm::btnPlayClick);
    connect(ui->btnThumbnail, &QToolButton::clicked, this, &TmainForm::btnThumbnailClick);
    connect(ui->ImageEnMView2, &QListWidget::itemDoubleClicked, this, &TmainForm::ImageEnMView2DblClick);
    // Row -1 (a cleared list) leaves the project's selection as it is, but still disables the
    // title editor through showTitleOf.
    connect(ui->ImageEnMView2, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_project.setSelectedIndex(row);
        showTitleOf(row);
    });
    connect(ui->EditTitle, &QLineEdit::editingFinished, this, &TmainForm::titleEdited);
    connect(ui->btnLayout, &QPushButton::clicked, this, &TmainForm::btnLayoutClick);
    connect(ui->btnBackground, &QPushButton::clicked, this, &TmainForm::btnBackgroundClick);
    connect(ui->btnText, &QPushButton::clicked, this, &TmainForm::btnTextClick);
    connect(ui->btnArrow, &QPushButton::clicked, this, &TmainForm::btnArrowClick);
    connect(ui->labelDemo, &QLabel::linkActivated, this, &TmainForm::labelDemoClick);
    connect(ui->btnNext, &QPushButton::clicked, this, &TmainForm::btnNextClick);
    connect(ui->btnPrevious, &QPushButton::clicked, this, &TmainForm::btnPreviousClick);
    connect(ui->btnFinish, &QPushButton::clicked, this, &TmainForm::btnFinishClick);
    connect(ui->btnBuild, &QPushButton::clicked, this, &TmainForm::btnBuildClick);
    connect(ui->RadioBurn, &QRadioButton::clicked, this, &TmainForm::RadioBurnClick);
    connect(ui->RadioWait, &QRadioButton::clicked, this,
            [this] { ui->panelVolume->setVisible(ui->RadioBurn->isChecked()); });
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TmainForm::PageControl1Changing);
    connect(ui->btnRunBurner, &QPushButton::clicked, this, [this] { openBurner(); });
    connect(ui->btnPlayDisc, &QPushButton::clicked, this, [this] { playDisc(m_dvdFolder); });

    // The step tabs turn the pages as far as the wizard allows; all four fit.
    ui->PageControl1->tabBar()->setUsesScrollButtons(false);
    ui->PageControl1->tabBar()->setExpanding(true);
    ui->RadioBurn->hide();
    ui->panelVolume->hide();
    // The project commands keep Pictavio's shortcuts.
    ui->btnNew->setShortcut(QKeySequence::New);
    ui->btnOpen->setShortcut(QKeySequence::Open);
    ui->btnSave->setShortcut(QKeySequence::Save);
    // Quit closes the window, so it goes through closeEvent and the offer to save.
    auto *quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    // The window's size is fixed at 642 by 457 pixels plus the status bar's own height.
    setFixedSize(642, 457 + ui->StatusBar1->sizeHint().height());

    // Called last, because it relies on the actions, the panels and the buttons above all
    // existing.
    startup();
}

TmainForm::~TmainForm()
{
    // A running adder is cancelled before the window's members go away.
    if (m_adder)
        m_adder->cancel();
}

void TmainForm::startup()
{
    m_dataFolder = AppFolders::dataFolder();
    // Every trailing slash is removed so that "/lumevora/dvd" can be appended without doubling
    // one.
    while (m_dataFolder.endsWith(QLatin1Char('/')))
        m_dataFolder.chop(1);
    m_project.setStandard(QStringLiteral("NTSC"));
    readSettings();
    m_style = MenuStyle::initial();
    // The menus show four titles per page; Play All and scene menus come from the settings, on by
    // default, and any value other than 0 counts as on.
    m_style.perPage = 4;
    m_style.playAll = m_settings->intValueOr(QLatin1String(MenuSettings::PlayAll), 1) != 0;
    m_style.sceneMenus = m_settings->intValueOr(QLatin1String(MenuSettings::SceneMenus), 1) != 0;

    // On failure, m_dvdFolder stays empty, the buttons and the gauge are not set up, and
    // btnBuildClick later asks for an output folder. The message is queued because the window is
    // not shown yet.
    m_startupError = StartupChecks::createFolders(m_dataFolder);
    if (!m_startupError.isEmpty()) {
        // The steps after a folder that cannot be made do not run.
        QTimer::singleShot(0, this, [this] { dialogs().message(m_startupError); });
        return;
    }
    m_dvdFolder = m_dataFolder + QStringLiteral("/lumevora/dvd");
    ui->Edit1->setText(QDir::toNativeSeparators(m_dvdFolder));
    m_destination.clear();
    m_built = false;
    m_conversionNeeded = false;
    setWindowTitle(QStringLiteral("Lumevora"));
    applyButtons(WizardRules::initial());
    Refresh();
    updateGauge();
}

void TmainForm::readSettings()
{
    // A missing or empty value is replaced by the fallback and written back, so the defaults end
    // up in the settings file.
    auto read = [this](const QString &name, const QString &fallback) {
        QString text = m_settings->value(name, fallback);
        if (text.isEmpty()) {
            m_settings->setValue(name, fallback);
            text = fallback;
        }
        return text;
    };
    m_project.setStandard(read(QStringLiteral("VideoOutputMode"), QStringLiteral("NTSC")));
    bool ok = false;
    // A value that is not a number gives aspect code 2.
    const int aspect = read(QStringLiteral("AspectRate"), QStringLiteral("2")).toInt(&ok);
    m_project.setAspectCode(ok ? aspect : 2);
    m_burnerUsed = read(QStringLiteral("RunnedDVDBurner"), QStringLiteral("N"));
    // Text that discFromText does not recognise gives an unset disc and so DVD-5.
    const std::optional<DiscPlan::Disc> disc =
        DiscPlan::discFromText(read(QLatin1String(DiscPlan::DiscSetting), QStringLiteral("5")));
    m_discSize = disc == DiscPlan::Disc::Dvd9 ? 9 : 5;
    const int minutes =
        read(QLatin1String(DiscPlan::ChapterSetting), QString::number(DiscPlan::DefaultChapterMinutes))
            .toInt(&ok);
    // A value that is not a number or lies outside 0 to MaxChapterMinutes falls back to the
    // default interval.
    m_chapterMinutes = ok && minutes >= 0 && minutes <= DiscPlan::MaxChapterMinutes
                           ? minutes
                           : DiscPlan::DefaultChapterMinutes;
    m_settings->sync();
}

void TmainForm::SaveSettings()
{
    // The same five keys that readSettings reads; the disc is written as "5" or "9" and the aspect
    // as its code.
    m_settings->setValue(QStringLiteral("VideoOutputMode"), m_project.standard());
    m_settings->setValue(QStringLiteral("AspectRate"), QString::number(m_project.aspectCode()));
    m_settings->setValue(QStringLiteral("RunnedDVDBurner"), m_burnerUsed);
    m_settings->setValue(QLatin1String(DiscPlan::DiscSetting), QString::number(m_discSize));
    m_settings->setValue(QLatin1String(DiscPlan::ChapterSetting), QString::number(m_chapterMinutes));
    m_settings->sync();
}

void TmainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs only on the first show: header and footer lines on, their texts empty. The tool check
    // is skipped when the folders could not be made, so only one start-up message appears.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    m_style.headerLine = m_style.footerLine = true;
    m_style.headerText.clear();
    m_style.footerText.clear();
    if (m_startupError.isEmpty()) {
        const QString missing = StartupChecks::missingToolsMessage(QCoreApplication::applicationDirPath());
        if (!missing.isEmpty())
            QTimer::singleShot(0, this, [missing] { dialogs().message(missing); });
    }
}

void TmainForm::closeEvent(QCloseEvent *event)
{
    // When the person cancels or saving fails, the window stays open; otherwise any running adder
    // is cancelled before the close goes on.
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    if (m_adder)
        m_adder->cancel();
    QMainWindow::closeEvent(event);
}

void TmainForm::Refresh()
{
    // Build, Play and Thumbnail need at least one video; the launch action, the burner, the disc
    // player and the Step 4 text need a finished build.
    const bool any = !m_project.isEmpty();
    m_buildAction->setEnabled(any);
    ui->btnPlay->setEnabled(any);
    ui->btnThumbnail->setEnabled(any);
    m_launchAction->setEnabled(m_built);
    m_panels[0]->setText(QStringLiteral("DVD Type: ") + m_project.standard());
    m_panels[1]->setText(QStringLiteral("Aspect Ratio: ") + m_project.aspectText());
    // Step 4 plays and burns the disc that Build made.
    ui->btnRunBurner->setEnabled(m_built);
    ui->btnPlayDisc->setEnabled(m_built);
    ui->labelBurn->setText(
        m_built
            ? QStringLiteral("The DVD is built in %1.\n\nPlay it to see it as a DVD player shows it, from "
                             "its menu. Burn it to a blank DVD, or "
                             "save it as an ISO image file to burn later.")
                  .arg(QDir::toNativeSeparators(m_dvdFolder))
            : QStringLiteral("Build the DVD in Step 3 first."));
}

void TmainForm::updateGauge()
{
    // The total is recomputed first, and each title's load comes from discLoad's cache, so only
    // videos not yet probed are probed here.
    m_project.recomputeTotal();
    const DiscPlan::Plan plan = DiscPlan::make(
        CapacityGauge::titles(m_project, [this](const QString &video) { return discLoad(video); }),
        m_discSize == 9 ? DiscPlan::Disc::Dvd9 : DiscPlan::Disc::Dvd5, DvdConversionJob::storedQuality(),
        menuLoadOf(m_style, m_chapterMinutes));
    const CapacityGauge g = CapacityGauge::forPlan(plan);
    ui->ProgressBar1->setValue(g.bar);
    ui->Panel4->setText(g.text);
    // The colour follows the plan: red when the disc is over capacity, orange when the gauge
    // reports a lowered setting, and green otherwise.
    ui->Panel4->setStyleSheet(g.over ? QStringLiteral("background-color: rgb(255, 0, 0); color: white;")
                              : g.lowered
                                  ? QStringLiteral("background-color: rgb(255, 140, 0); color: white;")
                                  : QStringLiteral("background-color: rgb(0, 128, 0); color: white;"));
    ui->Panel4->setToolTip(g.note);
    ui->ProgressBar1->setToolTip(g.note);
    QLabel *const scale[] = {ui->labelScale1, ui->labelScale2, ui->labelScale3, ui->labelScale4,
                             ui->labelScale5};
    // At most five scale labels are filled; a shorter scale leaves the remaining labels with their
    // earlier text.
    for (int i = 0; i < 5 && i < g.scale.size(); ++i)
        scale[i]->setText(g.scale.at(i));
}

DiscPlan::Title TmainForm::discLoad(const QString &video)
{
    // The key includes the standard and the aspect, so changing the DVD type probes again: for
    // example, "PAL|16:9|/videos/trip.avi".
    const QString key =
        m_project.standard() + QLatin1Char('|') + m_project.aspectText() + QLatin1Char('|') + video;
    const auto known = m_videoLoads.constFind(key);
    if (known != m_videoLoads.constEnd())
        return *known;
    // Counted as the build counts it: every sound stream and every subtitle stream.
    ProbedVideo probed;
    probed.video = video;
    probed.probe = probeVideo(video);
    // A video that cannot be probed is counted as needing conversion.
    probed.readiness = probed.probe.ok
                           ? dvdReadiness(probed.probe, m_project.isNtsc(), m_project.aspectText())
                           : DvdReadiness::Convert;
    const DiscPlan::Title load = DvdConversionJob::titleOf(probed);
    m_videoLoads.insert(key, load);
    return load;
}

// --- the video list ---------------------------------------------------------

QIcon TmainForm::thumbnailIcon(const QString &file, bool reload)
{
    // Icons are cached by file path; reload skips the cache when a thumbnail has changed on disk
    // under the same name.
    if (!reload) {
        const auto found = m_icons.constFind(file);
        if (found != m_icons.constEnd())
            return *found;
    }
    QImageReader reader(file);
    const QSize size = reader.size();
    // When the reader cannot tell the size, the picture is read at its full size; an unreadable
    // file gives an empty icon, which is cached as well.
    if (size.isValid())
        reader.setScaledSize(size.scaled(ui->ImageEnMView2->iconSize(), Qt::KeepAspectRatio));
    const QIcon icon(QPixmap::fromImage(reader.read()));
    m_icons.insert(file, icon);
    return icon;
}

void TmainForm::appendItem(const DvdVideoEntry &e)
{
    // The item's row matches the entry's index in the project, which removing and moving keep in
    // step.
    auto *item = new QListWidgetItem(thumbnailIcon(e.thumbnailFile), itemText(e), ui->ImageEnMView2);
    item->setToolTip(e.videoFile);
    item->setData(Qt::UserRole, e.thumbnailFile);
}

void TmainForm::rebuildList()
{
    // Each entry is added again in project order, so the rows line up with the project's indices.
    ui->ImageEnMView2->clear();
    for (const DvdVideoEntry &e : m_project.entries())
        appendItem(e);
}

void TmainForm::showTitleOf(int row)
{
    // A row outside the project turns the editor off; the placeholder shows the default title that
    // an empty title stands for.
    m_titleRow = row >= 0 && row < m_project.count() ? row : -1;
    const bool any = m_titleRow >= 0;
    ui->EditTitle->setEnabled(any);
    ui->EditTitle->setText(any ? m_project.entry(m_titleRow).shownTitle() : QString());
    ui->EditTitle->setPlaceholderText(any ? DvdVideoEntry::defaultTitle(m_project.entry(m_titleRow).videoFile)
                                          : QString());
}

void TmainForm::titleEdited()
{
    if (m_titleRow < 0 || m_titleRow >= m_project.count())
        return;
    // The stored title is compared after setTitle, which may change the text it keeps, so an edit
    // that changes nothing marks nothing as modified. editingFinished also fires when focus leaves
    // the field.
    const QString before = m_project.entry(m_titleRow).title;
    m_project.setTitle(m_titleRow, ui->EditTitle->text());
    if (m_project.entry(m_titleRow).title == before)
        return;
    m_modified = true;
    m_style.dirty = true;
}

int TmainForm::viewSelection() const
{
    return ui->ImageEnMView2->currentRow();
}

void TmainForm::selectRow(int row)
{
    // The project's selection is set even for a row the list does not have, for example -1 for an
    // empty project.
    if (row >= 0 && row < ui->ImageEnMView2->count())
        ui->ImageEnMView2->setCurrentRow(row);
    m_project.setSelectedIndex(row);
}

void TmainForm::listChanged()
{
    // Every change to the list marks the project unsaved and the preview stale, and replans the
    // disc.
    m_modified = true;
    m_style.dirty = true;
    updateGauge();
    Refresh();
}

void TmainForm::addVideoFiles(const QStringList &files)
{
    // Only one adder runs at a time; an empty list or a second call while adding does nothing. A
    // thumbnail path is reserved for each file before the adder starts.
    if (files.isEmpty() || isAdding())
        return;
    const QStringList thumbnails = m_project.newThumbnailPaths(int(files.size()));
    // The adder stays alive after finishing so that refused() can be read, and it is replaced by
    // the next add.
    m_adder = std::make_unique<VideoAdder>(files, thumbnails);
    VideoAdder *adder = m_adder.get();
    connect(adder, &VideoAdder::entryReady, this, [this](const DvdVideoEntry &entry) {
        // Each entry becomes the selected last row as soon as it is ready, so the list grows while
        // the adder runs.
        m_icons.remove(entry.thumbnailFile); // a reused number holds a new picture
        m_project.append(entry);
        appendItem(entry);
        selectRow(m_project.count() - 1);
        listChanged();
    });
    connect(adder, &Job::progress, this,
            [this](int percent, const QString &) { m_addBar->setValue(percent); });
    // The finished handler re-enables Add, reports the files that were refused and emits
    // addFinished, which the unattended walk waits for.
    connect(adder, &Job::finished, this, [this, adder] {
        m_addBar->hide();
        ui->btnAdd->setEnabled(true);
        const QStringList refused = adder->refused();
        if (!refused.isEmpty())
            dialogs().message(QStringLiteral("These files are empty and were not added:\n") +
                              refused.join(QLatin1Char('\n')));
        updateGauge();
        Refresh();
        emit addFinished();
    });
    ui->btnAdd->setEnabled(false);
    m_addBar->setValue(0);
    m_addBar->show();
    adder->start();
}

bool TmainForm::isAdding() const
{
    return m_adder && m_adder->isRunning();
}

void TmainForm::btnAddClick()
{
    // Multiple files may be chosen; cancelling gives an empty list, which addVideoFiles ignores.
    addVideoFiles(dialogs().openFiles(QString(), VideoFilter, true));
}

void TmainForm::btnRemoveClick()
{
    // Removing is refused while an adder is still appending rows.
    if (m_project.isEmpty() || isAdding())
        return;
    // When the selection is the last entry, it moves back one first so that it still points at an
    // entry after the removal: with 3 entries and row 2 selected, the selection becomes 1 and
    // entry 2 goes.
    if (m_project.selectedIndex() == m_project.count() - 1)
        m_project.setSelectedIndex(m_project.selectedIndex() - 1);
    const int row = viewSelection();
    if (row < 0)
        return;
    // remove may change the selected index, so it is saved and set again afterwards.
    const int keep = m_project.selectedIndex();
    m_project.remove(row);
    delete ui->ImageEnMView2->takeItem(row);
    m_project.setSelectedIndex(keep);
    listChanged();
}

void TmainForm::btnMoveClick(int direction)
{
    const int a = viewSelection();
    const int b = a + direction;
    // b is the neighbour in the chosen direction; the first row cannot move up and the last cannot
    // move down.
    if (isAdding() || m_project.count() < 2 || a < 0 || b < 0 || b >= m_project.count())
        return;
    m_project.move(a, b);
    // The item is moved rather than rebuilt, so its icon and data go with it; the gauge is not
    // replanned here.
    QListWidgetItem *item = ui->ImageEnMView2->takeItem(a);
    ui->ImageEnMView2->insertItem(b, item);
    selectRow(b);
    m_modified = true;
    m_style.dirty = true;
    Refresh();
}

void TmainForm::btnPlayClick()
{
    if (m_project.isEmpty())
        return;
    // The existence check uses the project's selection, clamped into range, while the video played
    // is the list's current row when the list has one.
    const int index = qBound(0, m_project.selectedIndex(), m_project.count() - 1);
    if (!QFileInfo::exists(m_project.videoFile(index))) {
        dialogs().message(QStringLiteral("The file does not existes!"));
        return;
    }
    const int row = viewSelection() >= 0 ? viewSelection() : index;
    playVideo(m_project.videoFile(row));
}

void TmainForm::ImageEnMView2DblClick()
{
    const int row = viewSelection();
    if (row >= 0 && row < m_project.count())
        playVideo(m_project.videoFile(row));
}

void TmainForm::btnThumbnailClick()
{
    if (m_project.isEmpty())
        return;
    const int index = qBound(0, m_project.selectedIndex(), m_project.count() - 1);
    const QString video = m_project.videoFile(index);
    if (!QFileInfo::exists(video)) {
        dialogs().message(QStringLiteral("The file does not existes!"));
        return;
    }
    // The picker dialog is made once and reused; setVideo returning false skips the dialog.
    if (!m_picker)
        m_picker = std::make_unique<TfrmOption>(this); // kept for later uses
    const QString thumbnail = m_project.thumbnailFile(index);
    if (!m_picker->setVideo(video, thumbnail))
        return;
    const int result = runDialog(*m_picker);
    // Only an accepted choice reloads the icon, bypassing the cache, because the thumbnail file
    // changes under the same path.
    if (result == QDialog::Accepted) {
        if (QListWidgetItem *item = ui->ImageEnMView2->item(index))
            item->setIcon(thumbnailIcon(thumbnail, true));
        m_modified = true;
        m_style.dirty = true;
    }
}

// --- project commands -------------------------------------------------------

void TmainForm::btnNewClick()
{
    // Unsaved changes are offered for saving first; cancelling leaves the project as it is.
    if (!maybeSave())
        return;
    TnewprojectForm dialog(m_project.standard(), m_project.aspectCode(), this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    // The standard and aspect chosen for the new project also become the saved defaults.
    m_project.setStandard(dialog.standard());
    m_project.setAspectText(dialog.aspectText());
    SaveSettings();
    ui->btnAdd->setEnabled(!isAdding());
    m_project.clear();
    ui->ImageEnMView2->clear();
    // The new empty project is unmodified and has no file yet, so the next save asks for a name.
    m_style.dirty = true;
    m_modified = false;
    m_projectFile.clear();
    Refresh();
    updateGauge();
}

bool TmainForm::openProjectFile(const QString &file)
{
    if (isAdding())
        return false;
    BusyCursor busy;
    // Opened into a copy: a damaged file leaves the window's project as it was.
    DvdProject opened = m_project;
    QString message;
    // An open that fails without a message is reported with a generic text.
    if (!opened.open(QFileInfo(file).absoluteFilePath(), &message)) {
        dialogs().message(message.isEmpty() ? QStringLiteral("Open file failed or user has canceled")
                                            : message);
        return false;
    }
    m_project = opened;
    m_projectFile = QFileInfo(file).absoluteFilePath();
    // The style is taken from the opened project before the list is rebuilt, and the preview is
    // marked stale; the project counts as unmodified because it matches the file.
    styleFromProject();
    rebuildList();
    selectRow(m_project.count() - 1);
    m_style.dirty = true;
    m_modified = false;
    updateGauge();
    Refresh();
    return true;
}

void TmainForm::btnOpenClick()
{
    if (!maybeSave())
        return;
    // Only one project file can be chosen; the first of the list is opened.
    const QStringList files = dialogs().openFiles(QString(), ProjectFilter, false);
    if (!files.isEmpty())
        openProjectFile(files.first());
}

void TmainForm::btnSaveClick()
{
    saveProjectFile();
}

bool TmainForm::saveProjectFile()
{
    // An empty project is refused with the same message as the wizard's steps.
    if (m_project.isEmpty()) {
        dialogs().message(WizardRules::emptyListMessage());
        return false;
    }
    QString file = dialogs().saveFile(QString(), ProjectFilter, m_projectFile);
    if (file.isEmpty())
        return false;
    // A name without a suffix gets ".lvp": "trip" becomes "trip.lvp", while "trip.old" is kept as
    // it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".lvp");
    // The header, footer and background are copied from the style into the project so that the
    // file holds them.
    projectFromStyle();
    // The warning does not stop the save.
    if (file.startsWith(QLatin1String("a:"), Qt::CaseInsensitive))
        dialogs().message(QStringLiteral("Drive A indicates a floppy drive - please a new empty disk"));
    QString message;
    bool saved = false;
    {
        BusyCursor busy;
        saved = m_project.save(QFileInfo(file).absoluteFilePath(), &message);
    }
    // The message from save is shown whether the save worked or not; the project's file and its
    // unmodified state change only on success.
    dialogs().message(message);
    if (saved) {
        m_modified = false;
        m_projectFile = QFileInfo(file).absoluteFilePath();
    }
    return saved;
}

bool TmainForm::maybeSave()
{
    // An empty list has nothing worth keeping (and cannot be saved).
    if (!m_modified || m_project.isEmpty())
        return true;
    // The question names the project file when there is one; the result of saveChangesFirst
    // decides whether the caller goes on.
    const QString name =
        m_projectFile.isEmpty() ? QStringLiteral("this DVD project") : QFileInfo(m_projectFile).fileName();
    return saveChangesFirst(name, [this] { return saveProjectFile(); });
}

void TmainForm::btnDvdTypeClick()
{
    // The dialog starts from the project's standard and aspect, the stored quality and subtitles
    // setting, and the window's disc size and interval.
    TdvdtypeForm dialog(m_project.standard(), m_project.aspectCode(), DvdConversionJob::storedQuality(),
                        this);
    dialog.setDiscSize(m_discSize);
    dialog.setChapterMinutes(m_chapterMinutes);
    dialog.setShowSubtitles(DvdBuild::storedShowSubtitles());
    if (runDialog(dialog) == QDialog::Accepted) {
        // Quality and subtitles are stored on their own, outside the settings that SaveSettings
        // writes; the preview is marked stale because the menu geometry follows the standard and
        // aspect.
        DvdBuild::storeShowSubtitles(dialog.showSubtitles());
        m_project.setStandard(dialog.standard());
        m_project.setAspectText(dialog.aspectText());
        DvdConversionJob::storeQuality(dialog.quality());
        m_discSize = dialog.discSize();
        m_chapterMinutes = dialog.chapterMinutes();
        SaveSettings();
        m_style.dirty = true;
    }
    // The panels and the gauge are updated even after Cancel.
    Refresh();
    updateGauge();
}

void TmainForm::btnHelpClick()
{
    // The HTML help ships with the program; the desktop's browser shows it.
    const QString help = AppFolders::resourcePath(QStringLiteral("help/lumevora.html"));
    if (!QFileInfo::exists(help) || !QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        dialogs().message(QStringLiteral("The help could not be opened: ") + QDir::toNativeSeparators(help));
}

void TmainForm::btnAboutClick()
{
    dialogs().message(QStringLiteral("Lumevora\nMakes a video DVD with menus from your videos."),
                      QStringLiteral("About"));
}

// --- menu style ---------------------------------------------------------------

void TmainForm::styleFromProject()
{
    // An empty background in the project means the default background.
    m_style.headerText = m_project.header();
    m_style.footerText = m_project.footer();
    m_style.background =
        m_project.background().isEmpty() ? MenuStyle::defaultBackground() : m_project.background();
}

void TmainForm::projectFromStyle()
{
    m_project.setHeader(m_style.headerText);
    m_project.setFooter(m_style.footerText);
    m_project.setBackground(m_style.background);
}

void TmainForm::regeneratePreview()
{
    // The preview is redrawn only when something marked it stale, since drawing it writes and
    // reads back a file.
    if (!m_style.dirty)
        return;
    BusyCursor busy;
    QStringList thumbnails;
    for (const DvdVideoEntry &e : m_project.entries())
        thumbnails << e.thumbnailFile;
    // A background file that has gone missing is replaced by the default in the style itself.
    if (!QFileInfo::exists(m_style.background))
        m_style.background = MenuStyle::defaultBackground();
    const QString file = MenuPages::previewFile();
    // Aspect code 3 means wide (16:9).
    const bool wide = m_project.aspectCode() == 3;
    MenuPages::regeneratePreview(m_style, thumbnails, m_project.shownTitles(),
                                 MenuGeometry::standardFromText(m_project.standard()), file, wide);
    m_style.dirty = false;
    QImageReader reader(file);
    const QImage picture = reader.read();
    // Shown in the television's shape, not the frame's pixels.
    ui->menuPreview->setPixmap(
        QPixmap::fromImage(picture.scaled(MenuPages::displaySize(ui->menuPreview->minimumSize(), wide),
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TmainForm::btnLayoutClick()
{
    // Play All and scene menus are saved to the settings at once, not to the project, so the
    // project is not marked modified; the gauge is replanned because the menus take room on the
    // disc.
    TlayoutForm dialog(m_style, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    m_style = dialog.style();
    m_settings->setValue(QLatin1String(MenuSettings::PlayAll), m_style.playAll ? 1 : 0);
    m_settings->setValue(QLatin1String(MenuSettings::SceneMenus), m_style.sceneMenus ? 1 : 0);
    m_settings->sync();
    updateGauge();
    regeneratePreview();
}

void TmainForm::btnBackgroundClick()
{
    // The background is copied into the project and marks it modified.
    TbackgroundForm dialog(m_style, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    m_style = dialog.style();
    projectFromStyle();
    m_modified = true;
    regeneratePreview();
}

void TmainForm::btnTextClick()
{
    // The header and footer texts are copied into the project and mark it modified.
    TfontForm dialog(m_style, this);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    m_style = dialog.style();
    projectFromStyle();
    m_modified = true;
    regeneratePreview();
}

void TmainForm::btnArrowClick()
{
    // The arrows only change the style; the project is not marked modified and nothing is copied
    // into it.
    TarrowForm dialog(m_style, QString(), this);
    if (runDialog(dialog) == QDialog::Accepted)
        m_style = dialog.style(); // arrows are not in the preview
}

void TmainForm::labelDemoClick()
{
    // The chart shows the current output folder; the dialog's result is not used.
    TdemoForm dialog(m_dvdFolder, this);
    runDialog(dialog);
}

// --- wizard ----------------------------------------------------------------------

void TmainForm::applyButtons(const WizardButtons &b)
{
    // The buttons are kept because the next WizardRules step starts from the current set.
    m_buttons = b;
    ui->btnNew->setVisible(b.newShown);
    ui->btnOpen->setVisible(b.openShown);
    ui->btnSave->setVisible(b.saveShown);
    ui->btnDvdType->setVisible(b.typeShown);
    ui->btnPrevious->setVisible(b.previousShown);
    ui->btnPrevious->setText(b.previousCaption);
    ui->btnNext->setVisible(b.nextShown);
    ui->btnBuild->setVisible(b.buildShown);
    ui->btnFinish->setVisible(b.finishShown);
}

void TmainForm::setPage(int page)
{
    // The flag makes PageControl1Changing ignore the change that setCurrentIndex itself signals.
    m_page = page;
    m_pageChange = true;
    ui->PageControl1->setCurrentIndex(page);
    m_pageChange = false;
}

void TmainForm::PageControl1Changing(int index)
{
    // The tab has already switched when this runs, so setPage first turns it back before walking
    // there step by step.
    if (m_pageChange || index == m_page)
        return;
    // A step's tab walks there as the wizard buttons would, as far as they
    // allow (each step's checks included); Step 4 only after a build.
    const int target = index;
    setPage(m_page);
    // From page 0 to tab 3, for example: Next to 1, Next to 2, and then to 3 only when a build
    // exists. The walk stops when a step refuses, such as an empty list.
    while (m_page < target) {
        const int before = m_page;
        if (m_page == 2) {
            if (!m_built)
                break;
            setPage(WizardRules::nextPage(m_page));
            applyButtons(WizardRules::afterNext(before, m_buttons));
        } else {
            btnNextClick();
        }
        if (m_page == before)
            break;
    }
    while (m_page > target)
        btnPreviousClick();
}

bool TmainForm::removeMissingFiles()
{
    // The missing videos are collected with their indices in ascending order.
    QList<QPair<QString, int>> missing;
    for (int i = 0; i < m_project.count(); ++i)
        if (!QFileInfo::exists(m_project.videoFile(i)))
            missing.append({m_project.videoFile(i), i});
    if (missing.isEmpty())
        return false;
    {
        TmissingForm dialog(missing, this);
        runDialog(dialog);
    }
    // However the window closed, the listed entries go, highest position first.
    for (auto it = missing.crbegin(); it != missing.crend(); ++it) {
        m_project.remove(it->second);
        delete ui->ImageEnMView2->takeItem(it->second);
    }
    // true tells the caller that the list changed and may now be empty.
    selectRow(m_project.count() - 1);
    listChanged();
    return true;
}

void TmainForm::btnNextClick()
{
    // While videos are still being added, Next is refused silently; an empty list gets the
    // message.
    if (m_project.isEmpty() || isAdding()) {
        if (m_project.isEmpty())
            dialogs().message(WizardRules::emptyListMessage());
        return;
    }
    // Leaving the video list drops missing files first, which can leave nothing to continue with.
    if (m_page == 0) {
        removeMissingFiles();
        if (m_project.isEmpty()) {
            dialogs().message(WizardRules::emptyListMessage());
            return;
        }
    }
    const int left = m_page;
    setPage(WizardRules::nextPage(m_page));
    applyButtons(WizardRules::afterNext(left, m_buttons));
    // Leaving page 0 redraws the preview, because titles and thumbnails may have changed.
    if (left == 0) {
        m_style.dirty = true;
        regeneratePreview();
    }
}

void TmainForm::btnPreviousClick()
{
    const int left = m_page;
    setPage(WizardRules::previousPage(m_page));
    applyButtons(WizardRules::afterPrevious(left, m_buttons));
}

void TmainForm::btnFinishClick()
{
    setPage(0);
    applyButtons(WizardRules::afterFinish(m_buttons));
}

void TmainForm::RadioBurnClick()
{
    // "N" means the burner has never run; the choice falls back to waiting, and the volume panel
    // follows the radio that ends up checked.
    if (m_burnerUsed == QLatin1String("N")) {
        dialogs().message(
            QStringLiteral("To select \"Burn DVD immediately when DVD authoring completed\", you have "
                           "to run DVD burner once!"));
        ui->RadioWait->setChecked(true);
    }
    ui->panelVolume->setVisible(ui->RadioBurn->isChecked());
}

void TmainForm::btnBuildClick()
{
    // The output folder is empty when the data folders could not be made at start-up.
    if (m_dvdFolder.trimmed().isEmpty()) {
        dialogs().message(QStringLiteral("You should choose the output directory."));
        return;
    }
    if (m_project.isEmpty()) {
        dialogs().message(WizardRules::emptyListMessage());
        return;
    }
    // A video deleted since the list was made would only fail the build later.
    if (removeMissingFiles() && m_project.isEmpty()) {
        dialogs().message(WizardRules::emptyListMessage());
        return;
    }
    // The gauge's plan, from what adding the videos found out: a disc that
    // cannot hold the titles is refused before the work window opens.
    m_project.recomputeTotal();
    const DiscPlan::Plan plan = DiscPlan::make(
        CapacityGauge::titles(m_project, [this](const QString &video) { return discLoad(video); }),
        m_discSize == 9 ? DiscPlan::Disc::Dvd9 : DiscPlan::Disc::Dvd5, DvdConversionJob::storedQuality(),
        menuLoadOf(m_style, m_chapterMinutes));
    // The refusal text comes from the plan itself.
    if (!plan.fits) {
        dialogs().message(plan.refusal);
        return;
    }
    projectFromStyle();
    DvdBuild::Options options;
    // The data folder passed to the build ends with a slash.
    options.dataFolder = m_dataFolder + QStringLiteral("/lumevora/");
    options.conversion.videos = m_project.videoFiles();
    options.conversion.ntsc = m_project.isNtsc();
    // Aspect code 2 is converted as 4:3; every other code as 16:9.
    options.conversion.aspectText =
        m_project.aspectCode() == 2 ? QStringLiteral("4:3") : QStringLiteral("16:9");
    options.conversion.quality = DvdConversionJob::storedQuality();
    options.conversion.disc = m_discSize == 9 ? DiscPlan::Disc::Dvd9 : DiscPlan::Disc::Dvd5;
    options.chapterMinutes = m_chapterMinutes;
    options.showSubtitles = DvdBuild::storedShowSubtitles();
    MenuBuilder::Input &menus = options.menus;
    for (const DvdVideoEntry &e : m_project.entries())
        menus.thumbnails << e.thumbnailFile;
    menus.titles = m_project.shownTitles();
    menus.standard = MenuGeometry::standardFromText(m_project.standard());
    menus.aspectCode = m_project.aspectCode();
    menus.style = m_style;
    // A background that has gone missing is replaced by the default in the copy of the style only.
    if (!QFileInfo::exists(menus.style.background))
        menus.style.background = MenuStyle::defaultBackground();
    menus.maskFolder = AppFolders::dataSubFolder(QStringLiteral("temp"));
    // Both checks are computed before the loop; the first one that is not empty is shown, and the
    // build does not start.
    for (const QString &problem : {DvdBuild::check(options), DvdBuild::busy(options.dataFolder)}) {
        if (!problem.isEmpty()) {
            dialogs().message(problem);
            return;
        }
    }
    // m_conversionNeeded stays true only while the work window is open.
    m_conversionNeeded = true;
    m_destination = m_dvdFolder;

    bool burner = false;
    bool play = false;
    {
        // The work window lives in this block, so it is destroyed before the page changes and
        // before the burner or the player starts.
        TworkForm work(options, this);
        work.setBurnImmediately(ui->RadioBurn->isChecked());
        runDialog(work);
        burner = work.burnerRequested();
        play = work.playRequested();
    }
    m_conversionNeeded = false;
    // After the work window closes, the build counts as made; the page moves to Step 4 and Refresh
    // enables the Step 4 buttons.
    m_built = true;
    m_launchAction->setEnabled(true);
    const int left = m_page;
    setPage(WizardRules::nextPage(m_page));
    applyButtons(WizardRules::afterNext(left, m_buttons));
    Refresh();
    // The burner opens from the queued timer once this handler has returned; without a burner
    // request, a play request opens the disc folder in the player.
    if (burner)
        m_burnerTimer->start();
    else if (play)
        playDisc(m_dvdFolder);
}
