// Rules under the windows: capacity gauge, DVD type, start-up folders,
// the picker's slider, entries made off the GUI thread.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include "LvWindowFixture.h"
#include "lumevora/authoring/ui/SliderScale.h"
#include "lumevora/project/DvdProject.h"
#include "lumevora/wizard/CapacityGauge.h"
#include "lumevora/wizard/DvdTypeRules.h"
#include "lumevora/wizard/StartupChecks.h"
#include "lumevora/wizard/VideoAdder.h"

namespace {

// Builds a plan title for the gauge cases: the duration goes in microseconds, and a copied size
// turns the title into a DVD-ready copy. Without a size, copiedBytes stays -1, so the title counts
// as converted and its fileSize is -1. Example: gaugeTitle(10, 6000000) gives durationUs 10 000
// 000, copied true and fileSize 6 000 000.
DiscPlan::Title gaugeTitle(qint64 seconds, qint64 copiedBytes = -1)
{
    DiscPlan::Title t;
    t.durationUs = seconds * 1000000;
    t.copied = copiedBytes >= 0;
    t.fileSize = copiedBytes;
    return t;
}

// The gauge shows the plan's estimate against the disc: the value cut (not
// rounded), red when the titles do not fit, orange when they fit only at a
// lower video rate.
TEST(CapacityGaugeTest, BarValueTextAndColourFollowThePlan)
{
    // One expectation per row. bar is the percentage of the disc, cut rather than rounded: 0.6 of
    // 4.7 GB is 12.77 and shows as 12, and 4.5 GB is 95.7 and shows as 95. The 20-hour row expects
    // 100, so the bar stops at full while the text keeps the real 22.47 GB. over and lowered are
    // the red and orange states.
    struct Case
    {
        const char *what;
        std::vector<DiscPlan::Title> titles;
        DiscPlan::Disc disc;
        int bar;
        const char *text;
        bool over;
        bool lowered;
    };
    const DiscPlan::Disc five = DiscPlan::Disc::Dvd5;
    const Case cases[] = {
        {"nothing", {}, five, 0, "0 GB of 4.7 GB", false, false},
        // Short clips are megabytes, not "0.00 GB".
        {"DVD-ready 6 MB", {gaugeTitle(10, 6000000)}, five, 0, "6.0 MB of 4.7 GB", false, false},
        {"DVD-ready 10.07 MB", {gaugeTitle(10, 10070000)}, five, 0, "0.01 GB of 4.7 GB", false, false},
        {"DVD-ready 0.6 GB", {gaugeTitle(600, 600000000)}, five, 12, "0.6 GB of 4.7 GB", false, false},
        {"DVD-ready 4.5 GB", {gaugeTitle(6000, 4500000000)}, five, 95, "4.5 GB of 4.7 GB", false, false},
        // 4.6998 GB is cut to 4.69 and is more than the disc keeps for titles.
        {"DVD-ready 4.6998 GB", {gaugeTitle(6000, 4699800000)}, five, 99, "4.69 GB of 4.7 GB", true, false},
        // 1000 s at 6000 + 448 kb/s with 2 % packing: 822 120 000 bytes.
        {"16 minutes converted", {gaugeTitle(1000)}, five, 17, "0.82 GB of 4.7 GB", false, false},
        {"3 hours converted", {gaugeTitle(3 * 3600)}, five, 96, "4.55 GB of 4.7 GB", false, true},
        // The same running time on the larger disc keeps the usual rate.
        {"2 hours on a DVD-9",
         {gaugeTitle(2 * 3600)},
         DiscPlan::Disc::Dvd9,
         69,
         "5.91 GB of 8.5 GB",
         false,
         false},
        {"20 hours", {gaugeTitle(20 * 3600)}, five, 100, "22.47 GB of 4.7 GB", true, false},
    };
    // Besides the per-row values, every plan must give a non-empty note and a five-label scale.
    // The scale's last label is the disc size, 4.7G for DVD-5 and 8.5G for DVD-9.
    for (const Case &c : cases) {
        const CapacityGauge g = CapacityGauge::forPlan(DiscPlan::make(c.titles, c.disc));
        EXPECT_EQ(g.bar, c.bar) << c.what;
        EXPECT_EQ(g.text, QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(g.over, c.over) << c.what;
        EXPECT_EQ(g.lowered, c.lowered) << c.what;
        EXPECT_FALSE(g.note.isEmpty()) << c.what;
        ASSERT_EQ(g.scale.size(), 5) << c.what;
        EXPECT_EQ(g.scale.last(), c.disc == five ? QStringLiteral("4.7G") : QStringLiteral("8.5G")) << c.what;
    }
}

// The tool tip of a lowered rate says which quality the conversions take.
TEST(CapacityGaugeTest, ALoweredRateNamesTheQuality)
{
    // Three hours on a DVD-5 is the row the first test expects to be lowered, so the ASSERT holds.
    // Only the quality choice changes between the two cases, and with it the ending of the note.
    const std::vector<DiscPlan::Title> threeHours{gaugeTitle(3 * 3600)};
    const struct
    {
        DiscPlan::QualityChoice choice;
        const char *line;
    } cases[] = {
        {DiscPlan::QualityChoice::Automatic,
         "Quality: best (two passes), because the video rate is lowered to fit."},
        {DiscPlan::QualityChoice::Fast, "Quality: fast (one pass), as chosen."},
    };
    for (const auto &c : cases) {
        const CapacityGauge g =
            CapacityGauge::forPlan(DiscPlan::make(threeHours, DiscPlan::Disc::Dvd5, c.choice));
        ASSERT_TRUE(g.lowered);
        EXPECT_TRUE(g.note.startsWith(QStringLiteral("The videos are converted at ")))
            << g.note.toStdString();
        EXPECT_TRUE(g.note.endsWith(QLatin1String(c.line))) << g.note.toStdString();
    }
}

TEST(CapacityGaugeTest, TitlesComeFromTheEntriesInOrder)
{
    // Entries hold thumbnail, video, size text and duration text. The gauge must read "52340k" as
    // 52340 × 1024 bytes and "01:02:03" as 3723 seconds.
    DvdProject project;
    project.append({QStringLiteral("/t/0.bmp"), QStringLiteral("/v/ready.mpg"), QStringLiteral("52340k"),
                    QStringLiteral("01:02:03")});
    project.append({QStringLiteral("/t/1.bmp"), QStringLiteral("/v/phone.mp4"), QStringLiteral("10k"),
                    QStringLiteral("00:00:30")});
    // The callback supplies what is known per video. Here a .mpg counts as copied, and the other
    // video reports two sound streams and one subtitle stream. The result must keep the project's
    // order and take those counts unchanged.
    const std::vector<DiscPlan::Title> titles = CapacityGauge::titles(project, [](const QString &video) {
        DiscPlan::Title t;
        t.copied = video.endsWith(QStringLiteral(".mpg"));
        t.audioKbps = t.copied ? 448 : 2 * 448;
        t.subtitleStreams = t.copied ? 0 : 1;
        return t;
    });
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].name, QStringLiteral("/v/ready.mpg"));
    EXPECT_EQ(titles[0].durationUs, 3723LL * 1000000);
    EXPECT_EQ(titles[0].fileSize, 52340LL * 1024);
    EXPECT_TRUE(titles[0].copied);
    EXPECT_EQ(titles[1].durationUs, 30LL * 1000000);
    EXPECT_FALSE(titles[1].copied);
    // Every sound and subtitle stream the probe found is counted.
    EXPECT_EQ(titles[1].audioKbps, 2 * 448);
    EXPECT_EQ(titles[1].subtitleStreams, 1);
}

