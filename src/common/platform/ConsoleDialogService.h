#pragma once

#include <QTextStream>

#include "common/platform/DialogService.h"

/**
 * @brief Dialog service of the command line and of unattended runs:
 * messages go to the error stream, questions take their default answer
 * (Yes / Ok), file dialogs answer "cancelled".
 */
class ConsoleDialogService : public DialogService
{
public:
    /** Writes to the process's standard error stream. */
    ConsoleDialogService();
    explicit ConsoleDialogService(QTextStream &err) : m_err(err) {}

    void message(const QString &text, const QString &title) override;
    Answer question(const QString &text, const QString &title) override;
    Answer confirm(const QString &text, const QString &title) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &proposed) override;
    QString folder(const QString &title, const QString &start) override;

private:
    QTextStream m_stderr;
    QTextStream &m_err;
};
