// A banner's load against the demo forum's ad server: the script, the ad
// URL, the page and its headers, the pings, the refresh timer, and every way
// a load can fail.
#include "ads/tests/support/AdFixture.h"

#include "ads/AKMacros.h"
#include "ads/AKNetworkUtilities.h"
#include "ads/AKRequestError.h"
#include "ads/AKStatisticsCore.h"
#include "platform/foundation/LoopClock.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/tests/support/ScriptAnswer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zd::test {
namespace {

class AdLoadingTest : public AdFixture {
protected:
    // A banner showing a first ad, whose refresh interval of 30 seconds a
    // later failure must keep to.
    Ref<AKBannerView> bannerShowingAnAd() {
        forum->clearAdServer();
        Ref<AKBannerView> view = banner();
        view->loadRequest(request({{"refresh", "30"}}));
        EXPECT_TRUE(shown(*view));
        delegate->events.clear();
        return view;
    }

    // The load ended with one error of that code, and the banner is not stuck.
    void expectFailedAndRearmed(AKObjectPrivate& ad, int code) {
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0].domain(), kAKErrorDomain);
        EXPECT_EQ(delegate->errors[0].code(), code);
        EXPECT_EQ(delegate->events, std::vector<std::string>{"failed"});
        EXPECT_TRUE(ad.hasReloadTimer()) << "the banner is never stuck";
        EXPECT_EQ(ad.reloadSeconds(), 30);
    }
};

TEST_F(AdLoadingTest, ALoadRunsTheScriptShowsThePageAndPingsTheTrackingURLs) {
    Ref<AKBannerView> view = banner();
    view->loadRequest(request());
    view->loadRequest(request()); // ignored: the first is in progress
    ASSERT_TRUE(shown(*view));
    Ref<AKObjectPrivate> ad = view->privateObject();

    EXPECT_EQ(hits("script"), 1);
    EXPECT_EQ(hits("ad"), 1) << "the second load was ignored";
    EXPECT_EQ(delegate->events, std::vector<std::string>{"received"});
    EXPECT_FALSE(view->webView()->isHidden());
    EXPECT_FALSE(ad->buildAdWebView()) << "the hidden script page is let go";
    EXPECT_NE(test::scriptAnswer(*view->webView(), "document.body.innerText").find(
                  "Harbourlight Timber Yard"),
              std::string::npos);

    // "u1 junk u2": two URLs, two pings.
    ASSERT_EQ(ad->pendingTrackingURLs().size(), 2u);
    EXPECT_EQ(ad->pendingTrackingURLs()[0].absoluteString(), forum->baseURL() + "/adk/track?n=1");
    EXPECT_EQ(ad->pendingTrackingURLs()[1].absoluteString(), forum->baseURL() + "/adk/track?n=2");
    EXPECT_TRUE(driver->runUntil([&] { return hits("track:1") == 1 && hits("track:2") == 1; }, 30));
    EXPECT_TRUE(driver->runUntil([&] { return ad->trackerCount() == 0; }, 30)) << "finished pings are dropped";

    // The script's page was given the parameters with the slot and the frame.
    const std::vector<Dictionary> asked = forum->adServerRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["slot"].stringValue(), "pub-test");
    EXPECT_EQ(asked[0]["w"].stringValue(), "320");
    EXPECT_EQ(asked[0]["h"].stringValue(), "50");
}

TEST_F(AdLoadingTest, APublisherIdThatClosesTheScriptElementReachesTheScriptWhole) {
    // Each would end the element early, or hide its end in a comment so
    // that the build function is never called.
    for (const std::string hostile : {"pub</script><script>ADK_send('unableToServe','x=1')</script>",
                                      "pub<!--<script", "pub<!--<SCRIPT>", "pub<!--<sCrIpT </SCRIPT x"}) {
        SCOPED_TRACE(hostile);
        forum->clearAdServer();
        Ref<AKBannerView> view = banner(hostile);
        view->loadRequest(request());
        ASSERT_TRUE(shown(*view));
        ASSERT_EQ(forum->adServerRequests().size(), 1u);
        EXPECT_EQ(forum->adServerRequests()[0]["slot"].stringValue(), hostile);
    }
    EXPECT_EQ(AKMacros::scriptSafe("{\"a\":\"<!--<script></script>\"}"),
              "{\"a\":\"\\u003C!--\\u003Cscript>\\u003C/script>\"}");
}

