#pragma once

#include <optional>

#include <QString>

/** @brief The shape of one pixel on the display: num wide for den high. */
struct PixelAspect
{
    int num = 1;
    int den = 1;
    bool operator==(const PixelAspect &) const = default;
};

/** @brief One of the output kinds: the six MPEG kinds (1..6) and the two
 *  H.264 MP4 kinds (7, 8); size, rates and encoder values. */
struct OutputKind
{
    int kind = 4;
    const char *caption = "";
    int width = 0;
    int height = 0;
    int framesPerSecond = 0; ///< whole frames per second the renderer counts with
    bool mpeg2 = false;
    double encoderFrameRate = 0;
    int codec = 0;
    bool dvdBitRates = false; ///< video bit rates from the DVD settings
    int bitRate[4] = {0, 0, 0, 0};
    int audioSampleRate = 0;
    bool mp4 = false;       ///< H.264 and AAC in an MP4 file, square pixels
    int audioBitRate = 224; ///< kb/s
    bool ntsc() const { return framesPerSecond == 29; }
    /** How much larger than on a DVD of the same frame rate a caption is
     *  drawn, so that it takes the same share of the picture (the frame's
     *  height against the DVD's: 1 for DVD and SVCD, 0.5 for VCD). */
    double captionScale() const;
    /** The pixel shape that makes the whole frame show at @p aspect (1 square
     *  pixels, 2 4:3, 3 16:9, 4 2.21:1), as the encoder declares it; the MP4
     *  kinds always have square pixels. */
    PixelAspect pixelAspect(int aspect) const;

    /** The MPEG kinds 1..6; nullopt outside. */
    static std::optional<OutputKind> byNumber(int kind);
    /** The MP4 kinds 7 and 8 at @p framesPerSecond (25 or 30); nullopt for other kinds. */
    static std::optional<OutputKind> mp4Kind(int kind, int framesPerSecond);
};

/** @brief Which pictures pan and zoom in a run. */
enum class PanZoomChoice {
    FromProject, ///< each picture as its own setting says
    Automatic,   ///< every picture: its own rectangles, or an automatic motion
    Off          ///< none: every picture is a still
};

/**
 * @brief The conversion settings the user picks for one run (kept for the
 * program's lifetime, never stored in the project).
 */
struct ConversionSettings
{
    static constexpr int FirstMp4Kind = 7;
    static constexpr int LastKind = 8;
    static bool isMp4(int kind) { return kind >= FirstMp4Kind && kind <= LastKind; }

    int kind = 1;
    /** 25 or 30 for the MP4 kinds; 0 follows the standard of discKind
     *  (30 after an NTSC kind, 25 after a PAL one). */
    int mp4FramesPerSecond = 0;
    int discKind = 1; ///< the MPEG kind (1..6) chosen last
    QString outputFile;
    bool separateStreams = false;
    int dvdBitRate = 6000;
    int dvdMinimum = 2500;
    int dvdMaximum = 8000;
    int aspect = 2; ///< 1 square, 2 4:3, 3 16:9, 4 2.21:1
    bool fadeFromPrevious = true;
    int resampleFilter = 2; ///< 0..10; 1..9 scale, others crop
    bool stopWhenPicturesEnd = true;
    int defaultTransitionSeconds = 3;
    int defaultIntervalSeconds = 3;
    PanZoomChoice panZoom = PanZoomChoice::FromProject;
    /** Seconds over which each song blends into the next; 0 cuts. While
     *  blending, the show's sound also fades out over its last seconds. */
    double crossfadeSeconds = 0;
    static constexpr double MaxCrossfadeSeconds = 30;
    static constexpr double EndFadeSeconds = 2;

    OutputKind outputKind() const;
    /** The MP4 kinds' frames per second: 25 or 30. */
    int mp4Rate() const;

    /** The message that refuses @p name, empty when it is a usable MPEG
     *  name (at least 4 characters, ending in ".mpg" or ".mpeg", any case).
     *  The name is taken as it is, blanks and all. */
    static QString checkOutputName(const QString &name);
    /** As above for @p kind: the MP4 kinds want a name ending in ".mp4". */
    static QString checkOutputName(const QString &name, int kind);
    /** The file dialog's filter and the extension for @p kind. */
    static QString fileFilter(int kind);
    static QString defaultExtension(int kind);
    /** With separate streams: the name cut at the first "." of its file name,
     *  plus @p extension (".m2v", ".mp2"). A dotted folder is left alone. */
    static QString streamName(const QString &outputFile, const QString &extension);
};
