/*
 * The main window of the slideshow editor holds the show being edited and hosts the picture list,
 * the effect tree and the picture panel beside an audio list. It routes menu, toolbar and context
 * menu commands to edits of the show, to reading and writing project files, to preview, to
 * conversion and to the hand-over to the authoring program. Dialogs run through runDialog and the
 * external program through startProgram, so unattended runs can replace both. A conversion runs as
 * a job while the window keeps handling events; while it exists, project and conversion commands
 * are disabled and closing waits for it.
 */
#include "pictavio/mainwindow/TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include "common/platform/AppFolders.h"
#include "common/platform/DialogService.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/TimeText.h"
#include "common/widgets/OutlinedIcon.h"
#include "pictavio/mainwindow/AudioPlayer.h"
#include "pictavio/mainwindow/LanguageFile.h"
#include "pictavio/mainwindow/TAboutForm.h"
#include "pictavio/mainwindow/TImage2Form.h"
#include "pictavio/mainwindow/Ttransitionform.h"
#include "pictavio/pictures/ui/TlistviewForm.h"
#include "pictavio/pictures/ui/TtexteditForm.h"
#include "pictavio/project/ProjectReader.h"
#include "pictavio/project/ProjectWriter.h"
#include "pictavio/project/SlideshowEdits.h"
#include "pictavio/render/ui/TForm4.h"
#include "pictavio/render/ui/TForm5.h"
#include "pictavio/render/ui/TcolordepthForm.h"
#include "pictavio/render/ui/Tfirstframeform.h"
#include "pictavio/render/ui/Toption_form.h"
#include "pictavio/render/ui/TprocessForm.h"
#include "pictavio/render/ui/TresizeForm.h"
#include "ui_TForm1.h"

