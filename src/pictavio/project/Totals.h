#pragma once

#include <QString>

class Slideshow;

/** @brief The running-time totals of the main window's bottom bar. */
struct Totals
{
    qint64 pictureSeconds = 0;
    qint64 audioSeconds = 0;
    QString videoText; ///< "hh:mm:ss"
    QString audioText;
    int videoBar = 0; ///< 0..100
    int audioBar = 0;
    /** Glyph of the "first frame" button ("first1.bmp" with a first frame,
     *  else "first0.bmp"); empty when both totals are 0 (left as it is). */
    QString firstFrameGlyph;

    /** `UpdateTotals`: both time texts, both bar values and the glyph name. */
    static Totals compute(const Slideshow &show);
};
