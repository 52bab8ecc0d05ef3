// Writes the pictures and the silent track the programs ship with.
// Usage: orvanta_mkresources <output folder>

#include <cstdio>
#include <cstring>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "common/media/Mp3Writer.h"
#include "common/encoder/Mcl.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

const QColor Background(1, 1, 1); // 010101: the menus' default background colour

bool writeBmp(const QImage &picture, const QString &fileName)
{
    MclImage *image = MclImgCreate();
    *MclImgBits(image) = picture.convertToFormat(QImage::Format_RGB32);
    const bool ok = MclSimpleWriteImage(image, fileName, 0, 0, 0) != 0;
    MclImgFree(image);
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(fileName));
    return ok;
}

/** A title card: a plain field with a double frame and a few bars suggesting a title. */
QImage titleCard(const QColor &field, const QColor &ink)
{
    QImage card(720, 576, QImage::Format_RGB32);
    card.fill(field);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 6));
    p.drawRect(40, 40, 640, 496);
    p.setPen(QPen(ink, 2));
    p.drawRect(56, 56, 608, 464);
    p.fillRect(200, 250, 320, 24, ink);
    p.fillRect(260, 300, 200, 12, ink);
    return card;
}

/** Right-pointing arrow of one of three shapes on the background colour. */
QImage arrow(int shape)
{
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    switch (shape) {
    case 1: // solid triangle
        path.moveTo(6, 3);
        path.lineTo(27, 15);
        path.lineTo(6, 27);
        path.closeSubpath();
        p.fillPath(path, QColor(240, 240, 240));
        break;
    case 2: // chevron
        p.setPen(QPen(QColor(250, 210, 60), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(9, 4), QPointF(21, 15), QPointF(9, 26)}));
        break;
    default: // arrow with a shaft
        path.moveTo(3, 11);
        path.lineTo(15, 11);
        path.lineTo(15, 4);
        path.lineTo(27, 15);
        path.lineTo(15, 26);
        path.lineTo(15, 19);
        path.lineTo(3, 19);
        path.closeSubpath();
        p.fillPath(path, QColor(120, 190, 250));
        break;
    }
    return image;
}

/** About one second of stereo silence at 48 kHz as MP3. Slightly less than a
 *  second of samples goes in, so that with the coder's delay and padding the
 *  decoded track stays under one second. */
bool writeSilence(const QString &fileName)
{
    media::Mp3Request request;
    request.sampleRate = 48000;
    request.samples = 43200;
    const auto silence = [](AVFrame *frame, int64_t) {
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, 2, AVSampleFormat(frame->format));
    };
    QString error;
    if (!media::writeStereoMp3(fileName, request, silence, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("menu"))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    QImage background(720, 576, QImage::Format_RGB32);
    background.fill(Background);
    ok &= writeBmp(background, dir.filePath(QStringLiteral("background.bmp")));
    ok &= writeBmp(titleCard(QColor(16, 16, 24), QColor(224, 224, 232)),
                   dir.filePath(QStringLiteral("first0.bmp")));
    ok &= writeBmp(titleCard(QColor(232, 232, 224), QColor(32, 32, 48)),
                   dir.filePath(QStringLiteral("first1.bmp")));
    for (int k = 1; k <= 3; ++k) {
        const QImage next = arrow(k);
        ok &= writeBmp(next, dir.filePath(QStringLiteral("menu/arrow%1nex.bmp").arg(k)));
        ok &=
            writeBmp(next.mirrored(true, false), dir.filePath(QStringLiteral("menu/arrow%1pre.bmp").arg(k)));
    }
    if (!writeSilence(dir.filePath(QStringLiteral("nosound.mp3")))) {
        std::fprintf(stderr, "cannot write nosound.mp3\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
