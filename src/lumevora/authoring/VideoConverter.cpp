#include "lumevora/authoring/VideoConverter.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <cstring>

#include <QElapsedTimer>
#include <QFile>

#include "common/media/DvdVideo.h"
#include "common/platform/TimeText.h"
#include "common/media/MediaCodec.h"
#include "common/media/TextSubtitles.h"
#include "common/platform/Job.h"
#include "common/media/MediaError.h"
#include "common/media/MediaInput.h"
#include "common/media/MediaOwners.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

namespace {

constexpr int SampleRate = media::dvd::SampleRate;

using media::check;
using media::need;

/** One run through the input: the only one, or one of the two of Best. */
enum class Pass {
    Probe, ///< the first pictures only, as I and P pictures, to see how well they predict; nothing is written
    Only,
    First, ///< pictures only, encoded to measure them; nothing is written
    Second ///< encodes with what the first pass measured
};

/** Pictures the probe encodes: one I picture and four P pictures. */
constexpr int ProbePictures = 5;

/** How the source's frames hold their moments. */
enum class Fields {
    Progressive, ///< one moment per frame
    TopFirst,    ///< two fields per frame, the top one shown first
    BottomFirst
};

Fields fieldsOf(AVFieldOrder order)
{
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_BT: // bottom coded first, top shown first
        return Fields::TopFirst;
    case AV_FIELD_BB:
    case AV_FIELD_TB:
        return Fields::BottomFirst;
    default:
        return Fields::Progressive;
    }
}

/**
 * How the video stream of @p input holds its moments: what its stream
 * information says, else what its first picture's flags say (some containers
 * leave the stream's field order unknown). Progressive when neither tells.
 */
Fields detectFields(const QString &input)
{
    QString why;
    media::InputFormatPtr in = media::openLocalInput(input, &why);
    if (!in)
        return Fields::Progressive;
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return Fields::Progressive;
    const AVStream *stream = in->streams[index];
    if (stream->codecpar->field_order != AV_FIELD_UNKNOWN)
        return fieldsOf(stream->codecpar->field_order);
    media::CodecContextPtr decoder = media::openDecoder(stream, 1, &why);
    if (!decoder)
        return Fields::Progressive;
    Fields fields = Fields::Progressive;
    media::decodeStream(in.get(), index, decoder.get(), [&fields](AVFrame *frame) {
        if (frame->interlaced_frame)
            fields = frame->top_field_first ? Fields::TopFirst : Fields::BottomFirst;
        return 1; // the first picture tells
    });
    return fields;
}

/** One sound stream of the title: an input stream converted to AC-3, or silence. */
struct Sound
{
    int input = -1;   ///< the input stream; -1: silence
    int channels = 2; ///< the disc's channels: 1, 2 or 6
    media::CodecContextPtr decoder;
    media::CodecContextPtr encoder;
    AVStream *stream = nullptr; ///< owned by the output
    media::SwrPtr swr;
    media::AudioFifoPtr fifo;
    int swrFormat = -1;
    int swrRate = 0;
    int swrChannels = 0;
    bool started = false;
    int64_t dropSamples = 0;
    int64_t samplesOut = 0;
};

/** Film's rate, which NTSC shows by repeating fields. */
constexpr AVRational FilmRate{24000, 1001};

/** The group of four film pictures (ten fields) picture @p n belongs to, counting down below 0 too. */
int64_t filmGroup(int64_t n)
{
    return n >= 0 ? n / 4 : -((-n + 3) / 4);
}

/** Fields shown before film picture @p n under 3:2 pulldown (3, 2, 3, 2, ... fields a picture). */
int64_t pulldownFields(int64_t n)
{
    static const int before[4] = {0, 3, 5, 8};
    return filmGroup(n) * 10 + before[n - filmGroup(n) * 4];
}

/**
 * Marks the film pictures of @p packet for 3:2 pulldown: the sequence is shown
 * at the NTSC rate as interlaced video, and each progressive picture says which
 * field comes first and whether the first is shown again, following its place
 * @p n in the film. (The encoder writes a progressive sequence at the film rate.)
 */
void markPulldown(AVPacket *packet, int64_t n)
{
    uint8_t *d = packet->data;
    const int size = packet->size;
    const int phase = int(n - filmGroup(n) * 4);
    const bool topFirst = phase == 0 || phase == 3;
    const bool repeat = phase == 0 || phase == 2;
    for (int i = 0; i + 8 < size; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        const uint8_t code = d[i + 3];
        if (code == 0xB3) {
            d[i + 7] = uint8_t((d[i + 7] & 0xF0) | 4); // frame rate 30000/1001
        } else if (code == 0xB5 && (d[i + 4] >> 4) == 1) {
            d[i + 5] &= uint8_t(~0x08); // not a progressive sequence: fields may repeat
        } else if (code == 0xB5 && (d[i + 4] >> 4) == 8) {
            uint8_t flags = d[i + 7] & uint8_t(~(0x80 | 0x02));
            if (topFirst)
                flags |= 0x80;
            if (repeat)
                flags |= 0x02;
            d[i + 7] = flags;
            d[i + 8] |= 0x80; // progressive frame
        }
    }
}

class Conversion
{
public:
    Conversion(const QString &input, const QString &output, const VideoConverter::Settings &settings,
               const CancelToken &cancel, const VideoConverter::Progress &progress, Fields fields,
               Pass pass = Pass::Only, const QByteArray &passLog = QByteArray(), bool bPictures = true)
        : m_inputName(input), m_outputName(output), m_settings(settings), m_cancel(cancel),
          m_progress(progress), m_pass(pass), m_passLog(passLog), m_bPictures(bPictures), m_fields(fields)
    {
    }

