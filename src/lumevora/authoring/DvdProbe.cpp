/*
 * Describes a video file for the disc build: probeVideo() opens it and collects the container
 * names, the duration, the file size, each sound stream's channels and language, each subtitle
 * stream, and a text dump with one line per stream in the library's own wording. dvdReadiness()
 * then decides from that text alone, by looking for fixed phrases, whether the picture and the
 * sound can go on the disc as they are. The isDvdCompliant() overloads are the yes-or-no form of
 * that decision, and discLanguage() maps a stream's language tag to the two-letter code a disc
 * declares.
 */
#include "lumevora/authoring/DvdProbe.h"

#include <QFileInfo>
#include <QLocale>

#include "common/media/MediaInput.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace {

QString durationText(int64_t duration)
{
    // An unknown duration is shown as "N/A" rather than as a number.
    if (duration == AV_NOPTS_VALUE)
        return QStringLiteral("N/A");
    // Adding 5000 µs, half of a hundredth of a second, rounds to the nearest hundredth instead of
    // truncating. For example, 1.234567 s becomes 1.239567 s and prints as "00:00:01.23". The
    // guard skips the addition where it would overflow int64.
    const int64_t d = duration + (duration <= INT64_MAX - 5000 ? 5000 : 0);
    const int64_t secs = d / AV_TIME_BASE;
    const int64_t us = d % AV_TIME_BASE;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", (long long)(secs / 3600),
                             (long long)(secs / 60 % 60), (long long)(secs % 60),
                             (long long)(100 * us / AV_TIME_BASE));
}

QString rateText(double rate, const char *unit)
{
    // Same rounding as the library's dump: whole numbers plain, others with two decimals.
    const uint64_t v = uint64_t(llrint(rate * 100));
    // The rate is rounded to hundredths first. 29.97 gives 2997, which leaves a remainder, so it
    // prints as "29.97 fps".
    if (v % 100)
        return QString::asprintf("%3.2f %s", rate, unit);
    // A whole rate that is not a multiple of 1000 prints with no decimals, such as "25 fps". A
    // multiple of 1000 falls through, so 90000 prints as "90k tbn".
    if (v % (100 * 1000))
        return QString::asprintf("%1.0f %s", rate, unit);
    return QString::asprintf("%1.0fk %s", rate / 1000, unit);
}

// One stream's line, worded the way the library describes it.
QString streamLine(AVFormatContext *input, int index)
{
    AVStream *st = input->streams[index];
    QString line = QStringLiteral("  Stream #0:%1").arg(index);
    // Formats whose flags ask for stream ids get the id in hex, as in "[0x1e0]".
    if (input->iformat->flags & AVFMT_SHOW_IDS)
        line += QString::asprintf("[0x%x]", st->id);
    const AVDictionaryEntry *lang = av_dict_get(st->metadata, "language", nullptr, 0);
    if (lang)
        line += QStringLiteral("(%1)").arg(QString::fromUtf8(lang->value));

    media::CodecContextPtr ctx(avcodec_alloc_context3(nullptr));
    char buf[512] = {};
    // If the codec context cannot be made or filled, the line still gets a description, the word
    // "Unknown".
    if (ctx && avcodec_parameters_to_context(ctx.get(), st->codecpar) >= 0) {
        ctx->properties = 0;
        avcodec_string(buf, sizeof buf, ctx.get(), 0);
    } else {
        qstrncpy(buf, "Unknown", sizeof buf);
    }
    line += QStringLiteral(": ") + QString::fromUtf8(buf);

    // The ratio is added only when the stream's own sample aspect is set and differs from the
    // codec's. The display aspect is width times SAR over height, reduced. For example, 720x480
    // with SAR 8:9 gives 5760:4320, which reduces to 4:3.
    if (st->sample_aspect_ratio.num && av_cmp_q(st->sample_aspect_ratio, st->codecpar->sample_aspect_ratio)) {
        AVRational dar;
        av_reduce(&dar.num, &dar.den, int64_t(st->codecpar->width) * st->sample_aspect_ratio.num,
                  int64_t(st->codecpar->height) * st->sample_aspect_ratio.den, 1024 * 1024);
        line += QString::asprintf(", SAR %d:%d DAR %d:%d", st->sample_aspect_ratio.num,
                                  st->sample_aspect_ratio.den, dar.num, dar.den);
    }
    // Only video streams get the frame rate, the tbr and the time base, and each only when both
    // parts of its rational are nonzero.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (st->avg_frame_rate.den && st->avg_frame_rate.num)
            line += QStringLiteral(", ") + rateText(av_q2d(st->avg_frame_rate), "fps");
        if (st->r_frame_rate.den && st->r_frame_rate.num)
            line += QStringLiteral(", ") + rateText(av_q2d(st->r_frame_rate), "tbr");
        if (st->time_base.den && st->time_base.num)
            line += QStringLiteral(", ") + rateText(1 / av_q2d(st->time_base), "tbn");
    }
    return line;
}

} // namespace

