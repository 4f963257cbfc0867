// A headless application for the web screens' tests: the demo forum's
// plain pages, a fresh navigator whose "*" makes the in-app browser, and
// helpers to wait for a page and click its links by element id.
#pragma once

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/navigator/LTWindowAdditions.h"
#include "lattice/navigator/tests/support/OpenURL.h"
#include "lattice/web/LTWebController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <optional>
#include <string>
#include <vector>

namespace zd::test {

class WebScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        forum = new test::ProcessDemoForum("web-forum");
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }

    virtual UITestDriver::Options driverOptions() { return {}; }
    // Registers more screens and paths; the map has "*" and "zd://home".
    virtual void registerScreens(LTURLMap&) {}

    void SetUp() override {
        driver.emplace(driverOptions());
        driver->start(make<UIApplicationDelegate>());
        driver->application()->setExternalURLSchemes({"http", "https", "mailto", "tel"});
        ClassRegistry& registry = ClassRegistry::shared();
        registry.registerInitializer("LTWebController", "initWithNavigatorURL:query:",
                                     [](std::string URL, Value query) {
                                         return LTWebController::makeForNavigatorURL(URL, query);
                                     });
        registry.registerInitializer("Home", "init", [] { return make<LTViewController>(); });
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        navigator->URLMap()->fromToViewController("*", "LTWebController");
        navigator->URLMap()->fromToSharedViewController("zd://home", "Home");
        registerScreens(*navigator->URLMap());
        open("zd://home");
    }

    void TearDown() override {
        navigator->removeAllViewControllers();
        if (Ref<UIWindow> window = navigator->window()) window->setHidden(true);
        navigator = nullptr;
        LTBaseNavigator::setGlobalNavigator(nullptr);
        driver->runUntilIdle();
        driver.reset();
    }

    Ref<UIViewController> open(const std::string& URL, std::optional<Dictionary> query = std::nullopt) {
        return openURL(*navigator, *driver, URL, std::move(query));
    }

    static std::string page(const char* name) { return forum->baseURL() + "/pages/" + name + ".html"; }

    Ref<LTWebController> openPage(const char* name) {
        auto web = std::dynamic_pointer_cast<LTWebController>(open(page(name)));
        EXPECT_TRUE(web);
        if (web) {
            EXPECT_TRUE(loaded(*web));
        }
        return web;
    }

    // Waits until no load is pending and the bar shows the reload button.
    bool loaded(LTWebController& web) {
        return driver->runUntil(
            [&] {
                return !web.webView()->isLoading() &&
                       lt::itemWithTag(*web.toolbar(), LTWebController::ReloadTag) == web.refreshButton() &&
                       web.title() != LTLocalizedString("Loading...") && !web.title().empty();
            },
            20);
    }

    // Serves the loop until the page has answered everything the screen
    // asked of it so far (its title): the page answers in order.
    void answered(LTWebController& web) { test::scriptAnswer(*web.webView(), "0"); }

    // Taps the element where the page lays it out, as the person would.
    void tap(LTWebController& web, const char* id) {
        const std::string centre = test::scriptAnswer(*web.webView(),
            std::string("(function(){var r=document.getElementById('") + id +
            "').getBoundingClientRect();return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
        double x = 0, y = 0;
        if (std::sscanf(centre.c_str(), "%lf %lf", &x, &y) != 2) {
            ADD_FAILURE() << "no element " << id << ": " << centre;
            return;
        }
        driver->tapAt(web.webView()->convertPointToView(CGPointMake(x, y), nullptr));
    }

    // Clicks the element by the page's own script, as no person did.
    void click(LTWebController& web, const char* id) {
        test::scriptAnswer(*web.webView(), std::string("document.getElementById('") + id + "').click()");
    }

    std::vector<std::string> sheetButtons() {
        std::vector<std::string> titles;
        auto sheets = UIActionSheet::visibleActionSheets();
        if (sheets.empty()) return titles;
        for (long i = 0; i < sheets.back()->numberOfButtons(); ++i) titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }

    static inline test::ProcessDemoForum* forum = nullptr;
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
};

} // namespace zd::test
