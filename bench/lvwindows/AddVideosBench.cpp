// Adds N videos (default 50) to Lumevora's main window and reports, as
// medians of several runs, how long the Add command keeps the window busy
// and how long until the last video's thumbnail is in the list.
//
// Usage: lvwindows_bench [VIDEOS] [RUNS] [FOLDER]
// FOLDER keeps the generated clips between invocations.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include "common/platform/DialogService.h"
#include "lumevora/wizard/TmainForm.h"

namespace {

QStringList makeClips(const QString &folder, int count)
{
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/clip0000.avi");
    if (!QFileInfo::exists(first)) {
        // Three seconds of 640x480 MPEG-4 with sound, like a phone's short clip.
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("testsrc=size=640x480:rate=25:duration=3"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=duration=3"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                           QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-shortest"),
                           first});
    }
    QStringList files{first};
    for (int i = 1; i < count; ++i) {
        const QString file = folder + QStringLiteral("/clip%1.avi").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(file))
            QFile::copy(first, file);
        files << file;
    }
    return files;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // Benchmarks run on machines without a display as often as with one.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 50;
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    QTemporaryDir temp;
    const QString folder = args.size() > 3 ? args[3] : temp.path();
    const QStringList clips = makeClips(folder, count);

    auto dialogs = std::make_shared<RecordingDialogService>();
    setDialogService(dialogs);
    std::vector<double> control;
    std::vector<double> last;
    for (int run = 0; run < runs; ++run) {
        TmainForm window;
        window.show();
        QApplication::processEvents();
        QEventLoop wait;
        QObject::connect(&window, &TmainForm::addFinished, &wait, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        window.addVideoFiles(clips);
        control.push_back(clock.nsecsElapsed() / 1e6);
        if (window.isAdding())
            wait.exec();
        QApplication::processEvents();
        last.push_back(clock.nsecsElapsed() / 1e6);
        const int shown = window.findChild<QListWidget *>(QStringLiteral("ImageEnMView2"))->count();
        if (shown != count) {
            std::fprintf(stderr, "only %d of %d videos were added\n", shown, count);
            return 1;
        }
    }
    std::printf(
        "adding %d videos, median of %d runs: control back after %.1f ms, last thumbnail after %.1f ms\n",
        count, runs, median(control), median(last));
    return 0;
}
