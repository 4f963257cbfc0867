// Clicks, in-ad messages and the ad screens, with a shown banner from the
// demo forum's ad server: what a link does before and after a touch, what
// may leave the application, the pings, the mail sheet, the in-ad browser,
// the full-screen web ad and interstitials.
#include "ads/tests/support/AdFixture.h"

#include "ads/AKBannerWebViewDelegate.h"
#include "ads/AKBrowserController.h"
#include "ads/AKClickTracker.h"
#include "ads/AKInterstitial.h"
#include "ads/AKMacros.h"
#include "ads/AKNetworkUtilities.h"
#include "ads/AKNotification.h"
#include "ads/AKOpener.h"
#include "ads/AKRequestError.h"
#include "ads/AKStatistics.h"
#include "ads/AKTiming.h"
#include "ads/AKWebAppViewController.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "platform/foundation/LoopClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIButton.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/tests/support/ScriptAnswer.h"

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zd::test {
namespace {

// A loopback port that takes connections and never answers.
class SilentServer {
public:
    // The zeroed address leaves the port at 0, so the system picks a free one and getsockname
    // reads it back. Nothing calls accept: the system completes up to a backlog's worth of
    // connections by itself, so a client connects, sends its request and then waits.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Keeps what a tracker reports, for a test to read later. A failure stays noted once it is set,
// while each redirect overwrites the URL, so finalURL ends as the last address reached.
class RecordingTracker : public AKClickTrackerDelegate {
public:
    void trackerDidFailWithError(AKClickTracker&, const std::optional<Error>&) override { failed = true; }
    void trackerDidRedirect(AKClickTracker&, const URL& url) override { finalURL = url.absoluteString(); }
    bool failed = false;
    std::string finalURL;
};

class AdClickTest : public AdFixture {
protected:
    // Loads an ad, with any extras for the ad server, and waits until it shows. The check is an
    // EXPECT because a function that returns a value cannot use ASSERT; after a failure the caller
    // still gets the banner and goes on.
    Ref<AKBannerView> shownBanner(Dictionary extras = {}) {
        Ref<AKBannerView> view = banner();
        view->loadRequest(request(std::move(extras)));
        EXPECT_TRUE(shown(*view));
        return view;
    }

    // The page navigates to the URL by itself, as an ad's script would.
    void navigate(UIWebView& page, const std::string& url) {
        // Writing the URL as JSON gives a quoted and escaped script string, so quotes or
        // backslashes in it cannot end the literal early. No touch is set here: whether the
        // navigation counts as a person's depends on what the test did before.
        test::scriptAnswer(page, "window.location.href = " + AKMacros::jsonify(Value(url)) + ";");
    }

    // Walks from the root's modal screen up through the ones presented over it and stops at the
    // first T. If none is a T, the walk ends at the topmost screen and the cast gives null, so
    // tests can poll this until a screen appears.
    template <typename T> Ref<T> presented() {
        Ref<UIViewController> shown = root->modalViewController();
        while (shown && !cast<T>(shown) && shown->modalViewController()) shown = shown->modalViewController();
        return cast<T>(shown);
    }

    // The page goes to the URL by its own script, and the ad's web view
    // delegate has decided on it.
    void navigateAndWait(UIWebView& page, const std::string& url) {
        int decided = 0;
        // The observer is in place before the page navigates, so a quick decision is not missed,
        // and it listens to this page only. It captures a local by reference, so the token must
        // not outlive this function.
        ObservationToken watch = NotificationCenter::defaultCenter().observe(
            AKWebViewDelegateDidReceiveWebAction, [&](const Notification&) { ++decided; }, page.self<UIWebView>());
        navigate(page, url);
        EXPECT_TRUE(driver->runUntil([&] { return decided > 0; }, 30)) << url;
        // The decision is posted before its effects need be over; this lets a screen that was
        // asked for finish appearing before the caller counts.
        driver->runUntilIdle();
    }

    // How many screens are presented one over the other from the root.
    int presentedCount() {
        int count = 0;
        for (Ref<UIViewController> shown = root->modalViewController(); shown; shown = shown->modalViewController())
            ++count;
        return count;
    }

    // Closes the ad screens and mail sheets presented from the root.
    void dismissPresented() {
        // Closes the topmost screen first, since closing a lower one would pull away what stands
        // on it. Eight tries bound the loop: a screen that is neither an ad screen nor a mail
        // sheet is left alone, and the final check then fails instead of the test hanging.
        for (int tries = 0; tries < 8 && root->modalViewController(); ++tries) {
            Ref<UIViewController> top = root->modalViewController();
            while (top->modalViewController()) top = top->modalViewController();
            if (auto screen = cast<AKViewController>(top)) screen->relinquishScreen();
            else if (auto sheet = cast<MFMailComposeViewController>(top)) sheet->cancel();
            driver->runUntilIdle();
        }
        EXPECT_FALSE(root->modalViewController());
    }

    // Taps the banner's link where the page lays it out.
    void tapAd(AKBannerView& view) {
        // The frame is taken in screen coordinates at the moment of the tap, so the point stays on
        // the ad wherever the banner lies. 25 points down is the middle of a 50-point banner.
        const CGRect frame = lt::screenFrame(*view.webView());
        driver->tapAt(CGPointMake(frame.origin.x + 100, frame.origin.y + 25));
    }
};

// Follows one banner through three stages: a script's link that stays in the banner, a touch
// judged by its time since the ad showed, and a real tap that opens the browser. The first two
// question the delegate directly, so that no page load blurs the answer.
TEST_F(AdClickTest, ALinkLoadsInTheBannerUntilAPersonTapsIt) {
    Ref<AKBannerView> view = shownBanner();
    Ref<AKObjectPrivate> ad = view->privateObject();
    auto bannerDelegate = cast<AKBannerWebViewDelegate>(view->webView()->delegate());
    ASSERT_TRUE(bannerDelegate);
    URLRequest link;
    link.url = *URL::parse(forum->baseURL() + "/adk/landing?from=script");

    // The page's own script, no touch: the banner loads it.
    EXPECT_FALSE(bannerDelegate->isClick(UIWebViewNavigationTypeLinkClicked));
    EXPECT_TRUE(bannerDelegate->webViewShouldStartLoadWithRequestNavigationType(*view->webView(), link,
                                                                                 UIWebViewNavigationTypeLinkClicked));
    EXPECT_FALSE(root->modalViewController());

    // A touch within 0.15 s of the ad showing is not yet a click: the next
    // ad is shown under a clock that moves only by hand.
    LoopClock::setManual(true);
    // The destructor sets the clock running again even when an ASSERT leaves the test early; a
    // clock left standing would stall the tests that follow.
    struct Restore {
        ~Restore() { LoopClock::setManual(false); }
    } restore;
    // The banner already shows its first ad, so the state alone could still be the old one's. Two
    // hits on the ad server together with Shown mean that the second ad is up.
    view->loadRequest(request());
    // The deadline is read from the steady clock, because LoopClock stands still unless the test
    // moves it and would never reach a limit of its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(hits("ad") == 2 && ad->state() == AKObjectPrivate::Shown) && std::chrono::steady_clock::now() < deadline) {
        driver->runUntil([&] { return hits("ad") == 2 && ad->state() == AKObjectPrivate::Shown; }, 0.02);
        // Loading may wait on timers of the loop's clock, so the clock is moved in steps of 0.01
        // s. The condition is tested again first: once the ad shows, the clock must stay put, or
        // part of the 0.15 s would be spent before the touch is tried.
        if (!(hits("ad") == 2 && ad->state() == AKObjectPrivate::Shown)) LoopClock::advance(0.01);
    }
    ASSERT_EQ(ad->state(), AKObjectPrivate::Shown) << describe(*view);
    view->webView()->setTouched(true);
    EXPECT_FALSE(bannerDelegate->isClick(UIWebViewNavigationTypeLinkClicked));
    // With no time passed since the ad showed the touch was refused; 0.16 s later the same touch
    // counts. Reload and back or forward stay refused even then, so the kind of navigation matters
    // as well as the touch.
    LoopClock::advance(0.16);
    EXPECT_TRUE(bannerDelegate->isClick(UIWebViewNavigationTypeLinkClicked));
    EXPECT_FALSE(bannerDelegate->isClick(UIWebViewNavigationTypeReload));
    EXPECT_FALSE(bannerDelegate->isClick(UIWebViewNavigationTypeBackForward));
    LoopClock::setManual(false);
    // Clears the touch set by hand, so that only the real tap below can open the browser.
    view->webView()->setTouched(false);

    // A real tap on the shown ad opens its landing page in the in-ad browser.
    driver->runFor(0.2);
    tapAd(*view);
    ASSERT_TRUE(driver->runUntil([&] { return presented<AKBrowserController>() != nullptr; }, 30));
    Ref<AKBrowserController> browser = presented<AKBrowserController>();
    EXPECT_TRUE(driver->runUntil([&] { return hits("landing") >= 1; }, 30));
    EXPECT_EQ(delegate->events.back(), "willPresent");
    EXPECT_TRUE(driver->application()->isStatusBarHidden());
    EXPECT_TRUE(driver->application()->isIdleTimerDisabled());
    EXPECT_FALSE(ad->hasReloadTimer()) << "a full-screen ad pauses the banners";
    EXPECT_EQ(view->webView()->request().url.absoluteString().find("/adk/landing"), std::string::npos)
        << "the banner itself never loads a click";
    ASSERT_TRUE(driver->runUntil([&] { return !browser->webView()->isLoading(); }, 30));

    // Its toolbar, in order, with their labels.
    std::vector<std::string> labels;
    // Flexible and fixed spaces sit among the toolbar's items; they are skipped so that the list
    // holds just the buttons.
    for (const Ref<UIBarButtonItem>& item : browser->toolbar()->items())
        if (!item->isSpace()) labels.push_back(item->accessibilityLabel());
    EXPECT_EQ(labels, (std::vector<std::string>{"Back", "Forward", "Reload", "Open in Browser", "Done"}));
    EXPECT_FALSE(browser->toolbar()->items()[0]->isEnabled()) << "nothing to go back to";

    driver->runFor(0.5);
    EXPECT_TRUE(driver->savePNG(test::picturePath("in-ad-browser.png")));

    browser->relinquishScreen();
    driver->runUntilIdle();
    EXPECT_FALSE(root->modalViewController());
    EXPECT_FALSE(driver->application()->isStatusBarHidden());
    EXPECT_FALSE(driver->application()->isIdleTimerDisabled());
    EXPECT_EQ(delegate->events[delegate->events.size() - 1], "willDismiss");
    // This reference keeps the browser alive after it has left the screen, and until it is dropped
    // the newest event is still willDismiss. The didDismiss event is seen only after the reset and
    // another run of the loop.
    browser.reset();
    driver->runUntilIdle();
    EXPECT_EQ(delegate->events.back(), "didDismiss");
}

// Only a finger that lands on the ad and lifts there without dragging is a
// tap: a touch still down, or a drag across the ad (scrolling the list it
// sits in), lets no script of the ad act as if clicked.
TEST_F(AdClickTest, OnlyATouchThatEndsAsATapOnTheAdIsATap) {
    Ref<AKBannerView> view = shownBanner();
    Ref<AKWebView> page = view->webView();
    const CGRect frame = lt::screenFrame(*page);
    const CGPoint middle = CGPointMake(frame.origin.x + 100, frame.origin.y + 25);
    UIApplication& application = *UIApplication::sharedApplication();

    // Each gesture is sent phase by phase, so the flag can be read between landing and lifting.
    // The cancel also ends this touch, leaving nothing down when the drag begins.
    application.handleTouch(UITouchPhaseBegan, middle);
    EXPECT_FALSE(page->touched()) << "a finger that has only landed";
    application.handleTouch(UITouchPhaseCancelled, middle);
    EXPECT_FALSE(page->touched()) << "a touch taken away";

    driver->drag(middle, CGPointMake(middle.x + 150, middle.y - 200));
    EXPECT_FALSE(page->touched()) << "a drag across the ad";

    application.handleTouch(UITouchPhaseBegan, middle);
    // The finger moves by 3 and 2 points, about 3.6 in all, and still counts as a tap, whereas the
    // drag above covers 250 points.
    application.handleTouch(UITouchPhaseMoved, CGPointMake(middle.x + 3, middle.y + 2));
    application.handleTouch(UITouchPhaseEnded, CGPointMake(middle.x + 3, middle.y + 2));
    EXPECT_TRUE(page->touched()) << "a finger that trembled within the tap's reach";
    // Cleared, because otherwise the last check would pass on the tap just made.
    page->setTouched(false);

    // Read as the finger lifts: a tap nobody uses lapses after a while,
    // which a loop run until idle on a busy machine may outlast.
    application.handleTouch(UITouchPhaseBegan, middle);
    application.handleTouch(UITouchPhaseEnded, middle);
    EXPECT_TRUE(page->touched()) << "a tap";
}

// With click tracking asked for, the tap opens the full-screen web ad and not the in-ad browser,
// and both tracking addresses are pinged. The counts are compared with exactly 1, so a repeated
// ping does not pass as a single one.
TEST_F(AdClickTest, AnAdWithClickTrackingOpensTheFullScreenWebAdAndPingsAtOpening) {
    Ref<AKBannerView> view = shownBanner({{"clicks", "1"}});
    driver->runFor(0.2);
    tapAd(*view);
    ASSERT_TRUE(driver->runUntil([&] { return presented<AKWebAppViewController>() != nullptr; }, 30));
    EXPECT_TRUE(driver->runUntil([&] { return hits("click:1") == 1 && hits("click:2") == 1; }, 30));
    Ref<AKWebAppViewController> screen = presented<AKWebAppViewController>();
    EXPECT_TRUE(screen->closeButton());
    EXPECT_EQ(screen->closeButton()->frame().size.width, 32);
}

TEST_F(AdClickTest, TheBuiltInMessagesAnswerThePage) {
    Ref<AKBannerView> view = shownBanner();
    Ref<AKWebView> page = view->webView();

    // canOpenURLs: the schemes the application hands out, and no others.
    navigate(*page, "akmsg://ad/canOpenURLs?urls=" + AKNetworkUtilities::encodeURL("https://shop.example/,foo://bar"));
    ASSERT_TRUE(driver->runUntil([&] { return received(*page).find("openableURLs") != std::string::npos; }, 30));
    std::optional<Dictionary> answer = AKMacros::readJson(received(*page));
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["info"], Value(Dictionary{{"https://shop.example/", true}, {"foo://bar", false}}));

    // Orientation codes as angles; other codes say nothing.
    const std::pair<int, const char*> angles[] = {{1, "0"}, {2, "180"}, {3, "90"}, {4, "-90"}};
    for (const auto& [code, angle] : angles) {
        AKWebViewDelegate::notifyWebViewOfOrientationChange(*page, code);
        EXPECT_EQ(test::scriptAnswer(*page, "String(window.orientation)"), angle) << code;
    }
    // Code 7 must change nothing, so the page still reports -90 from code 4, the last one in the
    // loop. Reordering the table would change the value expected here.
    AKWebViewDelegate::notifyWebViewOfOrientationChange(*page, 7);
    EXPECT_EQ(test::scriptAnswer(*page, "String(window.orientation)"), "-90");

    // "click" and "httpTrack" ping; "file" is never loaded.
    navigate(*page, "akmsg://ad/click?u=" + AKNetworkUtilities::encodeURL(forum->baseURL() + "/adk/click?n=m"));
    EXPECT_TRUE(driver->runUntil([&] { return hits("click:m") == 1; }, 30));
    URLRequest file;
    file.url = *URL::parse("file:///etc/passwd");
    // Put straight to the delegate: a false answer is the refusal itself, with no need to wait for
    // a load that must not happen.
    EXPECT_FALSE(page->delegate()->webViewShouldStartLoadWithRequestNavigationType(*page, file,
                                                                                   UIWebViewNavigationTypeOther));
}

// Goes through the two conditions for leaving in turn: first an allowed scheme without a touch,
// then with one, then a touch with a scheme that is not handed out.
TEST_F(AdClickTest, LeavingTheApplicationNeedsATouchAndOnlyAllowedSchemes) {
    Ref<AKBannerView> view = shownBanner();
    Ref<AKWebView> page = view->webView();
    auto& opened = driver->application()->openedURLs();

    navigate(*page, "akmsg://ad/open?a=call&u=" + AKNetworkUtilities::encodeURL("tel:+15550100"));
    navigate(*page, "akmsg://ad/vibrate");
    // There is no event to wait for when nothing is to happen, so the loop is given half a second
    // in which a wrong opening would show.
    driver->runFor(0.5);
    EXPECT_TRUE(opened.empty()) << "no touch, no call";

    page->setTouched(true);
    navigate(*page, "akmsg://ad/open?a=call&u=" + AKNetworkUtilities::encodeURL("tel:+15550100"));
    ASSERT_TRUE(driver->runUntil([&] { return !opened.empty(); }, 30));
    EXPECT_EQ(opened.back(), "tel:+15550100");
    EXPECT_EQ(delegate->events.back(), "willLeave");

    // The call used up the first touch. Without a new one this message would be refused for want
    // of a tap, and the check would say nothing about the scheme.
    page->setTouched(true);
    navigate(*page, "akmsg://ad/open?a=app&u=" + AKNetworkUtilities::encodeURL("market://details?id=x"));
    driver->runFor(0.5);
    EXPECT_EQ(opened.size(), 1u) << "a scheme the navigator does not hand out stays in";
}

// Plays the same few URLs first without a tap and then after exactly one, counting the screens
// presented and the URLs handed to the system. Both counts are needed, as an in-ad opening changes
// the first and another program the second.
TEST_F(AdClickTest, NothingOpensWithoutATapAndOneTapOpensOneThing) {
    Ref<AKBannerView> view = shownBanner();
    Ref<AKWebView> page = view->webView();
    auto& opened = driver->application()->openedURLs();
    const auto encoded = [](const std::string& url) { return AKNetworkUtilities::encodeURL(url); };
    // The targets inside akmsg messages are encoded because they travel as parameters. The mailto
    // and tel addresses further down are navigated to as they are, so they reach the delegate by
    // their own schemes.
    const std::string browser = "akmsg://ad/open?a=browser&u=" + encoded(forum->baseURL() + "/adk/landing");
    const std::string webAd = "akmsg://ad/open?a=webapp&u=" + encoded(forum->baseURL() + "/adk/ad?page=webad");
    const std::string pageAd = "akmsg://ad/open?a=webapp&html=" + encoded("<html><body>Fair</body></html>");
    const std::string call = "akmsg://ad/open?a=call&u=" + encoded("tel:+15550100");
    const std::string mail = "mailto:yard@example.org";
    const std::string phone = "tel:+15550101";

    // Script alone, with no tap: nothing opens, of any kind.
    for (const std::string& url : {browser, webAd, pageAd, call, mail, phone}) navigateAndWait(*page, url);
    EXPECT_EQ(presentedCount(), 0);
    EXPECT_TRUE(opened.empty());

    // One tap, then the script tries again and again: one opening.
    struct Round {
        const char* what;
        std::vector<std::string> urls;
        // How many screens may stand at the round's end, and how many URLs may have gone to the
        // system during it. For the other programs, four attempts after one tap give no screen and
        // one URL.
        int screens;
        size_t handedOut;
    };
    const Round rounds[] = {
        {"in-ad browsers", {browser, browser, webAd}, 1, 0},
        {"full-screen web ads", {webAd, webAd, pageAd, pageAd}, 1, 0},
        {"the mail sheet", {mail, mail}, 1, 0},
        {"other programs", {call, phone, call, phone}, 0, 1},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.what);
        // The list of opened URLs is never emptied, so each round measures its growth: if one URL
        // was there before, a round that hands out one more ends at 2 - 1 = 1.
        const size_t before = opened.size();
        page->setTouched(true);
        for (const std::string& url : round.urls) navigateAndWait(*page, url);
        // Handing a URL to the system can come later than the delegate's decision, so it is waited
        // for. Rounds that expect none skip the wait and only run the loop until idle.
        if (round.handedOut > 0) {
            ASSERT_TRUE(driver->runUntil([&] { return opened.size() - before >= round.handedOut; }, 30));
        }
        driver->runUntilIdle();
        EXPECT_EQ(presentedCount(), round.screens);
        EXPECT_EQ(opened.size() - before, round.handedOut);
        EXPECT_FALSE(page->touched()) << "the tap is used up";
        // The next round counts screens from the root again, so this round's screen must be gone
        // first.
        dismissPresented();
    }

    // A script's http navigation after a tap is the click; the next is not.
    page->setTouched(true);
    const std::string landing = forum->baseURL() + "/adk/landing?n=script";
    navigateAndWait(*page, landing);
    ASSERT_TRUE(driver->runUntil([&] { return presented<AKBrowserController>() != nullptr; }, 30));
    // The same address again, now without a tap: a second browser would raise the count to 2.
    navigateAndWait(*page, landing);
    EXPECT_EQ(presentedCount(), 1);
    dismissPresented();

    // A tap nobody used lapses (the question is put straight to the
    // delegate, under a clock moved by hand).
    URLRequest lateWebAd;
    lateWebAd.url = *URL::parse(webAd);
    {
        LoopClock::setManual(true);
        // Belongs to the inner block, so the clock runs again before the loop is run and the
        // screens are counted below.
        struct Restore {
            ~Restore() { LoopClock::setManual(false); }
        } restore;
        page->setTouched(true);
        // Half a second before the end of its lifetime the tap still stands; one second more puts
        // the clock half a second past the end, and it is gone. Taking both steps from TapLifetime
        // keeps the test right if that value changes.
        LoopClock::advance(AKWebView::TapLifetime - 0.5);
        EXPECT_TRUE(page->touched());
        LoopClock::advance(1);
        EXPECT_FALSE(page->touched());
        // The refusal alone does not show that nothing was opened, so the presented screens are
        // counted as well once the loop has run.
        EXPECT_FALSE(page->delegate()->webViewShouldStartLoadWithRequestNavigationType(*page, lateWebAd,
                                                                                       UIWebViewNavigationTypeOther));
    }
    driver->runUntilIdle();
    EXPECT_EQ(presentedCount(), 0);
}