namespace {
// Page indexes of the tab widget; shared commands use them to pick which list they act on.
constexpr int ImageTab = 0;
constexpr int AudioTab = 1;

/** The audio list's cells with a line below and to the right, in the
 *  palette's own mid tone so that they show on light and dark palettes. */
class GridLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The normal cell is drawn first and the lines over it; save and restore keep the pen
        // change from reaching later painting.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        const QRect r = option.rect;
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }
};
} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    // Defaults for the two hooks; the unattended run replaces runDialog.
    runDialog = [](QDialog &dialog) { return dialog.exec(); };
    startProgram = [](const QString &program, const QStringList &arguments) {
        // The other program's failure to start is its own to report.
        QProcess::startDetached(program, arguments);
    };

    // The docked windows share the picture panel of the Image tab.
    m_list = new TlistviewForm(m_show, ui->Panel1);
    // The effect tree and the picture panel are both given the show and the picture list, so the
    // three panes work on the same data.
    m_effects = new Ttransitionform(m_show, m_list, ui->Panel1);
    m_panel = new TImage2Form(m_show, m_list, ui->Panel1);
    // The panel asks for the crossfade length each time it needs it, so later changes to the
    // conversion settings reach it without another call.
    m_panel->crossfadeSeconds = [this] { return m_conversion.crossfadeSeconds; };
    // Each pane carries its title above it, as a docked window would.
    auto titled = [this](QWidget *pane, const QString &title) {
        auto *box = new QWidget(ui->Panel1); // owned by the splitter
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto *label = new QLabel(title, box);
        label->setObjectName(QStringLiteral("paneTitle"));
        label->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
        layout->addWidget(label);
        // Reparenting moves the pane into the titled box before it is added to the box's layout.
        pane->setParent(box);
        layout->addWidget(pane, 1);
        return box;
    };
    ui->Panel1->addWidget(titled(m_effects, QStringLiteral("Transition Effects")));
    ui->Panel1->addWidget(titled(m_list, QStringLiteral("List of Pictures")));
    ui->Panel1->addWidget(titled(m_panel, QStringLiteral("Picture")));
    // With the other panes left at a stretch of 0, extra width when the splitter grows goes to the
    // picture list in the middle.
    ui->Panel1->setStretchFactor(1, 3);
    // The effect pane is as wide as its longest label, so none is cut.
    QTreeWidget *effectTree = m_effects->tree();
    int labelWidth = 0;
    // Each item needs one indentation per level, its own included, plus its text, its icon and a
    // 12-pixel margin; a leaf under a group with indentation 20, text 100 and icon 16 needs
    // 2*20+100+16+12 = 168.
    for (QTreeWidgetItemIterator it(effectTree); *it; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        labelWidth = std::max(labelWidth, (depth + 1) * effectTree->indentation() +
                                              effectTree->fontMetrics().horizontalAdvance((*it)->text(0)) +
                                              effectTree->iconSize().width() + 12);
    }
    effectTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The pane is at least 190 pixels wide; both frame sides and a scrollbar's width are added so
    // the widest label fits even when the scrollbar shows.
    const int effectWidth = std::max(190, labelWidth + effectTree->frameWidth() * 2 +
                                              effectTree->verticalScrollBar()->sizeHint().width());
    // 430 and 280 are the starting widths of the picture list and the picture panel.
    ui->Panel1->setSizes({effectWidth, 430, 280});

    // Icons on the main toolbar: the desktop theme's, or the style's own with
    // an outline that keeps them seen on a dark palette.
    const struct
    {
        QAction *action;
        const char *themeName;
        QStyle::StandardPixmap fallback;
    } icons[] = {
        {ui->tbNew, "document-new", QStyle::SP_FileIcon},
        {ui->tbOpen, "document-open", QStyle::SP_DialogOpenButton},
        {ui->tbSave, "document-save", QStyle::SP_DialogSaveButton},
        {ui->tbConvert, "system-run", QStyle::SP_DialogApplyButton},
        {ui->tbPreview, "media-playback-start", QStyle::SP_MediaPlay},
        {ui->tbAuthoring, "media-optical", QStyle::SP_DriveDVDIcon},
        {ui->tbCreate, "folder-new", QStyle::SP_FileDialogNewFolder},
        {ui->tbStop, "media-playback-stop", QStyle::SP_MediaStop},
        {ui->tbPlay, "audio-volume-high", QStyle::SP_MediaVolume},
    };
    for (const auto &i : icons)
        i.action->setIcon(OutlinedIcon::themed(this, QLatin1String(i.themeName), i.fallback));
    m_process = new TprocessForm(this);
    // The Qt::Window flag makes the progress window a separate top-level window although this
    // window is its parent.
    m_process->setWindowFlag(Qt::Window);
    m_player = new AudioPlayer(this);

    // Settings: a missing or empty value is written with its default.
    SettingsStore store;
    QString settingsError;
    // load() can report a problem in settingsError while still returning values; sync() stores the
    // filled-in defaults right away.
    m_stored = PictavioSettings::load(store, &settingsError);
    store.sync();
    if (!settingsError.isEmpty())
        dialogs().message(settingsError);
    m_largePictureCheck = m_stored.largePictureCheck;
    m_conversion.kind = m_stored.outputKind;
    // Only output kinds up to 6 are also taken as the disc kind; higher kinds leave discKind as it
    // was.
    if (m_stored.outputKind <= 6)
        m_conversion.discKind = m_stored.outputKind;
    m_panel->setTimes(m_conversion.defaultTransitionSeconds, m_conversion.defaultIntervalSeconds);

    // The Tool and Language menus are hidden from the menu bar.
    ui->menuTool->menuAction()->setVisible(false);
    ui->menuLanguage->menuAction()->setVisible(false);
    ui->ListView1->setColumnWidth(0, 250);
    ui->ListView1->setColumnWidth(1, 100);
    // Grid lines by a delegate: an item style sheet drew the selected row's
    // text in the highlight colour on no highlight, so it could not be read.
    ui->ListView1->setItemDelegate(new GridLineDelegate(ui->ListView1));
    buildStatusBar();
    buildContextMenu();
    connectCommands();

    // A single delayed check, started from showEvent, so any warning appears after the window is
    // on screen.
    m_colorDepthTimer.setSingleShot(true);
    m_colorDepthTimer.setInterval(500);
    connect(&m_colorDepthTimer, &QTimer::timeout, this, &TForm1::checkColorDepth);

    resize(900, 620);
    // Centred on the primary screen's available area; with no screen the window keeps its default
    // position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Totals and title are filled in for the empty show before the window is first shown.
    updateTotals();
    updateTitle();
}

TForm1::~TForm1()
{
    // The worker reads the show, a member: it must end before the members go.
    if (m_job) {
        // The job is a child of this window and would otherwise be deleted only after the members,
        // the show among them, are gone; it is cancelled and deleted here first.
        SlideshowJob *job = m_job;
        m_job = nullptr;
        job->cancel();
        delete job;
        // The busy cursor set in startConversion is undone here, since endConversion will not run.
        QApplication::restoreOverrideCursor();
    }
    // Stops playback so no sound outlives the window.
    m_player->stop();
}

QTreeWidget *TForm1::audioList() const
{
    return ui->ListView1;
}

QTabWidget *TForm1::pages() const
{
    return ui->PageControl1;
}

QString TForm1::statusText() const
{
    return m_statusText->text();
}

QString TForm1::projectFilter()
{
    return QStringLiteral("Photo Slide Show Project (*.psp)");
}

