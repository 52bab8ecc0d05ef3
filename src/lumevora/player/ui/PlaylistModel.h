#pragma once

#include <QAbstractListModel>
#include <QPixmap>

class TPlaylist;

/** @brief The playlist's rows for the list view: the name and the state's mark. */
class PlaylistModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit PlaylistModel(TPlaylist *playlist, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    /** Re-reads the playlist (rows added, removed, moved or changed). */
    void refresh();

    /** The marks of the states 1..3 ("PS_PLAYING", "PS_PLAYED", "PS_SKIPPED"). */
    static QPixmap stateMark(int state);

private:
    TPlaylist *m_playlist;
    int m_rows = 0;
};