// The server answers this ping with a redirect to a store address. The tracker must report that
// address and finish without a failure, and nothing may be opened: a ping only follows, it does
// not leave the application.
TEST_F(AdClickTest, PingsFollowHttpAndStopAtAnotherScheme) {
    auto tracker = make<AKClickTracker>();
    auto watcher = make<RecordingTracker>();
    tracker->setDelegate(watcher);
    tracker->trackURL(URL::parse(forum->baseURL() + "/adk/store?n=7"));
    // This is asked of the class and not of one tracker, so it must be true while the ping runs
    // and false again once it has ended; leaving the application waits on it.
    EXPECT_TRUE(AKClickTracker::activeTrackings());
    ASSERT_TRUE(driver->runUntil([&] { return tracker->hasTracked(); }, 30));
    EXPECT_FALSE(watcher->failed) << "a redirect to a store is the ping's end";
    EXPECT_EQ(watcher->finalURL, "market://details?id=org.example.timber");
    EXPECT_FALSE(AKClickTracker::activeTrackings());
    EXPECT_TRUE(driver->application()->openedURLs().empty());
}

// The silent server keeps a ping running for the whole test, so the opener can go ahead only by
// running out of waits, not because the ping ended.
TEST_F(AdClickTest, LeavingWaitsThreeTimesForARunningPing) {
    SilentServer silent;
    auto tracker = make<AKClickTracker>();
    tracker->trackURL(URL::parse(silent.url("/never")));
    auto opener = make<AKOpener>();
    LoopClock::setManual(true);
    struct Restore {
        ~Restore() { LoopClock::setManual(false); }
    } restore;
    opener->openApp(URL::parse("https://shop.example/"));
    auto& opened = driver->application()->openedURLs();
    // Checks at 0, 0.31 and 0.62 s on the manual clock that nothing has opened. The third advance,
    // to 0.93 s, ends the last wait, and the URL goes out in the loop runs that follow.
    for (int wait = 0; wait < 3; ++wait) {
        driver->runUntilIdle();
        EXPECT_TRUE(opened.empty()) << wait;
        LoopClock::advance(0.31);
    }
    driver->runUntilIdle();
    driver->runUntilIdle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://shop.example/");
    // The count is kept by the class, so it must be back at 0, or the next opening would begin
    // with some of its waits already spent.
    EXPECT_EQ(AKOpener::openAppRetryCount(), 0);
    // No answer will ever end this ping, so the tracker is reset by hand.
    tracker->reset();
}

