// Paging through a post's photos: 50 pictures of 1024 x 768 served by the
// demo forum on loopback, already in the disk cache but not in memory, are
// flicked through one by one in the photo browser in the headless front
// end, so the large images decode and load while the pages move. Each frame
// of a page animation (one 40 Hz step: timers, layout and a full render of
// the screen) is timed; reports the mean and worst frame.
#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/network/LTURLResponse.h"
#include "lattice/photos/LTPhotoViewController.h"
#include "lattice/photos/LTScrollView.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/Renderer.h"
#include "screens/photos/ListedPhotoSource.h"
#include "tools/demo-forum/DemoForum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace zd;

namespace {

constexpr int kPhotos = 50;

class BrowserApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        browser = make<LTPhotoViewController>();
        navigation = make<UINavigationController>(browser);
        window->addSubview(navigation->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<LTPhotoViewController> browser;
    Ref<UINavigationController> navigation;
};

void BM_PhotoPaging(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-photo-paging-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    DemoForum::Options forumOptions;
    forumOptions.databasePath = (folder / "forum.sqlite").string();
    DemoForum forum(forumOptions);
    if (forum.start(0)) {
        state.SkipWithError("the demo forum did not start");
        return;
    }
    LTURLCache::sharedCache()->setCachePath((folder / "cache").string());

    UITestDriver::Options options;
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<BrowserApp>();
    driver.start(app);

    std::vector<Ref<LTPhoto>> photos;
    for (int i = 0; i < kPhotos; ++i) {
        const std::string base = forum.baseURL() + "/images/photo/" + std::to_string(i + 1) + ".png";
        const std::string large = base + "?w=1024&h=768", small = base + "?w=80&h=60";
        for (const std::string& url : {large, small}) {
            auto request = LTURLRequest::requestWithURL(url);
            request->setResponse(make<LTURLImageResponse>());
            request->sendSynchronously();
        }
        photos.push_back(make<ListedPhoto>(large, small, CGSizeZero));
    }
    // Warm on disk, cold in memory: every large image decodes as it comes.
    LTURLCache::sharedCache()->removeAll(false);

    app->browser->setPhotoSource(ListedPhotoSource::create(0, "Bench", photos));
    driver.runUntilIdle();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    Ref<CGContext> context = CGContext::createImageContext(screen.size, true, UIScreen::mainScreen()->scale());
    const Ref<LTScrollView> scroller = app->browser->scrollView();

    using Clock = std::chrono::steady_clock;
    double totalMs = 0, worstMs = 0;
    long frames = 0, slowFrames = 0;
    UIApplication& application = *driver.application();
    // One 40 Hz step as the screen would take it: the clock moves, whatever
    // is due runs (the scroller's timer, loads that have arrived and their
    // decoding), then layout and a full render. Nothing waits for the
    // network: a load still out lands in a later frame.
    auto frame = [&](auto&& before) {
        auto start = Clock::now();
        detail::Animator::shared().advance(LTScrollView::kAnimationInterval);
        before();
        while (RunLoop::main().runMode(DefaultRunLoopMode, 0, true) == RunLoop::RunResult::HandledSource) {}
        app->window->layoutIfNeeded();
        detail::Renderer::renderScreen(context);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        for (int page = 0; page + 1 < kPhotos; ++page) {
            // A quick flick to the left, one frame a step.
            for (int step = 0; step <= 4; ++step) {
                const CGPoint point = CGPointMake(260 - 30 * step, 240);
                frame([&] { application.handleTouch(step == 0 ? UITouchPhaseBegan : UITouchPhaseMoved, point); });
            }
            frame([&] { application.handleTouch(UITouchPhaseEnded, CGPointMake(140, 240)); });
            while (scroller->isAnimating()) {
                double ms = frame([] {});
                totalMs += ms;
                worstMs = std::max(worstMs, ms);
                slowFrames += ms > 16 ? 1 : 0;
                ++frames;
            }
            // The centre's large image is asked for a quarter second after
            // the page settles, and is still loading when the next flick
            // begins.
            for (int still = 0; still < 11; ++still) frame([] {});
        }
        benchmark::DoNotOptimize(context->pixelAt(0, 0));
        state.counters["pages"] = app->browser->centerPhotoIndex() + 1;
        app->browser->scrollView()->setCenterPageIndex(0);
        driver.runUntilIdle();
    }
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["ms_per_frame"] = frames ? totalMs / double(frames) : 0;
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["frames_over_16ms"] = double(slowFrames) / double(state.iterations());
    forum.stop();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PhotoPaging)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
