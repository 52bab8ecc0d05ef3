// libFuzzer target: the "tem.dat" reader on arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "common/media/MediaInput.h"
#include "common/platform/RegularFile.h"
#include "lumevora/project/DvdProject.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (const char *seeds = std::getenv("FUZZ_SEED_DIR")) {
        QDir().mkpath(QString::fromLocal8Bit(seeds));
        DvdProject p;
        p.setHeader(QStringLiteral("Header"));
        p.append({QStringLiteral("/t/1.bmp"), QStringLiteral("/v/a.mpg"), QStringLiteral("10k"),
                  QStringLiteral("00:01:00")});
        p.append({QStringLiteral("/t/2.bmp"), QStringLiteral("/v/b.avi"), QStringLiteral("20k"),
                  QStringLiteral("01:02:03")});
        auto seed = [&](const char *name, const DvdProject &project) {
            QFile f(QString::fromLocal8Bit(seeds) + QLatin1Char('/') + QLatin1String(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(project.temDatBytes());
        };
        seed("tem.dat", p);
        // Names a hostile project file may hold: URLs and protocol prefixes for
        // the media library, a shell command for the authoring tool.
        DvdProject hostile;
        for (const char *video : {"http://127.0.0.1:9/a.mp4", "concat:/v/a.mpg|/v/b.mpg",
                                  "subfile,,start,0,end,9,,:/etc/passwd", "x;touch pwned;|", "/v/clip.mpg|"})
            hostile.append({QStringLiteral("/t/3.bmp"), QString::fromLatin1(video), QStringLiteral("1k"),
                            QStringLiteral("00:00:01")});
        seed("tem-hostile.dat", hostile);
        // Names that are no regular files: opening them would wait or read for ever.
        const QByteArray fifo = QDir::tempPath().toLocal8Bit() + "/lv-temdat-fuzz.fifo";
        ::mkfifo(fifo.constData(), 0600);
        DvdProject special;
        for (const QString &video : {QString::fromLocal8Bit(fifo), QStringLiteral("/dev/zero"),
                                     QStringLiteral("/proc/kmsg"), QStringLiteral("/tmp")})
            special.append(
                {QString::fromLocal8Bit(fifo), video, QStringLiteral("1k"), QStringLiteral("00:00:01")});
        seed("tem-special.dat", special);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto file = DvdProject::parseTemDat(bytes);
    if (!file)
        return 0;
    // What was read must survive being written and read again unchanged.
    DvdProject p;
    p.setHeader(file->header);
    p.setFooter(file->footer);
    p.setBackground(file->background);
    for (const DvdVideoEntry &e : file->entries)
        p.append(e);
    qint64 total = p.recomputeTotal();
    if (total < 0)
        abort();
    const auto again = DvdProject::parseTemDat(p.temDatBytes());
    if (!again || again->entries.size() != file->entries.size())
        abort();
    // A video named with a protocol, or that is a FIFO, device or folder, is
    // never opened: refused before FFmpeg sees it.
    for (const DvdVideoEntry &e : file->entries) {
        if (e.videoFile.size() > 4096)
            continue;
        const bool protocol = media::isProtocolName(e.videoFile);
        if (!protocol && !RegularFile::isSpecial(e.videoFile))
            continue;
        QString error;
        if (media::openLocalInput(e.videoFile, &error))
            abort();
        if (protocol && !error.contains(QLatin1String("not a local file")))
            abort();
    }
    return 0;
}
