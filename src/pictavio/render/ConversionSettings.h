#pragma once

#include <optional>

#include <QString>

/** @brief One of the six output kinds (1..6): size, rates and encoder values. */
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
    bool ntsc() const { return framesPerSecond == 29; }

    /** Kinds 1..6; nullopt outside. */
    static std::optional<OutputKind> byNumber(int kind);
};

/**
 * @brief The conversion settings the user picks for one run (kept for the
 * program's lifetime, never stored in the project).
 */
struct ConversionSettings
{
    int kind = 1;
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

    OutputKind outputKind() const;

    /** The message that refuses @p name, empty when it is a usable MPEG
     *  name (at least 4 characters, ending in ".mpg" or ".mpeg", any case). */
    static QString checkOutputName(const QString &name);
    /** With separate streams: the name cut at the first "." of its file name,
     *  plus @p extension (".m2v", ".mp2"). A dotted folder is left alone. */
    static QString streamName(const QString &outputFile, const QString &extension);
};
