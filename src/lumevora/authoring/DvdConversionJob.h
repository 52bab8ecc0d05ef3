#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include "common/media/DvdVideo.h"
#include "common/platform/Job.h"
#include "lumevora/authoring/DiscPlan.h"
#include "lumevora/authoring/DvdProbe.h"
#include "lumevora/authoring/VideoConverter.h"

class VideoProbeJob;

/** A video as the build probed it: what it holds and what the disc needs done to it. */
struct ProbedVideo
{
    QString video;
    VideoProbe probe;
    DvdReadiness readiness = DvdReadiness::Convert;
};

/**
 * @brief Turns a project's videos into the DVD-ready list.
 *
 * Every video is probed; a DVD-compliant one is used as it is, one whose
 * picture is DVD-ready but whose sound is not gets its sound converted to
 * AC-3 48 kHz and its picture copied unchanged, every other one is converted
 * to DVD MPEG-2 (mpeg2video + AC-3 in the "dvd" program stream, the disc's
 * frame size, rate and display aspect); each result is its own file
 * "<outputFolder>/<n>.mpg". Conversions run in parallel on a thread pool.
 * Before any conversion starts the disc is planned (DiscPlan): every
 * converted title gets the planned video rate, and a disc that cannot hold
 * the titles ends the job as failed with the plan's reason.
 *
 * A Job: a window connects the signals, calls start() and cancel(); the
 * command line calls run(). Progress is weighted by input file size. After a
 * successful end readyList() holds one file per input video, in input order.
 * Any video that cannot be opened or converted ends the job as failed with an
 * error naming it; outputs written so far are removed, also on cancel.
 */
