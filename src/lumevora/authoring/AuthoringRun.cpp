/*
 * Builds a DVD folder from prepared titles. work() clears the old disc, checks the input, finds
 * spumux and dvdauthor, stages the titles under generated names, optionally multiplexes subtitle
 * streams into them, makes scene thumbnails, writes menu masks and descriptions, builds and
 * multiplexes every menu page in parallel, then runs dvdauthor. Every exit after the start goes
 * through fail() or conclude(), which remove the staged titles and scene pictures and, on failure,
 * wipe the disc structure. Progress is counted in steps by advance() against m_stepTotal, and
 * m_log, m_titleFolder and m_spumux are shared between work() and addSubtitles().
 */
#include "lumevora/authoring/AuthoringRun.h"

#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/platform/ConsoleRunner.h"
#include "common/platform/DiskSpace.h"
#include "lumevora/authoring/ItemJobs.h"
#include "lumevora/authoring/VideoFrames.h"
#include "lumevora/menus/MenuDocuments.h"

// The step total is fixed here from the menu plan: two steps per menu page plus five, so three
// pages give 11 steps, which advance() divides into percentages.
AuthoringRun::AuthoringRun(Options options, QObject *parent) : Job(parent), m_options(std::move(options))
{
    // Every line appended to the log is passed on to reportLog as it is written, so listeners see
    // the work log live.
    m_log.setListener([this](const QString &line) { reportLog(line); });
    // Two steps per menu page (its video and its buttons) and five for the rest.
    m_stepTotal = int(MenuBuilder::planOf(m_options.menus).pages.size()) * 2 + 5;
}

AuthoringRun::~AuthoringRun()
{
    endWork();
}

QString AuthoringRun::findTool(const QString &name)
{
    // Without a QCoreApplication instance the application folder is left empty, and findProgram
    // gets no own folder to look in.
    const QString own = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return ConsoleRunner::findProgram(name, own);
}

// This is the same total as the constructor's, estimated from a video count. Pages are
// (videos-1)/per+1, so 2*(pages-1)+7 equals 2*pages+5. For example, 9 videos at 4 per page give
// 8/4*2+7 = 11, and 0 videos give 7. A per-page value that MenuGeometry rejects falls back to 4.
int AuthoringRun::menuStepTotal(int videos, int perPage)
{
    const int per = MenuGeometry::isValidPerPage(perPage) ? perPage : 4;
    return qMax(0, videos - 1) / per * 2 + 7;
}