QString TForm1::pictureFilter()
{
    const QString pictures =
        QStringLiteral("*.jpg *.jpeg *.gif *.bmp *.pcx *.png *.tif *.tiff *.webp *.heic *.heif "
                       "*.JPG *.JPEG *.GIF *.BMP *.PCX *.PNG *.TIF *.TIFF *.WEBP *.HEIC *.HEIF");
    // Video files play as clips among the pictures.
    const QString videos =
        QStringLiteral("*.mp4 *.m4v *.mov *.avi *.mkv *.webm *.mpg *.mpeg *.mts *.m2ts *.3gp *.wmv "
                       "*.MP4 *.M4V *.MOV *.AVI *.MKV *.WEBM *.MPG *.MPEG *.MTS *.M2TS *.3GP *.WMV");
    // Three filter entries: pictures and videos together, pictures alone, videos alone; each
    // pattern is listed in lower and upper case.
    return QStringLiteral("Pictures and video clips (") + pictures + QLatin1Char(' ') + videos +
           QStringLiteral(");;Image Files(*.jpg,*.jpeg,*.gif,*.bmp,*.pcx,*.png,*.tiff,*.webp,*.heic) (") +
           pictures + QStringLiteral(");;Video clips (") + videos + QLatin1Char(')');
}

QString TForm1::audioFilter()
{
    return QStringLiteral(
        "Music (*.mp3 *.wav *.m4a *.aac *.flac *.ogg *.opus "
        "*.MP3 *.WAV *.M4A *.AAC *.FLAC *.OGG *.OPUS);;*.mp3 (*.mp3 *.MP3);;*.wav (*.wav *.WAV)");
}

QString TForm1::noSoundPath()
{
    return AppFolders::resourcePath(QStringLiteral("nosound.mp3"));
}

// An emptied hook falls back to running the dialog modally.
int TForm1::exec(QDialog &dialog)
{
    return runDialog ? runDialog(dialog) : dialog.exec();
}

bool TForm1::imageTab() const
{
    return ui->PageControl1->currentIndex() == ImageTab;
}

// The status bar holds the status text, a progress bar hidden until a conversion starts, and an
// empty label at the end.
void TForm1::buildStatusBar()
{
    m_statusText = new QLabel(ui->StatusBar1);
    m_statusText->setMinimumWidth(250);
    m_statusProgress = new QProgressBar(ui->StatusBar1);
    m_statusProgress->setRange(0, 100);
    m_statusProgress->setTextVisible(false);
    m_statusProgress->setFixedWidth(296);
    m_statusProgress->setVisible(false);
    auto *last = new QLabel(ui->StatusBar1);
    last->setMinimumWidth(50);
    ui->StatusBar1->addWidget(m_statusText);
    ui->StatusBar1->addWidget(m_statusProgress);
    ui->StatusBar1->addWidget(last);
}

void TForm1::buildContextMenu()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    // Each entry gets an object name, so a language file can replace its caption by that name.
    auto add = [this](const char *name, const QString &text, auto slot) {
        QAction *action = m_popup->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("Add1", QStringLiteral("&Add"), &TForm1::addItems);
    add("Remove1", QStringLiteral("&Remove"), &TForm1::removeItems);
    add("Clear1", QStringLiteral("&Clear"), &TForm1::clearItems);
    m_popup->addSeparator();
    add("SelectAll1", QStringLiteral("&Select All"), &TForm1::selectAllItems);
    add("UnselectAll1", QStringLiteral("&Unselect All"), &TForm1::unselectAllItems);
    m_popup->addSeparator();
    add("NoEffect1", QStringLiteral("&No Effect"), [this] { m_effects->noEffect(); });
    add("Random1", QStringLiteral("Rand&om"), [this] { m_effects->randomEffects(); });
    add("Serial1", QStringLiteral("S&erial"), [this] { m_effects->serialEffects(); });
    m_popup->addSeparator();
    add("PictureName1", QStringLiteral("Add the p&icture name as the text"), [this] {
        m_show.pictures.setCaptionsToNames(false);
        m_list->repaintThumbnails();
    });
    add("PictureNameNoExt1", QStringLiteral("Add the picture name (no e&xtension) as the text"), [this] {
        m_show.pictures.setCaptionsToNames(true);
        m_list->repaintThumbnails();
    });
    add("ClearText1", QStringLiteral("Clear a&ll the text"), [this] {
        m_show.pictures.clearCaptions();
        m_list->repaintThumbnails();
    });
    add("EditText1", QStringLiteral("Edi&t the text.."), [this] { editCaption(m_list->currentPicture()); });
    // The same menu serves the picture list; the audio list shows it at the cursor on a right
    // click.
    m_list->setContextMenu(m_popup);
    ui->ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(ui->ListView1->viewport()->mapToGlobal(pos)); });
}

