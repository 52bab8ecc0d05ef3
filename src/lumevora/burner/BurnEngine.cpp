/*
 * Wraps libburn for the burner. BurnEngine scans the drives and lists them as BurnDevice entries,
 * with an optional image-file pseudo-device last. It grabs one drive at a time for speed,
 * capability and medium queries, and collects the folder trees that make the disc. write() checks
 * the plan and hands it to a BurnWriteJob, whose work() runs on the job's worker: genisoimage
 * makes a DVD-Video image from a temporary folder of links, streamed through a pipe or cached in a
 * file; libburn writes it to the drive or, through a stdio: pseudo-drive, to a partial file; an
 * optional check compares the result with the sources; and a finished image file is renamed into
 * place last.
 */
#include "lumevora/burner/BurnEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "common/platform/AppFolders.h"
#include "common/platform/ConsoleRunner.h"

#include <libburn/libburn.h>

using namespace burn;

namespace {

// One DVD 1x in kB/s, the unit libburn's speed list uses.
constexpr double DvdSpeedOneX = 1385.0;

bool startLibburn()
{
    // call_once starts the library once per process, even with several engines; a failed start is
    // remembered and not retried.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = burn_initialize() == 1;
        if (ready) {
            // Failures are read from the queue and shown in our own words;
            // nothing is printed to the terminal by the library.
            burn_msgs_set_severities(const_cast<char *>("SORRY"), const_cast<char *>("NEVER"),
                                     const_cast<char *>("lumevora : "));
        }
    });
    return ready;
}

struct LibburnMessage
{
    int code = 0;
    int osErrno = 0;
    QString text;
};

/** The last (most telling) failure message queued since the last call. */
LibburnMessage takeMessages()
{
    LibburnMessage last;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    int code = 0;
    int osErrno = 0;
    // Every queued message of severity SORRY or higher is drained, so the next call starts from an
    // empty queue; only the last one is kept.
    while (burn_msgs_obtain(const_cast<char *>("SORRY"), &code, text, &osErrno, severity) == 1) {
        last.code = code;
        last.osErrno = osErrno;
        last.text = QString::fromLocal8Bit(text).trimmed();
    }
    return last;
}

// Turns a Qt file error into the errno a WriteError carries: permissions become EACCES, resources
// ENOSPC, anything else EIO.
int errnoOf(const QFileDevice &file)
{
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return EACCES;
    case QFileDevice::ResourceError:
        return ENOSPC;
    default:
        return EIO;
    }
}

/**
 * A folder of our own that holds only links to the disc's VIDEO_TS and
 * AUDIO_TS: whatever else lies in the DVD folder (an image, a stray file)
 * stays off the disc. Removed when it goes.
 */
class ImageRoot
{
public:
    // QTemporaryDir fills in the XXXXXX; the folder and its links are removed with the object.
    explicit ImageRoot(const QList<ImageTree> &trees)
        : m_dir(QDir::tempPath() + QStringLiteral("/lumevora-image-XXXXXX"))
    {
        // With no trees nothing is linked, m_ready stays false and path() is empty.
        if (!m_dir.isValid() || trees.isEmpty())
            return;
        // Each link is named after its source's last folder, so /d/VIDEO_TS appears as VIDEO_TS in
        // the root; any failed link leaves path() empty.
        for (const ImageTree &tree : trees)
            if (!QFile::link(tree.sourceFolder,
                             m_dir.path() + QLatin1Char('/') + QFileInfo(tree.sourceFolder).fileName()))
                return;
        m_ready = true;
    }
    /** Empty when it could not be made. */
    QString path() const { return m_ready ? m_dir.path() : QString(); }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

} // namespace

// ---------------------------------------------------------------------------

BurnEngine::BurnEngine(QObject *parent) : BurnEngine(Options(), parent) {}

BurnEngine::BurnEngine(const Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    qRegisterMetaType<Burn::WriteError>();
}

BurnEngine::~BurnEngine()
{
    if (m_job && m_job->isRunning()) {
        m_job->cancel();
        // The job's destructor waits for its worker; it must end before the drives go.
        delete m_job;
    }
    releaseDrives();
}

