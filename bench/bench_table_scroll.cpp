// Scrolling a 1000-row table of two-line cells from top to bottom in the
// headless front end, one frame at a time at 60 Hz: each frame moves the
// content on as a flick would, lays the window out (cells leave and come
// back from the reuse pool) and draws the whole screen. Reports the mean
// time per frame, the worst frame of the run and the first frame (which
// draws every cell for the first time), each also in the main thread's own
// CPU time, which a busy machine's preemptions do not inflate.
#include "bench/TableScreen.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Renderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

using namespace zd;

namespace {

constexpr long kRows = 1000;
// A brisk flick: 1200 points a second, 20 points a frame.
constexpr CGFloat kPointsPerFrame = 20;

using bench::TableApp;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_TableScrollFrames(benchmark::State& state) {
    UITestDriver::Options options;
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<TableApp>(kRows);
    driver.start(app);
    CGRect screen = UIScreen::mainScreen()->bounds();
    Ref<CGContext> context = CGContext::createImageContext(screen.size, true, UIScreen::mainScreen()->scale());
    using Clock = std::chrono::steady_clock;
    double totalMs = 0, worstMs = 0, totalCpuMs = 0, worstCpuMs = 0, firstMs = 0, firstCpuMs = 0;
    long frames = 0;
    for (auto _ : state) {
        app->table->setContentOffset(CGPointZero);
        app->window->layoutIfNeeded();
        CGFloat bottom = app->table->maximumContentOffset().y;
        for (CGFloat y = 0; y <= bottom; y += kPointsPerFrame) {
            auto start = Clock::now();
            const double cpuStart = threadCpuMs();
            app->table->setContentOffset(CGPointMake(0, std::min(y, bottom)));
            app->window->layoutIfNeeded();
            detail::Renderer::renderScreen(context);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            double cpuMs = threadCpuMs() - cpuStart;
            if (frames == 0) {
                firstMs = ms;
                firstCpuMs = cpuMs;
            }
            totalMs += ms;
            worstMs = std::max(worstMs, ms);
            totalCpuMs += cpuMs;
            worstCpuMs = std::max(worstCpuMs, cpuMs);
            ++frames;
        }
        benchmark::DoNotOptimize(context->pixelAt(0, 0));
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["ms_per_frame"] = totalMs / double(frames);
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["first_frame_ms"] = firstMs;
    state.counters["cpu_ms_per_frame"] = totalCpuMs / double(frames);
    state.counters["worst_frame_cpu_ms"] = worstCpuMs;
    state.counters["first_frame_cpu_ms"] = firstCpuMs;
}
BENCHMARK(BM_TableScrollFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