void TForm1::connectCommands()
{
    // Connects a menu action and, when given, its toolbar twin to the same slot.
    auto both = [this](QAction *a, QAction *b, void (TForm1::*slot)()) {
        connect(a, &QAction::triggered, this, slot);
        if (b)
            connect(b, &QAction::triggered, this, slot);
    };
    both(ui->actNew, ui->tbNew, &TForm1::newProject);
    both(ui->actOpen, ui->tbOpen, &TForm1::openProject);
    both(ui->actSave, ui->tbSave, &TForm1::saveProject);
    both(ui->actConvert, ui->tbConvert, &TForm1::convert);
    both(ui->actStop, ui->tbStop, &TForm1::stopConversion);
    both(ui->actPreview, ui->tbPreview, &TForm1::preview);
    both(ui->actAdd, nullptr, &TForm1::addItems);
    both(ui->actRemove, nullptr, &TForm1::removeItems);
    both(ui->actClear, nullptr, &TForm1::clearItems);
    both(ui->actSelectAll, nullptr, &TForm1::selectAllItems);
    both(ui->actUnselectAll, nullptr, &TForm1::unselectAllItems);
    both(ui->actContent, nullptr, &TForm1::helpContent);
    both(ui->actAbout, nullptr, &TForm1::about);
    both(ui->actDvdAuthoring, ui->tbAuthoring, &TForm1::authoring);
    connect(ui->actExit, &QAction::triggered, this, &QWidget::close);
    ui->actNew->setShortcut(QKeySequence::New);
    ui->actOpen->setShortcut(QKeySequence::Open);
    ui->actSave->setShortcut(QKeySequence::Save);
    ui->actExit->setShortcut(QKeySequence::Quit);
    // Applies the English.ini that lies next to the program.
    connect(ui->actEnglish, &QAction::triggered, this, [this] { applyLanguage(); });
    // The options dialog works on its own copy; the settings are taken over only when it is
    // accepted.
    connect(ui->actOption, &QAction::triggered, this, [this] {
        Toption_form dialog(m_conversion, this);
        if (exec(dialog) == QDialog::Accepted)
            m_conversion = dialog.settings();
    });
    connect(ui->actNone, &QAction::triggered, this, [this] { m_effects->noEffect(); });
    connect(ui->actRandom, &QAction::triggered, this, [this] { m_effects->randomEffects(); });
    connect(ui->actSerial, &QAction::triggered, this, [this] { m_effects->serialEffects(); });

    // The Image tab's toolbar.
    connect(ui->ToolButton5, &QToolButton::clicked, this, &TForm1::addItems);
    connect(ui->ToolButton6, &QToolButton::clicked, this, &TForm1::removeItems);
    connect(ui->ToolButton7, &QToolButton::clicked, this, &TForm1::clearItems);
    connect(ui->ToolButton8, &QToolButton::clicked, this, &TForm1::refreshPictures);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TForm1::firstFrame);
    // The Audio tab's toolbar.
    connect(ui->ToolButton9, &QToolButton::clicked, this, &TForm1::addItems);
    connect(ui->ToolButton10, &QToolButton::clicked, this, &TForm1::removeItems);
    connect(ui->ToolButton11, &QToolButton::clicked, this, &TForm1::clearItems);
    connect(ui->ToolButton12, &QToolButton::clicked, this, &TForm1::noSound);
    connect(ui->ToolButton13, &QToolButton::clicked, this, &TForm1::playSelectedTrack);
    connect(ui->ToolButton14, &QToolButton::clicked, this, &TForm1::stopTrack);

    connect(m_list, &TlistviewForm::pictureSelected, this, &TForm1::pictureSelected);
    connect(m_list, &TlistviewForm::editCaptionRequested, this, &TForm1::editCaption);
    connect(m_list, &TlistviewForm::modified, this, &TForm1::updateTotals);
    // Changed times alter the totals and the thumbnails, so both are refreshed.
    connect(m_panel, &TImage2Form::timesChanged, this, [this] {
        updateTotals();
        m_list->repaintThumbnails();
    });
    connect(m_effects, &Ttransitionform::effectsChanged, m_list, &TlistviewForm::repaintThumbnails);
    connect(m_effects, &Ttransitionform::previewRequested, m_panel, &TImage2Form::previewCurrent);
    // Cancel in the progress window cancels the job, while the Stop command goes through
    // stopConversion.
    connect(m_process, &TprocessForm::cancelRequested, this, &TForm1::cancelConversion);
}

void TForm1::updateTitle()
{
    // The mark tells that closing would ask about unsaved changes.
    setWindowTitle(QStringLiteral("Pictavio - ") + QFileInfo(m_show.fileName).fileName() +
                   (m_show.modified ? QStringLiteral(" *") : QString()));
}

// Commands that need pictures; picturesChanged enables them whenever the show has at least one
// picture.
void TForm1::setPictureCommandsEnabled(bool on)
{
    for (QAction *a : {ui->actConvert, ui->tbConvert, ui->actPreview, ui->tbPreview, ui->actPlay, ui->tbPlay})
        a->setEnabled(on);
}

// While a job runs, Stop is the only one of these that is enabled; when it ends, the reverse.
void TForm1::setConversionRunning(bool on)
{
    for (QAction *a : {ui->actNew, ui->tbNew, ui->actOpen, ui->tbOpen, ui->actSave, ui->tbSave,
                       ui->actConvert, ui->tbConvert, ui->actPreview, ui->tbPreview, ui->actPlay, ui->tbPlay})
        a->setEnabled(!on);
    ui->actStop->setEnabled(on);
    ui->tbStop->setEnabled(on);
}