// Calls the opener directly, so no tap is needed here: the tap is the web view delegate's concern.
// The link shows the rules of reading: cc is split at its comma, and %20 becomes a space.
TEST_F(AdClickTest, AMailLinkFillsTheMailSheet) {
    auto opener = make<AKOpener>();
    opener->setViewController(root);
    opener->openEmailComposer(URL::parse("mailto:yard@example.org?cc=a@example.org,b@example.org&subject=Oak%20order&body=Two%20planks"));
    driver->runUntilIdle();
    auto sheet = cast<MFMailComposeViewController>(root->modalViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->toRecipients(), std::vector<std::string>{"yard@example.org"});
    EXPECT_EQ(sheet->ccRecipients(), (std::vector<std::string>{"a@example.org", "b@example.org"}));
    EXPECT_EQ(sheet->subject(), "Oak order");
    EXPECT_EQ(sheet->messageBody(), "Two planks");
    sheet->cancel();
    driver->runUntilIdle();
    EXPECT_FALSE(root->modalViewController()) << "the person decides; cancel closes it";

    // A second link with no query: the empty cc list and subject show that nothing is carried over
    // from the first letter.
    opener->openEmailComposer(URL::parse("mailto:yard@example.org"));
    driver->runUntilIdle();
    sheet = cast<MFMailComposeViewController>(root->modalViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->toRecipients(), std::vector<std::string>{"yard@example.org"});
    EXPECT_TRUE(sheet->ccRecipients().empty());
    EXPECT_EQ(sheet->subject(), "");
}

