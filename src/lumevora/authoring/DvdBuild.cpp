/*
 * Runs a whole DVD build as one Job in three phases, each started from the previous one's finished
 * signal. A VideoProbeJob plans, a DvdConversionJob converts into the mpeg folder, and an
 * AuthoringRun writes the disc into dvd.new. Every exit goes through end(), which removes the work
 * folders and releases the BuildLock. The previous disc in dvd stays until authoring succeeds; two
 * renames then swap dvd.new in and dvd.old out. recoverDvdFolder finishes or undoes a swap that
 * was cut short. Static helpers give the pre-build checks, the subtitle layout and the menu load.
 */
#include "lumevora/authoring/DvdBuild.h"

#include <QDir>
#include <QFileInfo>

#include "common/media/MediaInput.h"
#include "common/platform/AppFolders.h"
#include "common/platform/SettingsStore.h"
#include "common/platform/TimeText.h"
#include "lumevora/authoring/BuildCheck.h"
#include "lumevora/menus/MenuVideo.h"

namespace {

const QString DvdName = QStringLiteral("dvd");
// Beside the DVD folder, so that the swap is two renames on one file system.
const QString StagingName = QStringLiteral("dvd.new");
const QString OldName = QStringLiteral("dvd.old");

bool hasDisc(const QString &folder)
{
    // A folder counts as holding a disc only when its table of contents VIDEO_TS/VIDEO_TS.IFO is a
    // file.
    return QFileInfo(folder + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")).isFile();
}

/** What else the user keeps in the DVD folder moves along with the disc. */
void moveOtherEntries(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name :
         source.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // The disc structure itself is skipped. An entry whose name already exists in the target
        // stays behind, and a failed rename is ignored.
        if (name == QLatin1String("VIDEO_TS") || name == QLatin1String("AUDIO_TS"))
            continue;
        const QString target = QDir(to).filePath(name);
        if (!QFileInfo::exists(target))
            QDir().rename(source.filePath(name), target);
    }
}

/** Removes @p folder when nothing but a disc structure is left in it. */
bool removeOldDisc(const QString &folder)
{
    if (!AuthoringRun::clearDvdFolder(folder))
        return false;
    // This also succeeds when the folder is already gone. rmdir fails while entries that
    // moveOtherEntries could not move are still inside, and such a folder is kept.
    return QDir().rmdir(folder) || !QFileInfo::exists(folder);
}

} // namespace

DvdBuild::DvdBuild(Options options, QObject *parent) : Job(parent), m_options(std::move(options))
{
    // An empty dataFolder means the default one. The trailing slash lets the folder getters append
    // names directly.
    m_data = m_options.dataFolder.isEmpty() ? defaultDataFolder() : m_options.dataFolder;
    // The conversion's plan counts the menu pages, so it is given the same load the authoring will
    // build from these options.
    m_options.conversion.menus = menuLoad(m_options);
    if (!m_data.endsWith(QLatin1Char('/')))
        m_data += QLatin1Char('/');
    // While converting, the rows' output sizes are read from disk every 500 ms.
    m_sizeTimer.setInterval(500);
    connect(&m_sizeTimer, &QTimer::timeout, this, &DvdBuild::refreshSizes);
}

DvdBuild::~DvdBuild()
{
    // cancel() is raised first so that each job, reset below, stops its current work.
    cancel();
    // Each job stops and waits for its own threads.
    m_authoring.reset();
    m_conversion.reset();
    m_planning.reset();
    // The work folders are removed only while this build holds the lock. Without it they may
    // belong to another build on the same data folder.
    if (m_lock && m_lock->isLocked()) {
        QDir(stagingFolder()).removeRecursively();
        QDir(mpegFolder()).removeRecursively();
    }
}

QString DvdBuild::defaultDataFolder()
{
    return AppFolders::dataSubFolder(QStringLiteral("lumevora"));
}

QString DvdBuild::dvdFolderOf(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(DvdName);
}

QString DvdBuild::dvdFolder() const
{
    return m_data + DvdName;
}

QString DvdBuild::stagingFolder() const
{
    return m_data + StagingName;
}

