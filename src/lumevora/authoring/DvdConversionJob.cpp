/*
 * Probes the chosen videos, plans the disc from them, and converts each video that is not already
 * DVD-ready into an MPEG file in an output folder, with the conversions running on a thread pool.
 * VideoProbeJob probes on its own and leaves its probed list and plan in public members. begin()
 * either uses the probed videos given in the options or starts that job, and then
 * startConversions() plans, names the outputs and queues one pool task per conversion. Workers
 * report through queued calls into onTaskProgress and onTaskEnded, each guarded by a QPointer; the
 * last task to end calls complete(), which finishes the Job once. The Shared block holds the
 * cancel token and the pool, and each worker keeps it alive through a shared_ptr.
 */
#include "lumevora/authoring/DvdConversionJob.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include "common/platform/AppFolders.h"
#include "common/platform/SettingsStore.h"
#include "lumevora/authoring/DvdProbe.h"
#include "lumevora/authoring/SubtitleTracks.h"
#include "lumevora/authoring/VideoConverter.h"
#include "lumevora/authoring/BuildCheck.h"

// State the worker threads share with the job; it outlives the job's
// destructor until every worker has returned.
struct DvdConversionJob::Shared
{
    // Both onCancelRequested and onTaskEnded (on a failed video) cancel it, and every worker
    // passes it to VideoConverter::convert, so a single cancel reaches all running conversions.
    CancelToken cancel; ///< the user's cancel, or one video failed: the others stop
    // Its thread cap is set per run in startConversions, from parallelTasks or the core count.
    QThreadPool pool;
};

VideoProbeJob::VideoProbeJob(DvdConversionJob::Options options) : m_options(std::move(options)) {}

VideoProbeJob::~VideoProbeJob()
{
    endWork();
}

// Fails at once on an empty video list. Otherwise it probes every video and stores both the probed
// list and its plan, which begin() reads from this job's probed member after finished.
Job::Outcome VideoProbeJob::work()
{
    if (m_options.videos.isEmpty()) {
        setErrorText(QStringLiteral("There is no video to put on the disc."));
        return Outcome::Failed;
    }
    QString error;
    std::optional<std::vector<ProbedVideo>> all =
        DvdConversionJob::probeVideos(m_options, &error, cancelToken().get());
    // Checked before the result: a cancelled probe returns nullopt with the text "Cancelled", and
    // that must end as Cancelled rather than Failed.
    if (isCancelRequested())
        return Outcome::Cancelled;
    if (!all) {
        setErrorText(error);
        return Outcome::Failed;
    }
    probed = std::move(*all);
    plan = DvdConversionJob::planOf(probed, m_options);
    return Outcome::Succeeded;
}

// Probes the videos in order and stops at the first one that cannot be opened, or at a cancel,
// returning nullopt with the reason in error; a null cancel pointer never cancels. Readiness is
// adjusted only after all are probed, because whether a ready video's sound can stay depends on
// the other videos.
std::optional<std::vector<ProbedVideo>> DvdConversionJob::probeVideos(const Options &options, QString *error,
                                                                      const CancelToken *cancel)
{
    std::vector<ProbedVideo> all;
    for (const QString &video : options.videos) {
        if (cancel && cancel->isCancelled()) {
            if (error)
                *error = QStringLiteral("Cancelled");
            return std::nullopt;
        }
        ProbedVideo p;
        p.video = video;
        p.probe = probeVideo(video);
        if (!p.probe.ok) {
            if (error)
                *error = QStringLiteral("Cannot open the video \"%1\": %2").arg(video, p.probe.error);
            return std::nullopt;
        }
        p.readiness = dvdReadiness(p.probe, options.ntsc, options.aspectText);
        all.push_back(p);
    }
    // A ready title whose sound streams differ from the title set's gets its sound converted.
    const SoundLayout layout = soundLayout(all);
    // Example: two ready videos, the first with English then French and the second with French
    // only, with equal channel counts. The second's French goes to slot 1 and slot 0 stays silent,
    // so the second is not as it is and becomes ConvertSound.
    for (int t = 0; t < int(all.size()); ++t)
        if (all[size_t(t)].readiness == DvdReadiness::Ready && !layout.asTheyAre.at(t))
            all[size_t(t)].readiness = DvdReadiness::ConvertSound;
    return all;
}

