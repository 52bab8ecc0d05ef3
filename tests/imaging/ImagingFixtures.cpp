#include "ImagingFixtures.h"

#include <gtest/gtest.h>

#include <QFile>

namespace fixtures {

QByteArray pcxHeader(int bitsPerPlane, int planes, int width, int height, int bytesPerLine, bool rle,
                     const QByteArray &palette16)
{
    QByteArray h(128, '\0');
    auto put16 = [&h](int at, int value) {
        h[at] = static_cast<char>(value & 0xFF);
        h[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = rle ? 1 : 0;
    h[3] = static_cast<char>(bitsPerPlane);
    put16(4, 10); // a window that does not start at 0 still gives the right size
    put16(6, 20);
    put16(8, 10 + width - 1);
    put16(10, 20 + height - 1);
    put16(12, 72);
    put16(14, 72);
    h.replace(16, std::min<int>(48, palette16.size()), palette16.left(48));
    h[65] = static_cast<char>(planes);
    put16(66, bytesPerLine);
    put16(68, 1);
    return h;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace fixtures
