#include "LumevoraCli.h"

#include <memory>

#include <QDir>
#include <QFileInfo>

#include "CommandLine.h"
#include "common/cli/ExitCode.h"
#include "common/cli/InterruptWatcher.h"
#include "common/cli/ProgressPrinter.h"
#include "common/platform/AppFolders.h"
#include "common/platform/SettingsStore.h"
#include "lumevora/authoring/AuthoringRun.h"
#include "lumevora/authoring/BuildCheck.h"
#include "lumevora/authoring/BuildLock.h"
#include "lumevora/authoring/DvdConversionJob.h"
#include "lumevora/burner/BurnCommand.h"
#include "lumevora/project/DvdProject.h"

namespace LumevoraCli {

namespace {

/** A DVD holds at most this many titles. */
constexpr int MaxTitles = MenuGeometry::MaxTitles;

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

int saveProject(const CommandLine &cl, QTextStream &out, QTextStream &err)
{
    // A slip such as naming a video as the project file costs nothing.
    const QString problem = DvdProject::saveProblem(cl.project, cl.videos);
    if (!problem.isEmpty()) {
        err << problem << Qt::endl;
        return ExitCode::BadInput;
    }
    DvdProject project;
    if (!addVideos(project, cl.videos, err))
        return ExitCode::BadInput;
    applyMenuTexts(project, cl);
    QString message;
    const bool ok = project.save(QFileInfo(cl.project).absoluteFilePath(), &message);
    // The archive holds its own copies of the thumbnails; opening it puts them back.
    project.removeMadeThumbnails();
    (ok ? out : err) << message << Qt::endl;
    return ok ? ExitCode::Success : ExitCode::Failed;
}

// The steps the Build button takes before the work window: the old disc and
// old conversions go, the folders exist. Only called once everything given
// has been checked, so a mistyped command never costs the previous disc.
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

/** Everything a build needs, checked before anything is touched. */
struct BuildPlan
{
    DvdProject project;
    MenuBuilder::Input menus;
    DvdConversionJob::Options convert;
    DiscPlan::Plan disc;
    int chapterMinutes = DiscPlan::DefaultChapterMinutes;
};

int planBuild(const CommandLine &cl, BuildPlan &plan, QTextStream &err)
{
    SettingsStore settings;
    DvdProject &project = plan.project;
    project.setStandard(
        cl.standard.value_or(settings.value(QStringLiteral("VideoOutputMode"), QStringLiteral("NTSC"))));
    if (cl.aspect)
        project.setAspectText(*cl.aspect);
    else
        project.setAspectCode(settings.intValueOr(QStringLiteral("AspectRate"), 2));

    if (!cl.project.isEmpty()) {
        if (!QFileInfo(cl.project).isFile()) {
            err << "The project file " << cl.project << " does not exist." << Qt::endl;
            return ExitCode::BadInput;
        }
        const QString standard = project.standard();
        const int aspect = project.aspectCode();
        QString message;
        if (!project.open(QFileInfo(cl.project).absoluteFilePath(), &message) || project.isEmpty()) {
            err << "The project file " << cl.project << " could not be read." << Qt::endl;
            return ExitCode::BadInput;
        }
        project.setStandard(standard);
        project.setAspectCode(aspect);
    }
    if (project.count() + cl.videos.size() > MaxTitles) {
        err << "A DVD holds at most " << MaxTitles << " titles; this build has "
            << project.count() + cl.videos.size() << " videos." << Qt::endl;
        return ExitCode::BadInput;
    }
    if (!addVideos(project, cl.videos, err))
        return ExitCode::BadInput;
    if (project.isEmpty()) {
        err << "You have to add at least one video file." << Qt::endl;
        return ExitCode::BadArguments;
    }
    // A project file may name a URL or a file that is gone.
    const QString unusable = BuildCheck::checkVideos(project.videoFiles());
    if (!unusable.isEmpty()) {
        err << unusable << Qt::endl;
        return ExitCode::BadInput;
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

    MenuBuilder::Input &menus = plan.menus;
    for (const DvdVideoEntry &entry : project.entries())
        menus.thumbnails << entry.thumbnailFile;
    menus.ready = project.videoFiles();
    menus.style = style;
    menus.standard = MenuGeometry::standardFromText(project.standard());
    menus.aspectCode = project.aspectCode();
    menus.workFolder = workFolder();
    menus.maskFolder = AppFolders::dataSubFolder(QStringLiteral("temp"));
    menus.dvdFolder = dvdFolder();
    const QString problem = MenuBuilder::checkInput(menus);
    if (!problem.isEmpty()) {
        err << problem << Qt::endl;
        return ExitCode::BadInput;
    }

    // The disc is planned before anything is converted: a disc that cannot
    // hold the titles is refused while the previous one is still there.
    DvdConversionJob::Options &convert = plan.convert;
    convert.videos = project.videoFiles();
    convert.ntsc = project.isNtsc();
    convert.aspectText = project.aspectText();
    convert.outputFolder = workFolder() + QStringLiteral("mpeg/");
    const std::optional<DiscPlan::Disc> storedDisc =
        DiscPlan::discFromText(settings.value(QLatin1String(DiscPlan::DiscSetting), QStringLiteral("5")));
    convert.disc = cl.disc ? *DiscPlan::discFromText(QString::number(*cl.disc))
                           : storedDisc.value_or(DiscPlan::Disc::Dvd5);
    const int storedMinutes =
        settings.intValueOr(QLatin1String(DiscPlan::ChapterSetting), DiscPlan::DefaultChapterMinutes);
    // The plan settles the automatic quality, so the dry run shows what the build does.
    convert.quality = cl.quality.value_or(DvdConversionJob::storedQuality());
    plan.chapterMinutes = cl.chapterMinutes.value_or(
        storedMinutes >= 0 && storedMinutes <= DiscPlan::MaxChapterMinutes ? storedMinutes
                                                                           : DiscPlan::DefaultChapterMinutes);
    QString why;
    const std::optional<DiscPlan::Plan> disc = DvdConversionJob::planDisc(convert, &why);
    if (!disc) {
        err << why << Qt::endl;
        return ExitCode::BadInput;
    }
    plan.disc = *disc;
    return ExitCode::Success;
}

/** --dry-run: the checks and the disc plan of a build, and nothing written. */
int dryRun(const CommandLine &cl, QTextStream &out, QTextStream &err)
{
    BuildPlan plan;
    struct Tidy
    {
        BuildPlan &plan;
        ~Tidy() { plan.project.removeMadeThumbnails(); }
    } tidy{plan};
    if (const int code = planBuild(cl, plan, err); code != ExitCode::Success)
        return code;
    for (const QString &line : DiscPlan::describe(plan.disc))
        out << line << Qt::endl;
    if (plan.disc.fits)
        out << DiscPlan::describeQuality(plan.disc) << Qt::endl;
    if (plan.chapterMinutes > 0)
        out << "Chapters: every " << plan.chapterMinutes << " minutes" << Qt::endl;
    else
        out << "Chapters: none" << Qt::endl;
    if (!plan.disc.fits) {
        err << plan.disc.refusal << Qt::endl;
        return ExitCode::BadInput;
    }
    return ExitCode::Success;
}

/** Runs @p job to its end; an interrupt cancels it. */
Job::Outcome runJob(Job &job, InterruptWatcher &interrupts)
{
    if (interrupts.wasInterrupted())
        return Job::Outcome::Cancelled;
    const QMetaObject::Connection c =
        QObject::connect(&interrupts, &InterruptWatcher::interrupted, &job, [&job] { job.cancel(); });
    const Job::Outcome outcome = job.run();
    QObject::disconnect(c);
    return outcome;
}

int interrupted(ProgressPrinter &printer, QTextStream &err)
{
    printer.done();
    err << "Build interrupted" << Qt::endl;
    return ExitCode::Interrupted;
}

int build(const CommandLine &cl, QTextStream &out, QTextStream &err, bool terminal)
{
    if (cl.dryRun)
        return dryRun(cl, out, err);
    // One build per data folder: a second one would clear this one's disc.
    BuildLock lock(workFolder());
    if (!lock.tryLock()) {
        err << lock.error() << Qt::endl;
        return ExitCode::Failed;
    }
    InterruptWatcher interrupts;
    BuildPlan plan;
    // What this build makes on the way goes when it ends; the disc stays.
    struct Tidy
    {
        BuildPlan &plan;
        bool started = false;
        ~Tidy()
        {
            plan.project.removeMadeThumbnails();
            if (started)
                QDir(workFolder() + QStringLiteral("mpeg")).removeRecursively();
        }
    } tidy{plan};
    if (const int code = planBuild(cl, plan, err); code != ExitCode::Success)
        return code;
    if (!plan.disc.fits) {
        err << plan.disc.refusal << Qt::endl;
        return ExitCode::BadInput;
    }
    if (!prepareFolders(err))
        return ExitCode::Failed;
    tidy.started = true;
    ProgressPrinter printer(out, terminal);
    DvdConversionJob conversion(plan.convert);
    QObject::connect(&conversion, &Job::logLine, [&](const QString &line) { printer.line(line); });
    QObject::connect(&conversion, &Job::progress,
                     [&](int percent) { printer.progress(QStringLiteral("Video Conversion:"), percent); });
    printer.progress(QStringLiteral("Video Conversion:"), 0);
    const Job::Outcome converted = runJob(conversion, interrupts);
    if (converted == Job::Outcome::Cancelled || interrupts.wasInterrupted())
        return interrupted(printer, err);
    if (converted != Job::Outcome::Succeeded) {
        printer.line(QStringLiteral("DVD authoring failed!"));
        printer.done();
        err << conversion.errorText() << Qt::endl;
        return ExitCode::Failed;
    }
    printer.progress(QStringLiteral("Video Conversion:"), 100);

    AuthoringRun::Options options;
    options.menus = plan.menus;
    options.menus.ready = conversion.readyList();
    options.menus.chapters = DiscPlan::chapterLists(conversion.plan(), plan.chapterMinutes);
    AuthoringRun authoring(options);
    QObject::connect(&authoring, &Job::logLine, [&](const QString &line) { printer.line(line); });
    QObject::connect(&authoring, &AuthoringRun::menuProgress,
                     [&](int percent) { printer.progress(QStringLiteral("DVD Menu:"), percent); });
    QObject::connect(&authoring, &AuthoringRun::authoringProgress, [&](int percent) {
        if (percent > 0)
            printer.progress(QStringLiteral("DVD Authoring:"), percent);
    });
    const Job::Outcome authored = runJob(authoring, interrupts);
    if (authored == Job::Outcome::Cancelled || interrupts.wasInterrupted()) {
        AuthoringRun::clearDvdFolder(dvdFolder());
        return interrupted(printer, err);
    }
    printer.done();
    if (authored != Job::Outcome::Succeeded) {
        err << "DVD authoring failed: " << authoring.errorText() << Qt::endl;
        return ExitCode::Failed;
    }
    // The last line is where the disc is, and only for a disc that was made.
    out << QDir::toNativeSeparators(dvdFolder()) << Qt::endl;
    return ExitCode::Success;
}

} // namespace

QString dvdFolder()
{
    return workFolder() + QStringLiteral("dvd");
}

namespace {

/** --burn and --list-devices: the burner's own options; an interrupt cancels the write. */
int burn(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal)
{
    InterruptWatcher interrupts;
    auto cancel = std::make_shared<CancelToken>();
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, [cancel] { cancel->cancel(); });
    ProgressPrinter printer(out, terminal);
    BurnCommandIo io(out, err);
    io.line = [&](const QString &line) { printer.line(line); };
    io.progress = [&](const QString &phase, int percent) { printer.progress(phase, percent); };
    io.done = [&] { printer.done(); };
    io.cancel = cancel;
    io.dvdFolder = dvdFolder();
    const int code =
        arguments.first() == QLatin1String("--burn") ? runBurnCommand(arguments, io) : runListDevices(io);
    return interrupts.wasInterrupted() ? ExitCode::Interrupted : code;
}

} // namespace

int run(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal)
{
    if (!arguments.isEmpty() && (arguments.first() == QLatin1String("--burn") ||
                                 arguments.first() == QLatin1String("--list-devices")))
        return burn(arguments, out, err, terminal);
    QString error;
    const std::optional<CommandLine> cl = CommandLine::parse(arguments, &error);
    if (!cl) {
        err << error << Qt::endl << "Try 'lumevora --help'." << Qt::endl;
        return ExitCode::BadArguments;
    }
    switch (cl->mode) {
    case CommandLine::Mode::Usage:
        out << CommandLine::help();
        out.flush();
        return ExitCode::Success;
    case CommandLine::Mode::Version:
        out << CommandLine::version() << Qt::endl;
        return ExitCode::Success;
    case CommandLine::Mode::Window:
        err << "This command line has no windows." << Qt::endl;
        return ExitCode::BadArguments;
    case CommandLine::Mode::SaveProject:
        return saveProject(*cl, out, err);
    case CommandLine::Mode::Build:
        return build(*cl, out, err, terminal);
    }
    return ExitCode::BadArguments;
}

} // namespace LumevoraCli