// Sums the rate of the streams the conversion keeps, at most MaxSoundStreams of them. Each
// stream's rate is asked for together with the total stream count.
int DvdConversionJob::soundKbps(const VideoProbe &probe)
{
    // The conversion keeps every sound stream up to the disc's limit; a video
    // without sound gets one silent stereo stream.
    const int streams = std::min<int>(int(probe.sounds.size()), media::dvd::MaxSoundStreams);
    if (streams == 0)
        return media::dvd::soundKbps(2, 1);
    int kbps = 0;
    for (int i = 0; i < streams; ++i)
        kbps += media::dvd::soundKbps(media::dvd::discChannels(probe.sounds.at(i).channels), streams);
    return kbps;
}

// Builds one set of sound slots shared by every title; sources[slot] is the title's stream that
// fills the slot, or -1 for silence. A stream goes to the slot that already has its language,
// unless this title has filled that slot. An unlabelled stream i takes slot i if this title has
// not filled it. Otherwise a new slot opens while fewer than MaxSoundStreams exist, and earlier
// titles get -1 there. Failing that, the stream takes the first slot this title leaves empty, or
// is dropped. A slot's channel count is the most any of its streams needs.
DvdConversionJob::SoundLayout DvdConversionJob::soundLayout(const std::vector<ProbedVideo> &probed)
{
    SoundLayout layout;
    for (const ProbedVideo &p : probed) {
        QList<int> sources(layout.languages.size(), -1);
        const int streams = int(p.probe.sounds.size());
        for (int i = 0; i < streams; ++i) {
            const QString language = discLanguage(p.probe.sounds.at(i).language);
            int slot = -1;
            if (!language.isEmpty())
                slot = int(layout.languages.indexOf(language));
            if (slot >= 0 && sources.at(slot) >= 0)
                slot = -1; // a second stream of one language gets a slot of its own
            if (slot < 0 && language.isEmpty() && i < sources.size() && sources.at(i) < 0)
                slot = i;
            if (slot < 0 && sources.size() < media::dvd::MaxSoundStreams) {
                slot = int(sources.size());
                sources << -1;
                layout.languages << language;
                layout.channels << 1;
                for (QList<int> &earlier : layout.sources)
                    earlier << -1;
            }
            if (slot < 0) {
                // The disc's slots are all taken: the first this title leaves silent.
                slot = int(sources.indexOf(-1));
                if (slot < 0)
                    continue;
            }
            sources[slot] = i;
            if (layout.languages.at(slot).isEmpty())
                layout.languages[slot] = language;
            layout.channels[slot] =
                std::max(layout.channels.at(slot), media::dvd::discChannels(p.probe.sounds.at(i).channels));
        }
        layout.sources << sources;
    }
    // A title stays as it is only when its stream i fills slot i for every slot and its channel
    // count matches the slot's. A reordered stream, a gap, or a slot opened by a later title makes
    // the title's sound be converted.
    for (int t = 0; t < layout.sources.size(); ++t) {
        const QList<int> &sources = layout.sources.at(t);
        const ProbedVideo &p = probed[size_t(t)];
        bool same = true;
        for (int slot = 0; slot < sources.size(); ++slot)
            same = same && sources.at(slot) == slot &&
                   media::dvd::discChannels(p.probe.sounds.at(slot).channels) == layout.channels.at(slot);
        // A title without sound gets its silent stereo as before when no title has any.
        layout.asTheyAre << (same || (sources.isEmpty() && p.probe.sounds.isEmpty()));
    }
    return layout;
}

QStringList DvdConversionJob::soundLanguages(const std::vector<ProbedVideo> &probed)
{
    return soundLayout(probed).languages;
}

// Returns an empty list for a plain layout or a title index out of range. Otherwise it gives one
// entry per slot: the title's source stream (-1 for silent) and the slot's channel count.
std::vector<VideoConverter::SoundSlot> DvdConversionJob::soundSlots(const SoundLayout &layout, int title)
{
    std::vector<VideoConverter::SoundSlot> streams;
    if (layout.plain() || title < 0 || title >= layout.sources.size())
        return streams;
    for (int slot = 0; slot < layout.channels.size(); ++slot)
        streams.push_back({layout.sources.at(title).at(slot), layout.channels.at(slot)});
    return streams;
}

