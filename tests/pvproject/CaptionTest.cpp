/*
 * Tests the caption record, a line of fields split by "|", through parsing, formatting and
 * building from picture names, and the PictureList commands, labels and tool tips that use it.
 * Parsing yields an optional global_font, which is empty when a required field is missing or the
 * size is not a number. Formatting writes fifteen fields and a closing bar, so a written line
 * splits into sixteen pieces. Field positions come from counting bars, never from the field
 * contents.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"

#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/pictures/PictureList.h"

TEST(CaptionRecord, DefaultRecordParsesToTheDefaults)
{
    // The default record has to parse to exactly a default-constructed global_font, so the two
    // sources of defaults cannot drift apart.
    const auto font = CaptionRecord::parse(CaptionRecord::defaultRecord());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->charset, 0);
    EXPECT_EQ(font->size, 18);
    EXPECT_EQ(font->color, 12632256u);
    EXPECT_EQ(font->shadowX, 1);
    EXPECT_EQ(font->shadowY, 1);
    EXPECT_EQ(font->shadowColor, 4194368u);
    EXPECT_EQ(font->flag, 1);
    EXPECT_EQ(font->text, QString());
    EXPECT_EQ(font->fontName, QStringLiteral("Arial"));
    EXPECT_EQ(*font, global_font());
}

TEST(CaptionRecord, FormatWritesTheEditorFormAndParsesBack)
{
    global_font font;
    font.color = 255;
    font.shadowColor = 0;
    font.flag = 0;
    font.text = QStringLiteral("Hi");
    const QString line = CaptionRecord::format(font);
    // Fields five and six come out empty here, while the default record holds "0" in them; the
    // parsed font still equals the original, so the round trip does not rest on those two fields.
    EXPECT_EQ(line, QStringLiteral("0|0|18|255|||1|1|0|0|Hi|0|0|Arial||"));
    const auto back = CaptionRecord::parse(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, font);
}

// The place is one more field that older records do without: they keep the
// bottom, and a stored place comes back as it was written.
TEST(CaptionRecord, PositionIsStoredInItsOwnField)
{
    // Neither the default record nor this fourteen-field line has a position value, and both read
    // as Bottom.
    EXPECT_EQ(CaptionRecord::parse(CaptionRecord::defaultRecord())->position, CaptionPosition::Bottom);
    EXPECT_EQ(CaptionRecord::parse(QStringLiteral("0|0|18|255|||1|1|0|0|Hi|0|0|Arial"))->position,
              CaptionPosition::Bottom);
    global_font font;
    font.text = QStringLiteral("Hi");
    for (CaptionPosition position :
         {CaptionPosition::Top, CaptionPosition::Centre, CaptionPosition::Bottom}) {
        font.position = position;
        const QString line = CaptionRecord::format(font);
        // Sixteen pieces: fifteen fields plus the empty piece after the closing bar, whatever the
        // position.
        EXPECT_EQ(line.split(QLatin1Char('|')).size(), 16) << line.toStdString();
        EXPECT_EQ(CaptionRecord::parse(line)->position, position) << line.toStdString();
    }
    font.position = CaptionPosition::Top;
    EXPECT_EQ(CaptionRecord::format(font), QStringLiteral("0|0|18|12632256|||1|1|4194368|1|Hi|0|0|Arial|1|"));
    // A position number with no meaning, here 7, falls back to Bottom and does not make the parse
    // fail.
    EXPECT_EQ(CaptionRecord::parse(QStringLiteral("0|0|18|255|||1|1|0|0|Hi|0|0|Arial|7|"))->position,
              CaptionPosition::Bottom);
}

TEST(CaptionRecord, ParseTable)
{
    struct Case
    {
        const char *record;
        bool ok;
        const char *text;
        const char *font;
    };
    // The first ten fields are required and text and font name may be missing. Field two, fields
    // five and six and fields twelve and thirteen are not checked as numbers, but the size is. In
    // the last case "a|b|c" in the text moves every later field along by two, so the font name
    // reads as "0".
    const Case cases[] = {
        {"1|x|24|0|a|b|3|4|5|0|Hello|q|q|Courier New||", true, "Hello", "Courier New"},
        {"0|0|18|12632256|0|0|1|1|4194368|1|text", true, "text", ""}, // texts may be missing
        {"0|0|18|12632256|0|0|1|1|4194368|1", true, "", ""},
        {"0|0|18|12632256|0|0|1|1|4194368", false, "", ""}, // flag missing
        {"0|0|big|12632256|0|0|1|1|4194368|1||0|0|Arial||", false, "", ""},
        {"", false, "", ""},
        {"0|0|18|255|||1|1|0|0|a|b|c|0|0|Arial||", true, "a", "0"}, // a "|" in the text shifts fields
    };
    for (const Case &c : cases) {
        const auto font = CaptionRecord::parse(QString::fromUtf8(c.record));
        EXPECT_EQ(bool(font), c.ok) << c.record;
        if (font && c.ok) {
            EXPECT_EQ(font->text, QString::fromUtf8(c.text)) << c.record;
            EXPECT_EQ(font->fontName, QString::fromUtf8(c.font)) << c.record;
        }
    }
}

TEST(CaptionRecord, PictureNameCaptions)
{
    struct Case
    {
        const char *path;
        bool cut;
        const char *text;
    };
    // With cut set, the caption is the file name without its folder, cut at its first dot
    // ("my.photo.jpg" gives "my"). A dot in a folder name does not count, and a name with no dot
    // stays whole. Without cut, the full file name is kept.
    const Case cases[] = {
        {"/home/a/my.photos/photo.jpg", true, "photo"},
        {"/home/a/my.photo.jpg", true, "my"},
        {"/home/a/IMG.0001.jpg", true, "IMG"},
        {"/home/a/noext", true, "noext"},
        {"/home/a/my.photos/photo.jpg", false, "photo.jpg"},
    };
    for (const Case &c : cases) {
        const QString record = CaptionRecord::withPictureName(QString::fromUtf8(c.path), c.cut);
        const auto font = CaptionRecord::parse(record);
        ASSERT_TRUE(font) << c.path;
        EXPECT_EQ(font->text, QString::fromUtf8(c.text)) << c.path;
        EXPECT_EQ(record, QStringLiteral("0|0|18|12632256|0|0|1|1|4194368|1|") + QString::fromUtf8(c.text) +
                              QStringLiteral("|0|0|Arial||"));
    }
}

TEST(CaptionRecord, CommandsActOnEveryPicture)
{
    PictureList list;
    // On an empty list this must simply do nothing.
    list.clearCaptions(); // empty list: nothing to do, nothing breaks
    EXPECT_TRUE(list.isEmpty());
    // The first entry holds effect "5" and a caption that does not parse, so the commands below
    // are seen to overwrite it.
    list.append({QStringLiteral("/p/a.b.jpg"), {}, QStringLiteral("5"), {}, {}, QStringLiteral("junk")});
    list.append(PictureList::Entry{QStringLiteral("/p/c.png")});
    list.setCaptionsToNames(true);
    // Every caption is replaced, the junk one too, and "a.b.jpg" is cut at its first dot to "a".
    EXPECT_EQ(CaptionRecord::parse(list.captions().at(0))->text, QStringLiteral("a"));
    EXPECT_EQ(CaptionRecord::parse(list.captions().at(1))->text, QStringLiteral("c"));
    list.clearCaptions();
    // Clearing puts the default record back for each picture and leaves the other values, such as
    // the effect, as they were.
    EXPECT_EQ(list.captions(), QStringList(2, CaptionRecord::defaultRecord()));
    EXPECT_EQ(list.effects().at(0), QStringLiteral("5"));
}

TEST(PictureList, LabelsNameTheFileAndTheTimesInWords)
{
    PictureList list;
    global_font withText;
    withText.text = QStringLiteral("Summer holidays in the mountains");
    list.append({QStringLiteral("/photos/2024/beach.jpg"),
                 {},
                 {},
                 QStringLiteral("3"),
                 QStringLiteral("5"),
                 CaptionRecord::format(withText)});
    list.append({QStringLiteral("harbour.JPG"), {}, {}, QStringLiteral("1"), QStringLiteral("75"), {}});
    list.append({QStringLiteral("c.jpg"),
                 {},
                 {},
                 QStringLiteral("2"),
                 QStringLiteral("x"),
                 QStringLiteral("no record")});
    // The label is the bare file name, then the transition and the interval in seconds. 75 s is
    // shown as "1 min 15 s".
    EXPECT_EQ(list.label(0), QStringLiteral("beach.jpg\n3 s in, 5 s shown"));
    EXPECT_EQ(list.label(1), QStringLiteral("harbour.JPG\n1 s in, 1 min 15 s shown"));
    // A stored time that is no number is shown as it is; the caption does not matter.
    EXPECT_EQ(list.label(2), QStringLiteral("c.jpg\n2 s in, x shown"));
    // An index past the last picture gives no label at all.
    EXPECT_FALSE(list.label(3));

    // The tool tip shows the full path and adds a caption line only when the caption has text.
    // Entry 1 has none, so its tip ends after the times.
    EXPECT_EQ(list.toolTip(0), QStringLiteral("/photos/2024/beach.jpg\nTransition 3 s, then shown for 5 s\n"
                                              "Caption: Summer holidays in the mountains"));
    EXPECT_EQ(list.toolTip(1), QStringLiteral("harbour.JPG\nTransition 1 s, then shown for 1 min 15 s"));
    EXPECT_TRUE(list.toolTip(-1).isEmpty());
}

TEST(CaptionRecord, FieldsAreReadFromGivenPositions)
{
    // Charset is a byte; colours keep the full 24-bit value.
    const auto font = CaptionRecord::parse(QStringLiteral("204|0|9|16777215|||5|-2|65280|7|Txt|0|0|Sans||"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->charset, 204);
    EXPECT_EQ(font->size, 9);
    EXPECT_EQ(font->color, 16777215u);
    EXPECT_EQ(font->shadowX, 5);
    EXPECT_EQ(font->shadowY, -2);
    EXPECT_EQ(font->shadowColor, 65280u);
    EXPECT_EQ(font->flag, 7);
    EXPECT_EQ(font->fontName, QStringLiteral("Sans"));
}
