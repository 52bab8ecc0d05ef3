/*
 * Tracks the current run of identical frames. begin stores the first frame and its output index,
 * extend counts each later frame that continuedBy confirms, and clear drops the picture so that
 * the next frame starts a run.
 */
#include "common/encoder/HeldRun.h"

#include <cstring>

namespace mcl {

bool sameImage(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    if (a.constBits() == b.constBits())
        return true;
    // Compares the whole pixel buffer byte by byte. The shared-pointer check above skips this when
    // both images share their pixels.
    return std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

bool HeldRun::continuedBy(const QImage &frame) const
{
    return m_length > 0 && sameImage(frame, m_picture);
}

void HeldRun::begin(const QImage &frame, int64_t pts)
{
    m_picture = frame;
    m_start = pts;
    m_length = 1;
}

void HeldRun::clear()
{
    m_picture = QImage();
    m_length = 0;
}

} // namespace mcl
