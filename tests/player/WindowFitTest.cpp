#include <gtest/gtest.h>

#include "lumevora/player/WindowFit.h"

namespace {

const QSize kControls(0, 100); // the control panel under the video
const QSize kMinimum(296, 119);
const QMargins kFrame(2, 30, 2, 2);

TEST(WindowFit, PlayerWindowKeepsTheVideoShapeAndStaysOnTheScreen)
{
    const struct
    {
        const char *name;
        QSize video;
        QRect screen;
        QRect current; ///< frame before the fit
        QSize display; ///< expected display area
        QPoint frameTopLeft;
    } cases[] = {
        // 1920 x 1080 on 1024 x 768: shrinks to the width left by the frame.
        {"1080p on a small screen",
         {1920, 1080},
         {0, 0, 1024, 768},
         {100, 100, 400, 300},
         {1020, 574},
         {0, 63}},
        // A 16:9 title (mplayer reports 720 x 576 as 1024 x 576) keeps 16:9.
        {"16:9 disc title", {1024, 576}, {0, 0, 1024, 768}, {0, 0, 400, 300}, {1020, 574}, {0, 0}},
        {"4:3 disc title fits", {768, 576}, {0, 0, 1024, 768}, {10, 20, 400, 300}, {768, 576}, {10, 20}},
        // Tall enough that the height decides: 1600 x 1000 with a panel at the top.
        {"1080p under a panel", {1920, 1080}, {0, 40, 1600, 960}, {0, 40, 400, 300}, {1472, 828}, {0, 40}},
        // Fits, but would hang off the right and bottom edges where it stood.
        {"moved back on the screen",
         {640, 480},
         {0, 0, 1024, 768},
         {900, 500, 400, 300},
         {640, 480},
         {380, 156}},
        // Small videos are not blown up; the window keeps its minimum width.
        {"tiny", {160, 90}, {0, 0, 1024, 768}, {0, 0, 400, 300}, {296, 90}, {0, 0}},
        // A screen left of the primary one.
        {"second screen", {1920, 1080}, {-1280, 0, 1280, 1024}, {-200, 0, 400, 300}, {1276, 717}, {-1280, 0}},
    };
    for (const auto &c : cases) {
        const QRect client =
            WindowFit::playerWindow(c.video, kControls, kMinimum, kFrame, c.screen, c.current);
        const QRect frame = client.marginsAdded(kFrame);
        EXPECT_TRUE(c.screen.contains(frame)) << c.name;
        const QSize display = client.size() - kControls;
        EXPECT_NEAR(display.width(), c.display.width(), 1) << c.name;
        EXPECT_NEAR(display.height(), c.display.height(), 1) << c.name;
        EXPECT_GE(client.width(), kMinimum.width()) << c.name;
        if (display.width() > kMinimum.width() - kControls.width()) { // not widened by the minimum
            EXPECT_NEAR(double(display.width()) / display.height(),
                        double(c.video.width()) / c.video.height(), 0.01)
                << c.name;
        }
        EXPECT_EQ(frame.topLeft(), c.frameTopLeft) << c.name;
    }
}

TEST(WindowFit, ToolWindowsBesideThePlayerAndOnTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize content(260, 330);
    // Room on the right: beside it, same top.
    QRect client = WindowFit::toolWindow(content, kFrame, QRect(100, 50, 700, 500), screen);
    EXPECT_EQ(client.marginsAdded(kFrame).topLeft(), QPoint(800, 50));
    EXPECT_EQ(client.size(), content);
    // The player at the right edge (x = 1576 was where it opened): on its left.
    client = WindowFit::toolWindow(content, kFrame, QRect(1000, 50, 576, 500), screen);
    EXPECT_TRUE(screen.contains(client.marginsAdded(kFrame)));
    EXPECT_EQ(client.marginsAdded(kFrame).right(), 999);
    // Taller than the screen: cut to it.
    client = WindowFit::toolWindow(QSize(260, 1025), kFrame, QRect(0, 300, 600, 400), screen);
    EXPECT_TRUE(screen.contains(client.marginsAdded(kFrame)));
    EXPECT_EQ(client.height(), 1000 - 32);
    // The player fills the screen: the window still lies on it.
    client = WindowFit::toolWindow(content, kFrame, screen, screen);
    EXPECT_TRUE(screen.contains(client.marginsAdded(kFrame)));
}

} // namespace
