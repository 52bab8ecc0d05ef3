// The main window keeps answering while long work runs: adding videos
// (probing, first frames) and a whole build run off the GUI thread.
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "LvWindowFixture.h"
#include "lumevora/authoring/ui/TworkForm.h"
#include "lumevora/wizard/TmainForm.h"

namespace {

/** Ticks on the GUI thread and keeps the longest gap between two ticks. */
class Heartbeat
{
public:
    Heartbeat()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
            ++m_ticks;
        });
    }
    void start()
    {
        m_longest = 0;
        m_ticks = 0;
        m_clock.start();
        m_timer.start(10);
    }
    void stop() { m_timer.stop(); }
    qint64 longestGapMs() const { return m_longest; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

// Work that blocked the GUI thread (a probe of every video, a conversion or
// dvdauthor waited for in place) stops the ticks for seconds on these clips;
// the bound leaves room for a loaded machine's scheduling.
constexpr qint64 LongestAllowedGapMs = 1000;

TEST_F(LvWindowTest, GuiThreadKeepsTickingWhileVideosAreAddedAndBuilt)
{
    auto window = std::make_unique<TmainForm>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QStringList clips{makeClip(QStringLiteral("one.avi"), 6), makeClip(QStringLiteral("two.avi"), 6),
                            makeClip(QStringLiteral("three.avi"), 6)};

    Heartbeat heartbeat;
    heartbeat.start();
    m_dialogs->fileAnswers.push_back(clips);
    window->findChild<QToolButton *>(QStringLiteral("btnAdd"))->click();
    ASSERT_TRUE(waitUntil([&] { return !window->isAdding(); }));
    heartbeat.stop();
    ASSERT_EQ(window->project().count(), clips.size());
    EXPECT_LT(heartbeat.longestGapMs(), LongestAllowedGapMs) << "while adding";

    window->findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
    window->findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
    bool built = false;
    int ticksDuringBuild = 0;
    window->runDialog = [&](QDialog &dialog) {
        auto *work = qobject_cast<TworkForm *>(&dialog);
        if (!work)
            return int(QDialog::Rejected);
        work->show();
        heartbeat.start();
        EXPECT_TRUE(waitUntil([&] { return work->session()->hasEnded(); }, 300000));
        heartbeat.stop();
        ticksDuringBuild = heartbeat.ticks();
        built = work->session()->outcome() == Job::Outcome::Succeeded;
        work->accept();
        return int(QDialog::Accepted);
    };
    window->openBurner = [] {};
    window->findChild<QPushButton *>(QStringLiteral("btnBuild"))->click();
    ASSERT_TRUE(built);
    EXPECT_GT(ticksDuringBuild, 10);
    EXPECT_LT(heartbeat.longestGapMs(), LongestAllowedGapMs) << "while building";
}

} // namespace
