// The run of identical frames both codecs follow: what continues a run, and
// from which frame a run is held and repeated.

#include <gtest/gtest.h>

#include <QImage>

#include "common/encoder/HeldRun.h"

namespace {

QImage solid(QRgb colour, QSize size = QSize(64, 48), QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

TEST(HeldRun, FramesOfARunAreHeldAndRepeatedFromTheirFourth)
{
    struct Step
    {
        int64_t length;
        bool held;
        bool repeats;
    };
    // One picture seven times (each a picture of its own with the same
    // pixels), as a source hands a still it draws anew for every frame.
    const Step steps[] = {{1, false, false}, {2, false, false}, {3, true, false}, {4, true, true},
                          {5, true, true},   {6, true, true},   {7, true, true}};
    mcl::HeldRun run;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.length);
        const QImage frame = solid(qRgb(10, 20, 30));
        if (run.continuedBy(frame))
            run.extend();
        else
            run.begin(frame, 40);
        EXPECT_EQ(run.start(), 40);
        EXPECT_EQ(run.length(), step.length);
        EXPECT_EQ(run.held(), step.held);
        EXPECT_EQ(run.lastRepeats(), step.repeats);
    }
    // Another picture ends it; the new run starts afresh.
    const QImage other = solid(qRgb(10, 20, 31));
    EXPECT_FALSE(run.continuedBy(other));
    run.begin(other, 47);
    EXPECT_EQ(run.start(), 47);
    EXPECT_EQ(run.length(), 1);
    EXPECT_FALSE(run.held());
    EXPECT_FALSE(run.lastRepeats());
}

TEST(HeldRun, OnlyTheSamePixelsInTheSameShapeContinueARun)
{
    const QImage picture = solid(qRgb(200, 100, 50));
    QImage onePixel = picture.copy();
    onePixel.setPixel(63, 47, qRgb(200, 100, 51)); // the last pixel: a prefix compare misses it
    struct Case
    {
        const char *name;
        QImage frame;
        bool continues;
    };
    const Case cases[] = {
        {"the same image", picture, true},
        {"a deep copy", picture.copy(), true},
        {"one pixel differs", onePixel, false},
        {"another size", solid(qRgb(200, 100, 50), QSize(64, 49)), false},
        {"another pixel format", solid(qRgb(200, 100, 50), QSize(64, 48), QImage::Format_ARGB32), false},
        {"no picture", QImage(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mcl::HeldRun run;
        EXPECT_FALSE(run.continuedBy(c.frame)); // nothing to continue yet
        run.begin(picture, 0);
        EXPECT_EQ(run.continuedBy(c.frame), c.continues);
        run.clear();
        EXPECT_TRUE(run.empty());
        EXPECT_FALSE(run.continuedBy(c.frame));
    }
}

} // namespace
