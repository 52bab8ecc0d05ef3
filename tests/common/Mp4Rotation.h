#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/**
 * Gives the first track of the MP4 file @p file a display matrix that turns
 * its pictures 90 degrees clockwise when shown, as a phone records a video
 * held upright. False when the file has no track header to change.
 */
inline bool turnMp4Clockwise(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = f.readAll();
    const qsizetype box = data.indexOf("tkhd");
    if (box < 4)
        return false;
    const int version = data.at(box + 4);
    // version and flags, two times, the track id, a reserved word, the duration, 8 reserved bytes,
    // layer, group, volume and 2 reserved bytes: then the 3 x 3 matrix.
    const qsizetype matrix = box + 4 + 4 + (version == 1 ? 32 : 20) + 8 + 8;
    if (matrix + 36 > data.size())
        return false;
    const qint32 values[9] = {0, 1 << 16, 0, -(1 << 16), 0, 0, 0, 0, 1 << 30};
    for (int i = 0; i < 9; ++i)
        for (int b = 0; b < 4; ++b)
            data[matrix + 4 * i + b] = char(quint32(values[i]) >> (24 - 8 * b));
    return f.seek(0) && f.write(data) == data.size();
}
