// Every paged list against a forum whose replies claim any count: nothing,
// a negative one, one, a page's worth and one more, a trillion and the
// largest 64-bit number, with a page size preference of 0 (the list's own
// fallback) and 1. One reply answers every command with the same number in
// every count field ("total_posts", "total_pms", "total_conversations",
// "total_threads", "total_albums", "total_articles", a row's "total_posts"
// and "total_messages", the thread's "page"), so each screen reads the keys
// it knows. A list keeps a count it can show, never below the rows it holds,
// its strip holds a few tabs, and nothing it writes names a negative or an
// impossible number.
#include "core/addon/AddonReply.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "core/state/Preferences.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/PageArithmetic.h"
#include "screens/common/tests/support/StyleServices.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/messages/MessageScreens.h"
#include "screens/messages/PMTableViewController.h"
#include "screens/news/NewsScreens.h"
#include "screens/news/NewsSectionTableViewController.h"
#include "screens/profile/ProfilePhotosAlbumsViewController.h"
#include "screens/subscriptions/SubscriptionScreens.h"
#include "screens/subscriptions/SubscriptionViewController.h"
#include "screens/thread/PageTabStrip.h"
#include "screens/thread/ThreadScreens.h"
#include "screens/thread/ThreadTableViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

namespace keys = preference_keys;

// The reply's data, with the count in every field that holds one.
std::string replyData(const std::string& count) {
    return R"({"total_posts":)" + count + R"(,"total_pms":)" + count + R"(,"total_conversations":)" + count +
           R"(,"total_threads":)" + count + R"(,"total_albums":)" + count + R"(,"total_articles":)" + count +
           R"(,"page":)" + count + R"(,"canpost":true,"folders":{"0":"Inbox"},)" +
           R"("posts":[{"post_id":1,"post_title":"Hello","post_content":"Hello","post_author_name":"ann"}],)" +
           R"("pms":[{"id":1,"title":"Hello","message":"Hi","username":"ann"}],)" +
           R"("conversations":[{"conversation_id":1,"title":"Hello","username":"ann","total_messages":)" + count +
           R"(}],"threads":[{"thread_id":1,"thread_title":"Hello","forum_title":"Lobby","total_posts":)" + count +
           R"(}],"albums":[{"albumid":1,"title":"Trip"}],"articles":[{"articleid":1,"title":"News"}]})";
}

