/*
 * A floating tool window that edits the playlist through a PlaylistModel and shows the disc's
 * titles and chapters in a tree. Edits go straight to TPlaylist; the playlist's changed signal
 * calls refresh, which resets the model and restores the current row. Move and delete first copy
 * the view's selection into the playlist's per-row selected flags, then call the playlist's bulk
 * operations; move also rebuilds the view's selection from those flags afterwards. Docking works
 * as in the info window, and dropped or chosen files go through addFiles, which emits filesAdded.
 */
#include "TPlaylistForm.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QTreeWidget>

#include "PlaylistModel.h"
#include "common/platform/DialogService.h"
#include "lumevora/player/Core.h"
#include "lumevora/player/plist.h"
#include "ui_TPlaylistForm.h"

TPlaylistForm::TPlaylistForm(Core *core, TPlaylist *playlist, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::TPlaylistForm>()),
      m_core(core), m_playlist(playlist), m_model(new PlaylistModel(playlist, this))
{
    ui->setupUi(this);
    ui->PlaylistBox->setModel(m_model);
    ui->PlaylistBox->setIconSize(QSize(12, 12));
    ui->BMoveUp->setProperty("tag", 1);
    ui->CShuffle->setChecked(playlist->shuffle());
    ui->CRepeat->setChecked(playlist->repeat());
    connect(ui->PlaylistBox, &QListView::doubleClicked, this, &TPlaylistForm::PlayClick);
    connect(ui->BPlayRow, &QPushButton::clicked, this, &TPlaylistForm::PlayClick);
    connect(ui->BAdd, &QPushButton::clicked, this, &TPlaylistForm::AddClick);
    connect(ui->BMoveUp, &QPushButton::clicked, this, [this] { MoveClick(-1); });
    connect(ui->BMoveDown, &QPushButton::clicked, this, [this] { MoveClick(1); });
    connect(ui->BDelete, &QPushButton::clicked, this, &TPlaylistForm::DeleteClick);
    connect(ui->BSave, &QPushButton::clicked, this, &TPlaylistForm::SaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &QWidget::hide);
    // The shuffle and repeat boxes write straight into the playlist.
    connect(ui->CShuffle, &QCheckBox::toggled, m_playlist, &TPlaylist::setShuffle);
    connect(ui->CRepeat, &QCheckBox::toggled, m_playlist, &TPlaylist::setRepeat);
    connect(m_playlist, &TPlaylist::changed, this, &TPlaylistForm::refresh);
    connect(m_core, &Core::discChanged, this, &TPlaylistForm::showDisc);
    connect(ui->DiscTitles, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        // Title items carry only the title number in UserRole; chapter items also carry the
        // chapter in UserRole+1. An item without a chapter reads 0 and plays its title.
        const int title = item->data(0, Qt::UserRole).toInt();
        const int chapter = item->data(0, Qt::UserRole + 1).toInt();
        if (chapter > 0)
            m_core->playChapter(chapter);
        else
            m_core->playTitle(title);
    });
    // Keeps the view's current row on the playing entry.
    connect(m_playlist, &TPlaylist::playingRowChanged, this,
            [this](int row) { ui->PlaylistBox->setCurrentIndex(m_model->index(row)); });
}

TPlaylistForm::~TPlaylistForm() = default;

QListView *TPlaylistForm::list() const
{
    return ui->PlaylistBox;
}

QTreeWidget *TPlaylistForm::discTitles() const
{
    return ui->DiscTitles;
}

void TPlaylistForm::showDisc()
{
    const DvdDisc &disc = m_core->disc();
    QTreeWidget *tree = ui->DiscTitles;
    tree->clear();
    // The tree is hidden when the disc has no titles.
    tree->setVisible(!disc.titles().isEmpty());
    for (const DvdTitle &title : disc.titles()) {
        auto *item = new QTreeWidgetItem(tree, {QStringLiteral("Title %1").arg(title.number),
                                                PlayerTexts::timeText(qint64(title.seconds + 0.5))});
        item->setData(0, Qt::UserRole, title.number);
        // Only the current title is bolded and expanded with its chapter rows.
        if (title.number != disc.currentTitle())
            continue;
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        // Chapters are numbered from 1 up to the count of chapter ends.
        for (int chapter = 1; chapter <= title.chapterEnds.size(); ++chapter) {
            auto *child = new QTreeWidgetItem(item, {QStringLiteral("Chapter %1").arg(chapter),
                                                     PlayerTexts::timeText(title.chapterStart(chapter))});
            child->setData(0, Qt::UserRole, title.number);
            child->setData(0, Qt::UserRole + 1, chapter);
        }
        item->setExpanded(true);
    }
    tree->resizeColumnToContents(0);
}

