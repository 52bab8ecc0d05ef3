/*
 * Mirrors the engine's log into a plain text view and offers a command line whose text goes to the
 * engine. The constructor fills the view from the log's stored lines, then follows the log's
 * cleared, lineAdded and lastLineReplaced signals. Up and Down in the command field are taken by
 * an event filter and browse a CommandHistory. Escape hides the window from either the field or
 * the form.
 */
#include "TLogForm.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "lumevora/player/Core.h"
#include "ui_TLogForm.h"

TLogForm::TLogForm(Core *core, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TLogForm>()), m_core(core)
{
    ui->setupUi(this);
    QFont font = ui->TheLog->font();
    font.setStyleHint(QFont::Monospace);
    ui->TheLog->setFont(font);
    ui->Command->installEventFilter(this);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->Command, &QLineEdit::returnPressed, this, &TLogForm::CommandReturnPressed);
    PlayerLog &log = m_core->log();
    connect(&log, &PlayerLog::cleared, ui->TheLog, &QPlainTextEdit::clear);
    connect(&log, &PlayerLog::lineAdded, this, [this](const QString &line) {
        ui->TheLog->appendPlainText(line);
        // It scrolls only while the window is shown; when the window is shown later, showEvent
        // scrolls to the end.
        if (isVisible())
            scrollToEnd();
    });
    connect(&log, &PlayerLog::lastLineReplaced, this, [this](const QString &line) {
        // Removes the last line through its block selection, then appends the new text as the last
        // line.
        QTextCursor cursor(ui->TheLog->document()->lastBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.removeSelectedText();
        ui->TheLog->appendPlainText(line);
    });
    // The stored lines are loaded after the connections are made, and later lines arrive through
    // the signals.
    reload();
}

TLogForm::~TLogForm() = default;

QLineEdit *TLogForm::commandLine() const
{
    return ui->Command;
}

QString TLogForm::logText() const
{
    return ui->TheLog->toPlainText();
}

void TLogForm::reload()
{
    ui->TheLog->setPlainText(m_core->log().lines().join(QLatin1Char('\n')));
}

void TLogForm::scrollToEnd()
{
    ui->TheLog->verticalScrollBar()->setValue(ui->TheLog->verticalScrollBar()->maximum());
}

void TLogForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scrollToEnd();
}

void TLogForm::CommandReturnPressed()
{
    const QString text = ui->Command->text();
    // The command is echoed into the log with a "> " prefix before it is sent, then stored in the
    // history, and the field is cleared.
    m_core->log().addLine(QStringLiteral("> ") + text);
    m_core->sendCommand(text);
    m_history.add(text);
    ui->Command->clear();
}

void TLogForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        hide();
    else
        QWidget::keyPressEvent(event);
}

bool TLogForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Command && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            hide();
            // Escape in the field hides the window and is consumed, so the line edit never sees
            // it.
            return true;
        }
        QString shown;
        // Up and Down are always consumed, even when the history has nothing to show, so the
        // field's cursor never moves on them.
        if (key == Qt::Key_Up) {
            if (m_history.up(&shown))
                ui->Command->setText(shown);
            return true;
        }
        if (key == Qt::Key_Down) {
            if (m_history.down(&shown))
                ui->Command->setText(shown);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
