#pragma once

#include <QImage>
#include <QString>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuStyle.h"

/**
 * @brief Encodes one menu page into a DVD MPEG program stream: the page
 * picture with the header and footer texts drawn on it as one still lasting
 * three seconds, and silent AC-3 48 kHz sound.
 *
 * The still is one closed GOP encoded once; the rest of the page is copies of
 * that GOP with later time stamps and time codes, so a page costs about one
 * GOP's encoding whatever its length.
 */
namespace MenuVideo {

struct Request
{
    QImage page;    ///< the page picture (frame sized)
    QString output; ///< "m<k>.mpg"
    VideoStandard standard = VideoStandard::Ntsc;
    int aspectCode = 2; ///< 3 = 16:9, any other code 4:3 (a DVD menu has no other shape)
    MenuStyle style;    ///< texts, fonts and shadows
};

/** Seconds the still lasts on the page. */
constexpr int StillSeconds = 3;

/**
 * @brief Writes @p request's menu video. False with @p error set when no
 * file could be written; a partial file is removed.
 */
bool encode(const Request &request, QString *error = nullptr);

} // namespace MenuVideo
