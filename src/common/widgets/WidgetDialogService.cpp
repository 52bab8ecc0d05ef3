/*
 * Shows the program's message boxes and file dialogs as Qt widgets, each parented to whichever
 * window is active when it opens. Each answer method maps the pressed button to a DialogService
 * answer: Yes or No for question(), Save to Yes, Discard to No and anything else to Cancel for
 * saveChanges(), Ok or Cancel for confirm(). message() is the only method that checks the calling
 * thread; called from another thread it reposts itself to the application's thread and returns at
 * once.
 */
#include "common/widgets/WidgetDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace {

QWidget *parentWindow()
{
    // Null when no window of the program is active; the dialogs then open as windows of their own.
    return QApplication::activeWindow();
}

// Message boxes carry the program's name when the caller gives no title.
QString boxTitle(const QString &title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

} // namespace

void WidgetDialogService::message(const QString &text, const QString &title)
{
    // Work running on another thread (a menu video, an authoring step) may
    // report too; widgets live on the GUI thread only, so the box opens there
    // once the event loop gets to it.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        // The queued call finds the service again through dialogs() rather than keeping this, and
        // the caller neither waits nor learns when the box is closed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [text, title] { dialogs().message(text, title); },
            Qt::QueuedConnection);
        return;
    }
    QMessageBox box(QMessageBox::Information, boxTitle(title), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

DialogService::Answer WidgetDialogService::question(const QString &text, const QString &title)
{
    // Yes is the default button, so Enter agrees; any result other than Yes, such as closing the
    // box, counts as No.
    const auto button = QMessageBox::question(parentWindow(), boxTitle(title), text,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

DialogService::Answer WidgetDialogService::saveChanges(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Question, boxTitle(title), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parentWindow());
    box.setDefaultButton(QMessageBox::Save);
    // Any result other than Save or Discard, for example closing the box, becomes Cancel.
    switch (box.exec()) {
    case QMessageBox::Save:
        return Answer::Yes;
    case QMessageBox::Discard:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

DialogService::Answer WidgetDialogService::confirm(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Question, boxTitle(title), text, QMessageBox::Ok | QMessageBox::Cancel,
                    parentWindow());
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

QStringList WidgetDialogService::openFiles(const QString &title, const QString &filter, bool multiple)
{
    if (multiple)
        return QFileDialog::getOpenFileNames(parentWindow(), title, QString(), filter);
    const QString file = QFileDialog::getOpenFileName(parentWindow(), title, QString(), filter);
    // A cancelled single-file dialog gives an empty string, which becomes an empty list, so both
    // branches report a cancel the same way.
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString WidgetDialogService::saveFile(const QString &title, const QString &filter, const QString &proposed)
{
    // An empty string means the user cancelled; proposed is the name or path the dialog starts
    // with.
    return QFileDialog::getSaveFileName(parentWindow(), title, proposed, filter);
}

QString WidgetDialogService::folder(const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(parentWindow(), title, start);
}
