// How a screen test ends, one way for every fixture: the screens first
// (the loop served, alerts answered, the navigator's stack emptied and its
// window hidden, the global navigator and the content links' targets let
// go), then the driver, then what the fixture adds of its own, then the
// demo forum, the data manager and its cookies, and last what the test set
// for the whole program (the data manager's services, the style sheet, the
// device) and its folder: an order in which no request or screen outlives
// what it reports to. Any part a fixture lacks is skipped.
//
//   void TearDown() override {
//       test::endScreenTest(driver, forum.get(),
//                           {.navigator = &navigator, .folder = &testFolder,
//                            .extras = [] { UIImagePickerController::setPicturesDirectory(""); }});
//   }
#pragma once

#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/tests/support/TestFolder.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace zd::test {

struct ScreenTestParts {
    // The fixture's navigator, emptied and let go.
    Ref<LTBaseNavigator>* navigator = nullptr;
    // The test's folder, gone last.
    std::optional<TestFolder>* folder = nullptr;
    // The fixture's own steps, once the screens and the driver are gone and
    // while the forum and the data manager still run.
    std::function<void()> extras = {};
};

namespace ending {

// A driver however the fixture holds it: one held by value lives as long
// as the fixture; nullptr for none.
inline UITestDriver* running(UITestDriver& driver) { return &driver; }
inline UITestDriver* running(std::optional<UITestDriver>& driver) { return driver ? &*driver : nullptr; }
inline UITestDriver* running(std::unique_ptr<UITestDriver>& driver) { return driver.get(); }
inline UITestDriver* running(std::nullptr_t) { return nullptr; }
inline void end(UITestDriver&) {}
inline void end(std::optional<UITestDriver>& driver) { driver.reset(); }
inline void end(std::unique_ptr<UITestDriver>& driver) { driver.reset(); }
inline void end(std::nullptr_t) {}

struct NoForum {
    void stop() {}
};

inline void endScreens(UITestDriver* driver, Ref<LTBaseNavigator>* navigator) {
    if (driver) driver->runUntilIdle();
    for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
        alert->dismissWithClickedButtonIndex(0, false);
    if (navigator && *navigator) {
        (*navigator)->removeAllViewControllers();
        if (Ref<UIWindow> window = (*navigator)->window()) window->setHidden(true);
        *navigator = nullptr;
    }
    LTBaseNavigator::setGlobalNavigator(nullptr);
    LTClearContentLinkTargets();
    if (driver) driver->runUntilIdle();
}

inline void endState(const ScreenTestParts& parts) {
    endDataManager();
    HTTPCookieStorage::shared().removeAllCookies();
    DataManager::setServices(nullptr);
    LTStyleSheet::setGlobalStyleSheet(nullptr);
    UIDevice::setProfile(UIDeviceProfile::phone());
    if (parts.folder) parts.folder->reset();
}

} // namespace ending

// A screen test against the demo forum it started (a DemoForum; null when
// it never got that far).
template <typename Driver, typename Forum>
void endScreenTest(Driver&& driver, Forum* forum, const ScreenTestParts& parts = {}) {
    ending::endScreens(ending::running(driver), parts.navigator);
    ending::end(driver);
    if (parts.extras) parts.extras();
    if (forum) forum->stop();
    ending::endState(parts);
}

// A screen test without a forum of its own (a local site, a forum process
// the suite shares, or none).
template <typename Driver>
void endScreenTest(Driver&& driver, const ScreenTestParts& parts = {}) {
    endScreenTest(driver, static_cast<ending::NoForum*>(nullptr), parts);
}

} // namespace zd::test
