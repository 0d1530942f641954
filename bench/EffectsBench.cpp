// Frame cost of every transition effect at 1920x1080, how it grows at 3840x2160, and how the
// region builders scale with the number of shapes. A frame here is what the component does per
// step: the old picture drawn, then the effect with its closing step (region building included).
//
// Each frame benchmark reports its median frame time as the counters `median_ms` (thread CPU
// time) and `wall_ms` (elapsed); Google Benchmark's own time column is the mean. `TwoFrameCopies`
// is the reference: two memcpy's of a 1920x1080 RGB32 frame.
#include "platform/Random.h"
#include "transition/Bitmap.h"
#include "transition/EffectPrimitives.h"
#include "transition/EffectTable.h"
#include "transition/Region.h"

#include <benchmark/benchmark.h>
#include <functional>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// Two clearly different pictures with detail everywhere.
QImage MakePicture(int which, int w = kW, int h = kH) {
    QImage image = MakeBitmap(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = which == 0 ? qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF)
                                : qRgb(255 - (y & 0xFF), (x * 3) & 0xFF, 128);
    }
    return image;
}

const QImage& OldPicture() {
    static const QImage picture = MakePicture(0);
    return picture;
}
const QImage& NewPicture() {
    static const QImage picture = MakePicture(1);
    return picture;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Runs `frame` once per iteration, timing each, and reports the medians in milliseconds:
// `median_ms` of the thread's CPU time (steady while other processes share the cores) and
// `wall_ms` of the elapsed time (the same on an idle machine).
template <typename Fn> void TimeFrames(benchmark::State& state, Fn&& frame) {
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        const double cpu0 = ThreadCpuMs();
        const auto wall0 = std::chrono::steady_clock::now();
        frame();
        const auto wall1 = std::chrono::steady_clock::now();
        cpu.push_back(ThreadCpuMs() - cpu0);
        wall.push_back(std::chrono::duration<double, std::milli>(wall1 - wall0).count());
    }
    state.counters["median_ms"] = Median(std::move(cpu));
    state.counters["wall_ms"] = Median(std::move(wall));
}

void TwoFrameCopies(benchmark::State& state) {
    QImage a = MakeBitmap(kW, kH), b = MakeBitmap(kW, kH);
    const size_t bytes = size_t(a.sizeInBytes());
    TimeFrames(state, [&] {
        std::memcpy(a.bits(), OldPicture().constBits(), bytes);
        std::memcpy(b.bits(), NewPicture().constBits(), bytes);
        benchmark::DoNotOptimize(a.constBits());
        benchmark::DoNotOptimize(b.constBits());
    });
}
BENCHMARK(TwoFrameCopies)->MinTime(0.1);

// Args: effect number, progress.
void EffectFrame(benchmark::State& state) {
    const int style = int(state.range(0));
    const int p = int(state.range(1));
    const TEffectEntry* entry = EffectEntry(style);
    if (!entry) {
        state.SkipWithError("no such effect");
        return;
    }
    QImage screen = MakeBitmap(kW, kH);
    const TFrameSetup f = MakeFrameSetup(kW, kH, p, 4);
    SetRandSeed(12345);
    TimeFrames(state, [&] {
        DrawBitmap(screen, 0, 0, OldPicture());
        const TRect last = ComposeEffect(*entry, f, screen, NewPicture(),
                                         [](const TRect& r) { benchmark::DoNotOptimize(r); });
        benchmark::DoNotOptimize(last);
        benchmark::DoNotOptimize(screen.constBits());
    });
    state.SetLabel(entry->Family);
}
BENCHMARK(EffectFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 127, 1), {25, 50, 75}})
    ->MinTime(0.1);

// --- 4K against 1080p ---------------------------------------------------------------------------

// One frame's drawing at one size, on pictures and a screen bitmap made for that size.
struct TSizedFrame {
    QImage Older, Newer, Screen;
    TFrameSetup Setup;
    TSizedFrame(int w, int h, int p)
        : Older(MakePicture(0, w, h)), Newer(MakePicture(1, w, h)), Screen(MakeBitmap(w, h)),
          Setup(MakeFrameSetup(w, h, p, 4)) {}
};

