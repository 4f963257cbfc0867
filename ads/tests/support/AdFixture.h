// A headless application whose ad server is the demo forum: a window with a
// plain root controller to present the ad screens from and a caches folder
// of the test's own (the ad script and pages are cached downloads). The web
// engine is served by the main loop's timers, so the clock runs as the
// system's; the web engine needs the private display the launcher gives.
#pragma once

#include "ads/AKBannerView.h"
#include "ads/AKObjectPrivate.h"
#include "ads/AKRequest.h"
#include "ads/AKSettings.h"
#include "ads/AKWebView.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zd::test {

// Records every banner event, and on which thread it arrived.
class RecordingBannerDelegate : public AKBannerViewDelegate {
public:
    void adViewDidReceiveAd(AKBannerView&) override { note("received"); }
    void adViewDidFailToReceiveAdWithError(AKBannerView&, const Error& error) override {
        note("failed");
        errors.push_back(error);
    }
    void adViewWillPresentScreen(AKBannerView&) override { note("willPresent"); }
    void adViewWillDismissScreen(AKBannerView&) override { note("willDismiss"); }
    void adViewDidDismissScreen(AKBannerView&) override { note("didDismiss"); }
    void adViewWillLeaveApplication(AKBannerView&) override { note("willLeave"); }

    void note(const std::string& event) {
        events.push_back(event);
        onMainThread = onMainThread && isMainThread();
    }
    std::vector<std::string> events;
    std::vector<Error> errors;
    bool onMainThread = true;
};

class AdFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        forum = new ProcessDemoForum("ads-forum");
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }

    virtual UITestDriver::Options driverOptions() { return {}; }

    void SetUp() override {
        caches = FileManager::uniqueTemporaryPath("ads-caches");
        setenv("ZENDREL_CACHES_DIR", caches.c_str(), 1);
        // The script's daily check is kept in the defaults, which other
        // test processes share: each test starts without one.
        UserDefaults::standard().removeObjectForKey("ak_stats_AKObjectPrivate");
        AKSettings::shared().scriptServerURL = forum->baseURL();
        AKSettings::shared().adServerURL = forum->baseURL();
        forum->clearAdServer();
        driver.emplace(driverOptions());
        driver->start(make<UIApplicationDelegate>());
        driver->application()->setExternalURLSchemes({"http", "https", "mailto", "tel"});
        window = make<UIWindow>(driver->application()->keyWindow() ? driver->application()->keyWindow()->bounds()
                                                                    : CGRectMake(0, 0, 320, 480));
        root = make<UIViewController>();
        window->addSubview(root->view());
        window->makeKeyAndVisible();
        driver->runUntilIdle();
    }

    void TearDown() override {
        banners.clear();
        root.reset();
        if (window) window->setHidden(true);
        window.reset();
        driver->runUntilIdle();
        driver.reset();
        AKSettings::shared().scriptServerURL.clear();
        AKSettings::shared().adServerURL.clear();
        unsetenv("ZENDREL_CACHES_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(caches, ignored);
    }

    // A banner on the root screen, with a delegate that records.
    Ref<AKBannerView> banner(const std::string& unit = "pub-test") {
        auto view = make<AKBannerView>(CGRectMake(0, 100, 320, 50));
        root->view()->addSubview(view);
        view->setAdUnitID(unit);
        view->setRootViewController(root);
        delegate = make<RecordingBannerDelegate>();
        view->setDelegate(delegate);
        banners.push_back(view);
        return view;
    }

    // A request whose extras choose the demo ad server's answer.
    static Ref<AKRequest> request(Dictionary extras = {}) {
        Ref<AKRequest> request = AKRequest::request();
        if (!extras.empty()) request->setAdditionalParameters(std::move(extras));
        return request;
    }

    // Serves the loop until the ad's load has come to an end.
    bool settled(AKBannerView& view) {
        return driver->runUntil([&] { return !view.privateObject()->isMakingRequest(); }, 60);
    }
    bool shown(AKBannerView& view) {
        bool done = driver->runUntil([&] { return view.privateObject()->state() == AKObjectPrivate::Shown; }, 60);
        if (!done) ADD_FAILURE() << "the ad did not show: " << describe(view);
        return done;
    }

    // The ad's state and what the ad server was asked, for failure messages.
    std::string describe(AKBannerView& view) {
        std::string text = "state " + std::to_string(view.privateObject()->state()) + ";";
        for (const auto& [name, count] : forum->adServerHits()) text += " " + name + "=" + std::to_string(count);
        for (const Error& error : delegate ? delegate->errors : std::vector<Error>{}) text += "; " + error.description();
        return text;
    }

    int hits(const std::string& name) const {
        auto all = forum->adServerHits();
        auto found = all.find(name);
        return found == all.end() ? 0 : found->second;
    }

    // The messages the page's receive function has been given, as JSON texts.
    std::string received(UIWebView& page) {
        return test::scriptAnswer(page, "(window.ADK_received||[]).join('\\n')");
    }

    static inline ProcessDemoForum* forum = nullptr;
    std::string caches;
    std::optional<UITestDriver> driver;
    Ref<UIWindow> window;
    Ref<UIViewController> root;
    Ref<RecordingBannerDelegate> delegate;
    std::vector<Ref<AKBannerView>> banners;
};

} // namespace zd::test
