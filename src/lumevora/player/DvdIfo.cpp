/*
 * Reads a disc's title table from the bytes of its VIDEO_TS.IFO and turns each 12-byte entry into
 * an IfoTitle. readTitles finds the file in a disc folder and passes at most its first kMaxIfoSize
 * bytes to parseTitles. parseTitles checks the signature, the table's position, its title count
 * and its declared end before it reads any entry. Any failure gives an empty list, plus a reason
 * when an error pointer is given.
 */
#include "lumevora/player/DvdIfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kSector = 2048;
// The title table of a disc sits within the first sectors of a small file;
// a larger file is not a disc's.
constexpr qint64 kMaxIfoSize = 1024 * 1024;

// Reads size bytes at offset at as one unsigned big-endian number, so bytes 0x01 0x02 with size 2
// give 258; the caller keeps at + size inside bytes.
quint32 bigEndian(const QByteArray &bytes, qint64 at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

QList<IfoTitle> refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return {};
}

} // namespace

namespace DvdIfo {

QList<IfoTitle> parseTitles(const QByteArray &ifo, QString *error)
{
    if (ifo.size() < 0xC8 || !ifo.startsWith("DVDVIDEO-VMG"))
        return refuse(error, QStringLiteral("not a disc's information file"));
    // The table's sector number times 2048 gives its byte offset, so sector 1 gives offset 2048
    // and needs at least 2056 bytes in the file.
    const qint64 table = qint64(bigEndian(ifo, 0xC4, 4)) * kSector;
    // The table follows the header's first sector; 8 bytes of its own header.
    if (table < kSector || table + 8 > ifo.size())
        return refuse(error, QStringLiteral("the title table lies outside the file"));
    const int count = int(bigEndian(ifo, table, 2));
    const qint64 lastByte = bigEndian(ifo, table + 4, 4);
    if (count < 1 || count > 99)
        return refuse(error, QStringLiteral("the title table holds %1 titles").arg(count));
    const qint64 entries = table + 8;
    // Both the bytes read and the table's own last-byte field must cover every entry: 3 titles
    // need 8 + 36 bytes, so lastByte must be at least 43.
    if (entries + qint64(count) * 12 > ifo.size() || 8 + qint64(count) * 12 > lastByte + 1)
        return refuse(error, QStringLiteral("the title table is cut short"));

    QList<IfoTitle> titles;
    for (int i = 0; i < count; ++i) {
        const qint64 at = entries + qint64(i) * 12;
        IfoTitle t;
        t.number = i + 1;
        t.chapters = int(bigEndian(ifo, at + 2, 2));
        t.titleSet = quint8(ifo.at(at + 6));
        t.titleInSet = quint8(ifo.at(at + 7));
        if (t.titleSet < 1 || t.titleSet > 99 || t.titleInSet < 1 || t.titleInSet > 99 || t.chapters > 999)
            return refuse(error, QStringLiteral("title %1 names no title set").arg(t.number));
        titles << t;
    }
    return titles;
}

QList<IfoTitle> readTitles(const QString &folder, QString *error)
{
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"));
    if (!QFileInfo(path).isFile())
        path = dir.filePath(QStringLiteral("VIDEO_TS.IFO"));
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return refuse(error, QStringLiteral("no VIDEO_TS.IFO"));
    return parseTitles(file.read(kMaxIfoSize), error);
}

} // namespace DvdIfo
