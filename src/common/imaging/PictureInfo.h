#pragma once

#include <QString>

class QIODevice;

/** @brief A picture file's kind and size, read from its header only. */
struct PictureInfo
{
    enum class Type { Unknown, Jpeg, Gif, Bmp, Pcx, Png, Tiff, WebP, Heif };
    Type type = Type::Unknown;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool valid() const { return type != Type::Unknown && width > 0 && height > 0; }
};

namespace PictureFile {
/** Reads only as much of the file as the header needs; invalid info on failure. */
PictureInfo readInfo(const QString &fileName);
/** The same from an open, seekable device (reads from its start). */
PictureInfo readInfo(QIODevice &device);
/** True when readInfo recognises the file. */
bool isPicture(const QString &fileName);
} // namespace PictureFile
