#pragma once

#include <QSize>
#include <QString>

/** @brief The large-picture rules: which pictures would be reduced, to what
 *  size, and under which name the reduced copy is kept. */
namespace PicturePreprocess {

enum class LargePicture { UseAsIs, Reduce, SetApart };

constexpr int LargeWidth = 800;
constexpr int LargeHeight = 600;

/** From the info text ("1024x768x24b"): larger than 800 x 600 is Reduce; a
 *  ".tif"/".tiff" file is set apart; anything else (also an info text that
 *  cannot be read) is used as it is. */
LargePicture classify(const QString &infoText, const QString &fileName);
/** w x h fitted into 800 x 600 keeping its aspect ratio. */
QSize reducedSize(int width, int height);
/** File name of the reduced copy: the full path with characters unsafe in a
 *  file name replaced by "-", only the last 30 characters kept. */
QString reducedCopyName(const QString &picturePath);

} // namespace PicturePreprocess