void TForm1::updateTotals()
{
    updateTitle();
    // The totals are recomputed from the whole show on each call.
    m_totals = Totals::compute(m_show);
    ui->VideoBox->setText(m_totals.videoText);
    ui->AudioBox->setText(m_totals.audioText);
    ui->ProgressBar1->setValue(m_totals.videoBar);
    ui->ProgressBar2->setValue(m_totals.audioBar);
    // An empty glyph name or a missing glyph file leaves the button's icon unchanged.
    if (!m_totals.firstFrameGlyph.isEmpty()) {
        const QString glyph = AppFolders::resourcePath(m_totals.firstFrameGlyph);
        if (QFileInfo::exists(glyph))
            ui->SpeedButton1->setIcon(QIcon(glyph));
    }
}

void TForm1::rebuildAudioList()
{
    QTreeWidget *list = ui->ListView1;
    // The list is rebuilt from the show's tracks in their order, so its row numbers match indexes
    // into m_show.audio.
    list->clear();
    for (const AudioTrack &track : m_show.audio) {
        auto *row = new QTreeWidgetItem(list); // owned by the list
        row->setText(0, track.fileName);
        // A track whose length is unknown shows an empty duration.
        row->setText(1, track.seconds ? TimeText::words(*track.seconds) : QString());
    }
}

void TForm1::picturesChanged()
{
    m_list->reload();
    setPictureCommandsEnabled(!m_show.pictures.isEmpty());
    updateTotals();
}

void TForm1::pictureSelected(int index)
{
    // The preview flag is off while the effect tree takes on the picture's effect, or -1 when it
    // has none, and back on before the one explicit preview at the end.
    m_effects->setPreviewFlag(false);
    m_effects->mirrorPicture(m_show.pictures.effectNumber(index).value_or(-1));
    m_panel->showPicture(index);
    m_effects->setPreviewFlag(true);
    m_panel->previewCurrent();
}

// ---- project files --------------------------------------------------------

void TForm1::newProject()
{
    // Cancelling at the save question, or a failed save, keeps the current show.
    if (!maybeSave())
        return;
    m_show.modified = false;
    // The new show is named "untitled.psp" and is not modified, so it can be closed without a
    // question.
    m_show.fileName = QStringLiteral("untitled.psp");
    m_show.pictures.clear();
    m_show.audio.clear();
    rebuildAudioList();
    picturesChanged();
    updateTitle();
}

void TForm1::openProject()
{
    if (!maybeSave())
        return;
    // Only the first chosen file is opened; cancelling the dialog still refreshes the totals
    // below.
    const QStringList files = dialogs().openFiles(QString(), projectFilter(), false);
    if (!files.isEmpty())
        openProjectFile(files.first());
    updateTotals();
}

bool TForm1::openProjectFile(const QString &file)
{
    ProjectReader::CheckProgress check;
    TresizeForm resize(this);
    // With the large-picture check on, the reader reports its progress to the resize window;
    // position 0 opens it with the count.
    if (m_largePictureCheck)
        check = [&resize](int position, int count) {
            if (position == 0)
                resize.begin(count);
            resize.advance(position);
        };
    const ProjectReader::Result result = ProjectReader::read(file, m_show, check);
    // end() runs whether or not the check was used and whether or not the read succeeded.
    resize.end();
    if (!result.ok) {
        // An empty error text is replaced by a general message; the file name and modified mark
        // stay as they were.
        dialogs().message(result.error.isEmpty() ? QStringLiteral("The project file could not be read.")
                                                 : result.error);
        updateTotals();
        return false;
    }
    m_show.fileName = file;
    m_show.modified = false;
    rebuildAudioList();
    picturesChanged();
    if (!m_show.pictures.isEmpty()) {
        // The first picture is selected through selectQuietly, then shown and previewed directly
        // rather than through pictureSelected.
        m_list->selectQuietly(0);
        m_panel->showPicture(0);
        m_panel->previewCurrent();
    }
    updateTitle();
    return true;
}

void TForm1::saveProject()
{
    saveProjectFile();
}

bool TForm1::saveProjectFile()
{
    // The dialog always asks, starting from the current file name; cancelling returns false.
    const QString file = dialogs().saveFile(QString(), projectFilter(), m_show.fileName);
    if (file.isEmpty())
        return false;
    // A name with no extension gets ".psp": "show" becomes "show.psp", while "show.txt" is kept as
    // written.
    const QString target = QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".psp") : file;
    // The new file name is taken over even when writing fails.
    m_show.fileName = target;
    const QString error = ProjectWriter::write(m_show, target);
    if (error.isEmpty())
        m_show.modified = false;
    else
        dialogs().message(error);
    updateTitle();
    return error.isEmpty();
}

