/*
 * Pins the exact text MenuDocuments produces: the subpicture XML of each menu page, and the
 * dvdauthor XML that links menus, titles, chapters, scene pages and sound streams through the
 * registers g0, g1 and g2. Helpers rebuild the expected pieces. head and Tail frame a page, S0 to
 * S3 with Prev and Next are the NTSC four-per-page rectangles, and menu, titleButtons, menuJump
 * and playAll build menu programs, so each case reads as a composition of these. Only the test of
 * XML characters in paths parses the output instead of comparing strings.
 */
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include <QXmlStreamReader>

#include "lumevora/menus/MenuDocuments.h"

namespace {

// This folder is also written out literally inside head(), so the two must change together.
const QString Masks = QStringLiteral("/data/Tollavan/temp/");

// Opens one page's subpicture text with the highlight and select mask files numbered by mask. The
// transparent colour, force flag and row ordering are fixed for every page.
QString head(int mask)
{
    const QString m = QString::number(mask);
    return QStringLiteral("<subpictures><stream><spu start=\"00:00:00.0\" end=\"00:00:00.0\" "
                          "highlight=\"/data/Tollavan/temp/menu") +
           m + QStringLiteral("-highlight.png\" select=\"/data/Tollavan/temp/menu") + m +
           QStringLiteral("-select.png\" transparent=\"010101\" force=\"yes\" autoorder=\"rows\">");
}

const QString Tail = QStringLiteral("</spu></stream></subpictures>\r\n");
// NTSC, four per page.
const QString S0 = QStringLiteral("<button x0=\"160\" y0=\"100\" x1=\"320\" y1=\"210\"/>");
const QString S1 = QStringLiteral("<button x0=\"405\" y0=\"100\" x1=\"565\" y1=\"210\"/>");
const QString S2 = QStringLiteral("<button x0=\"160\" y0=\"254\" x1=\"320\" y1=\"366\"/>");
const QString S3 = QStringLiteral("<button x0=\"405\" y0=\"254\" x1=\"565\" y1=\"366\"/>");
// The previous and next arrows sit at the left and right edges on the same row.
const QString Prev = QStringLiteral("<button x0=\"30\" y0=\"300\" x1=\"60\" y1=\"330\"/>");
const QString Next = QStringLiteral("<button x0=\"660\" y0=\"300\" x1=\"690\" y1=\"330\"/>");

// A page holds up to four buttons. The first page gets only Next, the last only Prev, and a single
// page neither. The mask number is not the page number: with 13 videos both middle pages use the
// menu2 masks and the fourth uses menu3.
TEST(SubpictureXml, PagesOfOneFiveAndThirteenVideos)
{
    struct Case
    {
        int videos;
        QStringList pages;
    };
    const QString full = S0 + S1 + S2 + S3;
    const Case cases[] = {
        {1, {head(1) + S0 + Tail}},
        {5, {head(1) + full + Next + Tail, head(2) + S0 + Prev + Tail}},
        {13,
         {head(1) + full + Next + Tail, head(2) + full + Prev + Next + Tail,
          head(2) + full + Prev + Next + Tail, head(3) + S0 + Prev + Tail}},
    };
    for (const Case &c : cases) {
        for (int k = 1; k <= c.pages.size(); ++k)
            EXPECT_EQ(MenuDocuments::subpictureXml(k, c.videos, 4, VideoStandard::Ntsc, Masks),
                      c.pages.at(k - 1))
                << c.videos << " videos, page " << k;
    }
}

// With PAL and six per page, two videos give just two buttons. The ampersand and quotes in the
// mask folder come out as &amp; and &quot;.
TEST(SubpictureXml, PalSixPerPageAndEscapedMaskFolder)
{
    const QString text =
        MenuDocuments::subpictureXml(1, 2, 6, VideoStandard::Pal, QStringLiteral("/a&b/\"q\"/"));
    EXPECT_TRUE(text.contains(QStringLiteral("highlight=\"/a&amp;b/&quot;q&quot;/menu1-highlight.png\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<button x0=\"120\" y0=\"130\" x1=\"250\" y1=\"230\"/>"
                                             "<button x0=\"297\" y0=\"130\" x1=\"427\" y1=\"230\"/></spu>")));
}

// Each title but the last jumps on to the next title when g0 is 1, which play-all sets, and
// otherwise calls the root menu; the last always returns to the menu.
QString titles(const QStringList &ready, const QString &video)
{
    QString text = QStringLiteral("</menus><titles>") + video;
    for (int t = 1; t <= ready.size(); ++t) {
        text += QStringLiteral("<pgc><vob file=\"") + ready.at(t - 1) +
                QStringLiteral("\" chapters=\"00:00:00.00\" />");
        text += t < ready.size()
                    ? QStringLiteral("<post>if (g0 eq 1) jump title %1; call menu entry root;</post></pgc>")
                          .arg(t + 1)
                    : QStringLiteral("<post>call menu entry root;</post></pgc>");
    }
    return text + QStringLiteral("</titles></titleset></dvdauthor>\r\n");
}

QStringList readyFiles(int n)
{
    QStringList files;
    for (int i = 1; i <= n; ++i)
        files << QStringLiteral("/v/t%1.mpg").arg(i);
    return files;
}

// Aspect code 2 is the one that yields 4:3, as the video-attribute cases show.
MenuDocuments::DvdInput dvdInput(int videos)
{
    MenuDocuments::DvdInput input;
    input.destination = QStringLiteral("/d/lumevora/dvd");
    input.workFolder = QStringLiteral("/d/lumevora/");
    input.ready = readyFiles(videos);
    input.perPage = 4;
    input.standard = VideoStandard::Ntsc;
    input.aspectCode = 2;
    return input;
}

// The disc's manager menu is left empty; all menus live in the single titleset.
const QString DvdHead =
    QStringLiteral("<dvdauthor dest=\"/d/lumevora/dvd\"><vmgm></vmgm><titleset>\r\n<menus>");
const QString Ntsc43 = QStringLiteral("<video format=\"ntsc\" aspect=\"4:3\"/>");

// Menu @p k of @p menus: the first sends a returning viewer on to menu g2;
// every menu lights button g1.
QString menu(int k, const QString &buttons, int menus = 1)
{
    // Only the first, root menu dispatches on g2, with one test for each later menu (2 to menus),
    // so a viewer returning from a title lands on the menu they left. Every menu's post jumps back
    // to cell 1, so the menu keeps showing.
    QString pre;
    if (k == 1)
        for (int other = 2; other <= menus; ++other)
            pre += QStringLiteral("if (g2 eq %1) jump menu %1; ").arg(other);
    return (k == 1 ? QStringLiteral("<pgc entry=\"root\"><pre>") : QStringLiteral("<pgc><pre>")) + pre +
           QStringLiteral("if (g1 gt 0) button = g1;</pre><vob file=\"/d/lumevora/mm%1.mpg\" pause=\"inf\"/>")
               .arg(k) +
           buttons + QStringLiteral("<post>jump cell 1;</post></pgc>");
}

// Each title plays alone and leads back to button (slot) of menu @p menu.
QString titleButtons(int from, int to, int menu)
{
    QString text;
    for (int t = from; t <= to; ++t)
        text += QStringLiteral("<button>g0 = 0; g1 = %1; g2 = %2; jump title %3;</button>")
                    .arg((t - from + 1) * 1024)
                    .arg(menu)
                    .arg(t);
    return text;
}

// Switches to menu k with its button numbered button lit, the first one unless given.
QString menuJump(int k, int button = 1)
{
    return QStringLiteral("<button>g1 = %1; g2 = %2; jump menu %2;</button>").arg(button * 1024).arg(k);
}

// Sets g0 to 1 so the titles chain, and remembers the play-all button, which follows the title and
// arrow buttons: 4 titles and one arrow make it button 6.
QString playAll(int button)
{
    return QStringLiteral("<button>g0 = 1; g1 = %1; g2 = 1; jump title 1;</button>").arg(button * 1024);
}

// A single video gives one menu with one title button, no arrows and no play-all button.
TEST(DvdXml, OneVideo)
{
    EXPECT_EQ(MenuDocuments::dvdXml(dvdInput(1)),
              QStringLiteral(
                  "<dvdauthor dest=\"/d/lumevora/dvd\"><vmgm></vmgm><titleset>\r\n<menus>"
                  "<pgc entry=\"root\"><pre>if (g1 gt 0) button = g1;</pre>"
                  "<vob file=\"/d/lumevora/mm1.mpg\" pause=\"inf\"/>"
                  "<button>g0 = 0; g1 = 1024; g2 = 1; jump title 1;</button>"
                  "<post>jump cell 1;</post></pgc>"
                  "</menus><titles><video format=\"ntsc\" aspect=\"4:3\"/>"
                  "<pgc><vob file=\"/v/t1.mpg\" chapters=\"00:00:00.00\" /><post>call menu entry root;</post>"
                  "</pgc>"
                  "</titles></titleset></dvdauthor>\r\n"));
}

// A chapter list shorter than the ready list, or an empty entry in it, leaves the title with the
// single chapter 00:00:00.00.
TEST(DvdXml, EachTitleGetsItsChapterList)
{
    MenuDocuments::DvdInput input = dvdInput(3);
    // The second title has none: it stays one chapter; the third has no entry at all.
    input.chapters = {QStringLiteral("00:00:00.00,00:05:00.00,00:10:00.00"), QString()};
    const QString xml = MenuDocuments::dvdXml(input);
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<vob file=\"/v/t1.mpg\" chapters=\"00:00:00.00,00:05:00.00,00:10:00.00\" /><post>if "
                       "(g0 eq 1) jump title 2;")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<vob file=\"/v/t2.mpg\" chapters=\"00:00:00.00\" /><post>if (g0 eq 1) jump title 3;")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(
        QStringLiteral("<vob file=\"/v/t3.mpg\" chapters=\"00:00:00.00\" /><post>call menu entry root;")))
        << xml.toStdString();
}

