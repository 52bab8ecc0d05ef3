#pragma once

#include <QString>

/**
 * @brief The numbers the disc engine reports and the fixed texts the burner
 * window and the command line show for them.
 */
namespace Burn {

/** Write statuses, in the order a write passes through them. */
enum WriteStatus : int {
    PreparingImage = 0,
    CachingImage = 1, ///< the image is being written to the cache file
    WritingData = 2,  ///< the image is going to the medium
    ReadingBack = 3,  ///< a real disc is being re-read before its check
    ClosingTrack = 4,
    WritingLeadIn = 5,
    WritingLeadOut = 6,
    Verifying = 7,
    UpdatingVolume = 8,
    Completed = 9,
    Cancelled = 10,
    Failed = 11,
};

/** Kinds of write errors. */
enum WriteErrorKind : int {
    DeviceError = 1,
    OutputFileError = 2,
    SourceFileError = 3,
    SystemError = 5,
};

/** Per-file results of the check after writing. */
enum VerifyStatus : int {
    SourceUnreadable = 0,
    DestinationUnreadable = 1,
    ContentMismatch = 2,
    SizeMismatch = 3,
    Matched = 6,
};

/** Capability asked for before offering buffer protection. */
constexpr int BufferProtectionCapability = 57;
/** Volume type of the DVD-Video image, the only one offered. */
constexpr int DvdVideoBridgeVolumeType = 5;
/** Write modes. */
constexpr int WriteModeTrackAtOnce = 2;
constexpr int WriteModeDiscAtOnce = 248;
constexpr int BlockSize = 2048;

struct WriteError
{
    WriteError() = default;
    WriteError(int kind_, int code_, QString first_, QString second_ = QString(), QString third_ = QString())
        : kind(kind_), code(code_), first(std::move(first_)), second(std::move(second_)),
          third(std::move(third_))
    {
    }

    int kind = 0;
    int code = 0;
    /** Device errors use all three, file errors the first two (a description
     *  and the path), the others the first. */
    QString first;
    QString second;
    QString third;
};

/** Status panel 1 for a write status; empty when the status shows no text. */
QString statusText(int status);
/** True for the statuses that end a write (9, 10, 11). */
bool isFinalStatus(int status);
QString writeErrorText(const WriteError &error);
/** Message for a per-file check result; empty for a match and unknown values. */
QString verifyErrorText(int status, const QString &discPath, const QString &sourcePath);
QString verifyCompleteText(int fileCount, int matchedFiles);
QString verifyStartText(int fileCount);
/** What the check found, kept beside the end status: "Auto-Verify: 6 of 6 MATCHED". */
QString verifiedText(int fileCount, int matchedFiles);
/** "Data Image Size: 4.2 GB". */
QString imageSizeText(qint64 bytes);
/** Beside the volume ID box: how @p given is written when the disc takes
 *  it changed, else the box's usual note. */
QString volumeIdNote(const QString &given);
QString freeSpaceMessage(double freeBytes, double neededBytes);
/** A speed factor as listed: "4x", "2.4x". */
QString speedText(double factor);
/** Numbers in the shortest general form. */
QString numberText(double value);

/**
 * ISO 9660 keeps at most 32 characters of A-Z, 0-9, "_" and blanks in a
 * volume identifier; lower case letters become capitals, other characters
 * "_", and the rest is cut. @p changed tells whether anything besides the
 * case changed (the caller says so to the user).
 */
QString isoVolumeId(const QString &text, bool *changed = nullptr);
QString volumeIdChangedText(const QString &given, const QString &used);

/** Empty when @p dvdFolder holds a finished disc (VIDEO_TS/VIDEO_TS.IFO)
 *  whose VIDEO_TS and AUDIO_TS hold only regular files, or links to regular
 *  files of those two folders; otherwise the message that refuses the write. */
QString dvdFolderProblem(const QString &dvdFolder);

/**
 * Why @p imageFile cannot receive the image of @p dvdFolder ("The image file
 * is a folder"), empty when it can: only a new name or a regular file outside
 * the DVD folder, in a folder that exists, with a name short enough for its
 * temporary name. @p code receives the matching system error number.
 */
QString imageFileProblem(const QString &imageFile, const QString &dvdFolder, int *code = nullptr);
/** The QTemporaryFile template of the hidden name an image is written under
 *  beside @p imageFile until it is complete. */
QString partFileTemplate(const QString &imageFile);

extern const QString NoDevicesText; // listing found nothing
extern const QString NoWriterText;  // Burn without a device
extern const QString InitFailedText;
extern const QString InsertMediaText;
extern const QString WriteNotStartedText;
extern const QString AbortingText;
extern const QString WriteCancelledText;
extern const QString WriteCompleteText;
extern const QString WriteVerifyCompleteText;
extern const QString ImageFileDeviceName; // "ISO image file"
extern const QString VolumeTypeText;

} // namespace Burn
