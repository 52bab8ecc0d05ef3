#pragma once

#include <algorithm>
#include <cstdint>

#include <QByteArray>
#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

/** What the MPEG video headers of a file say about how it was encoded. */
struct Mpeg2Headers
{
    bool opened = false;
    int pictures = 0;
    int bPictures = 0;
    int longestBRun = 0;          ///< most B pictures in a row (stream order)
    int longestGop = 0;           ///< most pictures after one GOP header
    int openGops = 0;             ///< GOP headers without closed_gop
    int codingExtensions = 0;     ///< picture coding extensions (MPEG-2 only)
    int intraVlc = 0;             ///< of those, with intra_vlc_format set
    int nonLinearQuant = 0;       ///< of those, with q_scale_type set
    int vbvBufferSize = 0;        ///< of the first sequence header, in 16 kbit units
    int frameRateCode = 0;        ///< of the first sequence header (1: 24000/1001, 3: 25, 4: 30000/1001)
    int progressiveSequence = -1; ///< of the first sequence extension; -1 without one
    int topFieldFirst = 0;        ///< coding extensions with top_field_first set
    int repeatFirstField = 0;     ///< ... with repeat_first_field set
    int progressiveFrames = 0;    ///< ... with progressive_frame set
    int alternateScan = 0;        ///< ... with alternate_scan set
};

namespace mpeg2headers_detail {

class Bits
{
public:
    Bits(const QByteArray &data, qsizetype at) : m_data(data), m_bit(int64_t(at) * 8) {}
    unsigned read(int count)
    {
        unsigned value = 0;
        for (int i = 0; i < count; ++i, ++m_bit) {
            const qsizetype byte = qsizetype(m_bit / 8);
            const int bit = byte < m_data.size() ? (uint8_t(m_data[byte]) >> (7 - m_bit % 8)) & 1 : 0;
            value = (value << 1) | unsigned(bit);
        }
        return value;
    }

private:
    const QByteArray &m_data;
    int64_t m_bit;
};

} // namespace mpeg2headers_detail

/** Reads the headers of the first video stream of @p fileName (local file). */
inline Mpeg2Headers readMpeg2Headers(const QString &fileName)
{
    Mpeg2Headers h;
    AVFormatContext *in = nullptr;
    const QByteArray path = fileName.toUtf8();
    if (avformat_open_input(&in, path.constData(), nullptr, nullptr) < 0)
        return h;
    QByteArray es;
    if (avformat_find_stream_info(in, nullptr) >= 0) {
        const int video = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket *packet = av_packet_alloc();
        while (video >= 0 && packet && av_read_frame(in, packet) >= 0) {
            if (packet->stream_index == video)
                es.append(reinterpret_cast<const char *>(packet->data), packet->size);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        h.opened = video >= 0;
    }
    avformat_close_input(&in);

    using mpeg2headers_detail::Bits;
    int bRun = 0;
    int inGop = 0;
    for (qsizetype i = 0; i + 4 < es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1)
            continue;
        const uint8_t code = uint8_t(es[i + 3]);
        Bits bits(es, i + 4);
        if (code == 0x00) { // picture header
            bits.read(10);  // temporal reference
            const unsigned type = bits.read(3);
            ++h.pictures;
            ++inGop;
            h.longestGop = std::max(h.longestGop, inGop);
            if (type == 3) {
                ++h.bPictures;
                h.longestBRun = std::max(h.longestBRun, ++bRun);
            } else {
                bRun = 0;
            }
        } else if (code == 0xB3 && h.vbvBufferSize == 0) { // sequence header
            bits.read(12 + 12 + 4);
            h.frameRateCode = int(bits.read(4));
            bits.read(18 + 1);
            h.vbvBufferSize = int(bits.read(10));
        } else if (code == 0xB5 && (uint8_t(es[i + 4]) >> 4) == 1 && h.progressiveSequence < 0) {
            bits.read(4 + 8); // id, profile and level
            h.progressiveSequence = int(bits.read(1));
        } else if (code == 0xB8) { // group of pictures
            bits.read(25);         // time code
            if (!bits.read(1))
                ++h.openGops;
            inGop = 0;
        } else if (code == 0xB5 && (uint8_t(es[i + 4]) >> 4) == 8) { // picture coding extension
            bits.read(4 + 16 + 2 + 2);                               // id, f codes, dc, structure
            ++h.codingExtensions;
            h.topFieldFirst += int(bits.read(1));
            bits.read(1 + 1); // frame prediction, concealment vectors
            h.nonLinearQuant += int(bits.read(1));
            h.intraVlc += int(bits.read(1));
            h.alternateScan += int(bits.read(1));
            h.repeatFirstField += int(bits.read(1));
            bits.read(1); // chroma 4:2:0 type
            h.progressiveFrames += int(bits.read(1));
        }
    }
    return h;
}