QString DvdBuild::mpegFolder() const
{
    return m_data + QStringLiteral("mpeg");
}

void DvdBuild::recoverDvdFolder(const QString &dataFolder)
{
    const QDir data(dataFolder);
    const QString dvd = data.filePath(DvdName);
    const QString old = data.filePath(OldName);
    // dvd.old present with a disc in dvd means both renames happened. A disc only in dvd.old means
    // only the first did. When neither holds a disc, nothing is moved, and only the staging folder
    // is removed.
    if (QFileInfo::exists(old)) {
        if (hasDisc(dvd)) {
            // The swap had put the new disc in place: only the old one's removal is left.
            moveOtherEntries(old, dvd);
            removeOldDisc(old);
        } else if (hasDisc(old)) {
            // Stopped between the two renames: the previous disc goes back.
            if (QFileInfo::exists(dvd) && QDir(dvd).isEmpty())
                QDir().rmdir(dvd);
            if (!QFileInfo::exists(dvd))
                QDir().rename(old, dvd);
        }
    }
    // A staging folder left here is always from a build that did not finish, and it is removed in
    // every case.
    QDir(data.filePath(StagingName)).removeRecursively();
}

bool DvdBuild::storedShowSubtitles()
{
    // The value is stored as 0 or 1, and a missing value reads as off.
    return SettingsStore().intValueOr(QStringLiteral("ShowSubtitles"), 0) != 0;
}

void DvdBuild::storeShowSubtitles(bool show)
{
    SettingsStore settings;
    settings.setValue(QStringLiteral("ShowSubtitles"), show ? 1 : 0);
    // sync() writes the value at once rather than when the store goes away.
    settings.sync();
}

QList<AuthoringRun::Options::Subtitles> DvdBuild::subtitlesOf(const std::vector<ProbedVideo> &probed,
                                                              QStringList *languages)
{
    QList<SubtitleTracks::TitleStreams> titles;
    for (const ProbedVideo &p : probed) {
        SubtitleTracks::TitleStreams title;
        for (const media::SubtitleStream &s : p.probe.subtitles)
            if (s.dvd)
                title.carried << discLanguage(s.language);
        title.drawn = SubtitleTracks::sourcesOf(p.video, p.probe);
        titles << title;
    }
    const SubtitleTracks::Layout layout = SubtitleTracks::layout(titles);
    if (languages)
        *languages = layout.languages;
    QList<AuthoringRun::Options::Subtitles> all;
    bool work = false;
    // Example: languages en, fr and de, a title carrying one stream and drawing into stream 1. n
    // runs over 1 and 2, 1 is taken, so blank becomes {2}.
    for (int t = 0; t < titles.size(); ++t) {
        AuthoringRun::Options::Subtitles title{titles.at(t).drawn, layout.streams.at(t), {}};
        // Every title has every stream of the title set: what it lacks it gets empty.
        for (int n = int(titles.at(t).carried.size()); n < layout.languages.size(); ++n)
            if (!title.streams.contains(n))
                title.blank << n;
        work = work || !title.drawn.isEmpty() || !title.blank.isEmpty();
        all << title;
    }
    // When no title draws or blanks anything, the empty list tells AuthoringRun there are no
    // subtitles to add.
    return work ? all : QList<AuthoringRun::Options::Subtitles>();
}

DiscPlan::MenuLoad DvdBuild::menuLoad(const Options &options)
{
    DiscPlan::MenuLoad load;
    load.perPage = options.menus.style.perPage;
    load.playAll = options.menus.style.playAll;
    load.sceneMenus = options.menus.style.sceneMenus;
    load.chapterMinutes = options.chapterMinutes;
    // Music is counted at the longest loop a page may have.
    load.pageSeconds = options.menus.style.music.isEmpty()
                           ? MenuVideo::StillSeconds * MenuVideo::DiscStillGops
                           : MenuVideo::MaxMusicSeconds;
    return load;
}

