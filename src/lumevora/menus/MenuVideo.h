#pragma once

#include <memory>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuStyle.h"

/**
 * @brief Encodes one menu page into a DVD MPEG program stream: the page
 * picture with the header and footer texts drawn on it as one still GOP with
 * silent AC-3 48 kHz sound (the player holds its last picture), or, with
 * menu music, repeated for as long as the music plays.
 *
 * The still is one closed GOP encoded once; the rest of a page with music is
 * copies of that GOP with later time stamps and time codes, so a page costs
 * about one GOP's encoding whatever its length.
 */
namespace MenuVideo {

struct Request
{
    QImage page;    ///< the page picture (frame sized)
    QString output; ///< "m<k>.mpg"
    VideoStandard standard = VideoStandard::Ntsc;
    int aspectCode = 2; ///< 3 = 16:9, any other code 4:3 (a DVD menu has no other shape)
    MenuStyle style;    ///< texts, fonts and shadows
    /** The menu music as loadMusic() gives it; none: silence. Shared by all pages. */
    std::shared_ptr<const QByteArray> music;
    /** GOPs of a silent page: the first and copies of it. */
    int stillGops = 1;
};

/** Seconds a silent page's video lasts: one GOP (15 pictures at 25, 18 at 29.97). */
constexpr double StillSeconds = 0.6;
/**
 * @brief GOPs of a silent page on a disc. A player that goes from one menu to
 * another may lose the new menu's first GOP (mplayer's disc navigation then
 * shows the new buttons over the old page's picture); it holds the copy.
 */
constexpr int DiscStillGops = 2;

/** Longest music a menu page loops; a longer piece is cut (and faded) there. */
constexpr int MaxMusicSeconds = 60;
/** Fades at the loop points, in milliseconds. */
constexpr int FadeInMs = 500;
constexpr int FadeOutMs = 1500;

/**
 * @brief The menu music of @p file (any format the media layer reads) as
 * 48 kHz 16-bit stereo samples, at most MaxMusicSeconds long, faded in at
 * its start and out at its end so that the loop joins without a click.
 * Empty with @p error set when nothing can be decoded.
 */
QByteArray loadMusic(const QString &file, QString *error = nullptr);

/** Seconds a page lasts with @p music (the still's seconds without). */
double pageSeconds(const std::shared_ptr<const QByteArray> &music);

/**
 * @brief Writes @p request's menu video. False with @p error set when no
 * file could be written; a partial file is removed.
 */
bool encode(const Request &request, QString *error = nullptr);

} // namespace MenuVideo
