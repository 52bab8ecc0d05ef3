#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

/** The two television standards a disc can be made for. */
enum class VideoStandard { Ntsc, Pal };

/** @brief Which picture a header or footer line is drawn into. */
enum class MenuPicture { Page, Preview };

/** @brief Slot grid of one standard and page size: first slot, slot size, gaps. */
struct MenuGrid
{
    int x0 = 0;
    int y0 = 0;
    int w = 0;
    int h = 0;
    int hgap = 0;
    int vgap = 0;
};

/**
 * @brief Layout of a menu page: where thumbnails, arrows, texts and lines go,
 * in pixels of the 720 x 480 (NTSC) or 720 x 576 (PAL) frame.
 */
namespace MenuGeometry {

constexpr int FrameWidth = 720;
/** Most menu pages a disc may have. */
constexpr int MaxPages = 100;
/** Titles a DVD can hold. */
constexpr int MaxTitles = 99;
/** Empty when @p videos titles fit on one DVD, else "A DVD holds at most 99 titles; ...". */
QString checkTitleCount(int videos);

/** "NTSC" is NTSC, any other text PAL. */
VideoStandard standardFromText(const QString &text);
int frameHeight(VideoStandard standard);
QSize frameSize(VideoStandard standard);

/** True for 4, 6 and 8. */
bool isValidPerPage(int perPage);
/** The grid for 4, 6 or 8 thumbnails per page (any other value: the 4 grid). */
MenuGrid grid(VideoStandard standard, int perPage);

QRect previousArrow(VideoStandard standard);
QRect nextArrow(VideoStandard standard);

/**
 * @brief Slot rectangles 0 .. count - 1 (count at most perPage): two rows of
 * perPage / 2 slots, numbered row by row.
 */
QList<QRect> slotTable(int count, int perPage, VideoStandard standard);

/**
 * @brief The button of a slot or arrow rectangle: its top row moved up and
 * its bottom row down to the nearest even row (at most one pixel each), since
 * a subpicture button starts and ends on even rows to show on both fields
 * of an interlaced picture.
 */
QRect buttonRect(const QRect &rect);

/** `<button x0=".." y0=".." x1=".." y1=".."/>` for the button of a slot or
 *  arrow rectangle (buttonRect()): x1 and y1 are the right and bottom edges. */
QString buttonLine(const QRect &rect);

/**
 * @brief Where the thumbnail of slot @p slot is pasted: the slot rectangle
 * widened or moved by the per-slot offsets of the layout.
 */
QRect pasteRect(VideoStandard standard, int perPage, int slot);

/** Menu pages for @p videos videos at @p perPage per page (0 for no video). */
int pageCount(int videos, int perPage);
/** Videos shown on page @p page (1-based) of @p pages pages. */
int videosOnPage(int page, int videos, int perPage);

/** Row of the header line and of the footer line in a page or in the preview. */
int headerLineY(MenuPicture picture, VideoStandard standard);
int footerLineY(MenuPicture picture, VideoStandard standard);
/** Draws one white line (three rows, x 100 .. 619) centred on row @p y. */
void drawLine(QImage &image, int y);
/** Draws the white lines (three rows, x 100 .. 619) whose flags are set. */
void drawLines(QImage &image, MenuPicture picture, VideoStandard standard, bool headerLine, bool footerLine);

} // namespace MenuGeometry
