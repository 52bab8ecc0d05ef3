// Adds N pictures to the main window (default 500) and reports, as medians of
// several runs, how long the Add command keeps the window busy and how long
// the thumbnails take to fill in behind it.
//
// Usage: pvwindows_bench [PICTURES] [RUNS] [FOLDER]
// FOLDER keeps the generated pictures between invocations.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "common/platform/DialogService.h"
#include "pictavio/mainwindow/TForm1.h"
#include "pictavio/pictures/ui/ThumbnailLoader.h"
#include "pictavio/pictures/ui/TlistviewForm.h"

namespace {

QStringList makePictures(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString file = folder + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(file)) {
            // Camera-like size, with some structure so the decoder has work to do.
            QImage image(1600, 1200, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            QPainter p(&image);
            for (int k = 0; k < 40; ++k)
                p.fillRect((k * 97 + i * 13) % 1500, (k * 53 + i * 7) % 1100, 100, 100,
                           QColor::fromHsv((k * 29 + i) % 360, 255, 255));
            p.end();
            image.save(file, "JPG", 85);
        }
        files.append(file);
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
    const int count = args.size() > 1 ? args.at(1).toInt() : 500;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 5;
    QTemporaryDir temp;
    const QString folder = args.size() > 3 ? args.at(3) : temp.path();
    setDialogService(std::make_shared<RecordingDialogService>());

    const QStringList files = makePictures(folder, count);
    std::vector<double> returned;
    std::vector<double> filled;
    for (int run = 0; run < runs; ++run) {
        TForm1 window;
        window.setLargePictureCheck(false);
        window.show();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        window.addPictureFiles(files);
        QApplication::processEvents(); // the first paint of the new cells
        const double back = double(clock.nsecsElapsed()) / 1e6;

        // Every thumbnail, not only the visible ones, as a scroll through the list would ask.
        ThumbnailLoader *loader = window.listForm()->loader();
        for (const QString &file : files)
            loader->thumbnail(file);
        loader->waitForIdle(600000);
        const double all = double(clock.nsecsElapsed()) / 1e6;
        returned.push_back(back);
        filled.push_back(all);
        std::printf("run %d: window back after %.1f ms, all %d thumbnails after %.1f ms\n", run + 1, back,
                    count, all);
    }
    const double back = median(returned);
    std::printf("median of %d runs: Add of %d pictures returns after %.1f ms (%.1f ms per hundred); "
                "thumbnails complete after %.1f ms\n",
                runs, count, back, back * 100.0 / std::max(1, count), median(filled));
    return 0;
}
