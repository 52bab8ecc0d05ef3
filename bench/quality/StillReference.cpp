// Writes the reference a slideshow still is measured against: the picture
// decoded at full size and fitted into the frame with the chosen filter,
// before any MPEG coding.
//   still_reference PICTURE OUT.png [WIDTH HEIGHT FILTER]   (720 576 2)
#include <cstdio>

#include <QGuiApplication>
#include <QImage>

#include "common/imaging/ImageFile.h"
#include "pictavio/render/FrameRenderer.h"

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 6) {
        std::fprintf(stderr, "usage: still_reference PICTURE OUT.png [WIDTH HEIGHT FILTER]\n");
        return 2;
    }
    const int width = args.size() == 6 ? args.at(3).toInt() : 720;
    const int height = args.size() == 6 ? args.at(4).toInt() : 576;
    const int filter = args.size() == 6 ? args.at(5).toInt() : 2;
    const QImage picture = ImageFile::load(args.at(1));
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return FrameRenderer::compose(picture, width, height, filter).save(args.at(2)) ? 0 : 1;
}
