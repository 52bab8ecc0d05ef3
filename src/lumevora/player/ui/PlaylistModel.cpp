/*
 * Presents a TPlaylist as a flat list model whose rows give the entry's display name, its path as
 * the tooltip, and a small drawn mark for its state. The row count is cached in m_rows and changes
 * only through refresh(), which wraps the re-read in a model reset. Views therefore see added or
 * removed rows only after refresh() is called.
 */
#include "PlaylistModel.h"

#include <QPainter>
#include <QPainterPath>

#include "lumevora/player/plist.h"

PlaylistModel::PlaylistModel(TPlaylist *playlist, QObject *parent)
    : QAbstractListModel(parent), m_playlist(playlist), m_rows(playlist->count())
{
}

int PlaylistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant PlaylistModel::data(const QModelIndex &index, int role) const
{
    // This checks the live playlist count, not m_rows, so a row the playlist has already lost
    // yields an empty value until refresh runs.
    if (!index.isValid() || index.row() >= m_playlist->count())
        return {};
    const TPlaylistEntry entry = m_playlist->entry(index.row());
    if (role == Qt::DisplayRole)
        return entry.displayName;
    if (role == Qt::ToolTipRole)
        return entry.path;
    if (role == Qt::DecorationRole)
        return stateMark(entry.state);
    return {};
}

void PlaylistModel::refresh()
{
    beginResetModel();
    m_rows = m_playlist->count();
    endResetModel();
}

QPixmap PlaylistModel::stateMark(int state)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    // States outside 1..3 get a blank pixmap of the same size, so every row keeps the same icon
    // width.
    if (state < 1 || state > 3)
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (state == TPlaylistEntry::Playing) {
        QPainterPath triangle;
        triangle.moveTo(2, 1);
        triangle.lineTo(11, 6);
        triangle.lineTo(2, 11);
        triangle.closeSubpath();
        p.fillPath(triangle, QColor(0x20, 0xa0, 0x20));
    } else if (state == TPlaylistEntry::Played) {
        p.setPen(QPen(QColor(0x30, 0x60, 0xc0), 2));
        p.drawLine(2, 6, 5, 10);
        p.drawLine(5, 10, 10, 2);
    } else {
        p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2));
        p.drawLine(2, 2, 10, 10);
        p.drawLine(10, 2, 2, 10);
    }
    return pixmap;
}
