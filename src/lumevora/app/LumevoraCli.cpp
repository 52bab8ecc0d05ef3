/*
 * Runs the lumevora commands that need no window: building a DVD folder, printing a dry-run plan,
 * saving a project, and burning or listing writers. run() dispatches on the first argument and the
 * parsed mode, and checks for a per-user folder before any command that works there. Each command
 * writes results to out and problems to err, and returns an ExitCode. A build goes through
 * planBuild(), which fills a BuildPlan from the command line, the stored settings and an optional
 * project file and checks it before any work starts; DvdBuild then runs it while a ProgressPrinter
 * shows the steps. The build and the dry run use a guard that removes the thumbnails the run made.
 */
#include "LumevoraCli.h"

#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "CommandLine.h"
#include "common/cli/ExitCode.h"
#include "common/cli/InterruptWatcher.h"
#include "common/cli/ProgressPrinter.h"
#include "common/platform/AppFolders.h"
#include "common/platform/RegularFile.h"
#include "common/platform/SettingsStore.h"
#include "lumevora/authoring/BuildLock.h"
#include "lumevora/authoring/DvdBuild.h"
#include "lumevora/burner/BurnCommand.h"
#include "lumevora/project/DvdProject.h"

namespace LumevoraCli {

namespace {

/** A DVD holds at most this many titles. */
constexpr int MaxTitles = MenuGeometry::MaxTitles;

QString workFolder()
{
    // Builds and burns share this folder, so a burn finds the DVD folder that the last build left
    // there.
    return AppFolders::dataSubFolder(QStringLiteral("lumevora"));
}

// Fonts of the command line's menus: the window lets the user choose them.
MenuFont menuFont(int size)
{
    // Only name, size and colour are set; the other MenuFont fields keep their defaults.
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
        // A missing file gets its own message before addVideo sees it, and the project is given
        // the absolute path, so later steps do not depend on the working folder.
        if (!info.isFile()) {
            err << "The video file " << video << " does not exist." << Qt::endl;
            // Stops at the first bad video; the videos added before it stay in the project.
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
    // A failed write returns Failed rather than BadInput because the inputs had already passed
    // their checks.
    return ok ? ExitCode::Success : ExitCode::Failed;
}

/** Everything a build needs, checked before anything is touched. */
struct BuildPlan
{
    DvdProject project;
    DvdBuild::Options build;
};

int planBuild(const CommandLine &cl, BuildPlan &plan, QTextStream &err)
{
    SettingsStore settings;
    DvdProject &project = plan.project;
    // The command line comes first, then the stored VideoOutputMode, then NTSC.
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
        // The standard and aspect just settled are kept across open() and put back after it, so
        // the command line and the settings win over what the project file holds.
        const QString standard = project.standard();
        const int aspect = project.aspectCode();
        QString message;
        // An archive that opens but holds no entries counts as unreadable too.
        if (!project.open(QFileInfo(cl.project).absoluteFilePath(), &message) || project.isEmpty()) {
            err << "The project file " << cl.project << " could not be read." << Qt::endl;
            return ExitCode::BadInput;
        }
        project.setStandard(standard);
        project.setAspectCode(aspect);
    }
    // Counted before adding, so no video is examined when the total is too large; a project of 3
    // entries plus 2 videos is checked as 5 against MaxTitles.
    if (project.count() + cl.videos.size() > MaxTitles) {
        err << "A DVD holds at most " << MaxTitles << " titles; this build has "
            << project.count() + cl.videos.size() << " videos." << Qt::endl;
        return ExitCode::BadInput;
    }
    if (!addVideos(project, cl.videos, err))
        return ExitCode::BadInput;
    // Only reached with neither videos nor a project, because an empty project was refused above,
    // so this counts as a usage error.
    if (project.isEmpty()) {
        err << "You have to add at least one video file." << Qt::endl;
        return ExitCode::BadArguments;
    }
    applyMenuTexts(project, cl);
    // Each bad background only warns and the build goes on with the default picture; a special
    // file is refused before anything tries to read it as a picture.
    if (cl.background && RegularFile::isSpecial(*cl.background)) {
        err << RegularFile::specialText(*cl.background) << "; the default background is used." << Qt::endl;
        project.setBackground(QString());
    } else if (cl.background && !QFileInfo(*cl.background).isFile()) {
        err << "The background picture " << *cl.background
            << " does not exist; the default background is used." << Qt::endl;
    } else if (cl.background && !QImageReader(*cl.background).canRead()) {
        err << "The background picture " << *cl.background
            << " cannot be read as a picture; the default background is used." << Qt::endl;
        project.setBackground(QString());
    }

    // The page size defaults to 4 instead of a stored setting, and the header and footer come from
    // the project, which applyMenuTexts has already updated from the command line.
    MenuStyle style = MenuStyle::initial();
    style.perPage = cl.perPage.value_or(4);
    style.headerText = project.header();
    style.footerText = project.footer();
    if (!project.background().isEmpty())
        style.background = project.background();
    style.headerFont = menuFont(24);
    style.footerFont = menuFont(18);

    DvdBuild::Options &options = plan.build;
    options.dataFolder = workFolder();
    MenuBuilder::Input &menus = options.menus;
    // One thumbnail per entry, in entry order.
    for (const DvdVideoEntry &entry : project.entries())
        menus.thumbnails << entry.thumbnailFile;
    menus.titles = project.shownTitles();
    menus.style = style;
    menus.standard = MenuGeometry::standardFromText(project.standard());
    menus.aspectCode = project.aspectCode();
    menus.maskFolder = AppFolders::dataSubFolder(QStringLiteral("temp"));
    // These options can only turn a feature off; otherwise the stored setting decides, and it is
    // on when nothing is stored.
    menus.style.playAll = !cl.noPlayAll && settings.intValueOr(QLatin1String(MenuSettings::PlayAll), 1) != 0;
    menus.style.sceneMenus =
        !cl.noSceneMenus && settings.intValueOr(QLatin1String(MenuSettings::SceneMenus), 1) != 0;
    if (cl.menuMusic)
        menus.style.music = QFileInfo(*cl.menuMusic).absoluteFilePath();

    DvdConversionJob::Options &convert = options.conversion;
    convert.videos = project.videoFiles();
    convert.ntsc = project.isNtsc();
    convert.aspectText = project.aspectText();
    const std::optional<DiscPlan::Disc> storedDisc =
        DiscPlan::discFromText(settings.value(QLatin1String(DiscPlan::DiscSetting), QStringLiteral("5")));
    // A stored disc text that discFromText rejects falls back to DVD-5.
    convert.disc = cl.disc ? *DiscPlan::discFromText(QString::number(*cl.disc))
                           : storedDisc.value_or(DiscPlan::Disc::Dvd5);
    const int storedMinutes =
        settings.intValueOr(QLatin1String(DiscPlan::ChapterSetting), DiscPlan::DefaultChapterMinutes);
    // The plan settles the automatic quality, so the dry run shows what the build does.
    convert.quality = cl.quality.value_or(DvdConversionJob::storedQuality());
    // A stored chapter interval outside 0 to MaxChapterMinutes is replaced by the default, while
    // the command line value was already range-checked by parse().
    options.chapterMinutes = cl.chapterMinutes.value_or(
        storedMinutes >= 0 && storedMinutes <= DiscPlan::MaxChapterMinutes ? storedMinutes
                                                                           : DiscPlan::DefaultChapterMinutes);
    // menuLoad() is given the whole options, so it runs after the menu fields are filled.
    options.conversion.menus = DvdBuild::menuLoad(options);
    // Subtitles can be switched on here but not off: either the flag or the stored setting is
    // enough to show them.
    options.showSubtitles = cl.showSubtitles || DvdBuild::storedShowSubtitles();
    // A project file may name a URL or a file that is gone.
    const QString problem = DvdBuild::check(options);
    if (!problem.isEmpty()) {
        err << problem << Qt::endl;
        return ExitCode::BadInput;
    }
    return ExitCode::Success;
}

/** --dry-run: the checks and the disc plan of a build, and nothing written. */
int dryRun(const CommandLine &cl, QTextStream &out, QTextStream &err)
{
    BuildPlan plan;
    // The guard's destructor removes the thumbnails this run made on every return, including an
    // early failure in planBuild().
    struct Tidy
    {
        BuildPlan &plan;
        ~Tidy() { plan.project.removeMadeThumbnails(); }
    } tidy{plan};
    if (const int code = planBuild(cl, plan, err); code != ExitCode::Success)
        return code;
    QString why;
    // Only the conversion options are planned; nothing is converted or written.
    const std::optional<DiscPlan::Plan> disc = DvdConversionJob::planDisc(plan.build.conversion, &why);
    if (!disc) {
        err << why << Qt::endl;
        return ExitCode::BadInput;
    }
    for (const QString &line : DiscPlan::describe(*disc))
        out << line << Qt::endl;
    // The quality line appears only when the titles fit; otherwise the plan still goes to out and
    // the refusal goes to err below, with BadInput.
    if (disc->fits)
        out << DiscPlan::describeQuality(*disc) << Qt::endl;
    if (plan.build.chapterMinutes > 0)
        out << "Chapters: every "
            << (plan.build.chapterMinutes == 1
                    ? QStringLiteral("minute")
                    : QString::number(plan.build.chapterMinutes) + QStringLiteral(" minutes"))
            << Qt::endl;
    else
        out << "Chapters: none" << Qt::endl;
    if (!disc->fits) {
        err << disc->refusal << Qt::endl;
        return ExitCode::BadInput;
    }
    return ExitCode::Success;
}

int build(const CommandLine &cl, QTextStream &out, QTextStream &err, bool terminal)
{
    if (cl.dryRun)
        return dryRun(cl, out, err);
    // Created before planning, so an interrupt during the checks is seen by wasInterrupted() and
    // the build is never run.
    InterruptWatcher interrupts;
    BuildPlan plan;
    // The thumbnails this run made go when it ends; the archive or the videos keep theirs.
    struct Tidy
    {
        BuildPlan &plan;
        ~Tidy() { plan.project.removeMadeThumbnails(); }
    } tidy{plan};
    if (const int code = planBuild(cl, plan, err); code != ExitCode::Success)
        return code;

    ProgressPrinter printer(out, terminal);
    DvdBuild build(plan.build);
    // The lambdas capture printer and build by reference, and both live until build() returns.
    QObject::connect(&build, &Job::logLine, [&](const QString &line) { printer.line(line); });
    QObject::connect(&build, &DvdBuild::phaseChanged, [&](DvdBuild::Phase phase) {
        // The conversion line shows at 0 as soon as its phase begins, before the first percent
        // arrives.
        if (phase == DvdBuild::Phase::Converting)
            printer.progress(QStringLiteral("Video Conversion:"), 0);
    });
    QObject::connect(&build, &DvdBuild::conversionProgress,
                     [&](int percent) { printer.progress(QStringLiteral("Video Conversion:"), percent); });
    QObject::connect(&build, &DvdBuild::menuProgress,
                     [&](int percent) { printer.progress(QStringLiteral("DVD Menu:"), percent); });
    QObject::connect(&build, &DvdBuild::authoringProgress, [&](int percent) {
        // A 0 from authoring is not shown; the line appears with the first progress above zero.
        if (percent > 0)
            printer.progress(QStringLiteral("DVD Authoring:"), percent);
    });
    // With build as the receiver, the connection goes away together with build.
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &build, [&build] { build.cancel(); });
    const Job::Outcome outcome = interrupts.wasInterrupted() ? Job::Outcome::Cancelled : build.run();
    printer.done();
    // Checked again after run(), so an interrupt that came while the build was finishing wins over
    // any other outcome.
    if (outcome == Job::Outcome::Cancelled || interrupts.wasInterrupted()) {
        err << "Build interrupted" << Qt::endl;
        return ExitCode::Interrupted;
    }
    if (outcome != Job::Outcome::Succeeded) {
        // Another build holding the lock is a plain failure, not bad input.
        if (build.lockRefused()) {
            err << build.errorText() << Qt::endl;
            return ExitCode::Failed;
        }
        // Refused before any work: the disc cannot hold the titles or a video cannot be opened.
        if (build.phase() == DvdBuild::Phase::Done && !build.workStarted()) {
            err << build.errorText() << Qt::endl;
            return ExitCode::BadInput;
        }
        // Only errors after authoring began get this prefix; conversion and menu errors print as
        // they are.
        if (build.authoringStarted())
            err << "DVD authoring failed: ";
        err << build.errorText() << Qt::endl;
        return ExitCode::Failed;
    }
    // The last line is where the disc is, and only for a disc that was made.
    out << QDir::toNativeSeparators(build.dvdFolder()) << Qt::endl;
    return ExitCode::Success;
}

} // namespace

