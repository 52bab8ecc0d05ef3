#pragma once

#include "common/platform/DialogService.h"

/**
 * @brief The dialog service of the window programs: Qt message boxes and file
 * dialogs, parented to the active window. Install it at start with
 * setDialogService(std::make_shared<WidgetDialogService>()).
 */
class WidgetDialogService : public DialogService
{
public:
    void message(const QString &text, const QString &title = QString()) override;
    Answer question(const QString &text, const QString &title = QString()) override;
    Answer saveChanges(const QString &text, const QString &title = QString()) override;
    Answer confirm(const QString &text, const QString &title = QString()) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &proposed) override;
    QString folder(const QString &title, const QString &start) override;
};
