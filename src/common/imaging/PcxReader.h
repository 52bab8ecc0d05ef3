#pragma once

#include <QByteArray>
#include <QImage>

/** @brief ZSoft PCX decoder: 1, 4, 8 bit palettes and 24 bit (3 planes), RLE. */
namespace PcxReader {
/** Null image when the data is not a valid PCX. Never reads past @p data. */
QImage decode(const QByteArray &data);
bool readHeader(const QByteArray &data, int *width, int *height, int *bitsPerPixel);
} // namespace PcxReader