void TPlaylistForm::refresh()
{
    // The current row is saved because the model reset clears it. It is restored only if the row
    // still exists: row 4 after the list shrank to 3 rows stays unset.
    const QModelIndex current = ui->PlaylistBox->currentIndex();
    m_model->refresh();
    if (current.isValid() && current.row() < m_playlist->count())
        ui->PlaylistBox->setCurrentIndex(m_model->index(current.row()));
}

void TPlaylistForm::placeAt(const QPoint &topLeft)
{
    // moveEvent reads this flag, so the dock move does not undock the window.
    m_placing = true;
    move(topLeft);
    m_placing = false;
}

void TPlaylistForm::PlayClick()
{
    const QModelIndex row = ui->PlaylistBox->currentIndex();
    // Without a current row, nothing is played.
    if (!row.isValid())
        return;
    m_core->playRow(row.row());
}

void TPlaylistForm::addFiles(const QStringList &files)
{
    for (const QString &file : files)
        m_playlist->addPath(file);
    emit filesAdded();
}

void TPlaylistForm::AddClick()
{
    addFiles(dialogs().openFiles(QStringLiteral("Open"), QStringLiteral("All Files (*)"), true));
}

void TPlaylistForm::MoveClick(int direction)
{
    QItemSelectionModel *selection = ui->PlaylistBox->selectionModel();
    // The playlist's move works on its own flags, so the view's selection is copied into them
    // first.
    for (int i = 0; i < m_playlist->count(); ++i)
        m_playlist->setSelectedFlag(i, selection->isRowSelected(i, QModelIndex()));
    if (direction < 0)
        m_playlist->moveSelectedUp();
    else
        m_playlist->moveSelectedDown();
    // The view's selection is rebuilt from the flags the playlist holds after the move.
    selection->clearSelection();
    for (int i = 0; i < m_playlist->count(); ++i)
        if (m_playlist->selectedFlag(i))
            selection->select(m_model->index(i), QItemSelectionModel::Select);
}

void TPlaylistForm::DeleteClick()
{
    QItemSelectionModel *selection = ui->PlaylistBox->selectionModel();
    for (int i = 0; i < m_playlist->count(); ++i)
        m_playlist->setSelectedFlag(i, selection->isRowSelected(i, QModelIndex()));
    // deleteSelected acts on the flags set just above, not on the view.
    m_playlist->deleteSelected();
}

void TPlaylistForm::SaveClick()
{
    QString file = dialogs().saveFile(QStringLiteral("Save Playlist ..."),
                                      QStringLiteral("M3U Playlist (*.m3u);;All Files (*)"), QString());
    // A cancelled dialog returns an empty name, and nothing is written.
    if (file.isEmpty())
        return;
    // A name without a suffix gets .m3u: "list" becomes "list.m3u", while "list.txt" stays as it
    // is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".m3u");
    if (!m_playlist->save(file))
        dialogs().message(QStringLiteral("Cannot write ") + file);
}

void TPlaylistForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape ||
        (event->key() == Qt::Key_L && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TPlaylistForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Drops are accepted only while the window is shown.
    setAcceptDrops(true);
    // Re-reads the playlist on each show; visibilityChanged lets the player keep its playlist
    // button checked to match.
    refresh();
    emit visibilityChanged(true);
}

void TPlaylistForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setAcceptDrops(false);
    emit visibilityChanged(false);
}

void TPlaylistForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Only system-originated moves of a visible window undock it; placeAt's own moves are excluded
    // through m_placing.
    if (!m_placing && isVisible() && event->spontaneous())
        m_docked = false;
}

void TPlaylistForm::mouseDoubleClickEvent(QMouseEvent *)
{
    m_docked = true;
    emit dockRequested();
}

void TPlaylistForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TPlaylistForm::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    // addFiles runs even with an empty list, so filesAdded is emitted for every drop.
    addFiles(files);
    event->acceptProposedAction();
}
