/*
 * Starts the application, checks the home folder, picks the console or widget dialog service and
 * shows the main window. It then either runs the unattended walk or queues opening a project and
 * adding videos. The walk drives TmainForm through its buttons and waits on its signals with
 * nested event loops. It also swaps runDialog so that the build's work window is watched instead
 * of run modally, and it saves a picture of each step. The walk's result becomes the process exit
 * code: 0 when everything succeeded, 1 when a picture was not saved, 2 when not every video was
 * added, and 3 when the build did not succeed.
 */
#include "lumevora/wizard/LumevoraWindows.h"

#include <memory>

extern "C" {
#include <libavutil/log.h>
}

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include "common/platform/AppFolders.h"
#include "common/platform/ConsoleDialogService.h"
#include "common/platform/NumberLocale.h"
#include "common/widgets/WidgetDialogService.h"
#include "lumevora/authoring/ui/TworkForm.h"
#include "lumevora/wizard/TmainForm.h"
#include "lumevora/wizard/WindowIcon.h"

namespace LumevoraWindows {

namespace {

// Only the first argument is compared, so the option must come before the folder and the videos.
const QString SmokeOption = QStringLiteral("--window-smoke");

// Returns false when the picture cannot be written, for example into a folder that could not be
// made; the image format follows the suffix of the name.
bool save(QWidget &widget, const QString &folder, const QString &name)
{
    // Layouts and paints still queued belong in the picture.
    QCoreApplication::sendPostedEvents();
    return widget.grab().save(QDir(folder).filePath(name));
}

/** The unattended walk: four pages and a build, a picture of each. */
int smoke(TmainForm &window, const QString &folder, const QStringList &videos)
{
    // "-": no pictures (the benchmark times the walk and the build alone).
    const bool pictures = folder != QLatin1String("-");
    // The result of mkpath is not checked here; a folder that cannot be made shows up as failed
    // saves, which set the status to 1.
    if (pictures)
        QDir().mkpath(folder);
    int status = 0;
    // A failed picture sets the status to 1 but does not stop the walk, so the later steps still
    // run and are still timed.
    auto shot = [&](QWidget &w, const char *name) {
        if (pictures && !save(w, folder, QLatin1String(name)))
            status = 1;
    };
    QEventLoop wait;
    // The connection is made before adding starts so that a finish during the call is not missed;
    // when nothing is being added afterwards (an empty list returns at once), exec would never be
    // quit, so the wait is skipped.
    QObject::connect(&window, &TmainForm::addFinished, &wait, &QEventLoop::quit);
    window.addVideoFiles(videos);
    if (window.isAdding())
        wait.exec();
    // Fewer entries than files, for example an empty video that the adder refused, ends the walk
    // with code 2 before any picture is taken.
    if (window.project().count() != videos.size())
        return 2;
    shot(window, "lumevora-step1.png");
    // Two Next clicks turn page 0 into page 1 and then page 2, the build step; the checks of
    // btnNextClick run as they would for a person.
    window.findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
    shot(window, "lumevora-step2.png");
    window.findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
    shot(window, "lumevora-step3.png");
    bool authored = false;
    // Every dialog other than the work window is rejected at once, for example the list of missing
    // files, so nothing waits for an answer.
    window.runDialog = [&](QDialog &dialog) {
        auto *work = qobject_cast<TworkForm *>(&dialog);
        if (!work)
            return int(QDialog::Rejected);
        work->show();
        // The conversion table while it fills, once.
        auto tableShot = std::make_shared<QMetaObject::Connection>();
        *tableShot = QObject::connect(work->session(), &DvdBuild::rowChanged, work, [&, tableShot](int row) {
            const std::vector<DvdBuild::Row> &rows = work->session()->rows();
            // The first row whose progress text ends in '%' gives the single table picture; the
            // bounds check guards against a row number that is beyond the rows vector.
            if (row < int(rows.size()) && rows[size_t(row)].progressText.endsWith(QLatin1Char('%'))) {
                QObject::disconnect(*tableShot);
                shot(*work, "lumevora-work-table.png");
            }
        });
        QEventLoop done;
        QObject::connect(work->session(), &Job::finished, &done, &QEventLoop::quit);
        // A session that has already ended would never send finished again, so exec is only
        // entered while it is still running.
        if (!work->session()->hasEnded())
            done.exec();
        shot(*work, "lumevora-work.png");
        // Only a Succeeded outcome counts as authored; accepting closes the work window, and
        // Accepted is returned just as exec would return it.
        authored = work->session()->outcome() == Job::Outcome::Succeeded;
        work->accept();
        return int(QDialog::Accepted);
    };
    // The click runs btnBuildClick, which calls runDialog synchronously, so the Step 4 picture is
    // taken after the build has finished and the page has moved on.
    window.findChild<QPushButton *>(QStringLiteral("btnBuild"))->click();
    shot(window, "lumevora-step4.png");
    // A picture failure takes precedence over a failed build: status 1 is returned even when
    // authored is false.
    return status != 0 ? status : authored ? 0 : 3;
}

} // namespace

bool isSmoke(const QStringList &arguments)
{
    return arguments.value(0) == SmokeOption;
}

int runWindows(int &argc, char **argv, const QStringList &arguments, const QString &project,
               const QStringList &videos)
{
    // The application object must exist before any widget, icon or dialog service is created
    // below.
    QApplication app(argc, argv);
    NumberLocale::useCNumbers();
    QApplication::setApplicationName(QStringLiteral("lumevora"));
    QApplication::setWindowIcon(WindowIcon::icon());
    // Only errors from the libav libraries are printed; their lower levels are suppressed.
    av_log_set_level(AV_LOG_ERROR);
    // The problem goes to stderr as well as to a box so that an unattended run still reports it;
    // nothing else starts and the exit code is 1.
    if (const QString problem = AppFolders::homeProblem(); !problem.isEmpty()) {
        QTextStream(stderr) << problem << Qt::endl;
        QMessageBox::critical(nullptr, QStringLiteral("Lumevora"), problem);
        return 1;
    }
    // The walk's dialogs go through the console service, the desktop's through widgets; the choice
    // is made once, before the window is built.
    const bool unattended = isSmoke(arguments);
    if (unattended)
        setDialogService(std::make_shared<ConsoleDialogService>());
    else
        setDialogService(std::make_shared<WidgetDialogService>());

    TmainForm window;
    window.show();
    if (unattended) {
        // Argument layout for the walk: position 0 is the option, position 1 the picture folder
        // ("-" for none), and the rest are videos, each made absolute here.
        const QString folder = arguments.value(1);
        QStringList videos;
        for (const QString &v : arguments.mid(2))
            videos << QFileInfo(v).absoluteFilePath();
        // Stays 1 if the event loop ends before the walk has run.
        int status = 1;
        // Queued so that the walk runs inside exec, after the window's show has been processed,
        // and exits the loop when it is done.
        QTimer::singleShot(0, &window, [&] {
            status = smoke(window, folder, videos);
            // Nobody is there to answer about saving the walk's project.
            QApplication::exit(0);
        });
        QApplication::exec();
        // The walk's status is returned, not the exit code of exec, which is always 0 here.
        return status;
    }
    // Opening is queued until the event loop runs; the project path is copied into the lambda
    // because the parameter may not outlive this call.
    if (!project.isEmpty())
        QTimer::singleShot(0, &window, [&window, project] { window.openProjectFile(project); });
    if (!videos.isEmpty()) {
        QStringList files;
        for (const QString &v : videos)
            files << QFileInfo(v).absoluteFilePath();
        // The paths are made absolute before being queued, so they are resolved against the
        // current folder at start-up.
        QTimer::singleShot(0, &window, [&window, files] { window.addVideoFiles(files); });
    }
    return QApplication::exec();
}

} // namespace LumevoraWindows