    /** The first pass's measurements, for the second. */
    QByteArray passLog() const { return m_passLog; }

    void run()
    {
        openInput();
        openOutput();
        m_packet.reset(need(av_packet_alloc(), "out of memory"));
        m_decoded.reset(need(av_frame_alloc(), "out of memory"));
        m_clock.start();
        while (m_pass != Pass::Probe || m_framesOut < ProbePictures) {
            if (m_cancel.isCancelled())
                throw media::Failure{QStringLiteral("Cancelled")};
            const int rc = av_read_frame(m_in.get(), m_packet.get());
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0) { // a damaged tail ends the input like its end would
                m_readError = rc;
                break;
            }
            if (m_packet->stream_index == m_videoIndex && m_settings.copyPicture)
                copyVideo(m_packet.get());
            else if (m_packet->stream_index == m_videoIndex)
                decodeVideo(m_packet.get());
            else if (Sound *sound = soundOf(m_packet->stream_index))
                decodeAudio(*sound, m_packet.get());
            else if (AVStream *carried = carriedOf(m_packet->stream_index))
                copySubpicture(carried, m_packet.get());
            av_packet_unref(m_packet.get());
        }
        if (m_pass == Pass::Probe) {
            if (m_videoEnc)
                encodeVideo(nullptr);
            return;
        }
        if (m_videoDec)
            decodeVideo(nullptr);
        for (Sound &sound : m_sounds) {
            if (sound.decoder)
                decodeAudio(sound, nullptr);
            flushAudio(sound);
        }
        if (m_videoEnc)
            encodeVideo(nullptr);
        for (Sound &sound : m_sounds)
            encodeAudio(sound, nullptr);
        if (m_framesOut == 0)
            throw media::Failure{QStringLiteral("no picture could be decoded")};
        check(av_write_trailer(m_out.get()), "cannot finish the output");
        check(avio_closep(&m_out->pb), "cannot close the output");
        report(true);
    }

    VideoConverter::Report outcome() const
    {
        VideoConverter::Report r;
        r.totalUs = m_totalUs;
        // Copied pictures may be shown for more than one frame time (repeated
        // fields): their own time stamps say where they end.
        r.contentEndUs = m_settings.copyPicture ? m_copiedEndUs
                         : m_framesOut > 0      ? av_rescale_q(m_framesOut, av_inv_q(m_rate), AV_TIME_BASE_Q)
                                                : 0;
        r.damagedPackets = m_stats.damagedPackets;
        r.subtitlePalette = m_carriedPalette;
        r.subtitleColours = m_carriedColours;
        if (m_readError < 0)
            r.readError = media::errorText(m_readError);
        return r;
    }

