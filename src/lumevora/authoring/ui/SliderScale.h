#pragma once

#include <QtGlobal>

/**
 * @brief The thumbnail picker's slider: how many microseconds one step is
 * and the steps a person moves by.
 */
struct SliderScale
{
    qint64 unit = 10; ///< microseconds per slider step
    int maximum = 0;
    int tickInterval = 0;
    int lineStep = 1;
    int pageStep = 5;
    bool hasThumb = true; ///< false for a picture sequence ("image2")

    /**
     * @brief Unit 10, multiplied by 10 while duration / unit exceeds 32767;
     * the quotient is the maximum. Line step 1 / 10 / 100 / 1000 for a
     * maximum up to 100 / 1000 / 10000 / above; page step five line steps;
     * ticks every maximum / ((sliderWidth - 12) / 10) steps.
     */
    static SliderScale forVideo(qint64 durationUs, bool imageSequence, int sliderWidth);
    /** The time shown at @p position: duration * position / maximum, rounded;
     *  the end of the video at the maximum. */
    qint64 timeAt(int position, qint64 durationUs) const;
};
