#include "common/platform/DialogService.h"

#include <mutex>

namespace {

std::mutex s_mutex;

std::shared_ptr<DialogService> &current()
{
    static std::shared_ptr<DialogService> service = std::make_shared<RecordingDialogService>();
    return service;
}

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
    std::lock_guard lock(s_mutex);
    return *current();
}

void setDialogService(std::shared_ptr<DialogService> service)
{
    std::lock_guard lock(s_mutex);
    current() = service ? std::move(service) : std::make_shared<RecordingDialogService>();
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

QStringList RecordingDialogService::openFiles(const QString &title, const QString &filter, bool multiple)
{
    calls.push_back({QStringLiteral("openFiles"), filter, title});
    QStringList files = takeFront(fileAnswers, QStringList());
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
