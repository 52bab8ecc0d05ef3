#pragma once

#include <memory>

#include <QWidget>

#include "lumevora/player/Log.h"

class Core;
namespace Ui {
class TLogForm;
}

/** @brief The player's log window: mplayer's output and a slave command line. */
class TLogForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLogForm(Core *core, QWidget *parent = nullptr);
    ~TLogForm() override;

    /** The typed-command line (for tests). */
    class QLineEdit *commandLine() const;
    QString logText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void scrollToEnd();
    void CommandReturnPressed();

    std::unique_ptr<Ui::TLogForm> ui;
    Core *m_core;
    CommandHistory m_history;
};
