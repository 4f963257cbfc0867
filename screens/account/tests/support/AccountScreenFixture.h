// What the account screens' tests share: a demo forum started in-process
// on files of a temporary folder (as the forum "current" in the data
// manager, its engine already reported), a headless application with the
// program's URL map and the account and home screens registered, and a
// plain first screen ("zd://start") for screens to be pushed over.
#pragma once

#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/controls/LTButton.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/account/AccountScreens.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zd::test {

inline constexpr const char* MemberPassword = "account-test-member";
inline constexpr std::int64_t DemoForumID = demo_seed::DirectoryForumID;

class StartScreen : public LTViewController {
public:
    StartScreen() { setTitle("Start"); }
};

class AccountScreenFixture : public ::testing::Test {
protected:
    // Before SetUp: how the forum runs.
    DemoForum::Options forumOptions;
    // The forum's own site ("") or a directory site's key, with the engine
    // that site reports.
    std::string siteKey;
    std::string siteEngine;

    void SetUp() override {
        testFolder.emplace("account");
        forumOptions.memberPassword = MemberPassword;
        ASSERT_TRUE(startDemoForum(forum, *testFolder, forumOptions));

        defaults = useFolderDefaults(*testFolder);
        DataManager& data = *DataManager::sharedDataManager();
        data.readPreferences();
        makeDemoForumCurrent(data, forumAddress());
        data.setForumPlatform(siteEngine.empty() ? forumOptions.engine : siteEngine);
        DefaultStyleSheet::install();

        driver.start(make<UIApplicationDelegate>());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        registerScreens();
        open("zd://start");
    }

    void TearDown() override { endScreenTest(driver, forum.get(), {.navigator = &navigator, .folder = &testFolder}); }

    std::string forumAddress() const { return forum->baseURL() + (siteKey.empty() ? "" : "/sites/" + siteKey); }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    Ref<UIViewController> open(const std::string& URL) {
        Ref<UIViewController> opened = navigator->openURLAction(LTURLAction::actionWithURLPath(URL));
        driver.runUntilIdle();
        return opened;
    }

    template <typename Screen> Ref<Screen> top() const {
        std::vector<Ref<UIViewController>> stack = driver.viewControllerStack();
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<Screen>(stack.back());
    }

    std::string stack() const { return driver.viewControllerStackDescription(); }

    // "title: message" of each alert on screen, one a line.
    static std::string alerts() {
        std::string text;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            text += alert->title() + ": " + alert->message() + "\n";
        return text;
    }

    bool press(const std::string& title) {
        driver.runUntilIdle();
        bool pressed = driver.pressAlertButton(title);
        driver.runUntilIdle();
        return pressed;
    }

    // Taps the style-drawn button with the title (a row's button, not a
    // caption that says the same).
    Ref<UIView> findButton(const std::string& title) const {
        auto buttons = driver.findViews([&](const UIView& view) {
            auto* button = dynamic_cast<const LTButton*>(&view);
            return button && button->accessibilityLabel() == title;
        });
        return buttons.empty() ? nullptr : buttons.front();
    }
    bool tapButton(const std::string& title) {
        Ref<UIView> button = findButton(title);
        bool tapped = button && driver.tap(button);
        driver.runUntilIdle();
        return tapped;
    }

    // Taps the navigation bar's button with the title (not the bar's title).
    bool tapBarButton(const std::string& title) {
        auto buttons = driver.findViews([&](const UIView& view) {
            return UITestDriver::className(view) == "BarButton" && view.visibleText() == title;
        });
        bool tapped = !buttons.empty() && driver.tap(buttons.front());
        driver.runUntilIdle();
        return tapped;
    }

    // Serves the loop until no request of the screens is left.
    void settle() { ASSERT_TRUE(driver.runUntilIdle()); }

    // Locks the keyring's login collection, with no one to answer the
    // unlock prompt: what it is asked to keep, it does not.
    static void lockKeyring() {
        ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                              "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                              "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
                  0);
    }

    // Names of the app-wide notifications posted while the test runs.
    void recordNotifications(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            observers.push_back(NotificationCenter::defaultCenter().observe(
                name, [this, name](const Notification&) { posted.push_back(name); }));
    }

    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    UITestDriver driver;
    Ref<LTBaseNavigator> navigator;
    std::vector<std::string> posted;
    std::vector<ObservationToken> observers;

private:
    void registerScreens() {
        registerAccountScreens();
        ClassRegistry::shared().registerInitializer("StartScreen", "init", [] { return make<StartScreen>(); });
        const Ref<LTURLMap>& map = navigator->URLMap();
        map->fromToSharedViewController("zd://start", "StartScreen");
        using Kind = URLMapRegistration::Kind;
        for (const URLMapRegistration& r : ZendrelApplication::urlMapRegistrations()) {
            if (!ClassRegistry::shared().hasClass(r.className)) continue;
            switch (r.kind) {
            case Kind::Shared: map->from(r.pattern, {}, r.className, r.selector); break;
            case Kind::Modal:
                map->fromParentToModalViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector,
                                                                       r.transition);
                break;
            case Kind::ViewController:
                map->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector,
                                                                  r.transition);
                break;
            }
        }
    }
};

} // namespace zd::test
