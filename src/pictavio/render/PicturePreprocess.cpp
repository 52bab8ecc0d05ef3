/*
 * Decides how a picture is handled from the pixel size in its info text and its file name. It also
 * computes the size a reduced copy gets and derives that copy's file name from the picture's path.
 */
#include "pictavio/render/PicturePreprocess.h"

#include <QStringList>

#include "common/platform/TimeText.h"

namespace PicturePreprocess {

LargePicture classify(const QString &infoText, const QString &fileName)
{
    const QStringList parts = infoText.split(QLatin1Char('x'));
    if (parts.size() >= 2) {
        const auto w = DecimalText::toInt(parts.at(0));
        const auto h = DecimalText::toInt(parts.at(1));
        // Size is tested before type, so "1024x768x24b" gives Reduce even for a TIFF. A size that
        // cannot be read falls through to the extension test.
        if (w && h && (*w > LargeWidth || *h > LargeHeight))
            return LargePicture::Reduce;
    }
    const QString upper = fileName.toUpper();
    if (upper.endsWith(QLatin1String(".TIF")) || upper.endsWith(QLatin1String(".TIFF")))
        return LargePicture::SetApart;
    return LargePicture::UseAsIs;
}

QSize reducedSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QSize(0, 0);
    // Fits inside 800 x 600: 1024 x 768 gives 800 x 600 and 600 x 900 gives 400 x 600. The 64-bit
    // products avoid overflow, and the division truncates.
    if (double(LargeWidth) / LargeHeight > double(width) / height)
        return QSize(int(qint64(width) * LargeHeight / height), LargeHeight);
    return QSize(LargeWidth, int(qint64(height) * LargeWidth / width));
}

QString reducedCopyName(const QString &picturePath)
{
    QString name = picturePath;
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool unsafe = u <= 31 || u == 127 || (u >= 129 && u <= 144) || (u >= 147 && u <= 159) ||
                            QStringLiteral("\"*/:<>?\\|").contains(c);
        if (unsafe)
            c = QLatin1Char('-');
    }
    return name.right(30);
}

} // namespace PicturePreprocess
