/*
 * Builds the texts handed to spumux and dvdauthor as plain strings. File-name helpers fix where
 * page descriptions, menu videos, muxed menus and colour files live in the work folder.
 * subpictureXml writes one page's masks and button rectangles through MenuGeometry and MenuMasks,
 * while dvdXml walks the MenuPlan pages to write one menu PGC each, then one PGC per title. Menus
 * and titles talk through three general registers: g0 marks a "Play all" run, g1 holds the button
 * to highlight (times 1024) and g2 the menu page to return to.
 */
#include "lumevora/menus/MenuDocuments.h"

#include "lumevora/menus/MenuMasks.h"
#include "lumevora/menus/XmlText.h"

namespace MenuDocuments {

namespace {

const QLatin1String CrLf("\r\n");

// Joins the parts with no separator, so the folder's own trailing "/" is the only one: ("/w/",
// "spu", 3, ".xml") gives "/w/spu3.xml".
QString numbered(const QString &folder, const char *prefix, int page, const char *suffix)
{
    return folder + QLatin1String(prefix) + QString::number(page) + QLatin1String(suffix);
}

// Completes an open <video tag for an aspect code; codes 1 to 4 name an aspect, and every result
// ends in "/>".
QString aspectPart(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("aspect=\"1:1\"/>");
    case 2:
        return QStringLiteral("aspect=\"4:3\"/>");
    case 3:
        // A 4:3 player letterboxes the picture instead of cutting its sides off.
        return QStringLiteral("aspect=\"16:9\" widescreen=\"nopanscan\"/>");
    case 4:
        return QStringLiteral("aspect=\"2.21:1\"/>");
    default:
        // Unknown codes leave the aspect to the streams, but the tag must close.
        return QStringLiteral("/>");
    }
}

// The titles' sound streams in order, each with its language where known.
QString soundStreams(const QStringList &languages)
{
    if (languages.size() == 1 && languages.at(0).isEmpty())
        return QString(); // one stream: the streams themselves say all
    QString text;
    // Each language gives one entry in stream order; an unknown language keeps its place as a bare
    // <audio/>, and an empty list gives no text.
    for (const QString &language : languages)
        text += language.isEmpty() ? QStringLiteral("<audio/>")
                                   : QStringLiteral("<audio lang=\"") + XmlText::attribute(language) +
                                         QStringLiteral("\"/>");
    return text;
}

// The titles' subpicture streams in order, each with its language where known.
QString subpictureStreams(const QStringList &languages)
{
    // Unlike soundStreams there is no one-stream shortcut: a single unknown language still writes
    // <subpicture/>, and only an empty list gives no text.
    QString text;
    for (const QString &language : languages)
        text += language.isEmpty() ? QStringLiteral("<subpicture/>")
                                   : QStringLiteral("<subpicture lang=\"") + XmlText::attribute(language) +
                                         QStringLiteral("\"/>");
    return text;
}

} // namespace

QString subpictureFile(const QString &workFolder, int page)
{
    return numbered(workFolder, "spu", page, ".xml");
}

QString menuVideoFile(const QString &workFolder, int page)
{
    return numbered(workFolder, "m", page, ".mpg");
}

QString muxedMenuFile(const QString &workFolder, int page)
{
    return numbered(workFolder, "mm", page, ".mpg");
}

QString paletteFile(const QString &workFolder, int title)
{
    // dvdauthor reads a file named ".rgb" as RGB, anything else as YUV.
    return numbered(workFolder, "palette", title, ".rgb");
}

