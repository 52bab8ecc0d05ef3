// libFuzzer target: Restore of arbitrary archive bytes. Aborts when anything
// is written outside the target folder; memory and time are bounded by the
// fuzzer's -rss_limit_mb and -timeout.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include "lumevora/project/backup.h"

namespace {

QString workFolder()
{
    static const QString folder = [] {
        const QString f =
            QDir::tempPath() + QStringLiteral("/lv-restore-fuzz-%1/").arg(QCoreApplication::applicationPid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

void writeSeed(const QString &folder)
{
    // A small archive of our own making, with raw and compressed blocks and a second volume.
    QDir().mkpath(folder);
    const QString src = workFolder() + QStringLiteral("seed/");
    QDir().mkpath(src);
    QFile a(src + QStringLiteral("a.txt"));
    a.open(QIODevice::WriteOnly);
    a.write(QByteArray(40000, 'x'));
    a.close();
    QFile b(src + QStringLiteral("b.bin"));
    b.open(QIODevice::WriteOnly);
    for (int i = 0; i < 20000; ++i)
        b.putChar(char((i * 7919) >> 3));
    b.close();
    TBackupFile backup;
    backup.SaveFileID = true;
    backup.OnError = [](int, const QString &) {};
    backup.Backup({src + QStringLiteral("a.txt"), src + QStringLiteral("b.bin")},
                  folder + QStringLiteral("seed.lvp"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (const char *seeds = std::getenv("FUZZ_SEED_DIR"))
        writeSeed(QString::fromLocal8Bit(seeds) + QLatin1Char('/'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString work = workFolder();
    const QString archive = work + QStringLiteral("case.lvp");
    const QString box = work + QStringLiteral("box/");
    const QString target = box + QStringLiteral("inner/target");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    for (const bool fullPath : {false, true}) {
        TBackupFile backup;
        backup.RestoreFullPath = fullPath;
        int asked = 0;
        backup.OnNeedDisk = [&](int, const QString &) { return ++asked < 3; };
        backup.OnError = [](int, const QString &) {};
        // Every path about to be written must lie inside the target folder,
        // wherever it points (an absolute escape would not show in the box).
        backup.OnRestoreFile = [&](const QString &, const QString &path) {
            if (!QDir::cleanPath(path).startsWith(target + QLatin1Char('/'))) {
                fprintf(stderr, "target outside the folder: %s\n", qPrintable(path));
                abort();
            }
            return true;
        };
        backup.Restore(archive, target);
        QDirIterator it(box, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path != box + QStringLiteral("inner") && !path.startsWith(target)) {
                fprintf(stderr, "written outside the target folder: %s\n", qPrintable(path));
                abort();
            }
        }
        QDir(box).removeRecursively();
    }
    return 0;
}