VideoProbe probeVideo(const QString &fileName)
{
    VideoProbe probe;
    // The size is read before opening, so a probe that fails still reports it.
    probe.fileSize = QFileInfo(fileName).size();
    media::InputFormatPtr input = media::openLocalInput(fileName, &probe.error);
    // On failure ok stays false and error holds the reason set by openLocalInput(); every other
    // field keeps its default.
    if (!input)
        return probe;
    probe.ok = true;
    probe.formatName = QString::fromUtf8(input->iformat->name);
    probe.formatLongName = QString::fromUtf8(input->iformat->long_name ? input->iformat->long_name : "");
    probe.durationUs = input->duration == AV_NOPTS_VALUE ? 0 : input->duration;

    QStringList lines;
    lines << QStringLiteral("Input #0, %1, from '%2':").arg(probe.formatName, fileName);
    QString summary = QStringLiteral("  Duration: ") + durationText(input->duration);
    if (input->start_time != AV_NOPTS_VALUE) {
        const int64_t start = input->start_time;
        // The start time is printed as seconds and six-digit microseconds, with the sign written
        // separately. For example, -1500000 µs prints as "-1.500000".
        summary +=
            QString::asprintf(", start: %s%d.%06d", start < 0 ? "-" : "", int(qAbs(start) / AV_TIME_BASE),
                              int(av_rescale(qAbs(start) % AV_TIME_BASE, 1000000, AV_TIME_BASE)));
    }
    summary += input->bit_rate
                   ? QString::asprintf(", bitrate: %lld kb/s", (long long)(input->bit_rate / 1000))
                   : QStringLiteral(", bitrate: N/A");
    lines << summary;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        lines << streamLine(input.get(), int(i));
        const AVStream *st = input->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            probe.subtitles << media::describeSubtitle(st);
        // Streams that are neither sound nor subtitle only add their line to info.
        if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        ProbedSound sound;
        sound.channels = st->codecpar->ch_layout.nb_channels;
        if (const AVDictionaryEntry *lang = av_dict_get(st->metadata, "language", nullptr, 0))
            sound.language = QString::fromUtf8(lang->value);
        probe.sounds << sound;
    }
    probe.info = lines.join(QLatin1Char('\n'));
    return probe;
}

QString discLanguage(const QString &code)
{
    // Tags are trimmed and lowercased first. Anything shorter than two or longer than three
    // letters gives an empty result.
    const QString c = code.trimmed().toLower();
    if (c.size() < 2 || c.size() > 3)
        return QString();
    // Two letters are looked up as ISO 639-1. Three letters are looked up as ISO 639-2, which
    // covers both "deu" and "ger", so both give "de".
    const QLocale::Language language = QLocale::codeToLanguage(
        c, c.size() == 2 ? QLocale::ISO639Part1 : QLocale::LanguageCodeTypes(QLocale::ISO639Part2));
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QString();
    // This can still be empty for a language that has no two-letter code.
    return QLocale::languageToCode(language, QLocale::ISO639Part1);
}

DvdReadiness dvdReadiness(const QString &formatName, const QString &formatLongName, const QString &info,
                          bool ntsc, const QString &aspectText)
{
    // The program stream's long name changed wording over the library's versions.
    if (formatName != QLatin1String("mpeg") ||
        (formatLongName != QLatin1String("MPEG-PS format") &&
         formatLongName != QLatin1String("MPEG-PS (MPEG-2 Program Stream)")))
        return DvdReadiness::Convert;
    // Every check below searches the whole dump text, so a match on any stream's line is enough.
    if (!info.contains(QLatin1String("Stream #0")) || !info.contains(QLatin1String("Video: mpeg2video")))
        return DvdReadiness::Convert;
    if (!info.contains(ntsc ? QLatin1String("720x480") : QLatin1String("720x576")))
        return DvdReadiness::Convert;
    if (!info.contains(QStringLiteral("DAR ") + aspectText))
        return DvdReadiness::Convert;

    // Every sound stream counts: a disc's title set declares them all.
    int sounds = 0;
    // Only lines with "Audio: " count. The first sound stream that is not AC-3 at 48000 Hz makes
    // only the sound need converting, because by this point the picture has passed.
    for (const QString &line : info.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("Audio: ")))
            continue;
        ++sounds;
        // "liba52" was the older name of the AC-3 decoder; today it is "ac3".
        const bool ac3 =
            line.contains(QLatin1String("Audio: ac3")) || line.contains(QLatin1String("Audio: liba52"));
        if (!ac3 || !line.contains(QLatin1String(", 48000 Hz")))
            return DvdReadiness::ConvertSound;
    }
    // A file with no sound stream at all also gets ConvertSound, because a ready disc title needs
    // sound.
    return sounds > 0 ? DvdReadiness::Ready : DvdReadiness::ConvertSound;
}

DvdReadiness dvdReadiness(const VideoProbe &probe, bool ntsc, const QString &aspectText)
{
    // A probe that failed always counts as needing full conversion.
    if (!probe.ok)
        return DvdReadiness::Convert;
    return dvdReadiness(probe.formatName, probe.formatLongName, probe.info, ntsc, aspectText);
}

bool isDvdCompliant(const QString &formatName, const QString &formatLongName, const QString &info, bool ntsc,
                    const QString &aspectText)
{
    return dvdReadiness(formatName, formatLongName, info, ntsc, aspectText) == DvdReadiness::Ready;
}

bool isDvdCompliant(const VideoProbe &probe, bool ntsc, const QString &aspectText)
{
    return probe.ok && isDvdCompliant(probe.formatName, probe.formatLongName, probe.info, ntsc, aspectText);
}
