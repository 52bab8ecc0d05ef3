/*
 * Keeps a slideshow's per-picture values as parallel string lists. It changes them only through
 * operations that touch every list at the same index, so all lists stay the same length. Setters
 * and number readers ignore an index outside the list. Times and effect numbers stay text and
 * become numbers only where they are read; the labels fall back to the stored text when it is no
 * number. ClipSettings turns a clip's text form into start, end and volumes and back, and works
 * out how long the clip plays.
 */
#include "pictavio/pictures/PictureList.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileInfo>

#include "common/imaging/PictureInfo.h"
#include "common/platform/TimeText.h"
#include "pictavio/pictures/CaptionRecord.h"

void PictureList::append(Entry entry)
{
    m_files.append(entry.file);
    m_infos.append(entry.info);
    m_effects.append(entry.effect);
    m_transitions.append(entry.transition);
    m_intervals.append(entry.interval);
    // An empty caption is stored as the default record, so every picture holds a full caption
    // record.
    m_captions.append(entry.caption.isEmpty() ? CaptionRecord::defaultRecord() : entry.caption);
    m_motions.append(entry.motion);
    m_clips.append(entry.clip);
}

PictureList::Entry PictureList::entry(int index) const
{
    // An index out of range gives a default Entry: no file, effect "0" and 3 seconds for both
    // times.
    if (index < 0 || index >= count())
        return {};
    return Entry{m_files.at(index),     m_infos.at(index),    m_effects.at(index), m_transitions.at(index),
                 m_intervals.at(index), m_captions.at(index), m_motions.at(index), m_clips.at(index)};
}

void PictureList::removeAt(const QList<int> &positions)
{
    QList<int> sorted = positions;
    // Removing from the highest position down keeps the lower positions valid. For {1, 3, 1} the
    // list becomes {3, 1}: removing 3 first leaves position 1 in place, whereas removing 1 first
    // would shift the old 3 to 2.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    // std::unique drops only neighbouring duplicates, which the sort has already put side by side.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int i : sorted) {
        if (i < 0 || i >= count())
            continue;
        m_files.removeAt(i);
        m_infos.removeAt(i);
        m_effects.removeAt(i);
        m_transitions.removeAt(i);
        m_intervals.removeAt(i);
        m_captions.removeAt(i);
        m_motions.removeAt(i);
        m_clips.removeAt(i);
    }
}

// Assigning a fresh list empties all eight lists at once.
void PictureList::clear()
{
    *this = PictureList();
}

void PictureList::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // Copied before the removal, since removing shifts every later picture.
    const Entry moved = entry(from);
    removeAt({from});
    // After the removal the list is one shorter, and to is at most its new size, so the insert is
    // valid. With four pictures, move(0, 3) removes position 0 and inserts at 3, the new end.
    m_files.insert(to, moved.file);
    m_infos.insert(to, moved.info);
    m_effects.insert(to, moved.effect);
    m_transitions.insert(to, moved.transition);
    m_intervals.insert(to, moved.interval);
    m_captions.insert(to, moved.caption);
    m_motions.insert(to, moved.motion);
    m_clips.insert(to, moved.clip);
}

namespace {
void setAt(QStringList &list, int index, const QString &value)
{
    if (index >= 0 && index < list.size())
        list[index] = value;
}

std::optional<int> numberAt(const QStringList &list, int index)
{
    if (index < 0 || index >= list.size())
        return std::nullopt;
    // A text that DecimalText does not read as a decimal gives nullopt rather than 0.
    return DecimalText::toInt(list.at(index));
}
} // namespace

void PictureList::setInfo(int index, const QString &info)
{
    setAt(m_infos, index, info);
}
void PictureList::setEffect(int index, const QString &effect)
{
    setAt(m_effects, index, effect);
}
void PictureList::setTransition(int index, const QString &seconds)
{
    setAt(m_transitions, index, seconds);
}
void PictureList::setInterval(int index, const QString &seconds)
{
    setAt(m_intervals, index, seconds);
}
void PictureList::setCaption(int index, const QString &record)
{
    setAt(m_captions, index, record);
}
void PictureList::setMotion(int index, const QString &motion)
{
    setAt(m_motions, index, motion);
}
void PictureList::setClip(int index, const QString &clip)
{
    setAt(m_clips, index, clip);
}

std::optional<int> PictureList::effectNumber(int index) const
{
    return numberAt(m_effects, index);
}
std::optional<int> PictureList::transitionSeconds(int index) const
{
    return numberAt(m_transitions, index);
}
std::optional<int> PictureList::intervalSeconds(int index) const
{
    return numberAt(m_intervals, index);
}

