/*
 * Tests TransitionEngine, which holds the current frame and moves from the last shown frame to a
 * new picture through a chosen effect style. A run goes through start, setProgress and stop. In
 * manual mode the caller drives the progress; otherwise start steps through it by the step size
 * and returns only after the run ends. Each rendered write raises onBeforeNewFrame,
 * onAfterNewFrame and then onProgress. An automatic run that finishes raises onComplete before
 * onStop. The show helper leaves the engine idle with a picture as its frame, and Recorder logs
 * the callbacks in order.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "TransitionTestSupport.h"
#include "pictavio/transitions/TransitionEffects.h"
#include "pictavio/transitions/TransitionEngine.h"

namespace {

// Builds an RGB32 image filled with one colour, for tests that only need to tell pictures apart.
QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Shows @p picture completely, leaving the engine idle with it as its frame.
void show(TransitionEngine &engine, const QImage &picture)
{
    // Manual mode stops start from animating by itself. Progress 100 draws the whole picture, and
    // stop returns the engine to idle with that picture kept as its frame.
    engine.setManual(true);
    engine.setPicture(picture);
    engine.start();
    engine.setProgress(100);
    engine.stop();
}

// Recorder's callbacks capture this and the engine by reference, so both must outlive any call the
// engine makes.
struct Recorder
{
    std::vector<std::string> events;
    std::vector<int> progress;

    void attach(TransitionEngine &engine)
    {
        engine.onStart = [this] { events.push_back("start"); };
        engine.onStop = [this] { events.push_back("stop"); };
        engine.onComplete = [this] { events.push_back("complete"); };
        engine.onBeforeNewFrame = [this](const QImage &, const QImage &) { events.push_back("before"); };
        engine.onAfterNewFrame = [this](const QImage &) { events.push_back("after"); };
        // The progress is read inside the callback, so the value recorded is the one current when
        // the event fires.
        engine.onProgress = [this, &engine] {
            events.push_back("progress");
            progress.push_back(engine.progress());
        };
    }
};

} // namespace

// The defaults are style 51 and step 4. The step is clamped to 1..100, so 0 gives 1 and 250 gives
// 100.
TEST(TransitionEngine, DefaultsAndSetterRules)
{
    TransitionEngine engine;
    EXPECT_EQ(engine.style(), 51);
    EXPECT_EQ(engine.step(), 4);
    EXPECT_FALSE(engine.manual());
    EXPECT_FALSE(engine.reverse());
    EXPECT_FALSE(engine.busy());
    engine.setStep(0);
    EXPECT_EQ(engine.step(), 1);
    engine.setStep(250);
    EXPECT_EQ(engine.step(), 100);
    // Style 155 is out of range and leaves 51, while style 0, the custom style, is accepted.
    engine.setStyle(155);
    EXPECT_EQ(engine.style(), 51);
    engine.setStyle(0);
    EXPECT_EQ(engine.style(), 0);
    // Writing progress while idle has no effect.
    engine.setProgress(40);
    EXPECT_EQ(engine.progress(), 0);
    // Manual resets the progress to the start of the direction while idle.
    engine.setReverse(true);
    engine.setManual(true);
    EXPECT_EQ(engine.progress(), 100);
}

// Names match regardless of case. A name shared by two styles resolves to the lower number, so the
// bottom entry gives 18, not 33.
TEST(TransitionEngine, StyleNameLookup)
{
    TransitionEngine engine;
    struct Case
    {
        const char *text;
        int expected;
    };
    const Case cases[] = {
        {"custom", 0},
        {"FADE", 118},
        {"Ken Burn", 154},
        {"expand from BOTTOM", 18},
        {"Expand in from top", 25},
        {"no such effect", 25},
        {"CuStOm", 0},
        {"n3", 153},
    };
    for (const Case &c : cases) {
        engine.setStyleName(QString::fromLatin1(c.text));
        EXPECT_EQ(engine.style(), c.expected) << c.text;
    }
    EXPECT_EQ(engine.styleName(), QStringLiteral("n3"));
    engine.setStyle(0);
    EXPECT_EQ(engine.styleName(), QStringLiteral("Custom"));
    // Style 34 reports the name it shares with 25.
    engine.setStyle(34);
    EXPECT_EQ(engine.styleName(), QStringLiteral("Expand in from top"));
}

// For every style including 0, the frame must be the old picture right after start and at progress
// 0, and the new picture at 100 and after stop.
TEST(TransitionEngine, EveryStyleShowsOldAtZeroAndNewAtHundred)
{
    const int w = 48, h = 36;
    const QImage oldPicture = taggedPicture(w, h, OldTag);
    const QImage newPicture = taggedPicture(w, h, NewTag);
    for (int style = 0; style <= TransitionEngine::MaxStyle; ++style) {
        TransitionEngine engine;
        show(engine, oldPicture);
        engine.setStyle(style);
        engine.setPicture(newPicture);
        engine.start();
        ASSERT_TRUE(engine.busy());
        EXPECT_EQ(engine.frame(), oldPicture) << "after start, style " << style;
        // The detour to 50 checks that going back to 0 restores the old picture rather than
        // keeping pixels already drawn.
        engine.setProgress(50);
        engine.setProgress(0);
        EXPECT_EQ(engine.frame(), oldPicture) << "at 0, style " << style;
        engine.setProgress(100);
        EXPECT_EQ(engine.frame(), newPicture) << "at 100, style " << style;
        engine.stop();
        EXPECT_EQ(engine.frame(), newPicture) << "frame survives, style " << style;
    }
}

// Without an onCustomDraw handler, style 0 keeps the old frame until the end. Once a handler is
// set, the next write calls it once with the new picture and the frame.
TEST(TransitionEngine, CustomStyleWithoutHandlerIsAHardCut)
{
    TransitionEngine engine;
    show(engine, solid(10, 10, qRgb(1, 2, 3)));
    engine.setStyle(0);
    engine.setPicture(solid(10, 10, qRgb(200, 100, 0)));
    engine.start();
    for (int p = 1; p <= 99; p += 14) {
        engine.setProgress(p);
        EXPECT_EQ(engine.frame(), solid(10, 10, qRgb(1, 2, 3))) << p;
    }
    int drawn = 0;
    engine.onCustomDraw = [&drawn](const QImage &picture, QImage &frame) {
        ++drawn;
        frame.setPixel(0, 0, picture.pixel(0, 0));
    };
    engine.setProgress(50);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(engine.frame().pixel(0, 0), qRgb(200, 100, 0));
}

// A transition starts from the last frame placed in the top-left corner of a black image of the
// new picture's size. Here that is the 4 × 4 grey inside an 8 × 6 frame.
TEST(TransitionEngine, OldPictureIsTheLastFrameOnBlack)
{
    TransitionEngine engine;
    show(engine, solid(4, 4, qRgb(9, 9, 9)));
    engine.setPicture(solid(8, 6, qRgb(250, 250, 250)));
    engine.start();
    // The larger picture grows out of the last frame, black around it.
    EXPECT_EQ(engine.frame().pixel(3, 3), qRgb(9, 9, 9));
    EXPECT_EQ(engine.frame().pixel(7, 5), qRgb(0, 0, 0));
    engine.stop();

    // After clearScreen there is no frame, so the next start begins from all black.
    engine.clearScreen();
    EXPECT_TRUE(engine.frame().isNull());
    engine.setPicture(solid(8, 6, qRgb(5, 5, 5)));
    engine.start();
    EXPECT_EQ(engine.frame(), solid(8, 6, qRgb(0, 0, 0)));
    // ClearScreen is ignored while busy.
    engine.clearScreen();
    EXPECT_FALSE(engine.frame().isNull());
}

// Each rendered write produces before, after and progress, in that order. In manual mode, reaching
// 100 does not complete the run, and a second stop raises nothing.
TEST(TransitionEngine, ManualEventOrderAndRepeatedWrites)
{
    TransitionEngine engine;
    Recorder rec;
    rec.attach(engine);
    engine.setManual(true);
    engine.setPicture(solid(20, 10, qRgb(1, 1, 1)));
    engine.start();
    engine.start(); // ignored while busy
    engine.setProgress(30);
    engine.setProgress(30);  // same value renders once
    engine.setProgress(250); // taken as 100, shows the new picture, does not complete
    EXPECT_TRUE(engine.busy());
    engine.stop();
    engine.stop();
    const std::vector<std::string> expected = {"start",  "before", "after",    "progress",
                                               "before", "after",  "progress", "stop"};
    EXPECT_EQ(rec.events, expected);
    EXPECT_EQ(rec.progress, (std::vector<int>{30, 100}));
    EXPECT_FALSE(engine.busy());
}

// With step 40 the progress goes 40, 80, then 120 capped to 100. Complete comes before stop, and
// start returns idle.
TEST(TransitionEngine, AutomaticRunRaisesCompleteThenStop)
{
    TransitionEngine engine;
    Recorder rec;
    rec.attach(engine);
    engine.setStep(40);
    engine.setPicture(solid(20, 10, qRgb(1, 1, 1)));
    engine.start();
    EXPECT_FALSE(engine.busy());
    std::vector<std::string> expected = {"start"};
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), {"before", "after", "progress"});
    expected.insert(expected.end(), {"complete", "stop"});
    EXPECT_EQ(rec.events, expected);
    EXPECT_EQ(rec.progress, (std::vector<int>{40, 80, 100}));
}

// Step 3 gives 3, 6, …, 99 and then 100, which is 34 writes. In reverse the run goes 97, 94, …, 1
// and then 0. Step 100 takes a single write.
TEST(TransitionEngine, StepSequences)
{
    struct Case
    {
        int step;
        bool reverse;
        std::vector<int> expected;
    };
    std::vector<int> up3, down3;
    for (int p = 3; p < 100; p += 3)
        up3.push_back(p);
    up3.push_back(100);
    for (int p = 97; p > 0; p -= 3)
        down3.push_back(p);
    down3.push_back(0);
    const Case cases[] = {{3, false, up3}, {3, true, down3}, {100, false, {100}}, {100, true, {0}}};
    for (const Case &c : cases) {
        TransitionEngine engine;
        Recorder rec;
        rec.attach(engine);
        engine.setStep(c.step);
        engine.setReverse(c.reverse);
        engine.setPicture(solid(8, 8, qRgb(1, 1, 1)));
        engine.start();
        EXPECT_EQ(rec.progress, c.expected) << "step " << c.step << (c.reverse ? " reverse" : "");
        EXPECT_EQ(rec.events.back(), "stop");
    }
    EXPECT_EQ(up3.size(), 34u);
}

// Replacing onProgress after attach overrides Recorder's handler. Calling stop from inside it at
// 30 ends the run after writes 10, 20 and 30, with no complete.
TEST(TransitionEngine, StopDuringAnimationEndsWithoutComplete)
{
    TransitionEngine engine;
    Recorder rec;
    rec.attach(engine);
    engine.setStep(10);
    engine.onProgress = [&] {
        rec.events.push_back("progress");
        if (engine.progress() == 30)
            engine.stop();
    };
    engine.setPicture(solid(8, 8, qRgb(1, 1, 1)));
    engine.start();
    EXPECT_FALSE(engine.busy());
    const std::vector<std::string> tail(rec.events.end() - 2, rec.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"progress", "stop"}));
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "complete"), 0);
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "progress"), 3);
}

// Turning manual off mid-run continues automatically from 60 by step 25: 85, then 110 capped to
// 100, then complete and stop.
TEST(TransitionEngine, SwitchingManualOffAnimatesFromTheCurrentProgress)
{
    TransitionEngine engine;
    Recorder rec;
    rec.attach(engine);
    engine.setManual(true);
    engine.setStep(25);
    engine.setPicture(solid(8, 8, qRgb(1, 1, 1)));
    engine.start();
    engine.setProgress(60);
    engine.setManual(false);
    EXPECT_EQ(rec.progress, (std::vector<int>{60, 85, 100}));
    EXPECT_EQ(rec.events.back(), "stop");
    EXPECT_EQ(rec.events[rec.events.size() - 2], "complete");
}

// The step is 100 / 50 = 2. The writes are k * 100 / 51 for k = 1..49, which gives 1, 3, …, 96,
// followed by an explicit 100.
TEST(TransitionEngine, RendererDrivingPattern)
{
    // ClearScreen, manual, per picture: stop if busy, picture, style, step,
    // progress 1 (ignored while idle), start, then one write per frame.
    TransitionEngine engine;
    engine.clearScreen();
    engine.setManual(true);
    QImage last;
    // copy() keeps a detached snapshot of the frame handed to the callback.
    engine.onAfterNewFrame = [&last](const QImage &frame) { last = frame.copy(); };
    const QImage pictures[] = {taggedPicture(72, 58, OldTag), taggedPicture(72, 58, NewTag)};
    for (const QImage &picture : pictures) {
        if (engine.busy())
            engine.stop();
        engine.setPicture(picture);
        engine.setStyle(118);
        engine.setStep(100 / (2 * 25));
        // This write comes while the engine is idle, so it has no effect.
        engine.setProgress(1);
        engine.start();
        for (int k = 1; k <= 49; ++k)
            engine.setProgress(k * 100 / 51);
        engine.setProgress(100);
        EXPECT_EQ(last, picture);
    }
}

// An exception from onAfterNewFrame must come out of setProgress, and the engine must stay usable
// afterwards.
TEST(TransitionEngine, AFailingFrameReachesTheCallerAndReleasesTheEngine)
{
    TransitionEngine engine;
    engine.setManual(true);
    engine.setPicture(solid(8, 8, qRgb(7, 7, 7)));
    engine.start();
    bool fail = true;
    engine.onAfterNewFrame = [&fail](const QImage &) {
        if (fail)
            throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(engine.setProgress(40), std::runtime_error);
    fail = false;
    // The guard was released: the next write renders normally.
    engine.setProgress(100);
    EXPECT_EQ(engine.frame(), solid(8, 8, qRgb(7, 7, 7)));
    // The lock is tried from another thread, so a lock still held by this thread would show as not
    // free.
    bool free = false;
    std::thread other([&] {
        free = engine.frameMutex().try_lock();
        if (free)
            engine.frameMutex().unlock();
    });
    other.join();
    EXPECT_TRUE(free);
}
