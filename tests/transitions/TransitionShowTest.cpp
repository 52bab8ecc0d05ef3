/*
 * Exercises TTransitionShow as a widget: its defaults, how a picture is placed and painted over
 * the colour or background picture, and the order and thread of the signals raised as a transition
 * runs threaded, unthreaded or manually. Helpers make solid pictures, read a pixel back from the
 * grabbed widget, log signals under a mutex from any thread, and build the signal sequence
 * expected of an automatic run. Tests that look at pixels first show the widget and wait until it
 * is exposed.
 */
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "TransitionTestSupport.h"
#include "pictavio/transitions/TransitionShow.h"

namespace {

using Mode = TCustomTransitionShow::TBackgroundMode;

QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Grabs what the widget currently renders and converts it to RGB32, so the pixel compares directly
// with qRgb values.
QRgb shown(TTransitionShow &show, int x, int y)
{
    return show.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(x, y);
}

// Records events from whatever thread raises them, noting whether it was the GUI thread.
struct EventLog
{
    // Guards both vectors, since signals may be raised on a worker thread while the test takes a
    // snapshot.
    std::mutex mutex;
    std::vector<std::string> events;
    // Parallel to events: entry i tells whether event i was raised on the GUI thread.
    std::vector<bool> onGui;

    void add(const char *name)
    {
        std::lock_guard lock(mutex);
        events.emplace_back(name);
        onGui.push_back(QThread::currentThread() == qApp->thread());
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard lock(mutex);
        return events;
    }
    void attach(TTransitionShow &show)
    {
        // Direct connections run each lambda on the emitting thread, so onGui records where a
        // signal was raised, not where a queued slot would run.
        const auto direct = Qt::DirectConnection;
        QObject::connect(
            &show, &TTransitionShow::started, &show, [this] { add("start"); }, direct);
        QObject::connect(
            &show, &TTransitionShow::stopped, &show, [this] { add("stop"); }, direct);
        QObject::connect(
            &show, &TTransitionShow::completed, &show, [this] { add("complete"); }, direct);
        QObject::connect(
            &show, &TTransitionShow::progressChanged, &show, [this] { add("progress"); }, direct);
        QObject::connect(
            &show, &TTransitionShow::beforeNewFrame, &show, [this] { add("before"); }, direct);
        QObject::connect(
            &show, &TTransitionShow::afterNewFrame, &show, [this] { add("after"); }, direct);
    }
};

// For example, frames=2 gives start, before, after, progress, before, after, progress, complete,
// stop.
std::vector<std::string> automaticOrder(int frames)
{
    std::vector<std::string> expected = {"start"};
    for (int i = 0; i < frames; ++i)
        expected.insert(expected.end(), {"before", "after", "progress"});
    expected.insert(expected.end(), {"complete", "stop"});
    return expected;
}

// Shows @p picture fully in manual mode and leaves the control idle.
void showPicture(TTransitionShow &show, const QImage &picture)
{
    // Saved so that the caller's manual setting is restored once the picture has been forced to
    // full progress.
    const bool manual = show.manual();
    show.setManual(true);
    show.setPicture(picture);
    show.start();
    show.setProgress(100);
    show.stop();
    show.setManual(manual);
}

} // namespace

TEST(TransitionShow, CreationDefaults)
{
    TTransitionShow show;
    EXPECT_EQ(show.size(), QSize(100, 100));
    EXPECT_EQ(show.style(), 51);
    EXPECT_EQ(show.step(), 4);
    EXPECT_EQ(show.delay(), 40);
    EXPECT_TRUE(show.threaded());
    EXPECT_EQ(show.threadPriority(), QThread::NormalPriority);
    EXPECT_EQ(show.bgMode(), Mode::bmTiled);
    EXPECT_TRUE(show.autoSize());
    EXPECT_FALSE(show.center() || show.stretch() || show.stretchFine() || show.manual() || show.reverse());
    EXPECT_EQ(show.progress(), 0);
    EXPECT_EQ(show.property("StyleName").toString(), QStringLiteral("Appear and Contract to middle"));
}

