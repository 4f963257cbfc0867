// Speed of the URL map where every open and every link of a post goes
// through it: the start-up's 27 patterns, a path with an argument, a shared
// screen already kept, and an address that only "*" catches.
#include "lattice/navigator/LTURLMap.h"
#include "platform/foundation/ClassRegistry.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class Screen : public zd::Object {
public:
    std::string argument;
};

zd::Ref<zd::LTURLMap> startUpMap() {
    const char* const patterns[] = {
        "zd://home", "zd://categoryBrowser", "zd://categoryTableView/(initWithCategoryID:)",
        "zd://forumTabBar/(initWithForumID:)", "zd://forumTableView/(initWithForumID:)",
        "zd://forumTableViewJump/(initWithForumIDJump:)", "zd://newsSection/(initWithSectionID:)",
        "zd://threadTableView/(initWithThreadID:)", "zd://postView/(initWithPostID:)", "zd://settings",
        "zd://loginView", "zd://loginView/modal", "zd://registerTableView", "zd://registerRulesView",
        "zd://photoView", "zd://online", "zd://PMs", "zd://PMs/(initWithPMID:)", "zd://profile",
        "zd://profileNormal/(initWithUserID:)", "zd://profile/(initWithUserID:)", "zd://subscriptions",
        "zd://conversations", "zd://help", "zd://search", "zd://notificationSettings",
    };
    zd::ClassRegistry& registry = zd::ClassRegistry::shared();
    auto map = zd::make<zd::LTURLMap>();
    for (const char* pattern : patterns) {
        std::string text = pattern;
        std::string className = "Bench" + text.substr(5, text.find('/', 5) - 5);
        registry.registerInitializer(className, "initWithNavigatorURL:query:",
                                     [](zd::Value, zd::Value) { return zd::make<Screen>(); });
        if (size_t open = text.find('('); open != std::string::npos) {
            registry.registerInitializer(className, text.substr(open + 1, text.size() - open - 2),
                                         [](std::string argument) {
                                             auto screen = zd::make<Screen>();
                                             screen->argument = std::move(argument);
                                             return screen;
                                         });
        }
        // Only home is shared, which gives the sharedHome case its different path through the map.
        if (text == "zd://home") map->fromToSharedViewController(pattern, className);
        else map->fromToViewController(pattern, className);
    }
    registry.registerInitializer("BenchWeb", "initWithNavigatorURL:query:",
                                 [](zd::Value, zd::Value) { return zd::make<Screen>(); });
    map->fromToViewController("*", "BenchWeb");
    return map;
}

void objectForURL(benchmark::State& state, const char* URL) {
    zd::Ref<zd::LTURLMap> map = startUpMap();
    // Opened once before timing and held to the end, so the shared screen already exists and stays
    // alive in every timed lookup.
    zd::Ref<zd::Object> kept = map->objectForURL(URL);
    for (auto _ : state) benchmark::DoNotOptimize(map->objectForURL(URL));
}
BENCHMARK_CAPTURE(objectForURL, thread, "zd://threadTableView/123456");
BENCHMARK_CAPTURE(objectForURL, sharedHome, "zd://home");
BENCHMARK_CAPTURE(objectForURL, webAddress, "http://example.org/forum/showthread.php?t=5");

void navigationModeForURL(benchmark::State& state) {
    zd::Ref<zd::LTURLMap> map = startUpMap();
    // Matches a pattern with an argument, but asks only for its mode.
    for (auto _ : state) benchmark::DoNotOptimize(map->navigationModeForURL("zd://PMs/42"));
}
BENCHMARK(navigationModeForURL);

} // namespace
