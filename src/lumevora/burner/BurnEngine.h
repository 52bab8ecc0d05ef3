#pragma once

#include <memory>

#include <QList>
#include <QObject>
#include <QTimer>
#include <QPointer>
#include <QString>

#include "common/platform/Job.h"
#include "lumevora/burner/BurnTexts.h"
#include "lumevora/burner/ImageVerifier.h"

class BurnWriteJob;
namespace burn {
struct burn_drive_info;
}

/** One entry of the engine's device list. */
struct BurnDevice
{
    QString name;
    QString address;        ///< libburn's drive address ("/dev/sr0")
    bool imageFile = false; ///< the "ISO image file" pseudo-writer
    bool compatible = false;
    int driveIndex = -1; ///< index into the scanned drives (real writers)
};

struct BurnMedium
{
    bool present = false;
    bool writable = false;
    qint64 freeBlocks = 0;
};

/** What a write does: the check boxes of the burner window. */
struct BurnSettings
{
    QString volumeId = QStringLiteral("NEW DISC");
    int volumeType = Burn::DvdVideoBridgeVolumeType;
    bool autoVerify = false;
    bool mode2XA = false; ///< CD only: shown, no effect on a DVD image
    bool cacheImage = false;
    bool testWrite = false;
    bool finalize = true;
    bool bufferProtection = false;
    int writeMode = Burn::WriteModeTrackAtOnce;
    double speedFactor = 0; ///< 0: the writer's fastest
};

/**
 * @brief The disc engine: libburn's writers plus the "ISO image file"
 * pseudo-writer, a DVD-Video image made by genisoimage, a write as a Job,
 * and the check of the written image.
 *
 * The calls follow the burner window's order: initialize(), the device list,
 * the writer's speeds and medium, the image's trees and settings, write().
 * Events of a write arrive on the engine's thread.
 */
class BurnEngine : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool scanDrives = true;       ///< ask libburn for real writers
        bool offerImageFile = true;   ///< list the "ISO image file" entry last
        qint64 imageFileCapacity = 0; ///< >0: the pseudo-medium holds at most this many bytes
    };

    explicit BurnEngine(QObject *parent = nullptr);
    explicit BurnEngine(const Options &options, QObject *parent = nullptr);
    ~BurnEngine() override;

    /** Starts libburn and scans the writers, waiting in a local event loop
     *  (for the command line); false when libburn cannot start. */
    bool initialize();
    /** The same without waiting: initialized() says when the devices are
     *  known (at once when no drive is scanned or libburn cannot start). */
    void startInitialize();
    bool isInitializing() const { return m_scanTimer.isActive(); }
    int deviceCount() const { return int(m_devices.size()); }
    const BurnDevice &device(int index) const { return m_devices.at(index); }
    /** Number of real writers found (the pseudo-writer not counted). */
    int writerCount() const;

    /** Write speeds of a device as factors of the medium's 1x; empty when it reports none. */
    QList<double> writeSpeeds(int index);
    bool hasCapability(int index, int capability);
    /** Reloads the medium state of a device. */
    BurnMedium medium(int index);

    /** File the "ISO image file" writer writes; its folder decides the free space. */
    void setImageFile(const QString &path) { m_imageFile = path; }
    QString imageFile() const { return m_imageFile; }

    void clearRoot();
    /** Adds a folder under @p imagePath of the image ("/VIDEO_TS"). */
    bool addTree(const QString &sourceFolder, const QString &imagePath);
    QList<ImageTree> trees() const { return m_trees; }
    int fileCount() const;
    int folderCount() const;
    int blockSize() const { return Burn::BlockSize; }
    /** Bytes of the image genisoimage makes of the trees (an estimate while it cannot make one). */
    qint64 imageSize();

    BurnSettings &settings() { return m_settings; }
    const BurnSettings &settings() const { return m_settings; }

    /** Starts writing to device @p index; false when it cannot start (the
     *  reason came as writeError). */
    bool write(int index);
    void abort();
    bool isWriting() const;
    /** The running or last write (nullptr before the first). */
    BurnWriteJob *job() const { return m_job; }

signals:
    void initialized(bool ok);
    void writeStatus(int status, int imageProgress);
    void writeError(const Burn::WriteError &error);
    void fileVerifyStart(int fileCount);
    void fileVerify(const QString &discPath, const QString &sourcePath, int status, int fileIndex,
                    int fileCount);
    void fileVerifyComplete(int fileCount, int matchedFiles);

private:
    bool pollScan();
    void endInitialize(bool scanned);
    void releaseDrives();
    bool grab(int index);
    qint64 estimatedSize() const;

    Options m_options;
    QList<BurnDevice> m_devices;
    burn::burn_drive_info *m_driveInfos = nullptr;
    unsigned int m_driveCount = 0;
    QTimer m_scanTimer;
    int m_grabbed = -1;
    QList<ImageTree> m_trees;
    QString m_imageFile;
    BurnSettings m_settings;
    qint64 m_sizeCache = -1;
    QString m_sizeKey;
    QPointer<BurnWriteJob> m_job;
};

/**
 * @brief One write: the image made by genisoimage (streamed, or cached in a
 * file first), written by libburn, then checked when Auto-Verify is on.
 */
class BurnWriteJob : public Job
{
    Q_OBJECT
public:
    struct Plan
    {
        QList<ImageTree> trees;
        BurnSettings settings;
        qint64 imageSize = 0;
        bool imageFile = false;
        QString targetFile;    ///< the image file (pseudo-writer)
        QString cacheFile;     ///< QTemporaryFile template of the cached image
        void *drive = nullptr; ///< grabbed libburn drive (real writer)
        QString deviceName;
    };

    explicit BurnWriteJob(Plan plan, QObject *parent = nullptr);

    /** The genisoimage arguments that make the image of @p trees, read from
     *  @p stagedRoot (a folder of links to the trees) when given. */
    static QStringList imageArguments(const QList<ImageTree> &trees, const QString &volumeId,
                                      const QString &output, const QString &stagedRoot = QString());
    static QString imageTool();

signals:
    void initialized(bool ok);
    void writeStatus(int status, int imageProgress);
    void writeError(const Burn::WriteError &error);
    void fileVerifyStart(int fileCount);
    void fileVerify(const QString &discPath, const QString &sourcePath, int status, int fileIndex,
                    int fileCount);
    void fileVerifyComplete(int fileCount, int matchedFiles);

protected:
    Outcome work() override;

private:
    template <typename Call> void post(Call &&call);
    void status(int value, int progress = 0);
    Outcome fail(const Burn::WriteError &error);
    Outcome cancelled();
    Outcome verify(const QString &imageFile);

    Plan m_plan;
    int m_lastStatus = -1;
    int m_lastProgress = -1;
};

Q_DECLARE_METATYPE(Burn::WriteError)
