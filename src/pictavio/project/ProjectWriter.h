#pragma once

#include <QString>

class Slideshow;

/**
 * @brief Writes a slideshow to a "*.psp" project file (CR LF lines, UTF-8).
 *
 * Line 1 "N|first frame"; per picture its path and "effect|transition*interval!";
 * the audio count and paths; one caption record per picture. The file is
 * replaced as a whole; the modified mark is not touched.
 */
class ProjectWriter
{
public:
    /** The project as file text. */
    static QString text(const Slideshow &show);
    /** The file's bytes: file names as they are on disk (see DiskName). */
    static QByteArray bytes(const Slideshow &show);
    /** Empty on success, else the file error text. */
    static QString write(const Slideshow &show, const QString &path);
};
