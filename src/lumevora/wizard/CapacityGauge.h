#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "lumevora/authoring/DiscPlan.h"

class DvdProject;

/**
 * @brief The "DVD Capacity:" gauge: what the disc plan estimates the titles
 * take, against the chosen disc (the full bar is the whole disc).
 */
struct CapacityGauge
{
    int bar = 0;          ///< progress bar position 0..100
    QString text;         ///< "4.69 GB of 4.7 GB": the estimate cut (not rounded) to two decimals
    bool over = false;    ///< the titles do not fit: the value panel turns red
    bool lowered = false; ///< they fit at a lower video rate: the panel turns orange
    QString note;         ///< the plan in a sentence, for the gauge's tool tip
    QStringList scale;    ///< the five scale labels under the bar

    static CapacityGauge forPlan(const DiscPlan::Plan &plan);

    /** The plan's titles for @p project's entries in disc order: running
     *  time and file size from the entries; whether the title is copied, its
     *  sound and its subtitle streams from what @p probe says of the video. */
    static std::vector<DiscPlan::Title>
    titles(const DvdProject &project, const std::function<DiscPlan::Title(const QString &video)> &probe);
};
