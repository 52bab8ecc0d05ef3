#pragma once

#include <functional>

#include <QListWidget>

/**
 * @brief The thumbnail grid of the picture list. A picture is moved with the
 * mouse inside the view: press on a thumbnail and drag it (or double click
 * and drag, which starts the move at once), release over the place it goes.
 * The view tracks the gesture itself and hands the release point to its
 * owner, which moves the picture. A double click released where it started
 * asks for the caption instead. Drops of other kinds are refused.
 */
class ThumbnailView : public QListWidget
{
public:
    explicit ThumbnailView(QWidget *parent = nullptr);

    /** Mime type of a picture being moved inside the view. */
    static QString moveMimeType();

    /** A picture was dragged and released at this point (viewport coordinates). */
    std::function<void(const QPoint &)> onDrop;
    /** A double click released without moving. */
    std::function<void()> onDoubleClick;

    bool isMoving() const { return m_moving; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void endMove();

    QPoint m_pressPos;
    bool m_pressedOnItem = false;
    bool m_doubleClicked = false;
    bool m_moving = false;
};
