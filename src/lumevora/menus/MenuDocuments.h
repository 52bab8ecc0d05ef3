#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuPlan.h"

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

/**
 * @brief Subpicture description of @p page of @p menus: its masks (named by
 * MenuMasks), the thumbnails, the previous and next arrows, then the text
 * button at @p textButton (when the page has one).
 */
QString subpictureXml(const MenuPlan::Plan &menus, const MenuPlan::Page &page, VideoStandard standard,
                      const QRect &textButton, const QString &maskFolder);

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
    int aspectCode = 2;     ///< 1 "1:1", 2 "4:3", 3 "16:9", 4 "2.21:1"
    bool playAll = true;    ///< a "Play all" button on the first page (two titles or more)
    bool sceneMenus = true; ///< scene pages for titles with two chapters or more
    bool loopMenus = false; ///< menus with music play in a loop rather than hold their still
    /** Two-letter language of each sound stream of the titles, empty where
     *  unknown; one stream without a language needs no entry. */
    QStringList audioLanguages;
    /** Two-letter language of each subpicture stream of the titles, empty
     *  where unknown; none: the titles have no subtitles. */
    QStringList subtitleLanguages;
    bool showSubtitles = false; ///< the first subtitle stream is shown when a title starts
    /** Per title, the colour file (16 lines "rrggbb", named ".rgb") its
     *  carried DVD subtitles were made for; missing or empty: none. */
    QStringList palettes;
};

/** The colour file of a title's subtitles: 16 lines of six hex digits, CR LF. */
QString paletteText(const QList<QRgb> &colours);
/** Where the colour file of title @p title (1-based) is written. */
QString paletteFile(const QString &workFolder, int title);

/** The pages @p input's disc gets. */
MenuPlan::Plan menuPlan(const DvdInput &input);

/** The authoring description: one title set with the menus of menuPlan()
 *  (each held on screen until a button is chosen) and the titles in order.
 *  A title chosen from a menu plays alone and returns to that menu with its
 *  button highlighted; "Play all" runs every title and then returns to the
 *  first page. */
QString dvdXml(const DvdInput &input);

} // namespace MenuDocuments
