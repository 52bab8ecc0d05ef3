/*
 * Lists a media file's subtitle streams and decodes text subtitle streams into timed cues, with
 * helpers for ASS dialogue text and for DVD subtitle palettes and colour use. decodeTextSubtitles
 * opens the file, keeps one stream and decodes each packet with avcodec_decode_subtitle2. It
 * converts timestamps to milliseconds from the file's start and closes open-ended cues at the next
 * decoded subtitle's start. Cues with no positive length are dropped at the end. assDialogueText
 * reduces each ASS rect to plain text.
 */
#include "common/media/TextSubtitles.h"

#include <algorithm>

#include <QStringList>

#include "common/media/MediaError.h"
#include "common/media/MediaInput.h"

namespace media {

namespace {

bool isTextCodec(AVCodecID id)
{
    // Text-based codecs carry AV_CODEC_PROP_TEXT_SUB in their descriptor; an unknown id has no
    // descriptor and counts as not text.
    return avcodec_descriptor_get(id) && (avcodec_descriptor_get(id)->props & AV_CODEC_PROP_TEXT_SUB);
}

QString languageOf(const AVStream *stream)
{
    const AVDictionaryEntry *tag = av_dict_get(stream->metadata, "language", nullptr, 0);
    return tag ? QString::fromUtf8(tag->value) : QString();
}

struct SubtitleDeleter
{
    // avsubtitle_free releases the rects the decoder filled in but not the AVSubtitle itself,
    // which was allocated with new and is deleted here.
    void operator()(AVSubtitle *sub) const
    {
        avsubtitle_free(sub);
        delete sub;
    }
};

} // namespace

QString assDialogueText(const QString &line)
{
    // The text is everything after the eighth comma; it may hold commas itself.
    int at = 0;
    // For example, "1,0,Default,,0,0,0,,Hi, {\i1}you\Nthere" skips eight commas to "Hi,
    // {\i1}you\Nthere" and returns "Hi, you" and "there" on two lines; a line with fewer than
    // eight commas is used whole.
    for (int i = 0; i < 8 && at >= 0; ++i) {
        at = int(line.indexOf(QLatin1Char(','), at));
        if (at >= 0)
            ++at;
    }
    QString text = at >= 0 ? line.mid(at) : line;
    QString plain;
    plain.reserve(text.size());
    bool inTag = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inTag) {
            // Everything up to and including the closing brace is dropped; an unclosed brace drops
            // the rest of the line.
            inTag = c != QLatin1Char('}');
            continue;
        }
        if (c == QLatin1Char('{')) {
            inTag = true;
            continue;
        }
        // \N and \n become line breaks and \h becomes a space; any other backslash is kept as
        // text.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text.at(i + 1);
            if (n == QLatin1Char('N') || n == QLatin1Char('n')) {
                plain += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('h')) {
                plain += QLatin1Char(' ');
                ++i;
                continue;
            }
        }
        plain += c;
    }
    return plain.trimmed();
}

QList<QRgb> dvdSubtitlePalette(const QByteArray &header)
{
    // Uses the first line that starts with "palette:" after trimming; for example "palette:
    // ff0000, 00ff00, …" gives red, then green.
    for (const QByteArray &line : header.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("palette:"))
            continue;
        QList<QRgb> colours;
        for (const QByteArray &entry : trimmed.mid(8).split(',')) {
            bool ok = false;
            const QByteArray hex = entry.trimmed();
            const uint rgb = hex.toUInt(&ok, 16);
            // Each entry must be exactly six hex digits; one bad entry makes the whole palette
            // empty.
            if (!ok || hex.size() != 6)
                return {};
            colours << qRgb(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
        }
        // Exactly sixteen entries are required; any other count gives an empty palette.
        return colours.size() == 16 ? colours : QList<QRgb>();
    }
    return {};
}

// Returns a bit mask of the palette entries named by colour commands, where bit n set means entry
// n is used.
quint16 dvdSubpictureColours(const uint8_t *data, int size)
{
    // A unit: its size, where its control sequences start, then each sequence:
    // delay, where the next starts (itself for the last) and commands up to 0xFF.
    const auto word = [data](int at) { return int(data[at]) << 8 | data[at + 1]; };
    // The unit's first word must equal the size given, which also rejects a truncated buffer.
    if (!data || size < 4 || word(0) != size)
        return 0;
    quint16 used = 0;
    int sequence = word(2);
    // At most 64 sequences are walked, and only while a sequence header fits inside the data.
    for (int guard = 0; guard < 64 && sequence + 4 <= size; ++guard) {
        int at = sequence + 4;
        bool ended = false;
        while (at < size && !ended) {
            switch (data[at]) {
            case 0x00:
            case 0x01:
            case 0x02: // forced start, start, stop
                at += 1;
                break;
            case 0x03: // the four colours: two bytes of entry numbers
                if (at + 3 > size)
                    return used;
                // For example, the bytes 03 12 34 name entries 1, 2, 3 and 4, which sets the mask
                // bits 0x001E.
                for (const int nibble :
                     {data[at + 1] >> 4, data[at + 1] & 0x0F, data[at + 2] >> 4, data[at + 2] & 0x0F})
                    used |= quint16(1u << nibble);
                at += 3;
                break;
            case 0x04: // contrast
                at += 3;
                break;
            case 0x05: // display area
                at += 7;
                break;
            case 0x06: // where the pixel lines start
                at += 5;
                break;
            case 0x07: // colour changes inside the area: skipped by their own length
                if (at + 3 > size)
                    return used;
                at += 1 + word(at + 1);
                break;
            default: // 0xFF, the end of this sequence, or something unknown
                ended = true;
            }
        }
        // Sequences must move forward; the last one points at itself, which ends the walk.
        const int next = word(sequence + 2);
        if (next <= sequence)
            break;
        sequence = next;
    }
    return used;
}