QString DvdBuild::check(const Options &options)
{
    const QString videos = BuildCheck::checkVideos(options.conversion.videos);
    if (!videos.isEmpty())
        return videos;
    // The music must be a file and must hold an audio stream the media library can read.
    // av_find_best_stream gives a negative value when it finds none.
    if (!options.menus.style.music.isEmpty()) {
        const QString music = QDir::toNativeSeparators(options.menus.style.music);
        if (!QFileInfo(options.menus.style.music).isFile())
            return QStringLiteral("The menu music %1 does not exist.").arg(music);
        QString why;
        const media::InputFormatPtr input = media::openLocalInput(options.menus.style.music, &why);
        if (!input || av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) < 0)
            return QStringLiteral("The menu music %1 has no sound that can be read.").arg(music);
    }
    MenuBuilder::Input menus =
        menuInput(options, options.dataFolder.isEmpty() ? defaultDataFolder() : options.dataFolder);
    // Nothing is converted yet, so the menu check is given the source videos as the ready titles.
    menus.ready = options.conversion.videos;
    return MenuBuilder::checkInput(menus);
}

QString DvdBuild::busy(const QString &dataFolder)
{
    // The lock is taken and dropped at once, so the answer may no longer hold by the time a build
    // starts.
    BuildLock lock(dataFolder.isEmpty() ? defaultDataFolder() : dataFolder);
    if (!lock.tryLock())
        return lock.error();
    lock.unlock();
    return QString();
}

MenuBuilder::Input DvdBuild::menuInput(const Options &options, const QString &data)
{
    MenuBuilder::Input menus = options.menus;
    menus.workFolder = data.endsWith(QLatin1Char('/')) ? data : data + QLatin1Char('/');
    if (menus.maskFolder.isEmpty())
        menus.maskFolder = AppFolders::dataSubFolder(QStringLiteral("temp"));
    // The previous disc stays where it is until this one is whole.
    menus.dvdFolder = QDir(data).filePath(StagingName);
    return menus;
}

QString DvdBuild::usedTimeText(qint64 seconds)
{
    return TimeText::hms(seconds);
}

void DvdBuild::setPhase(Phase phase)
{
    m_phase = phase;
    emit phaseChanged(phase);
}

void DvdBuild::line(const QString &text)
{
    m_log << text;
    reportLog(text);
}

void DvdBuild::begin()
{
    m_clock.start();
    // One build per data folder: another one would replace this one's disc and work files.
    m_lock = std::make_unique<BuildLock>(m_data);
    if (!m_lock->tryLock()) {
        const QString error = m_lock->error();
        m_lock.reset();
        m_lockRefused = true;
        // The failure is queued so that finished() arrives only after begin() has returned, even
        // though no phase ran.
        QMetaObject::invokeMethod(
            this, [this, error] { end(Outcome::Failed, error); }, Qt::QueuedConnection);
        return;
    }
    // Recovery runs only under the lock, so it cannot touch a swap another build is making.
    recoverDvdFolder(m_data);
    setPhase(Phase::Planning);
    m_planning = std::make_unique<VideoProbeJob>(m_options.conversion);
    connect(m_planning.get(), &Job::finished, this, &DvdBuild::planned);
    m_planning->start();
}