class DvdConversionJob : public Job
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList videos;                         ///< in disc order
        bool ntsc = true;                           ///< 720x480 @ 30000/1001, else 720x576 @ 25
        QString aspectText = QStringLiteral("4:3"); ///< "4:3"; anything else is 16:9
        QString outputFolder;                       ///< empty: data folder "lumevora/mpeg/"
        int parallelTasks = 0;                      ///< 0: one per core
        DiscPlan::Disc disc = DiscPlan::Disc::Dvd5;
        /** Of every conversion; the plan resolves the automatic choice (DiscPlan::resolveQuality). */
        DiscPlan::QualityChoice quality = DiscPlan::QualityChoice::Automatic;
        /** The menus the plan keeps room for. */
        DiscPlan::MenuLoad menus;
        /** The videos already probed, one per video in order; empty: the job probes them
         *  itself (on a worker thread). */
        std::vector<ProbedVideo> probed;
    };

    /** One conversion row: what the work window shows. */
    struct Task
    {
        QString input;
        QString output; ///< full path of the converted file
        qint64 totalSeconds = 0;
        qint64 inputSize = 0; ///< bytes
        /** "", "<n>%", "Completed", soundConvertedText(), "Cancelled", "Failed" */
        QString progressText;
        double fps = 0;
        int videoKbps = DiscPlan::DefaultVideoKbps; ///< the planned average video rate
        bool pictureCopied = false;                 ///< only the sound is converted
        /** The colours the title's subtitles are shown in (a finished row
         *  with carried DVD subtitles that name theirs); empty: the tool's own. */
        QList<QRgb> subtitlePalette;
    };

    /** The quality chosen in the windows, kept in the settings as "VideoQuality"
     *  (auto, fast or best); missing or unknown gives the automatic choice. */
    static DiscPlan::QualityChoice storedQuality();
    static void storeQuality(DiscPlan::QualityChoice quality);

    explicit DvdConversionJob(Options options, QObject *parent = nullptr);
    /** Cancels running conversions and waits for them. */
    ~DvdConversionJob() override;

    /** One file per input video in input order (valid after a successful end). */
    QStringList readyList() const { return m_readyList; }
    /** The progress text of a finished row whose picture was copied. */
    static QString soundConvertedText();
    /** Conversion rows, in input order of the converted videos. */
    const std::vector<Task> &tasks() const { return m_tasks; }
    /** The disc plan the conversions follow (valid once started). */
    const DiscPlan::Plan &plan() const { return m_plan; }

    /**
     * @brief Probes the videos and plans the disc as a run would, converting
     * nothing. nullopt with @p error set when a video cannot be opened.
     */
    static std::optional<DiscPlan::Plan> planDisc(const Options &options, QString *error);
    /** Every video probed, in order; nullopt with @p error for the first that cannot be
     *  opened, or when @p cancel is raised. Blocking: for worker threads and command lines. */
    static std::optional<std::vector<ProbedVideo>> probeVideos(const Options &options, QString *error,
                                                               const CancelToken *cancel = nullptr);
    /** The rate in kb/s of the sound streams a conversion of @p probe makes, all together. */
    static int soundKbps(const VideoProbe &probe);
    /**
     * @brief The sound streams every title of the title set has, for players
     * take a stream number to mean the same language in every title.
     *
     * A title's stream takes the slot of its language (a new slot for a
     * language not seen before), an untagged one the slot of its own number
     * when free; at most 8 slots. A title without a slot's language gets
     * silence there; each slot has the most channels any of its streams has.
     */
    struct SoundLayout
    {
        QStringList languages;     ///< per slot, two letters; empty where unknown
        QList<int> channels;       ///< per slot, the disc's channels
        QList<QList<int>> sources; ///< per title, per slot: its sound stream, or -1 for silence
        QList<bool> asTheyAre;     ///< per title: its own streams already fill the slots in order
        bool plain() const { return !asTheyAre.contains(false); }
    };
    static SoundLayout soundLayout(const std::vector<ProbedVideo> &probed);
    /** The two-letter language of each sound stream of the title set
     *  (soundLayout()); empty where unknown. */
    static QStringList soundLanguages(const std::vector<ProbedVideo> &probed);
    /** What a title's conversion makes of its sound in @p layout (empty when
     *  the layout is plain: the title's own streams in order). */
    static std::vector<VideoConverter::SoundSlot> soundSlots(const SoundLayout &layout, int title);
    /** How a probed video fills the disc: copied or converted, its sound
     *  streams and the subtitle streams it gets (name, time and size too). */
    static DiscPlan::Title titleOf(const ProbedVideo &probed);
    /** The disc plan of videos probed already. */
    static DiscPlan::Plan planOf(const std::vector<ProbedVideo> &probed, const Options &options);

signals:
    /** Row @p row's own progress. */
    void taskProgress(int row, int percent, double fps);

protected:
    void begin() override;
    void onCancelRequested() override;

private:
    struct Shared;
    void startConversions(const std::vector<ProbedVideo> &probed);
    void onTaskProgress(int row, qint64 currentUs, qint64 totalUs, double fps);
    /** @p note: the work log's word on a video that ended early or was damaged. */
    void onTaskEnded(int row, bool ok, const QString &error, const QString &note, const QList<QRgb> &palette);
    void complete(bool ok, const QString &error);
    int overallPercent() const;

    Options m_options;
    DiscPlan::Plan m_plan;
    std::vector<Task> m_tasks;
    QStringList m_readyList;
    QString m_error;
    bool m_active = false;
    int m_remaining = 0;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<VideoProbeJob> m_probing;
    QString m_folder;
};

/**
 * @brief Probes every video once and plans the disc, on the job's worker
 * thread, so that the owner's thread never waits on a file.
 */
class VideoProbeJob : public Job
{
public:
    explicit VideoProbeJob(DvdConversionJob::Options options);
    ~VideoProbeJob() override;

    std::vector<ProbedVideo> probed; ///< valid after success
    DiscPlan::Plan plan;             ///< valid after success

protected:
    Outcome work() override;

private:
    DvdConversionJob::Options m_options;
};
