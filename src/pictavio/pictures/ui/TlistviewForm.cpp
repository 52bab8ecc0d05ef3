#include "pictavio/pictures/ui/TlistviewForm.h"

#include <QCloseEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

#include "common/imaging/PictureInfo.h"
#include "common/platform/DialogService.h"
#include "pictavio/pictures/ui/ThumbnailLoader.h"
#include "pictavio/pictures/ui/ThumbnailView.h"
#include "pictavio/transitions/TransitionIcons.h"
#include "ui_TlistviewForm.h"

namespace {

constexpr int CellWidth = TlistviewForm::ThumbWidth + 10;
constexpr int CellHeight = TlistviewForm::ThumbHeight + 28;

/** Paints one cell: thumbnail, navy border, transition icon and label. */
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    ThumbnailDelegate(const Slideshow &show, ThumbnailLoader &loader, QObject *parent)
        : QStyledItemDelegate(parent), m_show(show), m_loader(loader), m_icons(transitionIcons())
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {CellWidth, CellHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int i = index.row();
        const PictureList &pictures = m_show.pictures;
        if (i < 0 || i >= pictures.count())
            return;
        painter->save();
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(cell, option.palette.base());
        const QRect thumbBox(cell.left() + 5, cell.top() + 3, TlistviewForm::ThumbWidth,
                             TlistviewForm::ThumbHeight);
        const QImage thumb = m_loader.thumbnail(pictures.files().at(i));
        if (!thumb.isNull()) {
            const QSize size = thumb.size().scaled(thumbBox.size(), Qt::KeepAspectRatio);
            const QRect target(thumbBox.center().x() - size.width() / 2 + 1,
                               thumbBox.center().y() - size.height() / 2 + 1, size.width(), size.height());
            painter->drawImage(target, thumb);
        }
        painter->setPen(QColor(Qt::darkBlue));
        painter->drawRect(thumbBox.adjusted(0, 0, -1, -1));

        const int effect = pictures.effectNumber(i).value_or(0);
        if (effect >= 0 && effect < m_icons.size())
            painter->drawImage(QRect(cell.left(), cell.top(), 16, 16), m_icons.at(effect));

        const QRect labelBox(cell.left() + 2, thumbBox.bottom() + 3, cell.width() - 4, 18);
        painter->fillRect(labelBox, QColor(0xD0, 0xEF, 0xEF));
        painter->setPen(Qt::black);
        QFont font = painter->font();
        font.setPixelSize(10);
        painter->setFont(font);
        // An unreadable caption keeps the label it had.
        const QString label = pictures.label(i).value_or(m_lastLabels.value(i));
        m_lastLabels[i] = label;
        painter->drawText(labelBox.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
        if (selected) {
            painter->setPen(QPen(option.palette.highlight().color(), 1));
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    const Slideshow &m_show;
    ThumbnailLoader &m_loader;
    QList<QImage> m_icons;
    mutable QHash<int, QString> m_lastLabels;
};

} // namespace

// ---- ThumbnailView ---------------------------------------------------------

ThumbnailView::ThumbnailView(QWidget *parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSpacing(3);
    setGridSize({CellWidth + 6, CellHeight + 6});
    setAcceptDrops(true);
    setDragEnabled(false); // a move starts with a double click only
    setDropIndicatorShown(false);
}

QString ThumbnailView::moveMimeType()
{
    return QStringLiteral("application/x-pictavio-picture");
}

void ThumbnailView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(moveMimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ThumbnailView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(moveMimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ThumbnailView::dropEvent(QDropEvent *event)
{
    if (event->source() != this || !event->mimeData()->hasFormat(moveMimeType())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (onDrop)
        onDrop(event->position().toPoint());
}

void ThumbnailView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (itemAt(event->position().toPoint()) && onDoubleClick)
        onDoubleClick();
}

// ---- TlistviewForm ---------------------------------------------------------

TlistviewForm::TlistviewForm(Slideshow &show, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TlistviewForm>()), m_show(show),
      m_loader(new ThumbnailLoader({ThumbWidth, ThumbHeight}, this))
{
    ui->setupUi(this);
    ThumbnailView *view = ui->ImageEnMView1;
    view->setItemDelegate(new ThumbnailDelegate(m_show, *m_loader, view));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        if (m_menu)
            m_menu->popup(view->viewport()->mapToGlobal(pos));
    });
    connect(view, &QListWidget::currentRowChanged, this, &TlistviewForm::currentChanged);
    connect(m_loader, &ThumbnailLoader::loaded, view->viewport(), qOverload<>(&QWidget::update));
    view->onDrop = [this, view](const QPoint &pos) {
        const int before = view->currentRow();
        m_moved = dropAt(pos) && view->currentRow() != before;
    };
    view->onDoubleClick = [this] { startMove(); };
}

TlistviewForm::~TlistviewForm() = default;

ThumbnailView *TlistviewForm::view() const
{
    return ui->ImageEnMView1;
}

void TlistviewForm::reload()
{
    m_updating = true;
    ThumbnailView *view = ui->ImageEnMView1;
    const int count = m_show.pictures.count();
    // Cells carry no data of their own: the delegate reads the picture list.
    while (view->count() > count)
        delete view->takeItem(view->count() - 1);
    while (view->count() < count)
        view->addItem(new QListWidgetItem());
    if (m_current >= count)
        m_current = -1;
    m_updating = false;
    view->viewport()->update();
}

void TlistviewForm::refreshFiles()
{
    PictureList &pictures = m_show.pictures;
    for (int i = 0; i < pictures.count(); ++i) {
        const QString &file = pictures.files().at(i);
        m_loader->forget(file);
        const PictureInfo info = PictureFile::readInfo(file);
        if (info.valid())
            pictures.setInfo(i, PictureList::infoText(info));
    }
    reload();
}

void TlistviewForm::repaintThumbnails()
{
    ui->ImageEnMView1->viewport()->update();
}

QList<int> TlistviewForm::selectedPictures() const
{
    QList<int> rows;
    const QModelIndexList selected = ui->ImageEnMView1->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TlistviewForm::selectPicture(int index)
{
    ThumbnailView *view = ui->ImageEnMView1;
    if (index < 0 || index >= view->count())
        return;
    view->clearSelection();
    if (view->currentRow() == index)
        currentChanged(index);
    view->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TlistviewForm::selectQuietly(int index)
{
    ThumbnailView *view = ui->ImageEnMView1;
    m_updating = true;
    view->clearSelection();
    if (index >= 0 && index < view->count()) {
        view->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        m_current = index;
    } else {
        m_current = -1;
    }
    m_updating = false;
}

void TlistviewForm::selectAll()
{
    ui->ImageEnMView1->selectAll();
}

void TlistviewForm::unselectAll()
{
    ui->ImageEnMView1->clearSelection();
}

void TlistviewForm::currentChanged(int row)
{
    if (m_updating || row < 0 || row >= m_show.pictures.count())
        return;
    m_current = row;
    emit pictureSelected(row);
}

QRect TlistviewForm::cellRect(int index) const
{
    ThumbnailView *view = ui->ImageEnMView1;
    return view->visualItemRect(view->item(index));
}

bool TlistviewForm::dropAt(const QPoint &pos)
{
    ThumbnailView *view = ui->ImageEnMView1;
    const int count = m_show.pictures.count();
    const int from = view->currentRow();
    if (count == 0 || from < 0 || from >= count)
        return false;
    // The cell under the point, or the nearest one in a gap between cells;
    // a point after the last cell (in reading order) moves nothing.
    int target = -1;
    qint64 best = -1;
    for (int i = 0; i < count; ++i) {
        const QRect cell = cellRect(i);
        if (cell.contains(pos)) {
            target = i;
            break;
        }
        const QPoint d = cell.center() - pos;
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (best < 0 || distance < best) {
            best = distance;
            target = i;
        }
    }
    const QRect last = cellRect(count - 1);
    if (pos.y() > last.bottom() || (pos.y() >= last.top() && pos.x() > last.right()))
        return false;
    if (target < 0)
        return false;
    m_show.pictures.move(from, target);
    m_show.modified = true;
    reload();
    selectQuietly(target);
    repaintThumbnails();
    emit modified();
    return true;
}

void TlistviewForm::startMove()
{
    ThumbnailView *view = ui->ImageEnMView1;
    const int from = view->currentRow();
    if (from < 0)
        return;
    auto *data = new QMimeData; // owned by the drag
    data->setData(ThumbnailView::moveMimeType(), QByteArray::number(from));
    auto *drag = new QDrag(view); // deleted by Qt when the drag ends
    drag->setMimeData(data);
    const QImage thumb = m_loader->thumbnail(m_show.pictures.files().value(from));
    if (!thumb.isNull())
        drag->setPixmap(QPixmap::fromImage(thumb.scaled(64, 48, Qt::KeepAspectRatio)));
    m_moved = false;
    drag->exec(Qt::MoveAction);
    // Released where it started: the double click was meant for the caption.
    if (!m_moved)
        emit editCaptionRequested(from);
}

void TlistviewForm::closeEvent(QCloseEvent *event)
{
    dialogs().message(QStringLiteral("Can not close this window"));
    event->ignore();
}