SubtitleStream describeSubtitle(const AVStream *st)
{
    SubtitleStream s;
    s.index = st->index;
    s.codec = QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id));
    s.language = languageOf(st);
    s.text = isTextCodec(st->codecpar->codec_id);
    s.dvd = st->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE;
    return s;
}

std::vector<SubtitleStream> subtitleStreams(const QString &fileName)
{
    std::vector<SubtitleStream> streams;
    QString why;
    // The reason for a failure is dropped, so an unreadable file yields an empty list.
    const InputFormatPtr in = openLocalInput(fileName, &why);
    if (!in)
        return streams;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        if (in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            streams.push_back(describeSubtitle(in->streams[i]));
    }
    return streams;
}

bool decodeTextSubtitles(const QString &fileName, int streamIndex, std::vector<TextCue> *cues, QString *error)
{
    // cues must not be null; it is emptied first so a failure leaves no stale cues behind.
    cues->clear();
    InputFormatPtr in = openLocalInput(fileName, error);
    if (!in)
        return false;
    if (streamIndex < 0 || streamIndex >= int(in->nb_streams) ||
        !isTextCodec(in->streams[streamIndex]->codecpar->codec_id)) {
        if (error)
            *error = QStringLiteral("stream %1 holds no text subtitles").arg(streamIndex);
        return false;
    }
    AVStream *stream = in->streams[streamIndex];
    CodecContextPtr decoder = openDecoder(stream, 1, error);
    if (!decoder)
        return false;
    // Every other stream is discarded so the demuxer skips its packets.
    for (unsigned i = 0; i < in->nb_streams; ++i)
        if (int(i) != streamIndex)
            in->streams[i]->discard = AVDISCARD_ALL;

    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    const AVRational ms{1, 1000};
    // Times are made relative to the file's start: with a start_time of 1.4 s and a packet at 2.0
    // s, at is 600 ms.
    const int64_t start =
        in->start_time != AV_NOPTS_VALUE ? av_rescale_q(in->start_time, AV_TIME_BASE_Q, ms) : 0;
    bool lastOpen = false; // the last cue waits for the next one to end it
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        // Packets without a presentation time cannot be placed and are skipped.
        if (packet->stream_index != streamIndex || packet->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet.get());
            continue;
        }
        std::unique_ptr<AVSubtitle, SubtitleDeleter> sub(new AVSubtitle{});
        int got = 0;
        const int rc = avcodec_decode_subtitle2(decoder.get(), sub.get(), &got, packet.get());
        const int64_t at = av_rescale_q(packet->pts, stream->time_base, ms) - start;
        // The length comes from the packet's duration, else from the decoder's end_display_time,
        // else it is 0, which marks the cue as open.
        const int64_t length = packet->duration > 0 ? av_rescale_q(packet->duration, stream->time_base, ms)
                               : sub->end_display_time > 0 ? int64_t(sub->end_display_time)
                                                           : 0;
        av_packet_unref(packet.get());
        // Packets that fail to decode or give no subtitle neither make a cue nor end an open one.
        if (rc < 0 || !got)
            continue;
        QStringList lines;
        for (unsigned r = 0; r < sub->num_rects; ++r) {
            const AVSubtitleRect *rect = sub->rects[r];
            if (rect->type == SUBTITLE_ASS && rect->ass)
                lines << assDialogueText(QString::fromUtf8(rect->ass));
            else if (rect->type == SUBTITLE_TEXT && rect->text)
                lines << QString::fromUtf8(rect->text).trimmed();
        }
        lines.removeAll(QString());
        // An untimed cue ends where the next one starts.
        if (lastOpen)
            cues->back().endMs = at;
        lastOpen = false;
        // A decoded subtitle with no text still ends the previous open cue above before it is
        // skipped.
        if (lines.isEmpty())
            continue;
        TextCue cue;
        // start_display_time shifts the start within the packet; a negative result is clamped to
        // 0.
        cue.startMs = std::max<int64_t>(0, at + sub->start_display_time);
        // endMs is counted from at, not from the shifted start.
        cue.endMs = length > 0 ? at + length : 0;
        cue.text = lines.join(QLatin1Char('\n'));
        cues->push_back(cue);
        lastOpen = length <= 0;
    }
    // A last cue that never ended is shown for a few seconds.
    if (!cues->empty() && cues->back().endMs <= cues->back().startMs)
        cues->back().endMs = cues->back().startMs + 4000;
    // Drops every cue that still ends at or before its start, such as an open cue whose successor
    // began no later than it did.
    cues->erase(
        std::remove_if(cues->begin(), cues->end(), [](const TextCue &c) { return c.endMs <= c.startMs; }),
        cues->end());
    return true;
}

} // namespace media
