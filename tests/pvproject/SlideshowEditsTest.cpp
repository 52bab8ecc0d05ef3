/*
 * Checks the slideshow editing commands, the totals shown for a show and the stored settings. Each
 * test builds a small show in memory, applies one command and compares the resulting times,
 * effects, audio list or totals with fixed expectations. The helper showWith makes a show of
 * numbered pictures plus an optional music track. The helper times flattens each picture's
 * transition and interval into "transition/interval" text, so a whole show compares as one string.
 * The settings tests read and write through SettingsStore and check what PictavioSettings::load
 * makes of the stored otype value.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "common/platform/SettingsStore.h"
#include "pictavio/project/PictavioSettings.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/project/SlideshowEdits.h"
#include "pictavio/project/Totals.h"
#include "pictavio/transitions/TransitionRandom.h"

namespace {
// Builds a show of pictures named p0.jpg, p1.jpg and so on. A negative audioSeconds leaves the
// audio list empty, while zero still adds a track of zero seconds, which the {1, 0} synchronize
// case relies on.
Slideshow showWith(int pictures, int audioSeconds)
{
    Slideshow show;
    for (int i = 0; i < pictures; ++i)
        show.pictures.append(PictureList::Entry{QStringLiteral("p%1.jpg").arg(i)});
    if (audioSeconds >= 0)
        show.audio.append({QStringLiteral("music.mp3"), audioSeconds});
    return show;
}

// Pairs each picture's transition and interval by index, so transitions() and intervals() must
// hold at least as many items as there are pictures; with no pictures the result is an empty
// string.
QString times(const Slideshow &show)
{
    QStringList parts;
    for (int i = 0; i < show.pictures.count(); ++i)
        parts << show.pictures.transitions().at(i) + QLatin1Char('/') + show.pictures.intervals().at(i);
    return parts.join(QLatin1Char(' '));
}
} // namespace

TEST(Synchronize, SpreadsTheAudioOverThePictures)
{
    struct Case
    {
        int pictures, audio;
        bool changed;
        const char *times;
    };
    // Worked example for {10, 95}: 95 s over 10 pictures is 9.5 s each, so the pictures alternate
    // 5+4=9 and 5+5=10, and five of each sum to 95. For {7, 200} the pictures get 28 or 29 s, and
    // three 28s plus four 29s make 200. With {4, 3} the first picture gets 0/0 and the other three
    // 1/0.
    const Case cases[] = {
        // The odd seconds are spread over the show, not heaped on the last picture.
        {10, 95, true, "5/4 5/5 5/4 5/5 5/4 5/5 5/4 5/5 5/4 5/5"},
        {3, 30, true, "5/5 5/5 5/5"},
        {2, 31, true, "8/7 8/8"},
        {1, 7, true, "4/3"},
        {1, 0, true, "0/0"},
        {4, 3, true, "0/0 1/0 1/0 1/0"},
        {7, 200, true, "14/14 15/14 14/14 15/14 14/14 15/14 15/14"},
        {0, 30, false, ""},
    };
    for (const Case &c : cases) {
        Slideshow show = showWith(c.pictures, c.audio);
        // synchronize reports a change even for {1, 0}; with no pictures it returns false and
        // leaves modified unset.
        EXPECT_EQ(SlideshowEdits::synchronize(show), c.changed) << c.pictures << "/" << c.audio;
        EXPECT_EQ(times(show), QString::fromUtf8(c.times)) << c.pictures << "/" << c.audio;
        // The picture total must equal the audio length exactly, so no leftover second from the
        // division may be lost; with no pictures the total is 0.
        EXPECT_EQ(Totals::compute(show).pictureSeconds, c.pictures ? c.audio : 0)
            << c.pictures << "/" << c.audio;
        EXPECT_EQ(show.modified, c.pictures > 0);
    }
}

// A clip lasts its own length: the photos share what is left of the music,
// and a new display time for all leaves the clip's alone.
TEST(Synchronize, ClipsKeepTheirOwnLength)
{
    // The clip at index 1 takes 2+8=10 s of the 30, leaving 20 s for the two photos, 10 s each,
    // hence 5/5 around the clip's untouched 2/8.
    Slideshow show = showWith(3, 30);
    show.pictures.setClip(1, QStringLiteral("clip"));
    show.pictures.setTransition(1, QStringLiteral("2"));
    show.pictures.setInterval(1, QStringLiteral("8"));
    EXPECT_TRUE(SlideshowEdits::synchronize(show));
    EXPECT_EQ(times(show), QStringLiteral("5/5 2/8 5/5"));
    EXPECT_EQ(Totals::compute(show).pictureSeconds, 30);
    // Interval 4 with apply-to-all on, starting from picture 0, changes both photos but leaves the
    // clip's 8.
    SlideshowEdits::changeTime(show, SlideshowEdits::TimeField::Interval, 4, true, 0);
    EXPECT_EQ(times(show), QStringLiteral("5/4 2/8 5/4"));
}

TEST(TimeChange, BothZeroBumpsTheOtherTime)
{
    // No audio, so the pictures keep their default times; the transitions of pictures 0 and 2 are
    // zeroed so that setting every interval to 0 would leave those two with no time at all.
    Slideshow show = showWith(3, -1);
    show.pictures.setTransition(0, QStringLiteral("0"));
    show.pictures.setTransition(2, QStringLiteral("0"));
    EXPECT_TRUE(SlideshowEdits::changeTime(show, SlideshowEdits::TimeField::Interval, 0, true, 1));
    // Pictures 0 and 2 would be 0/0, so their transition is raised to 1; picture 1 keeps its
    // transition of 3 and only its interval drops to 0.
    EXPECT_EQ(times(show), QStringLiteral("1/0 3/0 1/0"));
    EXPECT_TRUE(show.modified);

    // Only the selected picture when "Apply to all" is off.
    EXPECT_FALSE(SlideshowEdits::changeTime(show, SlideshowEdits::TimeField::Transition, 7, false, 1));
    EXPECT_EQ(times(show), QStringLiteral("1/0 7/0 1/0"));
    // A zero transition on a picture whose interval is 0 bumps the interval to 1.
    EXPECT_TRUE(SlideshowEdits::changeTime(show, SlideshowEdits::TimeField::Transition, 0, false, 2));
    EXPECT_EQ(times(show), QStringLiteral("1/0 7/0 0/1"));
    // Index 9 lies past the three pictures: the call returns false.
    EXPECT_FALSE(SlideshowEdits::changeTime(show, SlideshowEdits::TimeField::Transition, 4, false, 9));
}

TEST(TransitionCommands, SerialRandomAndNone)
{
    Slideshow show = showWith(5, -1);
    show.pictures.setEffect(1, QStringLiteral("149"));
    // Numbering starts at the first selected picture's own effect, 149, and goes up by one through
    // the selection: picture 3 gets 150 and picture 4 wraps back to 0.
    ASSERT_TRUE(SlideshowEdits::setSerialEffects(show, {1, 3, 4}));
    EXPECT_EQ(show.pictures.effects(), (QStringList{"0", "149", "0", "150", "0"}));

    show.pictures.setEffect(0, QStringLiteral("0"));
    // Numbers follow the order of the list, not the picture positions: picture 0 gets 0, picture 2
    // gets 1 and picture 1 gets 2.
    SlideshowEdits::setSerialEffects(show, {0, 2, 1});
    EXPECT_EQ(show.pictures.effects(), (QStringList{"0", "2", "1", "150", "0"}));

    show.modified = false;
    const QStringList before = show.pictures.effects();
    // An empty selection returns false and leaves the effects untouched.
    EXPECT_FALSE(SlideshowEdits::setSerialEffects(show, {}));
    EXPECT_EQ(show.pictures.effects(), before);

    show.modified = false;
    // setNoEffect with an empty selection still marks the show modified.
    SlideshowEdits::setNoEffect(show, {});
    EXPECT_TRUE(show.modified);
    SlideshowEdits::setNoEffect(show, {1, 3});
    EXPECT_EQ(show.pictures.effects(), (QStringList{"0", "0", "1", "0", "0"}));

    // Random draws one number per picture from the shared sequence.
    TransitionRandom::reseed(1234);
    QList<int> expected;
    for (int i = 0; i < 5; ++i)
        expected.append(TransitionRandom::next(150));
    // Reseeding with the same value makes the command draw the same five numbers the loop just
    // recorded, one per selected picture in order.
    TransitionRandom::reseed(1234);
    SlideshowEdits::setRandomEffects(show, {0, 1, 2, 3, 4});
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(show.pictures.effectNumber(i), expected.at(i));
        // effectNumber returns an optional, dereferenced here; every drawn number stays below the
        // bound passed to next.
        EXPECT_LT(*show.pictures.effectNumber(i), 150);
    }
}

TEST(AudioList, SilentTrackIsReplacedByTheFirstRealOne)
{
    QTemporaryDir dir;
    // WAV data under an .mp3 name, used as the silent track whose path is passed to both
    // setNoSound and addAudio.
    const QString silence = TestFiles::wav(dir.filePath(QStringLiteral("nosound.mp3")), 1.0);
    const QString music = TestFiles::wav(dir.filePath(QStringLiteral("music.wav")), 3.2);

    Slideshow show;
    SlideshowEdits::setNoSound(show, silence);
    ASSERT_EQ(show.audio.size(), 1);
    SlideshowEdits::addAudio(show, {music}, silence);
    ASSERT_EQ(show.audio.size(), 1);
    EXPECT_EQ(show.audio.at(0).fileName, music);
    // 3.2 s of WAV is stored as 3 whole seconds.
    EXPECT_EQ(show.audio.at(0).seconds, 3);

    SlideshowEdits::setNoSound(show, silence);
    SlideshowEdits::addAudio(show, {music}, silence);
    // The first add after setNoSound replaced the silent track; this second add finds a real track
    // there and appends.
    SlideshowEdits::addAudio(show, {music}, silence); // two tracks now: nothing replaced
    EXPECT_EQ(show.audio.size(), 2);
}

TEST(Totals, TextsAndBars)
{
    struct Case
    {
        int pictures; // each 3 + 3 seconds
        QList<std::optional<int>> tracks;
        bool firstFrame;
        const char *video, *audio;
        int videoBar, audioBar;
        const char *glyph;
    };
    // Each picture lasts 6 s, so two give 12 s. The bars are percentages of the longer stream: 3 s
    // of audio against 12 s of video gives 25, and 6 s of video against 65 s of audio gives
    // 6*100/65 = 9.23, shown as 9. A track of unknown length adds nothing, and 3700 s reads
    // 01:01:40.
    const Case cases[] = {
        {0, {}, false, "00:00:00", "00:00:00", 0, 0, ""},
        {2, {}, false, "00:00:12", "00:00:00", 100, 0, "first0.bmp"},
        {2, {3, std::nullopt}, true, "00:00:12", "00:00:03", 100, 25, "first1.bmp"},
        {1, {65}, false, "00:00:06", "00:01:05", 9, 100, "first0.bmp"},
        {0, {3700}, false, "00:00:00", "01:01:40", 0, 100, "first0.bmp"},
    };
    for (const Case &c : cases) {
        Slideshow show = showWith(c.pictures, -1);
        for (const auto &seconds : c.tracks)
            show.audio.append({QStringLiteral("t.mp3"), seconds});
        if (c.firstFrame)
            show.firstFrame = QStringLiteral("f.png");
        const Totals t = Totals::compute(show);
        EXPECT_EQ(t.videoText, QString::fromUtf8(c.video));
        EXPECT_EQ(t.audioText, QString::fromUtf8(c.audio));
        EXPECT_EQ(t.videoBar, c.videoBar);
        EXPECT_EQ(t.audioBar, c.audioBar);
        // Only the show with neither pictures nor tracks expects no glyph; setting a first frame
        // switches the expected file to first1.bmp.
        EXPECT_EQ(t.firstFrameGlyph, QString::fromUtf8(c.glyph));
    }
}

TEST(StoredSettings, DefaultsAreWrittenAndTheLargePictureCheckRunsOnce)
{
    {
        SettingsStore store;
        // An empty otype makes load fall back to the defaults and write kind 1 back, which the
        // read of otype below confirms.
        store.setValue(QStringLiteral("otype"), QString());
        const PictavioSettings first = PictavioSettings::load(store);
        EXPECT_EQ(first.outputKind, 1);
        EXPECT_EQ(first.peach, 2);
        EXPECT_EQ(first.tstep, 6);
        EXPECT_EQ(first.crate, 1);
        EXPECT_EQ(store.value(QStringLiteral("otype"), QStringLiteral("x")), QStringLiteral("1"));
    }
    SettingsStore store;
    // A fresh store once the first is gone; its load is expected to report the large picture check
    // as off.
    const PictavioSettings second = PictavioSettings::load(store);
    EXPECT_FALSE(second.largePictureCheck);
    store.setValue(QStringLiteral("otype"), QStringLiteral("5"));
    EXPECT_EQ(PictavioSettings::load(store).outputKind, 5);
    // A value that is not a number falls back to kind 1 and fills the optional error text.
    store.setValue(QStringLiteral("otype"), QStringLiteral("nine"));
    QString error;
    EXPECT_EQ(PictavioSettings::load(store, &error).outputKind, 1);
    EXPECT_FALSE(error.isEmpty());
}

TEST(StoredSettings, TheMp4KindsAreKeptAndOlderValuesStillRead)
{
    // A settings file of its own: other cases of this program run beside it.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Qt reads XDG_CONFIG_HOME on Linux to find settings files, so it is set before the store is
    // made.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    SettingsStore store;
    const struct
    {
        const char *stored;
        int kind;
    } cases[] = {{"7", 7}, {"8", 8}, {"6", 6}, {"1", 1}, {"9", 1}, {"0", 1}};
    for (const auto &c : cases) {
        store.setValue(QStringLiteral("otype"), QString::fromLatin1(c.stored));
        EXPECT_EQ(PictavioSettings::load(store).outputKind, c.kind) << c.stored;
    }
}
