#include "LumevoraCli.h"

#include <memory>

#include <QDir>
#include <QFileInfo>

#include "CommandLine.h"
#include "common/platform/ConsoleDialogService.h"
#include "ProgressPrinter.h"
#include "common/platform/AppFolders.h"
#include "common/platform/DialogService.h"
#include "common/platform/SettingsStore.h"
#include "lumevora/authoring/AuthoringRun.h"
#include "lumevora/authoring/BuildCheck.h"
#include "lumevora/authoring/BuildLock.h"
#include "lumevora/authoring/DvdConversionJob.h"
#include "lumevora/authoring/DvdProbe.h"
#include "lumevora/project/DvdProject.h"

namespace LumevoraCli {

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitBadInput = 2;

QString workFolder()
{
    return AppFolders::dataSubFolder(QStringLiteral("lumevora"));
}

// Fonts of the command line's menus: the window lets the user choose them.
MenuFont menuFont(int size)
{
    MenuFont font;
    font.name = QStringLiteral("DejaVu Sans");
    font.size = size;
    font.color = Qt::white;
    return font;
}

/** Adds the videos to @p project; false with a message for the first one
 *  that is missing or no video. */
bool addVideos(DvdProject &project, const QStringList &videos, QTextStream &err)
{
    for (const QString &video : videos) {
        const QFileInfo info(video);
        if (!info.isFile()) {
            err << "The video file " << video << " does not exist." << Qt::endl;
            return false;
        }
        QString why;
        if (!project.addVideo(info.absoluteFilePath(), &why)) {
            err << video << " is not a video that can go on a DVD: " << why << Qt::endl;
            return false;
        }
    }
    return true;
}

void applyMenuTexts(DvdProject &project, const CommandLine &cl)
{
    if (cl.header)
        project.setHeader(*cl.header);
    if (cl.footer)
        project.setFooter(*cl.footer);
    if (cl.background)
        project.setBackground(QFileInfo(*cl.background).absoluteFilePath());
}

int saveProject(const CommandLine &cl, QTextStream &err)
{
    DvdProject project;
    const bool added = addVideos(project, cl.videos, err);
    if (added)
        applyMenuTexts(project, cl);
    const bool saved = added && project.save(QFileInfo(cl.project).absoluteFilePath());
    // The archive holds its own copies; opening it puts them back.
    project.removeMadeThumbnails();
    if (!added)
        return ExitBadInput;
    return saved ? 0 : ExitFailed;
}

// The steps the Build button takes before the work window: an old disc
// and old conversions go, the folders exist.
bool prepareFolders(QTextStream &err)
{
    const QString dvd = dvdFolder();
    if (!AuthoringRun::clearDvdFolder(dvd)) {
        err << "Cannot clear " << dvd << Qt::endl;
        return false;
    }
    const QString mpeg = workFolder() + QStringLiteral("mpeg");
    QDir(mpeg).removeRecursively();
    for (const QString &folder : {mpeg, dvd}) {
        if (!QDir().mkpath(folder)) {
            err << "Cannot create " << folder << Qt::endl;
            return false;
        }
    }
    return true;
}

int buildProject(DvdProject &project, const CommandLine &cl, QTextStream &out, QTextStream &err, bool terminal)
{
    SettingsStore settings;
    project.setStandard(
        cl.standard.value_or(settings.value(QStringLiteral("VideoOutputMode"), QStringLiteral("NTSC"))));
    if (cl.aspect)
        project.setAspectText(*cl.aspect);
    else
        project.setAspectCode(settings.intValueOr(QStringLiteral("AspectRate"), 2));

    if (!cl.project.isEmpty()) {
        if (!QFileInfo(cl.project).isFile()) {
            err << "The project file " << cl.project << " does not exist." << Qt::endl;
            return ExitBadInput;
        }
        const QString standard = project.standard();
        const int aspect = project.aspectCode();
        if (!project.open(QFileInfo(cl.project).absoluteFilePath()) || project.isEmpty()) {
            err << "The project file " << cl.project << " could not be read." << Qt::endl;
            return ExitBadInput;
        }
        project.setStandard(standard);
        project.setAspectCode(aspect);
    }
    if (!addVideos(project, cl.videos, err))
        return ExitBadInput;
    const QString unusable = BuildCheck::checkVideos(project.videoFiles());
    if (!unusable.isEmpty()) {
        err << unusable << Qt::endl;
        return ExitBadInput;
    }
    applyMenuTexts(project, cl);
    if (cl.background && !QFileInfo(*cl.background).isFile())
        err << "The background picture " << *cl.background
            << " does not exist; the default background is used." << Qt::endl;

    MenuStyle style = MenuStyle::initial();
    style.perPage = cl.perPage.value_or(4);
    style.headerText = project.header();
    style.footerText = project.footer();
    if (!project.background().isEmpty())
        style.background = project.background();
    style.headerFont = menuFont(24);
    style.footerFont = menuFont(18);

    MenuBuilder::Input menus;
    for (const DvdVideoEntry &entry : project.entries())
        menus.thumbnails << entry.thumbnailFile;
    menus.ready = project.videoFiles();
    menus.style = style;
    const QString problem = MenuBuilder::checkInput(menus);
    if (!problem.isEmpty()) {
        err << problem << Qt::endl;
        return ExitBadInput;
    }

    ProgressPrinter printer(out, terminal);
    DvdConversionJob::Options convert;
    convert.videos = project.videoFiles();
    convert.ntsc = project.isNtsc();
    convert.aspectText = project.aspectText();
    convert.outputFolder = workFolder() + QStringLiteral("mpeg/");
    DvdConversionJob conversion(convert);
    QObject::connect(&conversion, &DvdConversionJob::logLine,
                     [&](const QString &line) { printer.line(line); });
    QObject::connect(&conversion, &DvdConversionJob::progress,
                     [&](int percent) { printer.progress(QStringLiteral("Video Conversion:"), percent); });
    printer.progress(QStringLiteral("Video Conversion:"), 0);
    if (!conversion.runAndWait()) {
        printer.done();
        err << conversion.errorText() << Qt::endl;
        printer.line(QStringLiteral("DVD authoring failed!"));
        return ExitFailed;
    }
    printer.progress(QStringLiteral("Video Conversion:"), 100);

    AuthoringRun::Options options;
    options.menus = menus;
    options.menus.ready = conversion.readyList();
    options.menus.standard = MenuGeometry::standardFromText(project.standard());
    options.menus.aspectCode = project.aspectCode();
    options.menus.workFolder = workFolder();
    options.menus.maskFolder = AppFolders::dataSubFolder(QStringLiteral("temp"));
    options.menus.dvdFolder = dvdFolder();
    options.menus.silentAudio = AppFolders::resourcePath(QStringLiteral("nosound.mp3"));
    AuthoringRun authoring(options);
    QObject::connect(&authoring, &AuthoringRun::logLine, [&](const QString &line) { printer.line(line); });
    QObject::connect(&authoring, &AuthoringRun::menuProgress,
                     [&](int percent) { printer.progress(QStringLiteral("DVD Menu:"), percent); });
    QObject::connect(&authoring, &AuthoringRun::authoringProgress, [&](int percent) {
        if (percent > 0)
            printer.progress(QStringLiteral("DVD Authoring:"), percent);
    });
    const bool ok = authoring.run();
    printer.done();
    out << QDir::toNativeSeparators(dvdFolder()) << Qt::endl;
    return ok ? 0 : ExitFailed;
}

int build(const CommandLine &cl, QTextStream &out, QTextStream &err, bool terminal)
{
    DvdProject project;
    const int code = buildProject(project, cl, out, err, terminal);
    // The disc holds the titles and the menus; what the build made on the way goes.
    project.removeMadeThumbnails();
    QDir(workFolder() + QStringLiteral("mpeg")).removeRecursively();
    return code;
}

} // namespace

QString dvdFolder()
{
    return workFolder() + QStringLiteral("dvd");
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal)
{
    setDialogService(std::make_shared<ConsoleDialogService>(err));
    // One build per data folder: a second one would clear this one's disc.
    BuildLock lock(workFolder());
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--build") && !lock.tryLock()) {
        err << lock.error() << Qt::endl;
        return ExitFailed;
    }
    // Nothing of an earlier build may look like the result of this one, even
    // when this one stops at its arguments or its input.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--build") && !prepareFolders(err))
        return ExitFailed;
    QString error;
    const std::optional<CommandLine> cl = CommandLine::parse(arguments, &error);
    if (!cl) {
        err << error << Qt::endl << CommandLine::usage();
        err.flush();
        return ExitBadInput;
    }
    switch (cl->mode) {
    case CommandLine::Mode::Usage:
        out << CommandLine::usage();
        out.flush();
        return arguments.isEmpty() ? ExitBadInput : 0;
    case CommandLine::Mode::SaveProject:
        return saveProject(*cl, err);
    case CommandLine::Mode::Build:
        return build(*cl, out, err, terminal);
    }
    return ExitBadInput;
}

} // namespace LumevoraCli
