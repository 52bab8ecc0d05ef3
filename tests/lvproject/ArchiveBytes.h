/*
 * Builds archive files by hand for tests. Chained calls append little-endian 32-bit integers and
 * raw text to one buffer. header and entry write their fields in the order the archive layout
 * uses. save writes the buffer out, and readI32At reads an integer back at a byte offset.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

// Builds archive bytes by hand, for layouts our writer would never produce.
struct ArchiveBytes
{
    QByteArray bytes;

    ArchiveBytes &i32(qint32 v)
    {
        const qint32 le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char *>(&le), 4);
        return *this;
    }
    ArchiveBytes &text(const QByteArray &t)
    {
        bytes += t;
        return *this;
    }
    ArchiveBytes &header(qint32 count = 1) { return i32(3).text("abc").i32(0).i32(count); }
    ArchiveBytes &marker() { return text(QByteArray("EC2\0", 4)); }
    // An entry holding @p data as one raw block.
    ArchiveBytes &entry(const QByteArray &name, const QByteArray &data)
    {
        // The entry's fields are the name length, the name, a fixed date stamp and the data
        // marker. Then comes one raw block, whose length is negative, when there is data, and
        // finally the zero that ends the file's blocks.
        i32(qint32(name.size())).text(name).i32(0x21000000).marker();
        if (!data.isEmpty())
            i32(-qint32(data.size())).text(data);
        return i32(0);
    }
    bool save(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};

inline qint32 readI32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}
