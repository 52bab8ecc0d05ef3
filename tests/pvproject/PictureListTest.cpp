/*
 * Tests that PictureList keeps the eight values of each picture together when pictures are moved,
 * removed or cleared, that appending fills in defaults, and that clip settings read back as
 * written. fivePictures derives every value from the picture number, and order() reads that number
 * back from the info text and checks every other value against it. This way a value left behind by
 * a move or a removal shows up as a failed expectation.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"

#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/pictures/PictureList.h"

namespace {
// Five pictures whose every value names the picture, so misalignment shows.
PictureList fivePictures()
{
    PictureList list;
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString::number(i);
        // Picture n gets effect 100+n, transition 10+n, interval 20+n, caption text n, motion
        // "auto" n and clip "clip=" n.
        list.append({QStringLiteral("/p/") + n + QStringLiteral(".jpg"), n + QStringLiteral("x1x24b"),
                     QString::number(100 + i), QString::number(10 + i), QString::number(20 + i),
                     CaptionRecord::withPictureName(n, false), QStringLiteral("auto") + n,
                     QStringLiteral("clip=") + n});
    }
    return list;
}

QList<int> order(const PictureList &list)
{
    QList<int> result;
    for (int i = 0; i < list.count(); ++i) {
        const PictureList::Entry e = list.entry(i);
        // The number is one character of the info text, so this helper only works for up to nine
        // pictures.
        const int n = e.info.left(1).toInt();
        // Every value still belongs to the same picture.
        EXPECT_EQ(e.file, QStringLiteral("/p/%1.jpg").arg(n));
        EXPECT_EQ(e.effect, QString::number(100 + n));
        EXPECT_EQ(e.transition, QString::number(10 + n));
        EXPECT_EQ(e.interval, QString::number(20 + n));
        EXPECT_EQ(CaptionRecord::parse(e.caption)->text, QString::number(n));
        EXPECT_EQ(e.motion, QStringLiteral("auto%1").arg(n));
        EXPECT_EQ(e.clip, QStringLiteral("clip=%1").arg(n));
        result.append(n);
    }
    return result;
}
} // namespace

TEST(PictureList, MoveKeepsEveryValueWithItsPicture)
{
    struct Case
    {
        int from, to;
        QList<int> expected;
    };
    // The picture is taken out and put back at the target index of the shortened list. From 0 to
    // 3: [2,3,4,5] becomes [2,3,4,1,5]. A target equal to the count or a negative source leaves
    // the order as it was.
    const Case cases[] = {
        {0, 3, {2, 3, 4, 1, 5}},  {3, 0, {4, 1, 2, 3, 5}}, {2, 2, {1, 2, 3, 4, 5}},
        {4, 0, {5, 1, 2, 3, 4}},  {1, 5, {1, 2, 3, 4, 5}}, // dropped after the last thumbnail: nothing
        {-1, 2, {1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        PictureList list = fivePictures();
        list.move(c.from, c.to);
        EXPECT_EQ(order(list), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(PictureList, RemoveTakesExactlyTheSelectedPictures)
{
    PictureList list = fivePictures();
    // Indexes refer to the list before any removal, so their order does not matter. Here {4, 1}
    // takes pictures 5 and 2.
    list.removeAt({4, 1}); // pictures 5 and 2, selected in that order
    EXPECT_EQ(order(list), (QList<int>{1, 3, 4}));
    // A duplicate index removes its picture only once, and indexes out of range are ignored. From
    // [1,3,4] only picture 1 goes.
    list.removeAt({0, 0, 7, -1});
    EXPECT_EQ(order(list), (QList<int>{3, 4}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // Clearing empties every list of values, not only the file names.
    EXPECT_TRUE(list.captions().isEmpty() && list.effects().isEmpty() && list.intervals().isEmpty());
}

TEST(PictureList, NewPictureGetsDefaults)
{
    PictureList list;
    // Given only a file and its info, the picture gets effect "0", transition and interval "3" and
    // the default caption record.
    list.append(PictureList::Entry{QStringLiteral("a.png"), QStringLiteral("1x1x24b")});
    const PictureList::Entry e = list.entry(0);
    EXPECT_EQ(e.effect, QStringLiteral("0"));
    EXPECT_EQ(e.transition, QStringLiteral("3"));
    EXPECT_EQ(e.interval, QStringLiteral("3"));
    EXPECT_EQ(e.caption, QStringLiteral("0|0|18|12632256|0|0|1|1|4194368|1||0|0|Arial||"));
}

// A clip's settings as stored: every value on its own, unreadable ones at
// their defaults, an end before the start meaning the file's end.
TEST(PictureList, ClipSettingsReadBackAsWritten)
{
    struct Case
    {
        const char *text;
        bool clip;
        double from, to;
        int volume;
        const char *written;
        int music = ClipSettings::DefaultMusic;
    };
    // Only "clip", with any case and spaces around it, or "clip=" followed by from, to, volume and
    // music, makes a clip. An end before the start becomes 0, meaning the file's end. Values that
    // cannot be read take their defaults, volume is capped at 400 and music at 100. The text
    // leaves out every trailing value still at its default.
    const Case cases[] = {
        {"", false, 0, 0, 100, ""},
        {"auto", false, 0, 0, 100, ""},
        {"clipper", false, 0, 0, 100, ""},
        {"clip", true, 0, 0, 100, "clip"},
        {" CLIP ", true, 0, 0, 100, "clip"},
        {"clip=1.5,4,80", true, 1.5, 4, 80, "clip=1.5,4,80"},
        {"clip=0.5,,0", true, 0.5, 0, 0, "clip=0.5,,0"},
        {"clip=3,2,50", true, 3, 0, 50, "clip=3,,50"},
        {"clip=x,-1,", true, 0, 0, 100, "clip"},
        {"clip=,,900", true, 0, 0, 400, "clip=0,,400"},
        {"clip=1,,80,10", true, 1, 0, 80, "clip=1,,80,10", 10},
        {"clip=0,,100,0", true, 0, 0, 100, "clip=0,,100,0", 0},
        {"clip=0,,100,250", true, 0, 0, 100, "clip=0,,100,100", 100},
        {"clip=0,,100,30", true, 0, 0, 100, "clip", 30},
    };
    for (const Case &c : cases) {
        const std::optional<ClipSettings> clip = ClipSettings::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(clip.has_value(), c.clip) << c.text;
        if (!clip)
            continue;
        EXPECT_EQ(clip->from, c.from) << c.text;
        EXPECT_EQ(clip->to, c.to) << c.text;
        EXPECT_EQ(clip->volume, c.volume) << c.text;
        EXPECT_EQ(clip->music, c.music) << c.text;
        EXPECT_EQ(clip->text(), QString::fromLatin1(c.written)) << c.text;
        // Writing and reading back must give equal settings.
        EXPECT_EQ(ClipSettings::parse(clip->text()), clip) << c.text;
    }
    // The part that plays: up to the end asked for, or the file's end.
    EXPECT_DOUBLE_EQ((ClipSettings{1, 4, 100}.length(10)), 3.0);
    EXPECT_DOUBLE_EQ((ClipSettings{1, 0, 100}.length(10)), 9.0);
    EXPECT_DOUBLE_EQ((ClipSettings{1, 30, 100}.length(10)), 9.0);
}
