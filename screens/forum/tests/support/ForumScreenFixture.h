// The forum screens against the demo forum: the forum served in-process on
// an ephemeral port (engine of the test's choosing), a data manager that
// knows it as the current forum, a headless application with the real
// navigator and the forum paths mapped as the application maps them, and
// ways to log in, open screens and read back the fields the forum received.
#pragma once

#include "core/addon/tests/support/DemoForumSetUp.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "lattice/views/LTContentLinks.h"
#include "net/NKHTTPRequestDelegate.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/forum/tests/support/DataManagerFixture.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zd::test {

inline constexpr const char* MemberPassword = "forum-screen-member";
inline constexpr const char* ForumPassword = "forum-screen-back-room";

// Stands in for the screens other folders provide (login, registration,
// threads), so a test sees that they were opened.
class OpenedScreen : public LTViewController {
public:
    explicit OpenedScreen(std::string URL) : URL(std::move(URL)) {}
    std::string URL;
};

class ForumScreenFixture : public DataManagerFixture {
protected:
    // The add-on's engine and the "ads" of its replies; set before SetUp
    // runs (in a derived SetUp).
    std::string engine = "vb41";
    int ads = 0;
    // Animations wait for the test to move the clock on.
    bool manualClock = false;

    void SetUp() override {
        DataManagerFixture::SetUp();
        DemoForum::Options options;
        options.memberPassword = MemberPassword;
        options.forumPassword = ForumPassword;
        options.engine = engine;
        options.ads = ads;
        ASSERT_TRUE(startDemoForum(forum, *testFolder, options, CentralService::Unchanged));
        makeDemoForumCurrent(data(), forum->baseURL());
        data().setForumPlatform(engine);
        data().setExitURL("zd://home");

        UITestDriver::Options driverOptions;
        driverOptions.manualClock = manualClock;
        driver = std::make_unique<UITestDriver>(driverOptions);
        driver->start(make<UIApplicationDelegate>());
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        registerForumScreens();
        ClassRegistry::shared().registerInitializer("OpenedScreen", "initWithNavigatorURL:query:",
                                                    [](std::string URL, Value) { return make<OpenedScreen>(URL); });
        navigator = LTNavigator::navigator();
        navigator->setDefaults(defaults);
        const Ref<LTURLMap>& map = navigator->URLMap();
        map->fromParentToViewControllerSelectorTransition("zd://forumTableView/(initWithForumID:)", {},
                                                          "ForumTableViewController", {}, 0);
        map->fromParentToViewControllerSelectorTransition("zd://forumTableViewJump/(initWithForumIDJump:)", {},
                                                          "ForumTableViewController", {}, 0);
        ClassRegistry::shared().registerInitializer(
            "OpenedScreen", "initWithThreadID:query:",
            [](std::string threadID, Value) { return make<OpenedScreen>("zd://threadTableView/" + threadID); });
        for (const char* other : {"zd://loginView", "zd://registerTableView", "zd://home",
                                  "zd://threadTableView/(initWithThreadID:)", "*"})
            map->fromToViewController(other, "OpenedScreen");
    }

    void TearDown() override { endScreenTest(driver, forum.get(), {.navigator = &navigator, .folder = &testFolder}); }

    // Logs the demo member in as the forum tab bar would.
    void logIn() { logInMember(demo_seed::MemberName, MemberPassword); }

    // Opens the path and serves the loop until the screen's request is answered.
    Ref<ForumTableViewController> open(const std::string& URL, const Dictionary& query = {}) {
        auto action = LTURLAction::actionWithURLPath(URL);
        if (!query.empty()) action->applyQuery(query);
        auto screen = std::dynamic_pointer_cast<ForumTableViewController>(navigator->openURLAction(action));
        settle(screen);
        return screen;
    }

    // Serves the loop until the screen has no request running.
    void settle(const Ref<ForumTableViewController>& screen) {
        EXPECT_TRUE(driver->runUntil([&] { return !screen || !screen->isLoading(); }, 20));
        driver->runUntilIdle();
    }

    // The fields of the add-on requests from the n-th last on.
    std::vector<Value> requestsSince(size_t mark) const {
        std::vector<Value> all = forum->requests();
        return mark < all.size() ? std::vector<Value>(all.begin() + static_cast<long>(mark), all.end())
                                 : std::vector<Value>{};
    }
    size_t requestCount() const { return forum->requests().size(); }
    Value lastRequest() const {
        std::vector<Value> all = forum->requests();
        return all.empty() ? Value() : all.back();
    }
    static std::string field(const Value& request, const char* key) {
        const Value* value = request.dictionary().find(key);
        return value ? std::string{value->string()} : std::string("(absent)");
    }

    // Rows of the screen's table: section titles and the rows' texts.
    struct Section {
        std::string title;
        std::vector<Ref<Object>> rows;
    };
    std::vector<Section> sections(const Ref<ForumTableViewController>& screen) {
        std::vector<Section> result;
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
        if (!source) return result;
        for (size_t i = 0; i < source->items().size(); ++i)
            result.push_back({source->sections() ? source->sections()->at(i) : std::string(), source->items()[i]});
        return result;
    }

    std::string alerts() const {
        std::string text;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            text += alert->title() + ": " + alert->message() + "\n";
        return text;
    }

    std::unique_ptr<DemoForum> forum;
    std::unique_ptr<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
};

} // namespace zd::test
