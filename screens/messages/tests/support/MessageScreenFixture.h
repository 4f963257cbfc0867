// What the message screens' tests share: the demo forum started in-process
// with the engine of the test's choosing, a data manager on files of a
// temporary folder with the forum current and the app style sheet, a
// headless phone application, and a navigator that opens the message
// screens, the thread screen and stand-ins for the photo viewer and the
// home screen by their paths.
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
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/common/tests/support/StyleServices.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/messages/MessageScreens.h"
#include "screens/thread/ThreadScreens.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zd::test {

inline constexpr const char* MemberPassword = "messages-test-member";
// Seeded for these lists: 16 messages in the inbox and 11 conversations,
// the newest of them unread.
inline constexpr const char* LongListMember = "fennimore";
// 15 messages in the inbox.
inline constexpr const char* FifteenMember = "quill";
// One message in the inbox.
inline constexpr const char* OneMessageMember = "reeve";

// Keeps the query it was opened with.
class MessagesStandIn : public LTViewController {
public:
    MessagesStandIn(std::string name, Value query) : name(std::move(name)), query(std::move(query)) { setTitle(this->name); }
    std::string name;
    Value query;
};

// The style sheet, and the page views the screens report.
class RecordingServices : public StyleServices {
public:
    void startTracker(const std::string&, double) override {}
    void setCustomVariable(int, const std::string&, const std::string&) override {}
    void trackPageview(const std::string& page) override { pages.push_back(page); }
    std::vector<std::string> pages;
};

class MessageScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {}

    // Starts everything against a demo forum on that engine and version.
    void start(const std::string& engine, const std::string& version = "1.7.0", bool messagesOff = false) {
        testFolder.emplace("messages");
        DemoForum::Options options;
        options.memberPassword = MemberPassword;
        options.engine = engine;
        options.addonVersion = version;
        options.privateMessagesOff = messagesOff;
        ASSERT_TRUE(startDemoForum(forum, *testFolder, options));
        started = true;

        defaults = useFolderDefaults(*testFolder);
        services = std::make_shared<RecordingServices>();
        DataManager::setServices(services);
        data().readPreferences();
        DefaultStyleSheet::install();
        makeDemoForumCurrent(data(), forum->baseURL());
        data().setForumPlatform(engine);
        data().setForumVersion(version);
        data().setExitURL("zd://home");

        driver.emplace();
        driver->start(make<UIApplicationDelegate>());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        registerForumScreens();
        registerThreadScreens();
        registerMessageScreens();
        ClassRegistry& registry = ClassRegistry::shared();
        registry.registerInitializer("PhotoViewController", "initWithNavigatorURL:query:", [](std::string, Value query) {
            return make<MessagesStandIn>("photos", std::move(query));
        });
        registry.registerInitializer("HomeStandIn", "initWithNavigatorURL:query:",
                                     [](std::string, Value query) { return make<MessagesStandIn>("home", std::move(query)); });
        const Ref<LTURLMap>& map = navigator->URLMap();
        map->fromToViewController("zd://PMs", "PMTableViewController");
        map->fromToViewController("zd://PMs/(initWithPMID:)", "PMDetailTableViewController");
        map->fromToViewController("zd://conversations", "ConversationViewController");
        map->fromToViewController("zd://threadTableView/(initWithThreadID:)", "ThreadTableViewController");
        map->fromToViewController("zd://photoView", "PhotoViewController");
        map->fromToViewController("zd://home", "HomeStandIn");
        open("zd://home");
    }

    void TearDown() override {
        if (!started) return;
        endScreenTest(driver, forum.get(), {.navigator = &navigator, .folder = &testFolder});
        started = false;
    }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    void setPreference(std::string_view key, Value value) {
        defaults->setObject(std::move(value), key);
        data().readPreferences();
    }

    // Logs in as the member, as the forum tab bar does.
    void logIn(const std::string& member) {
        logInMember(member, MemberPassword);
        driver->runUntilIdle();
    }

    Ref<UIViewController> open(const std::string& URL) {
        Ref<UIViewController> opened = navigator->openURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(false));
        driver->runUntilIdle();
        return opened;
    }

    // Opens the screen and waits until its requests have come back.
    template <typename Screen> Ref<Screen> openAndSettle(const std::string& URL) {
        auto screen = cast<Screen>(open(URL));
        if (screen) settle(*screen);
        return screen;
    }

    template <typename Screen> bool settle(Screen& screen) {
        bool done = driver->runUntil([&] { return !screen.requests()->isLoading(); }, 20);
        driver->runUntilIdle();
        return done;
    }

    // The add-on requests the forum received, oldest first.
    std::vector<Value> requestsFor(const std::string& command) const {
        std::vector<Value> found;
        for (const Value& request : forum->requests())
            if (request["cmd"].stringValue() == command) found.push_back(request);
        return found;
    }

    std::string alertMessages() {
        driver->runUntilIdle();
        std::string messages;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            messages += alert->title() + ": " + alert->message() + "\n";
        return messages;
    }

    // The rows of a screen's single section.
    static std::vector<Ref<Object>> rows(LTTableViewController& screen) {
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen.dataSource());
        if (!source || source->items().empty()) return {};
        return source->items().front();
    }

    template <typename T> static std::vector<Ref<T>> rowsOf(LTTableViewController& screen) {
        std::vector<Ref<T>> found;
        for (const Ref<Object>& row : rows(screen))
            if (auto typed = cast<T>(row)) found.push_back(typed);
        return found;
    }

    static Ref<ButtonTableItem> pagingRow(LTTableViewController& screen) {
        auto found = rowsOf<ButtonTableItem>(screen);
        return found.empty() ? nullptr : found.back();
    }

    // Swipes the row and presses its "Delete" button.
    bool swipeDelete(LTTableViewController& screen, long row) {
        Ref<UITableViewCell> cell = screen.tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        if (!cell) return false;
        CGPoint centre = driver->screenCenter(*cell);
        driver->drag(CGPointMake(centre.x + 80, centre.y), CGPointMake(centre.x - 80, centre.y));
        driver->runUntilIdle();
        return driver->tap("Delete");
    }

    // Writes the screen to $TMPDIR/screens-messages/<name> and returns the
    // drawing for pixel probes.
    Ref<CGContext> screenshot(const std::string& name) {
        driver->runUntilIdle();
        driver->savePNG(test::picturePath(name));
        return driver->renderScreen();
    }

    bool started = false;
    std::shared_ptr<RecordingServices> services;
    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
};

} // namespace zd::test