// The numbers written in the text, as written ("-1" with its sign).
std::vector<std::string> numbersIn(const std::string& text) {
    std::vector<std::string> numbers;
    for (size_t i = 0; i < text.size();) {
        const bool sign = text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (!sign && !std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        numbers.push_back(text.substr(i, end - i));
        i = end;
    }
    return numbers;
}

// One paged screen: how it opens, whether it still loads, the count it
// keeps and its strip, if any.
struct PagedScreen {
    const char* name;
    std::function<Ref<LTTableViewController>()> open;
    std::function<bool(LTTableViewController&)> loading;
    std::function<std::optional<std::int64_t>(LTTableViewController&)> count;
    std::function<Ref<PageTabStrip>(LTTableViewController&)> strip;
};

template <typename Screen>
Screen& as(LTTableViewController& screen) {
    return dynamic_cast<Screen&>(screen);
}

class PagedListCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testFolder.emplace("paged-counts");
        defaults = test::useFolderDefaults(*testFolder);
        DataManager::setServices(std::make_shared<test::StyleServices>());
        data().readPreferences();
        DefaultStyleSheet::install();
        site.route("/zendrel/request.php", [this](const test::RecordedRequest&) {
            return test::Reply::text(R"({"success":true,"data":)" + replyData(count) + "}", "application/json");
        });
        data().cacheForumInfo(99, "Counting Forum", site.url(""), "", Value());
        data().setCurrentForumID(99);
        data().setForumPlatform("vb41");
        data().setForumVersion("1.7.0");
        data().setLoggedIn(true);
        data().setLoggedInUsername("ann");

        driver.emplace();
        driver->start(make<UIApplicationDelegate>());
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        registerForumScreens();
        registerThreadScreens();
        registerMessageScreens();
        registerSubscriptionScreens();
        registerNewsScreens();
        navigator = LTNavigator::navigator();
        navigator->setDefaults(defaults);
        const Ref<LTURLMap>& map = navigator->URLMap();
        using Kind = URLMapRegistration::Kind;
        for (const URLMapRegistration& r : ZendrelApplication::urlMapRegistrations()) {
            if (!ClassRegistry::shared().hasClass(r.className)) continue;
            if (r.kind == Kind::Shared) map->from(r.pattern, {}, r.className, r.selector);
            else map->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector, r.transition);
        }
    }

    void TearDown() override {
        if (navigator) {
            navigator->removeAllViewControllers();
            if (Ref<UIWindow> window = navigator->window()) window->setHidden(true);
        }
        navigator = nullptr;
        LTBaseNavigator::setGlobalNavigator(nullptr);
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        if (driver) driver->runUntilIdle();
        driver.reset();
        test::endDataManager();
        HTTPCookieStorage::shared().removeAllCookies();
        DataManager::setServices(nullptr);
        LTStyleSheet::setGlobalStyleSheet(nullptr);
        testFolder.reset();
    }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    Ref<LTTableViewController> open(const std::string& URL, const Dictionary& query = {}) {
        auto action = LTURLAction::actionWithURLPath(URL)->applyAnimated(false);
        if (!query.empty()) action->applyQuery(query);
        auto screen = std::dynamic_pointer_cast<LTTableViewController>(navigator->openURLAction(action));
        if (screen) screen->view();
        return screen;
    }

    // The texts the list shows: its section titles and the paging rows'
    // captions and the rows' post counts.
    static std::vector<std::string> shownTexts(LTTableViewController& screen) {
        std::vector<std::string> texts;
        Ref<LTTableViewDataSource> source = screen.dataSource();
        Ref<UITableView> table = screen.tableView();
        if (!source || !table) return texts;
        for (long section = 0; section < source->numberOfSectionsInTableView(*table); ++section) {
            texts.push_back(source->tableViewTitleForHeaderInSection(*table, section));
            for (long row = 0; row < source->tableViewNumberOfRowsInSection(*table, section); ++row) {
                Ref<Object> item = source->tableViewObjectForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(row, section));
                if (auto button = std::dynamic_pointer_cast<ButtonTableItem>(item); button && button->caption())
                    texts.push_back(*button->caption());
                if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(item); thread && thread->threadPosts())
                    texts.push_back(*thread->threadPosts());
            }
        }
        return texts;
    }

    std::vector<PagedScreen> screens() {
        auto stripOf = [](const Ref<PageTabStrip>& strip) { return strip; };
        return {
            {"thread", [this] { return open("zd://threadTableView/5"); },
             [](LTTableViewController& s) { return as<ThreadTableViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<ThreadTableViewController>(s).totalPosts()); },
             [=](LTTableViewController& s) { return stripOf(as<ThreadTableViewController>(s).headerBar()); }},
            {"messages", [this] { return open("zd://PMs"); },
             [](LTTableViewController& s) { return as<PMTableViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<PMTableViewController>(s).totalPMs()); },
             [=](LTTableViewController& s) { return stripOf(as<PMTableViewController>(s).pageTabStrip()); }},
            {"conversations", [this] { return open("zd://conversations"); },
             [](LTTableViewController& s) { return as<ConversationViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<ConversationViewController>(s).totalConvs()); },
             [=](LTTableViewController& s) { return stripOf(as<ConversationViewController>(s).pageTabStrip()); }},
            {"subscriptions", [this] { return open("zd://subscriptions"); },
             [](LTTableViewController& s) { return as<SubscriptionViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<SubscriptionViewController>(s).totalSubs()); },
             [=](LTTableViewController& s) { return stripOf(as<SubscriptionViewController>(s).pageTabStrip()); }},
            {"albums",
             [] {
                 auto albums = make<ProfilePhotosAlbumsViewController>();
                 albums->view();
                 return std::static_pointer_cast<LTTableViewController>(albums);
             },
             [](LTTableViewController& s) { return as<ProfilePhotosAlbumsViewController>(s).requests()->isLoading(); },
             [](LTTableViewController& s) {
                 return std::optional<std::int64_t>(as<ProfilePhotosAlbumsViewController>(s).totalAlbums());
             },
             [=](LTTableViewController& s) { return stripOf(as<ProfilePhotosAlbumsViewController>(s).headerBar()); }},
            {"forum", [this] { return open("zd://forumTableView/3"); },
             [](LTTableViewController& s) { return as<ForumTableViewController>(s).isLoading(); },
             [](LTTableViewController&) { return std::optional<std::int64_t>(); },
             [](LTTableViewController&) { return Ref<PageTabStrip>(); }},
            {"search results",
             [this] { return open("zd://forumTableView/searchresults", {{"cmd", "search"}, {"searchid", "7"}}); },
             [](LTTableViewController& s) { return as<ForumTableViewController>(s).isLoading(); },
             [](LTTableViewController&) { return std::optional<std::int64_t>(); },
             [](LTTableViewController&) { return Ref<PageTabStrip>(); }},
            {"news", [this] { return open("zd://newsSection/1"); },
             [](LTTableViewController& s) { return as<NewsSectionTableViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<NewsSectionTableViewController>(s).totalArticles()); },
             [](LTTableViewController&) { return Ref<PageTabStrip>(); }},
        };
    }

    std::optional<test::TestFolder> testFolder;
    Ref<UserDefaults> defaults;
    test::TestHTTPServer site;
    std::string count = "0";
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
};

