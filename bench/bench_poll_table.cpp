// The poll screen's rebuild, headless, against the demo forum started
// in-process: the twelve-option poll is fetched once, then each iteration
// rebuilds the whole table and a new results chart from that reply (as a
// taken vote does) and draws one frame of the screen. Target: a rebuild
// and its frame within 16 ms.
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/CGContext.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Renderer.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/poll/PollScreens.h"
#include "screens/poll/PollTableViewController.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include "bench/DemoForumSession.h"
#include "bench/detail/ShippedForumStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace zd;

namespace {

// Sets up a private forum, folder and session, opens the poll screen through the navigator, and
// times only the rebuild, layout and drawing of that screen. The loop never turns the run loop, so
// it works on the reply already held. Teardown runs in roughly the reverse order, and a poll that
// fails to open still passes through it.
void BM_PollTableRebuild(benchmark::State& state) {
    namespace fs = std::filesystem;
    if (const std::string missing = bench::missingShippedForumStore(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    // The process number in the name keeps two runs at the same time out of each other's database
    // and settings.
    fs::path root = fs::temp_directory_path() / ("zd-bench-poll-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
    DemoForum::Options forumOptions;
    forumOptions.databasePath = (root / "forum.sqlite").string();
    forumOptions.reseed = true;
    DemoForum forum(forumOptions);
    if (forum.start(0)) {
        state.SkipWithError("the demo forum did not start");
        return;
    }
    bench::useDemoForum(make<UserDefaults>((root / "defaults.json").string()), forum.baseURL());
    {
        // The inner block makes the driver and the local navigator and screen references end
        // before the shared data manager is released below.
        UITestDriver driver;
        driver.start(make<UIApplicationDelegate>());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
        registerPollScreens();
        // The mapping has to be in place before the URL is opened; the thread's number stands
        // where the parenthesised part is.
        navigator->URLMap()->fromToViewControllerTransition("zd://poll-1/(initWithThreadID:)", "PollTableViewController", 1);
        auto screen = cast<PollTableViewController>(navigator->openURLAction(
            LTURLAction::actionWithURLPath("zd://poll-1/" + std::to_string(demo_seed::TwelveOptionPollThreadID))
                ->applyAnimated(false)));
        // A null screen stops the test before the lambda can use it. An ended load is not enough:
        // the chart must exist too.
        if (!screen || !driver.runUntil([&] { return !screen->requests()->isLoading() && screen->pieChart(); }, 30)) {
            state.SkipWithError("the poll did not open");
        } else {
            // Work left over from opening is finished here, so it does not fall into the first
            // timed pass.
            driver.runUntilIdle();
            CGRect bounds = UIScreen::mainScreen()->bounds();
            Ref<CGContext> context = CGContext::createImageContext(bounds.size, true, UIScreen::mainScreen()->scale());
            for (auto _ : state) {
                screen->updateTableWithData();
                // Layout comes before rendering, so the frame shows the rebuilt table.
                navigator->window()->layoutIfNeeded();
                detail::Renderer::renderScreen(context);
                benchmark::DoNotOptimize(context->pixelAt(0, 0));
            }
        }
        navigator->removeAllViewControllers();
        // Whatever removing the screens queued runs while the driver still exists.
        driver.runUntilIdle();
        LTBaseNavigator::setGlobalNavigator(nullptr);
    }
    DataManager::releaseSharedDataManager();
    DataManager::setUserDefaults(nullptr);
    DataManager::setServices(nullptr);
    HTTPCookieStorage::shared().removeAllCookies();
    forum.stop();
    ::unsetenv("ZENDREL_DOCUMENTS_DIR");
    // The database lies in this folder, so the forum is stopped first.
    fs::remove_all(root);
}
BENCHMARK(BM_PollTableRebuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
