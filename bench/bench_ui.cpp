// The costs a screen pays each frame: laying out and drawing a full screen
// of table rows, and scrolling a long table by a row (cells leave, come back
// from the reuse pool and are laid out again).
#include "bench/TableScreen.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zd;

namespace {

using bench::TableApp;

void BM_RenderTableScreen(benchmark::State& state) {
    UITestDriver driver;
    auto app = make<TableApp>(10000);
    driver.start(app);
    for (auto _ : state) {
        Ref<CGContext> screen = driver.renderScreen();
        benchmark::DoNotOptimize(screen.get());
    }
}
BENCHMARK(BM_RenderTableScreen)->Unit(benchmark::kMillisecond);

void BM_ScrollTableByARow(benchmark::State& state) {
    UITestDriver driver;
    auto app = make<TableApp>(10000);
    driver.start(app);
    CGFloat y = 0;
    for (auto _ : state) {
        y = y > 400000 ? 0 : y + 44;
        app->table->setContentOffset(CGPointMake(0, y));
        app->table->layoutIfNeeded();
    }
}
BENCHMARK(BM_ScrollTableByARow)->Unit(benchmark::kMicrosecond);

} // namespace
