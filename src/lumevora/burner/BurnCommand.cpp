/*
 * Runs the burner's command-line modes on top of BurnEngine. runBurnCommand parses the options,
 * checks the DVD folder and any image-file target, initializes the engine and picks the target:
 * the image-file pseudo-device, a named writer, or the first compatible one. It then adds the
 * folder's AUDIO_TS and VIDEO_TS trees, sets the write settings, checks free space, starts the
 * write and waits in a local event loop, turning engine signals into lines and progress through
 * Printer. runListDevices prints the drives the scan finds. Each failure prints to err and returns
 * an ExitCode value.
 */
#include "lumevora/burner/BurnCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "common/cli/ExitCode.h"
#include "common/platform/AppFolders.h"
#include "common/platform/Job.h"

namespace {

constexpr int ExitFailed = ExitCode::Failed;
constexpr int ExitBadArguments = ExitCode::BadArguments;
constexpr int ExitBadInput = ExitCode::BadInput;

struct Printer
{
    // Sends output to the caller's callbacks when they are set; lines fall back to out, and
    // progress without a callback is dropped.
    BurnCommandIo &io;
    void line(const QString &text)
    {
        if (io.line)
            io.line(text);
        else
            io.out << text << Qt::endl;
    }
    void progress(const QString &phase, int percent)
    {
        if (io.progress)
            io.progress(phase, percent);
    }
    void done()
    {
        // Called before the closing messages, so a progress display can end first; out is flushed
        // either way.
        if (io.done)
            io.done();
        io.out.flush();
    }
};

struct BurnArguments
{
    // -1 means no writer was named; with iso empty as well, the first compatible writer is used.
    int device = -1;
    QString iso;
    QString volumeId = QStringLiteral("New Disc");
    bool verify = false;
    bool testWrite = false;
};

bool parse(const QStringList &arguments, BurnArguments *parsed, QString *error)
{
    // Index 0 is skipped: it holds "--burn" itself.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // An option that takes a value matches only when one follows; otherwise it falls through
        // to the unknown-option error, as a trailing "--iso" does.
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--device") && hasValue) {
            bool ok = false;
            parsed->device = arguments.at(++i).toInt(&ok);
            // Text fails toInt and a negative number fails the range check, so "--device x" and
            // "--device -2" both stop here.
            if (!ok || parsed->device < 0) {
                *error = QStringLiteral("--device takes a writer's number from --list-devices.");
                return false;
            }
        } else if (a == QLatin1String("--iso") && hasValue) {
            parsed->iso = arguments.at(++i);
            if (parsed->iso.isEmpty()) {
                *error = QStringLiteral("--iso takes the name of the image file to write.");
                return false;
            }
        } else if (a == QLatin1String("--volume-id") && hasValue) {
            // Taken as given; isoVolumeId adjusts it later and says when it changed.
            parsed->volumeId = arguments.at(++i);
        } else if (a == QLatin1String("--verify")) {
            parsed->verify = true;
        } else if (a == QLatin1String("--test-write")) {
            parsed->testWrite = true;
        } else {
            *error = QStringLiteral("Unknown or incomplete option: ") + a;
            return false;
        }
    }
    // Repeated options overwrite each other, so the last --device or --iso counts before this
    // check.
    if (parsed->device >= 0 && !parsed->iso.isEmpty()) {
        *error = QStringLiteral("Choose either --device or --iso, not both.");
        return false;
    }
    return true;
}

} // namespace

namespace BurnCommand {

QString dvdFolder()
{
    return AppFolders::dataSubFolder(QStringLiteral("lumevora")) + QStringLiteral("dvd");
}

QString usage()
{
    return QStringLiteral(
        "lumevora --burn [--device N | --iso FILE] [--volume-id TEXT] [--verify] [--test-write]\n"
        "lumevora --list-devices\n");
}

} // namespace BurnCommand

int runListDevices(BurnCommandIo &io)
{
    BurnEngine::Options options = io.engine;
    // Listing shows real drives only; the image-file pseudo-device is not added.
    options.offerImageFile = false;
    BurnEngine engine(options);
    if (!engine.initialize()) {
        io.err << Burn::InitFailedText << Qt::endl;
        return ExitFailed;
    }
    int listed = 0;
    for (int i = 0; i < engine.deviceCount(); ++i) {
        const BurnDevice &device = engine.device(i);
        io.out << i << ": " << device.name;
        if (!device.compatible)
            io.out << " (reads only, not listed in the burner)";
        io.out << Qt::endl;
        listed += device.compatible ? 1 : 0;
    }
    if (listed == 0)
        io.out << "No DVD writer was found on this computer. A disc image can still be written with "
                  "--burn --iso FILE."
               << Qt::endl;
    io.out.flush();
    return 0;
}

