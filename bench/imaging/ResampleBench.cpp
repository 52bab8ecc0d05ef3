// Resampling cost of the slideshow's common case: a 1600 x 1200 photo fitted
// into a 720 x 576 PAL frame, for every filter, plus enlarging a small picture.
#include <benchmark/benchmark.h>

#include <QImage>

#include "common/imaging/Resampler.h"

namespace {

// Builds an RGB32 test picture whose three channels follow different patterns of x and y, masked
// to 0..255, so the resampler meets gradients and fine XOR detail rather than a flat field.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 3 + y) & 0xFF, (x ^ y) & 0xFF, (x * y / 7) & 0xFF);
    }
    return image;
}

void resampleDown(benchmark::State &state)
{
    const auto filter = static_cast<ResampleFilter>(state.range(0));
    // Built once outside the timed loop, so only resampling is measured; 1600x1200 into 720x576
    // shrinks width by 0.45 and height by 0.48.
    const QImage source = photo(1600, 1200);
    // DoNotOptimize keeps each result alive, so the resample call cannot be dropped as unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(Resampler::resample(source, 720, 576, filter));
    state.SetLabel(Resampler::filterName(static_cast<int>(filter)));
}

void resampleUp(benchmark::State &state)
{
    const auto filter = static_cast<ResampleFilter>(state.range(0));
    // Enlarging case: 320x240 into 720x576 scales by 2.25 and 2.4.
    const QImage source = photo(320, 240);
    for (auto _ : state)
        benchmark::DoNotOptimize(Resampler::resample(source, 720, 576, filter));
    state.SetLabel(Resampler::filterName(static_cast<int>(filter)));
}

} // namespace

// Each benchmark runs once per filter number 1 through 9, with times reported in milliseconds.
BENCHMARK(resampleDown)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(resampleUp)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
