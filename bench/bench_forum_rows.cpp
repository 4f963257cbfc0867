// The forum list's thread rows: how long a row takes to size (the table asks
// every row's height before drawing), to fill a cell from its item, and to
// lay the cell out, with previews and avatars on, and a row's icon asked for
// by name. The preferences come from a data manager on files of a temporary
// folder.
#include "core/state/DataManager.h"
#include "core/state/Preferences.h"
#include "platform/graphics/UIImage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/forum/ThreadSummaryTableItem.h"

#include "bench/detail/ShippedForumStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace zd;

namespace {

constexpr int kRows = 500;

struct Setting {
    Setting() {
        root = std::filesystem::temp_directory_path() / ("zd-bench-forum-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
        defaults = make<UserDefaults>((root / "defaults.json").string());
        defaults->setBool(true, preference_keys::ShowThreadPreview);
        defaults->setBool(true, preference_keys::ShowAvatars);
        DataManager::setUserDefaults(defaults);
        DataManager::sharedDataManager()->readPreferences();
        driver.start(make<UIApplicationDelegate>());
        DefaultStyleSheet::install();
        for (int i = 0; i < kRows; ++i) {
            auto item = ThreadSummaryTableItem::itemWithText(
                "Thread number " + std::to_string(i) + " about sharpening and what to bring",
                i % 7 == 0 ? std::optional<std::string>() : "A preview of the last post that wraps over two lines",
                "member" + std::to_string(i % 20), "Today, 09:12", i % 3 == 0 ? 1 : 0, i % 11 == 0,
                "zd://threadTableView/" + std::to_string(i));
            item->setThreadPosts(std::to_string(i % 40));
            item->setHasAttachments(i % 5 == 0);
            item->setHasPoll(i % 13 == 0);
            items.push_back(item);
        }
    }
    ~Setting() {
        DataManager::releaseSharedDataManager();
        DataManager::setUserDefaults(nullptr);
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    Ref<UserDefaults> defaults;
    UITestDriver driver;
    std::vector<Ref<ThreadSummaryTableItem>> items;
};

Setting& setting() {
    static Setting shared;
    return shared;
}

// The setting, or null after stopping the benchmark when the data manager
// could not be made.
Setting* settingFor(benchmark::State& state) {
    if (const std::string missing = bench::missingShippedForumStore(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return nullptr;
    }
    return &setting();
}

// Every row's height, as the table asks before it draws.
void BM_ThreadRowHeights(benchmark::State& state) {
    Setting* s = settingFor(state);
    if (!s) return;
    Ref<UITableView> table = make<UITableView>(CGRectMake(0, 0, 320, 480));
    for (auto _ : state) {
        CGFloat total = 0;
        for (const auto& item : s->items) total += ThreadSummaryTableItemCell::tableViewRowHeightForObject(*table, item);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ThreadRowHeights);

// One cell shown again and again with a new row, as a scrolling table reuses it.
void BM_ThreadRowFillAndLayout(benchmark::State& state) {
    Setting* s = settingFor(state);
    if (!s) return;
    Ref<ThreadSummaryTableItemCell> cell = make<ThreadSummaryTableItemCell>();
    cell->setFrame(CGRectMake(0, 0, 320, 105));
    size_t next = 0;
    for (auto _ : state) {
        cell->setObject(s->items[next]);
        cell->layoutSubviews();
        next = (next + 1) % s->items.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreadRowFillAndLayout);

// A row's icon asked for by name once the picture is held, as every row
// that shows it asks again.
void BM_RowIconByName(benchmark::State& state) {
    if (!settingFor(state)) return;
    benchmark::DoNotOptimize(UIImage::imageNamed("paperclip.png"));
    for (auto _ : state) benchmark::DoNotOptimize(UIImage::imageNamed("paperclip.png"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RowIconByName);

} // namespace
