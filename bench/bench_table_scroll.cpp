// Scrolling a 1000-row table of two-line cells from top to bottom in the
// headless front end, one frame at a time at 60 Hz: each frame moves the
// content on as a flick would, lays the window out (cells leave and come
// back from the reuse pool) and draws the whole screen. Reports the mean
// time per frame, the worst frame of the run and the first frame (which
// draws every cell for the first time), each also in the main thread's own
// CPU time, which a busy machine's preemptions do not inflate.
//
// Turning a list whose rows wrap their text at the table's width (each
// row's height measured from its text, as the list screens do): the table
// goes from 320 points wide to 480 and back, one turn an iteration, laid
// out and drawn, the reader half way down the list. A turn measures every
// row at the new width (a row left with its old height would move the
// screen whenever something measured it later), so its cost grows with the
// list: `heights_per_turn`, the heights asked for per turn, is the number of
// rows, each asked once.
#include "bench/TableScreen.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Renderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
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

// Rows of a post's first lines, wrapped at the table's width less the
// cell's margins, as a list of threads with previews measures them.
class WrappedPreviewRows : public UITableViewDelegate {
public:
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        ++asked;
        const std::string preview = "Thread number " + std::to_string(path.row) +
                                    ": a preview of the first post that wraps over a couple of lines in the list, "
                                    "longer for some rows than for others" +
                                    std::string(size_t(path.row % 7) * 12, 'x');
        const CGSize text = sizeWithFontConstrainedToSizeLineBreakMode(
            preview, font_, CGSizeMake(table.bounds().size.width - 40, 100000), UILineBreakMode::WordWrap);
        return std::ceil(text.height) + 20;
    }

    long asked = 0;

private:
    Ref<UIFont> font_ = UIFont::systemFontOfSize(14);
};

void BM_TableTurn(benchmark::State& state) {
    UITestDriver::Options options;
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<TableApp>(state.range(0));
    auto rows = make<WrappedPreviewRows>();
    driver.start(app);
    app->table->setDelegate(rows);
    app->window->layoutIfNeeded();
    // Half way down, where the turn keeps the row at the top of the screen.
    app->table->scrollToRowAtIndexPath({0, state.range(0) / 2}, UITableViewScrollPositionTop, false);
    app->window->layoutIfNeeded();
    CGRect screen = UIScreen::mainScreen()->bounds();
    Ref<CGContext> context = CGContext::createImageContext(screen.size, true, UIScreen::mainScreen()->scale());
    bool wide = false;
    rows->asked = 0;
    for (auto _ : state) {
        wide = !wide;
        app->table->setFrame(wide ? CGRectMake(0, 20, 480, 300) : CGRectMake(0, 20, 320, 460));
        app->window->layoutIfNeeded();
        detail::Renderer::renderScreen(context);
        benchmark::DoNotOptimize(context->pixelAt(0, 0));
    }
    state.SetComplexityN(state.range(0));
    state.counters["rows"] = double(state.range(0));
    // The rows measured again per turn: every one, once.
    state.counters["heights_per_turn"] = double(rows->asked) / double(state.iterations());
}
BENCHMARK(BM_TableTurn)->Arg(100)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