// Times `draw` at 1920x1080 and at 3840x2160 in alternation, so that whatever else the machine
// does slows both alike, and reports the median thread CPU times (`ms_1080`, `ms_2160`) and
// their `ratio` (4 for a cost linear in the pixels).
void TimeAgainst1080(benchmark::State& state, int p,
                     const std::function<void(TSizedFrame&)>& draw) {
    constexpr int kFrames = 25;
    TSizedFrame hd(kW, kH, p), uhd(2 * kW, 2 * kH, p);
    std::vector<double> hdMs, uhdMs;
    const auto timed = [&draw](TSizedFrame& frame) {
        const double cpu0 = ThreadCpuMs();
        draw(frame);
        benchmark::DoNotOptimize(frame.Screen.constBits());
        return ThreadCpuMs() - cpu0;
    };
    for (auto _ : state) {
        SetRandSeed(12345);
        for (int i = 0; i < kFrames; ++i) {
            hdMs.push_back(timed(hd));
            uhdMs.push_back(timed(uhd));
        }
    }
    const double hdMedian = Median(std::move(hdMs)), uhdMedian = Median(std::move(uhdMs));
    state.counters["ms_1080"] = hdMedian;
    state.counters["ms_2160"] = uhdMedian;
    state.counters["ratio"] = hdMedian > 0 ? uhdMedian / hdMedian : 0;
}

// The reference for the ratios below: the frame with no effect, only the old picture drawn
// onto the screen bitmap (the memory traffic every frame has).
void PlainFrame4K(benchmark::State& state) {
    TimeAgainst1080(state, 50, [](TSizedFrame& f) { DrawBitmap(f.Screen, 0, 0, f.Older); });
}
BENCHMARK(PlainFrame4K)->Iterations(1)->Unit(benchmark::kMillisecond);

// Args: effect number, progress. The effect's frame at both sizes (see TimeAgainst1080).
void EffectFrame4K(benchmark::State& state) {
    const TEffectEntry* entry = EffectEntry(int(state.range(0)));
    if (!entry) {
        state.SkipWithError("no such effect");
        return;
    }
    TimeAgainst1080(state, int(state.range(1)), [entry](TSizedFrame& f) {
        DrawBitmap(f.Screen, 0, 0, f.Older);
        const TRect last = ComposeEffect(*entry, f.Setup, f.Screen, f.Newer,
                                         [](const TRect& r) { benchmark::DoNotOptimize(r); });
        benchmark::DoNotOptimize(last);
    });
    state.SetLabel(entry->Family);
}
BENCHMARK(EffectFrame4K)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 127, 1), {50}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// --- Scaling of the region builders with the number of shapes --------------------------------

// Small squares scattered over a 1920x1080 area: FromRects must stay linear-ish in their count.
void FromRectsScaling(benchmark::State& state) {
    const int n = int(state.range(0));
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> x(0, kW), y(0, kH);
    std::vector<TRect> rects;
    for (int i = 0; i < n; ++i) {
        const int l = x(rng), t = y(rng);
        rects.push_back({l, t, l + 24, t + 24});
    }
    for (auto _ : state) benchmark::DoNotOptimize(Region::FromRects(rects));
    state.SetComplexityN(n);
}
BENCHMARK(FromRectsScaling)->RangeMultiplier(2)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

// Speckle at P = 50: the grid spacing grows with the picture's shorter side, so vary the width
// alone at a fixed height; the number of squares then grows with the width.
void SpeckleWidthScaling(benchmark::State& state) {
    const int w = int(state.range(0)), h = 1080;
    SetRandSeed(9);
    for (auto _ : state) benchmark::DoNotOptimize(CreateSpeckleRgn(w, h, 50));
    const int s = 1080 / 50 + 5;
    const int64_t squares = int64_t((w + s - 1) / s) * ((h + s - 1) / s) / 2;
    state.SetComplexityN(squares);
    state.counters["squares"] = double(squares);
}
BENCHMARK(SpeckleWidthScaling)
    ->RangeMultiplier(2)
    ->Range(1920, 1920 * 16)
    ->Complexity(benchmark::oN);

// Sprinkle rows: the number of cells grows with the picture height at a fixed width.
void SprinkleHeightScaling(benchmark::State& state) {
    const int w = 1920, h = int(state.range(0));
    SetRandSeed(9);
    for (auto _ : state) benchmark::DoNotOptimize(CreateSprinkleRgn(960, 0, w, h, 2, 0));
    const int64_t rows = h / 4; // cell size 9 at this width: rows every 4 pixels
    state.SetComplexityN(rows * 22);
    state.counters["rects"] = double(rows * 22);
}
BENCHMARK(SprinkleHeightScaling)
    ->RangeMultiplier(2)
    ->Range(1080, 1080 * 16)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
