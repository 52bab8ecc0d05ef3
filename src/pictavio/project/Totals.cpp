/*
 * Computes the bottom bar's time texts and bar values, where the longer total fills 100 and the
 * shorter gets its share. For example, pictures 120 s and audio 90 s give videoBar 100 and
 * audioBar 75.
 */
#include "pictavio/project/Totals.h"

#include "common/platform/TimeText.h"
#include "pictavio/project/Slideshow.h"

Totals Totals::compute(const Slideshow &show)
{
    Totals t;
    t.audioSeconds = show.audioSeconds();
    t.pictureSeconds = show.pictureSeconds();
    t.videoText = TimeText::hms(t.pictureSeconds);
    t.audioText = TimeText::hms(t.audioSeconds);
    // Both totals 0 leave both bars 0 and the glyph name empty.
    if (t.audioSeconds == 0 && t.pictureSeconds == 0)
        return t;
    if (t.audioSeconds < t.pictureSeconds) {
        t.videoBar = 100;
        t.audioBar = int(t.audioSeconds * 100 / t.pictureSeconds);
    } else {
        t.audioBar = 100;
        if (t.audioSeconds > 0)
            t.videoBar = int(t.pictureSeconds * 100 / t.audioSeconds);
    }
    t.firstFrameGlyph =
        show.firstFrame.isEmpty() ? QStringLiteral("first0.bmp") : QStringLiteral("first1.bmp");
    return t;
}