TEST(DvdTypeRulesTest, CountriesDecideTheStandard)
{
    // The first choice is the "---" placeholder. removeDuplicates returning 0 proves that no
    // country name is listed twice.
    QStringList choices = DvdTypeRules::countryChoices();
    EXPECT_EQ(choices.first(), QStringLiteral("---"));
    EXPECT_EQ(choices.removeDuplicates(), 0);
    // The television standard of each country, as its players expect it:
    // SECAM countries play PAL discs, Brazil (PAL-M, 60 Hz) NTSC ones.
    const std::pair<const char *, const char *> known[] = {
        {"United States", "NTSC"},
        {"Canada", "NTSC"},
        {"Japan", "NTSC"},
        {"South Korea", "NTSC"},
        {"Mexico", "NTSC"},
        {"Philippines", "NTSC"},
        {"Taiwan", "NTSC"},
        {"Peru", "NTSC"},
        {"Brazil", "NTSC"},
        {"Myanmar", "NTSC"},
        {"China", "PAL"},
        {"North Korea", "PAL"},
        {"Norway", "PAL"},
        {"Poland", "PAL"},
        {"New Zealand", "PAL"},
        {"South Africa", "PAL"},
        {"Singapore", "PAL"},
        {"Portugal", "PAL"},
        {"Germany", "PAL"},
        {"France", "PAL"},
        {"Italy", "PAL"},
        {"Australia", "PAL"},
        {"India", "PAL"},
        {"Argentina", "PAL"},
        {"Russian Federation", "PAL"},
        {"Namibia", "PAL"},
        {"Serbia", "PAL"},
        {"Eswatini", "PAL"},
        {"Netherlands", "PAL"},
        {"United Kingdom", "PAL"},
    };
    // Each listed country must be offered in the choices and must map to its standard by exact
    // name.
    for (const auto &[country, standard] : known) {
        EXPECT_TRUE(choices.contains(QLatin1String(country))) << country;
        EXPECT_EQ(DvdTypeRules::standardForCountry(QLatin1String(country)), QLatin1String(standard))
            << country;
    }
    // Names of countries that are no more, or by other names now, are not offered.
    for (const char *gone : {"Yugoslavia", "Burma", "S.W. Africa", "Swaziland", "Netherlands Antilles"})
        EXPECT_FALSE(choices.contains(QLatin1String(gone))) << gone;
    EXPECT_GT(choices.size(), 200);
    // The country table may hold only the two standards, NTSC and PAL.
    for (const DvdTypeRules::CountryStandard &c : DvdTypeRules::countries())
        EXPECT_TRUE(c.standard == QLatin1String("NTSC") || c.standard == QLatin1String("PAL"))
            << c.country.toStdString();
    // The placeholder gives NTSC. A name that matches no country, such as "Saint", gives PAL.
    EXPECT_EQ(DvdTypeRules::standardForCountry(QStringLiteral("---")), QStringLiteral("NTSC"));
    // Whole names only: a prefix of an NTSC country is not one.
    EXPECT_EQ(DvdTypeRules::standardForCountry(QStringLiteral("Saint")), QStringLiteral("PAL"));
    // Aspect strings map to the numeric codes 4:3 → 2 and 16:9 → 3. "2.35:1" gives 1.
    EXPECT_EQ(DvdTypeRules::aspectCodeFor(QStringLiteral("4:3")), 2);
    EXPECT_EQ(DvdTypeRules::aspectCodeFor(QStringLiteral("16:9")), 3);
    EXPECT_EQ(DvdTypeRules::aspectCodeFor(QStringLiteral("2.35:1")), 1);
}