private:
    bool interlaced() const { return m_fields != Fields::Progressive; }

    /** Pictures of a film GOP: 12 film pictures show as 30 fields, within the disc's 36. */
    static constexpr int PulldownGop = 12;

    bool isFilm() const
    {
        const AVStream *st = m_in->streams[m_videoIndex];
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        return rate.num > 0 && rate.den > 0 && std::abs(av_q2d(rate) - av_q2d(FilmRate)) < 0.01;
    }

    /** The pass writes the title (the others only measure). */
    bool writes() const { return m_pass == Pass::Only || m_pass == Pass::Second; }

    void openInput()
    {
        QString why;
        m_in = media::openLocalInput(m_inputName, &why);
        if (!m_in)
            throw media::Failure{why};
        m_videoIndex = av_find_best_stream(m_in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_videoIndex < 0)
            throw media::Failure{QStringLiteral("no video stream")};
        if (!m_settings.copyPicture)
            m_videoDec = openDecoder(m_in->streams[m_videoIndex]);
        m_rotation = VideoConverter::streamRotation(m_in->streams[m_videoIndex]);
        // Turning a picture mixes its lines: a turned interlaced video is coded as whole pictures.
        if (m_rotation != 0)
            m_fields = Fields::Progressive;
        m_totalUs = m_in->duration > 0 ? m_in->duration : 0;
        const AVStream *vs = m_in->streams[m_videoIndex];
        m_videoStart = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;

        // Every sound stream in the file's order, up to the disc's limit, or
        // the title set's layout: one slot per disc stream, null for silence.
        std::vector<const AVStream *> all;
        for (unsigned i = 0; i < m_in->nb_streams; ++i)
            if (m_in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                all.push_back(m_in->streams[i]);
        std::vector<const AVStream *> sounds;
        if (m_settings.sounds.empty()) {
            for (size_t i = 0; i < all.size() && int(i) < media::dvd::MaxSoundStreams; ++i) {
                sounds.push_back(all[i]);
                m_soundChannels.push_back(media::dvd::discChannels(all[i]->codecpar->ch_layout.nb_channels));
            }
        } else {
            for (const VideoConverter::SoundSlot &slot : m_settings.sounds) {
                sounds.push_back(slot.source >= 0 && slot.source < int(all.size()) ? all[size_t(slot.source)]
                                                                                   : nullptr);
                m_soundChannels.push_back(slot.channels);
            }
        }

        // The title starts with its earliest stream: sound before the first
        // picture is kept and the first picture stands until it is due. A
        // copied picture stream cannot wait, so there the sound follows it.
        int64_t leadUs = 0;
        if (!m_settings.copyPicture) {
            const int64_t videoUs = av_rescale_q(m_videoStart, vs->time_base, AV_TIME_BASE_Q);
            for (const AVStream *as : sounds) {
                if (!as || as->start_time == AV_NOPTS_VALUE)
                    continue;
                const int64_t lead = videoUs - av_rescale_q(as->start_time, as->time_base, AV_TIME_BASE_Q);
                // More than a minute apart is a broken time stamp, not a real offset.
                if (lead <= 60 * AV_TIME_BASE)
                    leadUs = std::max(leadUs, lead);
            }
        }
        m_videoStart -= av_rescale_q(leadUs, AV_TIME_BASE_Q, vs->time_base);
        if (m_soundChannels.empty())
            m_soundChannels.push_back(2); // a video without sound gets a silent stereo stream

        // The sound waits for the pass that writes.
        if (!writes())
            return;
        m_soundOf.assign(m_in->nb_streams, -1);
        for (const AVStream *as : sounds) {
            Sound sound;
            sound.channels = m_soundChannels[m_sounds.size()];
            try {
                // One input stream feeds one slot: a second slot naming it stays silent.
                if (as && m_soundOf[size_t(as->index)] < 0) {
                    sound.decoder = openDecoder(m_in->streams[as->index]);
                    sound.input = as->index;
                    m_soundOf[size_t(as->index)] = int(m_sounds.size());
                }
            } catch (const media::Failure &) {
                // sound we cannot decode becomes silence
            }
            m_sounds.push_back(std::move(sound));
        }
        if (m_sounds.empty())
            m_sounds.emplace_back();
        m_carriedOf.assign(m_in->nb_streams, nullptr);
    }

    AVStream *carriedOf(int stream) const
    {
        return stream >= 0 && stream < int(m_carriedOf.size()) ? m_carriedOf[size_t(stream)] : nullptr;
    }

    // DVD subpictures go on as they are, in the file's order, on the title's clock.
    void openCarriedSubpictures()
    {
        if (!writes())
            return;
        for (unsigned i = 0; i < m_in->nb_streams; ++i) {
            const AVStream *in = m_in->streams[i];
            if (in->codecpar->codec_id != AV_CODEC_ID_DVD_SUBTITLE)
                continue;
            AVStream *out = need(avformat_new_stream(m_out.get(), nullptr), "out of memory");
            check(avcodec_parameters_copy(out->codecpar, in->codecpar), "bad subtitle parameters");
            out->codecpar->codec_tag = 0;
            out->time_base = in->time_base;
            av_dict_copy(&out->metadata, in->metadata, 0);
            // The disc holds one set of colours per title: the first stream's that names its own.
            if (m_carriedPalette.isEmpty() && in->codecpar->extradata && in->codecpar->extradata_size > 0)
                m_carriedPalette = media::dvdSubtitlePalette(QByteArray(
                    reinterpret_cast<const char *>(in->codecpar->extradata), in->codecpar->extradata_size));
            m_carriedOf[i] = out;
            m_carriedLast[out->index] = AV_NOPTS_VALUE;
        }
    }

    void copySubpicture(AVStream *out, AVPacket *packet)
    {
        const AVStream *in = m_in->streams[packet->stream_index];
        const AVStream *vs = m_in->streams[m_videoIndex];
        const int64_t start = av_rescale_q(m_videoStart, vs->time_base, in->time_base);
        if (packet->pts == AV_NOPTS_VALUE || packet->pts < start)
            return; // before the title starts: nothing to show it with
        // A subpicture is decoded when it is due: one time for both.
        packet->pts -= start;
        packet->dts = packet->pts;
        av_packet_rescale_ts(packet, in->time_base, out->time_base);
        // A time going back (joined recordings) would make the muxer refuse the whole title.
        int64_t &last = m_carriedLast[out->index];
        if (last != AV_NOPTS_VALUE && packet->dts <= last)
            return;
        last = packet->dts;
        m_carriedColours |= media::dvdSubpictureColours(packet->data, packet->size);
        packet->stream_index = out->index;
        packet->pos = -1;
        check(av_interleaved_write_frame(m_out.get(), packet), "cannot write the output");
    }

    Sound *soundOf(int stream)
    {
        if (stream < 0 || stream >= int(m_soundOf.size()) || m_soundOf[size_t(stream)] < 0)
            return nullptr;
        return &m_sounds[size_t(m_soundOf[size_t(stream)])];
    }

    media::CodecContextPtr openDecoder(AVStream *stream)
    {
        QString why;
        int rc = 0;
        media::CodecContextPtr ctx = media::openDecoder(stream, m_settings.threads, &why, &rc);
        if (!ctx)
            throw media::Failure{why};
        return ctx;
    }

    void openOutput()
    {
        const QByteArray path = m_outputName.toUtf8();
        // A pass that measures writes nothing: its packets go to the null muxer.
        check(media::dvd::makeMuxer(m_out, path, !writes()), "cannot set up the output");

        media::dvd::VideoSettings disc = media::dvd::discVideo(m_settings.ntsc, m_settings.wide);
        // Film keeps its pictures on an NTSC disc: coded at its own rate, shown by repeated fields.
        m_pulldown = m_settings.ntsc && !m_settings.copyPicture && !interlaced() && isFilm();
        if (m_pulldown)
            disc.rate = FilmRate;
        // Picture and sound together stay within what players read.
        int64_t soundRate = 0;
        for (int channels : m_soundChannels)
            soundRate += soundBitRate(channels);
        disc.maxRate = std::min(disc.maxRate, media::dvd::MaxStreamsRate - soundRate);
        disc.bitRate = std::min(disc.bitRate, disc.maxRate);
        if (m_settings.videoKbps > 0)
            disc.bitRate = std::min<int64_t>(int64_t(m_settings.videoKbps) * 1000, disc.maxRate);
        m_rate = disc.rate;

        if (m_settings.copyPicture)
            openCopiedVideo();
        else
            openVideoEncoder(disc);
        for (Sound &sound : m_sounds)
            openAudioEncoder(sound);
        openCarriedSubpictures();

        if (!(m_out->oformat->flags & AVFMT_NOFILE))
            check(avio_open(&m_out->pb, path.constData(), AVIO_FLAG_WRITE), "cannot create the output file");
        check(avformat_write_header(m_out.get(), nullptr), "cannot write the output header");
    }

    void openVideoEncoder(const media::dvd::VideoSettings &disc)
    {
        const AVCodec *mpeg2 = need(avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO), "no MPEG-2 encoder");
        m_videoEnc.reset(need(avcodec_alloc_context3(mpeg2), "out of memory"));
        AVCodecContext *v = m_videoEnc.get();
        media::dvd::applyVideoSettings(v, disc);
        v->thread_count = m_settings.threads;
        if (m_pulldown)
            v->gop_size = PulldownGop;
        if (interlaced()) {
            // Field pictures' lines predict and transform per field.
            v->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            v->field_order = m_fields == Fields::TopFirst ? AV_FIELD_TT : AV_FIELD_BB;
        }
        if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
            v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        openMpeg2(v, mpeg2);
        m_videoStream = need(avformat_new_stream(m_out.get(), nullptr), "out of memory");
        check(avcodec_parameters_from_context(m_videoStream->codecpar, v), "bad video parameters");
        m_videoStream->time_base = v->time_base;
        m_videoStream->sample_aspect_ratio = v->sample_aspect_ratio;
        // the muxer takes the VBV buffer size from here
        check(media::dvd::copyCodedSideData(v, m_videoStream), "out of memory");

        m_scaled.reset(need(av_frame_alloc(), "out of memory"));
        m_scaled->format = AV_PIX_FMT_YUV420P;
        m_scaled->width = disc.width;
        m_scaled->height = disc.height;
        m_scaled->interlaced_frame = interlaced() ? 1 : 0;
        m_scaled->top_field_first = m_fields == Fields::TopFirst ? 1 : 0;
        check(av_frame_get_buffer(m_scaled.get(), 0), "out of memory");
    }

    // The picture stream goes on as it is; the muxer still needs the VBV size.
    void openCopiedVideo()
    {
        const AVStream *in = m_in->streams[m_videoIndex];
        m_videoStream = need(avformat_new_stream(m_out.get(), nullptr), "out of memory");
        check(avcodec_parameters_copy(m_videoStream->codecpar, in->codecpar), "bad video parameters");
        m_videoStream->codecpar->codec_tag = 0;
        m_videoStream->time_base = in->time_base;
        m_videoStream->sample_aspect_ratio = in->sample_aspect_ratio;
        void *data =
            need(av_stream_new_side_data(m_videoStream, AV_PKT_DATA_CPB_PROPERTIES, sizeof(AVCPBProperties)),
                 "out of memory");
        AVCPBProperties cpb{};
        cpb.max_bitrate = media::dvd::discVideo(m_settings.ntsc, m_settings.wide).maxRate;
        cpb.buffer_size = media::dvd::VbvBufferBits;
        cpb.vbv_delay = UINT64_MAX;
        std::memcpy(data, &cpb, sizeof cpb);
    }

    int64_t soundBitRate(int channels) const
    {
        return int64_t(media::dvd::soundKbps(channels, int(m_soundChannels.size()))) * 1000;
    }

    void openAudioEncoder(Sound &sound)
    {
        check(media::dvd::addAc3(m_out.get(), soundBitRate(sound.channels), sound.encoder, &sound.stream,
                                 sound.channels),
              "cannot open the AC-3 encoder");
        const AVCodecContext *a = sound.encoder.get();
        sound.fifo.reset(need(av_audio_fifo_alloc(a->sample_fmt, a->ch_layout.nb_channels, a->frame_size),
                              "out of memory"));
    }

    // The disc's settings are on @p v; adds the quality's options and what the pass needs.
    void openMpeg2(AVCodecContext *v, const AVCodec *codec)
    {
        AVDictionary *options = nullptr;
        media::dvd::addEncoderOptions(&options, m_settings.quality, m_bPictures);
        if (interlaced()) // the scan order made for blocks of field lines
            av_dict_set(&options, "alternate_scan", "1", 0);
        if (m_pass == Pass::Probe)
            av_dict_set(&options, "trellis", "0",
                        0); // it counts the macroblocks' kinds, decided before quantising
        if (!writes()) {
            v->flags |= AV_CODEC_FLAG_PASS1;
        } else if (m_pass == Pass::Second) {
            v->flags |= AV_CODEC_FLAG_PASS2;
            v->stats_in = m_passLog.data(); // read while the encoder opens; m_passLog outlives it
        }
        const int rc = avcodec_open2(v, codec, &options);
        av_dict_free(&options);
        check(rc, "cannot open the MPEG-2 encoder");
    }

    void decodeVideo(const AVPacket *packet)
    {
        // A damaged packet costs a picture, not the conversion.
        check(media::decodePacket(
                  m_videoDec.get(), packet, m_decoded.get(),
                  [this](AVFrame *frame) {
                      videoFrame(frame);
                      return 0;
                  },
                  &m_stats),
              "cannot decode the video");
    }

    void videoFrame(AVFrame *frame)
    {
        const AVStream *st = m_in->streams[m_videoIndex];
        int64_t ts = frame->best_effort_timestamp;
        // Where the picture falls in the output's constant frame rate.
        int64_t slot = ts == AV_NOPTS_VALUE
                           ? m_nextPts
                           : av_rescale_q_rnd(ts - m_videoStart, st->time_base, av_inv_q(m_rate),
                                              AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        if (ts != AV_NOPTS_VALUE)
            m_positionUs = av_rescale_q(ts - m_videoStart, st->time_base, AV_TIME_BASE_Q);
        if (m_framesOut > 0 && slot < m_nextPts)
            return; // faster than the disc's rate: drop
        // Slower: repeat the previous picture until this one is due.
        while (m_framesOut > 0 && m_nextPts < slot)
            sendScaled();
        fitPicture(frame);
        // The first picture also stands in for the time before it, while the sound plays.
        while (m_pass != Pass::Probe && m_nextPts < slot)
            sendScaled();
        sendScaled();
        report(false);
    }

    // Scales the picture into its place in the frame, turned the way it is
    // shown, with black around it.
    void fitPicture(const AVFrame *frame)
    {
        check(av_frame_make_writable(m_scaled.get()), "out of memory");
        AVStream *st = m_in->streams[m_videoIndex];
        const AVRational sar = av_guess_sample_aspect_ratio(m_in.get(), st, const_cast<AVFrame *>(frame));
        QRect place = VideoConverter::pictureRect(frame->width, frame->height, sar, m_rotation,
                                                  m_settings.ntsc, m_settings.wide);
        if (interlaced() && place.height() != m_scaled->height) {
            // Whole chroma lines for each field: rows of 4 starting on a row of 4.
            const int h = qMax(4, place.height() / 4 * 4);
            place = QRect(place.x(), (m_scaled->height - h) / 8 * 4, place.width(), h);
        }
        const bool turned = m_rotation == 90 || m_rotation == 270;
        const int scaledW = turned ? place.height() : place.width();
        const int scaledH = turned ? place.width() : place.height();
        if (m_rotation == 0 && place.size() == QSize(m_scaled->width, m_scaled->height)) {
            scale(frame, m_scaled.get());
            return;
        }
        // The scaler may write past the end of its lines: it gets a frame of
        // its own, and the bars stay black.
        const ptrdiff_t linesizes[4] = {m_scaled->linesize[0], m_scaled->linesize[1], m_scaled->linesize[2],
                                        0};
        check(av_image_fill_black(m_scaled->data, linesizes, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG,
                                  m_scaled->width, m_scaled->height),
              "cannot fill the frame");
        if (!m_upright || m_upright->width != scaledW || m_upright->height != scaledH) {
            m_upright.reset(need(av_frame_alloc(), "out of memory"));
            m_upright->format = AV_PIX_FMT_YUV420P;
            m_upright->width = scaledW;
            m_upright->height = scaledH;
            check(av_frame_get_buffer(m_upright.get(), 0), "out of memory");
        }
        scale(frame, m_upright.get());
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            turnPlane(m_upright->data[plane], m_upright->linesize[plane], scaledW >> shift, scaledH >> shift,
                      m_scaled->data[plane] + (place.y() >> shift) * m_scaled->linesize[plane] +
                          (place.x() >> shift),
                      m_scaled->linesize[plane], m_rotation);
        }
    }

    // Scales the whole of @p frame to the size of @p to. An interlaced
    // picture is scaled field by field, so that its two moments stay apart
    // on their own lines.
    void scale(const AVFrame *frame, AVFrame *to)
    {
        const int fields = interlaced() ? 2 : 1;
        m_sws.reset(sws_getCachedContext(m_sws.release(), frame->width, frame->height / fields,
                                         AVPixelFormat(frame->format), to->width, to->height / fields,
                                         AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        need(m_sws.get(), "unsupported picture format");
        for (int field = 0; field < fields; ++field) {
            const uint8_t *from[4] = {};
            int fromStride[4] = {};
            uint8_t *into[4] = {};
            int intoStride[4] = {};
            for (int p = 0; p < 4; ++p) {
                if (frame->data[p]) {
                    from[p] = frame->data[p] + field * frame->linesize[p];
                    fromStride[p] = frame->linesize[p] * fields;
                }
                if (to->data[p]) {
                    into[p] = to->data[p] + field * to->linesize[p];
                    intoStride[p] = to->linesize[p] * fields;
                }
            }
            sws_scale(m_sws.get(), from, fromStride, 0, frame->height / fields, into, intoStride);
        }
    }

    // Copies a w x h plane into @p to turned clockwise by @p rotation degrees.
    static void turnPlane(const uint8_t *from, int fromStride, int w, int h, uint8_t *to, int toStride,
                          int rotation)
    {
        if (rotation == 0) {
            for (int y = 0; y < h; ++y)
                std::memcpy(to + y * toStride, from + y * fromStride, size_t(w));
            return;
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t *row = from + y * fromStride;
            for (int x = 0; x < w; ++x) {
                int tx = 0, ty = 0;
                if (rotation == 90) {
                    tx = h - 1 - y;
                    ty = x;
                } else if (rotation == 180) {
                    tx = w - 1 - x;
                    ty = h - 1 - y;
                } else {
                    tx = y;
                    ty = w - 1 - x;
                }
                to[ty * toStride + tx] = row[x];
            }
        }
    }

    // A picture packet of a stream that is already DVD MPEG-2 goes on unchanged.
    void copyVideo(AVPacket *packet)
    {
        const AVStream *in = m_in->streams[m_videoIndex];
        const int64_t duration =
            packet->duration > 0 ? packet->duration : av_rescale_q(1, av_inv_q(m_rate), in->time_base);
        if (packet->pts != AV_NOPTS_VALUE) {
            m_positionUs = av_rescale_q(packet->pts - m_videoStart, in->time_base, AV_TIME_BASE_Q);
            m_copiedEndUs = qMax<qint64>(m_copiedEndUs, av_rescale_q(packet->pts - m_videoStart + duration,
                                                                     in->time_base, AV_TIME_BASE_Q));
            // The sound made for a silent video keeps level with the last picture.
            m_nextPts = qMax(m_nextPts, av_rescale_q(packet->pts - m_videoStart + duration, in->time_base,
                                                     av_inv_q(m_rate)));
        }
        for (int64_t *ts : {&packet->pts, &packet->dts})
            if (*ts != AV_NOPTS_VALUE)
                *ts -= m_videoStart;
        av_packet_rescale_ts(packet, in->time_base, m_videoStream->time_base);
        packet->stream_index = m_videoStream->index;
        packet->pos = -1;
        ++m_framesOut;
        addSilence();
        check(av_interleaved_write_frame(m_out.get(), packet), "cannot write the output");
        report(false);
    }

    void sendScaled()
    {
        m_scaled->pts = m_nextPts++;
        encodeVideo(m_scaled.get());
        ++m_framesOut;
        addSilence();
    }

    // Keeps the silent sound streams level with the pictures.
    void addSilence()
    {
        for (Sound &sound : m_sounds)
            if (sound.input < 0)
                addSilence(sound);
    }

    void addSilence(Sound &sound)
    {
        const int64_t due = av_rescale_q(m_nextPts, av_inv_q(m_rate), AVRational{1, SampleRate});
        const int frameSize = sound.encoder->frame_size;
        while (sound.samplesOut + frameSize <= due)
            sendAudioFrame(sound, nullptr, frameSize);
    }

    void decodeAudio(Sound &sound, const AVPacket *packet)
    {
        check(media::decodePacket(
                  sound.decoder.get(), packet, m_decoded.get(),
                  [this, &sound](AVFrame *frame) {
                      resample(sound, frame);
                      return 0;
                  },
                  &m_stats),
              "cannot decode the sound");
    }

    void resample(Sound &sound, const AVFrame *frame)
    {
        AVCodecContext *enc = sound.encoder.get(); // the converter's set-up takes its layout as non-const
        // A stream may change its sound format midway: start a new converter.
        if (frame && sound.swr &&
            (frame->format != sound.swrFormat || frame->sample_rate != sound.swrRate ||
             frame->ch_layout.nb_channels != sound.swrChannels))
            sound.swr.reset();
        if (frame && !sound.started) {
            sound.started = true;
            alignSoundStart(sound, frame);
        }
        if (!sound.swr) {
            if (!frame)
                return;
            sound.swrFormat = frame->format;
            sound.swrRate = frame->sample_rate;
            sound.swrChannels = frame->ch_layout.nb_channels;
            SwrContext *raw = nullptr;
            AVChannelLayout inLayout{};
            if (frame->ch_layout.nb_channels > 0)
                check(av_channel_layout_copy(&inLayout, &frame->ch_layout), "channel layout");
            else
                av_channel_layout_default(&inLayout, 2);
            if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&inLayout, inLayout.nb_channels);
            const int rc = swr_alloc_set_opts2(&raw, &enc->ch_layout, enc->sample_fmt, SampleRate, &inLayout,
                                               AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&inLayout);
            check(rc, "cannot set up the sound conversion");
            sound.swr.reset(raw);
            check(swr_init(sound.swr.get()), "cannot set up the sound conversion");
        }
        const int room = int(swr_get_out_samples(sound.swr.get(), frame ? frame->nb_samples : 0));
        if (room <= 0)
            return;
        const int channels = enc->ch_layout.nb_channels;
        uint8_t **buffers = nullptr;
        check(av_samples_alloc_array_and_samples(&buffers, nullptr, channels, room, enc->sample_fmt, 0),
              "out of memory");
        const int got = swr_convert(sound.swr.get(), buffers, room,
                                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                                    frame ? frame->nb_samples : 0);
        int skip = 0;
        if (got > 0 && sound.dropSamples > 0) {
            skip = int(qMin<int64_t>(sound.dropSamples, got));
            sound.dropSamples -= skip;
        }
        if (got > skip) {
            const int bytesPerSample = av_get_bytes_per_sample(enc->sample_fmt);
            const bool planar = av_sample_fmt_is_planar(enc->sample_fmt);
            uint8_t *planes[AV_NUM_DATA_POINTERS] = {};
            for (int ch = 0; ch < (planar ? channels : 1); ++ch)
                planes[ch] = buffers[ch] + skip * bytesPerSample * (planar ? 1 : channels);
            const int written =
                media::writeFifo(sound.fifo.get(), reinterpret_cast<void **>(planes), got - skip);
            if (written < 0) {
                av_freep(&buffers[0]);
                av_freep(&buffers);
                check(written, "out of memory");
            }
        }
        av_freep(&buffers[0]);
        av_freep(&buffers);
        check(got, "sound conversion failed");
        const int frameSize = enc->frame_size;
        while (av_audio_fifo_size(sound.fifo.get()) >= frameSize)
            sendAudioFrame(sound, sound.fifo.get(), frameSize);
    }

    // Sound that starts after the title gets silence in front. (Sound that
    // starts before a copied picture stream loses its head, so that both begin together.)
    void alignSoundStart(Sound &sound, const AVFrame *frame)
    {
        const int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            return;
        const AVStream *as = m_in->streams[sound.input];
        const AVStream *vs = m_in->streams[m_videoIndex];
        const int64_t offsetUs = av_rescale_q(ts, as->time_base, AV_TIME_BASE_Q) -
                                 av_rescale_q(m_videoStart, vs->time_base, AV_TIME_BASE_Q);
        // More than a minute apart is a broken time stamp, not a real offset.
        if (qAbs(offsetUs) > 60 * AV_TIME_BASE)
            return;
        const int64_t samples = av_rescale(offsetUs, SampleRate, AV_TIME_BASE);
        if (samples < 0) {
            sound.dropSamples = -samples;
            return;
        }
        const AVCodecContext *enc = sound.encoder.get();
        for (int64_t left = samples; left > 0;) {
            const int n = int(qMin<int64_t>(left, enc->frame_size));
            media::FramePtr silence(need(av_frame_alloc(), "out of memory"));
            silence->nb_samples = n;
            silence->format = enc->sample_fmt;
            check(av_channel_layout_copy(&silence->ch_layout, &enc->ch_layout), "channel layout");
            check(av_frame_get_buffer(silence.get(), 0), "out of memory");
            av_samples_set_silence(silence->extended_data, 0, n, enc->ch_layout.nb_channels,
                                   AVSampleFormat(silence->format));
            check(media::writeFifo(sound.fifo.get(), reinterpret_cast<void **>(silence->extended_data), n),
                  "out of memory");
            left -= n;
        }
    }

    void flushAudio(Sound &sound)
    {
        if (sound.swr)
            resample(sound, nullptr);
        const int left = av_audio_fifo_size(sound.fifo.get());
        if (left > 0)
            sendAudioFrame(sound, sound.fifo.get(), left); // padded with silence to a whole frame
        if (sound.input < 0 || sound.samplesOut == 0)
            addSilence(sound);
    }

    // Sends one encoder frame: @p samples from the fifo (nullptr: silence), rest silent.
    void sendAudioFrame(Sound &sound, AVAudioFifo *fifo, int samples)
    {
        const AVCodecContext *enc = sound.encoder.get();
        media::FramePtr frame(need(av_frame_alloc(), "out of memory"));
        frame->nb_samples = enc->frame_size;
        frame->format = enc->sample_fmt;
        check(av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout), "channel layout");
        frame->sample_rate = SampleRate;
        check(av_frame_get_buffer(frame.get(), 0), "out of memory");
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, enc->ch_layout.nb_channels,
                               AVSampleFormat(frame->format));
        if (fifo)
            av_audio_fifo_read(fifo, reinterpret_cast<void **>(frame->extended_data), samples);
        frame->pts = sound.samplesOut;
        sound.samplesOut += frame->nb_samples;
        encodeAudio(sound, frame.get());
    }

    void encodeVideo(const AVFrame *frame) { encode(m_videoEnc.get(), m_videoStream, frame); }
    void encodeAudio(Sound &sound, const AVFrame *frame) { encode(sound.encoder.get(), sound.stream, frame); }

    void encode(AVCodecContext *enc, AVStream *stream, const AVFrame *frame)
    {
        if (!m_encoded)
            m_encoded.reset(need(av_packet_alloc(), "out of memory"));
        check(media::encodeFrame(enc, frame, m_encoded.get(),
                                 [&](AVPacket *packet) {
                                     if ((enc->flags & AV_CODEC_FLAG_PASS1) && enc->stats_out)
                                         m_passLog += enc->stats_out; // one line per picture
                                     if (m_pulldown && enc == m_videoEnc.get())
                                         return writePulldown(packet, stream);
                                     av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
                                     packet->stream_index = stream->index;
                                     // takes ownership of the packet's data and resets it
                                     return av_interleaved_write_frame(m_out.get(), packet);
                                 }),
              "cannot write the output");
    }

    // A film picture goes out with its pulldown marks, timed by the fields shown before it.
    int writePulldown(AVPacket *packet, AVStream *stream)
    {
        const int rc = av_packet_make_writable(packet);
        if (rc < 0)
            return rc;
        markPulldown(packet, packet->pts);
        // A field lasts 1001/60000 s.
        const AVRational field{1001, 60000};
        for (int64_t *ts : {&packet->pts, &packet->dts})
            if (*ts != AV_NOPTS_VALUE)
                *ts = av_rescale_q(pulldownFields(*ts), field, stream->time_base);
        packet->duration = 0;
        packet->stream_index = stream->index;
        return av_interleaved_write_frame(m_out.get(), packet);
    }

    void report(bool last)
    {
        if (!m_progress || m_pass == Pass::Probe)
            return;
        const qint64 now = m_clock.elapsed();
        if (!last && now - m_lastReport < 500)
            return;
        m_lastReport = now;
        const double fps = now > 0 ? m_framesOut * 1000.0 / double(now) : 0;
        qint64 position = last ? m_totalUs : qMin(m_positionUs, m_totalUs);
        // Two passes share the way: each one is half of it.
        if (m_pass == Pass::First)
            position /= 2;
        else if (m_pass == Pass::Second)
            position = m_totalUs / 2 + position / 2;
        m_progress(position, m_totalUs, fps);
    }

    QString m_inputName;
    QString m_outputName;
    VideoConverter::Settings m_settings;
    const CancelToken &m_cancel;
    const VideoConverter::Progress &m_progress;
    const Pass m_pass;
    QByteArray m_passLog; // before m_videoEnc: it reads this while it lives
    const bool m_bPictures;
    Fields m_fields;
    bool m_pulldown = false; ///< film coded at its rate for an NTSC disc

    media::InputFormatPtr m_in;
    media::CodecContextPtr m_videoDec;
    int m_videoIndex = -1;
    int64_t m_videoStart = 0;
    qint64 m_totalUs = 0;
    qint64 m_positionUs = 0;
    qint64 m_copiedEndUs = 0; // where the last copied picture ends

    media::OutputFormatPtr m_out;
    media::CodecContextPtr m_videoEnc;
    AVStream *m_videoStream = nullptr; // owned by m_out
    AVRational m_rate{25, 1};
    media::FramePtr m_scaled;
    media::FramePtr m_upright; // the picture scaled but not yet turned
    int m_rotation = 0;
    media::FramePtr m_decoded;
    media::PacketPtr m_packet;
    media::PacketPtr m_encoded;
    media::DecodeStats m_stats;
    int m_readError = 0;
    media::SwsPtr m_sws;
    int64_t m_nextPts = 0;
    int64_t m_framesOut = 0;
    std::vector<Sound> m_sounds;          ///< in the file's order; after m_out, whose streams they point to
    std::vector<int> m_soundOf;           ///< input stream -> index in m_sounds, -1 for none
    std::vector<AVStream *> m_carriedOf;  ///< input stream -> its copy in the output (owned by it), or null
    std::map<int, int64_t> m_carriedLast; ///< output stream -> time of the last subpicture written
    QList<QRgb> m_carriedPalette;         ///< the colours carried subpictures were made for, if known
    quint16 m_carriedColours = 0;         ///< which of them their colour commands choose
    std::vector<int> m_soundChannels;     ///< the disc's channels of each sound stream, in every pass

    QElapsedTimer m_clock;
    qint64 m_lastReport = -1000;
};

} // namespace