bool TForm1::maybeSave()
{
    if (!m_show.modified)
        return true;
    const QString name = QFileInfo(m_show.fileName).fileName();
    // The question names the file; choosing to save goes through saveProjectFile and its file
    // dialog.
    return saveChangesFirst(name, [this] { return saveProjectFile(); });
}

// ---- pictures and music ---------------------------------------------------

void TForm1::addItems()
{
    // Add, Remove, Clear, Select All and Unselect All act on whichever page is shown.
    if (imageTab()) {
        const QStringList files = dialogs().openFiles(QString(), pictureFilter(), true);
        if (!files.isEmpty())
            addPictureFiles(files);
    } else {
        const QStringList files = dialogs().openFiles(QString(), audioFilter(), true);
        if (!files.isEmpty())
            addAudioFiles(files);
    }
}

void TForm1::addPictureFiles(const QStringList &files)
{
    QStringList skipped;
    // Files are added one at a time so that each refused file can be named: of three files where
    // one is a text file, two are added and the message names the third.
    for (const QString &file : files)
        if (SlideshowEdits::addPictures(m_show, {file}) == 0)
            skipped.append(QFileInfo(file).fileName());
    m_list->reload();
    // The pass counts all chosen files, refused ones included.
    if (m_largePictureCheck)
        largePictureCheckFor(int(files.size()));
    picturesChanged();
    if (!skipped.isEmpty())
        dialogs().message(
            QStringLiteral("These files are neither pictures nor videos and were not added:\n") +
            skipped.join(QLatin1Char('\n')));
}

void TForm1::largePictureCheckFor(int count)
{
    // Every picture is used as it is; the pass shows its progress only.
    TresizeForm resize(this);
    resize.begin(count);
    for (int i = 0; i < count; ++i)
        resize.advance(i);
    resize.end();
}

void TForm1::addAudioFiles(const QStringList &files)
{
    SlideshowEdits::addAudio(m_show, files, noSoundPath());
    rebuildAudioList();
    updateTotals();
}

void TForm1::removeItems()
{
    if (imageTab()) {
        // removePictures gives the picture to select next, or a negative value for none.
        const int next = SlideshowEdits::removePictures(m_show, m_list->selectedPictures());
        picturesChanged();
        if (next >= 0)
            m_list->selectPicture(next);
    } else {
        const QList<QTreeWidgetItem *> selected = ui->ListView1->selectedItems();
        if (selected.isEmpty())
            return;
        // Only the first selected track is removed, even when more are selected.
        SlideshowEdits::removeAudio(m_show, ui->ListView1->indexOfTopLevelItem(selected.first()));
        rebuildAudioList();
        updateTotals();
    }
}

void TForm1::clearItems()
{
    if (imageTab()) {
        SlideshowEdits::clearPictures(m_show);
        picturesChanged();
    } else {
        SlideshowEdits::clearAudio(m_show);
        rebuildAudioList();
        updateTotals();
    }
}

void TForm1::selectAllItems()
{
    if (imageTab())
        m_list->selectAll();
    else
        ui->ListView1->selectAll();
}

void TForm1::unselectAllItems()
{
    if (imageTab())
        m_list->unselectAll();
    else
        ui->ListView1->clearSelection();
}

void TForm1::refreshPictures()
{
    m_list->refreshFiles();
}

void TForm1::noSound()
{
    SlideshowEdits::setNoSound(m_show, noSoundPath());
    rebuildAudioList();
    updateTotals();
}

void TForm1::playSelectedTrack()
{
    const QList<QTreeWidgetItem *> selected = ui->ListView1->selectedItems();
    if (selected.isEmpty()) {
        dialogs().message(QStringLiteral("You have to choose the music/sound file to play!"));
        return;
    }
    const int row = ui->ListView1->indexOfTopLevelItem(selected.first());
    // The row is checked against the show's tracks before it is used; a track that cannot be
    // played is named in a message.
    if (row >= 0 && row < m_show.audio.size() && !m_player->play(m_show.audio.at(row).fileName))
        dialogs().message(QStringLiteral("The music file could not be played:\n") +
                          m_show.audio.at(row).fileName);
}

void TForm1::stopTrack()
{
    m_player->stop();
}

void TForm1::editCaption(int index)
{
    // Out-of-range indexes, such as -1 for no current picture, do nothing.
    if (index < 0 || index >= m_show.pictures.count())
        return;
    TtexteditForm editor(this);
    editor.setRecord(m_show.pictures.captions().at(index));
    if (exec(editor) != QDialog::Accepted)
        return;
    // Accepting marks the show modified even when the text stayed the same.
    m_show.modified = true;
    m_show.pictures.setCaption(index, editor.record());
    m_list->repaintThumbnails();
}

// ---- conversion -----------------------------------------------------------

void TForm1::convert()
{
    // The menu command gives no follow-up.
    convertShow({});
}

