/*
 * Shows the slideshow's pictures as a grid of thumbnails and turns mouse gestures on the grid into
 * picture moves and caption requests. ThumbnailView follows a press-and-drag or double-click
 * gesture itself. It reports the release point through onDrop, or a double click released in place
 * through onDoubleClick. TlistviewForm hooks both: it calls dropAt to reorder the PictureList, or
 * it emits editCaptionRequested. Cells hold no data; ThumbnailDelegate reads each row from the
 * shared Slideshow and asks ThumbnailLoader for the image, so reload must follow every change in
 * the picture count.
 */
#include "pictavio/pictures/ui/TlistviewForm.h"

#include <QCloseEvent>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QFontMetrics>
#include <QHelpEvent>

#include "common/imaging/PictureInfo.h"
#include "common/platform/DialogService.h"
#include "pictavio/pictures/ui/ThumbnailLoader.h"
#include "pictavio/pictures/ui/ThumbnailView.h"
#include "pictavio/transitions/TransitionIcons.h"
#include "ui_TlistviewForm.h"

namespace {

// Each cell is 120 by 120 pixels: the 110 by 82 thumbnail, plus a 28-pixel label and 10 pixels of
// margin.
constexpr int CellWidth = TlistviewForm::ThumbWidth + 10;
constexpr int LabelHeight = 28;
constexpr int CellHeight = TlistviewForm::ThumbHeight + LabelHeight + 10;

/** Paints one cell: thumbnail, navy border, transition icon and label. */
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    // Holds references to the show and the loader, so both must outlive the delegate; the
    // transition icons are fetched once and indexed by effect number in paint.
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
        // A row outside the picture list paints nothing, so a cell count that lags behind the list
        // does no harm.
        const PictureList &pictures = m_show.pictures;
        if (i < 0 || i >= pictures.count())
            return;
        painter->save();
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(cell, option.palette.base());
        const QRect thumbBox(cell.left() + 5, cell.top() + 3, TlistviewForm::ThumbWidth,
                             TlistviewForm::ThumbHeight);
        // A thumbnail that is not cached yet queues its load and comes back null, so the cell
        // shows only its border until loaded() updates the viewport and this runs again.
        const QImage thumb = m_loader.thumbnail(pictures.files().at(i));
        if (!thumb.isNull()) {
            // The image is scaled to fit the box and centred in it, shifted one pixel right and
            // down.
            const QSize size = thumb.size().scaled(thumbBox.size(), Qt::KeepAspectRatio);
            const QRect target(thumbBox.center().x() - size.width() / 2 + 1,
                               thumbBox.center().y() - size.height() / 2 + 1, size.width(), size.height());
            painter->drawImage(target, thumb);
        }
        painter->setPen(QColor(Qt::darkBlue));
        painter->drawRect(thumbBox.adjusted(0, 0, -1, -1));
        if (pictures.isClip(i)) {
            // A clip's length, on a dark band along the thumbnail's foot.
            const QString info = pictures.infos().value(i);
            // The length is the info text after its first space; with no space indexOf gives -1,
            // so the whole info text is shown.
            const QString length = info.mid(info.indexOf(QLatin1Char(' ')) + 1);
            QFont small = painter->font();
            small.setPixelSize(10);
            painter->setFont(small);
            const QRect band(thumbBox.left() + 1, thumbBox.bottom() - 13, thumbBox.width() - 2, 13);
            painter->fillRect(band, QColor(0, 0, 0, 160));
            painter->setPen(Qt::white);
            painter->drawText(band.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight,
                              QStringLiteral("\u25B6 ") + length);
        }

        // A picture with no effect number shows icon 0; a number outside the icon list draws no
        // icon.
        const int effect = pictures.effectNumber(i).value_or(0);
        if (effect >= 0 && effect < m_icons.size())
            painter->drawImage(QRect(cell.left(), cell.top(), 16, 16), m_icons.at(effect));

