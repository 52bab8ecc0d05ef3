#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "pictavio/project/Slideshow.h"

class QMenu;
class ThumbnailLoader;
class ThumbnailView;

namespace Ui {
class TlistviewForm;
}

/**
 * @brief "List of Pictures": one thumbnail per picture in show order, each
 * with its transition icon and its label of times and caption.
 *
 * The per-picture values live in the slideshow's PictureList (owned by the
 * main window); this window shows them, reports selections and moves
 * pictures by drag and drop. Thumbnails load on background threads, so adding
 * hundreds of pictures never blocks the window.
 */
class TlistviewForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ThumbWidth = 110;
    static constexpr int ThumbHeight = 82;

    explicit TlistviewForm(Slideshow &show, QWidget *parent = nullptr);
    ~TlistviewForm() override;

    /** Rebuilds the cells after pictures were added, removed, loaded or cleared. */
    void reload();
    /** Reads every picture's thumbnail and info text from its file again. */
    void refreshFiles();
    /** Repaints icons and labels after a value changed. */
    void repaintThumbnails();

    /** Selected pictures in show order. */
    QList<int> selectedPictures() const;
    /** The thumbnail last selected, -1 when none. */
    int currentPicture() const { return m_current; }
    /** Selects picture @p index alone, as a click does (pictureSelected follows). */
    void selectPicture(int index);
    /** Selects @p index without reporting it (after a remove). */
    void selectQuietly(int index);
    void selectAll();
    void unselectAll();
    void setContextMenu(QMenu *menu) { m_menu = menu; }

    /** Moves the selected picture onto the cell under @p pos; false when the
     *  point lies after the last cell or nothing is selected. */
    bool dropAt(const QPoint &pos);
    /** Cell rectangle of picture @p index in view coordinates. */
    QRect cellRect(int index) const;

    ThumbnailView *view() const;
    ThumbnailLoader *loader() const { return m_loader; }

signals:
    /** The user selected thumbnail @p index. */
    void pictureSelected(int index);
    /** A double click that did not move the picture: edit its caption. */
    void editCaptionRequested(int index);
    /** A picture was moved. */
    void modified();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void currentChanged(int row);

    std::unique_ptr<Ui::TlistviewForm> ui;
    Slideshow &m_show;
    ThumbnailLoader *m_loader;
    QMenu *m_menu = nullptr;
    int m_current = -1;
    bool m_updating = false;
};
