#pragma once

#include "common/platform/DialogService.h"

/**
 * @brief The dialog service of an unattended window run (--smoke): every
 * message goes to the standard error stream, questions take their default
 * and file dialogs are cancelled.
 */
class ConsoleDialogService : public DialogService
{
public:
    void message(const QString &text, const QString &title = QString()) override;
    Answer question(const QString &text, const QString &title = QString()) override;
    Answer confirm(const QString &text, const QString &title = QString()) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &proposed) override;
    QString folder(const QString &title, const QString &start) override;
};
