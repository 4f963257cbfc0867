// What the thread screen's tests share: the demo forum started in-process,
// a data manager on files of a temporary folder with the forum current and
// the app style sheet, a headless application on a phone or a tablet, and
// a navigator that opens the thread screen by its path. The photo viewer
// is a stand-in that keeps what it was opened with; the forum screen and
// the forum-password pop-up are the real ones.
#pragma once

#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/codecs/JSONAdditions.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/common/tests/support/StyleServices.h"
#include "screens/forum/ForumScreens.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"
#include "screens/thread/ThreadScreens.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zd::test {

inline constexpr const char* MemberPassword = "thread-test-member";
inline constexpr const char* ForumPassword = "thread-test-forum";
inline constexpr std::int64_t DemoForumID = demo_seed::DirectoryForumID;

// Keeps the query it was opened with.
class StandInScreen : public LTViewController {
public:
    StandInScreen(std::string name, Value query) : name(std::move(name)), query(std::move(query)) { setTitle(this->name); }
    std::string name;
    Value query;
};

class ThreadScreenFixture : public ::testing::Test {
protected:
    struct Site {
        std::string key;    // "" for the root site
        std::string engine; // "vb41", "phpbb30", ...
        std::string version;
    };

    void SetUp() override { setUpWith(UIDeviceProfile::phone()); }

    void setUpWith(UIDeviceProfile profile, int ads = 0) {
        testFolder.emplace("thread");
        DemoForum::Options options;
        options.memberPassword = MemberPassword;
        options.forumPassword = ForumPassword;
        options.ads = ads;
        ASSERT_TRUE(startDemoForum(forum, *testFolder, options));

        defaults = useFolderDefaults(*testFolder);
        DataManager::setServices(std::make_shared<StyleServices>());
        data().readPreferences();
        DefaultStyleSheet::install();
        useSite({"", "vb41", "1.7.0"});

        UITestDriver::Options driverOptions;
        driverOptions.profile = profile;
        driver.emplace(driverOptions);
        driver->start(make<UIApplicationDelegate>());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        registerForumScreens();
        registerThreadScreens();
        registerStandIns();
        const Ref<LTURLMap>& map = navigator->URLMap();
        map->fromToViewController("zd://threadTableView/(initWithThreadID:)", "ThreadTableViewController");
        map->fromToViewController("zd://photoView", "PhotoViewController");
        map->fromToViewController("zd://forumTableView/(initWithForumID:)", "ForumTableViewController");
        map->fromToViewController("zd://home", "HomeStandIn");
        open("zd://home");
    }

    void TearDown() override { endScreenTest(driver, forum.get(), {.navigator = &navigator, .folder = &testFolder}); }

    static void registerStandIns() {
        ClassRegistry& registry = ClassRegistry::shared();
        registry.registerInitializer("PhotoViewController", "initWithNavigatorURL:query:", [](std::string, Value query) {
            return make<StandInScreen>("photos", std::move(query));
        });
        registry.registerInitializer("HomeStandIn", "initWithNavigatorURL:query:",
                                     [](std::string, Value query) { return make<StandInScreen>("home", std::move(query)); });
    }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    // The site the app talks to, and the engine and add-on version its
    // login reported.
    void useSite(const Site& site) {
        std::string address = forum->baseURL() + (site.key.empty() ? "" : "/sites/" + site.key);
        makeDemoForumCurrent(data(), address);
        data().setForumPlatform(site.engine);
        data().setForumVersion(site.version);
    }

    void setPreference(std::string_view key, Value value) {
        defaults->setObject(std::move(value), key);
        data().readPreferences();
    }

    // Logs in on the current site as the demo member, as the forum tab bar does.
    void logIn() {
        logInMember(demo_seed::MemberName, MemberPassword);
        driver->runUntilIdle();
    }

    Ref<UIViewController> open(const std::string& URL) {
        Ref<UIViewController> opened = navigator->openURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(false));
        driver->runUntilIdle();
        return opened;
    }

    // Opens the thread screen and waits for its first reply.
    Ref<ThreadTableViewController> openThread(const std::string& URL) {
        auto screen = cast<ThreadTableViewController>(open(URL));
        if (screen) settle(*screen);
        return screen;
    }

    bool settle(ThreadTableViewController& screen) {
        bool done = driver->runUntil([&] { return !screen.requests()->isLoading(); }, 20);
        driver->runUntilIdle();
        return done;
    }

    // The fields of the add-on request the forum received last.
    Value lastRequest() const {
        auto requests = forum->requests();
        return requests.empty() ? Value() : requests.back();
    }

    std::string alertMessages() {
        driver->runUntilIdle();
        std::string messages;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            messages += alert->title() + ": " + alert->message() + "\n";
        return messages;
    }

    // The rows of the screen's single section.
    static std::vector<Ref<Object>> rows(const ThreadTableViewController& screen) {
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen.dataSource());
        if (!source || source->items().empty()) return {};
        return source->items().front();
    }

    // Sends one add-on command as the signed-in member; answers its data.
    Value send(std::initializer_list<std::pair<const char*, std::string>> fields) {
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        for (const auto& [key, value] : fields) request->setPostValue(value, key);
        request->startSynchronous();
        std::optional<Value> reply = JSONValue(request->responseString().value_or(""));
        EXPECT_TRUE(reply && (*reply)["success"].boolValue()) << request->responseString().value_or("");
        return reply ? (*reply)["data"] : Value();
    }

    // The post's cell, its row scrolled to the top of the screen.
    Ref<PostTableItemCell> showPost(ThreadTableViewController& screen, std::int64_t postID) {
        const Ref<UITableView>& table = screen.tableView();
        const std::vector<Ref<Object>> list = rows(screen);
        for (size_t row = 0; row < list.size(); ++row) {
            auto item = cast<PostTableItem>(list[row]);
            if (!item || item->postID() != postID) continue;
            table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(long(row), 0), UITableViewScrollPositionTop, false);
            driver->runUntilIdle();
            for (const Ref<UITableViewCell>& cell : table->visibleCells())
                if (auto post = cast<PostTableItemCell>(cell); post && post->postID() == postID) return post;
        }
        return nullptr;
    }

    template <typename T> static std::vector<Ref<T>> rowsOf(const ThreadTableViewController& screen) {
        std::vector<Ref<T>> found;
        for (const Ref<Object>& row : rows(screen))
            if (auto typed = cast<T>(row)) found.push_back(typed);
        return found;
    }

    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
};

} // namespace zd::test
