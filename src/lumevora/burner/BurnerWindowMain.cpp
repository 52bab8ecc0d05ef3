// Opens the burner window on its own, for the DVD folder of the last build,
// until the main window hands over to it; --screenshot FILE saves a picture
// of the window once it has opened and closes it.
#include <QApplication>
#include <QTimer>

#include "common/widgets/WidgetDialogService.h"
#include "lumevora/burner/Tnumediaform.h"
#include "common/platform/NumberLocale.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    NumberLocale::useCNumbers();
    QApplication::setApplicationName(QStringLiteral("lumevora"));
    const QStringList arguments = QApplication::arguments();
    const qsizetype shot = arguments.indexOf(QStringLiteral("--screenshot"));
    const QString screenshot = shot > 0 && shot + 1 < arguments.size() ? arguments.at(shot + 1) : QString();
    if (screenshot.isEmpty())
        setDialogService(std::make_shared<WidgetDialogService>());

    Tnumediaform form;
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(500, &form, [&] {
            form.grab().save(screenshot);
            form.close();
        });
    }
    form.exec();
    return 0;
}