TEST_F(AdLoadingTest, LoadsAreRefusedInTheBackgroundAndWithoutAController) {
    Ref<AKBannerView> view = banner();
    driver->enterBackground();
    view->loadRequest(request());
    driver->runFor(0.2);
    EXPECT_EQ(view->privateObject()->state(), AKObjectPrivate::Idle);
    EXPECT_TRUE(delegate->events.empty()) << "a refused start reports nothing";
    driver->enterForeground();

    view->setRootViewController(nullptr);
    view->loadRequest(request());
    EXPECT_EQ(view->privateObject()->state(), AKObjectPrivate::Idle);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code(), AKRequestError::InvalidRequest);
    EXPECT_EQ(hits("script"), 0);
}

TEST_F(AdLoadingTest, TheScriptIsAskedForAgainOnlyOnceADayHasPassed) {
    Ref<AKBannerView> first = banner();
    first->loadRequest(request());
    ASSERT_TRUE(shown(*first));
    ASSERT_EQ(hits("script"), 1);

    // Another banner (as after a new launch) within the day: the stored copy.
    Ref<AKBannerView> second = banner();
    second->loadRequest(request());
    ASSERT_TRUE(shown(*second));
    EXPECT_EQ(hits("script") + hits("script:304"), 1);

    // A day later: a conditional request, answered 304, and the date moves on.
    {
        AKStatisticsCore store("AKObjectPrivate");
        store.setDate(Value(Date{1000}), "expireDate");
        store.synchronize();
    }
    Ref<AKBannerView> third = banner();
    third->loadRequest(request());
    ASSERT_TRUE(shown(*third));
    EXPECT_EQ(hits("script"), 1);
    EXPECT_EQ(hits("script:304"), 1);
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    AKStatisticsCore store("AKObjectPrivate");
    EXPECT_NEAR(store.dateForKey("expireDate").date().seconds, now + 86400, 120);
}

TEST_F(AdLoadingTest, TheAdServerSetsTheRefreshAndTheForegroundRestartsIt) {
    Ref<AKBannerView> view = banner();
    Ref<AKObjectPrivate> ad = view->privateObject();
    view->loadRequest(request({{"refresh", "30"}}));
    ASSERT_TRUE(shown(*view));
    EXPECT_TRUE(ad->hasReloadTimer());
    EXPECT_EQ(ad->reloadSeconds(), 30);

    // "0" stops the timer but keeps the interval for the return to the foreground.
    view->loadRequest(request({{"refresh", "0"}}));
    ASSERT_TRUE(driver->runUntil([&] { return hits("ad") == 2; }, 30));
    ASSERT_TRUE(shown(*view));
    EXPECT_FALSE(ad->hasReloadTimer());
    driver->enterBackground();
    EXPECT_FALSE(ad->hasReloadTimer());
    driver->enterForeground();
    EXPECT_TRUE(ad->hasReloadTimer());
    EXPECT_EQ(ad->reloadSeconds(), 30);

    // No header after "30": 30 again.
    view->loadRequest(request());
    ASSERT_TRUE(driver->runUntil([&] { return hits("ad") == 3; }, 30));
    ASSERT_TRUE(shown(*view));
    EXPECT_TRUE(ad->hasReloadTimer());
    EXPECT_EQ(ad->reloadSeconds(), 30);

    // The timer loads the same request again.
    view->loadRequest(request({{"refresh", "1"}}));
    ASSERT_TRUE(driver->runUntil([&] { return hits("ad") == 4; }, 30));
    EXPECT_TRUE(driver->runUntil([&] { return hits("ad") == 5; }, 30)) << describe(*view);
    EXPECT_EQ(forum->adServerRequests().back()["refresh"].stringValue(), "1");
    EXPECT_FALSE(view->hasAutoRefreshed()) << "nothing sets the flag";
}

