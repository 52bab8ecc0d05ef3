#pragma once

#include <cstdint>
#include <functional>

#include <QList>
#include <QString>

/** A folder of the image and where its files come from. */
struct ImageTree
{
    QString sourceFolder; ///< folder on disk
    QString imagePath;    ///< path in the image, "/VIDEO_TS"
};

/**
 * @brief Reads a written image's ISO 9660 tree (libisofs) and compares every
 * source file with its copy in the image, byte for byte.
 *
 * The image comes from a file (the pseudo-drive's output) or from a block
 * reader (a disc read back through the drive). Results are reported per file
 * with the verify statuses of Burn::VerifyStatus.
 */
class ImageVerifier
{
public:
    /** Reads @p size bytes at byte @p offset of the image; false on a read error. */
    using RangeReader = std::function<bool(qint64 offset, char *buffer, qint64 size)>;

    struct FileResult
    {
        QString discPath;   ///< "/VIDEO_TS/VTS_01_1.VOB"
        QString sourcePath; ///< the file on disk
        int status = 0;
    };

    struct Summary
    {
        bool opened = false; ///< the image's tree could be read
        QString error;       ///< why not
        int fileCount = 0;
        int matched = 0;
        bool cancelled = false;
        QList<FileResult> failures;
    };

    std::function<void(int fileCount)> onStart;
    std::function<void(const FileResult &result, int index, int fileCount)> onFile;
    std::function<bool()> isCancelled;

    Summary verifyFile(const QString &imageFile, const QList<ImageTree> &trees);
    Summary verifyRanges(RangeReader reader, const QList<ImageTree> &trees);

    /** Source files of @p trees with their image paths, in a fixed order. */
    static QList<FileResult> sourceFiles(const QList<ImageTree> &trees);

private:
    Summary verify(RangeReader reader, const QList<ImageTree> &trees);
};