void DvdBuild::planned(Job::Outcome outcome, const QString &error)
{
    VideoProbeJob *planning = m_planning.get();
    // A cancel raised after the probe finished still wins over its result.
    if (outcome == Outcome::Cancelled || isCancelRequested()) {
        end(Outcome::Cancelled, QStringLiteral("Cancelled"));
        return;
    }
    if (outcome != Outcome::Succeeded) {
        line(QString());
        line(QStringLiteral("***File load error: ") + error);
        line(QString());
        line(QStringLiteral("DVD authoring failed!"));
        end(Outcome::Failed, error);
        return;
    }
    // The plan is copied before probed is moved out of the planning job below.
    m_plan = planning->plan;
    // A disc that cannot hold the titles is refused before anything is written.
    if (!m_plan->fits) {
        line(m_plan->refusal);
        end(Outcome::Failed, m_plan->refusal);
        return;
    }
    // Both folders are emptied and made again, so no leftovers of an earlier build reach the
    // conversion or the new disc.
    for (const QString &folder : {mpegFolder(), stagingFolder()}) {
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder)) {
            const QString why = QStringLiteral("Cannot create ") + QDir::toNativeSeparators(folder);
            line(why);
            end(Outcome::Failed, why);
            return;
        }
    }

    setPhase(Phase::Converting);
    DvdConversionJob::Options conversion = m_options.conversion;
    conversion.outputFolder = mpegFolder() + QLatin1Char('/');
    // The sound languages and the subtitle layout read probed, so they must run before it is moved
    // into the conversion options.
    m_soundLanguages = DvdConversionJob::soundLanguages(planning->probed);
    m_subtitles = subtitlesOf(planning->probed, &m_subtitleLanguages);
    conversion.probed = std::move(planning->probed);
    m_conversion = std::make_unique<DvdConversionJob>(std::move(conversion));
    DvdConversionJob *job = m_conversion.get();
    connect(job, &Job::logLine, this, &DvdBuild::line);
    connect(job, &DvdConversionJob::taskProgress, this, [this](int row, int, double) {
        syncRows();
        emit rowChanged(row);
    });
    connect(job, &Job::progress, this, [this](int percent) {
        emit conversionProgress(percent);
        // Conversion fills the first half of the overall bar. The menu steps then take 50..75 and
        // the authoring 75..100.
        reportProgress(percent / 2, QStringLiteral("Video Conversion:"));
    });
    connect(job, &Job::finished, this, &DvdBuild::conversionEnded);
    job->start();
    syncRows();
    emit rowsReady();
    // The size timer runs only when there are rows to refresh.
    if (!m_rows.empty())
        m_sizeTimer.start();
}

void DvdBuild::syncRows()
{
    if (!m_conversion)
        return;
    const std::vector<DvdConversionJob::Task> &tasks = m_conversion->tasks();
    m_rows.resize(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        const DvdConversionJob::Task &t = tasks[i];
        Row &r = m_rows[i];
        // The previous text decides. When it is empty or ends in '%' (which includes a completed
        // task's "100%"), usedSeconds keeps following the build clock. Any other text freezes it.
        const bool wasRunning = r.progressText.isEmpty() || r.progressText.endsWith(QLatin1Char('%'));
        r.input = t.input;
        r.totalSeconds = t.totalSeconds;
        r.inputSize = t.inputSize;
        r.progressText =
            t.progressText == QLatin1String("Completed") ? QStringLiteral("100%") : t.progressText;
        r.fps = t.fps;
        r.outputName = QFileInfo(t.output).fileName();
        if (wasRunning)
            r.usedSeconds = m_clock.elapsed() / 1000;
    }
}

void DvdBuild::refreshSizes()
{
    if (!m_conversion)
        return;
    syncRows();
    const std::vector<DvdConversionJob::Task> &tasks = m_conversion->tasks();
    for (size_t i = 0; i < tasks.size() && i < m_rows.size(); ++i) {
        // A file that does not exist yet reads as size 0.
        const qint64 size = QFileInfo(tasks[i].output).size();
        m_rows[i].outputSize = size;
        emit rowChanged(int(i));
    }
}

void DvdBuild::conversionEnded(Job::Outcome outcome, const QString &error)
{
    // Sizes are read once more so the rows show their final sizes, and the timer stops before the
    // outcome is judged.
    refreshSizes();
    m_sizeTimer.stop();
    if (isCancelRequested()) {
        end(Outcome::Cancelled, QStringLiteral("Cancelled"));
        return;
    }
    if (outcome != Outcome::Succeeded) {
        line(error);
        line(QStringLiteral("DVD authoring failed!"));
        end(Outcome::Failed, error);
        return;
    }
    m_readyList = m_conversion->readyList();
    emit conversionProgress(100);
    startAuthoring();
}

