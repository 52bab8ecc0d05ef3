#include "lumevora/menus/MenuDocuments.h"

#include "lumevora/menus/MenuMasks.h"
#include "lumevora/menus/XmlText.h"

namespace MenuDocuments {

namespace {

const QLatin1String CrLf("\r\n");

QString numbered(const QString &folder, const char *prefix, int page, const char *suffix)
{
    return folder + QLatin1String(prefix) + QString::number(page) + QLatin1String(suffix);
}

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
    for (const QString &language : languages)
        text += language.isEmpty() ? QStringLiteral("<audio/>")
                                   : QStringLiteral("<audio lang=\"") + XmlText::attribute(language) +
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

QString dvdXmlFile(const QString &workFolder)
{
    return workFolder + QStringLiteral("dvd.xml");
}

QString subpictureXml(int page, int videos, int perPage, VideoStandard standard, const QString &maskFolder)
{
    const int pages = MenuGeometry::pageCount(videos, perPage);
    const int mask = MenuMasks::maskNumber(page, pages);
    QString text =
        QStringLiteral("<subpictures><stream><spu start=\"00:00:00.0\" end=\"00:00:00.0\" highlight=\"") +
        XmlText::attribute(MenuMasks::fileName(maskFolder, mask, MenuMasks::Kind::Highlight)) +
        QStringLiteral("\" select=\"") +
        XmlText::attribute(MenuMasks::fileName(maskFolder, mask, MenuMasks::Kind::Select)) +
        QStringLiteral("\" transparent=\"010101\" force=\"yes\" autoorder=\"rows\">");
    const int count = MenuGeometry::videosOnPage(page, videos, perPage);
    for (const QRect &slot : MenuGeometry::slotTable(count, perPage, standard))
        text += MenuGeometry::buttonLine(slot);
    if (page > 1)
        text += MenuGeometry::buttonLine(MenuGeometry::previousArrow(standard));
    if (page < pages)
        text += MenuGeometry::buttonLine(MenuGeometry::nextArrow(standard));
    text += QStringLiteral("</spu></stream></subpictures>") + CrLf;
    return text;
}

QString dvdXml(const DvdInput &input)
{
    const int videos = int(input.ready.size());
    const int per = MenuGeometry::isValidPerPage(input.perPage) ? input.perPage : 4;
    const int pages = MenuGeometry::pageCount(videos, per);

    QString text = QStringLiteral("<dvdauthor dest=\"") + XmlText::attribute(input.destination) +
                   QStringLiteral("\"><vmgm></vmgm><titleset>") + CrLf + QStringLiteral("<menus>");
    if (input.aspectCode == 3)
        text += QStringLiteral("<video ") + aspectPart(input.aspectCode);
    for (int k = 1; k <= pages; ++k) {
        text += QStringLiteral("<pgc><vob file=\"") + XmlText::attribute(muxedMenuFile(input.workFolder, k)) +
                QStringLiteral("\" pause=\"inf\"/>");
        const int count = MenuGeometry::videosOnPage(k, videos, per);
        for (int slot = 0; slot < count; ++slot)
            text += QStringLiteral("<button>jump title ") + QString::number((k - 1) * per + slot + 1) +
                    QStringLiteral("; </button>");
        if (k > 1)
            text += QStringLiteral("<button> jump menu ") + QString::number(k - 1) +
                    QStringLiteral("; </button>");
        if (k < pages)
            text += QStringLiteral("<button> jump menu ") + QString::number(k + 1) +
                    QStringLiteral("; </button>");
        // The still is held until a button is chosen; a player that lets it
        // go anyway starts the page again instead of stopping.
        text += QStringLiteral("<post>jump cell 1;</post></pgc>");
    }
    text += QStringLiteral("</menus><titles>");
    text += input.standard == VideoStandard::Ntsc ? QStringLiteral("<video format=\"ntsc\" ")
                                                  : QStringLiteral("<video format=\"pal\" ");
    text += aspectPart(input.aspectCode);
    text += soundStreams(input.audioLanguages);
    for (int t = 1; t <= videos; ++t) {
        const QString chapters = t <= input.chapters.size() && !input.chapters.at(t - 1).isEmpty()
                                     ? input.chapters.at(t - 1)
                                     : QStringLiteral("00:00:00.00");
        text += QStringLiteral("<pgc><vob file=\"") + XmlText::attribute(input.ready.at(t - 1)) +
                QStringLiteral("\" chapters=\"") + XmlText::attribute(chapters) + QStringLiteral("\" />");
        text += t < videos ? QStringLiteral("<post>jump title ") + QString::number(t + 1)
                           : QStringLiteral("<post>call menu");
        text += QStringLiteral(";</post></pgc>");
    }
    text += QStringLiteral("</titles></titleset></dvdauthor>") + CrLf;
    return text;
}

} // namespace MenuDocuments