DiscPlan::Title DvdConversionJob::titleOf(const ProbedVideo &p)
{
    DiscPlan::Title t;
    t.name = p.video;
    t.durationUs = p.probe.durationUs;
    t.fileSize = p.probe.fileSize;
    // A copied picture keeps the title at about its file size.
    t.copied = p.readiness != DvdReadiness::Convert;
    // Counts the sound as this title's own streams would be kept; planOf replaces the count when
    // the title set has shared slots.
    t.audioKbps = soundKbps(p.probe);
    // Drawn subtitles are added to every title; carried ones are in a copied title's size already.
    t.subtitleStreams = int(SubtitleTracks::sourcesOf(p.video, p.probe).size()) +
                        (t.copied ? 0 : SubtitleTracks::carriedStreams(p.probe));
    return t;
}

// Plans with the same layout the conversions use, so the planned sound rate matches what is
// written. For example, slots of 2 and 6 channels give each title soundKbps(2,2) plus
// soundKbps(6,2).
DiscPlan::Plan DvdConversionJob::planOf(const std::vector<ProbedVideo> &probed, const Options &options)
{
    const SoundLayout layout = soundLayout(probed);
    std::vector<DiscPlan::Title> titles;
    for (const ProbedVideo &p : probed) {
        DiscPlan::Title t = titleOf(p);
        // Titles that get the title set's streams get every one of them.
        if (!layout.plain()) {
            t.audioKbps = 0;
            for (int channels : layout.channels)
                t.audioKbps += media::dvd::soundKbps(channels, int(layout.channels.size()));
        }
        titles.push_back(t);
    }
    return DiscPlan::make(titles, options.disc, options.quality, options.menus);
}

DvdConversionJob::DvdConversionJob(Options options, QObject *parent)
    : Job(parent), m_options(std::move(options)), m_shared(std::make_shared<Shared>())
{
}

// The order matters. The probe job goes first, then the shared cancel stops the workers, and
// waitForDone blocks until every pool task has returned, so no worker is still writing when an
// unfinished run's outputs are removed.
DvdConversionJob::~DvdConversionJob()
{
    m_probing.reset();
    m_shared->cancel.cancel();
    m_shared->pool.waitForDone();
    // Outputs of a run that never ended are of no use to anyone.
    if (m_active)
        for (const Task &t : m_tasks)
            QFile::remove(t.output);
}

// Resets the run state. An empty list or a video refused by BuildCheck ends the run through a
// queued complete(), so even these early ends arrive after start() returns. Probed videos from the
// options are used only when there is one per video; otherwise a VideoProbeJob probes them.
void DvdConversionJob::begin()
{
    m_active = true;
    m_error.clear();
    m_readyList.clear();
    m_tasks.clear();
    m_plan = DiscPlan::Plan();

    // An empty output folder means the data folder's lumevora/mpeg/. A final '/' is added because
    // output names are appended to it directly.
    QString folder = m_options.outputFolder;
    if (folder.isEmpty())
        folder = AppFolders::dataSubFolder(QStringLiteral("lumevora")) + QStringLiteral("mpeg/");
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir().mkpath(folder);

    auto endSoon = [this](bool ok, const QString &error) {
        // Ends after start() has returned, like a run with conversions would.
        QMetaObject::invokeMethod(
            this, [this, ok, error] { complete(ok, error); }, Qt::QueuedConnection);
    };
    if (m_options.videos.isEmpty()) {
        endSoon(false, QStringLiteral("There is no video to put on the disc."));
        return;
    }
    // Refused before any video is probed or converted: the disc could never be made.
    const QString problem = BuildCheck::checkVideos(m_options.videos);
    if (!problem.isEmpty()) {
        endSoon(false, problem);
        return;
    }

    m_folder = folder;
    if (m_options.probed.size() == size_t(m_options.videos.size())) {
        startConversions(m_options.probed);
        return;
    }
    m_probing = std::make_unique<VideoProbeJob>(m_options);
    connect(m_probing.get(), &Job::finished, this, [this](Outcome outcome, const QString &error) {
        if (outcome == Outcome::Succeeded) {
            startConversions(m_probing->probed);
            return;
        }
        if (outcome != Outcome::Cancelled) {
            reportLog(QString());
            reportLog(QStringLiteral("***File load error: ") + error);
            reportLog(QString());
        }
        // A cancel is reported as "Cancelled", whatever error the probe gave.
        complete(false, isCancelRequested() ? QStringLiteral("Cancelled") : error);
    });
    m_probing->start();
}

