#include <gtest/gtest.h>

#include "lumevora/authoring/DvdProbe.h"

namespace {

const char *const PalWide = "Input #0, mpeg, from 'a.mpg':\n"
                            "  Duration: 00:00:01.02, start: 0.534667, bitrate: 1440 kb/s\n"
                            "  Stream #0:0[0x1bf]: Data: dvd_nav_packet\n"
                            "  Stream #0:1[0x1e0]: Video: mpeg2video (Main), yuv420p(tv, progressive), "
                            "720x576 [SAR 64:45 DAR 16:9], 25 fps, "
                            "25 tbr, 90k tbn\n"
                            "  Stream #0:2[0x80]: Audio: ac3, 48000 Hz, stereo, fltp, 448 kb/s";
const char *const NtscNarrowOld =
    "Input #0, mpeg, from 'b.vob':\n"
    "  Stream #0.0[0x1e0]: Video: mpeg2video, yuv420p, 720x480 [PAR 8:9 DAR 4:3], 9800 kb/s, 29.97 tbr\n"
    "  Stream #0.1[0x80]: Audio: liba52, 48000 Hz, stereo, s16, 192 kb/s";
const char *const PalMp2 =
    "  Stream #0:0[0x1e0]: Video: mpeg2video (Main), yuv420p(tv), 720x576 [SAR 16:15 DAR 4:3], 25 fps\n"
    "  Stream #0:1[0x1c0]: Audio: mp2, 48000 Hz, stereo, s16p, 224 kb/s";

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
    const Case cases[] = {
        {"today's wording, PAL 16:9", "mpeg", Today, QString::fromLatin1(PalWide), false, "16:9", true},
        {"older wording with liba52, NTSC 4:3", "mpeg", Older, QString::fromLatin1(NtscNarrowOld), true,
         "4:3", true},
        {"MP2 sound is accepted", "mpeg", Today, QString::fromLatin1(PalMp2), false, "4:3", true},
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

TEST(Compliance, UnopenedProbeIsNeverCompliant)
{
    VideoProbe probe;
    probe.formatName = QStringLiteral("mpeg");
    probe.formatLongName = QString::fromLatin1(Today);
    probe.info = QString::fromLatin1(PalWide);
    EXPECT_FALSE(isDvdCompliant(probe, false, QStringLiteral("16:9")));
    probe.ok = true;
    EXPECT_TRUE(isDvdCompliant(probe, false, QStringLiteral("16:9")));
}

TEST(Compliance, ProbeOfAMissingFileSaysWhy)
{
    const VideoProbe probe = probeVideo(QStringLiteral("/nonexistent/clip.mpg"));
    EXPECT_FALSE(probe.ok);
    EXPECT_FALSE(probe.error.isEmpty());
}

} // namespace
