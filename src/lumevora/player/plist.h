#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

/** @brief One playlist row. */
struct TPlaylistEntry
{
    enum State : quint8 { NotPlayed = 0, Playing = 1, Played = 2, Skipped = 3 };
    quint8 state = NotPlayed;
    quint8 selected = 0; ///< the row's selection, used while rows are moved
    QString path;        ///< what was added: file, folder or address
    QString displayName;
};

/**
 * @brief The ordered files the player plays one after the other, with
 * shuffle and repeat. The current entry is the first one in state Playing.
 * Index errors throw std::out_of_range("invalid playlist item").
 */
class TPlaylist : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void clear();
    /** Adds a file, a folder (DVD folders as one entry, other folders by
     *  their contents) or an m3u list; returns the index of the last entry. */
    int addPath(const QString &path);
    void appendEntry(const TPlaylistEntry &entry);
    int count() const { return int(m_entries.size()); }
    TPlaylistEntry entry(int index) const;
    bool selectedFlag(int index) const;
    void setSelectedFlag(int index, bool value);
    void setState(int index, quint8 state);
    int currentIndex() const;
    /** Gives the current entry @p mark and returns the entry @p offset away
     *  (shuffle and repeat applied); -1 when there is nothing to play. */
    int step(quint8 mark, int offset);
    void markPlaying(int index);
    void moveSelectedUp();
    void moveSelectedDown();
    void deleteSelected();
    /** Every entry's path as one line; the file is replaced only when complete. */
    bool save(const QString &file) const;

    /** Most folders one addPath() reads (default 1000): a list line such as
     *  "/" must not walk the whole disk. */
    void setFolderLimit(int folders) { m_folderLimit = folders; }

    bool shuffle() const { return m_shuffle; }
    bool repeat() const { return m_repeat; }
    void setShuffle(bool on) { m_shuffle = on; }
    void setRepeat(bool on) { m_repeat = on; }

signals:
    /** Rows were added, removed, moved or changed state. */
    void changed();
    /** markPlaying() made @p index the playing row. */
    void playingRowChanged(int index);

private:
    void checkIndex(int index) const;
    void add(const QString &path, int depth);
    void addFolder(const QString &folder, int depth);
    void addList(const QString &file, int depth);
    void notify();

    QList<TPlaylistEntry> m_entries;
    bool m_shuffle = false;
    bool m_repeat = false;
    int m_adding = 0;
    int m_folderLimit = 1000;
    QSet<QString> m_visited; ///< folders and lists read by the running addPath()
};
