// libFuzzer target: ProjectReader on arbitrary file bytes.
#include <clocale>
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "common/encoder/Mcl.h"
#include "pictavio/pictures/CaptionRecord.h"
#include "pictavio/project/ProjectReader.h"
#include "pictavio/project/Slideshow.h"

// Audio lengths are not what is fuzzed here: answer without touching media files.
int MclGetFileInfo(const QString &, int, MclFileInfo *info, int, int)
{
    if (info)
        *info = MclFileInfo();
    return 0;
}

namespace {

// What a project says must not depend on the desktop's decimal comma.
bool sameReading(const QByteArray &bytes, const Slideshow &show, bool ok)
{
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return true; // no such locale here: nothing to compare
    Slideshow again;
    const bool okAgain = ProjectReader::parse(bytes, again).ok;
    std::setlocale(LC_NUMERIC, "C");
    if (okAgain != ok)
        return false;
    if (!ok)
        return true;
    const PictureList &a = show.pictures;
    const PictureList &b = again.pictures;
    if (!(a == b))
        return false;
    for (int i = 0; i < a.count(); ++i) {
        if (a.intervalSeconds(i) != b.intervalSeconds(i) ||
            a.transitionSeconds(i) != b.transitionSeconds(i) || a.effectNumber(i) != b.effectNumber(i) ||
            a.label(i) != b.label(i))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Slideshow show;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ProjectReader::Result result = ProjectReader::parse(bytes, show);
    if (!sameReading(bytes, show, result.ok))
        __builtin_trap();
    if (result.ok) {
        const PictureList &p = show.pictures;
        // Every per-picture list must stay aligned with the pictures.
        if (p.infos().size() != p.count() || p.effects().size() != p.count() ||
            p.transitions().size() != p.count() || p.intervals().size() != p.count() ||
            p.captions().size() != p.count() || p.motions().size() != p.count() ||
            p.clips().size() != p.count())
            __builtin_trap();
        for (int i = 0; i < p.count(); ++i)
            (void)p.label(i);
    }
    return 0;
}
