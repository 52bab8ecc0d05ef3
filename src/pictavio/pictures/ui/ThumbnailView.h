#pragma once

#include <functional>

#include <QListWidget>

/**
 * @brief The thumbnail grid of the picture list: accepts drops only from
 * itself and hands the drop point to its owner, which moves the picture.
 */
class ThumbnailView : public QListWidget
{
public:
    explicit ThumbnailView(QWidget *parent = nullptr);

    /** Mime type of a picture being moved inside the view. */
    static QString moveMimeType();

    std::function<void(const QPoint &)> onDrop;
    std::function<void()> onDoubleClick;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