void TForm1::convertShow(std::function<void(bool completed)> then)
{
    // Each early return reports "not completed" to the follow-up, so authoring() learns that
    // nothing was converted.
    const auto notRun = [&then] {
        if (then)
            then(false);
    };
    // A second conversion is refused while one runs.
    if (m_job)
        return notRun();
    if (m_show.modified) {
        // A modified show is offered for saving first; cancelling the dialog still goes on with
        // the conversion, and a failed write only shows its error.
        const QString file = dialogs().saveFile(QStringLiteral("Save your photo slide show project"),
                                                projectFilter(), m_show.fileName);
        if (!file.isEmpty()) {
            m_show.fileName = file;
            const QString error = ProjectWriter::write(m_show, file);
            if (error.isEmpty())
                m_show.modified = false;
            else
                dialogs().message(error);
            updateTitle();
        }
    }
    // Conversion needs at least one audio entry; the Audio page is brought forward so one can be
    // added.
    if (m_show.audio.isEmpty()) {
        dialogs().message(ConversionJob::noAudioText());
        ui->PageControl1->setCurrentIndex(AudioTab);
        return notRun();
    }
    Toption_form dialog(m_conversion, this);
    // The options dialog gets a check that tests the chosen settings against the current show.
    dialog.outputCheck = [this](const ConversionSettings &settings) {
        return ConversionJob::checkShow(m_show, settings);
    };
    if (exec(dialog) != QDialog::Accepted)
        return notRun();
    m_conversion = dialog.settings();
    // then is moved into the job's callback, which reports completion only for a Completed
    // outcome.
    startConversion(m_conversion, [then = std::move(then)](const ConversionJob::Result &result) {
        if (then)
            then(result.outcome == ConversionJob::Outcome::Completed);
    });
}

void TForm1::startConversion(const ConversionSettings &settings,
                             std::function<void(const ConversionJob::Result &)> then)
{
    // With a job already running this does nothing, and then is never called.
    if (m_job)
        return;
    const OutputKind kind = settings.outputKind();
    // The progress window is prepared with the output's width and height.
    m_process->prepare(kind.width, kind.height);
    m_statusProgress->setValue(0);
    m_statusProgress->setVisible(true);
    m_statusText->setText(QStringLiteral("Converting.."));
    setConversionRunning(true);

    // The frames are made and encoded on the job's thread; the window goes on
    // handling events and takes up the result when the job says it ended.
    auto *job = new SlideshowJob(m_show, settings, this);
    // Progress goes to the status bar and, with the remaining time, to the progress window.
    connect(job, &Job::progress, this, [this, job](int percent) {
        m_statusProgress->setValue(percent);
        m_process->setProgress(percent, job->remainingSeconds());
    });
    connect(job, &SlideshowJob::status, this, [this](const QString &text) { m_statusText->setText(text); });
    connect(job, &SlideshowJob::frameReady, this,
            [this](const QImage &frame, bool cancelEnabled) { m_process->showFrame(frame, cancelEnabled); });
    // The handler has this window as context, so it runs on the window's thread even when the job
    // emits from its own.
    connect(job, &Job::finished, this, [this, job, settings, then = std::move(then)] {
        const ConversionJob::Result result = endConversion(job, settings);
        if (then)
            then(result);
    });
    // m_job is set before the job starts, so the guards against a second run hold from the first
    // moment.
    m_job = job;
    m_process->startClock();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    job->start();
}

ConversionJob::Result TForm1::endConversion(SlideshowJob *job, const ConversionSettings &settings)
{
    // Undoes the busy cursor set in startConversion.
    QApplication::restoreOverrideCursor();
    ConversionJob::Result result = job->result();
    // A job that failed outside its conversion result still reports Failed, with the job's own
    // error text.
    if (job->outcome() == Job::Outcome::Failed && result.outcome != ConversionJob::Outcome::Failed) {
        result.outcome = ConversionJob::Outcome::Failed;
        result.message = job->errorText();
    }
    m_job = nullptr;
    // deleteLater, because this runs inside the job's own finished signal.
    job->deleteLater();
    // One file holds the whole show only without separate streams.
    if (result.outcome == ConversionJob::Outcome::Completed && !settings.separateStreams) {
        // The file and a snapshot of the project bytes are kept so renderedShow() can tell whether
        // the show changed since.
        m_renderedFile = settings.outputFile;
        m_renderedShow = ProjectWriter::bytes(m_show);
    }
    m_process->stopClock();
    m_process->hide();
    m_statusProgress->setVisible(false);
    m_statusText->clear();
    setConversionRunning(false);
    setPictureCommandsEnabled(!m_show.pictures.isEmpty());
    // A failed run says why instead of claiming success.
    dialogs().message(result.outcome == ConversionJob::Outcome::Failed ||
                              result.outcome == ConversionJob::Outcome::Cancelled
                          ? result.message
                          : ConversionJob::completedText());
    // A close asked for during the conversion is carried out now, through a fresh closeEvent.
    if (m_closeAfterConversion)
        QTimer::singleShot(0, this, &QWidget::close);
    return result;
}