// Success needs three things: a mention of ".IFO" near the end of the log, no line anywhere
// starting with "ERR:", and a VIDEO_TS/VIDEO_TS.IFO file on disk.
bool AuthoringRun::authoringSucceeded(const QStringList &log, const QString &dvdFolder)
{
    // Only the last hundred lines are searched for ".IFO". A 250-line log is scanned from index
    // 249 down to 150, and the search stops at the first hit.
    const int first = log.size() > 100 ? int(log.size()) - 100 : 1;
    bool ifo = false;
    for (int i = int(log.size()) - 1; i >= first && !ifo; --i)
        ifo = log.at(i).contains(QLatin1String(".IFO"));
    // dvdauthor names the title set's .IFO even when it then refuses the
    // table of contents; only a written VIDEO_TS.IFO makes a playable disc.
    for (const QString &line : log)
        if (line.startsWith(QLatin1String("ERR:")))
            return false;
    return ifo && QFileInfo(QDir(dvdFolder).filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"))).isFile();
}

// A line starting with "ERR:" fails the multiplex, and so does a report of a positive number of
// skipped subtitles. "0 subtitles skipped" passes, while "3 subtitles skipped" fails.
bool AuthoringRun::multiplexFailed(const QStringList &output)
{
    static const QRegularExpression skipped(QStringLiteral("(\\d+) subtitles skipped"));
    for (const QString &line : output) {
        if (line.startsWith(QLatin1String("ERR:")))
            return true;
        const QRegularExpressionMatch m = skipped.match(line);
        if (m.hasMatch() && m.captured(1).toInt() > 0)
            return true;
    }
    return false;
}

// Starts from the number-locale environment and adds VIDEO_FORMAT for the tools. Any standard
// other than Ntsc is sent as PAL.
QProcessEnvironment AuthoringRun::toolEnvironment(VideoStandard standard)
{
    QProcessEnvironment env = NumberLocale::toolEnvironment();
    env.insert(QStringLiteral("VIDEO_FORMAT"),
               standard == VideoStandard::Ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    return env;
}

// An empty path returns false, so work() refuses to run rather than touch an unnamed folder. Only
// VIDEO_TS and AUDIO_TS are removed, and other files in the folder stay. A subfolder that does not
// exist counts as cleared.
bool AuthoringRun::clearDvdFolder(const QString &dvdFolder)
{
    if (dvdFolder.isEmpty())
        return false;
    bool ok = true;
    for (const char *sub : {"VIDEO_TS", "AUDIO_TS"}) {
        QDir dir(QDir(dvdFolder).filePath(QLatin1String(sub)));
        if (dir.exists())
            ok = dir.removeRecursively() && ok;
    }
    return ok;
}

// Each video gets a two-digit numbered name in its list order, so the third becomes title03.mpg.
// Any failure returns an empty list with the reason in error and removes the folder, so no
// half-staged set remains.
QStringList AuthoringRun::stageTitles(const QStringList &ready, const QString &folder, QString *error)
{
    // Emptying the folder first keeps titles from an earlier run with more videos from lingering
    // beside the new ones.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder ") + QDir::toNativeSeparators(folder);
        return {};
    }
    QStringList staged;
    for (int i = 0; i < ready.size(); ++i) {
        const QString source = QFileInfo(ready.at(i)).absoluteFilePath();
        const QString name =
            QDir(folder).filePath(QStringLiteral("title%1.mpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        // A link costs nothing (a missing video is the tool's to report); a
        // file system without links gets a copy.
        if (!QFile::link(source, name)) {
            QFile copy(source);
            if (!copy.copy(name)) {
                if (error)
                    *error = QStringLiteral("Cannot copy %1 to %2: %3")
                                 .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(name),
                                      DiskSpace::writeErrorText(folder, copy.errorString()));
                QDir(folder).removeRecursively();
                return {};
            }
        }
        staged << name;
    }
    return staged;
}

// Returns one file list per title, and a title without a scene menu keeps an empty list. Titles
// with scene menus are handed to ItemJobs::run by index, and each worker writes only its own slot
// in made. The slots are copied into the result once every worker is done. On failure or
// cancellation the result is empty and error holds the worker's reason, or "Cancelled" when there
// is none.
QList<QStringList> AuthoringRun::makeSceneThumbnails(const MenuBuilder::Input &input, const QString &folder,
                                                     QString *error,
                                                     const std::shared_ptr<const CancelToken> &cancel)
{
    const MenuPlan::Plan plan = MenuBuilder::planOf(input);
    QList<QStringList> thumbnails(plan.titles);
    // When every title's sceneMenu entry is zero there is nothing to draw, and the folder is not
    // even created.
    if (plan.sceneMenu.count(0) == plan.sceneMenu.size())
        return thumbnails;
    QDir().mkpath(folder);
    // The thumbnails keep the title's shape on the television, as the title pages' do.
    const QSize size(320, input.aspectCode == 3 ? 180 : 240);
    QList<int> titles;
    for (int t = 0; t < plan.titles; ++t)
        if (plan.sceneMenu.at(t) != 0)
            titles << t;
    // Each title is opened once and read by one worker; its list is its own.
    std::vector<QStringList> made(static_cast<size_t>(titles.size()));
    const auto title = [&](int index) -> QString {
        const int t = titles.at(index);
        VideoFrames frames;
        // A title past the end of the ready list, or a file that will not open, passes duration 0
        // to sceneFrameTimes and reads no frames.
        const bool open = t < input.ready.size() && frames.open(input.ready.at(t));
        const QList<qint64> times =
            MenuBuilder::sceneFrameTimes(plan.chapters.at(t), open ? frames.durationUs() : 0);
        QStringList files;
        for (int c = 0; c < times.size(); ++c) {
            const QString file =
                QDir(folder).filePath(QStringLiteral("scene%1-%2.bmp").arg(t + 1).arg(c + 1));
            // The old file is removed first, so a frame that cannot be read leaves no stale
            // picture from an earlier run under the listed name.
            QFile::remove(file);
            // A frame that cannot be read leaves its slot showing the background.
            const QImage frame = open ? frames.keyFrameAt(times.at(c)) : QImage();
            if (!frame.isNull() &&
                !frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(file, "BMP"))
                return QStringLiteral("Cannot write ") + file;
            // The name is listed even when no picture was written, which keeps each chapter in its
            // own slot.
            files << file;
        }
        made[size_t(index)] = files;
        return QString();
    };
    QString why;
    if (!ItemJobs::run(int(titles.size()), cancel, title, {}, &why)) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("Cancelled") : why;
        return {};
    }
    for (int index = 0; index < titles.size(); ++index)
        thumbnails[titles.at(index)] = made[size_t(index)];
    return thumbnails;
}

void AuthoringRun::setMenuProgress(int percent)
{
    post([this, percent] { emit menuProgress(percent); });
}

void AuthoringRun::setAuthoringProgress(int percent)
{
    post([this, percent] { emit authoringProgress(percent); });
}

// For example, at step 4 of 11 the percentage is 4*100/11 = 36. qMax keeps a zero total from
// dividing by zero, and qMin caps a count that runs past the total at 100.
void AuthoringRun::advance()
{
    ++m_step;
    const int percent = qMin(100, m_step * 100 / qMax(1, m_stepTotal));
    setMenuProgress(percent);
    reportProgress(percent, QStringLiteral("DVD Menu:"));
}

// The reason is set as the error text before conclude, so conclude's disk-full text is only added
// to the log and does not replace it.
Job::Outcome AuthoringRun::fail(const QString &reason)
{
    m_log.append(reason);
    setErrorText(reason);
    return conclude(false);
}

// The order matters: the cleanup happens first, then the final log line, then both progress bars
// go to 100, and only then is the outcome chosen. A failure while cancellation is requested
// reports Cancelled rather than Failed.
Job::Outcome AuthoringRun::conclude(bool ok)
{
    m_succeeded = ok;
    // The tools have read the titles: the links or copies are of no further use.
    if (!m_titleFolder.isEmpty())
        QDir(m_titleFolder).removeRecursively();
    // So are the chapter pictures, now inside the menu videos.
    if (!m_options.menus.workFolder.isEmpty())
        QDir(QDir(m_options.menus.workFolder).filePath(QStringLiteral("scenes"))).removeRecursively();
    // A run that did not succeed leaves no disc structure that could pass for a finished one.
    if (!ok) {
        // The tools' own words for a full disk can be "Error 0 -- Success".
        for (const QString &folder : {m_options.menus.dvdFolder, m_options.menus.workFolder}) {
            // Only the first full folder is reported, and the loop stops there.
            if (!folder.isEmpty() && DiskSpace::isFull(folder)) {
                const QString full = DiskSpace::writeErrorText(folder, QString());
                m_log.append(full);
                // The reason, not only the verdict, reaches whoever shows the failure.
                if (errorText().isEmpty())
                    setErrorText(full);
                break;
            }
        }
        // The disc structure is cleared after a failure, even when the tools left a VIDEO_TS
        // behind.
        clearDvdFolder(m_options.menus.dvdFolder);
    }
    m_log.append(ok ? QStringLiteral("Completed successfully!") : QStringLiteral("DVD authoring failed!"));
    setMenuProgress(100);
    setAuthoringProgress(100);
    if (ok)
        return Outcome::Succeeded;
    if (isCancelRequested())
        return Outcome::Cancelled;
    if (errorText().isEmpty())
        setErrorText(QStringLiteral("DVD authoring failed!"));
    return Outcome::Failed;
}

// Each title's subtitle streams are multiplexed one after another. The output of each spumux run
// becomes the input of the next, and the last output replaces ready[t]. The method returns an
// empty string on success, or the reason for stopping. It needs m_titleFolder (ending in '/') and
// m_spumux set by work() beforehand.
QString AuthoringRun::addSubtitles(QStringList &ready, const QProcessEnvironment &env)
{
    SubtitlePainter::Frame frame;
    frame.ntsc = m_options.menus.standard == VideoStandard::Ntsc;
    frame.wide = m_options.menus.aspectCode == 3;
    const QString work = QDir(m_options.menus.workFolder).filePath(QStringLiteral("subtitles"));
    // Titles without a subtitle entry, and entries without a title, are skipped.
    for (int t = 0; t < ready.size() && t < m_options.subtitles.size(); ++t) {
        const Options::Subtitles &title = m_options.subtitles.at(t);
        // Each stream number the title gets: a drawn source, or none for a blank stream.
        std::vector<std::pair<int, const SubtitleSource *>> streams;
        // Both lists bound k, and a negative stream number leaves that drawn source out. Blank
        // streams follow with no source.
        for (int k = 0; k < title.drawn.size() && k < title.streams.size(); ++k)
            if (title.streams.at(k) >= 0)
                streams.emplace_back(title.streams.at(k), &title.drawn.at(k));
        for (int stream : title.blank)
            streams.emplace_back(stream, nullptr);
        bool ownStep = false; // ready[t] is a multiplexer's output of this run
        for (const auto &[stream, source] : streams) {
            if (isCancelRequested())
                return QStringLiteral("Cancelled");
            // The folders and files are named here; the tools never see the user's names.
            const QString folder = QDir(work).filePath(QStringLiteral("t%1-%2").arg(t + 1).arg(stream));
            QDir(folder).removeRecursively();
            QString what = QStringLiteral("none");
            std::vector<media::TextCue> cues;
            QString why;
            if (source) {
                what = source->stream >= 0
                           ? QStringLiteral("stream %1 of %2").arg(source->stream).arg(source->file)
                           : source->file;
                // A subtitle that cannot be read costs that subtitle, not the disc.
                if (!SubtitleTracks::cuesOf(*source, &cues, &why))
                    m_log.append(QStringLiteral("Subtitles left out (%1): %2").arg(what, why));
            }
            std::vector<SubtitleTracks::Picture> pictures;
            if (!SubtitleTracks::draw(cues, frame, folder, &pictures, &why))
                return why;
            // A stream with nothing to show still exists in every title, so that a stream
            // number means the same language throughout the title set.
            if (pictures.empty() && !SubtitleTracks::drawBlank(folder, &pictures, &why))
                return why;
            const QString xml = folder + QStringLiteral("/spu.xml");
            QFile file(xml);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(SubtitleTracks::spumuxXml(pictures).toUtf8()) < 0 || !file.flush())
                return QStringLiteral("Cannot write ") + QDir::toNativeSeparators(xml);
            file.close();

            const QString muxed =
                m_titleFolder +
                QStringLiteral("title%1-s%2.mpg").arg(t + 1, 2, 10, QLatin1Char('0')).arg(stream);
            ConsoleRun mux;
            mux.program = m_spumux;
            mux.arguments = {QStringLiteral("-s"), QString::number(stream), xml};
            mux.stdinFile = ready.at(t);
            mux.stdoutFile = muxed;
            mux.workingFolder = folder;
            mux.environment = env;
            mux.cancel = cancelToken();
            m_log.append(QStringLiteral("Subtitles %1 of title %2: %3 (%4 pictures)")
                             .arg(stream + 1)
                             .arg(t + 1)
                             .arg(what)
                             .arg(cues.empty() ? 0 : pictures.size()));
            m_log.append(ConsoleRunner::commandLine(mux));
            const ConsoleResult result = ConsoleRunner::run(mux);
            if (!result.started)
                return result.error;
            if (result.cancelled)
                return QStringLiteral("Cancelled");
            m_log.appendOutput(result.output);
            // spumux counts as refused on a nonzero exit or any "ERR:" line, and the output file
            // must also exist.
            bool refused = result.exitCode != 0;
            for (const QString &line : result.lines())
                refused = refused || line.startsWith(QLatin1String("ERR:"));
            if (refused || !QFileInfo(muxed).isFile())
                return QStringLiteral("The subtitles of title %1 could not be added.").arg(t + 1);
            // The step before is of no further use; the staged title itself is only a link.
            if (ownStep)
                QFile::remove(ready.at(t));
            ready[t] = muxed;
            ownStep = true;
            QDir(folder).removeRecursively();
        }
    }
    return QString();
}

