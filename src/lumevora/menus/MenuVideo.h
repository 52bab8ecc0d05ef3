#pragma once

#include <QImage>
#include <QString>

#include "lumevora/menus/MenuGeometry.h"
#include "lumevora/menus/MenuStyle.h"

/**
 * @brief Encodes one menu page into a DVD MPEG program stream: the page
 * picture as one still lasting three seconds, the silent track, and the
 * header and footer texts drawn on every frame.
 */
namespace MenuVideo {

struct Request
{
    QImage page;    ///< the page picture (frame sized)
    QString output; ///< "m<k>.mpg"
    VideoStandard standard = VideoStandard::Ntsc;
    int aspectCode = 2;  ///< encoder aspect code: 2 = 4:3, 3 = 16:9, 1 other
    MenuStyle style;     ///< texts, fonts and shadows
    QString silentAudio; ///< "nosound.mp3"
};

/**
 * @brief Runs the encoder library on @p request. A library error is given
 * back as "#372:" + the library's text (and the run goes on where the library
 * can). True when the file was written (@p error may then still hold the
 * library's text); false when no file came out.
 */
bool encode(const Request &request, QString *error = nullptr);

} // namespace MenuVideo
