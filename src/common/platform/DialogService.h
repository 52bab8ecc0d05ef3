#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

class QWidget;

/**
 * @brief Every message box and file dialog of both programs goes through this
 * interface, so windows and logic can be driven by tests without a person.
 */
class DialogService
{
public:
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~DialogService() = default;

    /** One OK button. */
    virtual void message(const QString &text, const QString &title = QString()) = 0;
    /** Yes / No question. */
    virtual Answer question(const QString &text, const QString &title = QString()) = 0;
    /** OK / Cancel question. */
    virtual Answer confirm(const QString &text, const QString &title = QString()) = 0;
    /** Save / Discard / Cancel before unsaved work would be lost: Yes, No or
     *  Cancel. Services without a person keep the work (Cancel). */
    virtual Answer saveChanges(const QString &text, const QString &title = QString())
    {
        Q_UNUSED(text);
        Q_UNUSED(title);
        return Answer::Cancel;
    }
    /** Empty list when cancelled. @p filter in Qt form ("Mpeg file (*.mpg)"). */
    virtual QStringList openFiles(const QString &title, const QString &filter, bool multiple) = 0;
    /** Empty when cancelled. */
    virtual QString saveFile(const QString &title, const QString &filter, const QString &proposed) = 0;
    /** Empty when cancelled. */
    virtual QString folder(const QString &title, const QString &start) = 0;
};

/** The process-wide service for windows. Programs install theirs at start-up
 *  on the GUI thread, before any window exists; until then every message is
 *  reported on stderr and every question answered No/Cancel. Core code never
 *  calls it: it returns texts and takes question callbacks instead. */
DialogService &dialogs();
void setDialogService(std::shared_ptr<DialogService> service);

/** "Save changes to NAME?" before changes are lost: true when the caller may
 *  go on (saved through @p save, or not wanted), false on Cancel or a failed save. */
bool saveChangesFirst(const QString &name, const std::function<bool()> &save);

/**
 * @brief Test double: records every call and answers from queues
 * (defaults: Ok / Yes, empty file lists).
 */
class RecordingDialogService : public DialogService
{
public:
    struct Call
    {
        QString kind; // "message", "question", "confirm", "saveChanges", "openFiles", "saveFile", "folder"
        QString text; // message text; for file dialogs the filter, proposed name or start folder
        QString title;
    };

    void message(const QString &text, const QString &title) override;
    Answer question(const QString &text, const QString &title) override;
    Answer confirm(const QString &text, const QString &title) override;
    /** Answers from the same queue; No (discard) when it is empty. */
    Answer saveChanges(const QString &text, const QString &title) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &proposed) override;
    QString folder(const QString &title, const QString &start) override;

    std::vector<Call> calls;
    std::vector<Answer> answers;          ///< consumed front first by question/confirm
    std::vector<QStringList> fileAnswers; ///< consumed front first by openFiles
    std::vector<QString> pathAnswers;     ///< consumed front first by saveFile/folder

    QStringList messages() const; ///< texts of the "message" calls, in order
};
