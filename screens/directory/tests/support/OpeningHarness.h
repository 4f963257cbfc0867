// A headless application for the screens that open forums: a demo forum
// and its central service, a data manager over a forum store in a
// temporary folder, and a fresh navigator whose URL map is the program's
// own, with the screens' classes registered by the caller.
#pragma once

#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigationController.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/navigator/tests/support/OpenURL.h"
#include "lattice/style/LTStyleSheet.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/account/AccountScreens.h"
#include "screens/directory/DirectoryScreens.h"
#include "screens/forum/ForumScreens.h"
#include "screens/home/HomeScreens.h"
#include "screens/messages/MessageScreens.h"
#include "screens/news/NewsScreens.h"
#include "screens/photos/PhotoScreens.h"
#include "screens/profile/ProfileScreens.h"
#include "screens/search/SearchScreens.h"
#include "screens/settings/SettingsScreens.h"
#include "screens/subscriptions/SubscriptionScreens.h"
#include "screens/thread/ThreadScreens.h"
#include "screens/web/WebScreens.h"
#include "lattice/network/LTURLCache.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zd::test {

// The first screen, as the home screen is in the program: like the
// directory's screens, it shows the stack's bar only while it shows, so a
// forum opened from it brings its own bars.
class HomeStandIn : public LTViewController {
public:
    HomeStandIn() { setTitle("Home"); }
    void viewWillAppear(bool animated) override {
        LTViewController::viewWillAppear(animated);
        if (Ref<UINavigationController> navigation = navigationController())
            navigation->setNavigationBarHidden(false, animated);
    }
    // Hides the bar again on the way out, the reverse of viewWillAppear(). A screen that is on no
    // navigation stack has no bar to switch, hence the null check in both methods.
    void viewWillDisappear(bool animated) override {
        LTViewController::viewWillDisappear(animated);
        if (Ref<UINavigationController> navigation = navigationController())
            navigation->setNavigationBarHidden(true, animated);
    }
};

// One demo forum serves the whole suite, while every test gets its own folder, defaults, driver
// and navigator from SetUp(). The helpers below dereference the navigator, the driver or the
// defaults, so a derived fixture may call them only after this SetUp() has run.
class OpeningHarness : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        forum = new ProcessDemoForum("opening-forum");
        // start() gives back a value that tests true when starting failed, so the assertion passes
        // on an empty or false result.
        ASSERT_FALSE(forum->start(0));
    }
    // Runs after the last test of the suite. Deleting a null pointer does nothing, so no check is
    // needed.
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }

    // Registers the classes the test opens; called before the URL map is made.
    virtual void registerScreens() {}
    // SetUp() asks for these before the driver exists, so an override can rely on the folder and
    // the defaults but not on the driver, the navigator or the home screen.
    virtual UITestDriver::Options driverOptions() { return {}; }

    void SetUp() override {
        testFolder.emplace("opening");
        defaults = useFolderDefaults(*testFolder);
        // The result is dropped: the call is made for its effect, after the defaults have been
        // pointed at the test's folder.
        DataManager::sharedDataManager();
        DefaultStyleSheet::install();
        ZDFormDataRequest::setCentralServiceBaseURL(forum->centralURL());
        // The forum outlives the single test, so a failure that an earlier test asked of it would
        // otherwise still be in force here.
        forum->setFailure({});

        driver.emplace(driverOptions());
        driver->start(make<UIApplicationDelegate>());
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        // The cache is shared by the whole process. Emptying it keeps an answer stored by one test
        // from serving the next.
        LTURLCache::sharedCache()->removeAll(false);
        ClassRegistry::shared().registerInitializer("HomeViewController", "init",
                                                    [] { return make<HomeStandIn>(); });
        registerScreens();
        // A new global navigator for every test starts with an empty URL map, which is why the
        // addresses are mapped again below.
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        navigator->setDefaults(defaults);
        mapProgramURLs(*navigator->URLMap());
        // The cast gives null when the address opened nothing or a screen of another class, and
        // the assertion then stops the test before its body runs.
        home = std::dynamic_pointer_cast<HomeStandIn>(open("zd://home"));
        ASSERT_TRUE(home);
    }

    void TearDown() override {
        // The fixture's own reference goes first, so it does not keep the home screen alive while
        // the navigator is taken down.
        home = nullptr;
        endScreenTest(driver, {.navigator = &navigator,
                               .folder = &testFolder,
                               .extras = [] { ZDFormDataRequest::setCentralServiceBaseURL({}); }});
    }

    // The program's URL map, as start-up registers it: every folder's
    // addresses, whether the test registered that folder's screens or
    // stand-ins under their class names.
    static void mapProgramURLs(LTURLMap& map) {
        using Table = std::span<const URLMapRegistration>;
        const std::initializer_list<Table> tables = {
            AccountScreenAddresses, DirectoryScreenAddresses,   ForumScreenAddresses,        HomeScreenAddresses,
            MessageScreenAddresses, NewsScreenAddresses,        PhotoScreenAddresses,        ProfileScreenAddresses,
            SearchScreenAddresses,  SettingsScreenAddresses,    SubscriptionScreenAddresses, ThreadScreenAddresses,
            WebScreenAddresses};
        // The addresses pass through the application's own registration list, and the loop after
        // this one maps that list rather than the tables.
        for (Table table : tables)
            for (const URLMapRegistration& address : table) ZendrelApplication::addURLMapRegistration(address);
        for (const URLMapRegistration& r : ZendrelApplication::urlMapRegistrations()) {
            // A shared address is mapped without a transition. The other two kinds pass an empty
            // parent and carry the transition from their registration.
            switch (r.kind) {
            case URLMapRegistration::Kind::Shared: map.from(r.pattern, {}, r.className, r.selector); break;
            case URLMapRegistration::Kind::Modal:
                map.fromParentToModalViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector,
                                                                      r.transition);
                break;
            case URLMapRegistration::Kind::ViewController:
                map.fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector,
                                                                 r.transition);
                break;
            }
        }
    }

    Ref<UIViewController> open(const std::string& URL, std::optional<Dictionary> query = std::nullopt) {
        return openURL(*navigator, *driver, URL, std::move(query));
    }

    bool runUntil(const std::function<bool()>& condition, double seconds = 10) {
        return driver->runUntil(condition, seconds);
    }

    // Writing to the defaults is half the work: the data manager is then told to read its
    // preferences again, so that the new value reaches it during the test.
    void setPreference(const char* key, const Value& value) {
        defaults->setObject(value, key);
        DataManager::sharedDataManager()->readPreferences();
    }

    static inline ProcessDemoForum* forum = nullptr;
    // Optional, because the folder and the driver are made in SetUp() in a set order and handed to
    // endScreenTest() for the end of the test.
    std::optional<TestFolder> testFolder;
    Ref<UserDefaults> defaults;
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
    Ref<HomeStandIn> home;
};

} // namespace zd::test
