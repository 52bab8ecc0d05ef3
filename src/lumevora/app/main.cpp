#include <cstdio>
#include <optional>

#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>

#include "CommandLine.h"
#include "LumevoraCli.h"
#include "lumevora/player/ui/PlayerEntry.h"

#include "common/cli/CliParser.h"
#include "common/cli/ExitCode.h"
#include "common/platform/NumberLocale.h"
#include "lumevora/wizard/LumevoraWindows.h"

int main(int argc, char *argv[])
{
    QString undecodable;
    const QStringList given = CliParser::decodeArguments(argc - 1, argv + 1, &undecodable);
    if (!undecodable.isEmpty()) {
        std::fprintf(stderr, "lumevora: %s\n", qPrintable(undecodable));
        return ExitCode::BadArguments;
    }
    // The preview player is a window program: lumevora --play [-fs] [-compact] [-autoquit] FILE|FOLDER|URL
    // ...
    if (argc > 1 && qstricmp(argv[1], "--play") == 0) {
        QApplication app(argc, argv);
        NumberLocale::useCNumbers();
        QApplication::setApplicationName(QStringLiteral("lumevora"));
        return LumevoraPlayer::runPlayerCommand(QApplication::arguments().mid(2));
    }
    // No mode option: the desktop program.
    if (given.isEmpty() || LumevoraWindows::isSmoke(given))
        return LumevoraWindows::runWindows(argc, argv, given);
    // Files alone: the window with a project, or with videos added.
    if (const std::optional<CommandLine> cl = CommandLine::parse(given, nullptr);
        cl && cl->mode == CommandLine::Mode::Window)
        return LumevoraWindows::runWindows(argc, argv, {}, cl->project, cl->videos);
    // The command-line modes draw menus without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    NumberLocale::useCNumbers();
    // The work log tells what happens; FFmpeg's own warnings would bury it.
    av_log_set_level(AV_LOG_ERROR);
    QGuiApplication::setApplicationName(QStringLiteral("lumevora"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QGuiApplication::arguments().mid(1);
    return LumevoraCli::run(arguments, out, err, isatty(fileno(stdout)) != 0);
}