TEST(StartupChecksTest, FoldersAreMadeInOrderAndTheFirstFailureStopsTheRest)
{
    // Each run gets a fresh temporary folder, so folders left by an earlier run cannot hide a
    // failure.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("Tollavan"));
    // An empty string means success. The data folder itself is made as well as lumevora,
    // lumevora/mpeg and lumevora/dvd beneath it.
    EXPECT_EQ(StartupChecks::createFolders(data), QString());
    for (const char *sub : {"", "/lumevora", "/lumevora/mpeg", "/lumevora/dvd"})
        EXPECT_TRUE(QFileInfo(data + QLatin1String(sub)).isDir()) << sub;

    // A file where "lumevora" should be: that folder is named, the ones below it are not tried.
    const QString blocked = dir.filePath(QStringLiteral("Other"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    // A plain file takes the name lumevora, so mkpath cannot make that folder. The error text must
    // name that path alone and stop there, without going on to mpeg or dvd.
    QFile file(blocked + QStringLiteral("/lumevora"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(StartupChecks::createFolders(blocked),
              QStringLiteral("Cannot create ") + blocked + QStringLiteral("/lumevora"));
}

TEST(StartupChecksTest, MissingToolNamesItsPackage)
{
    // Looked for in a folder that holds only spumux: the other two are named with their packages.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The search folder holds only a fake spumux. It must be executable to count as found, which
    // is why the owner gets exec permission after writing.
    QFile spumux(dir.filePath(QStringLiteral("spumux")));
    ASSERT_TRUE(spumux.open(QIODevice::WriteOnly));
    spumux.write("#!/bin/sh\n");
    spumux.close();
    spumux.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // The message names each missing tool with the Debian package that provides it. A tool that is
    // found is not mentioned at all.
    const QString text = StartupChecks::missingToolsMessage(QString(), {dir.path()});
    EXPECT_TRUE(text.contains(
        QStringLiteral("\"dvdauthor\" is not installed: install the Debian package \"dvdauthor\"")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("\"mplayer\" is not installed: install the Debian package \"mplayer\"")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\"spumux\""))) << text.toStdString();
    // On this machine the tools are there.
    EXPECT_EQ(StartupChecks::missingToolsMessage(), QString());
}

TEST(SliderScaleTest, UnitsAndStepsFollowTheDuration)
{
    // The slider counts in units of unit microseconds. The rows fit a unit that keeps maximum at
    // or below 32767: 327 670 µs at unit 10 gives exactly 32767, while 327 680 µs needs unit 100
    // and is cut to 3276. In every row pageStep is five times lineStep.
    struct Case
    {
        qint64 durationUs;
        qint64 unit;
        int maximum;
        int line;
        int page;
    };
    const Case cases[] = {
        {5400LL * 1000000, 1000000, 5400, 100, 500}, // 90 minutes
        {2 * 1000000, 100, 20000, 1000, 5000},       // 2 seconds
        {327670, 10, 32767, 1000, 5000},             // the largest count the unit 10 allows
        {327680, 100, 3276, 100, 500},
        {1000, 10, 100, 1, 5},
        {10000, 10, 1000, 10, 50},
    };
    for (const Case &c : cases) {
        // false means a video rather than pictures, so the slider has a thumb.
        const SliderScale s = SliderScale::forVideo(c.durationUs, false, 300);
        EXPECT_EQ(s.unit, c.unit) << c.durationUs;
        EXPECT_EQ(s.maximum, c.maximum) << c.durationUs;
        EXPECT_EQ(s.lineStep, c.line) << c.durationUs;
        EXPECT_EQ(s.pageStep, c.page) << c.durationUs;
        EXPECT_TRUE(s.hasThumb);
    }
    // With the pictures flag set there is no thumb and the range is 0.
    const SliderScale pictures = SliderScale::forVideo(2 * 1000000, true, 300);
    EXPECT_FALSE(pictures.hasThumb);
    EXPECT_EQ(pictures.maximum, 0);

    // At 90 minutes the unit is one second, so timeAt multiplies the position by 1 000 000.
    // Position 2700 is 2700 s, and the maximum, 5400, lands exactly on the duration.
    const SliderScale s = SliderScale::forVideo(5400LL * 1000000, false, 300);
    EXPECT_EQ(s.timeAt(s.maximum, 5400LL * 1000000), 5400LL * 1000000);
    EXPECT_EQ(s.timeAt(2700, 5400LL * 1000000), 2700LL * 1000000);
    EXPECT_EQ(s.timeAt(0, 5400LL * 1000000), 0);
}

// Test fixture whose makeClip, makeFile and m_dir build the input files in a scratch folder.
class VideoAdderTest : public LvWindowTest
{
};

TEST_F(VideoAdderTest, ReadableVideosArriveInOrderEmptyOnesAreRefusedOthersSkipped)
{
    const QString a = makeClip(QStringLiteral("a.avi"), 1);
    const QString b = makeClip(QStringLiteral("b.avi"), 2);
    const QString empty = makeFile(QStringLiteral("empty.avi"), QByteArray());
    const QString text = makeFile(QStringLiteral("notes.avi"), "not a video\n");
    // The input mixes two real clips of 1 and 2 seconds with an empty file and a text file named
    // .avi. The thumbnail paths line up with them by index.
    const QStringList files{a, empty, text, b};
    QStringList thumbs;
    for (int i = 0; i < files.size(); ++i)
        thumbs << m_dir.filePath(QStringLiteral("t%1.bmp").arg(i));
    VideoAdder adder(files, thumbs);
    std::vector<DvdVideoEntry> entries;
    // run is called on this thread, so each entryReady is delivered before run returns and entries
    // is complete at the checks.
    QObject::connect(&adder, &VideoAdder::entryReady, [&](const DvdVideoEntry &e) { entries.push_back(e); });
    // The job still succeeds when some files are refused or skipped.
    EXPECT_EQ(adder.run(), Job::Outcome::Succeeded);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].videoFile, a);
    EXPECT_EQ(entries[0].durationText, QStringLiteral("00:00:01"));
    EXPECT_EQ(entries[1].videoFile, b);
    EXPECT_EQ(entries[1].durationText, QStringLiteral("00:00:02"));
    // Thumbnails keep the index of the input file, not of the output entry: b is the second entry
    // but uses thumbs[3].
    EXPECT_EQ(entries[1].thumbnailFile, thumbs[3]);
    EXPECT_EQ(QImage(thumbs[0]).size(), QSize(320, 240));
    // Only the empty file is reported as refused. The unreadable text file is left out silently,
    // and no thumbnail is written for the empty file.
    EXPECT_EQ(adder.refused(), QStringList{empty});
    EXPECT_FALSE(QFileInfo::exists(thumbs[1]));
}

} // namespace
