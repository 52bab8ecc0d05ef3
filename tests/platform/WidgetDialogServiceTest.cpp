/*
 * Checks that the widget dialog service shows message, question and confirmation boxes with the
 * given text, title and buttons, and returns the answer of the button pressed. Each service call
 * blocks in a modal box, so answerNextBox must be called before it. It schedules a timer that
 * finds the box, records what it shows and clicks a button.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "common/widgets/WidgetDialogService.h"

namespace {

// Creates one QApplication on first use and keeps it for the whole test binary; argc and argv are
// static because QApplication keeps referring to them while it exists.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "widgets_tests";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct SeenBox
{
    QString text;
    QString title;
    QStringList buttons;
};

// Waits for the next message box, records it and presses the button with @p role.
void answerNextBox(SeenBox *seen, QMessageBox::StandardButton press)
{
    // The lambda reschedules itself through this shared pointer, which it captures by value, so
    // the callable stays alive between timer shots; the box may not be open yet when a shot fires,
    // so it retries every 10 ms.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [seen, press, poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, *poll);
            return;
        }
        seen->text = box->text();
        seen->title = box->windowTitle();
        // Mnemonic ampersands are removed so the buttons compare as plain labels such as "OK".
        for (QAbstractButton *button : box->buttons())
            seen->buttons << button->text().remove(QLatin1Char('&'));
        box->button(press)->click();
    };
    QTimer::singleShot(0, *poll);
}

} // namespace

TEST(WidgetDialogService, MessageBoxesShowTheExactTextWithTheirButtons)
{
    application();
    // message is given no title here, and the test expects the box to take the application name as
    // its title.
    QCoreApplication::setApplicationName(QStringLiteral("Lumevora"));
    WidgetDialogService service;

    SeenBox seen;
    answerNextBox(&seen, QMessageBox::Ok);
    service.message(QStringLiteral("Saved DVD project successfully."));
    EXPECT_EQ(seen.text, QStringLiteral("Saved DVD project successfully."));
    EXPECT_EQ(seen.title, QStringLiteral("Lumevora"));
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});

    SeenBox question;
    answerNextBox(&question, QMessageBox::No);
    EXPECT_EQ(service.question(QStringLiteral("Replace?"), QStringLiteral("Title")),
              DialogService::Answer::No);
    EXPECT_EQ(question.title, QStringLiteral("Title"));
    EXPECT_EQ(question.buttons.size(), 2);

    SeenBox confirm;
    answerNextBox(&confirm, QMessageBox::Cancel);
    EXPECT_EQ(service.confirm(QStringLiteral("Go on?")), DialogService::Answer::Cancel);
    EXPECT_EQ(confirm.text, QStringLiteral("Go on?"));
    EXPECT_EQ(confirm.buttons.size(), 2);
}