int runBurnCommand(const QStringList &arguments, BurnCommandIo &io)
{
    BurnArguments args;
    QString error;
    if (!parse(arguments, &args, &error)) {
        io.err << error << Qt::endl << BurnCommand::usage();
        io.err.flush();
        return ExitBadArguments;
    }
    // An empty io.dvdFolder means the folder of the last build.
    const QString dvd = io.dvdFolder.isEmpty() ? BurnCommand::dvdFolder() : io.dvdFolder;
    const QString problem = Burn::dvdFolderProblem(dvd);
    if (!problem.isEmpty()) {
        io.err << problem << Qt::endl;
        // Nothing fit to write is bad input, not a failed write.
        return ExitBadInput;
    }
    // A target that would lose a device, a folder or the disc itself is named before any work.
    if (!args.iso.isEmpty()) {
        const QString why = Burn::imageFileProblem(args.iso, dvd);
        if (!why.isEmpty()) {
            io.err << why << ": " << QDir::toNativeSeparators(args.iso) << Qt::endl;
            return ExitBadArguments;
        }
    }

    BurnEngine::Options options = io.engine;
    // The pseudo-device is offered only when --iso was given.
    options.offerImageFile = !args.iso.isEmpty();
    // An image file needs no drive: the scan of the real ones is skipped.
    if (!args.iso.isEmpty())
        options.scanDrives = false;
    BurnEngine engine(options);
    if (!engine.initialize()) {
        io.err << Burn::InitFailedText << Qt::endl;
        return ExitFailed;
    }
    int index = -1;
    if (!args.iso.isEmpty()) {
        // The engine appends the image-file device after every drive, so its index is
        // deviceCount() - 1; with the scan skipped it is 0.
        index = engine.deviceCount() - 1;
        engine.setImageFile(QFileInfo(args.iso).absoluteFilePath());
    } else if (args.device >= 0) {
        // A number past the list, or one of a drive that cannot write DVDs, is refused as bad
        // input.
        if (args.device >= engine.deviceCount() || !engine.device(args.device).compatible) {
            io.err << "There is no DVD writer number " << args.device << " (see --list-devices)." << Qt::endl;
            return ExitBadInput;
        }
        index = args.device;
    } else {
        // Without --device or --iso the lowest-numbered compatible drive is taken.
        for (int i = 0; i < engine.deviceCount() && index < 0; ++i)
            if (engine.device(i).compatible)
                index = i;
        if (index < 0) {
            io.err << Burn::NoWriterText << Qt::endl
                   << "A disc image can be written with --iso FILE instead." << Qt::endl;
            return ExitFailed;
        }
    }

    Printer printer{io};
    // The root is rebuilt from scratch; a missing AUDIO_TS is left out, while a root without
    // VIDEO_TS is refused later by write().
    engine.clearRoot();
    for (const QString &name : {QStringLiteral("AUDIO_TS"), QStringLiteral("VIDEO_TS")})
        if (QFileInfo(dvd + QLatin1Char('/') + name).isDir())
            engine.addTree(dvd + QLatin1Char('/') + name, QLatin1Char('/') + name);

    bool changed = false;
    const QString volumeId = Burn::isoVolumeId(args.volumeId, &changed);
    // The adjusted volume id is used; the user is told the name it became.
    if (changed)
        printer.line(Burn::volumeIdChangedText(args.volumeId, volumeId));
    BurnSettings &settings = engine.settings();
    settings.volumeId = volumeId;
    settings.autoVerify = args.verify;
    settings.testWrite = args.testWrite;
    // Finalizing and disc-at-once are fixed here; only verify and test write come from the
    // options.
    settings.finalize = true;
    settings.writeMode = Burn::WriteModeDiscAtOnce;

    // The free-space check of the window.
    const BurnMedium medium = engine.medium(index);
    // For the image file, medium() always reports a present, writable medium with the free space
    // of the target's folder.
    if (!medium.present || !medium.writable) {
        io.err << Burn::InsertMediaText << Qt::endl;
        return ExitFailed;
    }
    // Computed in doubles: 2,295,104 free blocks of 2048 bytes give 4,700,372,992 bytes.
    const double freeBytes = double(engine.blockSize()) * double(medium.freeBlocks);
    // imageSize() measures with genisoimage or falls back to an estimate, and caches the result.
    const double needed = double(engine.imageSize());
    if (freeBytes < needed) {
        io.err << Burn::freeSpaceMessage(freeBytes, needed) << Qt::endl;
        return ExitFailed;
    }
    printer.line(
        QStringLiteral("Writing ") + QDir::toNativeSeparators(dvd) + QStringLiteral(" to ") +
        (args.iso.isEmpty() ? engine.device(index).name : QDir::toNativeSeparators(engine.imageFile())) +
        QStringLiteral(" (") + Burn::numberText(needed / 1024 / 1024) + QStringLiteral(" MB)"));

    QStringList errors;
    int finalStatus = -1;
    // Captures are by reference: these locals live until the function returns, and the connections
    // end with engine.
    QObject::connect(&engine, &BurnEngine::writeStatus, [&](int status, int percent) {
        const QString text = Burn::statusText(status);
        // Caching and writing become progress, other states that are not final become lines, and
        // final states are only recorded for the messages below.
        if (status == Burn::CachingImage)
            printer.progress(QStringLiteral("Caching Image:"), percent);
        else if (status == Burn::WritingData)
            printer.progress(QStringLiteral("Writing:"), percent);
        else if (!text.isEmpty() && !Burn::isFinalStatus(status))
            printer.line(text);
        if (Burn::isFinalStatus(status))
            finalStatus = status;
    });
    QObject::connect(&engine, &BurnEngine::writeError,
                     [&](const Burn::WriteError &e) { errors << Burn::writeErrorText(e); });
    QObject::connect(&engine, &BurnEngine::fileVerifyStart,
                     [&](int count) { printer.line(Burn::verifyStartText(count)); });
    QObject::connect(&engine, &BurnEngine::fileVerify,
                     [&](const QString &disc, const QString &source, int status, int index, int count) {
                         const QString text = Burn::verifyErrorText(status, disc, source);
                         if (!text.isEmpty())
                             printer.line(text);
                         // The file's index over the count gives the percentage: file 3 of 12
                         // shows 25%.
                         printer.progress(QStringLiteral("Auto-Verify:"), qRound(index * 100.0 / count));
                     });
    QObject::connect(&engine, &BurnEngine::fileVerifyComplete,
                     [&](int count, int matched) { printer.line(Burn::verifyCompleteText(count, matched)); });

    // A refusal was reported through writeError and is already in errors, so the reasons are
    // printed before the general message.
    if (!engine.write(index)) {
        printer.done();
        for (const QString &text : errors)
            io.err << text << Qt::endl;
        io.err << Burn::WriteNotStartedText << Qt::endl;
        return ExitFailed;
    }
    QTimer cancelPoll;
    // With a cancel token, it is checked every 50 ms; abort() is sent once, and only while the
    // write still runs.
    if (io.cancel) {
        QObject::connect(&cancelPoll, &QTimer::timeout, [&] {
            if (io.cancel->isCancelled() && engine.isWriting()) {
                printer.line(Burn::AbortingText);
                engine.abort();
                cancelPoll.stop();
            }
        });
        cancelPoll.start(50);
    }
    BurnWriteJob *job = engine.job();
    // A job that has already ended will not emit finished again, so the loop runs only while it is
    // still going.
    if (!job->hasEnded()) {
        QEventLoop loop;
        // Queued, so the events the job posted before its end are handled first.
        QObject::connect(job, &Job::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
    const Job::Outcome outcome = job->outcome();
    cancelPoll.stop();
    printer.done();
    for (const QString &text : errors)
        io.err << text << Qt::endl;
    switch (outcome) {
    case Job::Outcome::Succeeded:
        // The verified message appears only when a check ran: work() skips verifying on a test
        // write.
        printer.line(args.verify && !args.testWrite ? Burn::WriteVerifyCompleteText
                                                    : Burn::WriteCompleteText);
        io.out.flush();
        return 0;
    case Job::Outcome::Cancelled:
        io.err << Burn::WriteCancelledText << Qt::endl;
        return ExitFailed;
    default:
        // A Completed status with a failed outcome means the disc was written but the check found
        // mismatches; errorText then holds the check's summary.
        if (finalStatus == Burn::Completed)
            io.err << "The disc was written, but " << engine.job()->errorText() << Qt::endl;
        else if (errors.isEmpty())
            io.err << engine.job()->errorText() << Qt::endl;
        io.err << Burn::statusText(Burn::Failed) << Qt::endl;
        return ExitFailed;
    }
}
