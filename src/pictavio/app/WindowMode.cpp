/*
 * Decides from the command line whether the program runs with its windows, then runs the main
 * window, optionally opening a project, saving a screenshot, or converting the project unattended
 * and quitting. wanted() only parses the arguments into Options and has no other effect. run()
 * picks the dialog service, shows the window and, for the screenshot and smoke options, schedules
 * that work on a timer so it happens inside the event loop that exec() starts. The exit status
 * combines the event loop's result with failures found in those scheduled steps.
 */
#include "WindowMode.h"

#include <memory>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>

#include "common/platform/ConsoleDialogService.h"
#include "common/widgets/WidgetDialogService.h"
#include "pictavio/mainwindow/TForm1.h"

namespace WindowMode {

bool wanted(const QStringList &arguments, Options *options)
{
    Options parsed;
    // Index 0 is skipped as the program path. Example: "app show.psp --smoke out.mpg" gives
    // project "show.psp" and smokeOutput "out.mpg"; a "--smoke" with no value after it falls
    // through to the dash test and makes the result false.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if ((a == QLatin1String("--screenshot") || a == QLatin1String("--smoke")) &&
            i + 1 < arguments.size()) {
            (a == QLatin1String("--screenshot") ? parsed.screenshot : parsed.smokeOutput) = arguments.at(++i);
        } else if (a.startsWith(QLatin1Char('-'))) {
            // Any other option, unknown ones included, leaves the arguments to the command line
            // mode.
            return false;
        } else if (parsed.project.isEmpty()) {
            parsed.project = a;
        } else {
            // A second plain argument also hands the arguments to the command line.
            return false;
        }
    }
    if (options)
        *options = parsed;
    return true;
}

int run(const Options &options)
{
    const bool unattended = !options.smokeOutput.isEmpty();
    if (unattended)
        setDialogService(std::make_shared<ConsoleDialogService>());
    else
        setDialogService(std::make_shared<WidgetDialogService>());

    TForm1 window;
    window.show();
    if (!options.project.isEmpty())
        window.openProjectFile(options.project);

    int status = 0;
    if (!options.screenshot.isEmpty() || unattended) {
        // The half-second delay lets the window lay itself out before it is grabbed or converted;
        // the references captured here stay valid because run() is still inside exec() when the
        // timer fires.
        QTimer::singleShot(500, &window, [&window, &options, &status, unattended] {
            if (!options.screenshot.isEmpty() && !window.grab().save(options.screenshot))
                status = 1;
            if (unattended) {
                // Dialogs answer themselves: the run needs nobody at the screen.
                window.runDialog = [](QDialog &) { return int(QDialog::Rejected); };
                ConversionSettings settings = window.conversionSettings();
                settings.outputFile = options.smokeOutput;
                window.startConversion(settings, [&window, &options,
                                                  &status](const ConversionJob::Result &result) {
                    const QFileInfo out(options.smokeOutput);
                    // A run also counts as failed when no output file exists or it is empty, even
                    // if the job reported no failure.
                    if (result.outcome == ConversionJob::Outcome::Failed || !out.exists() || out.size() == 0)
                        status = 1;
                    // Closing is deferred to the next turn of the event loop, outside the job's
                    // finished handling.
                    QTimer::singleShot(0, &window, &QWidget::close);
                });
                return;
            }
            window.close();
        });
    }
    const int loop = QApplication::exec();
    // A recorded failure wins over the event loop's own return value.
    return status != 0 ? status : loop;
}

} // namespace WindowMode