        const QRect labelBox(cell.left() + 2, thumbBox.bottom() + 3, cell.width() - 4, LabelHeight);
        painter->fillRect(labelBox, QColor(0xD0, 0xEF, 0xEF));
        painter->setPen(Qt::black);
        QFont font = painter->font();
        font.setPixelSize(10);
        painter->setFont(font);
        // The name on the first line, the times on the second, each cut to the cell.
        const QStringList lines = pictures.label(i).value_or(QString()).split(QLatin1Char('\n'));
        const QRect textBox = labelBox.adjusted(2, 1, -2, -1);
        // The text box is 26 pixels high, which gives two 13-pixel lines; a third line of the
        // label is dropped.
        const int lineHeight = textBox.height() / 2;
        const QFontMetrics metrics(font);
        for (int line = 0; line < std::min<qsizetype>(lines.size(), 2); ++line)
            painter->drawText(
                QRect(textBox.left(), textBox.top() + line * lineHeight, textBox.width(), lineHeight),
                Qt::AlignVCenter | Qt::AlignLeft,
                metrics.elidedText(lines.at(line), line == 0 ? Qt::ElideMiddle : Qt::ElideRight,
                                   textBox.width()));
        // Selection shows only as a one-pixel outline in the highlight colour, drawn last so that
        // it lies over everything else.
        if (selected) {
            painter->setPen(QPen(option.palette.highlight().color(), 1));
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Only tooltips are handled here, with text from the picture list; an empty tip hides any
        // tooltip still showing, and returning true skips the default handling.
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = m_show.pictures.toolTip(index.row());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }

private:
    const Slideshow &m_show;
    ThumbnailLoader &m_loader;
    QList<QImage> m_icons;
};

} // namespace

// ---- ThumbnailView ---------------------------------------------------------

ThumbnailView::ThumbnailView(QWidget *parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    // Static movement and disabled dragging keep QListView from moving items itself; moves go only
    // through the gesture tracking below.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSpacing(3);
    // Grid slots are 126 by 126 pixels, six more than the delegate's size hint.
    setGridSize({CellWidth + 6, CellHeight + 6});
    setAcceptDrops(true);
    setDragEnabled(false); // moves are tracked by the view itself
    setDropIndicatorShown(false);
}

QString ThumbnailView::moveMimeType()
{
    return QStringLiteral("application/x-pictavio-picture");
}

void ThumbnailView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only a drag that starts in this view and carries the move mime type is accepted; anything
    // dragged in from outside is refused.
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

void ThumbnailView::mousePressEvent(QMouseEvent *event)
{
    // The base class runs first, so the press sets the current row and the selection; dropAt later
    // moves that current row.
    QListWidget::mousePressEvent(event);
    m_pressPos = event->position().toPoint();
    // Only a left press on a thumbnail can start a move; a press on empty space leaves rubber-band
    // selection to the base class.
    m_pressedOnItem = event->button() == Qt::LeftButton && itemAt(m_pressPos) != nullptr;
    m_doubleClicked = false;
    m_moving = false;
}

void ThumbnailView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton || !itemAt(event->position().toPoint()))
        return;
    // A double click starts the move at once; the release decides what it was.
    m_pressPos = event->position().toPoint();
    m_pressedOnItem = true;
    m_doubleClicked = true;
    m_moving = true;
    viewport()->setCursor(Qt::DragMoveCursor);
}

