/*
 * Checks DiscPlan, which decides whether a list of titles fits a DVD-5 or DVD-9 and at what video
 * rate. DiscPlan::make takes the titles, the disc, and optionally a quality choice and a menu
 * load. It returns a Plan whose per-title byte estimates, menu room, shared video rate, lowered
 * flag and refusal text the tests compare with each other and with 97 percent of the disc
 * capacity. describe and describeQuality turn a Plan into the lines shown to the user, and
 * resolveQuality maps the choice and the lowered flag to one or two passes. The remaining tests
 * cover parsing quality names and disc texts, and placing chapter points inside each title.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "QStringPrinter.h"

#include "lumevora/authoring/DiscPlan.h"

namespace {

// Times are in microseconds, so Second is one million and Hour is 3 600 000 000, the units every
// durationUs field takes.
constexpr qint64 Second = 1000000;
constexpr qint64 Hour = 3600 * Second;

// A title to be converted: only a name and a length are set, and copied keeps its default, so the
// plan chooses its video rate.
DiscPlan::Title converted(qint64 us)
{
    DiscPlan::Title t;
    t.name = QStringLiteral("clip.mp4");
    t.durationUs = us;
    return t;
}

// A DVD-ready title that is copied as it stands, so the plan must count its fileSize unchanged and
// give it no video rate, as the loop below checks.
DiscPlan::Title ready(qint64 us, qint64 bytes)
{
    DiscPlan::Title t;
    t.name = QStringLiteral("ready.mpg");
    t.durationUs = us;
    t.fileSize = bytes;
    t.copied = true;
    return t;
}

// The plan keeps the usual rate while it fits, lowers every converted title
// to one rate when it does not, and refuses below the lowest rate.
TEST(DiscPlanTest, RatesAndVerdictsForDiscsAndLengths)
{
    using DiscPlan::Disc;
    // lowestKbps and highestKbps bound only the converted titles' rate, so the cases with nothing
    // but ready titles set both to 0 and the bounds are never read.
    struct Case
    {
        const char *what;
        std::vector<DiscPlan::Title> titles;
        Disc disc;
        bool fits;
        bool lowered;
        int lowestKbps; ///< the converted titles' rate is at least this
        int highestKbps;
    };
    // On DVD-5 the limit is 4 700 000 000 * 97 / 100 = 4 559 000 000 bytes. A 4 600 000 000-byte
    // ready title is over it but under DVD-9's 8 245 000 000. A 4 000 000 000-byte one leaves too
    // little for even an hour at 2000 kb/s, so it is refused.
    const Case cases[] = {
        {"one hour", {converted(Hour)}, Disc::Dvd5, true, false, 6000, 6000},
        {"3 hours", {converted(3 * Hour)}, Disc::Dvd5, true, true, 2000, 5999},
        {"3 hours in three titles",
         {converted(Hour), converted(Hour), converted(Hour)},
         Disc::Dvd5,
         true,
         true,
         2000,
         5999},
        {"3 hours on a DVD-9", {converted(3 * Hour)}, Disc::Dvd9, true, true, 5000, 5999},
        {"2 hours on a DVD-9", {converted(2 * Hour)}, Disc::Dvd9, true, false, 6000, 6000},
        {"20 hours", {converted(20 * Hour)}, Disc::Dvd5, false, true, 2000, 2000},
        {"5 hours", {converted(5 * Hour)}, Disc::Dvd5, false, true, 2000, 2000},
        {"5 hours on a DVD-9", {converted(5 * Hour)}, Disc::Dvd9, true, true, 2000, 5999},
        // A DVD-ready title keeps its size; the converted one makes room.
        {"4 GB ready and an hour",
         {ready(2 * Hour, 4000000000), converted(Hour)},
         Disc::Dvd5,
         false,
         true,
         2000,
         2000},
        {"3 GB ready and an hour",
         {ready(Hour, 3000000000), converted(Hour)},
         Disc::Dvd5,
         true,
         true,
         2000,
         5999},
        {"ready titles too big", {ready(Hour, 4600000000)}, Disc::Dvd5, false, false, 0, 0},
        {"ready titles on a DVD-9", {ready(Hour, 4600000000)}, Disc::Dvd9, true, false, 0, 0},
    };
    for (const Case &c : cases) {
        const DiscPlan::Plan plan = DiscPlan::make(c.titles, c.disc);
        EXPECT_EQ(plan.fits, c.fits) << c.what;
        EXPECT_EQ(plan.lowered, c.lowered) << c.what;
        // A refusal text exists exactly when the plan does not fit, so either field can be tested.
        EXPECT_EQ(plan.fits, plan.refusal.isEmpty()) << c.what;
        ASSERT_EQ(plan.titles.size(), c.titles.size()) << c.what;
        qint64 sum = 0;
        for (int i = 0; i < int(c.titles.size()); ++i) {
            const DiscPlan::PlannedTitle &p = plan.titles[size_t(i)];
            sum += p.estimatedBytes;
            // Copied titles report rate 0 and their own file size. Converted ones all report the
            // single plan.videoKbps, whatever their length.
            if (p.title.copied) {
                EXPECT_EQ(plan.videoKbpsOf(i), 0) << c.what;
                EXPECT_EQ(p.estimatedBytes, p.title.fileSize) << c.what;
            } else {
                EXPECT_GE(plan.videoKbpsOf(i), c.lowestKbps) << c.what;
                EXPECT_LE(plan.videoKbpsOf(i), c.highestKbps) << c.what;
                EXPECT_EQ(plan.videoKbpsOf(i), plan.videoKbps) << c.what;
            }
        }
        // The plan's total is the per-title estimates plus the menu room and nothing else.
        EXPECT_EQ(plan.estimatedBytes, sum + plan.menuBytes) << c.what;
        // What fits stays inside the disc with the room for menus left over.
        if (plan.fits)
            EXPECT_LE(plan.estimatedBytes, DiscPlan::capacity(c.disc) * 97 / 100) << c.what;
        else
            EXPECT_GT(plan.estimatedBytes, DiscPlan::capacity(c.disc) * 97 / 100) << c.what;
    }
}

TEST(DiscPlanTest, ALoweredRateFillsTheDiscAndNoMore)
{
    // The usable room here is the 4 559 000 000 bytes the comment below names.
    const DiscPlan::Plan plan = DiscPlan::make({converted(3 * Hour)}, DiscPlan::Disc::Dvd5);
    ASSERT_TRUE(plan.fits);
    // 3 hours: 4 559 000 000 bytes left for the titles, sound and packing
    // take their share, the video gets the rest rounded down.
    EXPECT_EQ(plan.videoKbps, 2862);
    EXPECT_LE(plan.estimatedBytes, plan.usableBytes);
    // One kb/s more overflows the usable bytes, so 2862 is the highest whole rate that fits, not
    // merely some rate that fits.
    EXPECT_GT(DiscPlan::convertedBytes(3 * Hour, plan.videoKbps + 1), plan.usableBytes);
    // Pins the exact size formula for a converted title, so any change to how sound or packing is
    // counted shows up here.
    EXPECT_EQ(DiscPlan::convertedBytes(1000 * Second, 6000), 822120000);
}

// Every sound stream of a converted title takes its room: eight streams
// lower the video rate of a disc that one stream leaves at the usual rate.
TEST(DiscPlanTest, EverySoundStreamIsCounted)
{
    // An hour and a half with the default sound stays at the usual rate (one.lowered is false).
    // Setting 8 * 448 = 3584 kb/s of sound makes the same length need a lower video rate.
    DiscPlan::Title many = converted(Hour + Hour / 2);
    many.audioKbps = 8 * 448;
    const DiscPlan::Plan one = DiscPlan::make({converted(Hour + Hour / 2)}, DiscPlan::Disc::Dvd5);
    const DiscPlan::Plan eight = DiscPlan::make({many}, DiscPlan::Disc::Dvd5);
    EXPECT_FALSE(one.lowered);
    ASSERT_TRUE(eight.fits);
    EXPECT_TRUE(eight.lowered);
    EXPECT_LE(eight.estimatedBytes, eight.usableBytes);
    // The third argument of convertedBytes is the sound rate, so the per-title estimate must use
    // the title's own audioKbps.
    EXPECT_EQ(eight.titles.at(0).estimatedBytes,
              DiscPlan::convertedBytes(many.durationUs, eight.videoKbps, 8 * 448));
    EXPECT_TRUE(DiscPlan::describe(eight).at(1).contains(QStringLiteral("sound 3584 kb/s")))
        << qPrintable(DiscPlan::describe(eight).at(1));
}

TEST(DiscPlanTest, ARefusalNamesTheTotalLengthAndWhatFits)
{
    // 12 + 8 hours: the refusal names the combined 20:00:00, not either title's length.
    const DiscPlan::Plan plan =
        DiscPlan::make({converted(12 * Hour), converted(8 * Hour)}, DiscPlan::Disc::Dvd5);
    ASSERT_FALSE(plan.fits);
    EXPECT_TRUE(plan.refusal.contains(QStringLiteral("20:00:00"))) << plan.refusal.toStdString();
    EXPECT_TRUE(plan.refusal.contains(QStringLiteral("DVD-5"))) << plan.refusal.toStdString();
    // The refusal names 2000 kb/s, the lowest rate the plan will use.
    EXPECT_TRUE(plan.refusal.contains(QStringLiteral("2000 kb/s"))) << plan.refusal.toStdString();
    // 4 559 000 000 bytes at 2448 kb/s with packing: 4 hours 3 minutes.
    EXPECT_TRUE(plan.refusal.contains(QStringLiteral("04:03:2"))) << plan.refusal.toStdString();

    // A DVD-ready part counts towards what fits at its own length.
    const DiscPlan::Plan mixed =
        DiscPlan::make({ready(Hour, 1000000000), converted(19 * Hour)}, DiscPlan::Disc::Dvd5);
    // The ready hour takes 1 000 000 000 bytes but adds its full hour to what fits, giving
    // 04:10:0x instead of the converted-only 04:03:2x.
    ASSERT_FALSE(mixed.fits);
    EXPECT_TRUE(mixed.refusal.contains(QStringLiteral("20:00:00"))) << mixed.refusal.toStdString();
    EXPECT_TRUE(mixed.refusal.contains(QStringLiteral("04:10:0"))) << mixed.refusal.toStdString();

    // describe includes the refusal text as one of its lines, word for word.
    const QStringList lines = DiscPlan::describe(plan);
    EXPECT_TRUE(lines.contains(plan.refusal));
}

// The menu pages take their room before the titles share the rest: title
// pages and the scene pages of titles with chapters, longer with music.
TEST(DiscPlanTest, MenuPagesAreCountedBeforeTheTitles)
{
    // With chapters every 5 minutes, the 12-minute title has 3 chapter points and the 3-hour title
    // has 36.
    const std::vector<DiscPlan::Title> titles{converted(12 * 60 * Second), converted(3 * Hour)};
    const DiscPlan::Plan bare = DiscPlan::make(titles, DiscPlan::Disc::Dvd5);
    DiscPlan::MenuLoad menus; // chapters every 5 minutes: 3 and 36
    const DiscPlan::Plan plan = DiscPlan::make(titles, DiscPlan::Disc::Dvd5, {}, menus);
    // 11 pages: one title page, one scene page for the short title's 3 chapters, and 9 for the
    // long title's 36.
    EXPECT_EQ(plan.menuPages, 1 + 1 + 9);
    // The default page length costs the same as menuBytes with 0.6 seconds per page. The next
    // check requires more than 500 000 bytes per page.
    EXPECT_EQ(plan.menuBytes, DiscPlan::menuBytes(11, 0.6));
    EXPECT_GT(plan.menuBytes, 11 * 500000);
    EXPECT_LE(plan.estimatedBytes, plan.usableBytes);
    // Menu room comes out of the same budget, so the shared video rate drops below that of the
    // plan without menus.
    EXPECT_LT(plan.videoKbps, bare.videoKbps);
    // The pattern accepts "page" or "pages" and an optional single decimal of MB, and filter picks
    // the menus line out of describe's output.
    const QRegularExpression menusLine(QStringLiteral("^Menus: (\\d+) pages?, \\d+(\\.\\d)? MB$"));
    EXPECT_EQ(DiscPlan::describe(plan).filter(menusLine),
              QStringList{QStringLiteral("Menus: 11 pages, 5.7 MB")});

    // Without scene menus, only the title page remains.
    menus.sceneMenus = false;
    const DiscPlan::Plan onePage = DiscPlan::make(titles, DiscPlan::Disc::Dvd5, {}, menus);
    EXPECT_EQ(onePage.menuPages, 1);
    const QStringList onePageLines = DiscPlan::describe(onePage).filter(menusLine);
    ASSERT_EQ(onePageLines.size(), 1);
    EXPECT_TRUE(onePageLines.first().startsWith(QStringLiteral("Menus: 1 page, ")))
        << onePageLines.first().toStdString();
    // Each page now lasts a minute, as it does when menus play music.
    menus.pageSeconds = 60; // music
    EXPECT_EQ(DiscPlan::make(titles, DiscPlan::Disc::Dvd5, {}, menus).menuBytes, DiscPlan::menuBytes(1, 60));
    // 60 s is 20 times 3 s, but the check asks only for more than 15 times, so the size must grow
    // with length without being strictly proportional.
    EXPECT_GT(DiscPlan::menuBytes(1, 60), 15 * DiscPlan::menuBytes(1, 3));
}

TEST(DiscPlanTest, DescriptionListsEveryTitleAndTheTotal)
{
    // 90 seconds ready plus 3 hours converted gives the Total 03:01:30 checked below.
    const DiscPlan::Plan plan =
        DiscPlan::make({ready(90 * Second, 50000000), converted(3 * Hour)}, DiscPlan::Disc::Dvd5);
    const QStringList lines = DiscPlan::describe(plan);
    // The lines run: disc header, one line per title in input order, the total, and a last line
    // saying the rate was lowered.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("DVD-5 (4.7 GB)")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Title 1: 00:01:30"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("DVD-ready"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("Title 2: 03:00:00"))) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral("video %1 kb/s").arg(plan.videoKbps)))
        << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("Total: 03:01:30"))) << lines.at(3).toStdString();
    // The total line gives the full capacity with two decimals, while the header rounds to one.
    EXPECT_TRUE(lines.at(3).contains(QStringLiteral("of 4.70 GB"))) << lines.at(3).toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("lowered"))) << lines.last().toStdString();
}

// Automatic takes two passes exactly where the plan lowers the rate; a
// person's own choice holds whatever the plan does.
TEST(DiscPlanTest, QualityFollowsTheChoiceAndTheRate)
{
    using DiscPlan::Disc;
    using DiscPlan::QualityChoice;
    using media::dvd::Quality;
    // line is the exact text describeQuality must return for the case.
    struct Case
    {
        const char *what;
        std::vector<DiscPlan::Title> titles;
        Disc disc;
        QualityChoice choice;
        Quality quality;
        const char *line;
    };
    const Case cases[] = {
        {"automatic, one hour",
         {converted(Hour)},
         Disc::Dvd5,
         QualityChoice::Automatic,
         Quality::Fast,
         "Quality: fast (one pass), because the titles fit at the usual video rate"},
        {"automatic, 3 hours",
         {converted(3 * Hour)},
         Disc::Dvd5,
         QualityChoice::Automatic,
         Quality::Best,
         "Quality: best (two passes), because the video rate is lowered to fit"},
        {"automatic, 3 hours on a DVD-9",
         {converted(3 * Hour)},
         Disc::Dvd9,
         QualityChoice::Automatic,
         Quality::Best,
         "Quality: best (two passes), because the video rate is lowered to fit"},
        {"automatic, 2 hours on a DVD-9",
         {converted(2 * Hour)},
         Disc::Dvd9,
         QualityChoice::Automatic,
         Quality::Fast,
         "Quality: fast (one pass), because the titles fit at the usual video rate"},
        // DVD-ready titles filling most of the disc squeeze the converted one.
        {"automatic, 3 GB ready and an hour",
         {ready(Hour, 3000000000), converted(Hour)},
         Disc::Dvd5,
         QualityChoice::Automatic,
         Quality::Best,
         "Quality: best (two passes), because the video rate is lowered to fit"},
        {"automatic, ready titles only",
         {ready(Hour, 4000000000)},
         Disc::Dvd5,
         QualityChoice::Automatic,
         Quality::Fast,
         "Quality: fast (one pass), because the titles fit at the usual video rate"},
        {"fast, 3 hours",
         {converted(3 * Hour)},
         Disc::Dvd5,
         QualityChoice::Fast,
         Quality::Fast,
         "Quality: fast (one pass), as chosen"},
        {"best, one hour",
         {converted(Hour)},
         Disc::Dvd5,
         QualityChoice::Best,
         Quality::Best,
         "Quality: best (two passes), as chosen"},
        {"best, 3 hours",
         {converted(3 * Hour)},
         Disc::Dvd5,
         QualityChoice::Best,
         Quality::Best,
         "Quality: best (two passes), as chosen"},
        {"fast, one hour",
         {converted(Hour)},
         Disc::Dvd5,
         QualityChoice::Fast,
         Quality::Fast,
         "Quality: fast (one pass), as chosen"},
    };
    for (const Case &c : cases) {
        const DiscPlan::Plan plan = DiscPlan::make(c.titles, c.disc, c.choice);
        EXPECT_EQ(plan.quality, c.quality) << c.what;
        // Automatic resolves to Best when the plan lowered the rate and to Fast otherwise. Fast
        // and Best hold either way, as the cases show.
        EXPECT_EQ(plan.quality, DiscPlan::resolveQuality(c.choice, plan.lowered)) << c.what;
        EXPECT_EQ(plan.qualityChoice, c.choice) << c.what;
        EXPECT_EQ(DiscPlan::describeQuality(plan), QString::fromLatin1(c.line)) << c.what;
    }
    // Without a choice the plan decides.
    EXPECT_EQ(DiscPlan::make({converted(3 * Hour)}, Disc::Dvd5).quality, Quality::Best);
    // make with no choice behaves like Automatic.
    EXPECT_EQ(DiscPlan::make({converted(Hour)}, Disc::Dvd5).quality, Quality::Fast);
}

// The names the command line and the settings use, read back in any case.
TEST(DiscPlanTest, QualityChoiceNames)
{
    using DiscPlan::QualityChoice;
    // Each choice survives a round trip through its name.
    for (const QualityChoice c : {QualityChoice::Automatic, QualityChoice::Fast, QualityChoice::Best})
        EXPECT_EQ(DiscPlan::qualityChoiceFromName(DiscPlan::qualityChoiceName(c)), c);
    EXPECT_EQ(DiscPlan::qualityChoiceName(QualityChoice::Automatic), QStringLiteral("auto"));
    // Names are trimmed and matched regardless of case.
    EXPECT_EQ(DiscPlan::qualityChoiceFromName(QStringLiteral(" BEST ")), QualityChoice::Best);
    EXPECT_EQ(DiscPlan::qualityChoiceFromName(QStringLiteral("Fast")), QualityChoice::Fast);
    // "automatic" fails although Automatic's name is "auto", so only the exact names count. Empty
    // text, unknown words, two words and digits fail too.
    for (const char *bad : {"", "good", "automatic", "fast best", "2"})
        EXPECT_FALSE(DiscPlan::qualityChoiceFromName(QLatin1String(bad))) << bad;
}

TEST(DiscPlanTest, ChapterPointsStayInsideTheTitle)
{
    struct Case
    {
        qint64 durationUs;
        int minutes;
        const char *list;
    };
    // A chapter starts at each multiple of the interval strictly before the end. For 10 minutes at
    // 5, that is 0 and 5, and still only those at 10:00.5. One more full second adds 10:00. A zero
    // or negative interval, a title shorter than the interval, or a zero length yields only the
    // start.
    const Case cases[] = {
        {12 * 60 * Second, 5, "00:00:00.00,00:05:00.00,00:10:00.00"},
        {10 * 60 * Second, 5, "00:00:00.00,00:05:00.00"}, // none at the very end
        {10 * 60 * Second + Second / 2, 5, "00:00:00.00,00:05:00.00"},
        {10 * 60 * Second + Second, 5, "00:00:00.00,00:05:00.00,00:10:00.00"},
        {12 * 60 * Second, 0, "00:00:00.00"},
        {12 * 60 * Second, -3, "00:00:00.00"},
        {4 * 60 * Second, 5, "00:00:00.00"},
        {2 * Hour + 5 * 60 * Second, 60, "00:00:00.00,01:00:00.00,02:00:00.00"},
        {0, 5, "00:00:00.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiscPlan::chapterList(c.durationUs, c.minutes), QLatin1String(c.list))
            << c.durationUs << " " << c.minutes;
    // chapterStarts returns the same points as the list, here 0, 5 and 10 minutes.
    EXPECT_EQ(DiscPlan::chapterStarts(12 * 60 * Second, 5).size(), 3);

    // chapterLists gives one list per planned title in order, ready titles included. The 3-minute
    // ready title gets only its start.
    const DiscPlan::Plan plan =
        DiscPlan::make({converted(12 * 60 * Second), ready(3 * 60 * Second, 1000)}, DiscPlan::Disc::Dvd5);
    EXPECT_EQ(
        DiscPlan::chapterLists(plan, 5),
        (QStringList{QStringLiteral("00:00:00.00,00:05:00.00,00:10:00.00"), QStringLiteral("00:00:00.00")}));
}

TEST(DiscPlanTest, DiscTextsAreFiveOrNine)
{
    EXPECT_EQ(DiscPlan::discFromText(QStringLiteral("5")), DiscPlan::Disc::Dvd5);
    EXPECT_EQ(DiscPlan::discFromText(QStringLiteral("9")), DiscPlan::Disc::Dvd9);
    // "05" and "DVD-5" fail, so only the exact texts "5" and "9" are read.
    for (const char *bad : {"7", "", "4.7", "DVD-5", "05"})
        EXPECT_FALSE(DiscPlan::discFromText(QLatin1String(bad))) << bad;
    // Capacities are in bytes, counted in decimal gigabytes.
    EXPECT_EQ(DiscPlan::capacity(DiscPlan::Disc::Dvd5), 4700000000);
    EXPECT_EQ(DiscPlan::capacity(DiscPlan::Disc::Dvd9), 8500000000);
}

} // namespace
