#include "common/encoder/PictureLoader.h"

#ifdef ORVANTA_ENCODER_HAS_IMAGEFILE
#include "common/imaging/ImageFile.h"
#endif

namespace mcl {

QImage loadPicture(const QString &fileName)
{
#ifdef ORVANTA_ENCODER_HAS_IMAGEFILE
    return ImageFile::load(fileName);
#else
    return QImage(fileName);
#endif
}

} // namespace mcl
