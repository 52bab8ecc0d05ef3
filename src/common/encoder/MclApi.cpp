/*
 * Implements the flat Mcl call set over MclEncoder, MclList and MclSource. The setters only store
 * values in the handle's settings. MclConvert resets the run's counters and error, times the run
 * and hands the handle to mcl::runConversion. The MclSrc helpers fill the MclSource passed to the
 * source callbacks. The list counts and MclGetFileInfo open the files through FFmpeg on every
 * call. Each call that takes a null handle, list, source, buffer or info pointer does nothing or
 * returns 0 or -1.
 */
#include "common/encoder/Mcl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/media/MediaError.h"
#include "common/media/MediaInput.h"
#include "common/media/MediaOwners.h"
#include "common/encoder/MclState.h"

namespace {

/** Seconds of an audio stream (or of the whole file when the stream does not say). */
double audioSeconds(AVFormatContext *ctx, const AVStream *stream)
{
    // Prefers the stream's own duration, in its time base. Otherwise it uses the container's, in
    // AV_TIME_BASE units. It returns 0 when neither is positive.
    if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        return double(ctx->duration) / AV_TIME_BASE;
    return 0.0;
}

} // namespace

// ---- encoder handle ---------------------------------------------------------

MclHandle MclCreate()
{
    auto *encoder = new MclEncoder; // released by MclFree, the caller owns the handle
    return encoder;
}

void MclFree(MclHandle handle)
{
    delete handle;
}

void MclAssignVideoSource(MclHandle handle, MclVideoSourceProc proc)
{
    if (handle)
        handle->videoSource = std::move(proc);
}
void MclAssignVideoFunc(MclHandle handle, MclVideoFuncProc proc)
{
    if (handle)
        handle->videoFunc = std::move(proc);
}
void MclAssignAudioSource(MclHandle handle, MclAudioSourceProc proc)
{
    if (handle)
        handle->audioSource = std::move(proc);
}
void MclAssignAudioFunc(MclHandle handle, MclAudioFuncProc proc)
{
    if (handle)
        handle->audioFunc = std::move(proc);
}
void MclAssignProgress(MclHandle handle, MclProgressProc proc)
{
    if (handle)
        handle->progress = std::move(proc);
}
void MclAssignError(MclHandle handle, MclErrorProc proc)
{
    if (handle)
        handle->error = std::move(proc);
}

// ---- lists ------------------------------------------------------------------

MclListHandle MclListCreate()
{
    return new MclList; // released by MclListFree
}

int MclListAdd(MclListHandle list, const QString &name, int kind, int, int)
{
    if (!list)
        return 0;
    // Returns the new entry count, so the first entry added returns 1. A null list returns 0.
    list->entries.push_back({name, kind});
    return int(list->entries.size());
}

int64_t MclListGetFrameCount(MclListHandle list)
{
    if (!list)
        return 0;
    int64_t frames = 0;
    for (const MclListEntry &entry : list->entries) {
        // Only named video entries are probed. A file of 10.0 s at 25 fps adds 250 frames, and a
        // file with no known frame rate adds none.
        if (entry.kind != MclListVideo || entry.name.isEmpty())
            continue; // frames from the source callback are not known in advance
        MclFileInfo info;
        if (MclGetFileInfo(entry.name, 0, &info, 0, 0) && info.frameRate > 0)
            frames += int64_t(std::llround(info.duration * info.frameRate));
    }
    return frames;
}

int64_t MclListGetSampleCount(MclListHandle list)
{
    if (!list)
        return 0;
    int64_t samples = 0;
    for (const MclListEntry &entry : list->entries) {
        // Each named audio file adds its duration times its own sample rate: 3.5 s at 44100 Hz
        // adds 154350.
        if (entry.kind != MclListAudio || entry.name.isEmpty())
            continue;
        MclFileInfo info;
        if (MclGetFileInfo(entry.name, 0, &info, 0, 0) && info.hasAudio)
            samples += int64_t(std::llround(info.duration * info.sampleRate));
    }
    return samples;
}

