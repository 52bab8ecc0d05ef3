#pragma once

#include <QImage>

// Pictures whose pixels tell where they came from: red and green carry the
// source column and row (mod 256), blue tells the picture apart.
constexpr int OldTag = 40;
constexpr int NewTag = 220;

inline QImage taggedPicture(int w, int h, int tag)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x & 255, y & 255, tag);
    }
    return image;
}

inline bool isTagged(QRgb pixel, int tag, int x, int y)
{
    return pixel == qRgb(x & 255, y & 255, tag);
}
