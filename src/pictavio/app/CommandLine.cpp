#include "CommandLine.h"

#include <cstdio>
#include <unistd.h>

#include <QFileInfo>

#include "SampleShow.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/TimeText.h"
#include "pictavio/project/PictavioSettings.h"
#include "pictavio/project/ProjectReader.h"
#include "pictavio/project/Slideshow.h"
#include "pictavio/render/ConversionJob.h"

namespace {

void out(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void err(const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

/** Reads "--name value" as a whole number within [low, high]. */
bool takeNumber(const QStringList &args, int &i, int low, int high, int *target)
{
    const QString name = args.at(i);
    if (i + 1 >= args.size()) {
        err(QStringLiteral("%1 needs a value.").arg(name));
        return false;
    }
    const QString text = args.at(++i);
    const std::optional<int> value = DecimalText::toInt(text);
    if (!value || *value < low || *value > high) {
        err(QStringLiteral("Invalid value for %1: %2 (expected %3..%4).").arg(name, text).arg(low).arg(high));
        return false;
    }
    *target = *value;
    return true;
}

class ProgressPrinter
{
public:
    ProgressPrinter() : m_terminal(isatty(fileno(stdout)) != 0) {}

    void show(int percent)
    {
        percent = qBound(0, percent, 100);
        if (percent == m_last)
            return;
        m_last = percent;
        if (m_terminal) {
            const int width = 40;
            const int filled = percent * width / 100;
            out(QStringLiteral("\r[") + QString(filled, QLatin1Char('#')) +
                QString(width - filled, QLatin1Char('.')) + QStringLiteral("] %1%").arg(percent, 3));
        } else {
            out(QStringLiteral("%1%\n").arg(percent));
        }
    }
    void end()
    {
        if (m_terminal && m_last >= 0)
            out(QStringLiteral("\n"));
    }

private:
    bool m_terminal;
    int m_last = -1;
};

int convert(const QStringList &args)
{
    QString projectPath;
    ConversionSettings settings;
    {
        SettingsStore store;
        QString settingsError;
        settings.kind = PictavioSettings::load(store, &settingsError).outputKind;
    }
    bool outputGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--convert") || a == QLatin1String("--output")) {
            if (i + 1 >= args.size()) {
                err(QStringLiteral("%1 needs a value.").arg(a));
                return 2;
            }
            (a == QLatin1String("--convert") ? projectPath : settings.outputFile) = args.at(++i);
            outputGiven = outputGiven || a == QLatin1String("--output");
        } else if (a == QLatin1String("--kind")) {
            ok = takeNumber(args, i, 1, 6, &settings.kind);
        } else if (a == QLatin1String("--filter")) {
            ok = takeNumber(args, i, 0, 10, &settings.resampleFilter);
        } else if (a == QLatin1String("--aspect")) {
            ok = takeNumber(args, i, 1, 4, &settings.aspect);
        } else if (a == QLatin1String("--dvd-bitrate")) {
            ok = takeNumber(args, i, 1, 100000, &settings.dvdBitRate);
        } else if (a == QLatin1String("--dvd-min")) {
            ok = takeNumber(args, i, 0, 100000, &settings.dvdMinimum);
        } else if (a == QLatin1String("--dvd-max")) {
            ok = takeNumber(args, i, 1, 100000, &settings.dvdMaximum);
        } else if (a == QLatin1String("--separate-streams")) {
            settings.separateStreams = true;
        } else if (a == QLatin1String("--no-fade")) {
            settings.fadeFromPrevious = false;
        } else if (a == QLatin1String("--keep-audio")) {
            settings.stopWhenPicturesEnd = false;
        } else {
            err(QStringLiteral("Unknown argument: %1").arg(a));
            ok = false;
        }
        if (!ok) {
            err(CommandLine::usage());
            return 2;
        }
    }
    if (projectPath.isEmpty() || !outputGiven) {
        err(CommandLine::usage());
        return 2;
    }

    Slideshow show;
    if (!QFileInfo(projectPath).isFile()) {
        err(QStringLiteral("Cannot open the project file \"%1\": no such file.").arg(projectPath));
        return 3;
    }
    const ProjectReader::Result loaded = ProjectReader::read(projectPath, show);
    if (!loaded.ok) {
        err(QStringLiteral("Cannot read the project file \"%1\": %2").arg(projectPath, loaded.error));
        return 3;
    }
    show.fileName = projectPath;
    if (loaded.dropped > 0)
        err(QStringLiteral("%1 picture(s) of the project are missing or not pictures and were left out.")
                .arg(loaded.dropped));

    settings.outputFile = settings.outputFile.trimmed();
    const QString nameError = ConversionSettings::checkOutputName(settings.outputFile);
    if (!nameError.isEmpty()) {
        err(nameError);
        return 1;
    }
    if (show.audio.isEmpty()) {
        err(ConversionJob::noAudioText());
        return 1;
    }
    if (show.pictures.isEmpty()) {
        err(QStringLiteral("The project has no pictures to convert."));
        return 1;
    }

    ConversionJob job(show, settings);
    ProgressPrinter progress;
    job.onProgress = [&progress](int percent) { progress.show(percent); };
    job.onWarning = [](const QString &text) { err(text); };
    const ConversionJob::Result result = job.run();
    progress.end();
    if (result.outcome == ConversionJob::Outcome::Cancelled) {
        err(result.message);
        return 130; // as a shell reports an interrupted program
    }
    if (result.outcome == ConversionJob::Outcome::Failed) {
        err(result.message);
        return 1;
    }
    out(result.message + QLatin1Char('\n'));
    return 0;
}

int makeSample(const QStringList &args)
{
    if (args.size() != 2) {
        err(CommandLine::usage());
        return 2;
    }
    QString error;
    const QString project = SampleShow::write(args.at(1), &error);
    if (project.isEmpty()) {
        err(error);
        return 1;
    }
    out(project + QLatin1Char('\n'));
    return 0;
}

} // namespace

namespace CommandLine {

bool wanted(const QStringList &arguments)
{
    for (const QString &a : arguments.mid(1))
        if (a.startsWith(QLatin1String("--")))
            return true;
    return false;
}

QString usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  pictavio --convert PROJECT.psp --output FILE.mpg [--kind 1..6] [--separate-streams]\n"
        "           [--filter 0..10] [--aspect 1..4] [--dvd-bitrate K] [--dvd-min K] [--dvd-max K]\n"
        "           [--no-fade] [--keep-audio]\n"
        "  pictavio --make-sample FOLDER\n"
        "Kinds: 1 NTSC DVD, 2 NTSC SVCD, 3 NTSC VCD, 4 PAL DVD, 5 PAL SVCD, 6 PAL VCD.");
}

int run(const QStringList &arguments)
{
    const QStringList args = arguments.mid(1);
    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out(usage() + QLatin1Char('\n'));
        return 0;
    }
    if (args.first() == QLatin1String("--make-sample"))
        return makeSample(args);
    if (args.contains(QLatin1String("--convert")))
        return convert(args);
    err(usage());
    return 2;
}

} // namespace CommandLine
