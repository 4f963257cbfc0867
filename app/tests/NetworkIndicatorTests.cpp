// The status bar's network indicator as the program wires it: the HTTP
// client's share through setUpHTTPClient, as main.cpp sets it up, beside
// the add-on's requests and the loader queue's loads, in a headless
// application against the demo forum. Whatever each kind of work does (a
// reply, a failure, a cancel, an owner that lets go mid-flight), once the
// work is over the indicator is off and the main loop comes to rest.
#include "app/HTTPClientSetUp.h"
#include "app/tests/support/ProgramScreensFixture.h"
#include "core/addon/ZDFormDataRequest.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "net/NKHTTPRequest.h"
#include "net/NKHTTPRequestDelegate.h"
#include "net/detail/RequestGlobals.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LoopClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace zd {
namespace {

namespace seed = demo_seed;
using test::RecordedRequest;
using test::Reply;
using test::TestHTTPServer;

class EndRecorder : public NKHTTPRequestDelegate {
public:
    void requestFinished(NKHTTPRequest&) override { end(); }
    void requestFailed(NKHTTPRequest&) override { end(); }
    bool ended = false;
    // Whether the indicator showed when the delegate heard.
    bool shownWhenHeard = false;

private:
    void end() {
        ended = true;
        shownWhenHeard = UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
    }
};

class NetworkIndicatorTest : public test::ProgramScreensFixture {
public:
    void SetUp() override {
        server.route("/quick", [](const RecordedRequest&) { return Reply::text("quick"); });
        server.route("/missing", [](const RecordedRequest&) {
            Reply reply = Reply::text("gone");
            reply.status = 404;
            return reply;
        });
        server.route("/slow", [](const RecordedRequest&) {
            Reply reply = Reply::text("slow");
            reply.headerDelay = 0.3;
            return reply;
        });
        // Never answered: the work stays in flight until it is ended.
        server.route("/silent", [](const RecordedRequest&) {
            Reply reply;
            reply.silent = true;
            return reply;
        });
        ASSERT_NO_FATAL_FAILURE(startForum("network-indicator", {}));
        setUpHTTPClient(Bundle::main());
        startProgram();
    }

    void TearDown() override {
        // The client's share ends before its handler goes, so that nothing
        // of it is left to the next test.
        if (driver) driver->runUntil([&] { return !indicatorShown(); });
        stop();
        NKHTTPRequest::setNetworkActivityIndicatorHandler(nullptr);
    }

    bool indicatorShown() const { return driver->application()->isNetworkActivityIndicatorVisible(); }

    // Serves the loop until the condition holds, noting whether the
    // indicator showed on the way.
    bool runUntil(const std::function<bool()>& condition) {
        return driver->runUntil([&] {
            shown = shown || indicatorShown();
            return condition();
        });
    }

    // Until the work in flight shows the indicator.
    bool runUntilShown() {
        const bool now = driver->runUntil([&] { return indicatorShown(); });
        shown = shown || now;
        return now;
    }

    std::string url(const std::string& path) const { return server.url(path); }

    TestHTTPServer server;
    // The indicator showed since the case began.
    bool shown = false;
};

// A wheel turning where nobody sees it (under a hidden or transparent
// view) still redraws its window a dozen times a second in a real window.
bool seen(const UIView& view) {
    if (view.isHidden() || view.alpha() <= 0) return false;
    const Ref<UIView> superview = view.superview();
    return !superview || seen(*superview);
}

void addUnseenWheels(const UIView& view, int& count) {
    auto* wheel = dynamic_cast<const UIActivityIndicatorView*>(&view);
    if (wheel && wheel->isAnimating() && !seen(view)) ++count;
    for (const Ref<UIView>& subview : view.subviews()) addUnseenWheels(*subview, count);
}

int unseenTurningWheels() {
    int count = 0;
    for (const Ref<UIWindow>& window : UIWindow::allWindows()) addUnseenWheels(*window, count);
    return count;
}

Ref<NKHTTPRequest> clientRequest(const std::string& address, const Ref<EndRecorder>& delegate) {
    Ref<NKHTTPRequest> request = NKHTTPRequest::requestWithURL(URL::parse(address).value());
    request->setDelegate(delegate);
    return request;
}

Ref<ZDFormDataRequest> addonRequest(const std::string& address, const Ref<EndRecorder>& delegate) {
    Ref<ZDFormDataRequest> request = ZDFormDataRequest::requestWithURL(URL::parse(address).value());
    request->setPostValue("get_new_updates", "cmd");
    request->setDelegate(delegate);
    return request;
}

} // namespace

