// One focus reading of a frame, against a plain sum over the same pixels.
#include "focus/FocusReader.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

namespace
{
// A star and the mask's three spikes (one 1.2 px off the crossing), on a sky with read
// noise; the pattern turned 37 degrees so that no spike runs along the pixel grid. At `scale`
// the pattern is drawn that many times larger (spikes, core, fall-off, offset), as a zoomed
// view or a long focal length shows it.
focus::FocusImage PatternFrame(int side, double scale = 1.0)
{
    focus::FocusImage frame(side, side);
    std::mt19937_64 random(7);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    const double cx = side / 2.0 + 0.3, cy = side / 2.0 - 0.2;
    const double angles[3] = {37.0, 17.0, 57.0}, offsets[3] = {1.2 * scale, 0.0, 0.0};
    const double core = 8.0 * scale * scale, across2 = 2.0 * 1.69 * scale * scale;
    const double peaks[3] = {2800.0, 2000.0, 2000.0};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double r = std::hypot(dx, dy);
            double v = 500.0 + 20000.0 * std::exp(-r * r / core);
            for (int s = 0; s < 3; ++s)
            {
                const double phi = angles[s] * M_PI / 180.0;
                const double across = -std::sin(phi) * dx + std::cos(phi) * dy - offsets[s];
                v += peaks[s] / (1.0 + r / (60.0 * scale)) * std::exp(-across * across / across2);
            }
            frame.at(x, y) = float(v) + noise(random);
        }
    return frame;
}

void BM_ReadFocus(benchmark::State &state)
{
    const focus::FocusImage frame = PatternFrame(int(state.range(0)));
    if (!focus::ReadFocus(frame).ok())
        state.SkipWithError("the benchmark's frame gave no reading");
    for (auto _ : state)
        benchmark::DoNotOptimize(focus::ReadFocus(frame));
}

// The same frame after "Turn guide onto spike": the guide's 2 px centre line through the star
// along the central spike, its pixels ignored, so that the central spike is read through it.
void BM_ReadFocusUnderCentreLine(benchmark::State &state)
{
    const int side = int(state.range(0));
    focus::FocusImage frame = PatternFrame(side);
    frame.ignore.assign(frame.pixels.size(), 0);
    const double cx = side / 2.0 + 0.3, cy = side / 2.0 - 0.2, phi = 37.0 * M_PI / 180.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const double across = -std::sin(phi) * (x + 0.5 - cx) + std::cos(phi) * (y + 0.5 - cy);
            frame.ignore[static_cast<std::size_t>(y) * side + x] = std::abs(across) <= 1.0;
        }
    if (!focus::ReadFocus(frame).ok())
        state.SkipWithError("the benchmark's frame gave no reading");
    for (auto _ : state)
        benchmark::DoNotOptimize(focus::ReadFocus(frame));
}

// A 1024 x 1024 frame whose pattern is drawn state.range(0) times larger: the reader searches
// from the ordinary scale up until the spikes' width fits the scale, so this is what a zoomed
// view costs.
void BM_ReadFocusLargeScale(benchmark::State &state)
{
    const focus::FocusImage frame = PatternFrame(1024, double(state.range(0)));
    if (!focus::ReadFocus(frame).ok())
        state.SkipWithError("the benchmark's frame gave no reading");
    for (auto _ : state)
        benchmark::DoNotOptimize(focus::ReadFocus(frame));
}

// The floor: one pass over the same pixels.
void BM_SumPixels(benchmark::State &state)
{
    const focus::FocusImage frame = PatternFrame(int(state.range(0)));
    for (auto _ : state)
    {
        double sum = 0.0;
        for (float v : frame.pixels)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
} // namespace

BENCHMARK(BM_ReadFocus)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFocusUnderCentreLine)->Arg(250)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFocusLargeScale)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumPixels)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