void DvdBuild::startAuthoring()
{
    setPhase(Phase::Authoring);
    AuthoringRun::Options options;
    options.spumux = m_options.spumux;
    options.dvdauthor = m_options.dvdauthor;
    options.menus = menuInput(m_options, m_data);
    options.menus.ready = m_readyList;
    // Chapters come from the conversion's plan, one list per planned title, in the same disc order
    // as the ready list.
    options.menus.chapters = DiscPlan::chapterLists(m_conversion->plan(), m_options.chapterMinutes);
    options.menus.audioLanguages = m_soundLanguages;
    options.menus.subtitleLanguages = m_subtitleLanguages;
    options.menus.showSubtitles = m_options.showSubtitles;
    // Carried DVD subtitles keep the colours they were made for.
    for (const QString &ready : m_readyList) {
        QList<QRgb> palette;
        for (const DvdConversionJob::Task &t : m_conversion->tasks())
            if (t.output == ready)
                palette = t.subtitlePalette;
        options.menus.subtitlePalettes << palette;
    }
    options.subtitles = m_subtitles;
    m_authoring = std::make_unique<AuthoringRun>(options);
    AuthoringRun *run = m_authoring.get();
    connect(run, &Job::logLine, this, &DvdBuild::line);
    connect(run, &AuthoringRun::menuProgress, this, [this](int percent) {
        emit menuProgress(percent);
        // percent / 4 maps 0..100 onto 25 points. For example, 60% of the menus shows as 65
        // overall.
        reportProgress(50 + percent / 4, QStringLiteral("DVD Menu:"));
    });
    connect(run, &AuthoringRun::authoringProgress, this, [this](int percent) {
        emit authoringProgress(percent);
        reportProgress(75 + percent / 4, QStringLiteral("DVD Authoring:"));
    });
    connect(run, &Job::finished, this, &DvdBuild::authoringEnded);
    run->start();
}

void DvdBuild::authoringEnded(Job::Outcome outcome, const QString &error)
{
    if (outcome == Outcome::Cancelled || isCancelRequested()) {
        end(Outcome::Cancelled, QStringLiteral("Cancelled"));
        return;
    }
    if (outcome != Outcome::Succeeded) {
        end(Outcome::Failed, error);
        return;
    }
    QString why;
    // The swap runs only after authoring succeeded, so a failed or cancelled run leaves the
    // previous disc untouched.
    if (!swapInNewDisc(&why)) {
        line(why);
        end(Outcome::Failed, why);
        return;
    }
    m_authored = true;
    end(Outcome::Succeeded, QString());
}

bool DvdBuild::swapInNewDisc(QString *error)
{
    const QString dvd = dvdFolder();
    const QString old = m_data + OldName;
    const QString staging = stagingFolder();
    QDir(old).removeRecursively(); // a leftover of ours; recoverDvdFolder() kept any disc in it
    const bool hadFolder = QFileInfo::exists(dvd);
    // Without a previous folder, the staging folder is only renamed into place.
    if (hadFolder && !QDir().rename(dvd, old)) {
        *error = QStringLiteral("Cannot move the previous disc %1 aside").arg(QDir::toNativeSeparators(dvd));
        return false;
    }
    if (!QDir().rename(staging, dvd)) {
        // When the second rename fails, the previous disc is renamed back, so no disc goes
        // missing.
        if (hadFolder)
            QDir().rename(old, dvd);
        *error = QStringLiteral("Cannot put the new disc in place at %1").arg(QDir::toNativeSeparators(dvd));
        return false;
    }
    if (hadFolder) {
        // Entries the user keeps move into the new folder before the old disc is removed. Failures
        // here do not fail the build; recoverDvdFolder meets the leftover dvd.old later.
        moveOtherEntries(old, dvd);
        removeOldDisc(old);
    }
    return true;
}

void DvdBuild::end(Outcome outcome, const QString &error)
{
    m_sizeTimer.stop();
    // This works only while the lock is held. After a refused lock, end() must not remove the
    // folders of the build that holds it.
    if (m_lock && m_lock->isLocked()) {
        // The converted titles are inside the disc now, or of no use.
        QDir(mpegFolder()).removeRecursively();
        QDir(stagingFolder()).removeRecursively();
        m_lock->unlock();
    }
    // Phase Done is set before finish(), so anything reacting to finished() already sees it.
    setPhase(Phase::Done);
    finish(outcome, error);
}

void DvdBuild::onCancelRequested()
{
    // Cancel is passed on to whichever phase jobs exist. Each phase's handler then reports
    // Cancelled through isCancelRequested().
    if (m_planning)
        m_planning->cancel();
    if (m_conversion)
        m_conversion->cancel();
    if (m_authoring)
        m_authoring->cancel();
}
