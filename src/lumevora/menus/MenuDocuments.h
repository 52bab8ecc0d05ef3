#pragma once

#include <QString>
#include <QStringList>

#include "lumevora/menus/MenuGeometry.h"

/**
 * @brief The texts handed to the outside tools: one subpicture description
 * per menu page (spumux) and the authoring description (dvdauthor).
 * Attribute values are XML-escaped; each text is one line ended by CR LF
 * (the authoring description breaks once after its title-set tag).
 */
namespace MenuDocuments {

/** "spu<page>.xml" in @p workFolder. */
QString subpictureFile(const QString &workFolder, int page);
/** "m<page>.mpg" (menu video) in @p workFolder. */
QString menuVideoFile(const QString &workFolder, int page);
/** "mm<page>.mpg" (menu video with its buttons) in @p workFolder. */
QString muxedMenuFile(const QString &workFolder, int page);
/** "dvd.xml" in @p workFolder. */
QString dvdXmlFile(const QString &workFolder);

/**
 * @brief Subpicture description of page @p page (1-based): the page's mask
 * pair in @p maskFolder, then the slot buttons, the previous arrow (pages 2
 * and later) and the next arrow (all pages but the last).
 */
QString subpictureXml(int page, int videos, int perPage, VideoStandard standard, const QString &maskFolder);

struct DvdInput
{
    QString destination; ///< the DVD folder dvdauthor writes
    QString workFolder;  ///< holds the muxed menu videos "mm<k>.mpg"
    QStringList ready;   ///< one file per title, in disc order
    /** dvdauthor's chapter list per title ("00:00:00.00,00:05:00.00"); a
     *  title without one is a single chapter. */
    QStringList chapters;
    int perPage = 4;
    VideoStandard standard = VideoStandard::Ntsc;
    int aspectCode = 2; ///< 1 "1:1", 2 "4:3", 3 "16:9", 4 "2.21:1"
    /** Two-letter language of each sound stream of the titles, empty where
     *  unknown; one stream without a language needs no entry. */
    QStringList audioLanguages;
};

/** The authoring description: one title set, a menu per page that stays on
 *  screen until a button is chosen, the titles in order, each playing on
 *  into the next and the last calling the menu. */
QString dvdXml(const DvdInput &input);

} // namespace MenuDocuments
