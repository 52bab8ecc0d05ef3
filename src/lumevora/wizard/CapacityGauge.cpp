#include "lumevora/wizard/CapacityGauge.h"

#include <algorithm>

CapacityGauge CapacityGauge::forSeconds(qint64 totalSeconds)
{
    CapacityGauge g;
    const qint64 units = std::max<qint64>(0, totalSeconds) * 6; // ten-thousandths of a G
    g.bar = int(std::min<qint64>(100, units / 470));
    // The exact decimal value, cut to two decimals only when it has more
    // (0.6G stays, 4.6998 gives 4.69G and 4.7004 gives 4.70G).
    QString decimals = QString::number(units % 10000).rightJustified(4, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (decimals.size() > 2)
        decimals.truncate(2);
    g.text = QString::number(units / 10000);
    if (!decimals.isEmpty())
        g.text += QLatin1Char('.') + decimals;
    g.text += QLatin1Char('G');
    g.over = units > 47000;
    return g;
}
