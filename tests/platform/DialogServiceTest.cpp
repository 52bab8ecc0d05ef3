/*
 * Tests the process-wide dialog service set with setDialogService and reached through dialogs(),
 * using RecordingDialogService, which logs every call and answers from queues filled in advance.
 * Once a queue is used up, the recorder answers Yes, Ok or an empty path.
 */
#include <memory>

#include <gtest/gtest.h>

#include "common/platform/DialogService.h"

TEST(DialogService, RecordingServiceAnswersFromItsQueuesThenDefaults)
{
    auto recorder = std::make_shared<RecordingDialogService>();
    recorder->answers = {DialogService::Answer::No, DialogService::Answer::Cancel};
    recorder->fileAnswers = {{QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")}};
    recorder->pathAnswers = {QStringLiteral("/out.mpg")};
    setDialogService(recorder);

    dialogs().message(QStringLiteral("You have to choose the music/sound file to play!"));
    EXPECT_EQ(dialogs().question(QStringLiteral("q")), DialogService::Answer::No);
    EXPECT_EQ(dialogs().confirm(QStringLiteral("c")), DialogService::Answer::Cancel);
    // The answer queue is empty now, so the recorder falls back to Yes for a question and Ok for a
    // confirm.
    EXPECT_EQ(dialogs().question(QStringLiteral("q2")), DialogService::Answer::Yes);
    EXPECT_EQ(dialogs().confirm(QStringLiteral("c2")), DialogService::Answer::Ok);
    // A single-choice dialog never hands back more than one file.
    EXPECT_EQ(dialogs().openFiles(QStringLiteral("Open"), QStringLiteral("*.jpg"), false),
              QStringList{QStringLiteral("/a.jpg")});
    // The one queued file answer was used by the previous call, so this returns nothing.
    EXPECT_TRUE(dialogs().openFiles(QStringLiteral("Open"), QStringLiteral("*.jpg"), true).isEmpty());
    EXPECT_EQ(dialogs().saveFile(QStringLiteral("Save"), QStringLiteral("Mpeg file (*.mpg)"), QString()),
              QStringLiteral("/out.mpg"));
    EXPECT_TRUE(dialogs().folder(QStringLiteral("Folder"), QString()).isEmpty());

    EXPECT_EQ(recorder->messages(),
              QStringList{QStringLiteral("You have to choose the music/sound file to play!")});
    // Nine calls: message, two questions, two confirms, two openFiles, saveFile and folder; index
    // 5 is the first openFiles.
    ASSERT_EQ(recorder->calls.size(), 9u);
    EXPECT_EQ(recorder->calls[5].kind, QStringLiteral("openFiles"));

    // Without a service nothing is silently agreed to: questions are declined.
    setDialogService(nullptr);
    dialogs().message(QStringLiteral("after"));
    // Still one message, because dialogs() no longer reaches the recorder.
    EXPECT_EQ(recorder->messages().size(), 1);
    EXPECT_EQ(dialogs().question(QStringLiteral("Overwrite?")), DialogService::Answer::No);
    EXPECT_EQ(dialogs().confirm(QStringLiteral("Continue?")), DialogService::Answer::Cancel);
    EXPECT_TRUE(dialogs().openFiles(QStringLiteral("Open"), QStringLiteral("*.jpg"), true).isEmpty());
}