// With 13 videos the middle menus carry both arrows and the root's pre dispatches to menus 2 to 4.
// Play-all appears only on the first menu, and turning it off drops button 6.
TEST(DvdXml, FiveAndThirteenVideos)
{
    EXPECT_EQ(MenuDocuments::dvdXml(dvdInput(5)),
              DvdHead + menu(1, titleButtons(1, 4, 1) + menuJump(2) + playAll(6), 2) +
                  menu(2, titleButtons(5, 5, 2) + menuJump(1)) + titles(readyFiles(5), Ntsc43));
    EXPECT_EQ(MenuDocuments::dvdXml(dvdInput(13)),
              DvdHead + menu(1, titleButtons(1, 4, 1) + menuJump(2) + playAll(6), 4) +
                  menu(2, titleButtons(5, 8, 2) + menuJump(1) + menuJump(3)) +
                  menu(3, titleButtons(9, 12, 3) + menuJump(2) + menuJump(4)) +
                  menu(4, titleButtons(13, 13, 4) + menuJump(3)) + titles(readyFiles(13), Ntsc43));
    MenuDocuments::DvdInput without = dvdInput(5);
    without.playAll = false;
    EXPECT_EQ(MenuDocuments::dvdXml(without), DvdHead + menu(1, titleButtons(1, 4, 1) + menuJump(2), 2) +
                                                  menu(2, titleButtons(5, 5, 2) + menuJump(1)) +
                                                  titles(readyFiles(5), Ntsc43));
}

