/*
 * Builds a self-contained sample slideshow in a folder: write() paints six synthetic pictures and
 * saves them in several formats, renders a 20-second tune as MP3 or, failing that, WAV, and stores
 * the project through ProjectWriter. drawPicture() and toneAt() depend only on their inputs. Each
 * step stops at its first failure and reports through the optional error pointer; files written
 * before the failure stay in the folder.
 */
#include "SampleShow.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "common/media/Mp3Writer.h"
#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/project/ProjectWriter.h"
#include "pictavio/project/Slideshow.h"

namespace {

QImage drawPicture(int index, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor top[] = {QColor(20, 60, 140),  QColor(240, 150, 40),  QColor(30, 120, 60),
                                 QColor(120, 30, 110), QColor(200, 200, 220), QColor(10, 10, 30)};
    static const QColor bottom[] = {QColor(150, 210, 255), QColor(120, 30, 20), QColor(220, 240, 120),
                                    QColor(250, 180, 200), QColor(60, 60, 90),  QColor(60, 40, 140)};
    // Even indexes get a vertical gradient, odd ones a diagonal one; the six colour pairs repeat
    // from the seventh picture.
    QLinearGradient sky(0, 0, index % 2 ? w : 0, h);
    sky.setColorAt(0, top[index % 6]);
    sky.setColorAt(1, bottom[index % 6]);
    p.fillRect(image.rect(), sky);

    // Shapes scale with the shorter side, so portrait and landscape pictures look alike.
    const int unit = qMin(w, h);
    QRadialGradient sun(w * 0.7, h * 0.3, unit * 0.2);
    sun.setColorAt(0, QColor(255, 255, 200));
    sun.setColorAt(1, QColor(255, 200, 60, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.7, h * 0.3), unit * 0.2, unit * 0.2);

    p.setBrush(QColor(40, 40, 40, 160));
    QPolygonF hills;
    hills << QPointF(0, h) << QPointF(w * 0.25, h * 0.55) << QPointF(w * 0.5, h * 0.8)
          << QPointF(w * 0.8, h * 0.5) << QPointF(w, h * 0.75) << QPointF(w, h);
    p.drawPolygon(hills);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), qMax(2, unit / 100)));
    // Five outlined frames, each shifted by 3% of the shorter side.
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(w * 0.05 + i * unit * 0.03, h * 0.05 + i * unit * 0.03, unit * 0.2, unit * 0.12));

    QFont font(QStringLiteral("DejaVu Sans"));
    // E.g. 1600x1200 gives min(133, 114) = 114 px and 400x300 gives min(33, 28) = 28 px; the size
    // never drops below 12.
    font.setPixelSize(qMax(12, qMin(unit / 9, w / 14)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // Text such as "Photo 1  1600x1200" sits a tenth of the shorter side above the bottom edge.
    p.drawText(image.rect().adjusted(0, 0, 0, -unit / 10), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("Photo %1  %2x%3").arg(index + 1).arg(w).arg(h));
    return image;
}

double toneAt(double t)
{
    // A little tune: one note every half second, soft attack and release.
    static const double notes[] = {261.63, 329.63, 392.00, 523.25, 392.00, 329.63, 293.66, 349.23};
    // n picks the half-second slot, cycling through the eight notes every 4 s; local is the time
    // inside the current note.
    const int n = int(t * 2) % 8;
    const double local = std::fmod(t, 0.5);
    // The envelope rises over the first 25 ms and falls over the last 0.1 s; e.g. at local 0.01 it
    // is 0.4.
    const double envelope = std::min(1.0, local * 40) * std::min(1.0, (0.5 - local) * 10);
    // The octave overtone at 0.3 and the 0.25 scale keep the peak at 0.325, well inside [-1, 1].
    return 0.25 * envelope *
           (std::sin(2 * M_PI * notes[n] * t) + 0.3 * std::sin(2 * M_PI * notes[n] * 2 * t));
}

QString writeWav(const QString &path, double seconds, QString *error)
{
    const int rate = 44100;
    // 20 s gives 882000 stereo frames of 4 bytes each.
    const quint32 frames = quint32(seconds * rate);
    QByteArray data;
    data.reserve(44 + frames * 4);
    auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            data.append(char((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&](quint16 v) {
        data.append(char(v & 0xff));
        data.append(char(v >> 8));
    };
    // A 44-byte PCM WAV header, little-endian: the RIFF size is 36 plus the data size, followed by
    // a 16-byte fmt chunk with format 1, two channels, a byte rate of rate*4, block align 4 and 16
    // bits per sample.
    data.append("RIFF");
    put32(36 + frames * 4);
    data.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(rate);
    put32(rate * 4);
    put16(4);
    put16(16);
    data.append("data");
    put32(frames * 4);
    for (quint32 i = 0; i < frames; ++i) {
        const qint16 v = qint16(32767 * toneAt(double(i) / rate));
        put16(quint16(v));
        put16(quint16(v));
    }
    QFile file(path);
    // Both a failed open and a short write report the file's error and return an empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return QString();
    }
    return path;
}

/** MP3 through FFmpeg's encoder; empty (with @p error) when that fails. */
QString writeMp3(const QString &path, double seconds, QString *error)
{
    media::Mp3Request request;
    request.sampleRate = 44100;
    request.samples = int64_t(seconds * request.sampleRate);
    request.formats = {AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP};
    // first is the index of the frame's first sample, so the tone continues across frames;
    // frame->format decides between 16-bit and float samples.
    const auto fill = [&](AVFrame *frame, int64_t first) {
        for (int i = 0; i < frame->nb_samples; ++i) {
            const double v = toneAt(double(first + i) / request.sampleRate);
            for (int ch = 0; ch < 2; ++ch) {
                if (frame->format == AV_SAMPLE_FMT_S16P)
                    reinterpret_cast<int16_t *>(frame->data[ch])[i] = int16_t(32767 * v);
                else
                    reinterpret_cast<float *>(frame->data[ch])[i] = float(v);
            }
        }
    };
    return media::writeStereoMp3(path, request, fill, error) ? path : QString();
}

} // namespace

namespace SampleShow {

// Tries MP3 first; its error is dropped, and only a WAV failure reaches error. Returns the path
// with the extension that was actually written.
QString writeTune(const QString &pathWithoutExtension, double seconds, QString *error)
{
    QString mp3Error;
    const QString mp3 = writeMp3(pathWithoutExtension + QStringLiteral(".mp3"), seconds, &mp3Error);
    if (!mp3.isEmpty())
        return mp3;
    return writeWav(pathWithoutExtension + QStringLiteral(".wav"), seconds, error);
}

QString write(const QString &folder, QString *error)
{
    QDir dir(folder);
    // mkpath creates the folder and any missing parents; an existing folder passes.
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("Cannot create the folder \"%1\".").arg(folder);
        return QString();
    }
    struct Picture
    {
        const char *name;
        int w, h;
        const char *effect, *transition, *interval, *caption;
    };
    // Mixed sizes (one portrait, one large), mixed effects and captions.
    const Picture pictures[] = {
        {"photo1.jpg", 1600, 1200, "118", "1", "2", "Welcome to Pictavio"},
        {"photo2.png", 800, 600, "61", "1", "2", ""},
        {"photo3.jpg", 600, 800, "84", "1", "2", "A portrait"},
        {"photo4.bmp", 1024, 768, "129", "1", "2", ""},
        {"photo5.png", 400, 300, "0", "0", "2", "A small one"},
        {"photo6.jpg", 1280, 720, "149", "2", "3", "The end"},
    };
    Slideshow show;
    int index = 0;
    for (const Picture &pic : pictures) {
        const QString path = dir.absoluteFilePath(QString::fromLatin1(pic.name));
        // With no format given, QImage picks it from the suffix; quality 90 matters only to
        // formats that use it.
        if (!drawPicture(index++, pic.w, pic.h).save(path, nullptr, 90)) {
            if (error)
                *error = QStringLiteral("Cannot write \"%1\".").arg(path);
            return QString();
        }
        // The caption fields are set even when empty, but only a non-empty caption is formatted
        // into the entry.
        global_font caption;
        caption.text = QString::fromUtf8(pic.caption);
        caption.size = 22;
        caption.color = 0xffffff;
        caption.shadowX = 2;
        caption.shadowY = 2;
        caption.shadowColor = 0;
        caption.flag = 0;
        show.pictures.append(PictureList::Entry{
            path, QStringLiteral("%1x%2x24b").arg(pic.w).arg(pic.h), QString::fromLatin1(pic.effect),
            QString::fromLatin1(pic.transition), QString::fromLatin1(pic.interval),
            caption.text.isEmpty() ? QString() : CaptionRecord::format(caption), QString(), QString()});
    }
    // The tune is written next to the pictures as music.mp3 or music.wav, and writeTune fills
    // error on failure.
    const QString tune = writeTune(dir.absoluteFilePath(QStringLiteral("music")), 20.0, error);
    if (tune.isEmpty())
        return QString();
    show.audio.append(AudioTrack::probe(tune));

    const QString project = dir.absoluteFilePath(QStringLiteral("sample.psp"));
    // An empty string from ProjectWriter means success.
    const QString writeError = ProjectWriter::write(show, project);
    if (!writeError.isEmpty()) {
        if (error)
            *error = writeError;
        return QString();
    }
    return project;
}

} // namespace SampleShow
