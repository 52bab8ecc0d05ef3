/*
 * Answers every dialog without a window: texts go to stderr with the title dropped, question() and
 * confirm() print and give Yes and Ok, and each file or folder chooser returns empty as if
 * cancelled.
 */
#include "ConsoleDialogService.h"

#include <cstdio>

void ConsoleDialogService::message(const QString &text, const QString &)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

DialogService::Answer ConsoleDialogService::question(const QString &text, const QString &title)
{
    message(text, title);
    return Answer::Yes;
}

DialogService::Answer ConsoleDialogService::confirm(const QString &text, const QString &title)
{
    message(text, title);
    return Answer::Ok;
}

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