QRect VideoConverter::pictureRect(int width, int height, AVRational sampleAspect, int rotation, bool ntsc,
                                  bool wide)
{
    const int frameW = media::dvd::Width;
    const int frameH = media::dvd::height(ntsc);
    if (width <= 0 || height <= 0)
        return QRect(0, 0, frameW, frameH);
    const double shape = sampleAspect.num > 0 && sampleAspect.den > 0 ? av_q2d(sampleAspect) : 1.0;
    double shown = width * shape / height;
    if (rotation == 90 || rotation == 270)
        shown = 1.0 / shown;
    const double screen = wide ? 16.0 / 9.0 : 4.0 / 3.0;
    const double ratio = shown / screen;
    if (std::abs(ratio - 1.0) <= 0.02)
        return QRect(0, 0, frameW, frameH);
    const auto even = [](double v) { return qMax(2, 2 * int(std::lround(v / 2))); };
    if (ratio > 1) { // wider than the screen: bars above and below
        const int h = even(frameH / ratio);
        return QRect(0, (frameH - h) / 4 * 2, frameW, h);
    }
    const int w = even(frameW * ratio);
    return QRect((frameW - w) / 4 * 2, 0, w, frameH);
}

int VideoConverter::streamRotation(const AVStream *stream)
{
    return media::streamRotation(stream);
}