int MclListGetName(MclListHandle list, int index, char *buffer, int bufferSize)
{
    if (!list || index < 0 || size_t(index) >= list->entries.size())
        return 0;
    // An existing index returns 1 even when no buffer is given. A longer name is cut to bufferSize
    // - 1 bytes, and the terminator always goes at index n.
    if (buffer && bufferSize > 0) {
        const QByteArray name = list->entries[size_t(index)].name.toUtf8();
        const int n = std::min<int>(int(name.size()), bufferSize - 1);
        std::memcpy(buffer, name.constData(), size_t(n));
        buffer[n] = '\0';
    }
    return 1;
}

void MclListFree(MclListHandle list)
{
    delete list;
}

// ---- output and format ------------------------------------------------------

void MclSetOutputFile(MclHandle handle, const QString &videoName, const QString &audioName)
{
    if (!handle)
        return;
    handle->videoName = videoName;
    handle->audioName = audioName;
}
void MclVideoSetFileName(MclHandle handle, const QString &name)
{
    if (handle)
        handle->videoName = name;
}
void MclAudioSetFileName(MclHandle handle, const QString &name)
{
    if (handle)
        handle->audioName = name;
}

void MclEnableMPEG2(MclHandle handle, int enable)
{
    if (!handle)
        return;
    handle->settings.mpeg2 = enable != 0;
    // Turning MPEG-2 off forces the VCD kind. Turning it on moves only a VCD kind to DVD, so an
    // SVCD or H.264 kind stays as it was.
    if (!enable)
        handle->settings.kind = MclKind::Vcd;
    else if (handle->settings.kind == MclKind::Vcd)
        handle->settings.kind = MclKind::Dvd;
}

void MclSetFrameRate(MclHandle handle, double fps)
{
    // Zero, negative and NaN rates all fail fps > 0 and are ignored.
    if (handle && fps > 0)
        handle->settings.fps = fps;
}

void MclSetKeepDuration(MclHandle handle, int value)
{
    if (handle)
        handle->settings.keepDuration = value;
}

