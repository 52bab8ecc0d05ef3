#include <cstdio>

#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QGuiApplication>
#include <QTextStream>

#include "LumevoraCli.h"

int main(int argc, char *argv[])
{
    // The command-line modes draw menus without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The work log tells what happens; FFmpeg's own warnings would bury it.
    av_log_set_level(AV_LOG_ERROR);
    QGuiApplication::setApplicationName(QStringLiteral("lumevora"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QGuiApplication::arguments().mid(1);
    return LumevoraCli::run(arguments, out, err, isatty(fileno(stdout)) != 0);
}