TEST_F(NetworkIndicatorTest, AForumOpenedLeavesTheIndicatorOffAndTheLoopAtRestOnceItsLoadsEnd) {
    const std::string forumTabs = "zd://forumTabBar/" + std::to_string(seed::DirectoryForumID);
    navigator->openURLAction(LTURLAction::actionWithURLPath(forumTabs)->applyAnimated(false));
    EXPECT_TRUE(driver->runUntil([&] { return indicatorShown(); })) << "the forum's loads show the indicator";
    ASSERT_TRUE(driver->runUntilIdle()) << "the loop did not come to rest";
    EXPECT_FALSE(indicatorShown());
    EXPECT_FALSE(NKHTTPRequest::isNetworkInUse());
    EXPECT_EQ(LTNetworkRequestCount(), 0);
    // Nor does a wheel nobody sees keep the window drawing.
    EXPECT_EQ(unseenTurningWheels(), 0);
}

// Each kind of work ended each way it can end: the indicator shows while it
// runs and goes once it is over, and the loop rests.
TEST_F(NetworkIndicatorTest, EveryKindOfWorkEndsItsShareHoweverItEnds) {
    struct Case {
        const char* name;
        // Starts the work; answers when it is over.
        std::function<std::function<bool()>(NetworkIndicatorTest&)> start;
    };
    const Case cases[] = {
        {"the client: a reply",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             auto delegate = make<EndRecorder>();
             clientRequest(t.url("/quick"), delegate)->startAsynchronous();
             return [delegate] { return delegate->ended; };
         }},
        {"the client: a request run on a thread that ends",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<NKHTTPRequest> request = clientRequest(t.url("/quick"), make<EndRecorder>());
             std::thread([request] { request->startSynchronous(); }).join();
             return [] { return true; };
         }},
        {"the client: a second request within the first's hide delay",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             auto first = make<EndRecorder>(), second = make<EndRecorder>();
             clientRequest(t.url("/quick"), first)->startAsynchronous();
             EXPECT_TRUE(t.driver->runUntil([&] { return first->ended; }));
             clientRequest(t.url("/quick"), second)->startAsynchronous();
             return [second] { return second->ended; };
         }},
        {"the client: a refused connection",
         [](NetworkIndicatorTest&) -> std::function<bool()> {
             auto delegate = make<EndRecorder>();
             clientRequest("http://127.0.0.1:1/", delegate)->startAsynchronous();
             return [delegate] { return delegate->ended; };
         }},
        {"the client: cancelled mid-flight",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<NKHTTPRequest> request = clientRequest(t.url("/silent"), make<EndRecorder>());
             request->startAsynchronous();
             EXPECT_TRUE(t.runUntilShown());
             request->cancel();
             return [request] { return request->isFinished(); };
         }},
        {"the client: started by hand and let go mid-flight",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<NKHTTPRequest> request = clientRequest(t.url("/silent"), make<EndRecorder>());
             Weak<NKHTTPRequest> weak = request;
             request->start();
             request.reset();
             return [weak] { return weak.expired(); };
         }},
        {"the add-on: a reply",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             auto delegate = make<EndRecorder>();
             addonRequest(ZDFormDataRequest::forumEndpointURL(t.forum->baseURL()), delegate)->startAsynchronous();
             return [delegate] { return delegate->ended; };
         }},
        {"the add-on: a refused connection",
         [](NetworkIndicatorTest&) -> std::function<bool()> {
             auto delegate = make<EndRecorder>();
             addonRequest("http://127.0.0.1:1/zendrel/request.php", delegate)->startAsynchronous();
             return [delegate] { return delegate->ended; };
         }},
        {"the add-on: cancelled mid-flight",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<ZDFormDataRequest> request = addonRequest(t.url("/silent"), make<EndRecorder>());
             request->startAsynchronous();
             EXPECT_TRUE(t.runUntilShown());
             request->cancel();
             return [request] { return request->isFinished(); };
         }},
        {"the add-on: let go by its owner mid-flight",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<ZDFormDataRequest> request = addonRequest(t.url("/slow"), make<EndRecorder>());
             Weak<ZDFormDataRequest> weak = request;
             request->startAsynchronous();
             request.reset();
             return [weak] { return weak.expired(); };
         }},
        {"the loader: a reply",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<LTURLRequest> request = LTURLRequest::requestWithURL(t.url("/quick"));
             request->setCachePolicy(LTURLRequestCachePolicyNetwork);
             request->send();
             return [request] { return !request->isLoading(); };
         }},
        {"the loader: a failure",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<LTURLRequest> request = LTURLRequest::requestWithURL(t.url("/missing"));
             request->setCachePolicy(LTURLRequestCachePolicyNetwork);
             request->send();
             return [request] { return !request->isLoading(); };
         }},
        {"the loader: cancelled mid-flight",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<LTURLRequest> request = LTURLRequest::requestWithURL(t.url("/silent"));
             request->setCachePolicy(LTURLRequestCachePolicyNetwork);
             request->send();
             EXPECT_TRUE(t.runUntilShown());
             request->cancel();
             return [request] { return !request->isLoading(); };
         }},
        {"the loader: its queue let go mid-flight",
         [](NetworkIndicatorTest& t) -> std::function<bool()> {
             Ref<LTURLRequestQueue> queue = make<LTURLRequestQueue>();
             Ref<LTURLRequest> request = LTURLRequest::requestWithURL(t.url("/silent"));
             request->setCachePolicy(LTURLRequestCachePolicyNetwork);
             queue->sendRequest(request);
             EXPECT_TRUE(t.runUntilShown());
             Weak<LTURLRequestQueue> weak = queue;
             queue.reset();
             return [weak] { return weak.expired(); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown = indicatorShown();
        std::function<bool()> over = c.start(*this);
        ASSERT_TRUE(runUntil([&] { return over() && shown; }))
            << (shown ? "the work did not end" : "the indicator never showed");
        ASSERT_TRUE(driver->runUntil([&] { return !indicatorShown(); })) << "the indicator stayed";
        EXPECT_TRUE(driver->runUntilIdle());
        EXPECT_FALSE(NKHTTPRequest::isNetworkInUse());
        EXPECT_EQ(LTNetworkRequestCount(), 0);
    }
}

// One kind ending leaves the indicator to another still running: an add-on
// request heard while a picture still loads, and the client's share gone
// too, still shows it until the load ends.
TEST_F(NetworkIndicatorTest, OneKindEndingLeavesTheIndicatorToAnother) {
    Ref<LTURLRequest> picture = LTURLRequest::requestWithURL(url("/silent"));
    picture->setCachePolicy(LTURLRequestCachePolicyNetwork);
    picture->send();
    ASSERT_TRUE(indicatorShown());

    auto delegate = make<EndRecorder>();
    addonRequest(ZDFormDataRequest::forumEndpointURL(forum->baseURL()), delegate)->startAsynchronous();
    ASSERT_TRUE(driver->runUntil([&] { return delegate->ended && !NKHTTPRequest::isNetworkInUse(); }));
    EXPECT_TRUE(delegate->shownWhenHeard);
    // Past the client's own delay before it hides its share.
    LoopClock::setManual(true);
    LoopClock::advance(1);
    RunLoop::main().runMode(DefaultRunLoopMode, 0);
    LoopClock::setManual(false);
    EXPECT_TRUE(indicatorShown()) << "the load still runs";

    picture->cancel();
    EXPECT_TRUE(driver->runUntil([&] { return !indicatorShown(); }));
}

// A hide that fires just as a request on another thread starts and ends has
// been overtaken: the indicator stays until the newer request's own hide,
// half a second after it ended, and that one hides it.
TEST_F(NetworkIndicatorTest, AHideOvertakenAsItFiresGivesWayToTheNewerRequestsHide) {
    detail::ConnectionPool& pool = detail::globals().pool;
    struct Restore {
        detail::ConnectionPool& pool;
        ~Restore() {
            pool.hideFiring = nullptr;
            LoopClock::setManual(false);
        }
    } restore{pool};
    LoopClock::setManual(true);

    auto first = make<EndRecorder>();
    clientRequest(url("/quick"), first)->startAsynchronous();
    ASSERT_TRUE(driver->runUntil([&] { return first->ended && !NKHTTPRequest::isNetworkInUse(); }));
    ASSERT_TRUE(indicatorShown()) << "the first request's hide is due only when the clock moves";

    int firings = 0;
    pool.hideFiring = [&] {
        if (++firings > 1) return;
        Ref<NKHTTPRequest> newer = NKHTTPRequest::requestWithURL(URL::parse(url("/quick")).value());
        std::thread([newer] { newer->startSynchronous(); }).join();
        EXPECT_TRUE(newer->isFinished() && !newer->error()) << "the newer request did not run";
    };
    // Past the first hide's delay, not the newer one's, which starts as it fires.
    LoopClock::advance(0.6);
    auto serveWhatIsQueued = [] {
        while (RunLoop::main().runMode(DefaultRunLoopMode, 0, true) == RunLoop::RunResult::HandledSource) {
        }
    };
    serveWhatIsQueued();
    ASSERT_EQ(firings, 1) << "the first hide did not fire";
    serveWhatIsQueued();
    EXPECT_TRUE(indicatorShown()) << "the overtaken hide hid the indicator before the newer request's delay";

    LoopClock::advance(0.6);
    EXPECT_TRUE(driver->runUntil([&] { return !indicatorShown(); })) << "the newer request's hide did not hide it";
    EXPECT_EQ(firings, 2);
}

} // namespace zd