QString VideoConverter::Report::note(const QString &video) const
{
    QString text;
    if (endsEarly()) {
        text = QStringLiteral("***The video %1 ends early: its content stops at %2 of %3")
                   .arg(video, TimeText::hms(contentEndUs / 1000000), TimeText::hms(totalUs / 1000000));
        if (!readError.isEmpty())
            text += QStringLiteral(" (") + readError + QLatin1Char(')');
    }
    if (damagedPackets > 0) {
        if (text.isEmpty())
            text = QStringLiteral("***The video %1 is damaged").arg(video);
        text += QStringLiteral("; %1 damaged packets were skipped").arg(damagedPackets);
    }
    return text;
}

bool VideoConverter::convert(const QString &input, const QString &output, const Settings &settings,
                             const CancelToken &cancel, const Progress &progress, QString *error,
                             Report *report)
{
    bool ok = false;
    try {
        QByteArray passLog;
        bool bPictures = true;
        // A copied picture keeps whatever fields it has.
        const Fields fields = settings.copyPicture ? Fields::Progressive : detectFields(input);
        // A copied picture is not encoded: nothing to measure.
        if (!settings.copyPicture) {
            // What the pictures are like, not what an encoder makes of them: always
            // measured with the one-pass settings.
            VideoConverter::Settings probing = settings;
            probing.quality = media::dvd::Quality::Fast;
            Conversion probe(input, output, probing, cancel, progress, fields, Pass::Probe, {}, false);
            probe.run();
            bPictures = media::dvd::picturesPredictWell(probe.passLog(), media::dvd::Width,
                                                        media::dvd::height(settings.ntsc));
        }
        if (settings.quality == media::dvd::Quality::Best && !settings.copyPicture) {
            Conversion first(input, output, settings, cancel, progress, fields, Pass::First, {}, bPictures);
            first.run();
            passLog = first.passLog();
        }
        Conversion conversion(input, output, settings, cancel, progress, fields,
                              passLog.isEmpty() ? Pass::Only : Pass::Second, passLog, bPictures);
        conversion.run();
        if (report)
            *report = conversion.outcome();
        ok = true;
    } catch (const media::Failure &e) {
        if (error)
            *error = e.text;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("out of memory");
    }
    if (!ok)
        QFile::remove(output);
    return ok;
}
