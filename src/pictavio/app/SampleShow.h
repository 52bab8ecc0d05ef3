#pragma once

#include <QString>

/** @brief The built-in sample show: pictures drawn here, a short tune encoded
 *  here, and "sample.psp" tying them together with transitions and captions. */
namespace SampleShow {
/** Writes everything into @p folder (created when missing). Returns the
 *  project path, or an empty text and @p error on failure. */
QString write(const QString &folder, QString *error);
/** A tune of @p seconds (a few sine tones) as MP3, or WAV when no MP3
 *  encoder is available; returns the file written, empty on failure. */
QString writeTune(const QString &pathWithoutExtension, double seconds, QString *error);
} // namespace SampleShow