// A refresh too long for the clock ("1e10" seconds and more, "inf") is
// still a positive number: its timer must wait for ever, never fire at once
// and reload the ad in a loop, nor when the foreground arms it again.
TEST_F(AdLoadingTest, ARefreshBeyondTheClocksReachNeverReloads) {
    for (const char* rate : {"1e10", "1e300", "inf", "Infinity"}) {
        SCOPED_TRACE(rate);
        forum->clearAdServer();
        Ref<AKBannerView> view = banner();
        Ref<AKObjectPrivate> ad = view->privateObject();
        view->loadRequest(request({{"refresh", rate}}));
        ASSERT_TRUE(shown(*view));
        driver->runUntilIdle();
        EXPECT_EQ(ad->reloadSeconds(), std::strtod(rate, nullptr));
        EXPECT_TRUE(ad->hasReloadTimer());
        EXPECT_FALSE(ad->isMakingRequest()) << "reloading at once";

        driver->enterBackground();
        driver->enterForeground();
        EXPECT_TRUE(ad->hasReloadTimer());
        // A day on the loop's clock passes, with no reload either.
        LoopClock::setManual(true);
        LoopClock::advance(86400);
        driver->runUntilIdle();
        LoopClock::setManual(false);
        EXPECT_FALSE(ad->isMakingRequest());
        EXPECT_EQ(hits("ad"), 1) << describe(*view);
        ad->cancelPendingActions();
        view->removeFromSuperview();
        banners.clear();
    }
}

TEST_F(AdLoadingTest, EveryFailureEndsTheLoadWithItsErrorAndRefreshesLater) {
    struct Case {
        const char* what;
        Dictionary extras;
        int code;
        AKObjectPrivate::State state;
    };
    const Case cases[] = {
        {"script: invalidRequest", {{"refuse", "invalidRequest"}}, AKRequestError::InvalidRequest, AKObjectPrivate::Failed},
        {"script: unableToServe", {{"refuse", "unableToServe"}}, AKRequestError::InvalidRequest, AKObjectPrivate::Failed},
        {"script: errors", {{"refuse", "errors"}}, AKRequestError::InvalidRequest, AKObjectPrivate::Failed},
        {"script: no url", {{"refuse", "nourl"}}, AKRequestError::InvalidRequest, AKObjectPrivate::Failed},
        {"page: 400", {{"status", "400"}}, AKRequestError::InvalidRequest, AKObjectPrivate::Failed},
        {"page: 500", {{"status", "500"}}, AKRequestError::ServerError, AKObjectPrivate::Failed},
        {"page: empty", {{"page", "empty"}}, AKRequestError::NoFill, AKObjectPrivate::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<AKBannerView> view = bannerShowingAnAd();
        Ref<AKObjectPrivate> ad = view->privateObject();

        view->loadRequest(request(c.extras));
        ASSERT_TRUE(settled(*view));
        EXPECT_EQ(ad->state(), c.state);
        expectFailedAndRearmed(*ad, c.code);
        ad->cancelPendingActions();
        view->removeFromSuperview();
        banners.clear();
    }

    // The timer does start the next load after a failure.
    Ref<AKBannerView> view = banner();
    view->loadRequest(request({{"status", "500"}, {"refresh", "1"}}));
    ASSERT_TRUE(settled(*view));
    EXPECT_TRUE(driver->runUntil([&] { return hits("ad") >= 2; }, 30)) << describe(*view);
}

// A loopback address nobody listens on (the engine refuses the lowest ports
// outright; a refused connection needs an ordinary one).
std::string deadAddress() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/gone";
}

// Once the script's page is up, the clock is moved past the time the script
// has to answer, rather than waited out (on a slow machine the time may
// already have passed by itself).
void passTheScriptsTime(UITestDriver& driver, AKObjectPrivate& ad) {
    ASSERT_TRUE(driver.runUntil([&] { return ad.buildAdWebView() || !ad.isMakingRequest(); }, 60))
        << "the script's page was never made";
    if (!ad.isMakingRequest()) return;
    LoopClock::setManual(true);
    LoopClock::advance(AKObjectPrivate::ScriptAnswerSeconds + 1);
    driver.runUntil([&] { return !ad.isMakingRequest(); }, 30);
    LoopClock::setManual(false);
}