void TForm1::stopConversion()
{
    // Stop and cancel both go to the job; what sets them apart lies in the job.
    if (m_job)
        m_job->stop();
}

void TForm1::cancelConversion()
{
    if (m_job)
        m_job->cancel();
}

// ---- preview and the other windows ---------------------------------------

void TForm1::preview()
{
    // Like a conversion, the preview needs at least one audio entry.
    if (m_show.audio.isEmpty()) {
        dialogs().message(ConversionJob::noAudioText());
        ui->PageControl1->setCurrentIndex(AudioTab);
        return;
    }
    {
        // The block ends the settings dialog before the show window opens.
        TForm5 ready(m_conversion, m_show, this);
        if (exec(ready) != QDialog::Accepted)
            return;
        m_conversion = ready.settings();
    }
    // The main player stops so that only the preview's music sounds.
    m_player->stop();
    // The preview has its own player on this stack; the show window starts and stops tracks
    // through the two hooks and hears each track's end through trackEnded.
    AudioPlayer music;
    TForm4 show(m_show, m_conversion.stopWhenPicturesEnd, this);
    show.playTrack = [&music](const QString &file) { music.play(file); };
    show.stopTrack = [&music] { music.stop(); };
    connect(&music, &AudioPlayer::finished, &show, &TForm4::trackEnded);
    exec(show);
    // Stops the music in case the preview closed while a track still played.
    music.stop();
}

void TForm1::firstFrame()
{
    Tfirstframeform dialog(m_show.firstFrame, this);
    if (exec(dialog) != QDialog::Accepted)
        return;
    // The show is marked modified only when the choice differs.
    if (dialog.choice() != m_show.firstFrame)
        m_show.modified = true;
    m_show.firstFrame = dialog.choice();
    // "first0.bmp" stands for no first frame and "first1.bmp" for one; a missing glyph file leaves
    // the old icon.
    const QString glyph = AppFolders::resourcePath(
        m_show.firstFrame.isEmpty() ? QStringLiteral("first0.bmp") : QStringLiteral("first1.bmp"));
    if (QFileInfo::exists(glyph))
        ui->SpeedButton1->setIcon(QIcon(glyph));
}

QString TForm1::renderedShow() const
{
    // Gives the rendered file only while it still exists and the show's project bytes equal those
    // kept at conversion time; any edit since makes the result empty.
    if (m_renderedFile.isEmpty() || !QFileInfo(m_renderedFile).isFile() ||
        ProjectWriter::bytes(m_show) != m_renderedShow)
        return QString();
    return m_renderedFile;
}

void TForm1::authoring()
{
    if (m_job)
        return;
    // A show with pictures whose current state has no rendered file is converted first, and handed
    // over only when that completes; a show without pictures is handed over with no file.
    if (!m_show.pictures.isEmpty() && renderedShow().isEmpty()) {
        convertShow([this](bool completed) {
            if (completed)
                handOverShow();
        });
        return;
    }
    handOverShow();
}

void TForm1::handOverShow()
{
    QStringList arguments;
    if (!m_show.pictures.isEmpty()) {
        // Reached when the last conversion used separate streams, which leaves no single file.
        if (renderedShow().isEmpty()) {
            dialogs().message(QStringLiteral("Lumevora takes the show as one MPEG file: convert it "
                                             "without \".mpv & .mp2\" files to hand it over."));
            return;
        }
        arguments << QFileInfo(renderedShow()).absoluteFilePath();
    }
    // The authoring program is looked for next to this program's executable.
    startProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/lumevora"), arguments);
}

void TForm1::helpContent()
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(AppFolders::resourcePath(QStringLiteral("help/index.html"))));
}

void TForm1::about()
{
    TAboutForm dialog(this);
    exec(dialog);
}

void TForm1::applyLanguage(const QString &file)
{
    // With no file given, English.ini next to the program is used; a missing file changes nothing.
    const QString path =
        file.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/English.ini") : file;
    if (!QFileInfo::exists(path))
        return;
    LanguageFile::apply(this, LanguageFile::read(path));
}

void TForm1::checkColorDepth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen, a depth of 32 is passed to needsWarning.
    const int depth = screen ? screen->depth() : 32;
    if (!TcolordepthForm::needsWarning(depth))
        return;
    TcolordepthForm dialog(depth, this);
    exec(dialog);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once after start-up, when the window is on the screen.
    if (!m_colorDepthChecked) {
        // The flag keeps later show events from repeating the check.
        m_colorDepthChecked = true;
        m_colorDepthTimer.start();
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The encoder still runs inside this window's stack: end it first.
    if (m_job) {
        // stop() lets the job end; endConversion then closes the window because of the flag.
        m_closeAfterConversion = true;
        m_job->stop();
        event->ignore();
        return;
    }
    // Unsaved changes can still cancel the close.
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    m_player->stop();
    QMainWindow::closeEvent(event);
}
