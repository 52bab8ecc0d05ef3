/*
 * Declares the playlist tool window, which works on a Core and a TPlaylist passed in as raw
 * pointers and not deleted by it. Its click handlers are public and may be called directly as well
 * as from the buttons. Its signals tell the owner when to re-dock, when the window shows or hides,
 * and when files were added.
 */
#pragma once

#include <memory>

#include <QWidget>

class Core;
class PlaylistModel;
class QListView;
class QTreeWidget;
class TPlaylist;
namespace Ui {
class TPlaylistForm;
}

/** @brief The playlist window, docked below the player window. */
class TPlaylistForm : public QWidget
{
    Q_OBJECT
public:
    TPlaylistForm(Core *core, TPlaylist *playlist, QWidget *parent = nullptr);
    ~TPlaylistForm() override;

    QListView *list() const;
    /** The playing disc's titles, and the chapters of the title playing. */
    QTreeWidget *discTitles() const;
    bool isDocked() const { return m_docked; }
    void placeAt(const QPoint &topLeft);

    /* Public, so callers may invoke these handlers just as the buttons do. */
    void PlayClick();
    void AddClick();
    /* A direction below 0 moves the selected rows up; any other value moves them down. */
    void MoveClick(int direction);
    void DeleteClick();
    void SaveClick();
    /** Adds dropped or chosen files. */
    void addFiles(const QStringList &files);

signals:
    void dockRequested();
    /* Emitted from the show and hide events with the new state. */
    void visibilityChanged(bool visible);
    void filesAdded();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void refresh();
    void showDisc();

    std::unique_ptr<Ui::TPlaylistForm> ui;
    Core *m_core;
    TPlaylist *m_playlist;
    /* Owned through Qt parenting to this window. */
    PlaylistModel *m_model;
    /* True until the user moves the window; a double-click sets it again. */
    bool m_docked = true;
    /* Set only during placeAt, so its own move does not undock the window. */
    bool m_placing = false;
};
