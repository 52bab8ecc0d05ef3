#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include <QApplication>
#include <QGuiApplication>

#include "CommandLine.h"
#include "WindowMode.h"
#include "common/platform/NumberLocale.h"

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    WindowMode::Options options;
    if (WindowMode::wanted(arguments, &options)) {
        QApplication app(argc, argv);
        NumberLocale::useCNumbers();
        QApplication::setApplicationName(QStringLiteral("Pictavio"));
        return WindowMode::run(options);
    }

    // The command line needs no display; fonts still need a GUI application.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The command line reports what matters itself; keep FFmpeg's chatter to errors.
    av_log_set_level(AV_LOG_ERROR);
    QGuiApplication app(argc, argv);
    NumberLocale::useCNumbers();
    QGuiApplication::setApplicationName(QStringLiteral("Pictavio"));
    return CommandLine::run(QGuiApplication::arguments());
}
