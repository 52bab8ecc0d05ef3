#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuPlan.h"
#include "lumevora/menus/MenuStyle.h"

/**
 * @brief Highlight and select masks of the menu pages.
 *
 * A mask is a frame-sized picture in the transparent colour 010101 with the
 * outline of every button of a page in one colour per button kind. Pages
 * share masks: mask 1 serves page 1, mask 2 the pages between the first and
 * the last, mask 3 the last page (of three or more; of two pages the last
 * uses mask 2). Outlines are plain pixels, never blended, so a mask holds
 * only its three colours, as the subpicture multiplexer needs.
 */
namespace MenuMasks {

enum class Kind { Highlight, Select };

/** Colour the subpicture descriptions declare transparent. */
constexpr QRgb TransparentColor = 0xff010101;

/** What one mask marks. */
struct Plan
{
    int slotCount = 0;
    bool previous = false;
    bool next = false;
    QRect text{}; ///< a text button ("Play all", "Back"); empty for none
};

/** The mask number of page @p page (1-based) of @p pages. */
int maskNumber(int page, int pages);
/** The masks a disc of @p pages pages needs: {1}, {1, 2} or {1, 2, 3}. */
QList<int> masksFor(int pages);
/** What mask @p mask marks for @p videos videos at @p perPage per page. */
Plan plan(int mask, int videos, int perPage);

QColor slotColor(Kind kind);
QColor arrowColor(Kind kind);

/** File of a mask: @p folder + "menu<m>-highlight.png" or "menu<m>-select.png". */
QString fileName(const QString &folder, int mask, Kind kind);

/** Draws a mask picture. */
QImage draw(const Plan &plan, int perPage, VideoStandard standard, Kind kind);

/**
 * @brief Writes every mask of @p kind a disc needs into @p folder,
 * replacing older files. False (with @p error) when a file cannot be written.
 */
bool write(const QString &folder, int videos, int perPage, VideoStandard standard, Kind kind,
           QString *error = nullptr);

/** The text button's rectangle on @p page (empty when it has none). */
QRect textButtonRect(const MenuPlan::Page &page, const MenuStyle &style, VideoStandard standard);
/** What the mask of @p page marks. */
Plan plan(const MenuPlan::Page &page, const MenuStyle &style, VideoStandard standard);
/** The mask file of @p page: the shared title-page masks; for a scene page
 *  "scene<scenes>[p][n]-...", shared by every scene page of that layout
 *  (<scenes> buttons, a previous and a next arrow). */
QString fileName(const QString &folder, const MenuPlan::Plan &menus, const MenuPlan::Page &page, Kind kind);

/**
 * @brief Writes every mask of @p kind the pages of @p menus need into
 * @p folder: the title pages share theirs as above, each scene page has its
 * own. False (with @p error) when a file cannot be written.
 */
bool write(const QString &folder, const MenuPlan::Plan &menus, const MenuStyle &style, VideoStandard standard,
           Kind kind, QString *error = nullptr);

} // namespace MenuMasks
