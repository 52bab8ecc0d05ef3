#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "common/media/MediaCodec.h"
#include "common/media/MediaOwners.h"

namespace media {

/**
 * @brief A read-only device that decodes a music file on demand into
 * interleaved 16-bit stereo samples at a chosen rate.
 *
 * Damaged packets are skipped (damagedPackets() counts them); a real
 * decoding error ends the samples early and leaves its text in errorText().
 */
class PcmDecoder : public QIODevice
{
public:
    explicit PcmDecoder(int rate) : m_rate(rate) {}

    /** Opens @p file (local files only); false with errorText() set. */
    bool openFile(const QString &file);

    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_eof && m_buffer.isEmpty(); }
    qint64 bytesAvailable() const override { return m_buffer.size() + QIODevice::bytesAvailable(); }

    QString errorText() const { return m_error; }
    int damagedPackets() const { return m_stats.damagedPackets; }

    /** The decoded samples of a whole file; empty when it cannot be decoded. */
    static QByteArray decodeAll(const QString &file, int rate);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void decodeMore();
    int convert(const AVFrame *frame);
    void stopWith(int code);

    int m_rate;
    InputFormatPtr m_format;
    CodecContextPtr m_codec;
    FramePtr m_frame;
    PacketPtr m_packet;
    SwrPtr m_swr;
    int m_stream = -1;
    bool m_eof = false;
    QByteArray m_buffer;
    DecodeStats m_stats;
    QString m_error;
};

} // namespace media