TEST_F(AdLoadingTest, AScriptThatGivesNoAnswerOrAPageThatFailsEndsTheLoadAndRefreshesLater) {
    struct Case {
        const char* what;
        Dictionary extras;
        int code;
        bool silent;
    };
    const Case cases[] = {
        {"script: says nothing", {{"refuse", "silent"}}, AKRequestError::Timeout, true},
        {"script: throws", {{"refuse", "throw"}}, AKRequestError::Timeout, true},
        {"script page: fails", {{"refuse", "leave"}, {"to", deadAddress()}}, AKRequestError::NetworkError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<AKBannerView> view = bannerShowingAnAd();
        Ref<AKObjectPrivate> ad = view->privateObject();

        view->loadRequest(request(c.extras));
        if (c.silent) passTheScriptsTime(*driver, *ad);
        ASSERT_TRUE(settled(*view)) << describe(*view);
        EXPECT_EQ(ad->state(), AKObjectPrivate::Failed);
        EXPECT_FALSE(ad->buildAdWebView()) << "the script's page is let go";
        expectFailedAndRearmed(*ad, c.code);

        // The next load is not refused as one still being made.
        view->loadRequest(request());
        ASSERT_TRUE(driver->runUntil([&] { return hits("ad") == 2; }, 60)) << describe(*view);
        ASSERT_TRUE(shown(*view));
        ad->cancelPendingActions();
        view->removeFromSuperview();
        banners.clear();
    }
}

TEST_F(AdLoadingTest, AScriptWithoutItsBuildFunctionEndsTheLoad) {
    TestHTTPServer scripts;
    scripts.route("/adk/adk-core-v40.js", [](const RecordedRequest&) {
        return Reply::text("var ADK_somethingElse = function () {};", "text/javascript");
    });
    AKSettings::shared().scriptServerURL = "http://127.0.0.1:" + std::to_string(scripts.port());
    Ref<AKBannerView> view = banner();
    Ref<AKObjectPrivate> ad = view->privateObject();
    view->loadRequest(request());
    passTheScriptsTime(*driver, *ad);
    ASSERT_TRUE(settled(*view)) << describe(*view);
    EXPECT_EQ(ad->state(), AKObjectPrivate::Failed);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code(), AKRequestError::Timeout);
    EXPECT_EQ(hits("ad"), 0);

    // A later load goes ahead (and fails the same way).
    view->loadRequest(request());
    EXPECT_TRUE(ad->isMakingRequest()) << "refused as still being made";
    passTheScriptsTime(*driver, *ad);
    EXPECT_EQ(delegate->errors.size(), 2u);
}

TEST_F(AdLoadingTest, WithoutTheScriptNorACopyTheLoadFailsAsANetworkError) {
    AKSettings::shared().scriptServerURL = "http://127.0.0.1:9"; // discard: nothing listens
    Ref<AKBannerView> view = banner();
    view->loadRequest(request());
    ASSERT_TRUE(settled(*view));
    EXPECT_EQ(view->privateObject()->state(), AKObjectPrivate::ScriptFailed);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code(), AKRequestError::NetworkError);
}

TEST_F(AdLoadingTest, ARedirectedPageKeepsTheHeadersOfBothAnswers) {
    Ref<AKBannerView> view = banner();
    view->loadRequest(request({{"redirect", "1"}, {"orientation", "landscape"}, {"timeout", "7.5"}}));
    ASSERT_TRUE(shown(*view));
    Ref<AKObjectPrivate> ad = view->privateObject();
    ASSERT_EQ(ad->pendingTrackingURLs().size(), 3u);
    EXPECT_EQ(ad->pendingTrackingURLs()[0].absoluteString(), forum->baseURL() + "/adk/track?n=redirect");
    EXPECT_EQ(ad->supportedOrientations(), 3);
    EXPECT_EQ(UserDefaults::standard().objectForKey("applicationTimeout").doubleValue(), 7.5);
    EXPECT_EQ(ad->adHTMLBaseURL().absoluteString().find("redirect"), std::string::npos);
    UserDefaults::standard().removeObjectForKey("applicationTimeout");
}

// A page may send its tracking addresses in several fields of the header:
// every address of each counts, whole and in order.
TEST(AdTrackingHeader, EveryFieldGivesItsOwnAddresses) {
    HTTPHeaders headers;
    headers.add("X-Adk-Tracking-Urls", "http://a.example/t?n=1");
    headers.add("x-adk-tracking-urls", "http://b.example/t?n=2 junk  http://c.example/t?n=3");
    headers.add("X-Adk-Click-Tracking-Urls", "http://d.example/c");
    headers.add("X-Adk-Tracking-Urls", "");
    headers.add("X-Adk-Tracking-Urls", "http://e.example/t,x");
    std::vector<std::string> found;
    for (const URL& url : AKNetworkUtilities::urlsInHeader(headers, "X-Adk-Tracking-Urls"))
        found.push_back(url.absoluteString());
    EXPECT_EQ(found, (std::vector<std::string>{"http://a.example/t?n=1", "http://b.example/t?n=2",
                                               "http://c.example/t?n=3", "http://e.example/t,x"}));
}

} // namespace
} // namespace zd::test
