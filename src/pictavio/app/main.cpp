#include <cstdlib>

#include <QGuiApplication>

#include "CommandLine.h"

int main(int argc, char *argv[])
{
    // The command line needs no display; fonts still need a GUI application.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Pictavio"));
    const QStringList arguments = QGuiApplication::arguments();
    if (CommandLine::wanted(arguments))
        return CommandLine::run(arguments);
    // The windows come with the main window; until then the command line is all there is.
    return CommandLine::run(arguments);
}
