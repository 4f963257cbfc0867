// Screens and a headless application for the navigator's tests.
//
// NavigatorTest launches an application through the UI test driver, gives
// it a fresh global navigator and maps these paths:
//
//   zd://screen/<name>    a new TestScreen at every open
//   zd://shared/<name>    one TestScreen per path, kept
//   zd://child/<name>     a new TestScreen under the parent zd://shared/parent
//   zd://modal/<name>     a TestScreen presented modally
//   zd://modalNav         a navigation controller presented modally
//   zd://curl/<name>      a new TestScreen that curls up in
//   zd://tabs             a tab bar of zd://screen/a, a path that does not parse, zd://screen/b
//   zd://popup            a TestPopup over the top screen
//   zd://model            a TestModelScreen
//   * (anything else)     a TestWebScreen holding its URL
#pragma once

#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTModelControllerInterface.h"
#include "lattice/navigator/LTNavigationController.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTPopupInterface.h"
#include "lattice/navigator/LTURLExports.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zd::test {

class TestScreen : public LTViewController {
public:
    explicit TestScreen(std::string name = {}) : name(std::move(name)) { setTitle(this->name); }

    bool persistView(Dictionary& state) override {
        if (!saves) return false;
        state.set("name", name);
        if (important) state.set(LTBaseNavigator::ImportantKey, true);
        if (hidesBarWhenPushed) state.set(LTBaseNavigator::HideNavigationBarKey, true);
        return true;
    }
    void restoreView(const Dictionary& state) override { restored = state; }
    void delayDidEnd() override { ++delayEnds; }
    void refresh() { ++refreshes; }

    std::string name;
    bool saves = true;
    bool important = false;
    bool hidesBarWhenPushed = false;
    Dictionary restored;
    int delayEnds = 0;
    int refreshes = 0;
    std::vector<std::string> keyboardCalls;

protected:
    void keyboardWillAppear(bool animated, CGRect bounds) override { note("willAppear", animated, bounds); }
    void keyboardDidAppear(bool animated, CGRect bounds) override { note("didAppear", animated, bounds); }
    void keyboardWillDisappear(bool animated, CGRect bounds) override { note("willDisappear", animated, bounds); }
    void keyboardDidDisappear(bool animated, CGRect bounds) override { note("didDisappear", animated, bounds); }

private:
    void note(const char* what, bool animated, CGRect bounds) {
        keyboardCalls.push_back(std::string(what) + (animated ? " animated " : " ") +
                                std::to_string(static_cast<int>(bounds.size.height)));
    }
};

class TestWebScreen : public TestScreen {
public:
    explicit TestWebScreen(std::string URL) : TestScreen("web"), URL(std::move(URL)) {}
    std::string URL;
};

class TestModelScreen : public TestScreen, public LTModelControllerInterface {
public:
    TestModelScreen() : TestScreen("model") {}
    void reload() override { ++reloads; }
    void loadModel() override { ++models; }
    int reloads = 0;
    int models = 0;
};

class TestPopup : public LTViewController, public LTPopupInterface {
public:
    bool canBeTopViewController() override { return false; }
    void showInView(const Ref<UIView>& view, bool) override { view->addSubview(this->view()); }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return allowsRotation; }
    bool allowsRotation = true;
};

class TestModalNavigation : public LTNavigationController {};

class TestTabs : public UITabBarController {
public:
    TestTabs() { lt::setTabURLs(*this, {"zd://screen/a", "zd://screen/%ZZ", "zd://screen/b"}); }
};

inline void registerTestScreens(LTURLMap& map) {
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("TestScreen", "initWithName:",
                                 [](std::string name) { return make<TestScreen>(std::move(name)); });
    registry.registerInitializer("TestWebScreen", "initWithNavigatorURL:query:",
                                 [](std::string URL, Value) { return make<TestWebScreen>(std::move(URL)); });
    registry.registerInitializer("TestModelScreen", "init", [] { return make<TestModelScreen>(); });
    registry.registerInitializer("TestPopup", "init", [] { return make<TestPopup>(); });
    registry.registerInitializer("TestModalNavigation", "init", [] {
        auto navigation = make<TestModalNavigation>();
        navigation->pushViewController(make<TestScreen>("in modal nav"), false);
        return navigation;
    });
    registry.registerInitializer("TestTabs", "init", [] { return make<TestTabs>(); });
    LTURLExports::shared().exportClass<TestScreen>("TestScreen").action("refresh", &TestScreen::refresh);

    map.fromToViewController("*", "TestWebScreen");
    map.fromToViewController("zd://screen/(initWithName:)", "TestScreen");
    map.fromToSharedViewController("zd://shared/(initWithName:)", "TestScreen");
    map.fromParentToViewControllerSelectorTransition("zd://child/(initWithName:)", "zd://shared/parent", "TestScreen",
                                                     "", 0);
    map.fromToModalViewController("zd://modal/(initWithName:)", "TestScreen");
    map.fromToModalViewControllerSelector("zd://modalNav", "TestModalNavigation", "init");
    map.fromToViewControllerTransition("zd://curl/(initWithName:)", "TestScreen", UIViewAnimationTransitionCurlUp);
    map.fromToViewControllerSelector("zd://tabs", "TestTabs", "init");
    map.fromToViewControllerSelector("zd://popup", "TestPopup", "init");
    map.fromToViewControllerSelector("zd://model", "TestModelScreen", "init");
}

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove(defaultsPath());
        driver.emplace();
        driver->start(make<UIApplicationDelegate>());
        launch();
    }

    void TearDown() override {
        quit();
        driver.reset();
        std::filesystem::remove(defaultsPath());
    }

    // The process ends and starts again: a new application and navigator,
    // reading the same defaults file from disk.
    void relaunch() {
        quit();
        driver.reset();
        driver.emplace();
        driver->start(make<UIApplicationDelegate>());
        launch();
    }

    // A fresh navigator over the running application, saving into a real
    // defaults file of its own.
    void launch() {
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        registerTestScreens(*navigator->URLMap());
        defaults = make<UserDefaults>(defaultsPath());
        navigator->setDefaults(defaults);
    }

    // The navigator goes as it goes when the process ends.
    void quit() {
        if (!navigator) return;
        navigator->removeAllViewControllers();
        if (Ref<UIWindow> window = navigator->window()) window->setHidden(true);
        navigator = nullptr;
        LTBaseNavigator::setGlobalNavigator(nullptr);
        driver->runUntilIdle();
    }

    Ref<UIViewController> open(const std::string& URL, bool animated = false) {
        Ref<UIViewController> opened =
            navigator->openURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(animated));
        driver->runUntilIdle();
        return opened;
    }

    std::string stack() const { return driver->viewControllerStackDescription(); }

    static std::string defaultsPath() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "navigator-tests";
        std::filesystem::create_directories(folder);
        return (folder / (std::string(info->test_suite_name()) + "." + info->name() + ".json")).string();
    }

    // The running application; one at a time.
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
    Ref<UserDefaults> defaults;
};

} // namespace zd::test
