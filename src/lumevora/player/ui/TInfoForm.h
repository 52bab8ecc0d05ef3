#pragma once

#include <memory>

#include <QWidget>

class Core;
namespace Ui {
class TInfoForm;
}

/** @brief The stream information window, docked right of the player window. */
class TInfoForm : public QWidget
{
    Q_OBJECT
public:
    explicit TInfoForm(Core *core, QWidget *parent = nullptr);
    ~TInfoForm() override;

    bool isDocked() const { return m_docked; }
    /** Moves the window without counting it as the user's move. */
    void placeAt(const QPoint &topLeft);
    /** The size the rows take (a long file name is shortened in the middle). */
    QSize sizeHint() const override;

signals:
    void dockRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::TInfoForm> ui;
    Core *m_core;
    bool m_docked = true;
    bool m_placing = false;
};