void PictureList::setCaptionsToNames(bool cutAtFirstDot)
{
    // Rebuilt from each file path, so every earlier caption's text, font and colours give way to
    // the defaults.
    for (int i = 0; i < count(); ++i)
        m_captions[i] = CaptionRecord::withPictureName(m_files.at(i), cutAtFirstDot);
}

void PictureList::clearCaptions()
{
    for (QString &caption : m_captions)
        caption = CaptionRecord::defaultRecord();
}

namespace {

/** Seconds in words, or the stored text as it is when it is no number. */
QString secondsText(std::optional<int> seconds, const QString &stored)
{
    return seconds ? TimeText::words(*seconds) : stored;
}

} // namespace

std::optional<QString> PictureList::label(int index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    return QFileInfo(m_files.at(index)).fileName() + QLatin1Char('\n') +
           secondsText(transitionSeconds(index), m_transitions.at(index)) + QStringLiteral(" in, ") +
           secondsText(intervalSeconds(index), m_intervals.at(index)) + QStringLiteral(" shown");
}

QString PictureList::toolTip(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    QString tip = QDir::toNativeSeparators(m_files.at(index)) + QStringLiteral("\nTransition ") +
                  secondsText(transitionSeconds(index), m_transitions.at(index)) +
                  QStringLiteral(", then shown for ") +
                  secondsText(intervalSeconds(index), m_intervals.at(index));
    // A caption that fails to parse adds no caption line.
    const auto font = CaptionRecord::parse(m_captions.at(index));
    if (font && !font->text.isEmpty())
        tip += QStringLiteral("\nCaption: ") + font->text;
    return tip;
}

QString PictureList::infoText(const PictureInfo &info)
{
    return QString::number(info.width) + QLatin1Char('x') + QString::number(info.height) + QLatin1Char('x') +
           QString::number(info.bitsPerPixel) + QLatin1Char('b');
}

std::optional<ClipSettings> ClipSettings::parse(const QString &text)
{
    const QString t = text.trimmed();
    const QString word = QStringLiteral("clip");
    // A prefix test: "clipboard" passes it, then fails on the "=" check below.
    if (!t.startsWith(word, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = t.mid(word.size()).trimmed();
    ClipSettings clip;
    if (rest.isEmpty())
        return clip;
    if (!rest.startsWith(QLatin1Char('=')))
        return std::nullopt;
    // Each value on its own: one unreadable value keeps its default.
    const QStringList parts = rest.mid(1).split(QLatin1Char(','));
    // parts.value gives an empty string past the end, and an empty string fails to convert, so a
    // missing value keeps its default just as an unreadable one does. Negatives, NaN and infinity
    // are refused too.
    const auto number = [&parts](int i) -> std::optional<double> {
        bool ok = false;
        // QString::toDouble reads the C locale whatever the process locale is.
        const double v = parts.value(i).trimmed().toDouble(&ok);
        return ok && std::isfinite(v) && v >= 0 ? std::optional<double>(v) : std::nullopt;
    };
    clip.from = number(0).value_or(0);
    clip.to = number(1).value_or(0);
    // An end not after the start means the file's end: "clip=5,3,80" gives from 5, to 0 and volume
    // 80.
    if (clip.to > 0 && clip.to <= clip.from)
        clip.to = 0;
    // Capped first, then rounded: 450 reads as 400 and 80.6 as 81. The music level stops at 100
    // the same way.
    clip.volume = int(std::lround(std::min(number(2).value_or(100), 400.0)));
    clip.music = int(std::lround(std::min(number(3).value_or(DefaultMusic), 100.0)));
    return clip;
}

QString ClipSettings::text() const
{
    // The all-default clip writes the bare word, which parse reads back as the defaults.
    if (*this == ClipSettings())
        return QStringLiteral("clip");
    const auto n = [](double v) { return QString::number(v, 'g', 10); };
    // An end of 0 is written as an empty field, which parse reads back as 0: from 1.5, to 0 and
    // volume 80 give "clip=1.5,,80".
    QString text = QStringLiteral("clip=") + n(from) + QLatin1Char(',') + (to > 0 ? n(to) : QString()) +
                   QLatin1Char(',') + QString::number(volume);
    // Only when changed, so a clip kept at the default reads as before.
    if (music != DefaultMusic)
        text += QLatin1Char(',') + QString::number(music);
    return text;
}

double ClipSettings::length(double duration) const
{
    // An end past the file's duration falls back to the duration: from 2, to 12 in a 10-second
    // file plays 8 seconds. A start at or past the end still gives 0.04.
    const double end = to > 0 && to < duration ? to : duration;
    return std::max(0.04, end - from);
}
