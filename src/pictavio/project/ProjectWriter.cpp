#include "pictavio/project/ProjectWriter.h"

#include <QSaveFile>

#include "pictavio/project/Slideshow.h"

QString ProjectWriter::text(const Slideshow &show)
{
    const QString crlf = QStringLiteral("\r\n");
    const PictureList &p = show.pictures;
    QString out;
    out += QString::number(p.count()) + QLatin1Char('|') + show.firstFrame + crlf;
    for (int i = 0; i < p.count(); ++i) {
        out += p.files().at(i) + crlf;
        out += p.effects().at(i) + QLatin1Char('|') + p.transitions().at(i) + QLatin1Char('*') +
               p.intervals().at(i) + QLatin1Char('!') + crlf;
    }
    out += QString::number(show.audio.size()) + crlf;
    for (const AudioTrack &track : show.audio)
        out += track.fileName + crlf;
    for (const QString &caption : p.captions())
        out += caption + crlf;
    return out;
}

QString ProjectWriter::write(const Slideshow &show, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString());
    file.write(text(show).toUtf8());
    if (!file.commit())
        return QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString());
    return QString();
}