TEST_F(AdClickTest, AWebAdFromPageTextHearsOnShowOnceAndClosesWithItsButton) {
    Ref<AKBannerView> view = shownBanner();
    // The page records just the names of the messages it gets. Its script starts a new list at
    // every load, so after the reload the list holds only what was sent since, which is what lets
    // the test see that onshow does not come twice.
    const std::string html = "<html><head><script>window.ADK_received=[];function ADK_ReceiveMessage(n,i){"
                             "window.ADK_received.push(n);}</script></head><body style='background:#c0392b'>"
                             "<h1>Fair</h1></body></html>";
    view->webView()->setTouched(true); // the person's tap on the ad
    navigate(*view->webView(), "akmsg://ad/open?a=webapp&o=l&html=" + AKNetworkUtilities::encodeURL(html));
    ASSERT_TRUE(driver->runUntil([&] { return presented<AKWebAppViewController>() != nullptr; }, 30));
    Ref<AKWebAppViewController> screen = presented<AKWebAppViewController>();
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait)) << "landscape only";
    ASSERT_TRUE(driver->runUntil([&] { return screen->webViewDelegate()->calledOnShow(); }, 30));
    EXPECT_FALSE(screen->loadingSpinner()) << "dropped at the first page";
    screen->webView()->reload();
    // Right after the call the reload may not have begun, and isLoading could still be false. Half
    // a second lets it start before the test waits for its end; the 0.3 s afterwards leaves time
    // for a late message.
    driver->runFor(0.5);
    ASSERT_TRUE(driver->runUntil([&] { return !screen->webView()->isLoading(); }, 30));
    driver->runFor(0.3);
    EXPECT_EQ(received(*screen->webView()).find("onshow"), std::string::npos) << "not again after a reload";

    EXPECT_TRUE(driver->savePNG(test::picturePath("full-screen-web-ad.png")));
    Ref<CGContext> picture = driver->renderScreen();
    ASSERT_TRUE(picture);

    // Closes the screen through the button a person would use, and not by a call, so the button's
    // own wiring is tested too.
    EXPECT_TRUE(driver->tap(screen->closeButton()));
    driver->runUntilIdle();
    EXPECT_FALSE(root->modalViewController());
}

