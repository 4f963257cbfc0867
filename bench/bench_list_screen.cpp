// A forum's thread list from reply to screen: a generated 500-thread reply
// in the add-on's shape is parsed, made into subtitle rows with avatars
// (already in the image cache) and wrapping text rows, and shown by a
// variable-height list controller in the headless front end. Reports the
// time from reply to the first drawn frame, then scrolls the list top to
// bottom at 60 Hz and reports the mean and worst frame, the worst also in
// the main thread's own CPU time (which preemptions do not inflate).
#include "core/codecs/JSONCodec.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/style/tests/Canvas.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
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

// `forumReply` also writes this number as the literal `total_threads` value, so the two have to
// change together.
constexpr int kThreads = 500;
// Thread i uses avatar i % 20, so 25 threads share each image; threads 3, 23 and 43 all show user
// 3.
constexpr int kAvatars = 20;
// A brisk flick: 1200 points a second, 20 points a frame.
constexpr CGFloat kPointsPerFrame = 20;

// Adds seconds and nanoseconds up as milliseconds: 2 s and 500,000,000 ns give 2500. Only the
// difference of two readings on the same thread means anything.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The one source of avatar addresses: the reply carries them and the benchmark stores images under
// them, so both sides must keep using it for the rows' images to be found in the cache.
std::string avatarURL(int user) { return "http://forum.test/avatars/" + std::to_string(user) + ".png"; }

// The reply of "get_forum" for one page of kThreads threads.
std::string forumReply() {
    std::string json = R"({"success":true,"data":{"forums":[],"threads_sticky":[],"total_threads":500,"threads":[)";
    for (int i = 0; i < kThreads; ++i) {
        if (i) json += ',';
        // The text goes in without escaping, which holds only while the generated pieces contain
        // no quotes, backslashes or control characters.
        json += R"({"thread_id":)" + std::to_string(1000 + i) + R"(,"thread_title":"Thread number )" +
                std::to_string(i) + R"( about the weekend ride and what to bring along",)" +
                R"("thread_preview":"A preview of the first post that wraps over a couple of lines in the list )" +
                std::to_string(i) + R"(","post_username":"rider)" + std::to_string(i % kAvatars) +
                R"(","post_lastposttime":"5 minutes ago","new_posts":1,"avatarurl":")" + avatarURL(i % kAvatars) +
                R"(","attach":false,"poll":false,"total_posts":)" + std::to_string(i % 40) + "}";
    }
    return json + "]}}";
}

// Turns each thread into two neighbouring rows, a subtitle row and then its preview text. A reply
// that does not parse gives an empty list.
std::vector<Ref<Object>> rowsFromReply(const std::string& reply) {
    JSONCodec codec;
    std::optional<Value> parsed = codec.objectWithString(reply);
    std::vector<Ref<Object>> rows;
    if (!parsed) return rows;
    // Refers into `parsed`, which therefore has to stay alive until the loop ends.
    const Value& threads = (*parsed)["data"]["threads"];
    rows.reserve(threads.array().size() * 2);
    for (const Value& thread : threads.array()) {
        std::string title{thread["thread_title"].string()};
        std::string subtitle = std::string{thread["post_username"].string()} + ", " +
                               std::string{thread["post_lastposttime"].string()};
        rows.push_back(LTTableSubtitleItem::itemWithTextSubtitleImageURL(
            std::move(title), std::move(subtitle), std::string{thread["avatarurl"].string()}, nullptr,
            "zd://thread/" + std::to_string(thread["thread_id"].integerValue())));
        rows.push_back(LTTableLongTextItem::itemWithText(std::string{thread["thread_preview"].string()}));
    }
    return rows;
}

// Keeps the window and list in public members so that the benchmark can swap the data source and
// drive layout itself. They are null until the launch callback has run.
class ListApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        list = make<LTTableViewController>();
        list->setVariableHeightRows(true);
        navigation = make<UINavigationController>(list);
        window->addSubview(navigation->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<LTTableViewController> list;
    Ref<UINavigationController> navigation;
};

void BM_ListScreen(benchmark::State& state) {
    UITestDriver::Options options;
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<ListApp>();
    // The launch has to be through before the timed loop, which uses `app->list` and `app->window`
    // without a check.
    driver.start(app);
    driver.runUntilIdle();
    for (int user = 0; user < kAvatars; ++user)
        LTURLCache::sharedCache()->storeImage(test::solidImage(34, 34, test::kBlue), avatarURL(user));
    const std::string reply = forumReply();
    CGRect screen = UIScreen::mainScreen()->bounds();
    // One context serves all frames, so its allocation is in none of the measured times.
    Ref<CGContext> context = CGContext::createImageContext(screen.size, true, UIScreen::mainScreen()->scale());

    using Clock = std::chrono::steady_clock;
    // The first-frame, row and frame times are sums over all iterations, divided at the end; the
    // two worst values are maxima and stay undivided.
    double firstFrameMs = 0, rowsMs = 0, totalMs = 0, worstMs = 0, worstCpuMs = 0;
    long frames = 0;
    for (auto _ : state) {
        // Both `rowsMs` and `firstFrameMs` count from here, so the first-frame time includes
        // parsing and row making.
        auto start = Clock::now();
        std::vector<Ref<Object>> rows = rowsFromReply(reply);
        rowsMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        app->list->setDataSource(LTListDataSource::dataSourceWithItems(std::move(rows)));
        app->window->layoutIfNeeded();
        detail::Renderer::renderScreen(context);
        firstFrameMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();

        UITableView& table = *app->list->tableView();
        // Read after the layout above, once the new rows are in place, and then kept for the whole
        // scroll.
        CGFloat bottom = table.maximumContentOffset().y;
        // A bottom of 1000 points gives offsets 0, 20, ... 1000, which is 51 frames; a list that
        // fits the screen, with a bottom of 0, still draws one.
        for (CGFloat y = 0; y <= bottom; y += kPointsPerFrame) {
            auto frameStart = Clock::now();
            const double cpuStart = threadCpuMs();
            table.setContentOffset(CGPointMake(0, std::min(y, bottom)));
            app->window->layoutIfNeeded();
            detail::Renderer::renderScreen(context);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
            // Tracked apart from the wall-clock maximum, so the two worst values may come from
            // different frames.
            worstCpuMs = std::max(worstCpuMs, threadCpuMs() - cpuStart);
            totalMs += ms;
            worstMs = std::max(worstMs, ms);
            ++frames;
        }
        benchmark::DoNotOptimize(context->pixelAt(0, 0));
        // Back to the top, so the next iteration's first frame is drawn from the same position.
        table.setContentOffset(CGPointZero);
    }
    double runs = double(state.iterations());
    state.counters["first_frame_ms"] = firstFrameMs / runs;
    // Of which parsing the reply and making the rows.
    state.counters["reply_to_rows_ms"] = rowsMs / runs;
    state.counters["frames"] = double(frames) / runs;
    // The mean is over every frame of all iterations, not a mean of per-run means; with no frames
    // it reports 0 instead of dividing by zero.
    state.counters["ms_per_frame"] = frames ? totalMs / double(frames) : 0;
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["worst_frame_cpu_ms"] = worstCpuMs;
}
// The benchmark's own time per iteration spans the reply and the entire scroll, so the counters
// are what tell the phases apart.
BENCHMARK(BM_ListScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
