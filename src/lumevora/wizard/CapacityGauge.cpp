/*
 * Turns a disc plan into what the capacity gauge shows: a bar position, a size text cut to two
 * decimals, red and orange flags, a one-sentence note and five scale labels. It also builds the
 * plan's title list from a project's entries. The two functions share no state: forPlan reads only
 * the plan, and titles reads only the project and the probe.
 */
#include "lumevora/wizard/CapacityGauge.h"

#include <algorithm>

#include "common/platform/TimeText.h"
#include "lumevora/project/DvdProject.h"

CapacityGauge CapacityGauge::forPlan(const DiscPlan::Plan &plan)
{
    CapacityGauge g;
    // A negative estimate counts as zero bytes, so neither the bar nor the text can go below zero.
    const qint64 bytes = std::max<qint64>(0, plan.estimatedBytes);
    const qint64 units = bytes / 100000; // ten-thousandths of a G
    // The bar is clamped at 100 and is 0 when no capacity is known, which avoids dividing by zero.
    // For example, 2,350,000,000 of 4,700,000,000 bytes gives 50.
    g.bar = plan.capacityBytes > 0 ? int(std::min<qint64>(100, bytes * 100 / plan.capacityBytes)) : 0;
    // The exact decimal value, cut to two decimals only when it has more
    // (0.6G stays, 4.6998 gives 4.69G and 4.7004 gives 4.70G).
    QString decimals = QString::number(units % 10000).rightJustified(4, QLatin1Char('0'));
    // Trailing zeros are dropped before and after the cut, so a whole value loses its decimal
    // point. For 3,000,000,000 bytes the units are 30000, the decimals "0000" become empty, and
    // the text is "3".
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (decimals.size() > 2)
        decimals.truncate(2);
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    g.text = QString::number(units / 10000);
    if (!decimals.isEmpty())
        g.text += QLatin1Char('.') + decimals;
    // Less than a hundredth of a gigabyte would read "0 GB": say it in megabytes.
    if (bytes > 0 && units < 100)
        g.text = SizeText::bytes(bytes);
    else
        g.text += QStringLiteral(" GB");
    // Only Dvd9 shows "8.5 GB"; every other disc kind is labelled "4.7 GB".
    g.text += QStringLiteral(" of ") +
              (plan.disc == DiscPlan::Disc::Dvd9 ? QStringLiteral("8.5 GB") : QStringLiteral("4.7 GB"));
    g.over = !plan.fits;
    // A plan that does not fit is never also marked lowered, so at most one of the two colours
    // applies.
    g.lowered = plan.fits && plan.lowered;
    if (g.over)
        g.note = plan.refusal;
    else if (g.lowered)
        g.note =
            QStringLiteral("The videos are converted at %1 kb/s instead of %2 kb/s so that they fit on a %3.")
                .arg(plan.videoKbps)
                .arg(DiscPlan::DefaultVideoKbps)
                .arg(DiscPlan::discName(plan.disc)) +
            QLatin1Char(' ') + DiscPlan::describeQuality(plan) + QLatin1Char('.');
    else
        g.note = QStringLiteral("About %1 of a %2.")
                     .arg(DiscPlan::gigabytes(bytes), DiscPlan::discName(plan.disc));
    if (plan.disc == DiscPlan::Disc::Dvd9)
        g.scale = {QStringLiteral("1.8G"), QStringLiteral("3.6G"), QStringLiteral("5.4G"),
                   QStringLiteral("7.2G"), QStringLiteral("8.5G")};
    else
        g.scale = {QStringLiteral("1G"), QStringLiteral("2G"), QStringLiteral("3G"), QStringLiteral("4G"),
                   QStringLiteral("4.7G")};
    return g;
}

std::vector<DiscPlan::Title>
CapacityGauge::titles(const DvdProject &project,
                      const std::function<DiscPlan::Title(const QString &video)> &probe)
{
    std::vector<DiscPlan::Title> titles;
    for (const DvdVideoEntry &e : project.entries()) {
        DiscPlan::Title t = probe ? probe(e.videoFile) : DiscPlan::Title();
        t.name = e.videoFile;
        // The entry's running time is turned from seconds into microseconds.
        t.durationUs = DvdProject::secondsOf(e.durationText) * 1000000;
        // "<bytes div 1024>k"
        QString size = e.sizeText;
        if (size.endsWith(QLatin1Char('k')))
            size.chop(1);
        t.fileSize = size.toLongLong() * 1024;
        titles.push_back(t);
    }
    return titles;
}
