// A notch of the mouse wheel over a long post on the thread screen, as the
// window's front end hands it on: the wheel turned over the table, the
// display pass the move asks for (the table lays out its rows), and the
// screen drawn, on the tablet, against the demo forum in a process of its
// own. The post is a megabyte of paragraphs of thirty words with a bold
// word, a link, digits and now and then a quote, in Latin (`/0/…`) or
// Hebrew (`/1/…`); the screen starts at its middle, and the wheel turns
// back and forth (`/…/0`: each notch shows lines shown before) or on down
// (`/…/1`: each shows lines new to the screen). `frames_per_notch` counts
// the frames a notch drew: one, or the screen drew again what it showed.
#include "core/database/SQLDatabase.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/CGContext.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/DisplayPass.h"
#include "platform/ui/detail/Renderer.h"
#include "platform/ui/detail/Wheel.h"
#include "screens/forum/ForumScreens.h"
#include "screens/thread/ThreadScreens.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include "bench/DemoForumProcess.h"
#include "bench/DemoForumSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace zd;

namespace {

const std::array<std::vector<std::string>, 2> kWords = {{
    {"forum", "thread", "reply", "quote", "engine", "works", "after", "update", "server", "problem", "solved",
     "thanks", "really", "helpful", "tried", "again", "cache", "phone", "screen", "login", "people", "members",
     "weekend", "morning", "garden", "weather", "recipe", "bread"},
    {"שלום", "לכולם", "פוסט", "קצר", "בעברית", "על", "עבודה", "בעץ", "אלון", "ואגוז", "מהסדנה", "תודה", "רבה",
     "ניסיתי", "שוב", "השרת", "עובד", "אחרי", "העדכון", "בבוקר", "בערב", "חברים", "בפורום", "הטלפון", "המסך",
     "הגינה", "מזג", "האוויר"},
}};

// Paragraphs of thirty words, the fifth bold, the tenth a year, the
// twentieth and twenty-first a link, every fourth paragraph quoted, a blank
// line between two, up to `bytes`: the forum's markup.
std::string longPost(const std::vector<std::string>& words, size_t bytes) {
    std::mt19937 random(11);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::string markup;
    for (int paragraph = 0; markup.size() < bytes; ++paragraph) {
        if (paragraph) markup += "\n\n";
        const bool quoted = paragraph % 4 == 3;
        if (quoted) markup += "[quote]";
        for (int i = 0; i < 30; ++i) {
            if (i) markup += ' ';
            if (i == 4) markup += "[b]" + words[pick(random)] + "[/b]";
            else if (i == 9) markup += std::to_string(1990 + paragraph % 40);
            else if (i == 19)
                markup += "[url=http://forum.example.com/t/" + std::to_string(paragraph) + "]" + words[pick(random)] + " " +
                          words[pick(random)] + "[/url]";
            else if (i != 20) markup += words[pick(random)];
        }
        markup += '.';
        if (quoted) markup += "[/quote]";
    }
    return markup;
}

// The demo member's own thread, its first post made the long one.
bool makeLongPost(const std::filesystem::path& store, const std::string& body) {
    Ref<SQLDatabase> db = SQLDatabase::databaseWithPath(store.string());
    if (!db->open()) return false;
    const bool done = db->executeUpdate(
        "UPDATE posts SET body = ? WHERE id = (SELECT MIN(id) FROM posts WHERE thread_id = ?)", Value(body),
        Value(demo_seed::MemberThreadID));
    db->close();
    return done;
}

void BM_WheelNotchOnALongPost(benchmark::State& state) {
    namespace fs = std::filesystem;
    bench::FreshDemoForum fresh(ZD_DEMO_FORUM_PROGRAM, "zd-bench-wheel");
    if (!fresh.failure.empty()) {
        state.SkipWithError(fresh.failure.c_str());
        return;
    }
    const fs::path& root = fresh.folder.path;
    bench::DemoForumProcess& forum = fresh.forum;
    const std::vector<std::string>& words = kWords[size_t(state.range(0))];
    state.SetLabel(state.range(0) ? "Hebrew" : "Latin");
    if (!makeLongPost(root / "forum.sqlite", longPost(words, 1 << 20))) {
        state.SkipWithError("the long post could not be written");
        return;
    }
    ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
    auto defaults = make<UserDefaults>((root / "defaults.json").string());
    bench::useDemoForum(defaults, forum.baseURL());
    {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        UITestDriver driver(options);
        driver.start(make<UIApplicationDelegate>());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
        registerForumScreens();
        registerThreadScreens();
        navigator->URLMap()->fromToViewController("zd://threadTableView/(initWithThreadID:)",
                                                  "ThreadTableViewController");
        auto screen = cast<ThreadTableViewController>(navigator->openURLAction(
            LTURLAction::actionWithURLPath("zd://threadTableView/" + std::to_string(demo_seed::MemberThreadID))
                ->applyAnimated(false)));
        if (!screen || !driver.runUntil([&] { return screen->isLoaded() && !screen->requests()->isLoading(); }, 60) ||
            !driver.runUntilIdle()) {
            state.SkipWithError("the thread did not open");
        } else {
            // The middle of the tallest row, the long post, in the middle of the table.
            const Ref<UITableView>& table = screen->tableView();
            CGRect post = CGRectNull;
            for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
                const CGRect rect = table->rectForRowAtIndexPath({0, row});
                if (CGRectIsNull(post) || rect.size.height > post.size.height) post = rect;
            }
            table->setContentOffset(CGPointMake(0, CGRectGetMidY(post) - table->bounds().size.height / 2));
            driver.runUntilIdle();
            const CGRect shown = table->convertRectToView(table->bounds(), nullptr);
            const CGPoint pointer = CGPointMake(CGRectGetMidX(shown), CGRectGetMidY(shown));
            const CGRect screenBounds = UIScreen::mainScreen()->bounds();
            Ref<CGContext> context =
                CGContext::createImageContext(screenBounds.size, true, UIScreen::mainScreen()->scale());
            detail::Renderer::renderScreen(context);
            // The screen drawn at every display pass, as the front ends draw it.
            int frames = 0;
            detail::setRenderHandler([&] {
                ++frames;
                detail::Renderer::renderScreen(context);
            });
            CGFloat notch = 1;
            for (auto _ : state) {
                detail::turnWheel(pointer, notch);
                if (state.range(1) == 0) notch = -notch;
                if (!driver.runUntilIdle(30)) {
                    state.SkipWithError("the screen went on drawing after a notch");
                    break;
                }
            }
            benchmark::DoNotOptimize(context->pixelAt(0, 0));
            detail::setRenderHandler(nullptr);
            state.counters["frames_per_notch"] = double(frames) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
            state.counters["post_height"] = post.size.height;
            if (!(post.size.height > 10 * shown.size.height)) state.SkipWithError("the post is not the long one");
        }
        navigator->removeAllViewControllers();
        driver.runUntilIdle();
        LTBaseNavigator::setGlobalNavigator(nullptr);
    }
    DataManager::releaseSharedDataManager();
    DataManager::setUserDefaults(nullptr);
    DataManager::setServices(nullptr);
    HTTPCookieStorage::shared().removeAllCookies();
    forum.stop();
    ::unsetenv("ZENDREL_DOCUMENTS_DIR");
}
BENCHMARK(BM_WheelNotchOnALongPost)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
