/*
 * Answers dialog requests without a person: messages and questions go to a text stream with the
 * default answer appended, and file and folder choices come back empty.
 */
#include "ConsoleDialogService.h"

#include <cstdio>

// m_stderr is declared before m_err, so it is built first and m_err can bind to it.
ConsoleDialogService::ConsoleDialogService() : m_stderr(stderr), m_err(m_stderr) {}

void ConsoleDialogService::message(const QString &text, const QString &title)
{
    Q_UNUSED(title);
    // Qt::endl flushes, so each message shows at once, even if the process stops soon after.
    m_err << text << Qt::endl;
}

DialogService::Answer ConsoleDialogService::question(const QString &text, const QString &title)
{
    Q_UNUSED(title);
    m_err << text << QStringLiteral(" -> Yes") << Qt::endl;
    return Answer::Yes;
}

DialogService::Answer ConsoleDialogService::confirm(const QString &text, const QString &title)
{
    Q_UNUSED(title);
    m_err << text << QStringLiteral(" -> OK") << Qt::endl;
    return Answer::Ok;
}

// An empty list means the choice was cancelled.
QStringList ConsoleDialogService::openFiles(const QString &, const QString &, bool)
{
    return {};
}

QString ConsoleDialogService::saveFile(const QString &, const QString &, const QString &)
{
    return {};
}

QString ConsoleDialogService::folder(const QString &, const QString &)
{
    return {};
}