bool BurnEngine::initialize()
{
    // The blocking form of startInitialize(): the answer may come before exec() (libburn failed,
    // no scan asked for, or the first poll finished), and then the loop is never entered.
    std::optional<bool> result;
    QEventLoop loop;
    const QMetaObject::Connection done = connect(this, &BurnEngine::initialized, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    startInitialize();
    if (!result)
        loop.exec();
    disconnect(done);
    return result.value_or(false);
}

void BurnEngine::startInitialize()
{
    // A scan that is still polling is not started again; its own initialized() is still to come.
    if (m_scanTimer.isActive())
        return;
    if (!startLibburn()) {
        emit initialized(false);
        return;
    }
    // Drives of an earlier scan are released first, because the scan below replaces m_driveInfos.
    releaseDrives();
    m_devices.clear();
    if (!m_options.scanDrives) {
        // With scanning off only the image-file device, if offered, is listed.
        endInitialize(false);
        return;
    }
    // The scan runs on libburn's own thread and only says when asked: ask on
    // a timer, so that the caller's thread goes on meanwhile.
    m_scanTimer.setInterval(20);
    m_scanTimer.callOnTimeout(this, &BurnEngine::pollScan, Qt::UniqueConnection);
    if (!pollScan())
        m_scanTimer.start();
}

bool BurnEngine::pollScan()
{
    // 0 means the scan has not finished; any answer other than 1 is taken as a failed scan, and
    // initialization still succeeds with no drives.
    const int scanned = burn_drive_scan(&m_driveInfos, &m_driveCount);
    if (scanned == 0)
        return false;
    m_scanTimer.stop();
    if (scanned != 1) {
        m_driveInfos = nullptr;
        m_driveCount = 0;
    }
    endInitialize(true);
    return true;
}

void BurnEngine::endInitialize(bool scanned)
{
    if (scanned) {
        for (unsigned int i = 0; i < m_driveCount; ++i) {
            const burn_drive_info &info = m_driveInfos[i];
            char address[BURN_DRIVE_ADR_LEN] = {0};
            burn_drive_get_adr(&m_driveInfos[i], address);
            BurnDevice device;
            device.address = QString::fromLocal8Bit(address);
            // Vendor and product are trimmed one by one and then together, so a blank vendor
            // leaves no leading space: "" and "DVDRW" give "DVDRW (address)".
            device.name = QString(QString::fromLatin1(info.vendor).trimmed() + QLatin1Char(' ') +
                                  QString::fromLatin1(info.product).trimmed())
                              .trimmed() +
                          QStringLiteral(" (") + device.address + QLatin1Char(')');
            // A DVD folder goes only to a DVD writer.
            device.compatible = info.write_dvdr || info.write_dvdram;
            // Ties the entry back to m_driveInfos for grab(); the image-file entry has none.
            device.driveIndex = int(i);
            m_devices.append(device);
        }
    }
    // Appended after every drive, so the pseudo-device is always the last entry.
    if (m_options.offerImageFile) {
        BurnDevice file;
        file.name = Burn::ImageFileDeviceName;
        file.imageFile = true;
        file.compatible = true;
        m_devices.append(file);
    }
    emit initialized(true);
}

int BurnEngine::writerCount() const
{
    // Counts real DVD writers only; the image-file entry is left out although it is compatible.
    return int(std::count_if(m_devices.cbegin(), m_devices.cend(),
                             [](const BurnDevice &d) { return !d.imageFile && d.compatible; }));
}

void BurnEngine::releaseDrives()
{
    if (!m_driveInfos)
        return;
    // A grabbed drive is released before the info array that holds it is freed.
    if (m_grabbed >= 0)
        burn_drive_release(m_driveInfos[m_grabbed].drive, 0);
    m_grabbed = -1;
    burn_drive_info_free(m_driveInfos);
    m_driveInfos = nullptr;
    m_driveCount = 0;
}

bool BurnEngine::grab(int index)
{
    // Only a real drive of the current scan can be grabbed; the image-file entry has no libburn
    // drive.
    if (index < 0 || index >= m_devices.size() || m_devices[index].imageFile || !m_driveInfos)
        return false;
    const int drive = m_devices[index].driveIndex;
    // At most one drive stays grabbed: asking again for the same drive costs nothing, and another
    // drive first releases the current one.
    if (m_grabbed == drive)
        return true;
    if (m_grabbed >= 0)
        burn_drive_release(m_driveInfos[m_grabbed].drive, 0);
    m_grabbed = -1;
    // On failure nothing stays grabbed, since m_grabbed was already reset.
    if (burn_drive_grab(m_driveInfos[drive].drive, 1) != 1)
        return false;
    m_grabbed = drive;
    return true;
}

QList<double> BurnEngine::writeSpeeds(int index)
{
    QList<double> speeds;
    if (!grab(index))
        return speeds;
    burn_speed_descriptor *list = nullptr;
    if (burn_drive_get_speedlist(m_driveInfos[m_grabbed].drive, &list) == 1) {
        for (burn_speed_descriptor *s = list; s; s = s->next) {
            if (s->write_speed <= 0)
                continue;
            // Speeds come in kB/s and are divided by one DVD 1x and rounded to one decimal: 11080
            // gives 8.0 and 5540 gives 4.0; equal factors are listed once.
            const double factor = std::round(s->write_speed / DvdSpeedOneX * 10.0) / 10.0;
            if (!speeds.contains(factor))
                speeds.append(factor);
        }
        burn_drive_free_speedlist(&list);
    }
    // Fastest first.
    std::sort(speeds.begin(), speeds.end(), std::greater<double>());
    return speeds;
}

bool BurnEngine::hasCapability(int index, int capability)
{
    // Buffer protection is the only capability asked of a drive; it is probed by trying to switch
    // on underrun proof in a throwaway options object.
    if (capability != Burn::BufferProtectionCapability || !grab(index))
        return false;
    burn_write_opts *opts = burn_write_opts_new(m_driveInfos[m_grabbed].drive);
    if (!opts)
        return false;
    const bool can = burn_write_opts_set_underrun_proof(opts, 1) == 1;
    burn_write_opts_free(opts);
    return can;
}

BurnMedium BurnEngine::medium(int index)
{
    BurnMedium medium;
    if (index < 0 || index >= m_devices.size())
        return medium;
    if (m_devices[index].imageFile) {
        // The pseudo-medium is the free space of the image file's folder.
        medium.present = true;
        medium.writable = true;
        QString folder = QFileInfo(m_imageFile).absolutePath();
        // A target whose folder does not exist yet is measured at its nearest existing parent:
        // /mnt/a/b/x.iso with only /mnt present is measured at /mnt.
        while (!folder.isEmpty() && !QFileInfo(folder).isDir() && folder != QDir::rootPath())
            folder = QFileInfo(folder).absolutePath();
        qint64 free = QStorageInfo(folder).bytesAvailable();
        if (m_options.imageFileCapacity > 0)
            free = free < 0 ? m_options.imageFileCapacity : std::min(free, m_options.imageFileCapacity);
        // Rounded down to whole blocks; a negative size gives 0.
        medium.freeBlocks = std::max<qint64>(0, free) / Burn::BlockSize;
        return medium;
    }
    if (!grab(index))
        return medium;
    burn_drive *drive = m_driveInfos[m_grabbed].drive;
    const burn_disc_status status = burn_disc_get_status(drive);
    // A disc in any state but empty or not ready counts as present; only blank or appendable ones
    // are writable, and only those report free space.
    medium.present = status != BURN_DISC_EMPTY && status != BURN_DISC_UNREADY;
    medium.writable = status == BURN_DISC_BLANK || status == BURN_DISC_APPENDABLE;
    medium.freeBlocks = medium.writable ? burn_disc_available_space(drive, nullptr) / Burn::BlockSize : 0;
    return medium;
}

void BurnEngine::clearRoot()
{
    m_trees.clear();
    // -1 marks the cached size stale, so imageSize() measures again.
    m_sizeCache = -1;
}

bool BurnEngine::addTree(const QString &sourceFolder, const QString &imagePath)
{
    if (!QFileInfo(sourceFolder).isDir())
        return false;
    QString path = imagePath;
    // Paths are stored with forward slashes and a leading '/': "VIDEO_TS" and "\VIDEO_TS" both
    // become "/VIDEO_TS".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // The source is kept as an absolute path, which imageArguments compares folder by folder.
    m_trees.append({QFileInfo(sourceFolder).absoluteFilePath(), path});
    m_sizeCache = -1;
    return true;
}

int BurnEngine::fileCount() const
{
    return int(ImageVerifier::sourceFiles(m_trees).size());
}

int BurnEngine::folderCount() const
{
    int count = 0;
    for (const ImageTree &tree : m_trees) {
        ++count;
        // Each tree counts once for itself and once for every folder beneath it.
        QDirIterator it(tree.sourceFolder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
    }
    return count;
}

qint64 BurnEngine::estimatedSize() const
{
    // Until genisoimage can lay the image out: the files in whole blocks
    // plus the volume descriptors and directories of a small disc.
    qint64 blocks = 300;
    for (const ImageVerifier::FileResult &file : ImageVerifier::sourceFiles(m_trees))
        blocks += (QFileInfo(file.sourcePath).size() + Burn::BlockSize - 1) / Burn::BlockSize;
    return blocks * Burn::BlockSize;
}

qint64 BurnEngine::imageSize()
{
    // The key joins the adjusted volume id and every tree, so a change to either forces a new
    // measurement.
    const QString volumeId = Burn::isoVolumeId(m_settings.volumeId);
    QString key = volumeId;
    for (const ImageTree &tree : m_trees)
        key += QLatin1Char('\n') + tree.sourceFolder + QLatin1Char('=') + tree.imagePath;
    if (m_sizeCache >= 0 && key == m_sizeKey)
        return m_sizeCache;
    // The staged root exists only for this measurement and is removed when the function returns.
    const ImageRoot staged(m_trees);
    const QStringList arguments = BurnWriteJob::imageArguments(m_trees, volumeId, QString(), staged.path());
    qint64 size = -1;
    if (!arguments.isEmpty() && !staged.path().isEmpty()) {
        ConsoleRun run;
        run.program = BurnWriteJob::imageTool();
        run.arguments = QStringList{QStringLiteral("-print-size")} + arguments;
        // Anything other than a clean exit within two minutes with a positive count on the last
        // line falls back to estimatedSize().
        run.timeLimitMs = 120000;
        const ConsoleResult result = run.program.isEmpty() ? ConsoleResult() : ConsoleRunner::run(run);
        if (result.started && result.exitCode == 0) {
            bool ok = false;
            // The block count is the last line genisoimage prints.
            const QStringList lines = result.lines();
            const qint64 blocks = lines.isEmpty() ? 0 : lines.last().trimmed().toLongLong(&ok);
            if (ok && blocks > 0)
                size = blocks * Burn::BlockSize;
        }
    }
    if (size < 0)
        size = estimatedSize();
    // The fallback is cached too, so a failing genisoimage is not run again until the key changes.
    m_sizeCache = size;
    m_sizeKey = key;
    return size;
}

bool BurnEngine::isWriting() const
{
    return m_job && m_job->isRunning();
}

bool BurnEngine::write(int index)
{
    // One write per engine at a time.
    if (isWriting())
        return false;
    if (index < 0 || index >= m_devices.size() || !m_devices[index].compatible) {
        // Every refusal is also sent through writeError, so a listener learns the reason and not
        // only the false return.
        emit writeError({Burn::DeviceError, ENODEV, Burn::NoWriterText, QString(), QString()});
        return false;
    }
    const BurnDevice &device = m_devices[index];
    BurnWriteJob::Plan plan;
    plan.trees = m_trees;
    plan.settings = m_settings;
    plan.settings.volumeId = Burn::isoVolumeId(m_settings.volumeId);
    plan.imageFile = device.imageFile;
    plan.deviceName = device.name;
    // An empty argument list means the trees are not the folders of one DVD folder with VIDEO_TS
    // among them.
    if (BurnWriteJob::imageArguments(m_trees, plan.settings.volumeId, QString()).isEmpty()) {
        const QString root = m_trees.isEmpty() ? QString() : QFileInfo(m_trees.first().sourceFolder).path();
        emit writeError(
            {Burn::SourceFileError, ENOENT,
             QStringLiteral("The image holds the AUDIO_TS and VIDEO_TS folders of one DVD folder: "),
             QDir::toNativeSeparators(root), QString()});
        return false;
    }
    // The check above guarantees at least one tree, so root is the parent folder of the first one.
    const QString root = QFileInfo(m_trees.first().sourceFolder).path();
    const QString problem = Burn::dvdFolderProblem(root);
    if (!problem.isEmpty()) {
        emit writeError({Burn::SourceFileError, ENOENT, problem + QLatin1Char(' '),
                         QDir::toNativeSeparators(root), QString()});
        return false;
    }
    if (BurnWriteJob::imageTool().isEmpty()) {
        emit writeError({Burn::SystemError, ENOENT,
                         QStringLiteral("genisoimage is not installed; it makes the disc image."), QString(),
                         QString()});
        return false;
    }
    if (device.imageFile) {
        // Refused before anything is written: a device, a folder, or a name
        // inside the folder the image is made of.
        int code = 0;
        const QString why = Burn::imageFileProblem(m_imageFile, root, &code);
        if (!why.isEmpty()) {
            emit writeError({Burn::OutputFileError, code, why + QStringLiteral(": "),
                             QDir::toNativeSeparators(m_imageFile), QString()});
            return false;
        }
        plan.targetFile = QFileInfo(m_imageFile).absoluteFilePath();
    } else {
        if (!grab(index)) {
            // libburn's queued messages give the reason the grab failed.
            const LibburnMessage message = takeMessages();
            emit writeError({Burn::DeviceError, message.code, QStringLiteral("The writer cannot be used: "),
                             message.text, device.name});
            return false;
        }
        // The job writes to the drive this engine grabbed; the engine keeps it until
        // releaseDrives().
        plan.drive = m_driveInfos[m_grabbed].drive;
    }
    // This size becomes the track size that BufferedSource reports to libburn.
    plan.imageSize = imageSize();
    // Each write caches under a name of its own: two burners may run at once.
    plan.cacheFile =
        AppFolders::dataSubFolder(QStringLiteral("lumevora")) + QStringLiteral("burn-cache-XXXXXX.iso");

    // An earlier job is cut off from this engine and deleted later, so it emits nothing more here.
    if (m_job) {
        m_job->disconnect(this);
        m_job->deleteLater();
    }
    m_job = new BurnWriteJob(plan, this);
    // The job's signals are emitted again as the engine's own.
    connect(m_job, &BurnWriteJob::writeStatus, this, &BurnEngine::writeStatus);
    connect(m_job, &BurnWriteJob::writeError, this, &BurnEngine::writeError);
    connect(m_job, &BurnWriteJob::fileVerifyStart, this, &BurnEngine::fileVerifyStart);
    connect(m_job, &BurnWriteJob::fileVerify, this, &BurnEngine::fileVerify);
    connect(m_job, &BurnWriteJob::fileVerifyComplete, this, &BurnEngine::fileVerifyComplete);
    m_job->start();
    return true;
}

void BurnEngine::abort()
{
    // Only a request: the job stops on its own and reports the outcome.
    if (m_job)
        m_job->cancel();
}

// ---------------------------------------------------------------------------

BurnWriteJob::BurnWriteJob(Plan plan, QObject *parent) : Job(parent), m_plan(std::move(plan)) {}

QString BurnWriteJob::imageTool()
{
    return ConsoleRunner::findProgram(QStringLiteral("genisoimage"));
}

QStringList BurnWriteJob::imageArguments(const QList<ImageTree> &trees, const QString &volumeId,
                                         const QString &output, const QString &stagedRoot)
{
    // genisoimage lays out a DVD-Video only from the folder that holds
    // VIDEO_TS, so every tree must be a folder of that one DVD folder.
    if (trees.isEmpty())
        return {};
    // Every tree must share the first tree's parent folder and sit at "/" plus its own name,
    // compared without case: /d/VIDEO_TS at "/video_ts" passes, at "/DISC/VIDEO_TS" it fails.
    const QString root = QFileInfo(trees.first().sourceFolder).path();
    bool hasVideo = false;
    for (const ImageTree &tree : trees) {
        const QFileInfo info(tree.sourceFolder);
        if (info.path() != root ||
            tree.imagePath.compare(QLatin1Char('/') + info.fileName(), Qt::CaseInsensitive))
            return {};
        // VIDEO_TS must be among the trees, matched with its exact case.
        hasVideo = hasVideo || info.fileName() == QLatin1String("VIDEO_TS");
    }
    if (!hasVideo)
        return {};
    // The links of the staged root, and links to files of the disc that the
    // folder check let through, are followed.
    QStringList arguments{QStringLiteral("-dvd-video"),
                          QStringLiteral("-udf"),
                          QStringLiteral("-follow-links"),
                          QStringLiteral("-quiet"),
                          QStringLiteral("-input-charset"),
                          QStringLiteral("utf-8"),
                          QStringLiteral("-V"),
                          volumeId};
    // Without -o genisoimage writes the image to standard output, which the pipe mode relies on.
    if (!output.isEmpty())
        arguments << QStringLiteral("-o") << output;
    // "--" keeps a folder name that starts with "-" from being read as an option.
    arguments << QStringLiteral("--") << (stagedRoot.isEmpty() ? root : stagedRoot);
    return arguments;
}

template <typename Call> void BurnWriteJob::post(Call &&call)
{
    // Queued to the thread this object lives in, so the emits inside run there and not on the
    // worker.
    QMetaObject::invokeMethod(this, std::forward<Call>(call), Qt::QueuedConnection);
}

void BurnWriteJob::status(int value, int progress)
{
    // A repeated pair of status and percentage is dropped, so the 50 ms poll of the write does not
    // fill the queue.
    if (value == m_lastStatus && progress == m_lastProgress)
        return;
    m_lastStatus = value;
    m_lastProgress = progress;
    post([this, value, progress] { emit writeStatus(value, progress); });
    const QString text = Burn::statusText(value);
    reportProgress(progress, text);
}

BurnWriteJob::Outcome BurnWriteJob::fail(const Burn::WriteError &error)
{
    post([this, error] { emit writeError(error); });
    // The error is posted first, then the Failed status that work() later reads from m_lastStatus,
    // then the job's error text.
    status(Burn::Failed);
    setErrorText(Burn::writeErrorText(error));
    return Outcome::Failed;
}

BurnWriteJob::Outcome BurnWriteJob::cancelled()
{
    status(Burn::Cancelled);
    setErrorText(Burn::WriteCancelledText);
    return Outcome::Cancelled;
}

namespace {

/** genisoimage writing into a pipe (streamed) or a file (cached). */
class ImageMaker
{
public:
    // Destruction stops a genisoimage that still runs, so every early return in work() ends the
    // child.
    ~ImageMaker() { stop(); }

    bool start(const QStringList &arguments, int outputFd, QString *error)
    {
        m_process.setProgram(BurnWriteJob::imageTool());
        m_process.setProcessEnvironment(NumberLocale::toolEnvironment());
        m_process.setArguments(arguments);
        m_process.setStandardInputFile(QProcess::nullDevice());
        if (outputFd >= 0) {
            // Qt first points stdout at the null device; in the child, after that set-up, dup2
            // puts the pipe's write end there, and if it fails the child exits with 127 before the
            // tool starts.
            m_process.setStandardOutputFile(QProcess::nullDevice());
            // The image goes straight into libburn's pipe, no copy on disk.
            m_process.setChildProcessModifier([outputFd] {
                if (::dup2(outputFd, STDOUT_FILENO) < 0)
                    ::_exit(127);
            });
        } else {
            // In cache mode both channels are merged, so output() holds everything genisoimage
            // printed.
            m_process.setProcessChannelMode(QProcess::MergedChannels);
        }
        m_process.start();
        // -1: no time limit on starting.
        if (!m_process.waitForStarted(-1)) {
            *error = m_process.errorString();
            return false;
        }
        return true;
    }

    /** Waits up to @p ms; true when it has ended. */
    bool wait(int ms)
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        const bool ended = m_process.waitForFinished(ms);
        // Output is gathered on every wait so nothing is lost when the process ends; in pipe mode
        // only stderr can carry text.
        m_output += m_process.readAllStandardError() + m_process.readAllStandardOutput();
        return ended || m_process.state() == QProcess::NotRunning;
    }

    bool succeeded() const
    {
        // A crash or any nonzero exit counts as failure.
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    int exitCode() const { return m_process.exitCode(); }
    QString output() const { return QString::fromLocal8Bit(m_output).trimmed(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Terminate first; after 2 s kill it and wait without a limit.
        m_process.terminate();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

/**
 * A burn_source over a pipe or a file that reads in large blocks: libburn
 * asks for one 2 KB sector per call, and a system call per sector costs more
 * than the copy itself.
 */
struct BufferedSource
{
    // One read() takes up to 1 MB, so each 2 KB request after it is only a copy.
    static constexpr size_t Capacity = 1024 * 1024;

    int fd = -1;
    off_t size = 0;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(Capacity);
    size_t pos = 0;
    size_t len = 0;

    static BufferedSource *of(burn_source *source) { return static_cast<BufferedSource *>(source->data); }

    static int read(burn_source *source, unsigned char *out, int size)
    {
        BufferedSource *self = of(source);
        int done = 0;
        // Copies until size bytes are done or the input ends; a short read from a pipe only
        // refills the buffer and goes on.
        while (done < size) {
            if (self->pos == self->len) {
                ssize_t got;
                do
                    got = ::read(self->fd, self->buffer.data(), Capacity);
                while (got < 0 && errno == EINTR);
                // A read error returns -1 to libburn even if part of this request was already
                // copied.
                if (got < 0)
                    return -1;
                if (got == 0)
                    break; // the end: only the last buffer may be short
                self->pos = 0;
                self->len = size_t(got);
            }
            const size_t n = std::min(size_t(size - done), self->len - self->pos);
            std::memcpy(out + done, self->buffer.data() + self->pos, n);
            self->pos += n;
            done += int(n);
        }
        return done;
    }
    // The expected image size given to create(); libburn may change it through set_size.
    static off_t getSize(burn_source *source) { return of(source)->size; }
    static int setSize(burn_source *source, off_t size)
    {
        of(source)->size = size;
        return 1;
    }
    // Reached through the source's free_data when libburn lets go of the source; it closes the fd
    // and deletes this object.
    static void freeData(burn_source *source)
    {
        BufferedSource *self = of(source);
        if (self->fd >= 0)
            ::close(self->fd);
        delete self;
    }

    /** Takes over @p fd; nullptr (and @p fd closed) when out of memory. */
    static burn_source *create(int fd, off_t size)
    {
        // calloc zeroes every field of burn_source not set below; the refcount of 1 is the
        // caller's reference.
        auto *source = static_cast<burn_source *>(std::calloc(1, sizeof(burn_source)));
        if (!source) {
            ::close(fd);
            return nullptr;
        }
        auto *self = new BufferedSource;
        self->fd = fd;
        self->size = size;
        source->refcount = 1;
        source->read = &BufferedSource::read;
        source->get_size = &BufferedSource::getSize;
        source->set_size = &BufferedSource::setSize;
        source->free_data = &BufferedSource::freeData;
        source->data = self;
        return source;
    }
};

struct Pipe
{
    // Both ends are closed on destruction unless ownership was handed on by setting them to -1.
    int read = -1;
    int write = -1;
    ~Pipe()
    {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
    }
};

/** The pieces of one libburn write, freed in the order libburn wants. */
struct BurnPieces
{
    burn_drive_info *infos = nullptr; // pseudo-drive only
    burn_drive *drive = nullptr;
    burn_disc *disc = nullptr;
    burn_session *session = nullptr;
    burn_track *track = nullptr;
    burn_write_opts *opts = nullptr;
    // Options, disc, session and track are freed in that order; the drive is released here only
    // when this write grabbed it itself as a pseudo-drive, while a real drive stays with the
    // engine.
    ~BurnPieces()
    {
        if (opts)
            burn_write_opts_free(opts);
        if (disc)
            burn_disc_free(disc);
        if (session)
            burn_session_free(session);
        if (track)
            burn_track_free(track);
        if (infos) {
            burn_drive_release(drive, 0);
            burn_drive_info_free(infos);
        }
    }
};

QString lastLine(const QString &text)
{
    // Empty lines are skipped, so a trailing newline does not hide the last message.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

BurnWriteJob::Outcome BurnWriteJob::work()
{
    using namespace Burn;
    // From here every return sets a final status, through fail(), cancelled() or Completed.
    status(PreparingImage);
    const BurnSettings &settings = m_plan.settings;
    const QString shownTarget = QDir::toNativeSeparators(m_plan.targetFile);
    // The pseudo-writer writes beside the chosen name, under a hidden name
    // of this write alone; the chosen name is given only to a complete image.
    QTemporaryFile part;
    QString partFile;
    // Covers every early return once the part file exists; a drive write has no part file, and
    // then it does nothing.
    const auto removePartial = [&] {
        if (!partFile.isEmpty())
            QFile::remove(partFile);
    };
    if (m_plan.imageFile) {
        // The part file lies beside the target, so the final rename stays within one folder.
        part.setFileTemplate(Burn::partFileTemplate(m_plan.targetFile));
        if (!part.open()) {
            return fail({OutputFileError, errnoOf(part), QStringLiteral("Cannot create the image file "),
                         shownTarget, QString()});
        }
        partFile = part.fileName();
        // Closed but kept: libburn reopens it by name, and part removes it on return unless
        // setAutoRemove(false) runs after the rename.
        part.close();
    }
    // The genisoimage input: the links to the disc's two folders, nothing else.
    const ImageRoot staged(m_plan.trees);
    if (staged.path().isEmpty()) {
        removePartial();
        return fail({SystemError, EIO,
                     QStringLiteral("Cannot make the folder that genisoimage reads in ") +
                         QDir::toNativeSeparators(QDir::tempPath())});
    }
    // The cache, when asked for, also has a name of its own.
    QTemporaryFile cache(m_plan.cacheFile);
    QString cacheFile;
    if (settings.cacheImage) {
        if (!cache.open()) {
            removePartial();
            return fail({OutputFileError, errnoOf(cache), QStringLiteral("Cannot create the image cache "),
                         QDir::toNativeSeparators(QFileInfo(m_plan.cacheFile).path())});
        }
        cacheFile = cache.fileName();
        // Closed so genisoimage can write to it by name; cache removes the file when work()
        // returns.
        cache.close();
    }

    // 1. The image source: genisoimage's output, through a pipe or a cache file.
    ImageMaker maker;
    Pipe pipe;
    QString startError;
    int sourceFd = -1;
    if (settings.cacheImage) {
        const QStringList arguments =
            imageArguments(m_plan.trees, settings.volumeId, cacheFile, staged.path());
        if (!maker.start(arguments, -1, &startError)) {
            removePartial();
            return fail({SystemError, ENOENT, QStringLiteral("genisoimage cannot run: ") + startError});
        }
        status(CachingImage, 0);
        // The cache mode waits for genisoimage to finish, checking for a cancel every 100 ms and
        // showing the file's growth, capped at 99 until the tool has ended well: 1.2 GB of 4 GB
        // shows 30.
        while (!maker.wait(100)) {
            if (isCancelRequested()) {
                maker.stop();
                QFile::remove(cacheFile);
                removePartial();
                return cancelled();
            }
            const qint64 done = QFileInfo(cacheFile).size();
            status(CachingImage,
                   m_plan.imageSize > 0 ? int(std::min<qint64>(99, done * 100 / m_plan.imageSize)) : 0);
        }
        if (!maker.succeeded()) {
            QFile::remove(cacheFile);
            removePartial();
            return fail({SourceFileError, maker.exitCode(),
                         QStringLiteral("The disc image could not be made (") + lastLine(maker.output()) +
                             QStringLiteral(") from "),
                         QDir::toNativeSeparators(QFileInfo(m_plan.trees.first().sourceFolder).path())});
        }
        status(CachingImage, 100);
        // O_CLOEXEC keeps this descriptor out of any child started later.
        sourceFd = ::open(QFile::encodeName(cacheFile).constData(), O_RDONLY | O_CLOEXEC);
        if (sourceFd < 0) {
            removePartial();
            return fail({OutputFileError, errno, QStringLiteral("Cannot read the cached image "),
                         QDir::toNativeSeparators(cacheFile)});
        }
    } else {
        int fds[2];
        // Both ends are close-on-exec; the child gets the write end only as the dup2 copy, which
        // does not keep the flag.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            removePartial();
            return fail({SystemError, errno, QString::fromLocal8Bit(std::strerror(errno))});
        }
        pipe.read = fds[0];
        pipe.write = fds[1];
        const QStringList arguments =
            imageArguments(m_plan.trees, settings.volumeId, QString(), staged.path());
        if (!maker.start(arguments, pipe.write, &startError)) {
            removePartial();
            return fail({SystemError, ENOENT, QStringLiteral("genisoimage cannot run: ") + startError});
        }
        // A larger pipe lets genisoimage run ahead while the writer is busy.
        ::fcntl(pipe.read, F_SETPIPE_SZ, 1024 * 1024);
        // Only the child writes now: its end of the image is the pipe's end.
        ::close(pipe.write);
        pipe.write = -1;
        sourceFd = pipe.read;
        pipe.read = -1; // libburn's source closes it
    }
    // Removes the cache file on every path past this point; in pipe mode there is none.
    const auto dropCache = [&] {
        if (settings.cacheImage)
            QFile::remove(cacheFile);
    };

    // 2. The write.
    takeMessages();
    // Stale messages were just drained, so the reasons read after a failure belong to this write;
    // the pieces are freed on every return.
    BurnPieces burn;
    if (m_plan.imageFile) {
        // The stdio: prefix makes libburn treat a plain file as a drive; it is the part file, not
        // the target.
        const QByteArray address = "stdio:" + QFile::encodeName(partFile);
        if (burn_drive_scan_and_grab(&burn.infos, const_cast<char *>(address.constData()), 0) != 1) {
            ::close(sourceFd);
            maker.stop();
            dropCache();
            removePartial();
            const LibburnMessage message = takeMessages();
            // Cleared so the destructor releases nothing from the failed grab.
            burn.infos = nullptr;
            return fail({OutputFileError, message.osErrno ? message.osErrno : EIO,
                         QStringLiteral("Cannot open the image file (") + message.text + QStringLiteral(") "),
                         shownTarget});
        }
        burn.drive = burn.infos[0].drive;
    } else {
        // A real drive was grabbed by the engine before the job started.
        burn.drive = static_cast<burn_drive *>(m_plan.drive);
    }

    // Our own buffered reader: libburn's fifo source polls with sleeps and
    // its fd source makes one system call per 2 KB sector.
    burn_source *data = BufferedSource::create(sourceFd, m_plan.imageSize);
    burn.disc = burn_disc_create();
    burn.session = burn_session_create();
    burn.track = burn_track_create();
    burn_disc_add_session(burn.disc, burn.session, BURN_POS_END);
    burn_track_define_data(burn.track, 0, 0, 1, BURN_MODE1);
    const bool sourceSet = data && burn_track_set_source(burn.track, data) == BURN_SOURCE_OK;
    // burn_track_set_source takes a reference of its own, so the creator's reference is dropped at
    // once; the track then owns the source and its fd. A failed create has already closed
    // sourceFd.
    if (data)
        burn_source_free(data);
    burn_session_add_track(burn.session, burn.track, BURN_POS_END);
    if (!sourceSet) {
        maker.stop();
        dropCache();
        removePartial();
        return fail({SystemError, ENOMEM, QStringLiteral("The image cannot be handed to the writer.")});
    }

    burn.opts = burn_write_opts_new(burn.drive);
    burn_write_opts_set_perform_opc(burn.opts, 0);
    if (m_plan.imageFile) {
        // No fsync every 16 MB: that stalls the stream at disk speed. The file
        // is written like any other program's output and flushed by the system.
        burn_write_opts_set_stdio_fsync(burn.opts, -1);
        burn_write_opts_set_dvd_obs(burn.opts, 64 * 1024);
    }
    const bool discAtOnce = settings.writeMode == WriteModeDiscAtOnce;
    // Disc-at-once becomes SAO writing with SAO blocks; any other mode becomes TAO with Mode 1
    // blocks.
    burn_write_opts_set_write_type(burn.opts, discAtOnce ? BURN_WRITE_SAO : BURN_WRITE_TAO,
                                   discAtOnce ? BURN_BLOCK_SAO : BURN_BLOCK_MODE1);
    burn_write_opts_set_simulate(burn.opts, settings.testWrite ? 1 : 0);
    burn_write_opts_set_underrun_proof(burn.opts, settings.bufferProtection ? 1 : 0);
    // An image file is always a closed disc: it cannot be appended to later.
    burn_write_opts_set_multi(burn.opts, settings.finalize || m_plan.imageFile ? 0 : 1);
    // The factor goes back to kB/s, so 8.0 gives 11080; 0 asks for the fastest speed, and an image
    // file always gets 0.
    burn_drive_set_speed(
        burn.drive, 0,
        !m_plan.imageFile && settings.speedFactor > 0 ? int(settings.speedFactor * DvdSpeedOneX) : 0);

    char reasons[BURN_REASONS_LEN] = {0};
    // The precheck gives its reasons as text, and the write is refused before any data moves.
    if (burn_precheck_write(burn.opts, burn.disc, reasons, 0) <= 0) {
        maker.stop();
        dropCache();
        removePartial();
        const QString why = QString::fromLocal8Bit(reasons).trimmed();
        if (m_plan.imageFile)
            return fail({OutputFileError, EINVAL,
                         QStringLiteral("The image file cannot be written (") + why + QStringLiteral(") "),
                         shownTarget});
        return fail(
            {DeviceError, EINVAL, QStringLiteral("The disc cannot be written: "), why, m_plan.deviceName});
    }

    status(WritingData, 0);
    burn_disc_write(burn.opts, burn.disc);
    burn_progress progress{};
    bool cancelSent = false;
    // libburn reports its state only when asked; a cancel cuts the waits short.
    while (burn_drive_get_status(burn.drive, nullptr) == BURN_DRIVE_SPAWNING)
        cancelToken()->waitFor(20);
    // Polls every 50 ms until the drive is idle; the cancel goes to the drive once, and polling
    // goes on until libburn has wound down.
    for (;;) {
        const burn_drive_status state = burn_drive_get_status(burn.drive, &progress);
        if (state == BURN_DRIVE_IDLE)
            break;
        if (isCancelRequested() && !cancelSent) {
            burn_drive_cancel(burn.drive);
            cancelSent = true;
        }
        switch (state) {
        case BURN_DRIVE_WRITING:
        case BURN_DRIVE_WRITING_SYNC:
            if (progress.sectors > 0)
                status(WritingData,
                       int(std::min<qint64>(100, qint64(progress.sector) * 100 / progress.sectors)));
            break;
        case BURN_DRIVE_WRITING_LEADIN:
        case BURN_DRIVE_WRITING_PREGAP:
            status(WritingLeadIn);
            break;
        case BURN_DRIVE_WRITING_LEADOUT:
            status(WritingLeadOut);
            break;
        case BURN_DRIVE_CLOSING_TRACK:
            status(ClosingTrack);
            break;
        case BURN_DRIVE_CLOSING_SESSION:
            status(UpdatingVolume);
            break;
        default:
            break;
        }
        cancelToken()->waitFor(50);
    }
    // Read before the cancel check, so the drive's messages are drained in every case.
    const bool wroteWell = burn_drive_wrote_well(burn.drive) == 1;
    const LibburnMessage message = takeMessages();
    // A cancel outranks whatever the drive reports.
    if (cancelSent || isCancelRequested()) {
        maker.stop();
        dropCache();
        removePartial();
        return cancelled();
    }
    if (!wroteWell) {
        maker.stop();
        dropCache();
        removePartial();
        if (m_plan.imageFile) {
            // The system's reason ("No space left on device") says most.
            QString why =
                message.osErrno ? QString::fromLocal8Bit(std::strerror(message.osErrno)) : QString();
            if (!message.text.isEmpty())
                why = why.isEmpty() ? message.text : why + QStringLiteral(" - ") + message.text;
            if (why.isEmpty())
                why = QStringLiteral("The image file could not be written");
            return fail({OutputFileError, message.osErrno ? message.osErrno : message.code,
                         why + QStringLiteral(" "), shownTarget});
        }
        return fail({DeviceError, message.code, QStringLiteral("The disc could not be written: "),
                     message.text, m_plan.deviceName});
    }
    // genisoimage has delivered everything libburn read; it must end well too.
    if (!settings.cacheImage && !maker.wait(10000))
        maker.stop();
    dropCache();
    // In pipe mode genisoimage had up to 10 s to exit after libburn read its data; a failed or
    // killed tool fails the write even though the data went out.
    if (!settings.cacheImage && !maker.succeeded()) {
        removePartial();
        return fail({SourceFileError, maker.exitCode(),
                     QStringLiteral("The disc image could not be made (") + lastLine(maker.output()) +
                         QStringLiteral(") from "),
                     QDir::toNativeSeparators(QFileInfo(m_plan.trees.first().sourceFolder).path())});
    }
    status(WritingData, 100);

    // The pseudo-drive is released before the check reads the part file, and infos is cleared so
    // the destructor does not release it twice.
    if (m_plan.imageFile && burn.infos) {
        burn_drive_release(burn.drive, 0);
        burn_drive_info_free(burn.infos);
        burn.infos = nullptr;
    }
    // An image is checked before it gets its name: one that does not match
    // its sources is not kept.
    if (settings.autoVerify && !settings.testWrite) {
        // The check reads the part file for an image, or the drive for a disc.
        const Outcome checked = verify(m_plan.imageFile ? partFile : QString());
        if (checked == Outcome::Cancelled) {
            removePartial();
            return cancelled();
        }
        if (checked == Outcome::Failed) {
            removePartial();
            // fail() inside verify() already set Failed and the error text, so nothing is added.
            if (m_lastStatus == Failed)
                return Outcome::Failed;
            if (m_plan.imageFile) {
                const QString found = errorText();
                status(Failed);
                setErrorText(found + QStringLiteral("; the image was not kept"));
                return Outcome::Failed;
            }
            // Written, but not every file matched: the write completes and
            // the job says what the check found.
            status(Completed, 100);
            return Outcome::Failed;
        }
    }
    if (m_plan.imageFile) {
        // A test write leaves nothing behind; a real one gets its name now,
        // readable like any other new file or with the rights of the one it replaces.
        if (settings.testWrite) {
            removePartial();
        } else {
            // A replaced target keeps its permissions; a new one gets read and write for the owner
            // and read for group and others.
            QFile::setPermissions(partFile, QFileInfo::exists(m_plan.targetFile)
                                                ? QFile::permissions(m_plan.targetFile)
                                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
            // On one filesystem std::rename replaces an existing target in one step.
            if (std::rename(QFile::encodeName(partFile).constData(),
                            QFile::encodeName(m_plan.targetFile).constData()) != 0) {
                const int why = errno;
                removePartial();
                return fail(
                    {OutputFileError, why, QStringLiteral("Cannot name the finished image "), shownTarget});
            }
            // From here the QTemporaryFile must not remove the renamed file.
            part.setAutoRemove(false);
        }
    }
    status(Completed, 100);
    return Outcome::Succeeded;
}

BurnWriteJob::Outcome BurnWriteJob::verify(const QString &imageFile)
{
    status(Burn::Verifying, 0);
    ImageVerifier verifier;
    // These callbacks run on the worker; their signals go out through post().
    verifier.isCancelled = [this] { return isCancelRequested(); };
    verifier.onStart = [this](int count) { post([this, count] { emit fileVerifyStart(count); }); };
    verifier.onFile = [this](const ImageVerifier::FileResult &file, int index, int count) {
        post([this, file, index, count] {
            emit fileVerify(file.discPath, QDir::toNativeSeparators(file.sourcePath), file.status, index,
                            count);
        });
        // The file's index over the count gives the percentage: file 5 of 20 shows 25; no files
        // shows 100.
        reportProgress(count > 0 ? index * 100 / count : 100,
                       QStringLiteral("Auto-Verify... ") + file.discPath);
    };
    ImageVerifier::Summary summary;
    if (m_plan.imageFile) {
        summary = verifier.verifyFile(imageFile, m_plan.trees);
    } else {
        status(Burn::ReadingBack, 0);
        auto *drive = static_cast<burn_drive *>(m_plan.drive);
        // The disc is read back through libburn in ranges; a read counts only when it returned
        // exactly size bytes.
        summary = verifier.verifyRanges(
            [drive](qint64 offset, char *buffer, qint64 size) {
                off_t count = 0;
                return burn_read_data(drive, off_t(offset), buffer, off_t(size), &count, 2) == 1 &&
                       count == size;
            },
            m_plan.trees);
    }
    if (summary.cancelled)
        return Outcome::Cancelled;
    // An unopened image or disc is a failure that names the target file or the device.
    if (!summary.opened)
        return fail({Burn::OutputFileError, EIO, summary.error + QStringLiteral(": "),
                     QDir::toNativeSeparators(m_plan.imageFile ? m_plan.targetFile : m_plan.deviceName)});
    const int count = summary.fileCount;
    const int matched = summary.matched;
    post([this, count, matched] { emit fileVerifyComplete(count, matched); });
    // Any mismatch fails the check, with the summary as the error text; work() decides what that
    // means for the write.
    if (matched != count) {
        setErrorText(Burn::verifyCompleteText(count, matched));
        return Outcome::Failed;
    }
    return Outcome::Succeeded;
}