QString paletteText(const QList<QRgb> &colours)
{
    QString text;
    // Drops the alpha byte and writes six zero-padded lowercase hex digits: 0xFF0A1B2C gives
    // "0a1b2c". The count of lines is whatever the caller passes.
    for (const QRgb c : colours)
        text += QStringLiteral("%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')) + CrLf;
    return text;
}

QString dvdXmlFile(const QString &workFolder)
{
    return workFolder + QStringLiteral("dvd.xml");
}

QString subpictureXml(int page, int videos, int perPage, VideoStandard standard, const QString &maskFolder)
{
    // Page-number form: the masks follow the page's position through maskNumber, so page 2 of 3
    // uses menu2-highlight.png and menu2-select.png.
    const int pages = MenuGeometry::pageCount(videos, perPage);
    const int mask = MenuMasks::maskNumber(page, pages);
    QString text =
        QStringLiteral("<subpictures><stream><spu start=\"00:00:00.0\" end=\"00:00:00.0\" highlight=\"") +
        XmlText::attribute(MenuMasks::fileName(maskFolder, mask, MenuMasks::Kind::Highlight)) +
        QStringLiteral("\" select=\"") +
        XmlText::attribute(MenuMasks::fileName(maskFolder, mask, MenuMasks::Kind::Select)) +
        QStringLiteral("\" transparent=\"010101\" force=\"yes\" autoorder=\"rows\">");
    // Only the last page can be short: 9 videos at 4 per page give 1 slot on page 3.
    const int count = MenuGeometry::videosOnPage(page, videos, perPage);
    for (const QRect &slot : MenuGeometry::slotTable(count, perPage, standard))
        text += MenuGeometry::buttonLine(slot);
    // Arrow buttons come after the slots, previous before next, in the order the masks draw them.
    if (page > 1)
        text += MenuGeometry::buttonLine(MenuGeometry::previousArrow(standard));
    if (page < pages)
        text += MenuGeometry::buttonLine(MenuGeometry::nextArrow(standard));
    text += QStringLiteral("</spu></stream></subpictures>") + CrLf;
    return text;
}

QString subpictureXml(const MenuPlan::Plan &menus, const MenuPlan::Page &page, VideoStandard standard,
                      const QRect &textButton, const QString &maskFolder)
{
    QString text =
        QStringLiteral("<subpictures><stream><spu start=\"00:00:00.0\" end=\"00:00:00.0\" highlight=\"") +
        XmlText::attribute(MenuMasks::fileName(maskFolder, menus, page, MenuMasks::Kind::Highlight)) +
        QStringLiteral("\" select=\"") +
        XmlText::attribute(MenuMasks::fileName(maskFolder, menus, page, MenuMasks::Kind::Select)) +
        QStringLiteral("\" transparent=\"010101\" force=\"yes\" autoorder=\"rows\">");
    // Slot count and arrows come from the MenuPlan page here, which may be a title page or a scene
    // page.
    for (const QRect &slot : MenuGeometry::slotTable(page.count, menus.perPage, standard))
        text += MenuGeometry::buttonLine(slot);
    if (page.hasPrevious())
        text += MenuGeometry::buttonLine(MenuGeometry::previousArrow(standard));
    if (page.hasNext())
        text += MenuGeometry::buttonLine(MenuGeometry::nextArrow(standard));
    // The text button needs both the page's flag and a non-empty rectangle; an empty rectangle
    // leaves it out of the description.
    if (page.hasTextButton() && !textButton.isEmpty())
        text += MenuGeometry::buttonLine(textButton);
    text += QStringLiteral("</spu></stream></subpictures>") + CrLf;
    return text;
}

MenuPlan::Plan menuPlan(const DvdInput &input)
{
    // The title count comes from the DVD-ready list, not from the chapter list.
    return MenuPlan::make(int(input.ready.size()), input.perPage, input.chapters, input.playAll,
                          input.sceneMenus);
}

namespace {

// A button's commands: the registers that lead back here, then the jump.
QString button(const QString &commands)
{
    return QStringLiteral("<button>") + commands + QStringLiteral("</button>");
}

QString goToMenu(int menu, int highlight)
{
    // g1 is the button to highlight on arrival, times 1024; %2 appears twice, so both g2 and the
    // jump get the menu: goToMenu(3, 1) gives "g1 = 1024; g2 = 3; jump menu 3;".
    return QStringLiteral("g1 = %1; g2 = %2; jump menu %2;").arg(highlight * 1024).arg(menu);
}

QString menuPgc(const MenuPlan::Plan &plan, const MenuPlan::Page &page, const DvdInput &input)
{
    // Only menu 1 is the root menu, the one title ends and the menu key reach.
    QString text =
        page.menu == 1 ? QStringLiteral("<pgc entry=\"root\"><pre>") : QStringLiteral("<pgc><pre>");
    if (page.menu == 1) {
        // The first menu is where the player's menu key and every title's end
        // arrive: it sends the viewer on to the page they came from.
        for (const MenuPlan::Page &other : plan.pages)
            if (other.menu != 1)
                text += QStringLiteral("if (g2 eq %1) jump menu %1; ").arg(other.menu);
    }
    // Restores the highlight left in g1 by the button that led away; 0 keeps the player's own
    // choice.
    text += QStringLiteral("if (g1 gt 0) button = g1;</pre>");
    // The muxed file mm<k>.mpg carries the buttons; without loopMenus the still is paused without
    // end.
    text += QStringLiteral("<vob file=\"") + XmlText::attribute(muxedMenuFile(input.workFolder, page.menu)) +
            (input.loopMenus ? QStringLiteral("\"/>") : QStringLiteral("\" pause=\"inf\"/>"));
    for (int slot = 0; slot < page.count; ++slot) {
        // item is the 1-based number of what the slot shows, a chapter on scene pages and a title
        // otherwise: page.first 4, slot 1 gives item 6.
        const int item = page.first + slot + 1;
        if (page.kind == MenuPlan::Kind::Scenes) {
            // A chapter button stores its own slot (slot 1 gives g1 = 2048) and this page in g2 so
            // the title's end returns here; g0 = 0 ends any Play all run.
            text += button(QStringLiteral("g0 = 0; g1 = %1; g2 = %2; jump title %3 chapter %4;")
                               .arg((slot + 1) * 1024)
                               .arg(page.menu)
                               .arg(page.title)
                               .arg(item));
        } else if (plan.sceneMenu.at(item - 1) > 0) {
            // A title with its own scene page opens that page with its first button highlighted
            // instead of playing.
            text += button(goToMenu(plan.sceneMenu.at(item - 1), 1));
        } else {
            text += button(QStringLiteral("g0 = 0; g1 = %1; g2 = %2; jump title %3;")
                               .arg((slot + 1) * 1024)
                               .arg(page.menu)
                               .arg(item));
        }
    }
    // These buttons follow the order subpictureXml writes its buttons in: slots, previous, next,
    // then the text button.
    if (page.hasPrevious())
        text += button(goToMenu(page.menu - 1, 1));
    if (page.hasNext())
        text += button(goToMenu(page.menu + 1, 1));
    // g0 = 1 makes each title's post command run on to the next title, and g2 = 1 brings the end
    // back to page 1 with the Play all button highlighted.
    if (page.playAll)
        text +=
            button(QStringLiteral("g0 = 1; g1 = %1; g2 = 1; jump title 1;").arg(page.textButton() * 1024));
    // Back leads to the title page that lists this scene page's title and highlights that title's
    // button.
    if (page.back)
        text += button(goToMenu(plan.titleMenuOf(page.title), plan.titleButtonOf(page.title)));
    // The still is held until a button is chosen; a player that lets it go
    // anyway (or a page with music) starts the page again instead of stopping.
    text += QStringLiteral("<post>jump cell 1;</post></pgc>");
    return text;
}

} // namespace

QString dvdXml(const DvdInput &input)
{
    const int videos = int(input.ready.size());
    const MenuPlan::Plan plan = menuPlan(input);

    QString text = QStringLiteral("<dvdauthor dest=\"") + XmlText::attribute(input.destination) +
                   QStringLiteral("\"><vmgm></vmgm><titleset>") + CrLf + QStringLiteral("<menus>");
    // Menus get a video tag only for 16:9; every other aspect is left to the menu streams.
    if (input.aspectCode == 3)
        text += QStringLiteral("<video ") + aspectPart(input.aspectCode);
    for (const MenuPlan::Page &page : plan.pages)
        text += menuPgc(plan, page, input);
    text += QStringLiteral("</menus><titles>");
    // Titles always get a video tag with the standard and aspect; an unknown aspect code closes it
    // with no aspect.
    text += input.standard == VideoStandard::Ntsc ? QStringLiteral("<video format=\"ntsc\" ")
                                                  : QStringLiteral("<video format=\"pal\" ");
    text += aspectPart(input.aspectCode);
    text += soundStreams(input.audioLanguages);
    text += subpictureStreams(input.subtitleLanguages);
    // Subtitles stay hidden unless asked for; the viewer can still turn them on.
    const QString subtitleChoice =
        input.subtitleLanguages.isEmpty()
            ? QString()
            : QStringLiteral("<pre>subtitle = %1;</pre>").arg(input.showSubtitles ? 64 : 0);
    for (int t = 1; t <= videos; ++t) {
        // A title with no chapter list, or an empty one, gets a single chapter at 00:00:00.00.
        const QString chapters = t <= input.chapters.size() && !input.chapters.at(t - 1).isEmpty()
                                     ? input.chapters.at(t - 1)
                                     : QStringLiteral("00:00:00.00");
        // Carried DVD subtitles keep the colours they were made for.
        const QString palette = t <= input.palettes.size() && !input.palettes.at(t - 1).isEmpty()
                                    ? QStringLiteral(" palette=\"") +
                                          XmlText::attribute(input.palettes.at(t - 1)) + QLatin1Char('"')
                                    : QString();
        // Titles are written in ready-list order, so title t is item t of the menus' "jump title"
        // commands.
        text += QStringLiteral("<pgc") + palette + QLatin1Char('>') + subtitleChoice +
                QStringLiteral("<vob file=\"") + XmlText::attribute(input.ready.at(t - 1)) +
                QStringLiteral("\" chapters=\"") + XmlText::attribute(chapters) + QStringLiteral("\" />");
        // "Play all" runs on into the next title; a title chosen alone returns to its menu.
        text += t < videos
                    ? QStringLiteral("<post>if (g0 eq 1) jump title %1; call menu entry root;").arg(t + 1)
                    : QStringLiteral("<post>call menu entry root;");
        text += QStringLiteral("</post></pgc>");
    }
    text += QStringLiteral("</titles></titleset></dvdauthor>") + CrLf;
    return text;
}

} // namespace MenuDocuments
