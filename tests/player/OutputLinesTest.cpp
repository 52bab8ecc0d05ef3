/*
 * Feeds raw player output into Core and checks what each kind of line changes: the shown second,
 * emitted signals, stream menus, stream information and the log. Each OutputLines test gets a
 * fresh TPlaylist and a Core bound to it. feed sends whole newline-ended lines through
 * handleOutput, so the byte splitting runs too, while handleLine takes one line directly. The
 * PlayerTexts, ratioText, StreamInfo::rows and CommandHistory tests need no Core and check those
 * helpers alone.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "QtAppEnvironment.h"
#include "lumevora/player/Core.h"
#include "lumevora/player/plist.h"

namespace {

// Registering at static initialisation makes the Qt environment exist before any test; gtest takes
// ownership of the object, and the pointer is kept only so the call runs.
const auto *const s_env = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class OutputLines : public ::testing::Test
{
protected:
    // Declared before core so it is built first and destroyed last, since core keeps its address.
    TPlaylist playlist;
    Core core{&playlist};

    // Each line becomes its own chunk with a trailing newline, converted to UTF-8 bytes.
    void feed(const QStringList &lines)
    {
        for (const QString &l : lines)
            core.handleOutput((l + QStringLiteral("\n")).toUtf8());
    }
};

TEST_F(OutputLines, StatusLinesSetTheShownSecondAndAreNotLogged)
{
    struct Case
    {
        const char *line;
        int second;
    };
    // The expected seconds round down, not toward zero: 123.4 gives 123 and -0.1 gives -1. A line
    // with only a V: field also counts.
    const Case cases[] = {
        {"A: 123.4 V: 123.4 A-V:  0.000", 123},
        {"A:  -0.1 V:  -0.1", -1},
        {"V:   7.9   0/  0 ??% ??% ??,?% 0 0", 7},
        {"A:   0.0 V:   0.0 A-V:  0.007", 0},
        {"A:1234567", 1234},
    };
    for (const Case &c : cases) {
        core.handleLine(QString::fromLatin1(c.line));
        EXPECT_EQ(core.lastSecond(), c.second) << c.line;
    }
    // Status lines only move the second; none of them reaches the log.
    EXPECT_TRUE(core.log().lines().isEmpty());
    // Seven characters or fewer are no status line.
    core.handleLine(QStringLiteral("A: 55.0"));
    // The second keeps its last value of 1234 and the short line is logged as plain text.
    EXPECT_EQ(core.lastSecond(), 1234);
    EXPECT_EQ(core.log().lines(), QStringList{QStringLiteral("A: 55.0")});
}

TEST_F(OutputLines, StatusLinesEndedByCarriageReturnsAcrossChunks)
{
    // The second chunk ends inside "2.", so that partial line is held until the next chunk
    // supplies its CR.
    QSignalSpy time(&core, &Core::timeChanged);
    core.handleOutput("A:   1.0 V:   1.0 A-V: 0\rA:   2.");
    // Only the first, CR-ended status line has been read so far.
    EXPECT_EQ(core.lastSecond(), 1);
    core.handleOutput("0 V:   2.0 A-V: 0\r");
    EXPECT_EQ(core.lastSecond(), 2);
    // CR LF split between two reads is one line end, not an extra empty line.
    core.handleOutput("Playing x.\r");
    // The leading LF only ends the CR-ended line before it, so no empty log line appears between
    // the two entries.
    core.handleOutput("\nNext\r\n");
    EXPECT_EQ(core.log().lines(), (QStringList{QStringLiteral("Playing x."), QStringLiteral("Next")}));
    // Only the two status lines emit timeChanged; the text lines do not.
    EXPECT_EQ(time.count(), 2);
}

TEST_F(OutputLines, CacheLinesReplaceTheLastCacheLineInTheLog)
{
    QSignalSpy cache(&core, &Core::cacheStatus);
    // With no cache line in the log, this one is not added at all.
    core.handleLine(QStringLiteral("Cache fill:  5.23% (13710 bytes)"));
    EXPECT_TRUE(core.log().lines().isEmpty());
    // An older cache line is put straight into the log so that the next one has something to
    // replace.
    core.log().addLine(QStringLiteral("Cache fill:  1.00% (100 bytes)"));
    core.handleLine(QStringLiteral("Cache fill: 10.00% (26214 bytes)"));
    // The log still holds one line: the new cache line took the old one's place.
    ASSERT_EQ(core.log().lines().size(), 1);
    EXPECT_EQ(core.log().lines().last(), QStringLiteral("Cache fill: 10.00% (26214 bytes)"));
    // cacheStatus is emitted for both cache lines, whether or not the log changed.
    EXPECT_EQ(cache.count(), 2);
}

TEST_F(OutputLines, PercentPositionAnswersMoveTheSlider)
{
    QSignalSpy position(&core, &Core::positionChanged);
    feed({QStringLiteral("ANS_PERCENT_POSITION=45"), QStringLiteral("ANS_PERCENT_POSITION=101"),
          QStringLiteral("ANS_PERCENT_POSITION=abc"), QStringLiteral("ANS_PERCENT_POSITION=100")});
    // Only 45 and 100 are taken: 101 is out of range and "abc" is not a number.
    ASSERT_EQ(position.count(), 2);
    EXPECT_EQ(position.at(0).at(0).toInt(), 45);
    EXPECT_EQ(core.position(), 100);
    EXPECT_TRUE(core.log().lines().isEmpty());
}

TEST_F(OutputLines, VideoSizeOnlyFromValidVoLines)
{
    QSignalSpy size(&core, &Core::videoSizeChanged);
    // Each line here is rejected for one thing: a width of 8, a height of 5000, a non-numeric
    // size, a size with no text after it, or no "=>" at all.
    feed({QStringLiteral("VO: [xv] 720x576 => 8x576 Planar YV12"),
          QStringLiteral("VO: [xv] 720x576 => 720x5000 Planar YV12"),
          QStringLiteral("VO: [xv] 720x576 => axb Planar YV12"),
          QStringLiteral("VO: [xv] 720x576 => 4096x576"),
          QStringLiteral("VO: [xv] 720x576 720x576 Planar YV12")});
    EXPECT_EQ(size.count(), 0);
    EXPECT_NE(core.state(), PlayerState::Playing);
    // The size after "=>" (768x576) is used, not the source size 320x240, and this valid line also
    // moves the state to Playing.
    feed({QStringLiteral("VO: [null] 320x240 => 768x576 Planar YV12")});
    ASSERT_EQ(size.count(), 1);
    EXPECT_EQ(core.videoWidth(), 768);
    EXPECT_EQ(core.videoHeight(), 576);
    EXPECT_EQ(core.state(), PlayerState::Playing);
}

TEST_F(OutputLines, AudioAndSubtitleStreamsWithLanguages)
{
    // Stream 1 appears twice but gives one entry, id 9000 gives none, and a language for the
    // unknown stream 7 is dropped.
    feed({QStringLiteral("ID_AUDIO_ID=1"), QStringLiteral("ID_AID_1_LANG=eng"),
          QStringLiteral("ID_AUDIO_ID=2"), QStringLiteral("ID_AID_2_LANG=deutschland"),
          QStringLiteral("ID_AUDIO_ID=1"), QStringLiteral("ID_AUDIO_ID=9000"),
          QStringLiteral("ID_AID_7_LANG=fra"), QStringLiteral("ID_SUBTITLE_ID=0"),
          QStringLiteral("ID_SID_0_LANG=ita")});
    const StreamMenu &audio = core.audioMenu();
    ASSERT_EQ(audio.entries.size(), 2);
    EXPECT_EQ(audio.entries.at(0).caption, QStringLiteral("1 (eng)"));
    // The language is cut to eight characters: "deutschland" shows as "deutschl".
    EXPECT_EQ(audio.entries.at(1).caption, QStringLiteral("2 (deutschl)"));
    EXPECT_EQ(audio.checkedId, 1);
    EXPECT_TRUE(audio.enabled);
    ASSERT_EQ(core.subtitleMenu().entries.size(), 1);
    EXPECT_EQ(core.subtitleMenu().entries.at(0).caption, QStringLiteral("0 (ita)"));

    // nextAudioStream steps through the entries in order and wraps from the last back to the
    // first.
    core.nextAudioStream();
    EXPECT_EQ(core.audioMenu().checkedId, 2);
    core.nextAudioStream();
    EXPECT_EQ(core.audioMenu().checkedId, 1);
}

TEST_F(OutputLines, LengthTextsAndStreamInformation)
{
    QSignalSpy started(&core, &Core::playbackStarted);
    // The feed mixes plain messages with ID_ lines. It includes an Arabic-Indic digit in a clip
    // name key, a non-numeric channel count and an ICY title.
    feed({QStringLiteral("AVI file format detected."), QStringLiteral("ID_DEMUXER=avi"),
          QStringLiteral("Opening video decoder: [ffmpeg] FFmpeg's libavcodec codec family"),
          QStringLiteral("Selected video codec: [ffodivx] vfm: ffmpeg (FFmpeg MPEG-4)"),
          QStringLiteral("ID_VIDEO_CODEC=ffodivx"), QStringLiteral("ID_VIDEO_FORMAT=FMP4"),
          QStringLiteral("ID_VIDEO_BITRATE=334784"), QStringLiteral("ID_VIDEO_WIDTH=320"),
          QStringLiteral("ID_VIDEO_HEIGHT=240"), QStringLiteral("ID_VIDEO_FPS=25.000"),
          QStringLiteral("ID_VIDEO_ASPECT=1.3333"), QStringLiteral("ID_AUDIO_RATE=44100.7"),
          QStringLiteral("ID_AUDIO_NCH=junk"), QStringLiteral("ID_CLIP_INFO_NAME0=Software"),
          QStringLiteral("ID_CLIP_INFO_VALUE0=Lavf59.27.100"),
          QStringLiteral("ID_CLIP_INFO_NAME\u0661=bad digit"), QStringLiteral("ID_LENGTH=5025.12"),
          QStringLiteral("ICY Info: StreamTitle='Song';StreamUrl='';"),
          QStringLiteral("Starting playback...")});
    // 5025.12 seconds is 1 h 23 min 45 s; the short text drops the fraction and the info text
    // keeps it as .120.
    EXPECT_EQ(core.lengthText(), QStringLiteral("1:23:45"));
    const StreamInfo &info = core.streamInfo();
    EXPECT_EQ(info.lengthText, QStringLiteral("1:23:45.120"));
    EXPECT_EQ(info.fileFormat, QStringLiteral("AVI"));
    EXPECT_EQ(info.videoDecoder, QStringLiteral("FFmpeg's libavcodec codec family"));
    EXPECT_EQ(info.videoCodec, QStringLiteral("FFmpeg MPEG-4"));
    EXPECT_EQ(info.videoWidth, 320);
    EXPECT_DOUBLE_EQ(info.videoFps, 25.0);
    // 44100.7 is cut to 44100, and the non-numeric channel count leaves 0.
    EXPECT_EQ(info.audioRate, 44100);
    EXPECT_EQ(info.audioChannels, 0);
    // The key with a non-ASCII digit is ignored, so the ICY StreamTitle lands in the next clip
    // slot, named Title.
    EXPECT_EQ(info.clip[0].name, QStringLiteral("Software"));
    EXPECT_EQ(info.clip[1].name, QStringLiteral("Title"));
    EXPECT_EQ(info.clip[1].value, QStringLiteral("Song"));
    EXPECT_EQ(started.count(), 1);
    // With video the state waits for the VO line.
    EXPECT_NE(core.state(), PlayerState::Playing);
}

TEST_F(OutputLines, AudioOnlyPlaysAtStartingPlayback)
{
    // Once a line says there is no video, Starting playback sets Playing at once instead of
    // waiting for a VO line.
    feed({QStringLiteral("Video: no video"), QStringLiteral("Starting playback...")});
    EXPECT_FALSE(core.hasVideo());
    EXPECT_EQ(core.state(), PlayerState::Playing);
}

TEST_F(OutputLines, RepeatedLinesFold)
{
    // Five equal lines fold into one line plus a note counting the four repeats, written when a
    // different line arrives. A single repeat ("twice") is logged as it stands.
    feed({QStringLiteral("same"), QStringLiteral("same"), QStringLiteral("same"), QStringLiteral("same"),
          QStringLiteral("same"), QStringLiteral("other"), QStringLiteral("twice"), QStringLiteral("twice"),
          QStringLiteral("end")});
    EXPECT_EQ(core.log().lines(),
              (QStringList{QStringLiteral("same"), QStringLiteral("(last message repeated 4 times)"),
                           QStringLiteral("other"), QStringLiteral("twice"), QStringLiteral("twice"),
                           QStringLiteral("end")}));
}

TEST(PlayerTexts, TimeTextsAndRatios)
{
    // 3909 seconds is 1:05:09. Negative input clamps to zero, and hours are not wrapped, so 100
    // hours shows as 100.
    EXPECT_EQ(PlayerTexts::timeText(3909), QStringLiteral("1:05:09"));
    EXPECT_EQ(PlayerTexts::timeText(7), QStringLiteral("0:00:07"));
    EXPECT_EQ(PlayerTexts::timeText(-5), QStringLiteral("0:00:00"));
    EXPECT_EQ(PlayerTexts::timeText(100 * 3600), QStringLiteral("100:00:00"));
    // Near-simple ratios map to small fractions (2.35 is 47/20). Pi has no such fraction and falls
    // back to three decimals over 1.
    EXPECT_EQ(ratioText(1.3333), QStringLiteral("4:3"));
    EXPECT_EQ(ratioText(1.7777), QStringLiteral("16:9"));
    EXPECT_EQ(ratioText(2.35), QStringLiteral("47:20"));
    EXPECT_EQ(ratioText(3.14159265), QStringLiteral("3.142:1"));
}

TEST(PlayerTexts, KnownExtensions)
{
    // Matching ignores case and looks only at the last suffix of the last path part, so "f.d.ac3"
    // matches and "/dir.avi/file" does not.
    for (const char *name : {"a.avi", "B.MKV", "/x/y.Flv", "c.26l", "d.m2v", "e.mpeg", "f.d.ac3", "phone.MP4",
                             "g.3gp", "h.webm", "i.mts", "disc.iso"})
        EXPECT_TRUE(PlayerTexts::hasKnownExtension(QString::fromLatin1(name))) << name;
    // "d.mpegmpeg" fails, so the whole suffix must equal a known extension, not just begin with
    // one.
    for (const char *name : {"b.txt", "noext", "c.avi.bak", "/dir.avi/file", "d.mpegmpeg", "e.mp4.part"})
        EXPECT_FALSE(PlayerTexts::hasKnownExtension(QString::fromLatin1(name))) << name;
    EXPECT_EQ(PlayerTexts::knownExtensions().first(), QStringLiteral("avi"));
}

TEST(PlayerTexts, StreamInformationRows)
{
    StreamInfo info;
    // An empty StreamInfo yields one NO_INFO row in place of any data rows.
    ASSERT_EQ(info.rows().size(), 1);
    EXPECT_EQ(info.rows().at(0).label, QStringLiteral("NO_INFO"));
    info.fileName = QStringLiteral("/v/a.avi");
    info.videoBitrate = 334784;
    info.videoWidth = 320;
    info.videoHeight = 240;
    info.videoAspect = 1.3333;
    info.audioRate = 44100;
    QStringList shown;
    for (const StreamInfo::Row &row : info.rows())
        shown << row.label + QLatin1Char('|') + row.value;
    // The file name and the VIDEO and AUDIO headings carry empty values. 334784 bit/s shows as 334
    // kbps, and 1.3333 uses the same ratio text as ratioText. Unset fields such as the frame rate
    // give no row.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("/v/a.avi|"), QStringLiteral("VIDEO|"),
                                  QStringLiteral("BITRATE|334 kbps"), QStringLiteral("SIZE|320 x 240"),
                                  QStringLiteral("ASPECT|4:3"), QStringLiteral("AUDIO|"),
                                  QStringLiteral("RATE|44100 Hz")}));
}

TEST(PlayerTexts, ClipboardAddresses)
{
    // Surrounding spaces are trimmed, and a UNC path is kept as an address.
    EXPECT_EQ(PlayerTexts::urlFromClipboard(QStringLiteral("  http://h/v.flv ")),
              QStringLiteral("http://h/v.flv"));
    EXPECT_EQ(PlayerTexts::urlFromClipboard(QStringLiteral("\\\\server\\share")),
              QStringLiteral("\\\\server\\share"));
    EXPECT_TRUE(PlayerTexts::urlFromClipboard(QStringLiteral("just words")).isEmpty());
    // Text over more than one line, or with a tab after the colon, gives an empty result.
    EXPECT_TRUE(PlayerTexts::urlFromClipboard(QStringLiteral("http://a\nhttp://b")).isEmpty());
    EXPECT_TRUE(PlayerTexts::urlFromClipboard(QStringLiteral("a:\tb")).isEmpty());
}

TEST(LogHistory, ArrowKeysWalkTheTypedCommands)
{
    CommandHistory history;
    history.add(QStringLiteral("one"));
    history.add(QStringLiteral("two"));
    history.add(QStringLiteral("three"));
    QString shown;
    QStringList ups;
    // up returns the newest command first and returns false once it is past the oldest.
    while (history.up(&shown))
        ups << shown;
    EXPECT_EQ(ups, (QStringList{QStringLiteral("three"), QStringLiteral("two"), QStringLiteral("one")}));
    ASSERT_TRUE(history.down(&shown));
    EXPECT_EQ(shown, QStringLiteral("two"));
    ASSERT_TRUE(history.down(&shown));
    // Stepping down past the newest command shows empty text; one step further returns false.
    ASSERT_TRUE(history.down(&shown));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(history.down(&shown));
}

} // namespace
