/*
 * Turns the collected StreamInfo into the rows of an information view and writes aspect ratios as
 * whole-number proportions. rows() puts the file name first, then the format and length, then the
 * TAGS, VIDEO and AUDIO groups. It drops every line whose value is empty.
 */
#include "lumevora/player/Info.h"

#include <cmath>

#include "lumevora/player/Locale.h"

// Tries denominators 1 to 50 and takes the first whose rounded numerator matches within 0.001, so
// 1.7778 gives 16:9 at n = 9 and 2.35 gives 47:20. With no match, the ratio is written with three
// decimals over 1.
QString ratioText(double aspect)
{
    for (int n = 1; n <= 50; ++n) {
        const double whole = std::round(n * aspect);
        if (std::fabs(whole / n - aspect) < 0.001)
            return QStringLiteral("%1:%2").arg(qint64(whole)).arg(n);
    }
    return QString::number(aspect, 'f', 3) + QStringLiteral(":1");
}

QList<StreamInfo::Row> StreamInfo::rows() const
{
    QList<Row> rows;
    // Without a file name, nothing but this one heading is listed.
    if (fileName.isEmpty()) {
        rows.append({Row::Heading, PlayerTexts::noInfo(), QString()});
        return rows;
    }
    rows.append({Row::FileName, fileName, QString()});
    const auto line = [&rows](const QString &label, const QString &value) {
        if (!value.isEmpty())
            rows.append({Row::Line, label, value});
    };
    // Zero or negative counts give an empty text and so no row. Bitrates are divided by 1000
    // first, so a bitrate under 1000 is dropped as well.
    const auto number = [](qint64 n, const QString &unit) {
        return n > 0 ? QString::number(n) + unit : QString();
    };
    line(QStringLiteral("FILE_FORMAT"), fileFormat);
    line(QStringLiteral("LENGTH"), lengthText);

    // A heading stands before the first line of its group only.
    const auto group = [&rows](const QString &heading, const QList<QPair<QString, QString>> &lines) {
        bool headed = false;
        for (const auto &[label, value] : lines) {
            // Clip slots with an empty name are skipped too, even when they hold a value.
            if (value.isEmpty() || label.isEmpty())
                continue;
            if (!headed)
                rows.append({Row::Heading, heading, QString()});
            headed = true;
            rows.append({Row::Line, label, value});
        }
    };
    QList<QPair<QString, QString>> tags;
    for (const ClipSlot &slot : clip)
        tags.append({slot.name, slot.value});
    group(QStringLiteral("TAGS"), tags);

    group(QStringLiteral("VIDEO"),
          {{QStringLiteral("DECODER"), videoDecoder},
           {QStringLiteral("CODEC"), videoCodec},
           {QStringLiteral("BITRATE"), number(videoBitrate / 1000, QStringLiteral(" kbps"))},
           {QStringLiteral("SIZE"), videoWidth > 0 && videoHeight > 0
                                        ? QStringLiteral("%1 x %2").arg(videoWidth).arg(videoHeight)
                                        : QString()},
           {QStringLiteral("FPS"),
            videoFps > 0 ? QString::number(videoFps, 'f', 3) + QStringLiteral(" fps") : QString()},
           {QStringLiteral("ASPECT"), videoAspect > 0 ? ratioText(videoAspect) : QString()}});
    group(QStringLiteral("AUDIO"),
          {{QStringLiteral("DECODER"), audioDecoder},
           {QStringLiteral("CODEC"), audioCodec},
           {QStringLiteral("BITRATE"), number(audioBitrate / 1000, QStringLiteral(" kbps"))},
           {QStringLiteral("RATE"), number(audioRate, QStringLiteral(" Hz"))},
           {QStringLiteral("NCH"), number(audioChannels, QString())}});
    return rows;
}