// Titles 2 and 3 of three have chapters: their buttons open their scene pages
// (menus 2 and 3, 4 and 5); a scene plays its chapter and returns to its
// button; the scene pages' arrows link them and "Back" lights the title.
TEST(DvdXml, ScenePagesOfTitlesWithChapters)
{
    // Title 2's five chapters fill scene pages 2 and 3 (four and one), and title 3's two fill page
    // 4. So title 2's button opens menu 2, title 3's opens menu 4, and play-all becomes button 4.
    // Each scene page's Back lights its own title's slot on menu 1.
    MenuDocuments::DvdInput input = dvdInput(3);
    input.chapters = {QString(),
                      QStringLiteral("00:00:00.00,00:01:00.00,00:02:00.00,00:03:00.00,00:04:00.00"),
                      QStringLiteral("00:00:00.00,00:01:00.00")};
    const QString xml = MenuDocuments::dvdXml(input);
    const auto scene = [](int menu, int slot, int title, int chapter) {
        return QStringLiteral("<button>g0 = 0; g1 = %1; g2 = %2; jump title %3 chapter %4;</button>")
            .arg(slot * 1024)
            .arg(menu)
            .arg(title)
            .arg(chapter);
    };
    // Only the text before </menus> is compared; the titles part is covered by the other tests.
    EXPECT_EQ(xml.section(QStringLiteral("</menus>"), 0, 0),
              DvdHead + menu(1, titleButtons(1, 1, 1) + menuJump(2) + menuJump(4) + playAll(4), 4) +
                  menu(2, scene(2, 1, 2, 1) + scene(2, 2, 2, 2) + scene(2, 3, 2, 3) + scene(2, 4, 2, 4) +
                              menuJump(3) + menuJump(1, 2)) +
                  menu(3, scene(3, 1, 2, 5) + menuJump(2) + menuJump(1, 2)) +
                  menu(4, scene(4, 1, 3, 1) + scene(4, 2, 3, 2) + menuJump(1, 3)));
    // Without scene pages the titles play from the title page.
    input.sceneMenus = false;
    // Without scene pages there are no arrows on the single page, so the three titles take slots 1
    // to 3 and play-all is button 4.
    EXPECT_TRUE(MenuDocuments::dvdXml(input).contains(titleButtons(1, 3, 1) + playAll(4)));
}

