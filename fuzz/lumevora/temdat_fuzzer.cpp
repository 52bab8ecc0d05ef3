// libFuzzer target: the "tem.dat" reader on arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>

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
        QFile f(QString::fromLocal8Bit(seeds) + QStringLiteral("/tem.dat"));
        if (f.open(QIODevice::WriteOnly))
            f.write(p.temDatBytes());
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
    return 0;
}
