#pragma once

/**
 * @brief MPEG encoder library: a frame-pulling MPEG-1/MPEG-2 (and H.264 MP4)
 * encoder with audio from a list of files, built on FFmpeg.
 *
 * The call set is deliberately flat and handle based: the slideshow and the
 * DVD builder drive it the same way. Every handle is owned by the caller and
 * released with the matching Free call. Callbacks run inside MclConvert on the
 * thread that called it.
 */

#include <cstdint>
#include <functional>

#include <QImage>
#include <QSize>
#include <QString>

struct MclEncoder;
struct MclList;
struct MclSource;
struct MclText;
struct MclImage;

using MclHandle = MclEncoder *;
using MclListHandle = MclList *;

/** Video source: hand one frame (MclSrcSetDIB), optionally change the rate
 *  (MclSrcSetFrameRate), or end the video (MclSrcFinished). */
using MclVideoSourceProc = std::function<void(MclSource *source, intptr_t value)>;
/** Audio source: hand the index-th file (MclSrcSetFile) or report finished. */
using MclAudioSourceProc = std::function<void(MclSource *source, int index)>;
/** Called on every output frame before it is encoded; may draw on @p frame
 *  (Format_RGB32, output size). */
using MclVideoFuncProc = std::function<void(intptr_t value, QImage *frame, intptr_t value2)>;
using MclAudioFuncProc = std::function<void(intptr_t value, void *samples, intptr_t count)>;
/** kind: 0 done, 1 preparing, 2 reducing colours, 3 running. */
using MclProgressProc = std::function<void(MclHandle handle, int kind, int64_t frames, int64_t samples)>;
/** @p action starts at 0 (stop the run); 2 asks the library to go on where it can. */
using MclErrorProc = std::function<void(MclHandle handle, int code, int *action)>;

/** List entry kinds. */
constexpr int MclListVideo = 8;
constexpr int MclListAudio = 16;

// ---- encoder handle -------------------------------------------------------
MclHandle MclCreate();
inline MclHandle MclAlloc()
{
    return MclCreate();
}
void MclFree(MclHandle handle);

void MclAssignVideoSource(MclHandle handle, MclVideoSourceProc proc);
void MclAssignVideoFunc(MclHandle handle, MclVideoFuncProc proc);
void MclAssignAudioSource(MclHandle handle, MclAudioSourceProc proc);
void MclAssignAudioFunc(MclHandle handle, MclAudioFuncProc proc);
void MclAssignProgress(MclHandle handle, MclProgressProc proc);
void MclAssignError(MclHandle handle, MclErrorProc proc);

// ---- lists -----------------------------------------------------------------
MclListHandle MclListCreate();
inline MclListHandle MclListAlloc()
{
    return MclListCreate();
}
/** Appends an entry; order is kept. Video entries (kind 8, empty name) take
 *  their frames from the video source; audio entries (kind 16) are files. */
int MclListAdd(MclListHandle list, const QString &name, int kind, int reserved1, int reserved2);
/** Frames a video list will give (0 when they come from a source callback). */
int64_t MclListGetFrameCount(MclListHandle list);
/** Samples of all audio files at their own rates (files probed on demand). */
int64_t MclListGetSampleCount(MclListHandle list);
/** Copies the index-th name into @p buffer (bufferSize bytes, UTF-8, zero
 *  terminated); nonzero when the index exists. */
int MclListGetName(MclListHandle list, int index, char *buffer, int bufferSize);
void MclListFree(MclListHandle list);

// ---- output and format ----------------------------------------------------
/** Equal names: one multiplexed program stream; different names: a video
 *  elementary stream and an MPEG audio stream. */
void MclSetOutputFile(MclHandle handle, const QString &videoName, const QString &audioName);
void MclVideoSetFileName(MclHandle handle, const QString &name);
void MclAudioSetFileName(MclHandle handle, const QString &name);

void MclEnableMPEG2(MclHandle handle, int enable = 1);
void MclSetFrameRate(MclHandle handle, double fps);
/** Nonzero: MclAbort lets the source frame on screen run its full duration
 *  (a still handed with a low rate) before the output ends; 0: it ends at once. */
void MclSetKeepDuration(MclHandle handle, int value);
void MclSetResolution(MclHandle handle, int width, int height);
/** what 11 = video; codec 1 MPEG-1 VCD, 3 MPEG-2 SVCD, 4 MPEG-2 DVD, 5 H.264
 *  with AAC audio in an MP4 file (index at the front; one file only). */
void MclSetCodec(MclHandle handle, int what, int codec);
/** what 11: video bit rate, maximum, minimum (kb/s), last value -1 = constant
 *  rate; what 18: audio bit rate in kb/s (other values ignored). */
void MclSetBitRate(MclHandle handle, int what, int rate, int a, int b, int c);
/** Accepted and ignored: the encoder settings of each output kind fix the
 *  quality (the value is kept only so that callers need no change). */
void MclSetQuality(MclHandle handle, int what, int quality);
void MclSetAudioFormat(MclHandle handle, int sampleRate, int channels, int bits);
/** Accepted and ignored: every output is written to the standard of its kind. */
void MclForceCompatibility(MclHandle handle, int value);
/** Blends each audio file of the list into the next over @p seconds (the
 *  end of one fading out as the next fades in); 0 plays them one after the
 *  other, as by default. */
void MclSetAudioCrossfade(MclHandle handle, double seconds);
/** Fades the sound out over @p seconds so that it is silent from
 *  @p endSeconds of the output on; a negative end (the default) fades nothing. */
