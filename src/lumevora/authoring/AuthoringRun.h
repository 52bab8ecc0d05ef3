#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "common/platform/Job.h"
#include "lumevora/authoring/SubtitleTracks.h"
#include "lumevora/authoring/WorkLog.h"
#include "lumevora/menus/MenuBuilder.h"

/**
 * @brief The authoring phase of a build: the five menu steps, the
 * subpicture multiplexer once per menu page and the authoring tool once,
 * then the verdict.
 *
 * A Job: the steps and the tools run on the job's worker thread; the work
 * log's lines arrive as logLine(), the two bars as menuProgress() and
 * authoringProgress(), all on the owner's thread. cancel() ends a running
 * tool (terminated, killed after a grace period) and stops before the next
 * step. A run that does not succeed removes the disc structure it left.
 * log() and the step counter are for reading after the end.
 */
class AuthoringRun : public Job
{
    Q_OBJECT
public:
    struct Options
    {
        MenuBuilder::Input menus;
        QString spumux;    ///< program name or path; empty: "spumux"
        QString dvdauthor; ///< program name or path; empty: "dvdauthor"
        /** Per title in disc order, the subtitles drawn into it, the
         *  subpicture stream number of each (-1: left out) and the numbers it
         *  gets as empty streams; none: no title has any. */
        struct Subtitles
        {
            QList<SubtitleSource> drawn;
            QList<int> streams;
            QList<int> blank;
        };
        QList<Subtitles> subtitles;
    };

    explicit AuthoringRun(Options options, QObject *parent = nullptr);
    ~AuthoringRun() override;

    /** A copy in the program's own folder wins over the PATH; a path is
     *  taken as it is. Empty when there is no such program. */
    static QString findTool(const QString &name);
    /** Steps of the "DVD Menu:" counter: (videos - 1) / perPage * 2 + 7. */
    static int menuStepTotal(int videos, int perPage);
    /**
     * @brief The verdict on a finished log: ".IFO" in the last 100 lines
     * (all lines but the first in a shorter log), no line starting with
     * "ERR:", and the disc's table of contents VIDEO_TS/VIDEO_TS.IFO present
     * in @p dvdFolder.
     */
    static bool authoringSucceeded(const QStringList &log, const QString &dvdFolder);
    /** A multiplexer run failed when it printed "ERR:" or skipped a subtitle. */
    static bool multiplexFailed(const QStringList &output);
    /** The environment the tools get: the system's plus VIDEO_FORMAT. */
    static QProcessEnvironment toolEnvironment(VideoStandard standard);
    /**
     * @brief Links (or, where links are refused, copies) the DVD-ready files
     * into @p folder as "title01.mpg", "title02.mpg", ... in order.
     *
     * The tools then see only these names, whatever the videos are called.
     * The folder is emptied first. Empty with @p error set when a file is
     * missing or cannot be placed.
     */
    static QStringList stageTitles(const QStringList &ready, const QString &folder, QString *error);
    /**
     * @brief The chapter thumbnails of the scene pages @p input's disc gets,
     * taken from the DVD-ready titles into @p folder ("scene<t>-<c>.bmp"):
     * one list per title, empty for a title without scene pages. The titles
     * are read side by side, each opened once. Empty with @p error set when
     * a picture cannot be written or @p cancel was raised.
     */
    static QList<QStringList> makeSceneThumbnails(const MenuBuilder::Input &input, const QString &folder,
                                                  QString *error,
                                                  const std::shared_ptr<const CancelToken> &cancel = {});
    /** Removes the disc structure an earlier build left in @p dvdFolder. */
    static bool clearDvdFolder(const QString &dvdFolder);

    const WorkLog &log() const { return m_log; }
    WorkLog &log() { return m_log; }
    int menuStep() const { return m_step; }
    int menuStepTotal() const { return m_stepTotal; }
    bool succeeded() const { return m_succeeded; }

signals:
    void logLine(const QString &line);
    /** "DVD Menu:" bar, 0..100. */
    void menuProgress(int percent);
    /** "DVD Authoring:" bar, 0..100. */
    void authoringProgress(int percent);

protected:
    Outcome work() override;

private:
    // The menu steps report into the work log and the step counter.
    class Progress : public MenuProgress
    {
    public:
        explicit Progress(AuthoringRun &run) : m_run(run) {}
        void logLine(const QString &line) override { m_run.m_log.append(line); }
        void step() override { m_run.advance(); }

    private:
        AuthoringRun &m_run;
    };

    void advance();
    /** Draws the titles' subtitles and multiplexes them into @p ready (each
     *  replaced by its title with subtitles); an empty text when all went in. */
    QString addSubtitles(QStringList &ready, const QProcessEnvironment &env);
    Outcome fail(const QString &reason);
    Outcome conclude(bool ok);
    void setMenuProgress(int percent);
    void setAuthoringProgress(int percent);

    Options m_options;
    WorkLog m_log;
    int m_step = 0;
    int m_stepTotal = 1;
    bool m_succeeded = false;
    QString m_titleFolder;
    QString m_spumux; ///< the multiplexer found for this run
};
