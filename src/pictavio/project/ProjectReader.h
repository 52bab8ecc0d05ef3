#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class Slideshow;

/**
 * @brief Loads a "*.psp" project file into a slideshow.
 *
 * Accepts CR LF and LF line ends, UTF-8 or (when the bytes are not valid
 * UTF-8) Latin-1 text. A picture whose file is missing or not a picture is
 * dropped together with its settings line and caption, so the per-picture
 * lists stay aligned. The audio and caption sections are forgiving: a broken
 * audio section ends quietly, missing captions become the default record.
 * The project is replaced only when the load succeeds.
 */
class ProjectReader
{
public:
    struct Result
    {
        bool ok = false;
        QString error;   ///< why the load failed (file error, count not a number)
        int dropped = 0; ///< picture lines skipped because the file is no picture
    };

    /** Called once per loaded picture (position, count) when the large-picture
     *  check is on; the check keeps every picture as it is. */
    using CheckProgress = std::function<void(int position, int count)>;

    static Result read(const QString &path, Slideshow &show, const CheckProgress &largePictureCheck = {});
    /** Same on file bytes already in memory. */
    static Result parse(const QByteArray &bytes, Slideshow &show,
                        const CheckProgress &largePictureCheck = {});
};
