/*
 * Serialises a slideshow into the layout ProjectReader parses, every line ending in CR LF. The
 * header holds the count and first frame, followed by two lines per picture, the audio count and
 * tracks, then one caption per picture. File names go through DiskName::toBytes, so linked names
 * are saved as their original bytes.
 */
#include "pictavio/project/ProjectWriter.h"

#include <QSaveFile>

#include "pictavio/project/DiskName.h"
#include "pictavio/project/Slideshow.h"

QByteArray ProjectWriter::bytes(const Slideshow &show)
{
    const QByteArray crlf("\r\n");
    const PictureList &p = show.pictures;
    QByteArray out;
    out += QByteArray::number(p.count()) + '|' + DiskName::toBytes(show.firstFrame) + crlf;
    for (int i = 0; i < p.count(); ++i) {
        out += DiskName::toBytes(p.files().at(i)) + crlf;
        // A photo with effect 3, transition 1, interval 5 and no motion gives "3|1*5!"; only clips
        // get the second "!".
        out += (p.effects().at(i) + QLatin1Char('|') + p.transitions().at(i) + QLatin1Char('*') +
                p.intervals().at(i) + QLatin1Char('!') + p.motions().at(i) +
                (p.clips().at(i).isEmpty() ? QString() : QLatin1Char('!') + p.clips().at(i)))
                   .toUtf8() +
               crlf;
    }
    out += QByteArray::number(show.audio.size()) + crlf;
    for (const AudioTrack &track : show.audio)
        out += DiskName::toBytes(track.fileName) + crlf;
    // The reader pairs the n-th caption line with the n-th picture, so captions must stay in
    // picture order.
    for (const QString &caption : p.captions())
        out += caption.toUtf8() + crlf;
    return out;
}

QString ProjectWriter::text(const Slideshow &show)
{
    // Name bytes that are not UTF-8 do not survive this conversion; bytes() keeps them.
    return QString::fromUtf8(bytes(show));
}

QString ProjectWriter::write(const Slideshow &show, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString());
    // A failed write makes commit() fail, so commit() alone reports it, and the old file stays
    // until then.
    file.write(bytes(show));
    if (!file.commit())
        return QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString());
    return QString();
}
