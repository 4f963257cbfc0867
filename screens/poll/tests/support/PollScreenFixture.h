// What the poll screen's tests share: the demo forum started in-process, a
// data manager on files of a temporary folder with the forum current and
// the app style sheet, a headless application on a phone or a tablet, and
// a navigator with the thread screen and a poll path of a fixed seed.
#pragma once

#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/common/tests/support/StyleServices.h"
#include "screens/poll/PollOptionItem.h"
#include "screens/poll/PollScreens.h"
#include "screens/poll/PollTableDataSource.h"
#include "screens/poll/PollTableViewController.h"
#include "screens/thread/ThreadScreens.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace zd::test {

// Builds the whole app around a poll screen for each test and gives the tests short ways to act on
// it and read it back. Set-up goes from the bottom up: temporary folder, forum, preferences and
// data manager, then the driver, the navigator and its URL mappings, each step using the ones
// before. A test then usually picks a site, logs in, opens a poll and taps rows. The helpers that
// act on a screen run the driver until it is idle before returning, so what is read next reflects
// finished work.
inline constexpr const char* PollMemberPassword = "poll-test-member";

// An empty screen to stand at the bottom of the navigator, so that a poll is opened on top of
// something.
class HomeStandIn : public LTViewController {};

// GoogleTest makes a new fixture object for each test, so every test starts its own forum, and a
// vote cast in one test does not count in another.
class PollScreenFixture : public ::testing::Test {
protected:
    // Which of the demo forum's sites to talk to, and the engine name and version the app is to
    // believe it runs.
    struct Site {
        std::string key; // "" for the root site
        std::string engine;
        std::string version;
    };

    void SetUp() override { setUpWith(UIDeviceProfile::phone()); }

    // Takes the device profile as a parameter so that a fixture built on this one can start on
    // another device. The order of the steps matters: the forum must be running before a site can
    // be chosen, and the global navigator must be set before it is fetched and given its mappings.
    void setUpWith(UIDeviceProfile profile) {
        testFolder.emplace("poll");
        DemoForum::Options options;
        options.memberPassword = PollMemberPassword;
        options.forumPassword = "poll-test-forum";
        ASSERT_TRUE(startDemoForum(forum, *testFolder, options));

        // The defaults are moved to the test's folder before the preferences are read, so that
        // they come from there.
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
        registerThreadScreens();
        registerPollScreens();
        // The URL mapping for the home screen names its class by string, so the class needs an
        // initializer registered under that name. Both arguments are ignored, as the screen has no
        // state.
        ClassRegistry::shared().registerInitializer("HomeStandIn", "initWithNavigatorURL:query:",
                                                    [](Value, Value) { return make<HomeStandIn>(); });
        const Ref<LTURLMap>& map = navigator->URLMap();
        map->fromToViewController("zd://threadTableView/(initWithThreadID:)", "ThreadTableViewController");
        map->fromToViewControllerTransition("zd://poll-7/(initWithThreadID:)", "PollTableViewController", 1);
        map->fromToViewController("zd://home", "HomeStandIn");
        open("zd://home");
    }

    void TearDown() override { endScreenTest(driver, forum.get(), {.navigator = &navigator, .folder = &testFolder}); }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    // An empty key means the forum's base address; a key "a" would give that address followed by
    // "/sites/a". Engine and version are set last, so the values given here are the ones that
    // stand.
    void useSite(const Site& site) {
        std::string address = forum->baseURL() + (site.key.empty() ? "" : "/sites/" + site.key);
        makeDemoForumCurrent(data(), address);
        data().setForumPlatform(site.engine);
        data().setForumVersion(site.version);
    }

    // Storing the value is not enough, because the data manager works from what it last read; it
    // is told to read again at once.
    void setPreference(std::string_view key, Value value) {
        defaults->setObject(std::move(value), key);
        data().readPreferences();
    }