TEST(TransitionShow, AutoSizeAndCentredPicture)
{
    TTransitionShow show;
    QSignalSpy changed(&show, &TTransitionShow::changed);
    show.setPicture(solid(64, 48, qRgb(1, 1, 1)));
    EXPECT_EQ(show.size(), QSize(64, 48));
    // With autoSize on, the widget takes the picture's size, and exactly one changed signal is
    // expected.
    EXPECT_EQ(changed.count(), 1);

    show.setAutoSize(false);
    show.resize(200, 100);
    show.setCenter(true);
    show.setColor(Qt::blue);
    show.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&show));
    showPicture(show, solid(50, 50, qRgb(250, 0, 0)));
    // Centring 50x50 in 200x100 gives left (200-50)/2=75 and top (100-50)/2=25.
    EXPECT_EQ(show.pictureRect(), QRect(75, 25, 50, 50));
    EXPECT_EQ(shown(show, 100, 50), qRgb(250, 0, 0));
    EXPECT_EQ(shown(show, 10, 10), qRgb(0, 0, 255));
    // The frame rectangle maps to where it is shown.
    EXPECT_EQ(show.mapFrameRect(QRect(0, 0, 10, 10)), QRect(75, 25, 10, 10));
}

TEST(TransitionShow, StretchFineLetterboxesWithEqualBands)
{
    TTransitionShow show;
    show.setAutoSize(false);
    show.resize(100, 200);
    show.setStretch(true);
    show.setStretchFine(true);
    show.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&show));
    showPicture(show, solid(200, 100, qRgb(0, 200, 0)));
    const QRect fit = TCustomTransitionShow::aspectFit(show.pictureRect(), show.rect());
    // Fitting 200x100 into 100x200 keeps the 2:1 aspect: width 100, height 50, top (200-50)/2=75,
    // leaving 75-pixel bands above and below.
    EXPECT_EQ(fit, QRect(0, 75, 100, 50));
    const QImage image = show.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Rows 74 and 125 lie just outside the fitted rows 75 to 124, so they show the black bands.
    EXPECT_EQ(image.pixel(50, 74), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(50, 75), qRgb(0, 200, 0));
    EXPECT_EQ(image.pixel(50, 124), qRgb(0, 200, 0));
    EXPECT_EQ(image.pixel(50, 125), qRgb(0, 0, 0));
}

TEST(TransitionShow, BackgroundModes)
{
    QImage bg = solid(30, 20, qRgb(0, 0, 250));
    // A distinct corner pixel shows where each copy of the background begins.
    bg.setPixel(0, 0, qRgb(250, 250, 0));
    struct Case
    {
        Mode mode;
        QPoint probe;
        QRgb expected;
    };
    // Each probe is read from a fresh 100x100 widget that has no picture, so only the colour and
    // the background show.
    const Case cases[] = {
        {Mode::bmTiled, {60, 40}, qRgb(250, 250, 0)},    // a tile corner repeats
        {Mode::bmStretched, {99, 99}, qRgb(0, 0, 250)},  // covers the whole client
        {Mode::bmCentered, {5, 5}, qRgb(10, 20, 30)},    // colour outside the centred copy
        {Mode::bmCentered, {35, 40}, qRgb(250, 250, 0)}, // its corner at ((100-30)/2, (100-20)/2)
        {Mode::bmNone, {50, 50}, qRgb(10, 20, 30)},
    };
    for (const Case &c : cases) {
        TTransitionShow show;
        show.setColor(QColor(10, 20, 30));
        show.setBgPicture(bg);
        show.setBgMode(c.mode);
        EXPECT_EQ(shown(show, c.probe.x(), c.probe.y()), c.expected) << int(c.mode);
    }
}

TEST(TransitionShow, NextTransitionGrowsOutOfWhatWasPainted)
{
    TTransitionShow show;
    show.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&show));
    // The old picture is fully shown first, and processing events lets it be painted before the
    // next transition starts from it.
    showPicture(show, taggedPicture(100, 80, OldTag));
    QApplication::processEvents();
    show.setManual(true);
    show.setStyle(5); // Reveal from left
    show.setPicture(taggedPicture(100, 80, NewTag));
    show.start();
    // Halfway through a reveal from the left, (10,10) is expected from the new picture and (80,70)
    // still from the old; the tags also check that each pixel comes from the same position in its
    // source.
    show.setProgress(50);
    const QImage image = show.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(isTagged(image.pixel(10, 10), NewTag, 10, 10));
    EXPECT_TRUE(isTagged(image.pixel(80, 70), OldTag, 80, 70));
    show.stop();
}

