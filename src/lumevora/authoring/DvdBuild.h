#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include "common/platform/Job.h"
#include "lumevora/authoring/AuthoringRun.h"
#include "lumevora/authoring/BuildLock.h"
#include "lumevora/authoring/DvdConversionJob.h"

/**
 * @brief One whole DVD build, the same for the main window and the command line.
 *
 * It owns the run from start to end: the build lock of the data folder, the
 * work folders, probing each video once, the disc plan, the conversions, the
 * menus and the authoring, the work log, and the final swap. The disc is
 * authored into a folder beside the DVD folder and takes its place only once
 * it is whole, so a cancel, a failed step, an interrupt or a crash leave the
 * previous disc exactly as it was.
 *
 * A Job: everything it emits arrives on the owner's thread; the probing, the
 * conversions and the tools run on threads of their own. Front ends only
 * collect the choices into Options and show progress.
 */
class DvdBuild : public Job
{
    Q_OBJECT
public:
    struct Options
    {
        DvdConversionJob::Options conversion; ///< its output folder is the build's own
        /** Thumbnails, style, standard and aspect; the folders, ready list and
         *  chapters are filled by the build. */
        MenuBuilder::Input menus;
        int chapterMinutes = DiscPlan::DefaultChapterMinutes; ///< 0: one chapter per title
        QString dataFolder;                                   ///< empty: the data folder's "lumevora"
        QString spumux;                                       ///< empty: "spumux" (tests give stand-ins)
        QString dvdauthor;                                    ///< empty: "dvdauthor"
        /** The first subtitle stream is shown when a title starts; else the
         *  subtitles wait until the viewer turns them on. */
        bool showSubtitles = false;
    };

    /** One row of the conversion table. */
    struct Row
    {
        QString input;
        qint64 totalSeconds = 0;
        qint64 inputSize = 0;
        QString
            progressText; ///< "", "<n>%", "100%", "Sound converted, picture copied", "Cancelled", "Failed"
        double fps = 0;
        qint64 usedSeconds = 0;
        qint64 outputSize = 0;
        QString outputName; ///< without folder
    };

    enum class Phase { Idle, Planning, Converting, Authoring, Done };
    Q_ENUM(Phase)

    explicit DvdBuild(Options options, QObject *parent = nullptr);
    /** Cancels what still runs and waits for it. */
    ~DvdBuild() override;

    /** Whether subtitles are shown from the start, kept in the settings as
     *  "ShowSubtitles" (0 or 1; missing: not shown). */
    static bool storedShowSubtitles();
    static void storeShowSubtitles(bool show);
    /** The subtitles each of @p probed's titles gets, in disc order (empty
     *  when none has any), and the languages of the title set's subpicture
     *  streams (@p languages). */
    static QList<AuthoringRun::Options::Subtitles> subtitlesOf(const std::vector<ProbedVideo> &probed,
                                                               QStringList *languages);

    /** The data folder's "lumevora" folder, with a final '/'. */
    static QString defaultDataFolder();
    /** Where the last finished disc of @p dataFolder is. */
    static QString dvdFolderOf(const QString &dataFolder);
    /**
     * @brief Puts back a disc that a build stopped in the middle of its swap
     * left aside, and removes what an interrupted build left half made.
     * Call with the build lock held.
     */
    static void recoverDvdFolder(const QString &dataFolder);
    /** The menus @p options make, as the disc plan counts them (conversion.menus). */
    static DiscPlan::MenuLoad menuLoad(const Options &options);
    /** What keeps @p options from being built, checked without touching
     *  anything (unusable videos, menu input); empty when nothing does. */
    static QString check(const Options &options);
    /** Why a build of @p dataFolder cannot start now (another build or a
     *  disc write holds its lock); empty when it can. */
    static QString busy(const QString &dataFolder);

    const std::vector<Row> &rows() const { return m_rows; }
    /** One file per video in disc order, once the conversion phase succeeded. */
    QStringList readyList() const { return m_readyList; }
    QStringList log() const { return m_log; }
    Phase phase() const { return m_phase; }
    bool authoringSucceeded() const { return m_authored; }
    /** The plan the build follows (valid once planning succeeded). */
    const std::optional<DiscPlan::Plan> &plan() const { return m_plan; }
    /** Another build held the data folder's lock: nothing was done. */
    bool lockRefused() const { return m_lockRefused; }
    /** The conversions started: the videos were probed and the disc fits. */
    bool workStarted() const { return m_conversion != nullptr; }
    bool authoringStarted() const { return m_authoring != nullptr; }
    /** Where the finished disc is. */
    QString dvdFolder() const;

    /** "Used Time" text of a row ("hh:mm:ss"). */
    static QString usedTimeText(qint64 seconds);

signals:
    void phaseChanged(DvdBuild::Phase phase);
    /** The conversion table got its rows (possibly none). */
    void rowsReady();
    void rowChanged(int row);
    void conversionProgress(int percent);
    void menuProgress(int percent);
    void authoringProgress(int percent);

protected:
    void begin() override;
    void onCancelRequested() override;

private:
    void setPhase(Phase phase);
    void line(const QString &text);
    void syncRows();
    void refreshSizes();
    void planned(Job::Outcome outcome, const QString &error);
    void conversionEnded(Job::Outcome outcome, const QString &error);
    void startAuthoring();
    void authoringEnded(Job::Outcome outcome, const QString &error);
    /** Ends the build: the work folders go, the lock is released. */
    void end(Outcome outcome, const QString &error);
    /** The menu input as the authoring gets it, but for the ready list and chapters. */
    static MenuBuilder::Input menuInput(const Options &options, const QString &data);
    bool swapInNewDisc(QString *error);
    QString stagingFolder() const;
    QString mpegFolder() const;

    Options m_options;
    QString m_data; ///< with a final '/'
    std::unique_ptr<BuildLock> m_lock;
    std::vector<Row> m_rows;
    QStringList m_readyList;
    QStringList m_log;
    Phase m_phase = Phase::Idle;
    bool m_authored = false;
    bool m_lockRefused = false;
    std::optional<DiscPlan::Plan> m_plan;
    QStringList m_soundLanguages;    ///< of the titles' sound streams, for the title set
    QStringList m_subtitleLanguages; ///< of the titles' subpicture streams, for the title set
    QList<AuthoringRun::Options::Subtitles> m_subtitles;
    std::unique_ptr<VideoProbeJob> m_planning;
    std::unique_ptr<DvdConversionJob> m_conversion;
    std::unique_ptr<AuthoringRun> m_authoring;
    QTimer m_sizeTimer;
    QElapsedTimer m_clock;
};
