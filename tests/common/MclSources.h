#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QStringList>

#include "common/encoder/Mcl.h"

/** One frame a test's video source hands to the encoder library. */
struct SourceFrame
{
    QImage image;
    double rate = 0.0; ///< 0: leave the source rate alone
};

/** Hands @p frames to the conversion, one a call with its rate, then ends
 *  the source. @p frames must outlive the conversion. */
inline void assignFrames(MclHandle handle, const std::vector<SourceFrame> &frames)
{
    MclAssignVideoSource(handle, [&frames, next = size_t(0)](MclSource *source, intptr_t) mutable {
        if (next >= frames.size()) {
            MclSrcFinished(source);
            return;
        }
        MclSrcSetDIB(source, frames[next].image);
        if (frames[next].rate > 0)
            MclSrcSetFrameRate(source, frames[next].rate);
        ++next;
    });
}

/** Gives the conversion @p files as its sound, in order, through a library
 *  list as the slideshow does; the caller frees the list with MclListFree
 *  once the conversion has ended. */
inline MclListHandle assignAudioFiles(MclHandle handle, const QStringList &files)
{
    MclListHandle list = MclListCreate();
    for (const QString &file : files)
        MclListAdd(list, file, MclListAudio, 0, 0);
    MclAssignAudioSource(handle, [list](MclSource *source, int index) {
        char name[264];
        if (MclListGetName(list, index, name, sizeof name))
            MclSrcSetFile(source, QString::fromUtf8(name));
        else
            MclSrcFinished(source);
    });
    return list;
}