// Plans the disc, logs a lowered rate and the quality, and refuses when the titles do not fit.
// Ready videos go straight to the ready list; each other video gets a task, an output name and its
// sound slots, so the ready list follows the order of the videos.
void DvdConversionJob::startConversions(const std::vector<ProbedVideo> &probed)
{
    const QString folder = m_folder;
    auto endSoon = [this](bool ok, const QString &error) {
        QMetaObject::invokeMethod(
            this, [this, ok, error] { complete(ok, error); }, Qt::QueuedConnection);
    };
    // A cancel that arrived during probing ends the run here, before any output is written.
    if (isCancelRequested()) {
        endSoon(false, QStringLiteral("Cancelled"));
        return;
    }
    m_plan = planOf(probed, m_options);
    if (!m_plan.fits) {
        reportLog(m_plan.refusal);
        endSoon(false, m_plan.refusal);
        return;
    }
    if (m_plan.lowered)
        reportLog(QStringLiteral("The video rate is lowered to %1 kb/s so that the titles fit on a %2.")
                      .arg(m_plan.videoKbps)
                      .arg(DiscPlan::discName(m_options.disc)));
    // Only a title whose picture is encoded again has a quality to speak of.
    if (std::any_of(m_plan.titles.begin(), m_plan.titles.end(),
                    [](const DiscPlan::PlannedTitle &t) { return !t.title.copied; }))
        reportLog(DiscPlan::describeQuality(m_plan));

    QSet<QString> taken;
    const SoundLayout layout = soundLayout(probed);
    std::vector<std::vector<VideoConverter::SoundSlot>> taskSounds;
    for (int index = 0; index < int(probed.size()); ++index) {
        const ProbedVideo &p = probed[size_t(index)];
        const QString &video = p.video;
        const VideoProbe &probe = p.probe;
        if (p.readiness == DvdReadiness::Ready) {
            reportLog(QStringLiteral("DVD compliant, used as it is: ") + video);
            m_readyList << video;
            continue;
        }
        // A random name like the rest of the program's files, drawn again
        // until no other output of this run and no existing file has it.
        QString output;
        // A name is a number below 1000 followed by ".mpg". Up to 100000 draws are tried, and if
        // none is free the run fails.
        for (int attempt = 0; attempt < 100000; ++attempt) {
            const QString name =
                folder + QString::number(QRandomGenerator::global()->bounded(1000)) + QStringLiteral(".mpg");
            if (!taken.contains(name) && !QFileInfo::exists(name)) {
                output = name;
                break;
            }
        }
        if (output.isEmpty()) {
            endSoon(false, QStringLiteral("No free output name in %1").arg(folder));
            return;
        }
        taken.insert(output);
        Task task;
        task.input = video;
        task.output = output;
        task.totalSeconds = probe.durationUs / 1000000;
        task.inputSize = probe.fileSize;
        // The plan's titles are indexed over all probed videos, ready ones included, so index is
        // taken from the probed list and not from m_tasks.
        task.videoKbps = m_plan.videoKbpsOf(index);
        task.pictureCopied = p.readiness == DvdReadiness::ConvertSound;
        m_tasks.push_back(task);
        taskSounds.push_back(soundSlots(layout, index));
        m_readyList << output;
        if (task.pictureCopied)
            reportLog(
                QStringLiteral("Converting the sound of %1 to %2, the picture is copied").arg(video, output));
        else
            reportLog(QStringLiteral("Converting %1 to %2").arg(video, output));
    }

    // Every video was ready, so the run succeeds with nothing to convert.
    if (m_tasks.empty()) {
        endSoon(true, QString());
        return;
    }

    // A parallelTasks of zero or less means one conversion per core, and at least one.
    const int cores = qMax(1, QThread::idealThreadCount());
    const int parallel = m_options.parallelTasks > 0 ? m_options.parallelTasks : cores;
    m_shared->pool.setMaxThreadCount(parallel);
    m_remaining = int(m_tasks.size());
    VideoConverter::Settings settings;
    settings.ntsc = m_options.ntsc;
    // Any aspect text other than "4:3" is taken as wide.
    settings.wide = m_options.aspectText != QLatin1String("4:3");
    settings.quality = m_plan.quality;
    // The codecs may use every core: conversions end at different times, and
    // the last ones would otherwise run alone on one core while the rest idle.
    settings.threads = 0;

    // Workers capture shared, which keeps the pool and token alive, and a QPointer instead of
    // this. A job destroyed mid-run is then skipped by the queued calls.
    const std::shared_ptr<Shared> shared = m_shared;
    const QPointer<DvdConversionJob> self(this);
    for (int row = 0; row < int(m_tasks.size()); ++row) {
        // Copied out so that the worker never reads m_tasks.
        const QString input = m_tasks[size_t(row)].input;
        const QString output = m_tasks[size_t(row)].output;
        VideoConverter::Settings taskSettings = settings;
        taskSettings.copyPicture = m_tasks[size_t(row)].pictureCopied;
        taskSettings.videoKbps = m_tasks[size_t(row)].videoKbps;
        taskSettings.sounds = taskSounds[size_t(row)];
        m_shared->pool.start([shared, self, row, input, output, settings = taskSettings] {
            // Runs on the worker thread. Each report is queued to the job's thread and dropped
            // there if the job is gone.
            auto progress = [&](qint64 current, qint64 total, double fps) {
                QMetaObject::invokeMethod(
                    self,
                    [self, row, current, total, fps] {
                        if (self)
                            self->onTaskProgress(row, current, total, fps);
                    },
                    Qt::QueuedConnection);
            };
            QString error;
            VideoConverter::Report report;
            const bool ok =
                VideoConverter::convert(input, output, settings, shared->cancel, progress, &error, &report);
            const QString note = ok ? report.note(input) : QString();
            const QList<QRgb> palette =
                SubtitleTracks::titlePalette(report.subtitlePalette, report.subtitleColours);
            // The end is queued like the progress reports, so onTaskEnded runs on the job's thread
            // and m_tasks is only touched there.
            QMetaObject::invokeMethod(
                self,
                [self, row, ok, error, note, palette] {
                    if (self)
                        self->onTaskEnded(row, ok, error, note, palette);
                },
                Qt::QueuedConnection);
        });
    }
}

