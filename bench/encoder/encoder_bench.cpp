// Encodes benchmark content to PAL DVD through the encoder library.
//   encoder_bench distinct <out.mpg> <nosound.mp3>   250 distinct moving frames
//   encoder_bench still <out.mpg> <nosound.mp3>      one picture held for 10 s
//   encoder_bench picture <file.bmp>                 writes the still picture

#include <cstdio>
#include <cstring>

#include <malloc.h>
#include <sys/resource.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include "MclSources.h"
#include "common/encoder/Mcl.h"

namespace {

/** A colour field with diagonal bands and a box, different in every frame. */
QImage movingFrame(int n)
{
    static QImage base = [] {
        QImage image(720 * 2, 576, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x + y) % 256, (x * 2) % 256, (y * 3 + x / 4) % 256);
        }
        return image;
    }();
    QImage frame = base.copy((n * 5) % 720, 0, 720, 576);
    QPainter painter(&frame);
    painter.fillRect(40 + (n * 11) % 560, 200 + (n * 7) % 200, 96, 96, QColor(250, 250, 250));
    return frame;
}

QImage stillPicture()
{
    return movingFrame(17);
}

int encode(bool still, const char *output, const char *sound)
{
    MclHandle handle = MclCreate();
    int delivered = 0;
    MclAssignVideoSource(handle, [&](MclSource *source, intptr_t) {
        const int frames = still ? 1 : 250;
        if (delivered >= frames) {
            MclSrcFinished(source);
            return;
        }
        MclSrcSetDIB(source, still ? stillPicture() : movingFrame(delivered));
        if (still)
            MclSrcSetFrameRate(source, 0.1);
        ++delivered;
    });
    MclListHandle audio = assignAudioFiles(handle, {QString::fromLocal8Bit(sound)});
    MclSetOutputFile(handle, QString::fromLocal8Bit(output), QString::fromLocal8Bit(output));
    MclSetFormatPreset(handle, 2, 0);
    const int result = MclConvert(handle);
    if (result != 0)
        std::fprintf(stderr, "conversion failed: %s\n", qPrintable(MclGetErrorStr(handle)));
    MclListFree(audio);
    MclFree(handle);
    return result == 0 ? 0 : 1;
}

/** Processor seconds used so far (user + system), printed for the script. */
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

// No QGuiApplication: nothing here draws text, and the driver should start as
// lean as the command line it is compared with.
int main(int argc, char **argv)
{
    // Keep freed frame buffers in the heap instead of returning them to the
    // system after every frame, as a renderer's bitmap pool would.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    if (argc == 3 && std::strcmp(argv[1], "picture") == 0)
        return stillPicture().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 4 && (std::strcmp(argv[1], "distinct") == 0 || std::strcmp(argv[1], "still") == 0)) {
        const int result = encode(std::strcmp(argv[1], "still") == 0, argv[2], argv[3]);
        std::printf("cpu=%.3f\n", cpuSeconds());
        return result;
    }
    std::fprintf(stderr, "usage: %s distinct|still <out.mpg> <nosound.mp3> | picture <file.bmp>\n", argv[0]);
    return 2;
}