TEST_F(AdClickTest, ScreensNeedAControllerAndKeepAHiddenStatusBarHidden) {
    auto browser = make<AKBrowserController>();
    browser->presentFromViewController(nullptr);
    driver->runUntilIdle();
    EXPECT_FALSE(root->modalViewController()) << "no controller, nothing shown";

    driver->application()->setStatusBarHidden(true);
    // The page comes from a server that never answers, so the browser is still without a first
    // page when the application goes to the background and returns.
    SilentServer silent;
    browser->load(URL::parse(silent.url("/slow")));
    browser->presentFromViewController(root);
    driver->runUntilIdle();
    EXPECT_EQ(root->modalViewController(), browser);
    // The person went to another program and comes back to a page that never
    // loaded: the browser closes.
    driver->enterBackground();
    driver->enterForeground();
    EXPECT_TRUE(driver->runUntil([&] { return !root->modalViewController(); }, 30));
    EXPECT_TRUE(driver->application()->isStatusBarHidden()) << "hidden before, hidden after";
}

// While the launch screen stands, the root's view is out of the window. The test follows it out
// and back, and checks that the status bar and the window's subviews end as they began.
TEST_F(AdClickTest, ALaunchInterstitialThatIsNotReadyInTimeGivesTheWindowBack) {
    AKStatistics::sharedStatistics().resetAppOpenInterstitialTimeOut();
    driver->application()->setStatusBarHidden(false);
    // One second keeps the test short; the 60 s allowed below is only a limit for a slow machine.
    // The guard removes the setting again so that other tests get the usual time-out.
    UserDefaults::standard().setDouble(1, "applicationTimeout");
    struct Restore {
        ~Restore() { UserDefaults::standard().removeObjectForKey("applicationTimeout"); }
    } restore;
    Ref<AKInterstitial> interstitial = AKInterstitial::create();
    // The script never answers: only the launch screen's time-out ends it.
    interstitial->loadAndDisplayRequest(request({{"refuse", "silent"}}), window, UIImage::imageNamed("nothing"));
    EXPECT_NE(root->view()->superview(), window) << "the launch image stands in the window's place";
    EXPECT_TRUE(driver->application()->isStatusBarHidden());
    ASSERT_TRUE(driver->runUntil([&] { return root->view()->superview() == window; }, 60));
    EXPECT_EQ(AKStatistics::sharedStatistics().store().numberForKey("aoi_timedout").integerValue(), 1);
    EXPECT_FALSE(driver->application()->isStatusBarHidden()) << "as it was before";
    EXPECT_EQ(window->subviews().size(), 1u) << "the launch screen is gone";
    EXPECT_FALSE(interstitial->isReady());
    EXPECT_FALSE(root->modalViewController());
}

