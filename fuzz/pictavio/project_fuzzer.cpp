// libFuzzer target: ProjectReader on arbitrary file bytes.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Slideshow show;
    const ProjectReader::Result result =
        ProjectReader::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), show);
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
