/*
 * Finds the SubRip files beside a video, reads their bytes into timed cues, and turns possibly
 * overlapping cues into a sequence where only one text shows at a time. parseSrt reads both sides
 * of each time line with parseSrtTime. flatten accepts cues from any source. The only shared state
 * is the static, read-only regular expressions.
 */
#include "lumevora/authoring/SubtitleText.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace SubtitleText {

QList<Sidecar> sidecarsOf(const QString &video)
{
    const QFileInfo info(video);
    const QString base = info.completeBaseName();
    QList<Sidecar> found;
    // A file name with no base part (".mp4") cannot have sidecars, so the list stays empty.
    if (base.isEmpty())
        return found;
    // "Holiday.en.srt" yields "en"; a middle part such as "final" or "x.de" is not two or three
    // letters and is skipped.
    static const QRegularExpression language(QStringLiteral("^[A-Za-z]{2,3}$"));
    const QDir folder = info.absoluteDir();
    // Listed by pattern rather than guessed: names differ in case on some discs.
    for (const QFileInfo &f : folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
        // Accepts "Holiday.SRT" as well as "Holiday.srt".
        if (f.suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) != 0 || !f.isFile())
            continue;
        const QString name = f.completeBaseName();
        Sidecar s;
        s.file = f.absoluteFilePath();
        if (name == base) {
            found << s;
        } else if (name.startsWith(base + QLatin1Char('.'))) {
            const QString code = name.mid(base.size() + 1);
            if (!language.match(code).hasMatch())
                continue;
            s.language = code.toLower();
            found << s;
        }
    }
    // The empty language sorts before any code, so the plain "<name>.srt" comes first. Being
    // stable, the sort keeps equal codes in the folder's name order.
    std::stable_sort(found.begin(), found.end(), [](const Sidecar &a, const Sidecar &b) {
        return a.language.compare(b.language, Qt::CaseInsensitive) < 0;
    });
    return found;
}

qint64 parseSrtTime(const QString &text)
{
    static const QRegularExpression time(
        QStringLiteral("^\\s*(\\d{1,3}):(\\d{1,2}):(\\d{1,2})(?:[,.](\\d{1,3}))?\\s*$"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch())
        return -1;
    const qint64 minutes = m.captured(2).toLongLong();
    const qint64 seconds = m.captured(3).toLongLong();
    // Hours may run to 999, but minutes or seconds of 60 or more are not a time.
    if (minutes > 59 || seconds > 59)
        return -1;
    // "5" after the comma is half a second, as in "00:00:01,5".
    const QString fraction = m.captured(4).leftJustified(3, QLatin1Char('0'));
    // "01:02:03,4" gives ((1*60+2)*60+3)*1000+400 = 3723400. With no fraction, the padded empty
    // capture "000" adds 0.
    return ((m.captured(1).toLongLong() * 60 + minutes) * 60 + seconds) * 1000 + fraction.toLongLong();
}

std::vector<media::TextCue> parseSrt(const QByteArray &bytes, int *skipped)
{
    QByteArray data = bytes;
    // Left in place, the mark would join the first start time and make the first cue unreadable.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    // A single invalid UTF-8 byte makes the whole file read as Latin-1, which accepts every byte.
    if (utf8.hasError())
        text = QString::fromLatin1(data);
    // CR LF is replaced before lone CR, so each line end becomes one newline rather than two,
    // which would look like a blank line ending a cue.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // The start is whatever precedes the arrow; the end is its first word, so anything after it on
    // the line is ignored.
    static const QRegularExpression timing(QStringLiteral("^(.*?)\\s*-->\\s*(\\S+)"));
    static const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<media::TextCue> cues;
    int bad = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = timing.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        QStringList body;
        int j = i + 1;
        // A whitespace-only line ends the body.
        for (; j < lines.size() && !lines.at(j).trimmed().isEmpty(); ++j) {
            // A cue missing its blank line ends where the next one's number and time begin.
            if (j + 1 < lines.size() && number.match(lines.at(j)).hasMatch() &&
                timing.match(lines.at(j + 1)).hasMatch())
                break;
            if (timing.match(lines.at(j)).hasMatch())
                break;
            body << lines.at(j).trimmed();
        }
        const qint64 start = parseSrtTime(m.captured(1));
        const qint64 end = parseSrtTime(m.captured(2));
        // The loop's ++i resumes at the line that ended the body, so a next cue found without a
        // blank line is still read.
        i = j - 1;
        if (start < 0 || end <= start) {
            ++bad;
            continue;
        }
        const QString cueText = body.join(QLatin1Char('\n'));
        if (cueText.isEmpty())
            continue;
        cues.push_back({start, end, cueText});
    }
    if (skipped)
        *skipped = bad;
    return cues;
}

std::vector<media::TextCue> flatten(std::vector<media::TextCue> cues)
{
    cues.erase(std::remove_if(cues.begin(), cues.end(),
                              [](const media::TextCue &c) {
                                  return c.endMs <= c.startMs || c.text.trimmed().isEmpty();
                              }),
               cues.end());
    // Stable, so cues with equal starts keep their input order, and that order decides which text
    // comes first in a shared stretch.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const media::TextCue &a, const media::TextCue &b) { return a.startMs < b.startMs; });
    std::vector<qint64> edges;
    for (const media::TextCue &c : cues) {
        edges.push_back(c.startMs);
        edges.push_back(c.endMs);
    }
    // A at 0–3000 and B at 1000–2000 give edges 0, 1000, 2000, 3000 and stretches showing A, then
    // A\nB, then A.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<media::TextCue> out;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const qint64 from = edges[e];
        const qint64 to = edges[e + 1];
        QStringList texts;
        // Every cue boundary is an edge, so a cue either covers a whole stretch or none of it.
        for (const media::TextCue &c : cues)
            if (c.startMs <= from && c.endMs >= to)
                texts << c.text;
        // Gaps between cues produce no cue.
        if (texts.isEmpty())
            continue;
        // "Hi" at 0–1000 and "Hi" at 1000–2000 become a single cue "Hi" at 0–2000.
        const QString joined = texts.join(QLatin1Char('\n'));
        // A stretch showing what the one before showed continues it.
        if (!out.empty() && out.back().endMs == from && out.back().text == joined)
            out.back().endMs = to;
        else
            out.push_back({from, to, joined});
    }
    return out;
}

} // namespace SubtitleText
