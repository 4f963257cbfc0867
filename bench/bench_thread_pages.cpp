// Paging through a long thread, headless, against the demo forum in a
// process of its own (so that the memory figures are the client's alone,
// as in the program, which shows no web page here): the thread screen opens the 500-post thread at 15 posts a
// page and asks for every page in turn through its page strip. For each
// page it times the reply's handling from the moment it is read (the
// "setCounts" the screen posts for every reply) to the drawn frame: rows
// built, styled text laid out, screen rendered. Parsing the reply is timed
// on its own over the same pages. Reports median and worst per page, the
// resident memory once all 500 posts have been shown, and the part of it
// that was there before the thread opened.
#include "core/addon/AddonReply.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/CGContext.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Renderer.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/forum/ForumScreens.h"
#include "screens/thread/ThreadScreens.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include "bench/DemoForumProcess.h"
#include "bench/DemoForumSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace zd;

namespace {

constexpr int kPerPage = 15;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Resident memory of the process's own data (heap, stacks), without the
// shared libraries' pages: /proc/self/status "RssAnon".
double anonymousMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::atof(line.c_str() + 8) / 1024.0;
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The reply text of every page, fetched once, for timing the parse alone.
std::vector<std::string> pageReplies(int pages) {
    std::vector<std::string> replies;
    for (int page = 1; page <= pages; ++page) {
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        request->setPostValue("get_thread", "cmd");
        request->setPostValue(std::to_string(demo_seed::BenchThreadID), "threadid");
        request->setPostValue(std::to_string(kPerPage), "perpage");
        request->setPostValue(std::to_string(page), "page");
        request->startSynchronous();
        replies.push_back(request->responseString().value_or(""));
    }
    return replies;
}

void BM_ThreadPages(benchmark::State& state) {
    namespace fs = std::filesystem;
    bench::FreshDemoForum fresh(ZD_DEMO_FORUM_PROGRAM, "zd-bench-thread");
    if (!fresh.failure.empty()) {
        state.SkipWithError(fresh.failure.c_str());
        return;
    }
    const fs::path& root = fresh.folder.path;
    bench::DemoForumProcess& forum = fresh.forum;
    ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
    auto defaults = make<UserDefaults>((root / "defaults.json").string());
    defaults->setObject(kPerPage, "ZD_POSTS_PER_PAGE");
    defaults->setObject(2, "ZD_JUMP_TO_WHERE");
    bench::useDemoForum(defaults, forum.baseURL());

    const int pages = (demo_seed::BenchThreadPosts + kPerPage - 1) / kPerPage;
    std::vector<double> handling, parsing;
    double residentAfter = 0, residentBefore = 0, anonymousAfter = 0, anonymousBefore = 0;
    {
        UITestDriver driver;
        driver.start(make<UIApplicationDelegate>());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
        registerForumScreens();
        registerThreadScreens();
        navigator->URLMap()->fromToViewController("zd://threadTableView/(initWithThreadID:)",
                                                  "ThreadTableViewController");
        CGRect screenBounds = UIScreen::mainScreen()->bounds();
        Ref<CGContext> context = CGContext::createImageContext(screenBounds.size, true, UIScreen::mainScreen()->scale());

        Clock::time_point replyRead;
        ObservationToken token = NotificationCenter::defaultCenter().observe(
            "setCounts", [&](const Notification&) { replyRead = Clock::now(); });

        residentBefore = residentMegabytes();
        anonymousBefore = anonymousMegabytes();
        for (auto _ : state) {
            auto screen = cast<ThreadTableViewController>(navigator->openURLAction(
                LTURLAction::actionWithURLPath("zd://threadTableView/" + std::to_string(demo_seed::BenchThreadID))));
            if (!screen || !driver.runUntil([&] { return screen->isLoaded() && !screen->requests()->isLoading(); }, 30)) {
                state.SkipWithError("the thread did not open");
                break;
            }
            for (int page = 1; page <= pages; ++page) {
                replyRead = Clock::time_point();
                screen->pageChanged(*screen->headerBar(), page);
                // A page that did not come has no time to report (the
                // stop ends the benchmark's loop too).
                if (!driver.runUntil(
                        [&] { return replyRead != Clock::time_point() && !screen->requests()->isLoading(); }, 30)) {
                    state.SkipWithError(("page " + std::to_string(page) + " did not arrive").c_str());
                    break;
                }
                navigator->window()->layoutIfNeeded();
                detail::Renderer::renderScreen(context);
                handling.push_back(milliseconds(Clock::now() - replyRead));
            }
            benchmark::DoNotOptimize(context->pixelAt(0, 0));
            residentAfter = residentMegabytes();
            anonymousAfter = anonymousMegabytes();
            navigator->removeAllViewControllers();
            driver.runUntilIdle();
        }

        for (const std::string& reply : pageReplies(pages)) {
            auto start = Clock::now();
            AddonReply parsed = AddonReply::parse(reply);
            parsing.push_back(milliseconds(Clock::now() - start));
            benchmark::DoNotOptimize(parsed.succeeded());
        }
        LTBaseNavigator::setGlobalNavigator(nullptr);
    }

    state.counters["pages"] = pages;
    state.counters["reply_to_frame_median_ms"] = median(handling);
    state.counters["reply_to_frame_worst_ms"] = handling.empty() ? 0 : *std::max_element(handling.begin(), handling.end());
    state.counters["parse_median_ms"] = median(parsing);
    state.counters["parse_worst_ms"] = parsing.empty() ? 0 : *std::max_element(parsing.begin(), parsing.end());
    state.counters["resident_mb_after_500_posts"] = residentAfter;
    // The process before the screen opened: the libraries, fonts, the
    // application's window.
    state.counters["resident_mb_before"] = residentBefore;
    state.counters["anonymous_mb_after_500_posts"] = anonymousAfter;
    state.counters["anonymous_mb_before"] = anonymousBefore;

    DataManager::releaseSharedDataManager();
    DataManager::setUserDefaults(nullptr);
    DataManager::setServices(nullptr);
    HTTPCookieStorage::shared().removeAllCookies();
    forum.stop();
    ::unsetenv("ZENDREL_DOCUMENTS_DIR");
}
BENCHMARK(BM_ThreadPages)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