// All run state is reset at the start, so the same object can run again. Clearing the disc comes
// before the input check, so even a rejected run leaves no old disc behind.
Job::Outcome AuthoringRun::work()
{
    MenuBuilder::Input in = m_options.menus;
    m_log.clear();
    m_titleFolder.clear();
    m_step = 0;
    m_succeeded = false;
    m_spumux.clear();
    setMenuProgress(0);
    setAuthoringProgress(0);
    const QString cancelled = QStringLiteral("Cancelled");

    // An old disc must never pass for the result of this run.
    if (!clearDvdFolder(in.dvdFolder))
        return fail(QStringLiteral("Cannot clear the DVD folder ") + in.dvdFolder);

    const QString problem = MenuBuilder::checkInput(in);
    if (!problem.isEmpty())
        return fail(problem);

    // A tool named in the options is looked up by that name, and otherwise the default name is
    // used. The spumux path is kept in m_spumux for addSubtitles.
    const QString spumux = findTool(m_options.spumux.isEmpty() ? QStringLiteral("spumux") : m_options.spumux);
    m_spumux = spumux;
    const QString dvdauthor =
        findTool(m_options.dvdauthor.isEmpty() ? QStringLiteral("dvdauthor") : m_options.dvdauthor);
    if (spumux.isEmpty() || dvdauthor.isEmpty())
        return fail(QStringLiteral("The DVD tools spumux and dvdauthor were not found (package dvdauthor)."));

    QDir().mkpath(in.workFolder);
    QDir().mkpath(in.maskFolder);
    QDir().mkpath(in.dvdFolder);

    // The authoring tool runs a file name ending in "|" as a shell command:
    // it gets only names made here, never the videos' own paths.
    QString why;
    // The trailing '/' is needed because addSubtitles appends file names to m_titleFolder
    // directly.
    m_titleFolder = QDir(in.workFolder).filePath(QStringLiteral("titles")) + QLatin1Char('/');
    in.ready = stageTitles(in.ready, m_titleFolder, &why);
    if (in.ready.isEmpty())
        return fail(why);

    if (!m_options.subtitles.isEmpty()) {
        const QString subtitleWhy = addSubtitles(in.ready, toolEnvironment(in.standard));
        if (isCancelRequested())
            return fail(cancelled);
        if (!subtitleWhy.isEmpty())
            return fail(subtitleWhy);
    }

    // Thumbnails are made only when scene menus are on and fewer sceneMenu entries are zero than
    // there are thumbnails.
    if (in.style.sceneMenus && MenuBuilder::planOf(in).sceneMenu.count(0) < in.thumbnails.size()) {
        m_log.append(QStringLiteral("Creating scene thumbnails"));
        QString sceneWhy;
        in.sceneThumbnails = makeSceneThumbnails(in, QDir(in.workFolder).filePath(QStringLiteral("scenes")),
                                                 &sceneWhy, cancelToken());
        if (isCancelRequested())
            return fail(cancelled);
        if (!sceneWhy.isEmpty())
            return fail(sceneWhy);
    }

    Progress progress(*this);
    MenuBuilder menus(in, progress);
    using Step = bool (MenuBuilder::*)();
    // The four description steps run in this order. Cancellation is checked before each one, and
    // the first step that fails ends the run with the builder's error.
    const Step steps[] = {&MenuBuilder::writeHighlightMasks, &MenuBuilder::writeSelectMasks,
                          &MenuBuilder::writeSubpictureDescriptions, &MenuBuilder::writeDvdDescription};
    for (Step step : steps) {
        if (isCancelRequested())
            return fail(cancelled);
        if (!(menus.*step)())
            return fail(menus.error());
    }
    m_log.append(QStringLiteral("Creating menu picture"));
    if (!menus.prepareMenuVideos())
        return fail(menus.error());

    const QProcessEnvironment env = toolEnvironment(in.standard);
    const int pages = menus.pages();
    // The multiplex commands are prepared before the parallel run. Page n (starting at 1) names
    // its files, and its command sits at index n-1.
    std::vector<ConsoleRun> muxes(static_cast<size_t>(pages));
    for (int n = 1; n <= pages; ++n) {
        ConsoleRun &mux = muxes[size_t(n - 1)];
        mux.program = spumux;
        mux.arguments = {MenuDocuments::subpictureFile(in.workFolder, n)};
        mux.stdinFile = MenuDocuments::menuVideoFile(in.workFolder, n);
        mux.stdoutFile = MenuDocuments::muxedMenuFile(in.workFolder, n);
        mux.workingFolder = in.workFolder;
        mux.environment = env;
        mux.cancel = cancelToken();
    }
    // Each page's picture, video and buttons are its own: the pages are made
    // side by side, each in one piece, and logged in order once all are done.
    std::vector<QString> notes(static_cast<size_t>(pages));
    std::vector<ConsoleResult> muxed(static_cast<size_t>(pages));
    // Each worker writes only its own slots in notes and muxed and logs nothing itself, so the log
    // can list the pages in order afterwards.
    const auto page = [&](int i) -> QString {
        const QString why = menus.writeMenuVideo(i, &notes[size_t(i)]);
        if (!why.isEmpty())
            return why;
        muxed[size_t(i)] = ConsoleRunner::run(muxes[size_t(i)]);
        return QString();
    };
    // Two steps per page: its video and its buttons.
    const auto pageDone = [this] {
        advance();
        advance();
    };
    QString pageWhy;
    const bool pagesMade = ItemJobs::run(pages, cancelToken(), page, pageDone, &pageWhy);
    if (isCancelRequested())
        return fail(cancelled);
    if (!pagesMade)
        return fail(pageWhy.isEmpty() ? cancelled : pageWhy);
    advance();
    for (int n = 1; n <= pages; ++n) {
        m_log.append(QStringLiteral("Creating menu mpeg ") + muxes[size_t(n - 1)].stdinFile);
        if (!notes[size_t(n - 1)].isEmpty())
            m_log.append(notes[size_t(n - 1)]);
    }
    // The stored results are checked in page order, and the first page that did not start, was
    // cancelled or was refused ends the run.
    for (int n = 1; n <= pages; ++n) {
        if (isCancelRequested())
            return fail(cancelled);
        m_log.append(QStringLiteral("menu ") + QString::number(n));
        m_log.append(ConsoleRunner::commandLine(muxes[size_t(n - 1)]));
        const ConsoleResult &result = muxed[size_t(n - 1)];
        if (!result.started)
            return fail(result.error);
        if (result.cancelled)
            return fail(cancelled);
        m_log.appendOutput(result.output);
        if (multiplexFailed(result.lines()))
            return fail(QStringLiteral("The buttons of menu ") + QString::number(n) +
                        QStringLiteral(" could not be added."));
    }

    ConsoleRun author;
    author.program = dvdauthor;
    author.arguments = {QStringLiteral("-x"), MenuDocuments::dvdXmlFile(in.workFolder)};
    author.workingFolder = in.workFolder;
    author.environment = env;
    author.cancel = cancelToken();
    if (isCancelRequested())
        return fail(cancelled);
    m_log.append(ConsoleRunner::commandLine(author));
    m_log.append(QStringLiteral("Authoring DVD..."));
    // dvdauthor's own progress is not followed, so the bar is set once to 10 until the run
    // concludes.
    setAuthoringProgress(10);
    reportProgress(10, QStringLiteral("DVD Authoring:"));
    const ConsoleResult result = ConsoleRunner::run(author);
    if (!result.started)
        return fail(result.error);
    m_log.appendOutput(result.output);
    if (result.cancelled)
        return fail(cancelled);
    m_log.append(QStringLiteral("Completed"));
    // The verdict comes from the log and the disc on disk; dvdauthor's exit code is not consulted.
    return conclude(authoringSucceeded(m_log.lines(), in.dvdFolder));
}