TEST(TransitionShow, ThreadedAnimationEventOrder)
{
    TTransitionShow show;
    show.setDelay(1);
    // With step 25, four frames reach 100, hence automaticOrder(4).
    show.setStep(25);
    show.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&show));
    EventLog log;
    log.attach(show);
    QSignalSpy stopped(&show, &TTransitionShow::stopped);
    show.setPicture(solid(100, 100, qRgb(200, 10, 10)));
    show.start();
    // Waiting runs the event loop, so the work queued to the GUI thread at the end of the run can
    // take place.
    ASSERT_TRUE(stopped.wait(5000));
    EXPECT_EQ(log.snapshot(), automaticOrder(4));
    EXPECT_FALSE(show.busy());
    // The end is handled on the GUI thread.
    EXPECT_TRUE(log.onGui.front());
    // In the expected order, index size-2 is complete and the last entry is stop; these and start
    // must be on the GUI thread, while frame events may come from the worker.
    EXPECT_TRUE(log.onGui[log.onGui.size() - 2]);
    EXPECT_TRUE(log.onGui.back());
    EXPECT_EQ(shown(show, 50, 50), qRgb(200, 10, 10));
}

TEST(TransitionShow, StopDuringThreadedAnimation)
{
    TTransitionShow show;
    show.setDelay(20);
    // Step 1 with a 20 ms delay keeps the run long enough for stop to land in the middle of the
    // animation.
    show.setStep(1);
    show.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&show));
    EventLog log;
    log.attach(show);
    show.setPicture(solid(100, 100, qRgb(1, 2, 3)));
    show.start();
    show.start(); // ignored while running
    QTRY_VERIFY_WITH_TIMEOUT(show.progress() >= 3, 5000);
    show.stop();
    EXPECT_FALSE(show.busy());
    const auto events = log.snapshot();
    EXPECT_EQ(events.back(), "stop");
    EXPECT_EQ(std::count(events.begin(), events.end(), "complete"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "start"), 1);
    // The frame count when stop returns must not grow during the 100 ms wait that follows.
    const auto frames = std::count(events.begin(), events.end(), "after");
    QTest::qWait(100);
    const auto later = log.snapshot();
    EXPECT_EQ(std::count(later.begin(), later.end(), "after"), frames) << "no frames after Stop";
    EXPECT_LT(show.progress(), 100);
}

TEST(TransitionShow, StopFromAHandlerOnTheWorkerThread)
{
    TTransitionShow show;
    show.setDelay(5);
    show.setStep(2);
    show.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&show));
    EventLog log;
    log.attach(show);
    std::atomic<bool> stopOnWorker{false};
    QObject::connect(
        &show, &TTransitionShow::progressChanged, &show,
        [&] {
            // Stops only once and only from the worker thread; the flag is atomic because the
            // worker writes it and the GUI thread reads it after the wait.
            if (show.progress() >= 6 && QThread::currentThread() != qApp->thread() && !stopOnWorker) {
                stopOnWorker = true;
                show.stop();
            }
        },
        Qt::DirectConnection);
    QSignalSpy stopped(&show, &TTransitionShow::stopped);
    show.setPicture(solid(50, 50, qRgb(5, 5, 5)));
    show.start();
    // stopped is still expected when the stop comes from a handler on the worker.
    ASSERT_TRUE(stopped.wait(10000));
    EXPECT_TRUE(stopOnWorker);
    EXPECT_FALSE(show.busy());
    const auto events = log.snapshot();
    EXPECT_EQ(std::count(events.begin(), events.end(), "complete"), 0);
    EXPECT_EQ(events.back(), "stop");
    EXPECT_LT(show.progress(), 100);
}

