/*
 * Forwards picture loading to ImageFile::load, which chooses the reader by file content.
 */
#include "common/encoder/PictureLoader.h"

#include "common/imaging/ImageFile.h"

namespace mcl {

QImage loadPicture(const QString &fileName)
{
    return ImageFile::load(fileName);
}

} // namespace mcl
