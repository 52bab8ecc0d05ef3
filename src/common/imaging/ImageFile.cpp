#include "common/imaging/ImageFile.h"

#include <mutex>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include "common/imaging/HeifReader.h"
#include "common/imaging/PcxReader.h"
#include "common/platform/RegularFile.h"

namespace {

QByteArray headOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(128);
}

QImage normalised(const QImage &image)
{
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace

namespace ImageFile {

QImage load(const QString &fileName)
{
    if (RegularFile::isSpecial(fileName))
        return QImage();
    // Content decides, not the name: Qt has no PCX or HEIF reader of its own.
    const QByteArray head = headOf(fileName);
    if (HeifReader::looksLikeHeif(head))
        return HeifReader::decode(fileName);
    if (PcxReader::readHeader(head, nullptr, nullptr, nullptr)) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        return PcxReader::decode(file.readAll());
    }
    // Qt's default memory limit per picture refuses large camera photos,
    // which are still ours to fit into a frame.
    // Pictures load on worker threads too: raise the limit once.
    static std::once_flag raised;
    std::call_once(raised, [] {
        if (QImageReader::allocationLimit() < 1024)
            QImageReader::setAllocationLimit(1024);
    });
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    // Phones store pictures as the sensor saw them and a tag that says how to turn them.
    reader.setAutoTransform(true);
    return normalised(reader.read());
}

bool save(const QImage &image, const QString &fileName, int quality)
{
    if (image.isNull())
        return false;
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty())
        return false;
    QImageWriter writer(fileName, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (format == "bmp")
        return writer.write(image.convertToFormat(QImage::Format_RGB888));
    if (format == "jpg" || format == "jpeg")
        return writer.write(image.convertToFormat(QImage::Format_RGB32));
    return writer.write(image);
}

} // namespace ImageFile
