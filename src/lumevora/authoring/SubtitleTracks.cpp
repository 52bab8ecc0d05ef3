/*
 * Prepares the drawn subtitle streams of DVD titles. For each video, sourcesOf chooses its text
 * sources within the streams left beside the carried DVD subpictures, cuesOf reads and flattens
 * each source, draw (or drawBlank) writes the numbered PNG pictures, and spumuxXml describes them
 * for the multiplexer. Across a title set, layout assigns stream numbers so that a number keeps
 * its language. Separately, titlePalette fits the painter's four colours into the free entries of
 * a title's carried palette.
 */
#include "lumevora/authoring/SubtitleTracks.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "lumevora/authoring/DvdProbe.h"
#include "lumevora/authoring/SubtitleText.h"
#include "lumevora/menus/XmlText.h"

namespace SubtitleTracks {

namespace {

/** A SubRip file larger than this is not a subtitle file. */
constexpr qint64 MaxSubRipBytes = 16 * 1024 * 1024;

} // namespace

int carriedStreams(const VideoProbe &probe)
{
    int carried = 0;
    for (const media::SubtitleStream &s : probe.subtitles)
        carried += s.dvd ? 1 : 0;
    // Only streams flagged dvd count. The clamp keeps the count within MaxStreams.
    return std::min(carried, MaxStreams);
}

QList<SubtitleSource> sourcesOf(const QString &video, const VideoProbe &probe)
{
    QList<SubtitleSource> sources;
    for (const media::SubtitleStream &s : probe.subtitles)
        if (s.text)
            sources << SubtitleSource{video, s.index, discLanguage(s.language)};
    for (const SubtitleText::Sidecar &s : SubtitleText::sidecarsOf(video))
        sources << SubtitleSource{s.file, -1, discLanguage(s.language)};
    // With 30 carried streams, room is 2 and the first two sources are kept; with 32 or more, no
    // source is drawn.
    const int room = MaxStreams - carriedStreams(probe);
    return sources.mid(0, std::max(0, room));
}

bool cuesOf(const SubtitleSource &source, std::vector<media::TextCue> *cues, QString *error)
{
    if (source.stream >= 0) {
        if (!media::decodeTextSubtitles(source.file, source.stream, cues, error))
            return false;
    } else {
        QFile file(source.file);
        // The size is checked before opening, so an oversized file is refused without being read.
        if (file.size() > MaxSubRipBytes || !file.open(QIODevice::ReadOnly)) {
            if (error)
                *error =
                    QStringLiteral("Cannot read the subtitles %1").arg(QDir::toNativeSeparators(source.file));
            return false;
        }
        *cues = SubtitleText::parseSrt(file.readAll());
    }
    *cues = SubtitleText::flatten(std::move(*cues));
    return true;
}

QString timeText(qint64 ms)
{
    // Negative times become 0 and milliseconds truncate to hundredths: 3723456 gives
    // "01:02:03.45".
    const qint64 hundredths = std::max<qint64>(0, ms) / 10;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", hundredths / 360000, hundredths / 6000 % 60,
                             hundredths / 100 % 60, hundredths % 100);
}

bool draw(const std::vector<media::TextCue> &cues, const SubtitlePainter::Frame &frame, const QString &folder,
          std::vector<Picture> *pictures, QString *error)
{
    // On failure, pictures holds those written before the failing one.
    pictures->clear();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder ") + QDir::toNativeSeparators(folder);
        return false;
    }
    for (const media::TextCue &cue : cues) {
        Picture p;
        const QImage image = SubtitlePainter::paint(cue.text, frame, &p.at);
        // An empty text gets neither a picture nor a number, so file numbers stay consecutive.
        if (image.isNull())
            continue;
        p.startMs = cue.startMs;
        p.endMs = cue.endMs;
        // The first picture is "00001.png", the second "00002.png"; names never depend on the cue
        // text.
        p.image = QDir(folder).filePath(
            QStringLiteral("%1.png").arg(pictures->size() + 1, 5, 10, QLatin1Char('0')));
        if (!image.save(p.image, "PNG")) {
            if (error)
                *error = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(p.image);
            return false;
        }
        pictures->push_back(p);
    }
    return true;
}

