#pragma once

#include <QString>

/**
 * @brief The "DVD Capacity:" gauge: six units (0.6 MB) of disc per second of
 * video; the full bar (100) is 4.7 G.
 */
struct CapacityGauge
{
    int bar = 0;       ///< progress bar position 0..100
    QString text;      ///< "4.69G": the value cut (not rounded) to two decimals
    bool over = false; ///< above 4.7 G: the value panel turns red

    static CapacityGauge forSeconds(qint64 totalSeconds);
};
