/*
 * Maps a video's duration onto whole slider steps and slider positions back onto times.
 */
#include "lumevora/authoring/ui/SliderScale.h"

#include <algorithm>

SliderScale SliderScale::forVideo(qint64 durationUs, bool imageSequence, int sliderWidth)
{
    SliderScale s;
    // A picture sequence gets a slider without a thumb; an unknown or zero duration keeps the
    // thumb on a one-position slider.
    if (imageSequence || durationUs <= 0) {
        s.hasThumb = !imageSequence;
        s.maximum = 0;
        return s;
    }
    // Keeps the maximum at or below 32767: a 10-minute video (600000000 µs) reaches unit 100000
    // and maximum 6000, so its line step is 100.
    while (durationUs / s.unit > 32767)
        s.unit *= 10;
    s.maximum = int(durationUs / s.unit);
    const int ticks = std::max(1, (sliderWidth - 12) / 10);
    s.tickInterval = std::max(1, s.maximum / ticks);
    s.lineStep = s.maximum <= 100 ? 1 : s.maximum <= 1000 ? 10 : s.maximum <= 10000 ? 100 : 1000;
    s.pageStep = s.lineStep * 5;
    return s;
}

qint64 SliderScale::timeAt(int position, qint64 durationUs) const
{
    // With no range, or at the far end, the position maps to the whole duration, which frameAt()
    // answers with the video's last frame.
    if (maximum <= 0 || position >= maximum)
        return durationUs;
    if (position <= 0)
        return 0;
    // duration * position / maximum, rounded, without overflowing 64 bits for long videos.
    const long double exact = static_cast<long double>(durationUs) * position / maximum;
    return qint64(exact + 0.5L);
}
