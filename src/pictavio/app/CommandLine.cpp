/*
 * Implements Pictavio's window-less modes: run() parses the arguments with the CliParser built by
 * makeParser(), answers help and version itself, and dispatches to convert() or makeSample().
 * convert() layers stored settings, then option values, then consistency checks, then loads the
 * project and drives a SlideshowJob while printing progress and relaying interrupts. Every path
 * returns an ExitCode value; messages go to the standard error stream and only results go to
 * standard output.
 */
#include "CommandLine.h"

#include <cstdio>
#include <unistd.h>

#include <QFileInfo>
#include <QTextStream>

#include "SampleShow.h"
#include "common/cli/CliParser.h"
#include "common/cli/ExitCode.h"
#include "common/cli/InterruptWatcher.h"
#include "common/cli/ProgressPrinter.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/TimeText.h"
#include "pictavio/project/PictavioSettings.h"
#include "pictavio/project/ProjectReader.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/render/SlideshowJob.h"

namespace {

// Writes the text as given, with no newline added, in the local 8-bit encoding, and flushes at
// once so it stays in order with stderr.
void out(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// Adds the newline itself, so callers pass bare messages; the flush keeps messages in order with
// progress on stdout.
void err(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Declares every option with its value placeholder and help line; those given an empty placeholder
// are only ever tested with isSet() in convert(). The usage part comes from usage().
CliParser makeParser()
{
    CliParser parser(
        QStringLiteral("pictavio"), CommandLine::usage(),
        QStringLiteral("Kinds: 1 NTSC DVD, 2 NTSC SVCD, 3 NTSC VCD, 4 PAL DVD, 5 PAL SVCD, 6 PAL VCD,\n"
                       "7 HD 1080p MP4, 8 HD 720p MP4.\n"
                       "Without a mode option the main window opens (with SHOW.psp when given).\n"));
    parser.addOption(QStringLiteral("--convert"), QStringLiteral("PROJECT.psp"),
                     QStringLiteral("render the slideshow to an MPEG file"));
    parser.addOption(QStringLiteral("--output"), QStringLiteral("FILE.mpg"),
                     QStringLiteral("the MPEG file to write (FILE.mp4 for kinds 7 and 8)"));
    parser.addOption(QStringLiteral("--kind"), QStringLiteral("1..8"),
                     QStringLiteral("output kind (see below)"));
    parser.addOption(QStringLiteral("--fps"), QStringLiteral("25|30"),
                     QStringLiteral("frames per second of kinds 7 and 8 (default: 25 when the "
                                    "stored kind is a PAL kind, else 30)"));
    parser.addOption(QStringLiteral("--separate-streams"), QString(),
                     QStringLiteral("write a .m2v video and a .mp2 audio stream"));
    parser.addOption(QStringLiteral("--filter"), QStringLiteral("0..10"), QStringLiteral("resample filter"));
    parser.addOption(QStringLiteral("--aspect"), QStringLiteral("1..4"), QStringLiteral("aspect code"));
    parser.addOption(QStringLiteral("--dvd-bitrate"), QStringLiteral("K"),
                     QStringLiteral("DVD video bit rate (kb/s)"));
    parser.addOption(QStringLiteral("--dvd-min"), QStringLiteral("K"),
                     QStringLiteral("DVD minimum bit rate (kb/s)"));
    parser.addOption(QStringLiteral("--dvd-max"), QStringLiteral("K"),
                     QStringLiteral("DVD maximum bit rate (kb/s)"));
    parser.addOption(QStringLiteral("--no-fade"), QString(),
                     QStringLiteral("bring the first picture in from black, not from the previous one"));
    parser.addOption(QStringLiteral("--keep-audio"), QString(),
                     QStringLiteral("let the music play on after the last picture"));
    parser.addOption(QStringLiteral("--pan-zoom"), QStringLiteral("auto|off"),
                     QStringLiteral("auto: every picture pans and zooms (its own rectangles, or a gentle "
                                    "motion chosen for it); off: none does (default: as the project says)"));
    parser.addOption(QStringLiteral("--crossfade"), QStringLiteral("SECONDS"),
                     QStringLiteral("blend each song into the next over SECONDS (0..30; 0 cuts); the "
                                    "sound then also fades out over its last 2 seconds"));
    parser.addOption(QStringLiteral("--make-sample"), QStringLiteral("FOLDER"),
                     QStringLiteral("write the built-in sample show into FOLDER"));
    return parser;
}

/** Reads option @p name as a whole number within [low, high]. */
bool takeNumber(const CliParser &parser, const char *name, int low, int high, int *target)
{
    const QString option = QString::fromLatin1(name);
    // An absent option keeps whatever default the target already holds and counts as success.
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    const std::optional<int> value = DecimalText::toInt(text);
    // Non-numbers and out-of-range values both fail, e.g. --filter 11 prints "Invalid value for
    // --filter: 11 (expected 0..10)." and returns false with the target untouched.
    if (!value || *value < low || *value > high) {
        err(QStringLiteral("Invalid value for %1: %2 (expected %3..%4).")
                .arg(option, text)
                .arg(low)
                .arg(high));
        return false;
    }
    *target = *value;
    return true;
}

int convert(const CliParser &parser)
{
    ConversionSettings settings;
    {
        // The stored output kind becomes the default; the store lives only in this block.
        SettingsStore store;
        QString settingsError;
        settings.kind = PictavioSettings::load(store, &settingsError).outputKind;
        // Only kinds 1 to 6 also set discKind; for higher stored kinds discKind keeps its default.
        if (settings.kind <= 6)
            settings.discKind = settings.kind;
    }
    const QString projectPath = parser.value(QStringLiteral("--convert"));
    // Both a missing --output and a stray positional argument fail; when a positional argument is
    // present, the message names it.
    if (!parser.isSet(QStringLiteral("--output")) || !parser.positional().isEmpty()) {
        err(parser.positional().isEmpty()
                ? QStringLiteral("--convert needs --output FILE.mpg.")
                : QStringLiteral("Unexpected argument: ") + parser.positional().first());
        return ExitCode::BadArguments;
    }
    settings.outputFile = parser.value(QStringLiteral("--output"));
    // The && chain stops at the first bad option, so at most one value error is printed.
    const bool numbersOk = takeNumber(parser, "--kind", 1, ConversionSettings::LastKind, &settings.kind) &&
                           takeNumber(parser, "--fps", 25, 30, &settings.mp4FramesPerSecond) &&
                           takeNumber(parser, "--filter", 0, 10, &settings.resampleFilter) &&
                           takeNumber(parser, "--aspect", 1, 4, &settings.aspect) &&
                           takeNumber(parser, "--dvd-bitrate", 1, 100000, &settings.dvdBitRate) &&
                           takeNumber(parser, "--dvd-min", 0, 100000, &settings.dvdMinimum) &&
                           takeNumber(parser, "--dvd-max", 1, 100000, &settings.dvdMaximum);
    if (!numbersOk)
        return ExitCode::BadArguments;
    // takeNumber only bounds --fps to 25..30; this rejects the values in between, e.g. 27.
    if (parser.isSet(QStringLiteral("--fps")) && settings.mp4FramesPerSecond != 25 &&
        settings.mp4FramesPerSecond != 30) {
        err(QStringLiteral("Invalid value for --fps: %1 (expected 25 or 30).")
                .arg(parser.value(QStringLiteral("--fps"))));
        return ExitCode::BadArguments;
    }
    const bool mp4 = ConversionSettings::isMp4(settings.kind);
    // Checked after --kind is read, so the stored kind decides when --kind is absent.
    if (mp4 && parser.isSet(QStringLiteral("--separate-streams"))) {
        err(QStringLiteral("--separate-streams is for the MPEG kinds 1..6; an MP4 is one file."));
        return ExitCode::BadArguments;
    }
    settings.separateStreams = parser.isSet(QStringLiteral("--separate-streams"));
    // These flags only ever switch the settings off; without them the ConversionSettings defaults
    // stay.
    if (parser.isSet(QStringLiteral("--no-fade")))
        settings.fadeFromPrevious = false;
    if (parser.isSet(QStringLiteral("--keep-audio")))
        settings.stopWhenPicturesEnd = false;
    if (parser.isSet(QStringLiteral("--pan-zoom"))) {
        const QString choice = parser.value(QStringLiteral("--pan-zoom"));
        if (choice == QLatin1String("auto")) {
            settings.panZoom = PanZoomChoice::Automatic;
        } else if (choice == QLatin1String("off")) {
            settings.panZoom = PanZoomChoice::Off;
        } else {
            err(QStringLiteral("Invalid value for --pan-zoom: %1 (expected auto or off).").arg(choice));
            return ExitCode::BadArguments;
        }
    }
    if (parser.isSet(QStringLiteral("--crossfade"))) {
        const QString text = parser.value(QStringLiteral("--crossfade"));
        bool ok = false;
        // toDouble reads the C locale, whatever the user's locale is.
        const double seconds = text.trimmed().toDouble(&ok);
        // The negated form also rejects NaN, since every comparison with NaN is false.
        if (!ok || !(seconds >= 0 && seconds <= ConversionSettings::MaxCrossfadeSeconds)) {
            err(QStringLiteral("Invalid value for --crossfade: %1 (expected 0..%2 seconds).")
                    .arg(text)
                    .arg(ConversionSettings::MaxCrossfadeSeconds));
            return ExitCode::BadArguments;
        }
        settings.crossfadeSeconds = seconds;
    }

    // The output name is checked against the final kind before the project file is touched, so
    // argument errors come first.
    const QString nameError = ConversionSettings::checkOutputName(settings.outputFile, settings.kind);
    if (!nameError.isEmpty()) {
        err(nameError);
        return ExitCode::BadArguments;
    }

    Slideshow show;
    // Existence is checked first, so a missing file gets its own message and BadInput.
    if (!QFileInfo(projectPath).isFile()) {
        err(QStringLiteral("Cannot open the project file \"%1\": no such file.").arg(projectPath));
        return ExitCode::BadInput;
    }
    const ProjectReader::Result loaded = ProjectReader::read(projectPath, show);
    if (!loaded.ok) {
        err(QStringLiteral("Cannot read the project file \"%1\": %2").arg(projectPath, loaded.error));
        return ExitCode::BadInput;
    }
    show.fileName = projectPath;
    // Dropped pictures only warn; the conversion goes on with the rest.
    if (loaded.dropped > 0)
        err(QStringLiteral("%1 picture(s) of the project are missing or not pictures and were left out.")
                .arg(loaded.dropped));
    // Audio is checked before pictures, so a project lacking both reports the missing audio.
    if (show.audio.isEmpty()) {
        err(ConversionJob::noAudioText());
        return ExitCode::BadInput;
    }
    if (show.pictures.isEmpty()) {
        err(QStringLiteral("The project has no pictures to convert."));
        return ExitCode::BadInput;
    }

    InterruptWatcher interrupts;
    SlideshowJob job(show, settings);
    QTextStream stdoutStream(stdout);
    // The printer is told whether stdout is a terminal.
    ProgressPrinter progress(stdoutStream, isatty(fileno(stdout)) != 0);
    QObject::connect(&job, &Job::progress,
                     [&progress](int percent) { progress.progress(QString(), percent); });
    // Calls done() on the progress output before each warning goes to stderr.
    QObject::connect(&job, &SlideshowJob::warning, [&progress](const QString &text) {
        progress.done();
        err(text);
    });
    // A Ctrl-C style interrupt cancels the job through this connection while run() is working.
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &job, [&job] { job.cancel(); });
    const Job::Outcome outcome = job.run();
    progress.done();
    // An interrupt counts even when the job still reports success, giving Interrupted rather than
    // Success.
    if (outcome == Job::Outcome::Cancelled || interrupts.wasInterrupted()) {
        err(QStringLiteral("Conversion stopped"));
        return ExitCode::Interrupted;
    }
    if (outcome != Job::Outcome::Succeeded) {
        err(job.errorText());
        return ExitCode::Failed;
    }
    // Only the job's result message goes to stdout, followed by a newline.
    out(job.result().message + QLatin1Char('\n'));
    return ExitCode::Success;
}

// Takes no positional arguments; on success prints only the written project's path to stdout, on
// failure SampleShow's error to stderr.
int makeSample(const CliParser &parser)
{
    if (!parser.positional().isEmpty()) {
        err(QStringLiteral("Unexpected argument: ") + parser.positional().first());
        return ExitCode::BadArguments;
    }
    QString error;
    const QString project = SampleShow::write(parser.value(QStringLiteral("--make-sample")), &error);
    if (project.isEmpty()) {
        err(error);
        return ExitCode::Failed;
    }
    out(project + QLatin1Char('\n'));
    return ExitCode::Success;
}

} // namespace

namespace CommandLine {

// Skips the program name; any later argument starting with "--", or exactly "-h", selects a
// command-line mode. E.g. "pictavio show.psp" gives false, "pictavio show.psp --convert x" gives
// true, and "-v" alone does not match.
bool wanted(const QStringList &arguments)
{
    for (const QString &a : arguments.mid(1))
        if (a.startsWith(QLatin1String("--")) || a == QLatin1String("-h"))
            return true;
    return false;
}

// Used by makeParser() as the parser's usage part, so it lists all three forms.
QString usage()
{
    return QStringLiteral(
        "  pictavio [SHOW.psp]\n"
        "  pictavio --convert PROJECT.psp --output FILE.mpg|FILE.mp4 [--kind 1..8] [--fps 25|30]\n"
        "           [--separate-streams]\n"
        "           [--filter 0..10] [--aspect 1..4] [--dvd-bitrate K] [--dvd-min K] [--dvd-max K]\n"
        "           [--no-fade] [--keep-audio] [--pan-zoom auto|off] [--crossfade SECONDS]\n"
        "  pictavio --make-sample FOLDER\n");
}

int run(const QStringList &arguments)
{
    // Drops the program name before parsing.
    const QStringList args = arguments.mid(1);
    CliParser parser = makeParser();
    QString error;
    if (!parser.parse(args, &error)) {
        err(error);
        err(QStringLiteral("Try 'pictavio --help'."));
        return ExitCode::BadArguments;
    }
    // No arguments at all also prints help and succeeds.
    if (args.isEmpty() || parser.helpWanted()) {
        out(parser.helpText());
        return ExitCode::Success;
    }
    // Help wins over version when both are asked for.
    if (parser.versionWanted()) {
        out(parser.versionText() + QLatin1Char('\n'));
        return ExitCode::Success;
    }
    const bool converting = parser.isSet(QStringLiteral("--convert"));
    const bool sample = parser.isSet(QStringLiteral("--make-sample"));
    // The two modes exclude each other; when only one is given, --make-sample is tested first.
    if (converting && sample) {
        err(QStringLiteral("--convert and --make-sample cannot be given together."));
        return ExitCode::BadArguments;
    }
    if (sample)
        return makeSample(parser);
    if (converting)
        return convert(parser);
    // Arguments that parse but name no mode, e.g. only --output, end here.
    err(QStringLiteral("Give --convert or --make-sample (see 'pictavio --help')."));
    return ExitCode::BadArguments;
}

} // namespace CommandLine
