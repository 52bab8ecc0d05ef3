#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "lumevora/authoring/WorkLog.h"
#include "lumevora/menus/MenuBuilder.h"

/**
 * @brief The authoring phase of a build: the five menu steps, the
 * subpicture multiplexer once per menu page and the authoring tool once,
 * then the verdict.
 *
 * A job object: a window and the command line drive it alike. run() works
 * synchronously on the calling thread (pending events are processed between
 * the steps) and reports through the signals and the work log.
 */
class AuthoringRun : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        MenuBuilder::Input menus;
        QString spumux;    ///< program name or path; empty: "spumux"
        QString dvdauthor; ///< program name or path; empty: "dvdauthor"
    };

    explicit AuthoringRun(Options options, QObject *parent = nullptr);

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
    /** Removes the disc structure an earlier build left in @p dvdFolder. */
    static bool clearDvdFolder(const QString &dvdFolder);

    /** Runs the whole phase; true when the disc was authored. */
    bool run();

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
    void finished(bool ok);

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
    bool fail(const QString &reason);
    bool finish(bool ok);

    Options m_options;
    WorkLog m_log;
    int m_step = 0;
    int m_stepTotal = 1;
    bool m_succeeded = false;
    QString m_titleFolder;
};
