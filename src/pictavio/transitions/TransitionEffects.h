#pragma once

#include <QImage>
#include <QRect>

/**
 * @brief The numbered transition effects.
 *
 * An effect procedure draws, onto @p frame (holding the whole old picture,
 * Format_RGB32, W x H), the parts of @p picture (the new picture, Format_RGB32,
 * W x H) visible at @p progress 1..99. @p r is (0, 0, W, H); @p step is the
 * engine's step 1..100. Procedures keep no state between frames.
 */
using EffectProc = void (*)(QImage &frame, const QImage &picture, const QRect &r, int step, int progress);

struct TEffect
{
    const char *Name;
    EffectProc Proc;
};

constexpr int EffectCount = 154;

/** Effect table entry @p number, 1..EffectCount; other numbers give an
 *  unnamed entry that draws nothing. */
const TEffect &effectEntry(int number);
