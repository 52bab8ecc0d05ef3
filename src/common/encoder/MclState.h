#pragma once

/** @brief The state behind the flat Mcl handles (internal to the library). */

#include <atomic>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QString>

#include "common/encoder/Mcl.h"

/** One entry of a list: a file name and its kind (8 video, 16 audio). */
struct MclListEntry
{
    QString name;
    int kind = 0;
};

struct MclList
{
    std::vector<MclListEntry> entries;
};

/** What one call of a source callback handed over. */
struct MclSource
{
    QSize targetSize;
    QImage frame;
    bool hasFrame = false;
    bool rateSet = false;
    double rate = 0.0;
    bool finished = false;
    QString file;
    bool hasFile = false;

    void reset()
    {
        frame = QImage();
        hasFrame = false;
        rateSet = false;
        rate = 0.0;
        finished = false;
        file.clear();
        hasFile = false;
    }
};

/** A sound played over the list's files at a time of the output. */
struct MclAudioOverlay
{
    QString file;
    double at = 0;      ///< seconds of the output where it starts
    double from = 0;    ///< seconds into the file where it starts
    double seconds = 0; ///< how long it plays
    double gain = 1;
    double musicGain = 1; ///< of the list's files while it plays
};

/** Output kinds the encoder can write. */
enum class MclKind { Vcd, Svcd, Dvd, H264 };

struct MclSettings
{
    MclKind kind = MclKind::Dvd;
    bool mpeg2 = true;
    double fps = 25.0;
    int width = 720;
    int height = 576;
    int videoRate = 6000; ///< kb/s
    int videoMax = 9000;  ///< kb/s
    int videoMin = 0;     ///< kb/s
    bool constantRate = false;
    int audioRate = 224; ///< kb/s
    int sampleRate = 0;  ///< 0: the kind's default
    int aspectCode = 2;
    int keepDuration = 0;
    int quality = 0;
    int compatibility = 0;
    double crossfadeSeconds = 0; ///< each audio file blends into the next over this time
    double fadeOutEnd = -1;      ///< seconds of the output where the faded sound is silent; < 0: no fade
    double fadeOutSeconds = 0;
    std::vector<MclAudioOverlay> overlays; ///< in the order they were added
};

struct MclEncoder
{
    MclVideoSourceProc videoSource;
    MclVideoFuncProc videoFunc;
    MclAudioSourceProc audioSource;
    MclAudioFuncProc audioFunc;
    MclProgressProc progress;
    MclErrorProc error;

    QString videoName;
    QString audioName;
    MclSettings settings;

    std::atomic<bool> abortRequested{false};
    int lastError = 0;
    QString lastErrorText;

    QElapsedTimer clock;
    double elapsedAtEnd = -1.0;
    int64_t framesDone = 0;
    int64_t samplesDone = 0;
};

struct MclText
{
    QString fontName = QStringLiteral("Arial");
    int pointSize = 18;
    int weightFlag = 1;
    int charset = 0;
    uint32_t color = 0xC0C0C0;
    uint32_t shadowColor = 0;
    uint32_t outlineColor = 0x808080;
    int background = -1;
    int shadowMode = 0;
    int shadowDx = 0;
    int shadowDy = 0;
    double stretch = 1.0; ///< width of the glyphs against their height, for frames of non-square pixels
};

struct MclImage
{
    QImage image;
};

namespace mcl {
/** Runs one conversion for @p encoder; false on failure (error already recorded). */
bool runConversion(MclEncoder &encoder);
/** Pixel size the text calls use for a font of @p points. */
int textPixelSize(int points);
/** Writes a 24-bit uncompressed BMP. */
bool writeBmp24(const QImage &image, const QString &fileName);
} // namespace mcl
