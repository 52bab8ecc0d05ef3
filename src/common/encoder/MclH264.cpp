#include "common/encoder/MclH264.h"

#include <algorithm>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

namespace mcl::h264 {
namespace {

constexpr int NalSlice = 1;
constexpr int NalIdr = 5;
constexpr int NalSps = 7;
constexpr int NalPps = 8;

/** NAL units of Annex B data: payload start and size, start codes removed. */
template <typename Visit> void forEachNal(const uint8_t *data, int size, Visit visit)
{
    int i = 0;
    int start = -1;
    while (i + 2 < size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start >= 0) {
                int end = i;
                while (end > start && data[end - 1] == 0)
                    --end; // the zero of a four-byte start code
                if (!visit(data + start, end - start))
                    return;
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start >= 0 && start < size)
        visit(data + start, size - start);
}

/** Reads bits of a NAL unit, skipping its emulation prevention bytes. */
class BitReader
{
public:
    BitReader(const uint8_t *data, int size)
    {
        m_bytes.reserve(size_t(size));
        int zeros = 0;
        for (int i = 0; i < size; ++i) {
            if (zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            m_bytes.push_back(data[i]);
        }
    }
    bool ok() const { return !m_overrun; }
    int bit()
    {
        if (m_pos >= m_bytes.size() * 8) {
            m_overrun = true;
            return 0;
        }
        const int b = (m_bytes[m_pos / 8] >> (7 - m_pos % 8)) & 1;
        ++m_pos;
        return b;
    }
    int bits(int n)
    {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | bit();
        return v;
    }
    int ue()
    {
        int zeros = 0;
        while (bit() == 0 && ok())
            if (++zeros > 31) {
                m_overrun = true;
                return 0;
            }
        if (zeros == 0)
            return 0;
        return int((1u << zeros) - 1 + unsigned(bits(zeros)));
    }
    int se()
    {
        const int k = ue();
        return k & 1 ? (k + 1) / 2 : -(k / 2);
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
    bool m_overrun = false;
};

/** Writes the bits of a NAL unit; bytes() adds the emulation prevention. */
class BitWriter
{
public:
    void bit(int b)
    {
        if (m_fill == 0)
            m_rbsp.push_back(0);
        if (b)
            m_rbsp.back() |= uint8_t(0x80 >> m_fill);
        m_fill = (m_fill + 1) % 8;
    }
    void bits(int n, unsigned value)
    {
        for (int i = n - 1; i >= 0; --i)
            bit(int((value >> i) & 1));
    }
    void ue(unsigned value)
    {
        const unsigned v = value + 1;
        int length = 0;
        while ((v >> length) > 1)
            ++length;
        bits(length, 0);
        bits(length + 1, v);
    }
    void se(int value) { ue(value > 0 ? unsigned(2 * value - 1) : unsigned(-2 * value)); }
    /** rbsp_trailing_bits */
    void trailing()
    {
        bit(1);
        while (m_fill != 0)
            bit(0);
    }
    /** The NAL unit with its header byte and emulation prevention. */
    std::vector<uint8_t> nal(uint8_t header) const
    {
        std::vector<uint8_t> out{header};
        int zeros = 0;
        for (const uint8_t byte : m_rbsp) {
            if (zeros >= 2 && byte <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(byte);
            zeros = byte == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    std::vector<uint8_t> m_rbsp;
    int m_fill = 0;
};

bool hasChromaFields(int profile)
{
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
        return true;
    default:
        return false;
    }
}

void skipScalingList(BitReader &r, int size)
{
    int last = 8;
    int next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0)
            next = (last + r.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

} // namespace

const AVCodec *findEncoder()
{
    return avcodec_find_encoder_by_name("libx264");
}

void configure(AVCodecContext *c, AVDictionary **options)
{
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // The frames are converted with the BT.601 matrix; say so, since players
    // take HD pictures for BT.709 unless told.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    // Each frame thread holds whole pictures of its own: one per core is
    // enough (the encoder's own choice is half as many again), and the frames
    // it would buffer ahead to feed them are not kept, which leaves the stream
    // as it is. At 1080p that is about 50 MB less.
    c->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    av_dict_set(options, "x264-params", "sync-lookahead=0", 0);
    av_dict_set(options, "preset", Preset, 0);
    av_dict_set(options, "crf", std::to_string(RateFactor).c_str(), 0);
}

bool RepeatWriter::setUp(const uint8_t *extradata, int size)
{
    m_usable = false;
    bool haveSps = false;
    int x264Pps = -1;
    if (!extradata || size < 4 || extradata[0] != 0 || extradata[1] != 0)
        return false; // not Annex B
    bool bad = false;
    forEachNal(extradata, size, [&](const uint8_t *nal, int length) {
        if (length < 2)
            return true;
        const int type = nal[0] & 0x1f;
        BitReader r(nal + 1, length - 1);
        if (type == NalSps && !haveSps) {
            const int profile = r.bits(8);
            r.bits(16); // constraint flags, level
            m_spsId = r.ue();
            if (hasChromaFields(profile)) {
                const int chroma = r.ue();
                if (chroma == 3)
                    bad = bad || r.bit() != 0; // separate colour planes
                r.ue();
                r.ue();
                r.bit();
                if (r.bit()) {
                    for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i)
                        if (r.bit())
                            skipScalingList(r, i < 6 ? 16 : 64);
                }
            }
            m_log2MaxFrameNum = r.ue() + 4;
            m_pocType = r.ue();
            if (m_pocType == 0)
                m_log2MaxPocLsb = r.ue() + 4;
            else if (m_pocType != 2)
                bad = true;
            r.ue(); // max_num_ref_frames
            r.bit();
            const int widthMbs = r.ue() + 1;
            const int heightMaps = r.ue() + 1;
            const int frameMbsOnly = r.bit();
            bad = bad || !frameMbsOnly || !r.ok() || m_log2MaxFrameNum < 4 || m_log2MaxFrameNum > 16 ||
                  m_log2MaxPocLsb < 4 || m_log2MaxPocLsb > 16 || widthMbs < 1 || widthMbs > 1024 ||
                  heightMaps < 1 || heightMaps > 1024;
            m_macroblocks = widthMbs * heightMaps;
            haveSps = true;
        } else if (type == NalPps && x264Pps < 0) {
            x264Pps = r.ue();
            bad = bad || !r.ok();
        }
        return true;
    });
    if (bad || !haveSps || x264Pps < 0 || m_macroblocks <= 0)
        return false;
    m_ppsId = (x264Pps + 1) % 256;

    BitWriter w;
    w.ue(unsigned(m_ppsId));
    w.ue(unsigned(m_spsId));
    w.bit(0); // CAVLC
    w.bit(0); // bottom_field_pic_order_in_frame_present_flag
    w.ue(0);  // one slice group
    w.ue(0);  // one reference in list 0
    w.ue(0);  // one in list 1
    w.bit(0); // weighted_pred_flag
    w.bits(2, 0);
    w.se(0);  // pic_init_qp_minus26
    w.se(0);  // pic_init_qs_minus26
    w.se(0);  // chroma_qp_index_offset
    w.bit(1); // deblocking_filter_control_present_flag
    w.bit(0); // constrained_intra_pred_flag
    w.bit(0); // redundant_pic_cnt_present_flag
    w.trailing();
    m_pps = w.nal(uint8_t(0x60 | NalPps));
    m_usable = true;
    return true;
}

std::vector<uint8_t> RepeatWriter::headers(const uint8_t *extradata, int size) const
{
    std::vector<uint8_t> out(extradata, extradata + size);
    if (!m_usable)
        return out;
    const uint8_t startCode[] = {0, 0, 0, 1};
    out.insert(out.end(), std::begin(startCode), std::end(startCode));
    out.insert(out.end(), m_pps.begin(), m_pps.end());
    return out;
}

void RepeatWriter::encoderStarted()
{
    m_haveLast = false;
    m_lastPts = 0;
    m_last = SliceInfo();
    m_lastRefFrameNum = 0;
    m_repeats = 0;
}

bool RepeatWriter::parseSlice(const uint8_t *nal, int size, SliceInfo *info) const
{
    if (size < 2)
        return false;
    const int type = nal[0] & 0x1f;
    info->refIdc = (nal[0] >> 5) & 3;
    BitReader r(nal + 1, std::min(size - 1, 64));
    r.ue(); // first_mb_in_slice
    r.ue(); // slice_type
    r.ue(); // pic_parameter_set_id
    info->frameNum = r.bits(m_log2MaxFrameNum);
    if (type == NalIdr)
        r.ue(); // idr_pic_id
    info->pocLsb = m_pocType == 0 ? r.bits(m_log2MaxPocLsb) : 0;
    return r.ok();
}

void RepeatWriter::notePacket(const AVPacket *packet)
{
    if (!m_usable || !packet || !packet->data)
        return;
    forEachNal(packet->data, packet->size, [&](const uint8_t *nal, int length) {
        if (length < 1)
            return true;
        const int type = nal[0] & 0x1f;
        if (type != NalSlice && type != NalIdr)
            return true;
        SliceInfo info;
        if (!parseSlice(nal, length, &info)) {
            m_usable = false;
            return false;
        }
        if (info.refIdc != 0)
            m_lastRefFrameNum = info.frameNum;
        if (!m_haveLast || packet->pts > m_lastPts) {
            m_haveLast = true;
            m_lastPts = packet->pts;
            m_last = info;
        }
        return false; // the first slice tells the picture's numbers
    });
}

bool RepeatWriter::canRepeat() const
{
    return m_usable && (m_repeats > 0 || (m_haveLast && m_last.refIdc != 0));
}

std::vector<uint8_t> RepeatWriter::nextRepeat()
{
    const int maxFrameNum = 1 << m_log2MaxFrameNum;
    const bool first = m_repeats == 0;
    if (first) {
        m_frameNum = (m_lastRefFrameNum + 1) % maxFrameNum;
        m_pocLsb = m_last.pocLsb;
    } else {
        m_frameNum = (m_frameNum + 1) % maxFrameNum;
    }
    // Two picture order steps per frame, as the encoder counts.
    m_pocLsb = (m_pocLsb + 2) % (1 << m_log2MaxPocLsb);

    BitWriter w;
    w.ue(0); // first_mb_in_slice
    w.ue(5); // P, every slice of the picture
    w.ue(unsigned(m_ppsId));
    w.bits(m_log2MaxFrameNum, unsigned(m_frameNum));
    if (m_pocType == 0)
        w.bits(m_log2MaxPocLsb, unsigned(m_pocLsb));
    w.bit(0); // num_ref_idx_active_override_flag
    if (first) {
        // The still may not be the reference decoded last: name it.
        const int stillPicNum =
            m_last.frameNum > m_frameNum ? m_last.frameNum - maxFrameNum : m_last.frameNum;
        w.bit(1);
        w.ue(0); // subtract from the current picture number
        w.ue(unsigned(m_frameNum - stillPicNum - 1));
        w.ue(3);
    } else {
        w.bit(0); // the previous repeat is the reference decoded last
    }
    w.bit(0);                      // adaptive_ref_pic_marking_mode_flag: sliding window
    w.se(0);                       // slice_qp_delta
    w.ue(1);                       // no deblocking: nothing changes
    w.ue(unsigned(m_macroblocks)); // mb_skip_run: the whole picture
    w.trailing();
    ++m_repeats;

    std::vector<uint8_t> out{0, 0, 0, 1};
    const std::vector<uint8_t> nal = w.nal(uint8_t(0x40 | NalSlice)); // a reference picture
    out.insert(out.end(), nal.begin(), nal.end());
    return out;
}

} // namespace mcl::h264
