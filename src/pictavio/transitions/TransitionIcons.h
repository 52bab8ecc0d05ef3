#pragma once

#include <QImage>
#include <QList>

/** Icon indices beyond the effects. */
constexpr int TransitionIconFolder = 151;
constexpr int TransitionIconRandom = 152;
constexpr int TransitionIconSerial = 153;

/** @brief The 154 effect icons, 16 x 16: icon n (0..150) shows effect n part-way
 *  between two contrasting tiles; 151 a folder, 152 Random, 153 Serial.
 *  Drawing them leaves the shared random sequence untouched. */
QList<QImage> transitionIcons();
QImage transitionIcon(int index);
