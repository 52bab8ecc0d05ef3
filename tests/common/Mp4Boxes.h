#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

/** The top-level box types of the MP4 file @p fileName, in file order; empty
 *  when it cannot be read. */
inline QStringList topLevelBoxes(const QString &fileName)
{
    QFile file(fileName);
    QStringList boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray data = file.readAll();
    qint64 at = 0;
    while (at + 8 <= data.size()) {
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
        quint64 size = (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | p[3];
        if (size == 1 && at + 16 <= data.size()) {
            size = 0; // a 64-bit size follows the type
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | p[i];
        } else if (size == 0) {
            size = quint64(data.size() - at); // the box runs to the end of the file
        }
        boxes << QString::fromLatin1(data.mid(at + 4, 4));
        if (size < 8)
            break;
        at += qint64(size);
    }
    return boxes;
}