void ThumbnailView::mouseMoveEvent(QMouseEvent *event)
{
    // Without a pressed thumbnail and a held left button, the base class handles the move.
    if (!m_pressedOnItem || !(event->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // Dragging a thumbnail moves it; it does not stretch the selection.
    if (!m_moving &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Once the pointer passes startDragDistance (Manhattan length), the gesture becomes a
        // move. The base class is not called, so the selection keeps the state it had at the
        // press.
        m_moving = true;
        viewport()->setCursor(Qt::DragMoveCursor);
    }
}

void ThumbnailView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release that ends no move is an ordinary click, handled by the base class.
    if (!m_moving || event->button() != Qt::LeftButton) {
        m_pressedOnItem = false;
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The release is compared with the press point, so a drag that returns close to its start
    // counts as no move and, without a double click, does nothing.
    const bool stayed = (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance();
    // This is copied before endMove clears the flag.
    const bool doubleClicked = m_doubleClicked;
    // State and cursor are reset before the callbacks run, so a callback that reloads the view
    // finds no move in progress.
    endMove();
    if (stayed) {
        if (doubleClicked && onDoubleClick)
            onDoubleClick();
        return;
    }
    if (onDrop)
        onDrop(pos);
}

void ThumbnailView::endMove()
{
    m_moving = false;
    m_pressedOnItem = false;
    m_doubleClicked = false;
    viewport()->unsetCursor();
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
    // Each finished thumbnail repaints the whole viewport; the delegate then finds the image in
    // the loader's cache.
    connect(m_loader, &ThumbnailLoader::loaded, view->viewport(), qOverload<>(&QWidget::update));
    view->onDrop = [this](const QPoint &pos) { dropAt(pos); };
    view->onDoubleClick = [this, view] {
        // The caption request uses the current row, which the press before the double click
        // already set.
        if (view->currentRow() >= 0)
            emit editCaptionRequested(view->currentRow());
    };
}

TlistviewForm::~TlistviewForm() = default;

ThumbnailView *TlistviewForm::view() const
{
    return ui->ImageEnMView1;
}

void TlistviewForm::reload()
{
    // m_updating keeps currentChanged from reporting the row changes that removing items causes.
    m_updating = true;
    ThumbnailView *view = ui->ImageEnMView1;
    const int count = m_show.pictures.count();
    // Cells carry no data of their own: the delegate reads the picture list.
    while (view->count() > count)
        delete view->takeItem(view->count() - 1);
    while (view->count() < count)
        view->addItem(new QListWidgetItem());
    // A current picture beyond the new count is reset to none.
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
        // Dropping the cached thumbnail makes the next paint read the file again; a file whose
        // info cannot be read keeps its old info text.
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
    // selectedIndexes comes in no set order, so the rows are sorted into show order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TlistviewForm::selectPicture(int index)
{
    ThumbnailView *view = ui->ImageEnMView1;
    if (index < 0 || index >= view->count())
        return;
    view->clearSelection();
    // setCurrentRow emits nothing when the row is already current, so that selection is reported
    // here directly.
    if (view->currentRow() == index)
        currentChanged(index);
    view->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TlistviewForm::selectQuietly(int index)
{
    ThumbnailView *view = ui->ImageEnMView1;
    // While m_updating is set, the row change from setCurrentRow goes unreported, so m_current is
    // set by hand; an index outside the view only clears the selection and sets -1.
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
    // Changes made during reload or selectQuietly are ignored, and so are rows outside the list,
    // such as -1.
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
    // The picture to move is the current row, which the press that started the gesture set.
    const int from = view->currentRow();
    if (count == 0 || from < 0 || from >= count)
        return false;
    // The cell under the point, or the nearest one in a gap between cells;
    // a point after the last cell (in reading order) moves nothing.
    int target = -1;
    // Squared distances are computed in qint64 so they cannot overflow int; a point 3 pixels right
    // of and 4 pixels below a cell's centre scores 25.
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
    // A point below the last cell, or on its row but to its right, lies after the end of the list,
    // so nothing moves even though the search found a nearest cell.
    if (pos.y() > last.bottom() || (pos.y() >= last.top() && pos.x() > last.right()))
        return false;
    if (target < 0)
        return false;
    // After the move the view is rebuilt and the target is selected quietly, so pictureSelected is
    // not emitted and modified() alone reports the change.
    m_show.pictures.move(from, target);
    m_show.modified = true;
    reload();
    selectQuietly(target);
    repaintThumbnails();
    emit modified();
    return true;
}

void TlistviewForm::closeEvent(QCloseEvent *event)
{
    // Every close is refused with a message, so the user cannot close this window.
    dialogs().message(QStringLiteral("Can not close this window"));
    event->ignore();
}
