/*
 * Works out the plan by integer arithmetic on what probing found. The menu pages' bytes come off
 * the usable capacity, which is the capacity less the reserve. DVD-ready titles take their file
 * size plus any added subtitle streams. The converted titles share what is left at one common
 * video rate. When that rate would drop below LowestVideoKbps the plan is refused, but it is still
 * filled in at that rate so the refusal can say how much would fit. The rest turns plans into
 * text, lists chapter starts and names discs and qualities.
 */
#include "lumevora/authoring/DiscPlan.h"

#include <algorithm>

#include "common/platform/TimeText.h"
#include "lumevora/menus/MenuPlan.h"

namespace DiscPlan {

namespace {

constexpr qint64 UsPerMs = 1000;

// bits per millisecond = kb/s; bytes = ms * kb/s / 8, packing on top.
qint64 packedBytes(qint64 ms, qint64 kbps)
{
    // ms times kb/s gives bits, /8 gives bytes, and the extra 100 leaves room for the percentage,
    // hence 800. Example: 60000 ms at 6448 kb/s gives 60000*6448*102/800 = 49,327,200 bytes.
    return ms * kbps * (100 + MuxOverheadPercent) / 800;
}

qint64 millisecondsOf(qint64 us)
{
    // A negative duration counts as zero. The division truncates to whole milliseconds.
    return std::max<qint64>(0, us) / UsPerMs;
}

/** Running time a converted title may have at @p videoKbps to fill @p bytes. */
qint64 fittingUs(qint64 bytes, int videoKbps)
{
    // This inverts packedBytes for the given rate plus AudioKbps, truncated to whole milliseconds
    // before it is scaled to microseconds. Example: 1,000,000,000 bytes at 2000 kb/s gives
    // 800,000,000,000 / (2448*102) = 3,203,895 ms, about 53 minutes.
    if (bytes <= 0)
        return 0;
    return bytes * 800 / ((videoKbps + AudioKbps) * qint64(100 + MuxOverheadPercent)) * UsPerMs;
}

} // namespace

qint64 capacity(Disc disc)
{
    return disc == Disc::Dvd9 ? Dvd9Bytes : Dvd5Bytes;
}

QString discName(Disc disc)
{
    return disc == Disc::Dvd9 ? QStringLiteral("DVD-9 (8.5 GB)") : QStringLiteral("DVD-5 (4.7 GB)");
}

std::optional<Disc> discFromText(const QString &text)
{
    const QString t = text.trimmed();
    // Only the exact texts "5" and "9", after trimming, are accepted.
    if (t == QLatin1String("5"))
        return Disc::Dvd5;
    if (t == QLatin1String("9"))
        return Disc::Dvd9;
    return std::nullopt;
}

QString discText(Disc disc)
{
    return disc == Disc::Dvd9 ? QStringLiteral("9") : QStringLiteral("5");
}

qint64 convertedBytes(qint64 durationUs, int videoKbps, int audioKbps)
{
    return packedBytes(millisecondsOf(durationUs), qint64(videoKbps) + audioKbps);
}

QString qualityChoiceName(QualityChoice choice)
{
    switch (choice) {
    case QualityChoice::Fast:
        return QStringLiteral("fast");
    case QualityChoice::Best:
        return QStringLiteral("best");
    case QualityChoice::Automatic:
        break;
    }
    // Automatic leaves the switch, so any value not named above also reads as "auto".
    return QStringLiteral("auto");
}

std::optional<QualityChoice> qualityChoiceFromName(const QString &name)
{
    // Matching goes through qualityChoiceName, so the names accepted are the very texts that are
    // written.
    for (QualityChoice c : {QualityChoice::Automatic, QualityChoice::Fast, QualityChoice::Best})
        if (name.trimmed().compare(qualityChoiceName(c), Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

media::dvd::Quality resolveQuality(QualityChoice choice, bool lowered)
{
    switch (choice) {
    case QualityChoice::Fast:
        return media::dvd::Quality::Fast;
    case QualityChoice::Best:
        return media::dvd::Quality::Best;
    case QualityChoice::Automatic:
        break;
    }
    // Two passes cost about three times the time; they are worth it only
    // where the rate is lowered and the bits have to go where they count.
    return lowered ? media::dvd::Quality::Best : media::dvd::Quality::Fast;
}

int Plan::videoKbpsOf(int index) const
{
    // An index out of range gives 0, the same as a copied title.
    if (index < 0 || index >= int(titles.size()))
        return 0;
    return titles[size_t(index)].videoKbps;
}

int menuPages(const std::vector<Title> &titles, const MenuLoad &menus)
{
    // Each title's chapter list is built with the load's chapter interval, so that MenuPlan counts
    // the scene pages the built disc will have.
    QStringList chapters;
    for (const Title &t : titles)
        chapters << chapterList(t.durationUs, menus.chapterMinutes);
    return int(MenuPlan::make(int(titles.size()), menus.perPage, chapters, menus.playAll, menus.sceneMenus)
                   .pages.size());
}

// One second is added to each page's time and at least one second is counted. Example: 3 pages of
// 0.6 s give 1.6 s * 2600 kb/s * 1000 / 8 = 520,000 bytes each, 1,560,000 in all.
qint64 menuBytes(int pages, double pageSeconds)
{
    // A page lasts whole GOPs: at least one second.
    return qint64(pages) * qint64(std::max(1.0, pageSeconds + 1.0) * MenuPageKbps * 1000 / 8);
}

Plan make(const std::vector<Title> &titles, Disc disc, QualityChoice quality,
          const std::optional<MenuLoad> &menus)
{
    Plan plan;
    plan.disc = disc;
    plan.capacityBytes = capacity(disc);
    if (menus) {
        plan.menuPages = menuPages(titles, *menus);
        plan.menuBytes = menuBytes(plan.menuPages, menus->pageSeconds);
    }
    // The reserve is taken in whole percent. A DVD-5 gives 4,700,000,000 - 141,000,000 =
    // 4,559,000,000 usable bytes.
    plan.usableBytes = plan.capacityBytes - plan.capacityBytes * ReservePercent / 100;
    // The titles get what the reserve and the menu pages leave.
    const qint64 forTitles = plan.usableBytes - plan.menuBytes;

    qint64 copiedBytes = 0;
    qint64 copiedUs = 0;
    qint64 convertedMs = 0;
    qint64 soundBytes = 0; // of the converted titles, every stream counted
    // The first pass only sums. Copied titles add their file size and their packed added
    // subtitles. Converted titles add their running time and their sound bytes. The rate can be
    // chosen only once all of this is known.
    for (const Title &t : titles) {
        plan.totalUs += std::max<qint64>(0, t.durationUs);
        if (t.copied) {
            copiedBytes +=
                std::max<qint64>(0, t.fileSize) +
                packedBytes(millisecondsOf(t.durationUs), std::max(0, t.subtitleStreams) * SubtitleKbps);
            copiedUs += std::max<qint64>(0, t.durationUs);
        } else {
            convertedMs += millisecondsOf(t.durationUs);
            soundBytes += packedBytes(millisecondsOf(t.durationUs), t.streamsKbps());
        }
    }

    // The converted titles share what the DVD-ready ones and the sound leave.
    int rate = DefaultVideoKbps;
    const qint64 left = forTitles - copiedBytes - soundBytes;
    // The rate is lowered only when there are converted titles and the default rate would overflow
    // what is left. fitting inverts packedBytes. Example: 3,000,000,000 bytes left for 7,200,000
    // ms gives 2,400,000,000,000 / 734,400,000 = 3267 kb/s. Nothing left gives 0.
    if (convertedMs > 0 && packedBytes(convertedMs, DefaultVideoKbps) > left) {
        const qint64 fitting = left > 0 ? left * 800 / (convertedMs * (100 + MuxOverheadPercent)) : 0;
        rate = int(std::min<qint64>(fitting, DefaultVideoKbps));
        plan.lowered = true;
    }
    // A refused disc shows what it would take at the lowest rate.
    const bool tooLong = plan.lowered && rate < LowestVideoKbps;
    if (tooLong)
        rate = LowestVideoKbps;
    plan.videoKbps = rate;
    plan.qualityChoice = quality;
    plan.quality = resolveQuality(quality, plan.lowered);
    // The estimate starts with the menu bytes, so the total counts everything the disc will hold.
    plan.estimatedBytes = plan.menuBytes;

    // The second pass uses the rate chosen above. Copied titles keep the same size they were given
    // in the first pass.
    for (const Title &t : titles) {
        PlannedTitle p;
        p.title = t;
        p.videoKbps = t.copied ? 0 : rate;
        p.estimatedBytes = t.copied ? std::max<qint64>(0, t.fileSize) +
                                          packedBytes(millisecondsOf(t.durationUs),
                                                      std::max(0, t.subtitleStreams) * SubtitleKbps)
                                    : convertedBytes(t.durationUs, rate, t.streamsKbps());
        plan.estimatedBytes += p.estimatedBytes;
        plan.titles.push_back(p);
    }

    const QString total = TimeText::hms(plan.totalUs / 1000000);
    // The DVD-ready overflow is tested first. Lowering the video rate cannot help then, so its
    // message names the copied bytes instead.
    if (copiedBytes > forTitles) {
        plan.fits = false;
        plan.refusal = QStringLiteral("The titles last %1 in all and do not fit on a %2: the DVD-ready "
                                      "titles alone take %3 of the %4 left beside the menus.")
                           .arg(total, discName(disc), gigabytes(copiedBytes), gigabytes(forTitles));
    } else if (tooLong) {
        plan.fits = false;
        // This is the running time that would fit: the copied titles' time plus what the remaining
        // bytes hold at the lowest rate.
        const qint64 fits = copiedUs + fittingUs(forTitles - copiedBytes, LowestVideoKbps);
        plan.refusal = QStringLiteral("The titles last %1 in all and do not fit on a %2: even at the lowest "
                                      "video rate (%3 kb/s) it holds %4 of them.")
                           .arg(total, discName(disc))
                           .arg(LowestVideoKbps)
                           .arg(TimeText::hms(fits / 1000000));
    }
    return plan;
}

QString gigabytes(qint64 bytes)
{
    // Decimal gigabytes with two decimals: 4,559,000,000 bytes gives "4.56 GB".
    return QString::number(double(bytes) / 1e9, 'f', 2) + QStringLiteral(" GB");
}

QStringList describe(const Plan &plan)
{
    QStringList lines;
    lines << QStringLiteral("Disc: %1, %2 for the titles and menus")
                 .arg(discName(plan.disc), gigabytes(plan.usableBytes));
    for (int i = 0; i < int(plan.titles.size()); ++i) {
        const PlannedTitle &p = plan.titles[size_t(i)];
        const QString how =
            p.title.copied
                ? QStringLiteral("DVD-ready, used as it is")
                : QStringLiteral("video %1 kb/s, sound %2 kb/s").arg(p.videoKbps).arg(p.title.audioKbps);
        lines << QStringLiteral("Title %1: %2  %3  %4  %5")
                     .arg(i + 1)
                     .arg(TimeText::hms(p.title.durationUs / 1000000), how, gigabytes(p.estimatedBytes),
                          p.title.name);
    }
    // The one-page text has no place for the count. The size fills its %1, while on the other text
    // the count fills %1 and the size %2.
    if (plan.menuPages > 0)
        lines << (plan.menuPages == 1 ? QStringLiteral("Menus: 1 page, %1")
                                      : QStringLiteral("Menus: %1 pages, %2").arg(plan.menuPages))
                     .arg(SizeText::bytes(plan.menuBytes));
    lines << QStringLiteral("Total: %1, about %2 of %3")
                 .arg(TimeText::hms(plan.totalUs / 1000000), gigabytes(plan.estimatedBytes),
                      gigabytes(plan.capacityBytes));
    // A refused plan may also be marked lowered, so the refusal takes precedence over the
    // lowered-rate note.
    if (!plan.fits)
        lines << plan.refusal;
    else if (plan.lowered)
        lines << QStringLiteral("The video rate is lowered from %1 to %2 kb/s so that the titles fit.")
                     .arg(DefaultVideoKbps)
                     .arg(plan.videoKbps);
    return lines;
}

QString describeQuality(const Plan &plan)
{
    const bool best = plan.quality == media::dvd::Quality::Best;
    const QString what = best ? QStringLiteral("best (two passes)") : QStringLiteral("fast (one pass)");
    QString why;
    // A chosen quality is only reported as chosen. The two reasons apply only to the automatic
    // choice.
    if (plan.qualityChoice != QualityChoice::Automatic)
        why = QStringLiteral("as chosen");
    else if (best)
        why = QStringLiteral("because the video rate is lowered to fit");
    else
        why = QStringLiteral("because the titles fit at the usual video rate");
    return QStringLiteral("Quality: %1, %2").arg(what, why);
}

QList<qint64> chapterStarts(qint64 durationUs, int minutes)
{
    QList<qint64> starts{0};
    if (minutes <= 0)
        return starts;
    // Example: a 720 s title at 5 minutes gives starts 0, 300 and 600. The next start, 900, would
    // need 901 s of title, so the list ends.
    const qint64 step = qint64(minutes) * 60;
    // A chapter needs at least a second of the title after its start.
    for (qint64 s = step; (s + 1) * 1000000 <= durationUs; s += step)
        starts << s;
    return starts;
}

QString chapterList(qint64 durationUs, int minutes)
{
    QStringList points;
    for (qint64 s : chapterStarts(durationUs, minutes))
        points << TimeText::hms(s) + QStringLiteral(".00");
    return points.join(QLatin1Char(','));
}

QStringList chapterLists(const Plan &plan, int minutes)
{
    QStringList lists;
    // There is one entry for every planned title, copied ones included, so the index matches the
    // title's position on the disc.
    for (const PlannedTitle &p : plan.titles)
        lists << chapterList(p.title.durationUs, minutes);
    return lists;
}

} // namespace DiscPlan