QString dvdFolder()
{
    // Comes from the same work folder that builds use, without running a build.
    return DvdBuild::dvdFolderOf(workFolder());
}

namespace {

/** --burn and --list-devices: the burner's own options; an interrupt cancels the write. */
int burn(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal)
{
    InterruptWatcher interrupts;
    // Shared between the interrupt handler and io; an interrupt only marks the token.
    auto cancel = std::make_shared<CancelToken>();
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, [cancel] { cancel->cancel(); });
    ProgressPrinter printer(out, terminal);
    BurnCommandIo io(out, err);
    io.line = [&](const QString &line) { printer.line(line); };
    io.progress = [&](const QString &phase, int percent) { printer.progress(phase, percent); };
    io.done = [&] { printer.done(); };
    io.cancel = cancel;
    io.dvdFolder = dvdFolder();
    // run() sends only --burn and --list-devices here, so anything other than --burn lists the
    // devices.
    if (arguments.first() != QLatin1String("--burn"))
        return runListDevices(io);
    // The disc is read under the build's lock: never a folder that a build is replacing.
    DiscReadLock lock(workFolder());
    // If the lock cannot be taken, the burn ends before anything is read.
    if (!lock.tryLock()) {
        err << lock.error() << Qt::endl;
        return ExitCode::Failed;
    }
    // Runs only once the lock is held.
    DvdBuild::recoverDvdFolder(workFolder());
    const int code = runBurnCommand(arguments, io);
    // An interrupt overrides the burner's own exit code.
    return interrupts.wasInterrupted() ? ExitCode::Interrupted : code;
}

} // namespace

