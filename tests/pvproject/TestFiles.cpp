/*
 * Writes small media files for tests: a flat-coloured picture saved in the format Qt picks from
 * the path's extension, and a 16-bit stereo PCM WAV of a 440 Hz tone; both return the given path
 * even when writing failed.
 */
#include "TestFiles.h"

#include <cmath>

#include <QDataStream>
#include <QFile>
#include <QImage>

namespace TestFiles {

QString picture(const QString &path, int w, int h, unsigned color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

QString wav(const QString &path, double seconds, int sampleRate)
{
    // The frame count truncates: 3.2 s at 44100 Hz is 141120 frames, 4 bytes each for two 16-bit
    // channels.
    const quint32 frames = quint32(seconds * sampleRate);
    const quint32 dataBytes = frames * 4;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts the 36 header bytes after this field plus the sample data.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // fmt chunk: 16 bytes long, PCM, 2 channels, the sample rate, a byte rate of rate*4, block
    // align 4, 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(2) << quint32(sampleRate) << quint32(sampleRate * 4)
        << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < frames; ++i) {
        // An amplitude of 3000 keeps the tone quiet; the same sample goes to both channels.
        const qint16 v = qint16(3000 * std::sin(2 * M_PI * 440.0 * i / sampleRate));
        out << v << v;
    }
    return path;
}

} // namespace TestFiles
