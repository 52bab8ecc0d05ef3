// libFuzzer target: the playlist's m3u reader on arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "lumevora/player/plist.h"

namespace {

// Created once in LLVMFuzzerInitialize and never deleted, so the folder tree and each run's
// list.m3u stay on disk for the whole fuzzing process.
QTemporaryDir *s_dir = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_dir = new QTemporaryDir;
    // A small tree for relative lines to find.
    QDir(s_dir->path()).mkpath(QStringLiteral("sub/VIDEO_TS"));
    QDir(s_dir->path()).mkpath(QStringLiteral("clips/inner"));
    // Builds files for relative lines to resolve against. Only other.m3u gets content, the two
    // lines "clips" and "list.m3u", so a fuzzed list that names it also names a folder and the
    // fuzzed list itself. Every other file is written empty.
    for (const char *name :
         {"clips/a.avi", "clips/B.mpg", "clips/inner/c.mkv", "clips/.h.avi", "other.m3u"}) {
        QFile f(s_dir->filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(name) == "other.m3u" ? "clips\nlist.m3u\n" : "");
    }
    // A seed input is written only when FUZZ_SEED_DIR is set. It mixes CRLF endings, a backslash
    // drive path, folder names, nested list names and a parent-relative path.
    if (const char *seeds = std::getenv("FUZZ_SEED_DIR")) {
        const QString dir = QString::fromLocal8Bit(seeds);
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/seed0"));
        if (f.open(QIODevice::WriteOnly))
            f.write("#EXTM3U\r\nclip.mpg\r\nC:\\x.avi\r\nclips\r\nsub\r\nother.m3u\r\nlist.m3u\r\n../"
                    "x.avi\n\xEF\xBB\xBF");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each run overwrites the same list.m3u inside the tree, so its relative lines resolve against
    // the files made above. The inner scope closes the file before the playlist reads it.
    const QString file = s_dir->filePath(QStringLiteral("list.m3u"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    TPlaylist list;
    // Lines naming "/" or other big folders would make each run a disk walk.
    list.setFolderLimit(40);
    // The run aborts, and the fuzzer records a crash, whenever addPath's result is not the index
    // of the last entry. For an empty playlist that index is -1.
    const int last = list.addPath(file);
    if (last != list.count() - 1)
        std::abort();
    // Reads every entry once, from index 0 up to count() - 1.
    for (int i = 0; i < list.count(); ++i)
        (void)list.entry(i);
    return 0;
}