/** False with the reason told when there is no per-user folder to work in. */
bool haveHome(QTextStream &err)
{
    const QString problem = AppFolders::homeProblem();
    if (problem.isEmpty())
        return true;
    err << problem << Qt::endl;
    return false;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err, bool terminal)
{
    // --burn and --list-devices skip CommandLine::parse() because their options belong to the
    // burner, which parses them itself.
    if (!arguments.isEmpty() && (arguments.first() == QLatin1String("--burn") ||
                                 arguments.first() == QLatin1String("--list-devices")))
        return haveHome(err) ? burn(arguments, out, err, terminal) : ExitCode::Failed;
    QString error;
    const std::optional<CommandLine> cl = CommandLine::parse(arguments, &error);
    if (!cl) {
        // A parse error adds a pointer to --help and returns BadArguments.
        err << error << Qt::endl << "Try 'lumevora --help'." << Qt::endl;
        return ExitCode::BadArguments;
    }
    switch (cl->mode) {
    case CommandLine::Mode::Usage:
        out << CommandLine::help();
        // The help text gets no extra line break, only a flush.
        out.flush();
        return ExitCode::Success;
    case CommandLine::Mode::Version:
        out << CommandLine::version() << Qt::endl;
        return ExitCode::Success;
    case CommandLine::Mode::Window:
        // Window mode parses but cannot run here, because this entry point opens no windows.
        err << "This command line has no windows." << Qt::endl;
        return ExitCode::BadArguments;
    case CommandLine::Mode::SaveProject:
        return haveHome(err) ? saveProject(*cl, out, err) : ExitCode::Failed;
    case CommandLine::Mode::Build:
        return haveHome(err) ? build(*cl, out, err, terminal) : ExitCode::Failed;
    }
    // Reached only when the mode holds a value outside the enum.
    return ExitCode::BadArguments;
}

} // namespace LumevoraCli