bool drawBlank(const QString &folder, std::vector<Picture> *pictures, QString *error)
{
    pictures->clear();
    QDir().mkpath(folder);
    // A 2×2 picture in the transparent colour, shown for 40 ms, so the stream exists but shows
    // nothing.
    QImage blank(2, 2, QImage::Format_RGB32);
    blank.fill(SubtitlePainter::Transparent);
    Picture p;
    p.startMs = 0;
    p.endMs = 40;
    p.image = QDir(folder).filePath(QStringLiteral("blank.png"));
    if (!blank.save(p.image, "PNG")) {
        if (error)
            *error = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(p.image);
        return false;
    }
    pictures->push_back(p);
    return true;
}

QString spumuxXml(const std::vector<Picture> &pictures)
{
    QString text = QStringLiteral("<subpictures><stream>\n");
    for (const Picture &p : pictures) {
        // Each picture declares "010101" transparent, matching SubtitlePainter::Transparent, and
        // its path is escaped as an XML attribute.
        text += QStringLiteral("<spu start=\"%1\" end=\"%2\" image=\"%3\" transparent=\"010101\" "
                               "xoffset=\"%4\" yoffset=\"%5\"/>\n")
                    .arg(timeText(p.startMs), timeText(p.endMs), XmlText::attribute(p.image))
                    .arg(p.at.x())
                    .arg(p.at.y());
    }
    text += QStringLiteral("</stream></subpictures>\n");
    return text;
}

Layout layout(const QList<TitleStreams> &titles)
{
    Layout result;
    // Languages accumulate across titles: the first title to use a number fixes its language.
    QStringList &declared = result.languages;
    for (const TitleStreams &title : titles) {
        // Which numbers the current title has taken; reset for each title.
        QList<bool> used(declared.size(), false);
        auto grow = [&](int size) {
            while (declared.size() < size) {
                declared << QString();
                used << false;
            }
        };
        // Carried streams keep their positions as numbers, up to MaxStreams.
        for (int i = 0; i < title.carried.size() && i < MaxStreams; ++i) {
            grow(i + 1);
            used[i] = true;
            if (declared.at(i).isEmpty())
                declared[i] = title.carried.at(i);
        }
        QList<int> streams;
        for (const SubtitleSource &source : title.drawn) {
            int slot = -1;
            // Reuses a free number of the same language. An untagged source (empty language)
            // matches a number without a language.
            for (int j = 0; j < declared.size() && slot < 0; ++j)
                if (!used.at(j) && declared.at(j) == source.language)
                    slot = j;
            if (slot < 0 && declared.size() < MaxStreams) {
                grow(int(declared.size()) + 1);
                slot = int(declared.size()) - 1;
            }
            // Once all numbers are declared, takes the title's first free number whatever its
            // language; -1 when none is free.
            if (slot < 0)
                slot = int(used.indexOf(false));
            if (slot >= 0) {
                used[slot] = true;
                if (declared.at(slot).isEmpty())
                    declared[slot] = source.language;
            }
            // The -1 is kept so the list stays index-aligned with title.drawn.
            streams << slot;
        }
        result.streams << streams;
    }
    return result;
}

QList<QRgb> titlePalette(const QList<QRgb> &carried, quint16 used)
{
    // Anything but a full 16-entry palette leaves the tool's own colours.
    if (carried.size() != 16)
        return {};
    // Compared without alpha, as the tools compare them.
    const QRgb drawn[] = {SubtitlePainter::Transparent, SubtitlePainter::Fill, SubtitlePainter::Outline,
                          SubtitlePainter::Edge};
    QList<QRgb> palette;
    for (const QRgb c : carried)
        palette << (c | 0xFF000000u);
    int next = 0;
    for (const QRgb colour : drawn) {
        bool present = false;
        // A drawn colour already present in an entry the carried subtitles use needs no entry of
        // its own.
        for (int n = 0; n < 16 && !present; ++n)
            present = (used & (1u << n)) && palette.at(n) == colour;
        if (present)
            continue;
        // Free entries fill in ascending order: with used = 0x0003 and no matches, the four
        // colours go to entries 2, 3, 4 and 5.
        while (next < 16 && (used & (1u << next)))
            ++next;
        // Fails only when free entries run out before every drawn colour is placed.
        if (next == 16)
            return {};
        palette[next++] = colour;
    }
    return palette;
}

} // namespace SubtitleTracks