void MclSetAudioFadeOut(MclHandle handle, double endSeconds, double seconds);
/** Plays the sound of @p fileName (its first sound stream, from
 *  @p fromSeconds into it) for @p seconds from @p atSeconds of the output
 *  on, at @p gain, over the list's files, which are lowered to
 *  @p musicGain meanwhile (eased over a quarter second either side). */
void MclAddAudioOverlay(MclHandle handle, const QString &fileName, double atSeconds, double fromSeconds,
                        double seconds, double gain, double musicGain);
/** 1 square pixels, 2 4:3, 3 16:9, 4 2.21:1 (display aspect). */
void MclMpegSetAspectRatio(MclHandle handle, int code);
inline void MclVideoSetAspectRatio(MclHandle handle, int code)
{
    MclMpegSetAspectRatio(handle, code);
}
/** preset 2: DVD; ntsc 1 gives 720x480 at 30000/1001, 0 gives 720x576 at 25. */
void MclSetFormatPreset(MclHandle handle, int preset, int ntsc);

// ---- running ---------------------------------------------------------------
/** Runs the whole conversion; returns when the output is complete, aborted or
 *  failed. Nonzero on failure (see MclGetError). */
int MclConvert(MclHandle handle);
/** Ends the run early with a valid file; may be called from a callback.
 *  See MclSetKeepDuration for the frame on screen. */
void MclAbort(MclHandle handle);
/** Nonzero when the last run failed. */
int MclCheckError(MclHandle handle);
inline int MclGetError(MclHandle handle)
{
    return MclCheckError(handle);
}
QString MclGetErrorStr(MclHandle handle);

double MclGetElapsedTime(MclHandle handle);
/** Seconds still to go, from the elapsed time and the share done: output
 *  frames of @p totalFrames when known (> 0), else samples of @p totalSamples;
 *  0 before anything is done. */
double MclGetRemainingTime(MclHandle handle, int64_t totalFrames, int64_t totalSamples);
/** "hh:mm:ss" into @p buffer (at least 16 bytes). */
void MclMakeTimeStr(double seconds, char *buffer);

struct MclFileInfo
{
    double duration = 0.0; ///< seconds
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    int sampleRate = 0;
    int channels = 0;
    bool hasVideo = false;
    bool hasAudio = false;
};
/** Probes a media file; nonzero on success. */
int MclGetFileInfo(const QString &fileName, int reserved, MclFileInfo *info, int reserved2, int reserved3);

// ---- callback helpers ------------------------------------------------------
/** Hands one frame: scaled when its size differs from the output, otherwise
 *  shared copy-on-write, so the caller may draw on or drop its QImage at once.
 *  (A QImage made over the caller's own memory must be copied first.) */
void MclSrcSetDIB(MclSource *source, const QImage &frame);
/** Frames per second of the source, from the frame handed in this call on
 *  (a still handed with 1/3 lasts three seconds). */
void MclSrcSetFrameRate(MclSource *source, double fps);
void MclSrcFinished(MclSource *source);
void MclSrcSetFile(MclSource *source, const QString &fileName);
inline void MclSourceSetDIB(MclSource *s, const QImage &f)
{
    MclSrcSetDIB(s, f);
}
inline void MclSourceSetFrameRate(MclSource *s, double fps)
{
    MclSrcSetFrameRate(s, fps);
}
inline void MclSourceFinished(MclSource *s)
{
    MclSrcFinished(s);
}
inline void MclSourceSetFile(MclSource *s, const QString &f)
{
    MclSrcSetFile(s, f);
}

// ---- text ------------------------------------------------------------------
MclText *MclTextCreate();
inline MclText *MclTextAlloc()
{
    return MclTextCreate();
}
/** size in points; charset (a Windows character set number) is accepted and
 *  ignored: texts are Unicode and every font draws every script it has. */
void MclTextSetFont(MclText *text, const QString &fontName, int size, int weightFlag, int charset);
/** Colours are 0x00BBGGRR values; background -1 = transparent. The outline
 *  colour is accepted and ignored: texts are drawn plain or with a shadow. */
void MclTextSetColor(MclText *text, uint32_t color, uint32_t shadowColor, uint32_t outlineColor,
                     int background);
/** mode 2: drop shadow at (dx, dy). */
void MclTextShadow(MclText *text, int mode, int dx, int dy);
/** Draws the glyphs @p factor times their width (0.5 .. 2), so that they
 *  keep their shape on a display whose pixels are not square. */
void MclTextSetStretch(MclText *text, double factor);
/** Size in pixels of @p str as MclTextOut draws it (width, line height). */
QSize MclTextMeasure(MclText *text, const QString &str);
/** Draws one line with its top-left corner at (x, y). */
void MclTextOut(QImage *frame, MclText *text, int x, int y, const QString &str);
inline void MclImgText(QImage *frame, MclText *text, int x, int y, const QString &str)
{
    MclTextOut(frame, text, x, y, str);
}
void MclTextFree(MclText *text);

// ---- images ----------------------------------------------------------------
MclImage *MclImgCreate();
/** Reads a picture file into the image; nonzero on success. */
int MclSimpleReadImage(MclImage *image, const QString &fileName);
/** Writes the image (format from the extension); the three values are
 *  accepted for compatibility. Nonzero on success. */
int MclSimpleWriteImage(MclImage *image, const QString &fileName, uint32_t a, uint32_t b, uint32_t c);
/** The image's pixels, for drawing with MclTextOut. */
QImage *MclImgBits(MclImage *image);
void MclImgFree(MclImage *image);
