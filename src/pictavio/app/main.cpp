/*
 * Chooses between the window program and the command line program from the decoded arguments, then
 * sets up the matching application object, C number formatting and the application name before
 * either runs. Arguments that cannot be decoded end the program with the bad-arguments code before
 * anything else happens.
 */
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include "CommandLine.h"
#include "WindowMode.h"
#include "common/cli/CliParser.h"
#include "common/cli/ExitCode.h"
#include "common/platform/AppFolders.h"
#include "common/platform/NumberLocale.h"

int main(int argc, char *argv[])
{
    QString undecodable;
    const QStringList arguments = CliParser::decodeArguments(argc, argv, &undecodable);
    if (!undecodable.isEmpty()) {
        std::fprintf(stderr, "pictavio: %s\n", qPrintable(undecodable));
        return ExitCode::BadArguments;
    }
    // wanted() runs before any application object exists, so the choice of mode does not depend on
    // a display.
    WindowMode::Options options;
    if (WindowMode::wanted(arguments, &options)) {
        QApplication app(argc, argv);
        NumberLocale::useCNumbers();
        QApplication::setApplicationName(QStringLiteral("Pictavio"));
        // The window program refuses to start when homeProblem reports something; the problem goes
        // to standard error and to a message box.
        if (const QString problem = AppFolders::homeProblem(); !problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            QMessageBox::critical(nullptr, QStringLiteral("Pictavio"), problem);
            return EXIT_FAILURE;
        }
        return WindowMode::run(options);
    }

    // The command line needs no display; fonts still need a GUI application.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The command line reports what matters itself; keep FFmpeg's chatter to errors.
    av_log_set_level(AV_LOG_ERROR);
    // The platform variable must be set before this object is created, because the application
    // reads it on construction.
    QGuiApplication app(argc, argv);
    NumberLocale::useCNumbers();
    QGuiApplication::setApplicationName(QStringLiteral("Pictavio"));
    // A conversion keeps its settings and temporary files per user.
    if (const QString problem = AppFolders::homeProblem();
        !problem.isEmpty() && arguments.contains(QStringLiteral("--convert"))) {
        // Reached only for --convert; other command line requests go on even when homeProblem
        // reports something.
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return EXIT_FAILURE;
    }
    // The arguments are taken again from the application object rather than from the decoded list.
    return CommandLine::run(QGuiApplication::arguments());
}