TEST_F(PagedListCountsTest, EveryListReadsAnyCountAsOneItCanShow) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t counts[] = {0, -1, 1, 10, 11, 20, 21, 1'000'000'000'000, most, -most - 1};
    for (int perPage : {0, 1}) {
        defaults->setObject(Value(perPage), keys::ThreadsPerFetch);
        defaults->setObject(Value(perPage), keys::PostsPerPage);
        data().readPreferences();
        for (std::int64_t written : counts) {
            count = std::to_string(written);
            // Each list holds one row: a total below it reads as that row.
            const std::int64_t expected = std::max<std::int64_t>(std::clamp<std::int64_t>(written, 0, reply::kMaxCount), 1);
            for (const PagedScreen& paged : screens()) {
                SCOPED_TRACE(std::string(paged.name) + " told of " + count + " at a page size preference of " +
                             std::to_string(perPage));
                const size_t asked = site.requestCount();
                Ref<LTTableViewController> screen = paged.open();
                ASSERT_TRUE(screen);
                ASSERT_TRUE(driver->runUntil([&] { return site.requestCount() > asked && !paged.loading(*screen); }, 20));
                driver->runUntilIdle();

                if (std::optional<std::int64_t> kept = paged.count(*screen)) {
                    EXPECT_EQ(*kept, expected);
                }
                if (Ref<PageTabStrip> strip = paged.strip(*screen); strip && !strip->tabItems().empty()) {
                    EXPECT_LE(strip->tabItems().size(), 64u) << "a few tabs, never one a page";
                    EXPECT_GE(strip->currentPage(), 1);
                    EXPECT_LE(strip->currentPage(), strip->pageCount());
                }
                if (auto thread = std::dynamic_pointer_cast<ThreadTableViewController>(screen)) {
                    EXPECT_GE(thread->currentPage(), 1);
                    EXPECT_LE(thread->currentPage(), std::max<std::int64_t>(thread->pageCount(), 1));
                }
                for (const std::string& text : shownTexts(*screen))
                    for (const std::string& number : numbersIn(text)) {
                        std::int64_t value = -1;
                        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
                        EXPECT_TRUE(error == std::errc() && value >= 0 && value <= reply::kMaxCount)
                            << "\"" << text << "\" names " << number;
                    }
                navigator->removeAllViewControllers();
                driver->runUntilIdle();
            }
        }
    }
}

} // namespace
} // namespace zd