TEST(DvdXml, VideoAttributesByStandardAndAspectCode)
{
    struct Case
    {
        VideoStandard standard;
        int code;
        QString expected;
    };
    // Codes 1 to 4 give 1:1, 4:3, 16:9 without pan-and-scan, and 2.21:1. 16:9 also reaches the
    // menus' video tag, which has no format attribute.
    const Case cases[] = {
        {VideoStandard::Pal, 1, QStringLiteral("<titles><video format=\"pal\" aspect=\"1:1\"/><pgc>")},
        {VideoStandard::Pal, 2, QStringLiteral("<titles><video format=\"pal\" aspect=\"4:3\"/><pgc>")},
        {VideoStandard::Ntsc, 3,
         QStringLiteral("<titles><video format=\"ntsc\" aspect=\"16:9\" widescreen=\"nopanscan\"/><pgc>")},
        {VideoStandard::Pal, 3,
         QStringLiteral("<menus><video aspect=\"16:9\" widescreen=\"nopanscan\"/><pgc entry=\"root\">")},
        {VideoStandard::Ntsc, 4, QStringLiteral("<titles><video format=\"ntsc\" aspect=\"2.21:1\"/><pgc>")},
        // An unknown code leaves the aspect out but still closes the tag.
        {VideoStandard::Pal, 7, QStringLiteral("<titles><video format=\"pal\" /><pgc>")},
    };
    for (const Case &c : cases) {
        MenuDocuments::DvdInput input = dvdInput(2);
        input.standard = c.standard;
        input.aspectCode = c.code;
        EXPECT_TRUE(MenuDocuments::dvdXml(input).contains(c.expected)) << c.code;
    }
}

// The titles declare each sound stream with its language; one stream of
// no known language needs no declaration.
TEST(DvdXml, SoundStreamsAreDeclaredWithTheirLanguages)
{
    struct Case
    {
        QStringList languages;
        QString expected;
    };
    const Case cases[] = {
        {{}, QStringLiteral("4:3\"/><pgc>")},
        {{QString()}, QStringLiteral("4:3\"/><pgc>")},
        {{QStringLiteral("fr")}, QStringLiteral("4:3\"/><audio lang=\"fr\"/><pgc>")},
        {{QStringLiteral("en"), QStringLiteral("de"), QString()},
         QStringLiteral("4:3\"/><audio lang=\"en\"/><audio lang=\"de\"/><audio/><pgc>")},
        {{QStringLiteral("a\"b")}, QStringLiteral("<audio lang=\"a&quot;b\"/>")},
    };
    for (const Case &c : cases) {
        MenuDocuments::DvdInput input = dvdInput(2);
        input.audioLanguages = c.languages;
        const QString xml = MenuDocuments::dvdXml(input);
        EXPECT_TRUE(xml.contains(c.expected)) << xml.toStdString();
        // Every listed language gives one audio tag, an empty one a bare tag. The exception is a
        // single empty language, which gives none, so the expected count is 0 there and the list
        // size otherwise.
        EXPECT_EQ(xml.count(QStringLiteral("<audio")),
                  c.languages.size() == 1 && c.languages.at(0).isEmpty() ? 0 : c.languages.size());
    }
}

TEST(DvdXml, PathsWithXmlCharactersReachTheToolUnchanged)
{
    MenuDocuments::DvdInput input = dvdInput(2);
    input.destination = QStringLiteral("/home/me/Tom & Jerry/dvd");
    input.workFolder = QStringLiteral("/home/me/<work>/");
    input.ready = {QStringLiteral("/v/a&b.mpg"), QStringLiteral("/v/it's \"here\".mpg")};
    // The output is parsed back rather than compared as text, so the check holds for any correct
    // escaping of the ampersand, angle brackets and quotes.
    QXmlStreamReader xml(MenuDocuments::dvdXml(input));
    QStringList vobs;
    QString dest;
    // A parse error ends the loop early, so hasError is checked afterwards, before the collected
    // values are trusted.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("dvdauthor"))
            dest = xml.attributes().value(QLatin1String("dest")).toString();
        if (xml.name() == QLatin1String("vob"))
            vobs << xml.attributes().value(QLatin1String("file")).toString();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(dest, input.destination);
    // The first vob is menu 1's, built from the work folder, followed by the two ready files in
    // order.
    EXPECT_EQ(vobs,
              (QStringList{QStringLiteral("/home/me/<work>/mm1.mpg"), input.ready.at(0), input.ready.at(1)}));
}

} // namespace