    // Logs in on the current site as the demo member; appLoggedIn is what
    // the app believes afterwards.
    void logIn(bool appLoggedIn = true) {
        logInMember(demo_seed::MemberName, PollMemberPassword);
        // Only the app's record is cleared. No logout is sent, so the forum still treats the
        // session as the member's.
        if (!appLoggedIn) {
            data().setLoggedIn(false);
            data().setLoggedInUsername({});
        }
        driver->runUntilIdle();
    }

    Ref<UIViewController> open(const std::string& URL) {
        Ref<UIViewController> opened = navigator->openURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(false));
        driver->runUntilIdle();
        return opened;
    }

    // Opens the poll of the thread and waits for its reply.
    Ref<PollTableViewController> openPoll(int threadID) {
        // The cast gives null when the navigator opened nothing or another kind of screen, so
        // callers check the result before using it.
        auto screen = cast<PollTableViewController>(open("zd://poll-7/" + std::to_string(threadID)));
        if (screen) settle(*screen);
        return screen;
    }

    // Returns false if requests are still loading when the limit is reached. The second run lets
    // the work that follows a reply, such as rebuilding the table, finish.
    bool settle(PollTableViewController& screen) {
        bool done = driver->runUntil([&] { return !screen.requests()->isLoading(); }, 20);
        driver->runUntilIdle();
        return done;
    }

    Value lastRequest() const {
        auto requests = forum->requests();
        return requests.empty() ? Value() : requests.back();
    }
    size_t requestCount() const { return forum->requests().size(); }

    // Joins the alerts now showing as "title: message" lines; an empty string means none. Reading
    // does not close them, so an alert stays in the result of later calls until it is dismissed.
    std::string alerts() {
        driver->runUntilIdle();
        std::string messages;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            messages += alert->title() + ": " + alert->message() + "\n";
        return messages;
    }
    void dismissAlerts() {
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        driver->runUntilIdle();
    }

    // Gives an empty list when the screen has no sectioned source yet or fewer sections, so a poll
    // that did not load shows up as missing rows and not as a crash.
    static std::vector<Ref<Object>> section(const PollTableViewController& screen, size_t index) {
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen.dataSource());
        if (!source || source->items().size() <= index) return {};
        return source->items()[index];
    }
    static std::vector<Ref<PollOptionItem>> options(const PollTableViewController& screen) {
        std::vector<Ref<PollOptionItem>> found;
        for (const Ref<Object>& row : section(screen, 1))
            if (auto option = cast<PollOptionItem>(row)) found.push_back(option);
        return found;
    }
    static Ref<UIBarButtonItem> voteButton(PollTableViewController& screen) {
        return screen.navigationItem()->rightBarButtonItem();
    }

    // A tap on an option row as the table reports it, once the row is in view.
    void tapOption(PollTableViewController& screen, long row) {
        NSIndexPath path = NSIndexPath::indexPathForRow(row, 1);
        // UITableView returns no cell for a row out of view, so a row far down is scrolled in
        // before the tap.
        screen.tableView()->scrollToRowAtIndexPath(path, UITableViewScrollPositionNone, false);
        driver->runUntilIdle();
        screen.tableDelegate()->tableViewDidSelectRowAtIndexPath(*screen.tableView(), path);
        driver->runUntilIdle();
    }
    // Which option rows show a check mark, and which items are ticked.
    static std::string ticks(PollTableViewController& screen) {
        std::string shown;
        std::vector<Ref<PollOptionItem>> items = options(screen);
        for (size_t row = 0; row < items.size(); ++row) {
            Ref<UITableViewCell> cell = screen.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(long(row), 1));
            bool mark = cell && cell->accessoryType() == UITableViewCellAccessoryCheckmark;
            shown += mark ? (items[row]->selected() ? "x" : "!") : (items[row]->selected() ? "?" : ".");
        }
        return shown;
    }

    // Members are destroyed in reverse order, so whatever is still held at the end goes before the
    // folder its files are in.
    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
};

} // namespace zd::test