TEST(TransitionShow, HiddenOrDestroyedWhileAnimating)
{
    auto show = std::make_unique<TTransitionShow>();
    show->setDelay(20);
    show->setStep(2);
    show->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(show.get()));
    QSignalSpy completed(show.get(), &TTransitionShow::completed);
    show->setPicture(solid(60, 60, qRgb(4, 4, 4)));
    show->start();
    QTRY_VERIFY_WITH_TIMEOUT(show->progress() >= 4, 5000);
    // Nothing paints a hidden control; the animation must still run to its end.
    show->hide();
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 10000);

    // Connected after the first run, so it counts only stops raised by the second run or by
    // destruction.
    int stops = 0;
    QObject::connect(show.get(), &TTransitionShow::stopped, [&stops] { ++stops; });
    show->show();
    show->setStep(1);
    show->setDelay(30);
    show->setPicture(solid(60, 60, qRgb(8, 8, 8)));
    show->start();
    QTRY_VERIFY_WITH_TIMEOUT(show->progress() >= 2, 5000);
    show.reset(); // stops the worker without raising events
    // Delivers any queued signal, so a stopped raised during destruction would be counted.
    QApplication::processEvents();
    EXPECT_EQ(stops, 0);
}

TEST(TransitionShow, ManualSwitchesStopAndResumeTheWorker)
{
    TTransitionShow show;
    show.setDelay(30);
    show.setStep(1);
    show.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&show));
    QSignalSpy completed(&show, &TTransitionShow::completed);
    show.setPicture(solid(50, 50, qRgb(9, 9, 9)));
    show.start();
    QTRY_VERIFY_WITH_TIMEOUT(show.progress() >= 4, 5000);
    show.setManual(true);
    // Progress taken after switching to manual must stay fixed while the worker remains busy.
    const int held = show.progress();
    QTest::qWait(80);
    EXPECT_TRUE(show.busy());
    EXPECT_EQ(show.progress(), held);
    // Leaving manual must let the worker carry on from the held progress until it completes.
    show.setManual(false);
    ASSERT_TRUE(completed.wait(15000));
    EXPECT_EQ(show.progress(), 100);
}

TEST(TransitionShow, UnthreadedLoopRunsToTheEnd)
{
    TTransitionShow show;
    show.setThreaded(false);
    show.setDelay(0);
    // Reverse counts down from 100 in steps of 40: 60, 20, then 0, which gives the three frames of
    // automaticOrder(3).
    show.setStep(40);
    show.setReverse(true);
    show.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&show));
    EventLog log;
    log.attach(show);
    std::vector<int> progress;
    QObject::connect(&show, &TTransitionShow::progressChanged, &show,
                     [&] { progress.push_back(show.progress()); });
    QSignalSpy completed(&show, &TTransitionShow::completed);
    show.setPicture(solid(40, 40, qRgb(3, 3, 3)));
    show.start();
    // Frames after the first come from the event loop: start() returns at once.
    EXPECT_TRUE(show.busy());
    // completed may already have been raised while earlier waits ran the event loop; otherwise it
    // waits for it.
    ASSERT_TRUE(completed.count() > 0 || completed.wait(5000));
    EXPECT_EQ(log.snapshot(), automaticOrder(3));
    EXPECT_EQ(progress, (std::vector<int>{60, 20, 0}));
    // Reverse ends at the old picture.
    EXPECT_EQ(shown(show, 20, 20), qRgb(0, 0, 0));
}

TEST(TransitionShow, StopFromAHandlerEndsTheUnthreadedLoop)
{
    TTransitionShow show;
    show.setThreaded(false);
    show.setDelay(0);
    show.setStep(10);
    EventLog log;
    log.attach(show);
    QObject::connect(&show, &TTransitionShow::progressChanged, &show, [&] {
        // With step 10, progress goes 10 then 20; stopping at 20 leaves exactly two after events.
        if (show.progress() == 20)
            show.stop();
    });
    show.setPicture(solid(40, 40, qRgb(3, 3, 3)));
    show.start();
    // The unthreaded loop advances on the event loop, so the test polls until it is idle.
    QTRY_VERIFY_WITH_TIMEOUT(!show.busy(), 5000);
    const auto events = log.snapshot();
    EXPECT_EQ(std::count(events.begin(), events.end(), "after"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "complete"), 0);
    EXPECT_EQ(events.back(), "stop");
}

int main(int argc, char **argv)
{
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any test creates a widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
