#include "pictavio/project/ProjectReader.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include "common/imaging/PictureInfo.h"
#include "common/platform/TimeText.h"
#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/project/DiskName.h"
#include "pictavio/project/Slideshow.h"

namespace {

/** Lines of the file; reading past the end yields empty lines. */
class LineCursor
{
public:
    explicit LineCursor(const QByteArray &bytes)
    {
        // CR LF, LF and a lone CR all end a line.
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes.at(i);
            if (c != '\n' && c != '\r')
                continue;
            m_raw.append(bytes.mid(start, i - start));
            if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        // The line end of the last line opens no new line.
        if (start < bytes.size() || m_raw.isEmpty())
            m_raw.append(bytes.mid(start));
    }
    QString next() { return m_pos < m_raw.size() ? decodeLine(m_raw.at(m_pos++)) : (++m_pos, QString()); }
    /** A line that names a file: opened by its bytes on disk. */
    QString nextFileName()
    {
        return m_pos < m_raw.size() ? DiskName::fromBytes(m_raw.at(m_pos++)) : (++m_pos, QString());
    }
    QByteArray nextRaw() { return m_pos < m_raw.size() ? m_raw.at(m_pos++) : (++m_pos, QByteArray()); }
    bool atEnd() const { return m_pos >= m_raw.size(); }

    /** Each line on its own: UTF-8 where it is valid, otherwise the
     *  single-byte (Latin-1) text older files were written in, so one odd
     *  line does not change how the others read. */
    static QString decodeLine(const QByteArray &line)
    {
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(line);
        if (utf8.hasError())
            return QString::fromLatin1(line);
        return text;
    }

private:
    QList<QByteArray> m_raw;
    qsizetype m_pos = 0;
};

/** Drops blanks and control characters at both ends. */
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString notAnInteger(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

} // namespace

ProjectReader::Result ProjectReader::read(const QString &path, Slideshow &show,
                                          const CheckProgress &largePictureCheck)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result result;
        result.error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
        return result;
    }
    return parse(file.readAll(), show, largePictureCheck);
}

ProjectReader::Result ProjectReader::parse(const QByteArray &bytes, Slideshow &show,
                                           const CheckProgress &largePictureCheck)
{
    Result result;
    LineCursor lines(bytes);

    const QByteArray rawHeader = lines.nextRaw();
    const QString header = LineCursor::decodeLine(rawHeader);
    QString countText = header;
    QString firstFrame;
    const qsizetype bar = header.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        // The first-frame name, by its bytes (the count before it is plain digits).
        QByteArray name = rawHeader.mid(rawHeader.indexOf('|') + 1);
        while (!name.isEmpty() && uchar(name.front()) <= 32)
            name.remove(0, 1);
        while (!name.isEmpty() && uchar(name.back()) <= 32)
            name.chop(1);
        firstFrame = DiskName::fromBytes(name);
        countText = header.left(bar);
    }
    const std::optional<int> count = DecimalText::toInt(countText);
    if (!count) {
        result.error = notAnInteger(countText);
        return result;
    }

    Slideshow loaded = show;
    loaded.firstFrame = firstFrame;
    loaded.pictures.clear();
    loaded.audio.clear();

    // Which picture lines became pictures: their captions follow them below.
    QList<int> keptAt;
    int pictureLines = 0;
    for (int i = 0; i < *count && !lines.atEnd(); ++i, ++pictureLines) {
        const QString path = lines.nextFileName();
        const QString settings = lines.next();
        const qsizetype p1 = settings.indexOf(QLatin1Char('|'));
        const qsizetype p2 = settings.indexOf(QLatin1Char('*'));
        const qsizetype p3 = settings.indexOf(QLatin1Char('!'));
        const bool full = p1 >= 0 && p2 >= 0 && p3 >= 0;
        // Pan and zoom follows the times; readers before it stop at the "!".
        // A clip's settings follow a second "!", which readers of pan and
        // zoom alone never see: they drop the video as no picture.
        QString extra = full ? settings.mid(p3 + 1) : QString();
        const qsizetype p4 = extra.indexOf(QLatin1Char('!'));
        const QString clip = p4 >= 0 ? extra.mid(p4 + 1).trimmed() : QString();
        if (p4 >= 0)
            extra.truncate(p4);
        std::optional<PictureList::Entry> found = ShowEntry::forFile(path, clip);
        if (!found) {
            ++result.dropped;
            continue;
        }
        PictureList::Entry entry = std::move(*found);
        if (full) {
            entry.effect = settings.left(p1);
            entry.transition = settings.mid(p1 + 1, qMax<qsizetype>(0, p2 - p1 - 1));
            // A clip's display time is its own length, which the file decides.
            if (entry.clip.isEmpty())
                entry.interval = settings.mid(p2 + 1, qMax<qsizetype>(0, p3 - p2 - 1));
            entry.motion = extra.trimmed();
        } else {
            entry.effect = settings;
        }
        loaded.pictures.append(entry);
        keptAt.append(i);
    }

    // Audio: a count that is not a number ends the section quietly, and so
    // does the end of the file (no phantom tracks with empty names).
    if (const std::optional<int> audioCount = DecimalText::toInt(lines.next())) {
        for (int j = 0; j < *audioCount && !lines.atEnd(); ++j)
            loaded.audio.append(AudioTrack::probe(lines.nextFileName()));
    }

    // Captions: one line per picture line of the file; dropped pictures drop theirs.
    qsizetype kept = 0;
    for (int i = 0; i < pictureLines && kept < keptAt.size() && !lines.atEnd(); ++i) {
        const QString caption = lines.next();
        if (keptAt.at(kept) != i)
            continue;
        if (!trimControls(caption).isEmpty())
            loaded.pictures.setCaption(int(kept), caption);
        ++kept;
    }

    if (largePictureCheck) {
        for (int i = 0; i < loaded.pictures.count(); ++i)
            largePictureCheck(i, loaded.pictures.count());
    }

    show = std::move(loaded);
    result.ok = true;
    return result;
}
