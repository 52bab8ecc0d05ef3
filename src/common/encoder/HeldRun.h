#pragma once

#include <cstdint>

#include <QImage>

namespace mcl {

/** True when @p a and @p b are the same picture: size, format and pixels. */
bool sameImage(const QImage &a, const QImage &b);

/**
 * @brief The run of identical frames the output is in, the same for every
 * codec: a held still is encoded once and its later frames repeat it.
 *
 * A run of HeldFrom or more frames is a held still. Its first HeldFrom frames
 * are encoded; each later one shows the picture before it again. How a repeat
 * is written (and what else a codec does with a still) is the codec's part.
 */
class HeldRun
{
public:
    /**
     * Frames that make a run a held still, and the frames of it that are
     * encoded. Fewer must not count: a source that merely doubles frames would
     * cut GOPs short and restart the encoder. The pictures after a still's
     * first one refine it (about 2 dB), a few more gain nothing.
     */
    static constexpr int64_t HeldFrom = 3;

    /** True when @p frame continues the run: it shows the run's picture. */
    bool continuedBy(const QImage &frame) const;
    /** @p frame, at output frame @p pts, starts a new run. */
    void begin(const QImage &frame, int64_t pts);
    /** One more frame of the run's picture. */
    void extend() { ++m_length; }
    /** No run: the next frame starts one. */
    void clear();

    bool empty() const { return m_length == 0; }
    const QImage &picture() const { return m_picture; }
    int64_t start() const { return m_start; }
    int64_t length() const { return m_length; }
    /** The run is long enough to be a held still. */
    bool held() const { return m_length >= HeldFrom; }
    /** The run's frame @p index (0 for its first) repeats the one before it. */
    static bool repeats(int64_t index) { return index >= HeldFrom; }
    /** The run's latest frame repeats the one before it. */
    bool lastRepeats() const { return repeats(m_length - 1); }

private:
    QImage m_picture;
    int64_t m_start = 0;  ///< output frame of the run's first frame
    int64_t m_length = 0; ///< frames seen in the run
};

} // namespace mcl
