#include "common/platform/DialogService.h"

#include <QtGlobal>

namespace {

// Stands in until a program installs its service: a message nobody would see
// is a fault of the program, so it is said on stderr, and every question is
// answered as cancelled rather than as a silent yes.
class UnsetDialogService : public DialogService
{
public:
    void message(const QString &text, const QString &) override { complain("message", text); }
    Answer question(const QString &text, const QString &) override
    {
        complain("question", text);
        // A Yes/No question can only decline with No; saveChanges is not overridden here, so the
        // base answer Cancel applies to it.
        return Answer::No;
    }
    Answer confirm(const QString &text, const QString &) override
    {
        complain("confirm", text);
        return Answer::Cancel;
    }
    QStringList openFiles(const QString &title, const QString &, bool) override
    {
        complain("openFiles", title);
        return {};
    }
    QString saveFile(const QString &title, const QString &, const QString &) override
    {
        complain("saveFile", title);
        return {};
    }
    QString folder(const QString &title, const QString &) override
    {
        complain("folder", title);
        return {};
    }

private:
    static void complain(const char *kind, const QString &text)
    {
        qWarning("No dialog service installed; %s not shown: %s", kind, qUtf8Printable(text));
    }
};

std::shared_ptr<DialogService> &current()
{
    // The function-local static is built on first use, so dialogs() works before any program
    // installs a service.
    static std::shared_ptr<DialogService> service = std::make_shared<UnsetDialogService>();
    return service;
}

// Pops the oldest queued answer, or returns the fallback and leaves the queue untouched when it is
// empty.
template <typename T> T takeFront(std::vector<T> &queue, T fallback)
{
    if (queue.empty())
        return fallback;
    T value = std::move(queue.front());
    queue.erase(queue.begin());
    return value;
}

} // namespace

DialogService &dialogs()
{
    return *current();
}

bool saveChangesFirst(const QString &name, const std::function<bool()> &save)
{
    switch (dialogs().saveChanges(QStringLiteral("Save changes to %1?").arg(name))) {
    case DialogService::Answer::Yes:
    case DialogService::Answer::Ok:
        return save();
    case DialogService::Answer::No:
        return true;
    case DialogService::Answer::Cancel:
        break;
    }
    return false;
}

void setDialogService(std::shared_ptr<DialogService> service)
{
    current() = service ? std::move(service) : std::make_shared<UnsetDialogService>();
}

void RecordingDialogService::message(const QString &text, const QString &title)
{
    calls.push_back({QStringLiteral("message"), text, title});
}

DialogService::Answer RecordingDialogService::question(const QString &text, const QString &title)
{
    calls.push_back({QStringLiteral("question"), text, title});
    return takeFront(answers, Answer::Yes);
}

DialogService::Answer RecordingDialogService::confirm(const QString &text, const QString &title)
{
    calls.push_back({QStringLiteral("confirm"), text, title});
    return takeFront(answers, Answer::Ok);
}

DialogService::Answer RecordingDialogService::saveChanges(const QString &text, const QString &title)
{
    calls.push_back({QStringLiteral("saveChanges"), text, title});
    // Shares one queue with question and confirm, so a test queues answers in call order across
    // all three.
    return takeFront(answers, Answer::No);
}

QStringList RecordingDialogService::openFiles(const QString &title, const QString &filter, bool multiple)
{
    calls.push_back({QStringLiteral("openFiles"), filter, title});
    QStringList files = takeFront(fileAnswers, QStringList());
    // A single-file dialog keeps only the first queued path, e.g. {a, b} gives {a}.
    if (!multiple && files.size() > 1)
        files = files.mid(0, 1);
    return files;
}

QString RecordingDialogService::saveFile(const QString &title, const QString &filter, const QString &proposed)
{
    calls.push_back({QStringLiteral("saveFile"), proposed, title});
    return takeFront(pathAnswers, QString());
}

QString RecordingDialogService::folder(const QString &title, const QString &start)
{
    calls.push_back({QStringLiteral("folder"), start, title});
    // saveFile and folder draw from the same path queue in call order.
    return takeFront(pathAnswers, QString());
}

QStringList RecordingDialogService::messages() const
{
    QStringList texts;
    for (const Call &call : calls) {
        if (call.kind == QLatin1String("message"))
            texts << call.text;
    }
    return texts;
}