DiscPlan::QualityChoice DvdConversionJob::storedQuality()
{
    SettingsStore settings;
    // "fast" and "best" stored before the automatic choice existed keep their meaning.
    const QString name = settings.value(QLatin1String(DiscPlan::QualitySetting),
                                        DiscPlan::qualityChoiceName(DiscPlan::QualityChoice::Automatic));
    // An unknown stored name falls back to Automatic.
    return DiscPlan::qualityChoiceFromName(name).value_or(DiscPlan::QualityChoice::Automatic);
}

void DvdConversionJob::storeQuality(DiscPlan::QualityChoice quality)
{
    SettingsStore settings;
    settings.setValue(QLatin1String(DiscPlan::QualitySetting), DiscPlan::qualityChoiceName(quality));
    settings.sync();
}

QString DvdConversionJob::soundConvertedText()
{
    return QStringLiteral("Sound converted, picture copied");
}

// Stops the probe if it is running and all conversions. "Cancelled" is set only when no failure
// was recorded first, so a failure that had already stopped the run stays the reported reason.
void DvdConversionJob::onCancelRequested()
{
    if (m_probing)
        m_probing->cancel();
    m_shared->cancel.cancel();
    if (m_error.isEmpty())
        m_error = QStringLiteral("Cancelled");
}

