/*
 * Checks how probed videos are judged for a DVD. isDvdCompliant and dvdReadiness read the
 * container names and the stream dump text that a probe gives; pictureRect places a picture on the
 * disc frame; streamRotation reads a stream's turn; discLanguage maps language tags. Sample dumps
 * are built from three base texts and edited one detail at a time, so each case shows the single
 * change that decides the answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "lumevora/authoring/DvdProbe.h"
#include "lumevora/authoring/VideoConverter.h"

extern "C" {
#include <libavutil/display.h>
}

namespace {

// A compliant PAL 16:9 sample in the current dump wording, with a data stream before the video.
const char *const PalWide = "Input #0, mpeg, from 'a.mpg':\n"
                            "  Duration: 00:00:01.02, start: 0.534667, bitrate: 1440 kb/s\n"
                            "  Stream #0:0[0x1bf]: Data: dvd_nav_packet\n"
                            "  Stream #0:1[0x1e0]: Video: mpeg2video (Main), yuv420p(tv, progressive), "
                            "720x576 [SAR 64:45 DAR 16:9], 25 fps, "
                            "25 tbr, 90k tbn\n"
                            "  Stream #0:2[0x80]: Audio: ac3, 48000 Hz, stereo, fltp, 448 kb/s";
// The older dump wording: "#0.0" numbering, PAR instead of SAR, and liba52 for the AC-3 sound.
const char *const NtscNarrowOld =
    "Input #0, mpeg, from 'b.vob':\n"
    "  Stream #0.0[0x1e0]: Video: mpeg2video, yuv420p, 720x480 [PAR 8:9 DAR 4:3], 9800 kb/s, 29.97 tbr\n"
    "  Stream #0.1[0x80]: Audio: liba52, 48000 Hz, stereo, s16, 192 kb/s";
const char *const PalMp2 =
    "  Stream #0:0[0x1e0]: Video: mpeg2video (Main), yuv420p(tv), 720x576 [SAR 16:15 DAR 4:3], 25 fps\n"
    "  Stream #0:1[0x1c0]: Audio: mp2, 48000 Hz, stereo, s16p, 224 kb/s";

// The two container long names a compliant case may carry; "MPEG-PS" alone is rejected below.
const char *const Today = "MPEG-PS (MPEG-2 Program Stream)";
const char *const Older = "MPEG-PS format";

struct Case
{
    const char *what;
    const char *format;
    const char *longName;
    QString info;
    bool ntsc;
    const char *aspect;
    bool compliant;
};

QString replaced(const char *text, const char *from, const char *to)
{
    return QString::fromLatin1(text).replace(QLatin1String(from), QLatin1String(to));
}

TEST(Compliance, DecidesOnTheInformationText)
{
    // Each failing case differs from a passing one in one detail: container, long name, video
    // codec, sound codec or rate, frame size for the standard, display aspect for the project,
    // missing sound or letter case. Every one of them alone makes the video non-compliant.
    const Case cases[] = {
        {"today's wording, PAL 16:9", "mpeg", Today, QString::fromLatin1(PalWide), false, "16:9", true},
        {"older wording with liba52, NTSC 4:3", "mpeg", Older, QString::fromLatin1(NtscNarrowOld), true,
         "4:3", true},
        {"MP2 sound is not", "mpeg", Today, QString::fromLatin1(PalMp2), false, "4:3", false},
        {"44.1 kHz AC-3 is not", "mpeg", Today, replaced(PalWide, "48000 Hz", "44100 Hz"), false, "16:9",
         false},
        {"16:9 video in a 4:3 project", "mpeg", Today, QString::fromLatin1(PalWide), false, "4:3", false},
        {"PAL size in an NTSC project", "mpeg", Today, QString::fromLatin1(PalWide), true, "16:9", false},
        {"NTSC size in a PAL project", "mpeg", Older, QString::fromLatin1(NtscNarrowOld), false, "4:3",
         false},
        {"transport stream", "mpegts", "MPEG-TS (MPEG-2 Transport Stream)", QString::fromLatin1(PalWide),
         false, "16:9", false},
        {"unknown long name", "mpeg", "MPEG-PS", QString::fromLatin1(PalWide), false, "16:9", false},
        {"MPEG-1 video", "mpeg", Today, replaced(PalWide, "mpeg2video", "mpeg1video"), false, "16:9", false},
        {"E-AC-3 is not AC-3", "mpeg", Today, replaced(PalWide, "Audio: ac3", "Audio: eac3"), false, "16:9",
         false},
        {"no sound", "mpeg", Today, QString::fromLatin1(PalWide).section(QLatin1Char('\n'), 0, 3), false,
         "16:9", false},
        {"no display aspect", "mpeg", Today, replaced(PalWide, " [SAR 64:45 DAR 16:9]", ""), false, "16:9",
         false},
        {"tests are case-sensitive", "mpeg", Today, replaced(PalWide, "Audio: ac3", "Audio: AC3"), false,
         "16:9", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isDvdCompliant(QString::fromLatin1(c.format), QString::fromLatin1(c.longName), c.info,
                                 c.ntsc, QString::fromLatin1(c.aspect)),
                  c.compliant)
            << c.what;
}

// What a video needs: nothing, its sound only (its picture is copied), or both.
TEST(Compliance, PictureReadyVideosNeedOnlyTheirSoundConverted)
{
    // The extra lines carry their own leading newline so they can be appended to a dump cut before
    // its sound line.
    const QString ac3Line =
        QStringLiteral("\n  Stream #0:2[0x80]: Audio: ac3, 48000 Hz, stereo, fltp, 448 kb/s");
    const QString mp2Line =
        QStringLiteral("\n  Stream #0:3[0x1c0]: Audio: mp2, 48000 Hz, stereo, s16p, 224 kb/s");
    const QString silent = QString::fromLatin1(PalWide).section(QLatin1Char('\n'), 0, 3);
    struct ReadinessCase
    {
        const char *what;
        QString info;
        bool ntsc;
        const char *aspect;
        DvdReadiness expected;
    };
    // Ready needs a picture that fits and AC-3 at 48 kHz. A fitting picture with bad, missing or
    // extra MP2 sound needs only its sound converted. A picture of the wrong shape or size needs
    // both converted, whatever the sound.
    const ReadinessCase cases[] = {
        {"AC-3 48 kHz", QString::fromLatin1(PalWide), false, "16:9", DvdReadiness::Ready},
        {"older AC-3 name", QString::fromLatin1(NtscNarrowOld), true, "4:3", DvdReadiness::Ready},
        {"MP2, as the slideshow program writes", QString::fromLatin1(PalMp2), false, "4:3",
         DvdReadiness::ConvertSound},
        {"AC-3 at 44.1 kHz", replaced(PalWide, "48000 Hz", "44100 Hz"), false, "16:9",
         DvdReadiness::ConvertSound},
        {"no sound at all", silent, false, "16:9", DvdReadiness::ConvertSound},
        {"AC-3 beside MP2", silent + ac3Line + mp2Line, false, "16:9", DvdReadiness::ConvertSound},
        {"two AC-3 streams", silent + ac3Line + ac3Line, false, "16:9", DvdReadiness::Ready},
        {"MP2 and the wrong shape", QString::fromLatin1(PalMp2), false, "16:9", DvdReadiness::Convert},
        {"MP2 and the wrong size", QString::fromLatin1(PalMp2), true, "4:3", DvdReadiness::Convert},
    };
    for (const ReadinessCase &c : cases)
        EXPECT_EQ(int(dvdReadiness(QStringLiteral("mpeg"), QString::fromLatin1(Today), c.info, c.ntsc,
                                   QString::fromLatin1(c.aspect))),
                  int(c.expected))
            << c.what;
    // A transport stream always needs full conversion, even with a picture that would fit.
    EXPECT_EQ(int(dvdReadiness(QStringLiteral("mpegts"), QString::fromLatin1(Today),
                               QString::fromLatin1(PalMp2), false, QStringLiteral("4:3"))),
              int(DvdReadiness::Convert));
    // A default probe, never opened, also needs full conversion.
    EXPECT_EQ(int(dvdReadiness(VideoProbe{}, false, QStringLiteral("4:3"))), int(DvdReadiness::Convert));
}

// Pictures keep their shape on the screen: bars left and right for narrower
// pictures, above and below for wider ones, the whole frame when they match.
TEST(PicturePlacement, KeepsTheShapeOnTheDiscsScreen)
{
    struct PlaceCase
    {
        const char *what;
        int width, height;
        AVRational sar;
        int rotation;
        bool ntsc, wide;
        QRect expected;
    };
    // Worked example, 16:9 in PAL 4:3: height is 576 × (4/3)/(16/9) = 432, so y = (576 − 432)/2 =
    // 72. A 1080x1920 portrait in PAL 4:3 has width 720 × (9/16)/(4/3) ≈ 303.75, rounded to 304,
    // so x = 208. An SAR of 0 counts as square pixels. 1000x560 is within 2 % of 16:9 and fills
    // the frame.
    const PlaceCase cases[] = {
        {"16:9 in 16:9", 1920, 1080, {1, 1}, 0, false, true, QRect(0, 0, 720, 576)},
        {"16:9 in 4:3 PAL: letterbox", 1920, 1080, {1, 1}, 0, false, false, QRect(0, 72, 720, 432)},
        {"16:9 in 4:3 NTSC: letterbox", 1280, 720, {1, 1}, 0, true, false, QRect(0, 60, 720, 360)},
        {"4:3 in 16:9: pillarbox", 640, 480, {1, 1}, 0, false, true, QRect(90, 0, 540, 576)},
        {"DVD 4:3 pixels in 4:3", 720, 576, {16, 15}, 0, false, false, QRect(0, 0, 720, 576)},
        {"anamorphic 16:9 in 4:3", 720, 576, {64, 45}, 0, false, false, QRect(0, 72, 720, 432)},
        {"unknown pixel shape is square", 640, 480, {0, 1}, 0, true, false, QRect(0, 0, 720, 480)},
        {"portrait phone stored upright", 1080, 1920, {1, 1}, 0, false, false, QRect(208, 0, 304, 576)},
        {"portrait phone stored turned", 1920, 1080, {1, 1}, 90, false, false, QRect(208, 0, 304, 576)},
        {"turned the other way", 1920, 1080, {1, 1}, 270, true, true, QRect(246, 0, 228, 480)},
        {"upside down keeps its shape", 1920, 1080, {1, 1}, 180, false, true, QRect(0, 0, 720, 576)},
        {"within 2 % fills the frame", 1000, 560, {1, 1}, 0, false, true, QRect(0, 0, 720, 576)},
    };
    for (const PlaceCase &c : cases) {
        const QRect r = VideoConverter::pictureRect(c.width, c.height, c.sar, c.rotation, c.ntsc, c.wide);
        EXPECT_EQ(r, c.expected) << c.what;
        // Every edge of the result must fall on an even coordinate.
        EXPECT_EQ(r.x() % 2 + r.y() % 2 + r.width() % 2 + r.height() % 2, 0) << c.what << ": odd edge";
    }
}

TEST(PicturePlacement, RotationComesFromTheDisplayMatrixOrTheTag)
{
    // Freeing the context also frees its stream and that stream's side data.
    const auto release = [](AVFormatContext *c) { avformat_free_context(c); };
    std::unique_ptr<AVFormatContext, decltype(release)> holder(avformat_alloc_context(), release);
    ASSERT_TRUE(holder);
    AVStream *st = avformat_new_stream(holder.get(), nullptr);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(VideoConverter::streamRotation(st), 0);
    av_dict_set(&st->metadata, "rotate", "90", 0);
    EXPECT_EQ(VideoConverter::streamRotation(st), 90);
    av_dict_set(&st->metadata, "rotate", "-90", 0);
    // Negative tag angles are brought into 0..359, so -90 becomes 270.
    EXPECT_EQ(VideoConverter::streamRotation(st), 270);
    // The matrix wins over the tag. It is set by a clockwise angle and read
    // back counter-clockwise: a phone's portrait video reads -90 and is
    // turned 90 degrees clockwise to be shown.
    auto *matrix = reinterpret_cast<int32_t *>(
        av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    ASSERT_NE(matrix, nullptr);
    // The "-90" tag is still set during this loop, so the last pair, where the matrix gives 0
    // while the tag alone would give 270, shows that the matrix takes precedence.
    for (const auto &[angle, clockwise] : {std::pair{90.0, 90}, {-90.0, 270}, {180.0, 180}, {0.0, 0}}) {
        av_display_rotation_set(matrix, angle);
        EXPECT_DOUBLE_EQ(av_display_rotation_get(matrix), -angle);
        EXPECT_EQ(VideoConverter::streamRotation(st), clockwise) << angle;
    }
}

TEST(Compliance, UnopenedProbeIsNeverCompliant)
{
    VideoProbe probe;
    probe.formatName = QStringLiteral("mpeg");
    probe.formatLongName = QString::fromLatin1(Today);
    probe.info = QString::fromLatin1(PalWide);
    EXPECT_FALSE(isDvdCompliant(probe, false, QStringLiteral("16:9")));
    // Only the ok flag changes between the two checks, so compliance also needs a probe that
    // actually opened.
    probe.ok = true;
    EXPECT_TRUE(isDvdCompliant(probe, false, QStringLiteral("16:9")));
}

// A disc names a sound's language with two letters; files tag it with two or three.
TEST(SoundLanguage, FilesTagsBecomeTheDiscsCodes)
{
    // Both three-letter forms, such as "deu" and "ger", map to the same two letters, and case is
    // ignored. "und", an empty tag, an unknown code or a whole word all give an empty code.
    const std::pair<const char *, const char *> cases[] = {
        {"deu", "de"}, {"ger", "de"}, {"eng", "en"}, {"fre", "fr"}, {"fra", "fr"}, {"jpn", "ja"},
        {"en", "en"},  {"DE", "de"},  {"und", ""},   {"", ""},      {"zzz", ""},   {"german", ""},
    };
    for (const auto &[tag, code] : cases)
        EXPECT_EQ(discLanguage(QString::fromLatin1(tag)), QString::fromLatin1(code)) << tag;
}

TEST(Compliance, ProbeOfAMissingFileSaysWhy)
{
    // A missing file leaves the probe unopened with a non-empty reason.
    const VideoProbe probe = probeVideo(QStringLiteral("/nonexistent/clip.mpg"));
    EXPECT_FALSE(probe.ok);
    EXPECT_FALSE(probe.error.isEmpty());
}

} // namespace