// Takes interstitials through each way they can go: presented before being ready, a time-out of
// zero, a server with no ad, and at last a ready one. The first object serves the first three, so
// each step also shows that the one before left it usable.
TEST_F(AdClickTest, InterstitialsShowOnlyWhenReadyAndGiveTheWindowBack) {
    Ref<AKInterstitial> interstitial = AKInterstitial::create();
    interstitial->presentFromRootViewController(root);
    EXPECT_FALSE(root->modalViewController()) << "not ready";

    UserDefaults::standard().setDouble(0, "applicationTimeout");
    interstitial->loadAndDisplayRequest(request(), window, nullptr);
    driver->runFor(0.3);
    EXPECT_EQ(interstitial->privateObject()->state(), AKObjectPrivate::Idle) << "zero time-out: nothing loaded";
    // A new web engine takes longer than the usual 5 s to start here.
    UserDefaults::standard().setDouble(60, "applicationTimeout");

    // No fill: the launch screen goes and the flag waits for the next request.
    interstitial->loadAndDisplayRequest(request({{"page", "empty"}}), window, UIImage::imageNamed("nothing"));
    EXPECT_NE(root->view()->superview(), window) << "the launch image stands in the window's place";
    // The window also comes back on a time-out, so the returning view does not tell which of the
    // two happened. The no-fill count does, and the failure text adds the time-out count and the
    // state to tell them apart.
    ASSERT_TRUE(driver->runUntil([&] { return root->view()->superview() == window; }, 60));
    EXPECT_EQ(AKStatistics::sharedStatistics().store().numberForKey("aoi_nofill").integerValue(), 1)
        << "timed out: " << AKStatistics::sharedStatistics().store().numberForKey("aoi_timedout").integerValue() << "; "
        << interstitial->privateObject()->state();

    // A ready interstitial shows full screen with the ad's page.
    Ref<AKInterstitial> ready = AKInterstitial::create();
    // Loaded without a launch screen, so nothing shows by itself: the test waits for readiness and
    // then presents it.
    ready->loadRequest(request({{"page", "webad"}}));
    ASSERT_TRUE(driver->runUntil([&] { return ready->isReady(); }, 60));
    ready->presentFromRootViewController(root);
    ASSERT_TRUE(driver->runUntil([&] { return presented<AKWebAppViewController>() != nullptr; }, 30));
    EXPECT_EQ(forum->adServerRequests().back()["format"].stringValue(), "interstitial_mb");
    UserDefaults::standard().removeObjectForKey("applicationTimeout");
}

} // namespace
} // namespace zd::test