void MclSetAudioCrossfade(MclHandle handle, double seconds)
{
    // Non-finite or non-positive values store 0, which plays the files one after the other.
    if (handle)
        handle->settings.crossfadeSeconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

void MclAddAudioOverlay(MclHandle handle, const QString &fileName, double atSeconds, double fromSeconds,
                        double seconds, double gain, double musicGain)
{
    if (!handle)
        return;
    // The check rejects negatives as well as NaN and infinity. A bad argument drops the overlay
    // without any report. musicGain is capped at 1 when stored.
    const auto finite = [](double v) { return std::isfinite(v) && v >= 0; };
    if (!finite(atSeconds) || !finite(fromSeconds) || !finite(seconds) || seconds <= 0 || !finite(gain) ||
        !finite(musicGain))
        return;
    handle->settings.overlays.push_back(
        MclAudioOverlay{fileName, atSeconds, fromSeconds, seconds, gain, std::min(musicGain, 1.0)});
}

void MclSetAudioFadeOut(MclHandle handle, double endSeconds, double seconds)
{
    if (!handle)
        return;
    // An invalid pair stores -1 and 0, turning off any fade set earlier. A negative end with a
    // valid length is stored as given.
    const bool valid = std::isfinite(endSeconds) && std::isfinite(seconds) && seconds > 0;
    handle->settings.fadeOutEnd = valid ? endSeconds : -1;
    handle->settings.fadeOutSeconds = valid ? seconds : 0;
}

void MclSetResolution(MclHandle handle, int width, int height)
{
    if (handle && width > 0 && height > 0) {
        handle->settings.width = width;
        handle->settings.height = height;
    }
}

void MclSetCodec(MclHandle handle, int what, int codec)
{
    // Only what 11 is handled. Unknown codec numbers leave the settings unchanged.
    if (!handle || what != 11)
        return;
    switch (codec) {
    case 1:
        handle->settings.kind = MclKind::Vcd;
        handle->settings.mpeg2 = false;
        break;
    case 3:
        handle->settings.kind = MclKind::Svcd;
        handle->settings.mpeg2 = true;
        break;
    case 4:
        handle->settings.kind = MclKind::Dvd;
        handle->settings.mpeg2 = true;
        break;
    case 5:
        handle->settings.kind = MclKind::H264;
        handle->settings.mpeg2 = false;
        break;
    default:
        break;
    }
}

void MclSetBitRate(MclHandle handle, int what, int rate, int a, int b, int c)
{
    if (!handle)
        return;
    // For video, max and min are clamped to 0 or more and stored even when rate is not positive. c
    // == -1 selects constant rate, and any other c selects variable rate. The audio rate changes
    // only with what 18 and a positive rate.
    if (what == 11) {
        if (rate > 0)
            handle->settings.videoRate = rate;
        handle->settings.videoMax = std::max(a, 0);
        handle->settings.videoMin = std::max(b, 0);
        handle->settings.constantRate = c == -1;
    } else if (what == 18 && rate > 0) {
        handle->settings.audioRate = rate;
    }
}

// Only stored.
void MclSetQuality(MclHandle handle, int, int quality)
{
    if (handle)
        handle->settings.quality = quality;
}

// Channels and bits are dropped, and a non-positive sample rate is ignored.
void MclSetAudioFormat(MclHandle handle, int sampleRate, int, int)
{
    if (handle && sampleRate > 0)
        handle->settings.sampleRate = sampleRate;
}

void MclForceCompatibility(MclHandle handle, int value)
{
    if (handle)
        handle->settings.compatibility = value;
}

void MclMpegSetAspectRatio(MclHandle handle, int code)
{
    // Codes outside 1..4 leave the aspect as it was.
    if (handle && code >= 1 && code <= 4)
        handle->settings.aspectCode = code;
}

void MclSetFormatPreset(MclHandle handle, int preset, int ntsc)
{
    // Only preset 2 is known. It overwrites kind, size, rate and bit rates, so settings made
    // before it are replaced, while calls made after it still apply.
    if (!handle || preset != 2)
        return;
    MclSettings &s = handle->settings;
    s.kind = MclKind::Dvd;
    s.mpeg2 = true;
    s.width = 720;
    s.height = ntsc ? 480 : 576;
    s.fps = ntsc ? 30000.0 / 1001.0 : 25.0;
    s.videoRate = 6000;
    s.videoMax = 9000;
    s.videoMin = 0;
    s.constantRate = false;
    s.audioRate = 224;
    s.sampleRate = 48000;
}

// ---- running ----------------------------------------------------------------

int MclConvert(MclHandle handle)
{
    if (!handle)
        return -1;
    // Every run starts clean. elapsedAtEnd of -1 marks a run in progress, during which
    // MclGetElapsedTime reads the clock live.
    handle->abortRequested = false;
    handle->lastError = 0;
    handle->lastErrorText.clear();
    handle->framesDone = 0;
    handle->samplesDone = 0;
    handle->elapsedAtEnd = -1.0;
    handle->clock.start();
    const bool ok = mcl::runConversion(*handle);
    handle->elapsedAtEnd = handle->clock.elapsed() / 1000.0;
    // A failed run that set no code reports -1, so a failure never returns 0.
    if (!ok && handle->lastError == 0)
        handle->lastError = -1;
    return ok ? 0 : handle->lastError;
}

void MclAbort(MclHandle handle)
{
    // Only sets the flag. MclConvert clears it when a run starts, so an abort made before a run
    // does not carry into it.
    if (handle)
        handle->abortRequested = true;
}

int MclCheckError(MclHandle handle)
{
    return handle ? handle->lastError : -1;
}

QString MclGetErrorStr(MclHandle handle)
{
    return handle ? handle->lastErrorText : QString();
}

double MclGetElapsedTime(MclHandle handle)
{
    // Before the first run the clock is invalid and 0 is returned. After a run, the time frozen at
    // its end is returned.
    if (!handle || !handle->clock.isValid())
        return 0.0;
    if (handle->elapsedAtEnd >= 0)
        return handle->elapsedAtEnd;
    return handle->clock.elapsed() / 1000.0;
}

double MclGetRemainingTime(MclHandle handle, int64_t totalFrames, int64_t totalSamples)
{
    if (!handle)
        return 0.0;
    // Frames decide when totalFrames > 0, otherwise samples do. With 20 s elapsed and 250 of 1000
    // frames done, the result is 20 × 0.75 / 0.25 = 60 s. The share is capped at 1, so counts past
    // the total give 0 rather than a negative time.
    double done = 0.0;
    if (totalFrames > 0)
        done = double(handle->framesDone) / double(totalFrames);
    else if (totalSamples > 0)
        done = double(handle->samplesDone) / double(totalSamples);
    if (done <= 0.0)
        return 0.0;
    done = std::min(done, 1.0);
    return MclGetElapsedTime(handle) * (1.0 - done) / done;
}

void MclMakeTimeStr(double seconds, char *buffer)
{
    if (!buffer)
        return;
    if (!(seconds > 0)) // also catches NaN
        seconds = 0;
    // Capped at 99:59:59 so that the hours keep two digits. For example, 3725.9 s becomes 3725 and
    // prints "01:02:05".
    seconds = std::min(seconds, 99.0 * 3600 + 59 * 60 + 59);
    const int total = int(seconds);
    std::snprintf(buffer, 16, "%02d:%02d:%02d", (total / 3600) % 100, (total / 60) % 60, total % 60);
}

int MclGetFileInfo(const QString &fileName, int, MclFileInfo *info, int, int)
{
    if (!info)
        return 0;
    *info = MclFileInfo();
    // info was reset above, so a file that cannot be opened leaves every field zero and returns 0.
    media::InputFormatPtr input = media::openLocalInput(fileName, nullptr);
    if (!input)
        return 0;
    AVFormatContext *ctx = input.get();
    const int videoIndex = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex >= 0) {
        const AVStream *stream = ctx->streams[videoIndex];
        // Cover art in an MP3 is an attached picture, not a video.
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            info->hasVideo = true;
            info->width = stream->codecpar->width;
            info->height = stream->codecpar->height;
            // avg_frame_rate is used when its numerator is nonzero, otherwise r_frame_rate. A zero
            // denominator gives a rate of 0.
            const AVRational rate =
                stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
            info->frameRate = rate.den ? av_q2d(rate) : 0.0;
        }
    }
    if (audioIndex >= 0) {
        const AVStream *stream = ctx->streams[audioIndex];
        info->hasAudio = true;
        info->sampleRate = stream->codecpar->sample_rate;
        info->channels = stream->codecpar->ch_layout.nb_channels;
    }
    // With a video stream, or without a positive container duration, the container's duration is
    // used when positive, otherwise the audio stream's. An audio-only file with a valid container
    // duration goes through audioSeconds, which prefers the audio stream's own duration.
    if (info->hasVideo || ctx->duration == AV_NOPTS_VALUE || ctx->duration <= 0)
        info->duration = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0
                             ? double(ctx->duration) / AV_TIME_BASE
                             : audioSeconds(ctx, audioIndex >= 0 ? ctx->streams[audioIndex] : nullptr);
    else
        info->duration = audioSeconds(ctx, audioIndex >= 0 ? ctx->streams[audioIndex] : nullptr);
    return 1;
}

// ---- callback helpers -------------------------------------------------------

void MclSrcSetDIB(MclSource *source, const QImage &frame)
{
    if (!source || frame.isNull())
        return;
    // Null frames are ignored above. Each frame is converted to RGB32 and, when its size differs
    // from a valid target size, scaled to it without keeping the aspect ratio.
    QImage copy = frame.convertToFormat(QImage::Format_RGB32);
    if (source->targetSize.isValid() && copy.size() != source->targetSize)
        copy = copy.scaled(source->targetSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Shared until either side draws on it: the caller may reuse its bitmap at once.
    source->frame = copy;
    source->hasFrame = true;
}

void MclSrcSetFrameRate(MclSource *source, double fps)
{
    // Rejects zero, negative, NaN and infinite rates, and leaves the previous rate in place when
    // it does.
    if (source && fps > 0 && std::isfinite(fps)) {
        source->rate = fps;
        source->rateSet = true;
    }
}

void MclSrcFinished(MclSource *source)
{
    if (source)
        source->finished = true;
}

void MclSrcSetFile(MclSource *source, const QString &fileName)
{
    if (!source)
        return;
    // Stores the name and marks that a file was handed.
    source->file = fileName;
    source->hasFile = true;
}
