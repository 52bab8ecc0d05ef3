/*
 * Tests the subtitle path of DVD authoring. SubRip bytes are parsed into timed cues, and
 * overlapping cues are flattened into disjoint stretches. Sidecar files are found beside a video,
 * and each cue is painted as a four-colour picture and described for the multiplexer. The title
 * set XML declares subpicture streams, palettes and sound streams. cueList turns a cue vector into
 * one comparable string, so each case states its expected cues in a single literal. The layout,
 * palette and sound tests work on values built in the test, so only the sidecar and
 * picture-drawing tests create files, each in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "QStringPrinter.h"
#include "lumevora/authoring/DvdConversionJob.h"
#include "lumevora/authoring/SubtitlePainter.h"
#include "lumevora/authoring/SubtitleText.h"
#include "lumevora/authoring/SubtitleTracks.h"
#include "lumevora/menus/MenuDocuments.h"

namespace {

// Writes each cue as "start-end text" in milliseconds and joins the cues with " | ", so {1000,
// 2500, "Hi"} gives "1000-2500 Hi". A cue's own line breaks stay in its text. No cues give an
// empty string, which compares equal to the QString() of the empty-file case.
QString cueList(const std::vector<media::TextCue> &cues)
{
    QStringList parts;
    for (const media::TextCue &c : cues)
        parts << QStringLiteral("%1-%2 %3").arg(c.startMs).arg(c.endMs).arg(c.text);
    return parts.join(QStringLiteral(" | "));
}

// One SubRip input: a label printed on failure, the raw bytes, the expected cueList string and how
// many cues parseSrt should report as skipped.
struct SrtCase
{
    const char *name;
    QByteArray bytes;
    QString cues;
    int skipped;
};

} // namespace

TEST(SubRipTest, FilesAsPeopleWriteThem)
{
    // The cases cover LF, CR LF and lone CR line endings, a UTF-8 byte order mark, bytes that are
    // not valid UTF-8 and are expected as Latin-1, and malformed cues. In the fraction case "1.5"
    // must give 1500 ms (a decimal fraction, not 1005) and "2.25" gives 2250, and the position
    // after the time is ignored. The bad-times case skips three cues: one ends before it starts,
    // one names minute 61, one has no times at all.
    const SrtCase cases[] = {
        {"plain LF",
         "1\n00:00:01,000 --> 00:00:02,500\nHello\nworld\n\n2\n00:00:03,000 --> 00:00:04,000\nBye\n",
         QStringLiteral("1000-2500 Hello\nworld | 3000-4000 Bye"), 0},
        {"CR LF and a byte order mark",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nZw\xC3\xB6lf \xE2\x82\xAC\r\n\r\n",
         QStringLiteral("1000-2000 Zw\u00f6lf \u20ac"), 0},
        {"old Mac CR", "1\r00:00:01,000 --> 00:00:02,000\rA\r\r", QStringLiteral("1000-2000 A"), 0},
        {"Latin-1 bytes", "1\n00:00:01,000 --> 00:00:02,000\nGr\xFC\xDF\n",
         QStringLiteral("1000-2000 Gr\u00fc\u00df"), 0},
        {"bad times skipped, the rest kept",
         "1\n00:00:05,000 --> 00:00:04,000\nbackwards\n\n2\n00:61:00,000 --> 00:62:00,000\nno such minute\n\n"
         "3\nsoon --> later\nwords\n\n4\n00:00:07,000 --> 00:00:08,000\nkept\n",
         QStringLiteral("7000-8000 kept"), 3},
        {"dot, short fraction, position after the time", "1\n0:00:01.5 --> 0:00:02.25 X1:10 X2:20\nfine\n",
         QStringLiteral("1500-2250 fine"), 0},
        {"missing blank line between cues",
         "1\n00:00:01,000 --> 00:00:02,000\nfirst\n2\n00:00:03,000 --> 00:00:04,000\nsecond\n",
         QStringLiteral("1000-2000 first | 3000-4000 second"), 0},
        {"markup stays text", "1\n00:00:01,000 --> 00:00:02,000\n<b>&amp;</b>\n",
         QStringLiteral("1000-2000 <b>&amp;</b>"), 0},
        {"empty file", "", QString(), 0},
    };
    for (const SrtCase &c : cases) {
        // Starts at -1 so a parser that never writes the count fails even the cases that expect 0.
        int skipped = -1;
        EXPECT_EQ(cueList(SubtitleText::parseSrt(c.bytes, &skipped)), c.cues) << c.name;
        EXPECT_EQ(skipped, c.skipped) << c.name;
    }
}

TEST(SubRipTest, OverlappingCuesShareTheirCommonStretch)
{
    // Cue 2 lies wholly inside cue 1, and cue 4 comes last in the file but first in time.
    const std::vector<media::TextCue> cues = SubtitleText::parseSrt(
        "1\n00:00:01,000 --> 00:00:04,000\nlong\n\n2\n00:00:02,000 --> 00:00:03,000\nshort\n\n"
        "3\n00:00:05,000 --> 00:00:06,000\nlater\n\n4\n00:00:00,500 --> 00:00:00,800\nout of order\n");
    // Flattening orders by start and cuts at every start and end, so 1000-4000 and 2000-3000
    // become 1000-2000, 2000-3000 and 3000-4000; the shared middle joins both texts in start order
    // with a line break.
    EXPECT_EQ(
        cueList(SubtitleText::flatten(cues)),
        QStringLiteral("500-800 out of order | 1000-2000 long | 2000-3000 long\nshort | 3000-4000 long | "
                       "5000-6000 later"));
}

TEST(SubRipTest, SidecarsBesideTheVideoWithItsBaseName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Holiday.notes.srt, Holidays.srt, Other.srt and Holiday.de.txt are decoys that must not be
    // found; the extension and language match in any letter case.
    for (const char *name : {"Holiday.mp4", "Holiday.srt", "Holiday.de.srt", "Holiday.FRA.SRT",
                             "Holiday.notes.srt", "Holidays.srt", "Other.srt", "Holiday.de.txt"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir().mkdir(dir.filePath(QStringLiteral("Holiday.en.srt"))); // a folder is no subtitle file
    QStringList found;
    for (const SubtitleText::Sidecar &s :
         SubtitleText::sidecarsOf(dir.filePath(QStringLiteral("Holiday.mp4"))))
        found << QFileInfo(s.file).fileName() + QLatin1Char(':') + s.language;
    // The plain sidecar has an empty language, FRA comes back lowercased, and the list must come
    // in exactly this order.
    EXPECT_EQ(found, (QStringList{QStringLiteral("Holiday.srt:"), QStringLiteral("Holiday.de.srt:de"),
                                  QStringLiteral("Holiday.FRA.SRT:fra")}));
}

TEST(SubtitleTracksTest, MultiplexerDescriptionNamesOnlyOurPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder name holds "&", "<" and ">", so every picture path written into the XML must be
    // escaped.
    const QString folder = dir.filePath(QStringLiteral("t1 & <x>"));
    // The second cue starts at 3723450 ms, that is 1 h, 2 min and 3.45 s, checking
    // hours:minutes:seconds with hundredths below.
    const std::vector<media::TextCue> cues{{1000, 2500, QStringLiteral("<b>&amp;</b> \"quoted\"")},
                                           {3723450, 3725000, QStringLiteral("second")}};
    std::vector<SubtitleTracks::Picture> pictures;
    QString why;
    // draw writes one picture per cue into folder with a default Frame and explains a failure
    // through why.
    ASSERT_TRUE(SubtitleTracks::draw(cues, SubtitlePainter::Frame{}, folder, &pictures, &why))
        << why.toStdString();
    ASSERT_EQ(pictures.size(), 2u);
    const QString xml = SubtitleTracks::spumuxXml(pictures);
    // The text is in the pictures only; the folder's name is escaped.
    EXPECT_FALSE(xml.contains(QStringLiteral("quoted")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<b>")));
    // The first picture is named 00001.png inside the escaped folder.
    EXPECT_TRUE(xml.contains(QStringLiteral("t1 &amp; &lt;x&gt;/00001.png"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("start=\"00:00:01.00\" end=\"00:00:02.50\"")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("start=\"01:02:03.45\" end=\"01:02:05.00\"")))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("force"))) << xml.toStdString();
    EXPECT_TRUE(QFileInfo(pictures[0].image).isFile());
}

TEST(SubtitlePainterTest, FourColoursInsideTheTitleSafeArea)
{
    struct Case
    {
        bool ntsc;
        bool wide;
    };
    const QString text =
        QStringLiteral("A fairly long subtitle with \u00e4\u00f6\u00fc that needs wrapping onto "
                       "a second line and more words than fit on two lines at all, "
                       "so it has to be made smaller or cut short at its end");
    // Three frames are checked: PAL 4:3, NTSC 4:3 and PAL wide.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        const SubtitlePainter::Frame frame{c.ntsc, c.wide};
        const int height = c.ntsc ? 480 : 576;
        EXPECT_LE(SubtitlePainter::layoutLines(text, frame).size(), 2);
        QPoint at;
        const QImage picture = SubtitlePainter::paint(text, frame, &at);
        ASSERT_FALSE(picture.isNull());
        const QRect placed(at, picture.size());
        // The allowed area keeps a tenth of the frame on each side, 72 px at left and right of 576
        // px, and vertically a tenth with 4 px of slack; for PAL that is y from 53 (57 - 4) with
        // 468 rows (460 + 8).
        EXPECT_TRUE(QRect(72, height / 10 - 4, 576, height * 8 / 10 + 8).contains(placed))
            << placed.x() << " " << placed.y();
        EXPECT_EQ(placed.x() % 2, 0);
        EXPECT_EQ(placed.y() % 2, 0);
        // Every pixel is gathered so that both a fifth colour, for example from smoothing, and a
        // missing one of the four fail the comparison.
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        EXPECT_EQ(colours, (QSet<QRgb>{SubtitlePainter::Transparent, SubtitlePainter::Fill,
                                       SubtitlePainter::Outline, SubtitlePainter::Edge}));
    }
    // Lines the text breaks itself are kept when they fit.
    EXPECT_EQ(SubtitlePainter::layoutLines(QStringLiteral("One\nTwo"), {}),
              (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
}

TEST(SubtitlePainterTest, MarkupIsDrawnAsItsCharacters)
{
    // Tags and entities are not interpreted: the single line keeps all eleven characters.
    EXPECT_EQ(SubtitlePainter::layoutLines(QStringLiteral("<b>&amp;</b>"), {}),
              QStringList{QStringLiteral("<b>&amp;</b>")});
    QPoint at;
    const QImage literal = SubtitlePainter::paint(QStringLiteral("<b>&amp;</b>"), {}, &at);
    const QImage ampersand = SubtitlePainter::paint(QStringLiteral("&"), {}, &at);
    // Eleven characters are far wider than the one a markup reading would show.
    EXPECT_GT(literal.width(), ampersand.width() * 5);
}

TEST(SubtitleTracksTest, TitleSetDeclaresEachSubpictureStreamWithItsLanguage)
{
    // A drawn source has no file, stream -1 and only a language.
    auto drawn = [](const char *language) { return SubtitleSource{QString(), -1, QLatin1String(language)}; };
    // Carried streams keep their numbers; drawn ones follow their language.
    const SubtitleTracks::Layout layout = SubtitleTracks::layout({{{QStringLiteral("fr")}, {drawn("de")}},
                                                                  {{}, {drawn("en"), drawn("de"), drawn("")}},
                                                                  {{}, {drawn(""), drawn("fr")}}});
    // Languages are numbered once for the whole title set, carried first and then drawn ones in
    // order of first use: fr 0, de 1, en 2, unnamed 3.
    EXPECT_EQ(layout.languages,
              (QStringList{QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("en"), QString()}));
    // Each inner list gives, per drawn source of that title, its stream number; title 3's French
    // source reuses 0, the number of title 1's carried fr.
    EXPECT_EQ(layout.streams, (QList<QList<int>>{{1}, {2, 1, 3}, {3, 0}}));
    MenuDocuments::DvdInput input;
    input.destination = QStringLiteral("/dvd");
    input.workFolder = QStringLiteral("/work/");
    input.ready = QStringList{QStringLiteral("/t/1.mpg"), QStringLiteral("/t/2.mpg")};
    input.subtitleLanguages = QStringList{QStringLiteral("en"), QString()};
    // Two ready titles, so each per-title statement below is expected twice.
    const QString hidden = MenuDocuments::dvdXml(input);
    EXPECT_TRUE(hidden.contains(QStringLiteral("<subpicture lang=\"en\"/><subpicture/>")))
        << hidden.toStdString();
    EXPECT_EQ(hidden.count(QStringLiteral("<pre>subtitle = 0;</pre>")), 2) << hidden.toStdString();
    input.showSubtitles = true;
    // showSubtitles changes each title's pre command from subtitle = 0 to subtitle = 64.
    EXPECT_EQ(MenuDocuments::dvdXml(input).count(QStringLiteral("<pre>subtitle = 64;</pre>")), 2);
    input.subtitleLanguages.clear();
    // Without subtitle languages neither the subpicture declarations nor the subtitle command are
    // written.
    EXPECT_FALSE(MenuDocuments::dvdXml(input).contains(QStringLiteral("subpicture")));
    EXPECT_FALSE(MenuDocuments::dvdXml(input).contains(QStringLiteral("subtitle =")));
}

TEST(SubtitleTracksTest, CarriedColoursLeaveRoomForTheDrawnOnes)
{
    // Sixteen entries: black at 0, white at 6, yellow at every other index.
    QByteArray header = "size: 720x576\npalette: 000000";
    for (int n = 1; n < 16; ++n)
        header += n == 6 ? ", ffffff" : ", ffff00";
    const QList<QRgb> carried = media::dvdSubtitlePalette(header + "\n");
    ASSERT_EQ(carried.size(), 16);
    EXPECT_EQ(carried.at(1), qRgb(255, 255, 0));
    EXPECT_TRUE(media::dvdSubtitlePalette("palette: 000000, ffffff\n").isEmpty()); // not all 16
    // A single entry that is not six hex digits spoils the whole palette.
    EXPECT_TRUE(media::dvdSubtitlePalette(header.replace("ffff00", "yellow")).isEmpty());

    // One unit: size, where the control sequences start, then two sequences,
    // the second choosing entries 6, 0, 0, 6 and the first 1, 2, 3, 4.
    const uint8_t unit[] = {
        0x00, 0x18, 0x00, 0x04,                                      // size 24, sequences at 4
        0x00, 0x00, 0x00, 0x0E, 0x03, 0x12, 0x34, 0x01, 0x04, 0xFF,  // at 4, next at 14
        0x00, 0x10, 0x00, 0x0E, 0x03, 0x60, 0x06, 0x02, 0xFF, 0xFF}; // last: next is itself
    // Entries 1, 2, 3, 4 from the first sequence and 6, 0 from the second set bits 0 to 4 and 6:
    // 0b1011111, that is 95.
    EXPECT_EQ(media::dvdSubpictureColours(unit, int(sizeof unit)), quint16(0b1011111));
    // A piece of a unit (as program streams split them) or a wrong size names nothing.
    EXPECT_EQ(media::dvdSubpictureColours(unit, 12), 0);

    // Entries 0 (black) and 6 (white) are used: the drawn colours take the first free ones.
    const QList<QRgb> palette = SubtitleTracks::titlePalette(carried, 0b1000001);
    ASSERT_EQ(palette.size(), 16);
    EXPECT_EQ(palette.at(0), qRgb(0, 0, 0));
    EXPECT_EQ(palette.at(1), SubtitlePainter::Transparent);
    EXPECT_EQ(palette.at(2), SubtitlePainter::Edge); // black and white are there already
    // Entry 3 keeps the carried yellow, so only two free entries were taken for the drawn colours.
    EXPECT_EQ(palette.at(3), qRgb(255, 255, 0));
    EXPECT_EQ(palette.at(6), qRgb(255, 255, 255));
    // No room, or no colours of their own: the authoring tool's.
    EXPECT_TRUE(SubtitleTracks::titlePalette(carried, 0xFFFE).isEmpty());
    EXPECT_TRUE(SubtitleTracks::titlePalette({}, 1).isEmpty());

    MenuDocuments::DvdInput input;
    input.destination = QStringLiteral("/dvd");
    input.ready = QStringList{QStringLiteral("/t/1.mpg"), QStringLiteral("/t/2.mpg")};
    // An empty entry leaves title 1's pgc without a palette attribute, while title 2 names its
    // file.
    input.palettes = QStringList{QString(), QStringLiteral("/work/palette2.rgb")};
    EXPECT_TRUE(MenuDocuments::dvdXml(input).contains(QStringLiteral("<pgc><vob file=\"/t/1.mpg\"")))
        << MenuDocuments::dvdXml(input).toStdString();
    EXPECT_TRUE(MenuDocuments::dvdXml(input).contains(
        QStringLiteral("<pgc palette=\"/work/palette2.rgb\"><vob file=\"/t/2.mpg\"")));
    // Each colour becomes six lowercase hex digits and CR LF; Transparent comes out as 010101.
    EXPECT_EQ(MenuDocuments::paletteText({qRgb(255, 255, 0), SubtitlePainter::Transparent}),
              QStringLiteral("ffff00\r\n010101\r\n"));
}

TEST(SoundLayoutTest, EveryTitleOfTheSetHasTheSameStreamsInTheSameOrder)
{
    // Builds a successfully probed video whose sound streams have the given channel counts and
    // language codes.
    auto video = [](std::initializer_list<std::pair<int, const char *>> sounds) {
        ProbedVideo p;
        p.probe.ok = true;
        for (const auto &[channels, language] : sounds)
            p.probe.sounds << ProbedSound{channels, QLatin1String(language)};
        return p;
    };
    // Alike titles keep their own streams: nothing is converted for the layout.
    const DvdConversionJob::SoundLayout alike =
        DvdConversionJob::soundLayout({video({{2, "eng"}, {2, "deu"}}), video({{2, "en"}, {2, "ger"}})});
    EXPECT_TRUE(alike.plain());
    EXPECT_TRUE(DvdConversionJob::soundSlots(alike, 1).empty());

    // Swapped languages, a missing one and more channels in the second title.
    const DvdConversionJob::SoundLayout mixed = DvdConversionJob::soundLayout(
        {video({{2, "eng"}, {2, "deu"}}), video({{2, "deu"}, {6, "eng"}, {1, "fre"}}), video({})});
    EXPECT_FALSE(mixed.plain());
    // Languages follow first use across titles, with three-letter codes given as two letters: eng
    // en, deu de, fre fr.
    EXPECT_EQ(mixed.languages,
              (QStringList{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")}));
    // Each slot takes the most channels any title has for it: English is stereo in title 1 but 6
    // channels in title 2.
    EXPECT_EQ(mixed.channels, (QList<int>{6, 2, 1}));
    // sources[title][slot] is that title's own stream for the slot, or -1. Title 2 has deu at 0,
    // eng at 1 and fre at 2, so its English comes from 1. Title 3 has no sound at all.
    EXPECT_EQ(mixed.sources, (QList<QList<int>>{{0, 1, -1}, {1, 0, 2}, {-1, -1, -1}}));
    const std::vector<VideoConverter::SoundSlot> second = DvdConversionJob::soundSlots(mixed, 1);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].source, 1);
    EXPECT_EQ(second[0].channels, 6);
    EXPECT_EQ(second[2].source, 2);
    // Slot 1, German, of the soundless third title has no source.
    EXPECT_EQ(DvdConversionJob::soundSlots(mixed, 2)[1].source, -1);
}
