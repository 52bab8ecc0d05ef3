// Frame composition cost of every transition effect at PAL DVD size, next to
// the cost of encoding one PAL DVD frame, measured in the same run.
//
//   transitions_bench [runs] [step]
//
// For each effect: progress 1..99 written once per frame through the engine in
// manual mode (the slideshow renderer's path); per frame the time of the
// progress write (old picture copy, effect, frame events). Each effect's mean
// (wall and CPU time) is the median over the runs; its worst is the worst
// frame of all runs. On a busy machine the CPU column is the steadier one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "pictavio/transitions/TransitionEffects.h"
#include "pictavio/transitions/TransitionEngine.h"

#include "common/encoder/Mcl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Width = 720;
constexpr int Height = 576;

// Photo-like test pictures: smooth gradients with some detail.
QImage testPicture(int seed)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] = qRgb((x * 255 / Width + seed * 70) & 255, (y * 255 / Height + seed * 30) & 255,
                           ((x ^ y) + seed * 50) & 255);
    }
    return image;
}

struct Result
{
    int style;
    double meanMs;
    double worstMs;
    double cpuMs;
};

// CPU time of the calling thread (or of the whole process), which a busy
// machine inflates far less than wall time.
double cpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Milliseconds per frame for encoding @p frames PAL DVD frames (program stream
// with its silent audio), or a negative value when the encoder fails.
double encodeMsPerFrame(int frames, double *cpuPerFrame)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("bench.mpg"));
    std::vector<QImage> pictures;
    TransitionEngine engine;
    engine.setManual(true);
    engine.setStyle(118);
    engine.setPicture(testPicture(1));
    engine.start();
    for (int k = 1; k <= 25; ++k) {
        engine.setProgress(k * 4);
        pictures.push_back(engine.frame().copy());
    }
    MclHandle handle = MclCreate();
    MclSetFormatPreset(handle, 2, 0);
    MclSetOutputFile(handle, output, output);
    int delivered = 0;
    MclAssignVideoSource(handle, [&](MclSource *source, intptr_t) {
        if (delivered >= frames) {
            MclSrcFinished(source);
            return;
        }
        MclSrcSetDIB(source, pictures[size_t(delivered % int(pictures.size()))]);
        ++delivered;
    });
    const auto t0 = Clock::now();
    const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const int rc = MclConvert(handle);
    const double ms = msSince(t0);
    *cpuPerFrame = delivered > 0 ? (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / delivered : -1.0;
    if (rc != 0)
        std::fprintf(stderr, "encoder failed: %s\n", qPrintable(MclGetErrorStr(handle)));
    MclFree(handle);
    return rc == 0 && delivered > 0 ? ms / delivered : -1.0;
}

} // namespace

int main(int argc, char **argv)
{
    // Benchmarks run on machines without a display as often as with one.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int step = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 100) : 4;

    const QImage oldPicture = testPicture(0);
    const QImage newPicture = testPicture(1);
    std::vector<Result> results;
    for (int style = 1; style <= EffectCount; ++style) {
        std::vector<double> means, cpus;
        double worst = 0;
        for (int run = 0; run < runs; ++run) {
            TransitionEngine engine;
            engine.setManual(true);
            engine.setPicture(oldPicture);
            engine.start();
            engine.setProgress(100);
            engine.stop();
            engine.setStyle(style);
            engine.setStep(step);
            engine.setPicture(newPicture);
            engine.start();
            double total = 0;
            const double cpu0 = cpuMs();
            for (int p = 1; p <= 99; ++p) {
                const auto t0 = Clock::now();
                engine.setProgress(p);
                const double ms = msSince(t0);
                total += ms;
                worst = std::max(worst, ms);
            }
            means.push_back(total / 99);
            cpus.push_back((cpuMs() - cpu0) / 99);
            engine.stop();
        }
        std::sort(means.begin(), means.end());
        std::sort(cpus.begin(), cpus.end());
        results.push_back({style, means[means.size() / 2], worst, cpus[cpus.size() / 2]});
    }
    std::sort(results.begin(), results.end(),
              [](const Result &a, const Result &b) { return a.meanMs > b.meanMs; });

    double encodeMs = -1, encodeCpuMs = -1;
    std::vector<double> encodes, encodeCpus;
    for (int run = 0; run < runs; ++run) {
        double cpu = -1;
        encodes.push_back(encodeMsPerFrame(200, &cpu));
        encodeCpus.push_back(cpu);
    }
    std::sort(encodes.begin(), encodes.end());
    std::sort(encodeCpus.begin(), encodeCpus.end());
    encodeMs = encodes[encodes.size() / 2];
    encodeCpuMs = encodeCpus[encodeCpus.size() / 2];

    std::printf("Transition frame time at %dx%d, step %d, progress 1..99, %d run(s)\n", Width, Height, step,
                runs);
    if (encodeMs > 0)
        std::printf("Encoding one PAL DVD frame: %.3f ms wall, %.3f ms CPU (median of %d runs); goal: every "
                    "mean <= %.3f ms\n",
                    encodeMs, encodeCpuMs, runs, encodeMs / 2);
    else
        std::printf("Encoding one PAL DVD frame: not measured (encoder library not available)\n");
    std::printf("%5s  %-58s %10s %10s %10s %8s\n", "style", "name", "mean ms", "worst ms", "cpu ms",
                "mean/enc");
    for (const Result &r : results) {
        std::printf("%5d  %-58s %10.3f %10.3f %10.3f", r.style, effectEntry(r.style).Name, r.meanMs,
                    r.worstMs, r.cpuMs);
        if (encodeMs > 0)
            std::printf(" %8.2f", r.meanMs / encodeMs);
        std::printf("\n");
    }
    return 0;
}