// Ignores unknown rows and rows that have ended (their text no longer ends in '%'), since a queued
// progress report can arrive after the end. For example, 30 s of 120 s gives 25%, and a zero total
// gives 0%. An fps of 0 keeps the last known rate.
void DvdConversionJob::onTaskProgress(int row, qint64 currentUs, qint64 totalUs, double fps)
{
    if (row < 0 || row >= int(m_tasks.size()))
        return;
    Task &t = m_tasks[size_t(row)];
    if (!t.progressText.isEmpty() && !t.progressText.endsWith(QLatin1Char('%')))
        return; // already ended
    const int percent = totalUs > 0 ? int(std::clamp<qint64>(currentUs * 100 / totalUs, 0, 100)) : 0;
    t.progressText = QString::number(percent) + QLatin1Char('%');
    if (fps > 0)
        t.fps = fps;
    emit taskProgress(row, percent, t.fps);
    reportProgress(overallPercent(), QStringLiteral("Video Conversion:"));
}

// Sorts the end three ways: success; cancelled, either by the user (m_error is "Cancelled") or
// because another video failed; or failure, which records the first error and cancels the rest.
// The row that brings m_remaining to zero completes the job with the recorded error, if there is
// one.
void DvdConversionJob::onTaskEnded(int row, bool ok, const QString &error, const QString &note,
                                   const QList<QRgb> &palette)
{
    if (row < 0 || row >= int(m_tasks.size()))
        return;
    Task &t = m_tasks[size_t(row)];
    t.subtitlePalette = palette;
    if (!note.isEmpty())
        reportLog(note);
    if (ok) {
        t.progressText = t.pictureCopied ? soundConvertedText() : QStringLiteral("Completed");
        reportLog(t.pictureCopied ? QStringLiteral("Sound converted, picture copied: ") + t.output
                                  : QStringLiteral("Converted: ") + t.output);
    } else if (m_shared->cancel.isCancelled() && m_error == QLatin1String("Cancelled")) {
        t.progressText = QStringLiteral("Cancelled");
    } else if (error == QLatin1String("Cancelled")) {
        t.progressText = QStringLiteral("Cancelled"); // stopped because another video failed
    } else {
        t.progressText = QStringLiteral("Failed");
        reportLog(QStringLiteral("***Conversion error: %1: %2").arg(t.input, error));
        if (m_error.isEmpty())
            m_error = QStringLiteral("Cannot convert the video \"%1\": %2").arg(t.input, error);
        m_shared->cancel.cancel(); // the build stops: the others need not finish
    }
    emit taskProgress(row, ok ? 100 : 0, t.fps);
    reportProgress(overallPercent(), QStringLiteral("Video Conversion:"));
    if (--m_remaining == 0)
        complete(m_error.isEmpty(), m_error);
}

// m_active makes only the first call count. On failure every task output is removed and the ready
// list cleared, so a failed run leaves no converted files behind.
void DvdConversionJob::complete(bool ok, const QString &error)
{
    if (!m_active)
        return;
    m_active = false;
    m_error = error;
    if (!ok) {
        for (const Task &t : m_tasks)
            QFile::remove(t.output);
        m_readyList.clear();
    }
    reportProgress(ok ? 100 : overallPercent(), QStringLiteral("Video Conversion:"));
    if (ok)
        finish(Outcome::Succeeded);
    else
        finish(isCancelRequested() ? Outcome::Cancelled : Outcome::Failed, error);
}

// Probes and plans without converting and without a cancel token.
std::optional<DiscPlan::Plan> DvdConversionJob::planDisc(const Options &options, QString *error)
{
    QString why;
    const std::optional<std::vector<ProbedVideo>> probed = probeVideos(options, &why);
    if (!probed) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return planOf(*probed, options);
}

// Weighs each task by its input size. Completed, sound-converted and cancelled tasks count whole,
// running ones by their percent, and failed ones as nothing. Example: tasks of 1000 and 3000
// bytes, the first Completed and the second at 50%: done = 1000 + 30×50 = 2500 and total = 4000,
// so (250000+2000)/4000 = 63, rounded to the nearest percent.
int DvdConversionJob::overallPercent() const
{
    qint64 total = 0;
    qint64 done = 0;
    for (const Task &t : m_tasks) {
        total += t.inputSize;
        if (t.progressText == QLatin1String("Cancelled") || t.progressText == QLatin1String("Completed") ||
            t.progressText == soundConvertedText())
            done += t.inputSize;
        else if (t.progressText.endsWith(QLatin1Char('%')))
            done += (t.inputSize / 100) * t.progressText.chopped(1).toLongLong();
    }
    if (total <= 0)
        return 0;
    return int((done * 100 + total / 2) / total);
}
