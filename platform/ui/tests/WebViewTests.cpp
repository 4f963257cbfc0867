// The web view against pages served on loopback, rendered by the real
// engine under the Xvfb that with-display.sh starts.
#include "platform/foundation/tests/support/MainLoopStallMeter.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Wheel.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "platform/ui/tests/support/TurnSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace zd;
using namespace zd::test;

namespace {

constexpr CGRect kWebFrame{{0, 100}, {320, 200}};

struct Navigation {
    std::string url;
    UIWebViewNavigationType type;
};

// Records everything and refuses the schemes it is told to.
class RecordingDelegate : public UIWebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const URLRequest& request,
                                                         UIWebViewNavigationType type) override {
        navigations.push_back({request.url.absoluteString(), type});
        userAgent = request.headers["User-Agent"];
        for (const std::string& scheme : refusedSchemes)
            if (request.url.scheme() == scheme) return false;
        return true;
    }
    void webViewDidStartLoad(UIWebView&) override { ++started; }
    void webViewDidFinishLoad(UIWebView&) override { ++finished; }
    void webViewDidFailLoadWithError(UIWebView&, const Error& error) override { errors.push_back(error); }

    std::vector<std::string> refusedSchemes;
    std::vector<Navigation> navigations;
    std::string userAgent;
    int started = 0;
    int finished = 0;
    std::vector<Error> errors;
};

class WebApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        controller = make<test::TurningRoot>();
        webView = make<UIWebView>(kWebFrame);
        controller->view()->addSubview(webView);
        window->addSubview(controller->view());
        window->makeKeyAndVisible();
    }

    Ref<UIWindow> window;
    Ref<UIViewController> controller;
    Ref<UIWebView> webView;
};

const char* const kPage = R"(<!doctype html><html><head><title>Served Page</title></head>
<body style="margin:0;background:#ff0000">
<a id="next" href="/second" style="display:block;width:100px;height:100px;background:#0000ff"></a>
<input id="field" style="position:absolute;left:150px;top:10px;width:120px;height:30px">
</body></html>)";

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/page", [](const RecordedRequest&) { return Reply::text(kPage, "text/html"); });
        server.route("/second", [](const RecordedRequest&) {
            return Reply::text("<html><head><title>Second</title></head><body>two</body></html>", "text/html");
        });
        app = make<WebApp>();
        driver.start(app);
        delegate = make<RecordingDelegate>();
        app->webView->setDelegate(delegate);
    }

    bool loadFinished(int count = 1, double seconds = 20) {
        return driver.runUntil([&] { return delegate->finished >= count || !delegate->errors.empty(); }, seconds) &&
               delegate->finished >= count;
    }

    URLRequest requestFor(const std::string& path) {
        URLRequest request;
        request.url = *URL::parse(server.url(path));
        return request;
    }

    // A point of the web view on the screen.
    CGPoint onScreen(CGFloat x, CGFloat y) const { return app->webView->convertPointToView({x, y}, nullptr); }

    // The screen's colour at a point of the web view, once the page shows.
    bool screenShows(CGFloat x, CGFloat y, RGBA8 colour, double seconds = 10) {
        return driver.runUntil(
            [&] {
                Ref<CGContext> screen = driver.renderScreen();
                CGFloat scale = screen->scaleFactor();
                CGPoint at = onScreen(x, y);
                RGBA8 p = screen->pixelAt(size_t(at.x * scale), size_t(at.y * scale));
                return std::abs(p.r - colour.r) < 12 && std::abs(p.g - colour.g) < 12 && std::abs(p.b - colour.b) < 12;
            },
            seconds);
    }

    TestHTTPServer server;
    UITestDriver driver;
    Ref<WebApp> app;
    Ref<RecordingDelegate> delegate;
};

TEST_F(WebViewTest, ServedPageIsRenderedIntoTheViewTreeWithTheRequestHeaders) {
    URLRequest request = requestFor("/page");
    request.headers.set("Referer", "https://forum.example/thread");
    app->webView->loadRequest(request);
    ASSERT_TRUE(loadFinished());

    EXPECT_EQ(delegate->started, 1);
    ASSERT_FALSE(delegate->navigations.empty());
    EXPECT_EQ(delegate->navigations.front().url, server.url("/page"));
    EXPECT_EQ(delegate->navigations.front().type, UIWebViewNavigationTypeOther);
    EXPECT_FALSE(delegate->userAgent.empty());
    EXPECT_EQ(server.lastRequest().headers["Referer"], "https://forum.example/thread");
    EXPECT_EQ(app->webView->request().url.absoluteString(), server.url("/page"));
    EXPECT_FALSE(app->webView->isLoading());

    // The link box at the top left is blue, the page around it red.
    EXPECT_TRUE(screenShows(50, 50, {0, 0, 255, 255}));
    EXPECT_TRUE(screenShows(200, 150, {255, 0, 0, 255}));
}

TEST_F(WebViewTest, TappedLinkReachesShouldStartAsALinkAndHistoryFollows) {
    app->webView->loadRequest(requestFor("/page"));
    ASSERT_TRUE(loadFinished());
    ASSERT_TRUE(screenShows(50, 50, {0, 0, 255, 255}));
    EXPECT_FALSE(app->webView->canGoBack());

    driver.tapAt(onScreen(50, 50));
    ASSERT_TRUE(loadFinished(2));
    ASSERT_GE(delegate->navigations.size(), 2u);
    EXPECT_EQ(delegate->navigations[1].url, server.url("/second"));
    EXPECT_EQ(delegate->navigations[1].type, UIWebViewNavigationTypeLinkClicked);
    EXPECT_EQ(test::scriptAnswer(*app->webView, "document.title"), "Second");
    EXPECT_TRUE(app->webView->canGoBack());

    app->webView->goBack();
    ASSERT_TRUE(loadFinished(3));
    EXPECT_EQ(delegate->navigations.back().type, UIWebViewNavigationTypeBackForward);
    EXPECT_EQ(app->webView->request().url.absoluteString(), server.url("/page"));
    EXPECT_TRUE(app->webView->canGoForward());
}

TEST_F(WebViewTest, CustomSchemesReachTheDelegateWhichRefusesThem) {
    delegate->refusedSchemes = {"zd", "akmsg", "adpub"};
    // The page's own script asks for an in-ad message as soon as it runs;
    // the link leads to a screen of the application.
    const std::string page = R"(<html><body style="margin:0">
<a href="zd://thread/5" style="display:block;width:100px;height:100px;background:#00ff00"></a>
<script>window.location.href = "akmsg://ad/loadAdURL?url=http%3A%2F%2Fads.example%2F1&type=akmed";</script>
</body></html>)";
    app->webView->loadHTMLString(page, URL::parse(server.url("/base/")));
    ASSERT_TRUE(loadFinished());
    ASSERT_TRUE(driver.runUntil([&] {
        for (const auto& n : delegate->navigations)
            if (n.url.rfind("akmsg:", 0) == 0) return true;
        return false;
    }));
    ASSERT_TRUE(screenShows(50, 50, {0, 255, 0, 255}));
    driver.tapAt(onScreen(50, 50));
    ASSERT_TRUE(driver.runUntil([&] { return delegate->navigations.back().url == "zd://thread/5"; }));

    EXPECT_EQ(delegate->navigations.front().url, server.url("/base/"));
    EXPECT_EQ(delegate->navigations.back().type, UIWebViewNavigationTypeLinkClicked);
    // Refused, so the page stays where it was.
    driver.runFor(0.3);
    EXPECT_EQ(app->webView->request().url.absoluteString(), server.url("/base/"));
    EXPECT_EQ(test::scriptAnswer(*app->webView, "document.body.children.length"), "2");
}

TEST_F(WebViewTest, FramesKeptOnTheWebNeverReachAnotherSchemeAndThePageStillDoes) {
    // Each frame, served or written by the page, goes to another scheme and
    // then tells the page it has tried.
    const std::string tries = "location.href='zdframe://'+name;setTimeout(function(){parent.postMessage(1,'*')},300)";
    server.route("/framed", [tries](const RecordedRequest&) {
        // Once both have tried, the page goes to another scheme itself.
        return Reply::text("<html><body><script>var tried=0;addEventListener('message',function(){"
                           "if(++tried==2)location.href='zdframe://page'})</script>"
                           "<iframe name=\"served\" src=\"/inner\"></iframe><iframe name=\"written\" srcdoc=\"<script>" +
                               tries + "</script>\"></iframe></body></html>",
                           "text/html");
    });
    server.route("/inner", [tries](const RecordedRequest&) {
        return Reply::text("<html><body><script>" + tries + "</script></body></html>", "text/html");
    });
    const auto heard = [&](const std::string& url) {
        for (const Navigation& navigation : delegate->navigations)
            if (navigation.url == url) return true;
        return false;
    };

    // An ordinary view: the engine asks about every frame's way.
    delegate->refusedSchemes = {"zdframe"};
    app->webView->loadRequest(requestFor("/framed"));
    ASSERT_TRUE(driver.runUntil(
        [&] { return heard("zdframe://served") && heard("zdframe://written") && heard("zdframe://page"); }, 60));
    app->webView->setDelegate(nullptr);

    // Kept on the web: the frames still load their pages, but their other
    // schemes never arrive, while the page's own does.
    Ref<UIWebView> kept = make<UIWebView>(kWebFrame);
    kept->setFramesStayOnTheWeb(true);
    EXPECT_TRUE(kept->framesStayOnTheWeb());
    app->controller->view()->addSubview(kept);
    kept->setDelegate(delegate);
    app->webView = kept;
    delegate->navigations.clear();
    kept->loadRequest(requestFor("/framed"));
    ASSERT_TRUE(driver.runUntil([&] { return heard("zdframe://page"); }, 60)) << "the frames never tried";
    EXPECT_TRUE(heard(server.url("/inner"))) << "a frame's web address loads";
    EXPECT_FALSE(heard("zdframe://served"));
    EXPECT_FALSE(heard("zdframe://written"));
}

TEST_F(WebViewTest, OnlyALinkThePersonTapsComesAsFollowed) {
    delegate->refusedSchemes = {"mailto"};
    // The page clicks its own link as soon as it runs.
    const std::string page = R"(<html><body style="margin:0">
<a id="mail" href="mailto:a@example.org" style="display:block;width:100px;height:100px;background:#00ff00"></a>
<script>document.getElementById('mail').click();</script>
</body></html>)";
    app->webView->loadHTMLString(page, URL::parse(server.url("/base/")));
    ASSERT_TRUE(loadFinished());
    auto mails = [&](UIWebViewNavigationType type) {
        int count = 0;
        for (const auto& n : delegate->navigations)
            if (n.url == "mailto:a@example.org" && n.type == type) ++count;
        return count;
    };
    ASSERT_TRUE(driver.runUntil([&] { return mails(UIWebViewNavigationTypeOther) == 1; }));
    EXPECT_EQ(mails(UIWebViewNavigationTypeLinkClicked), 0);

    ASSERT_TRUE(screenShows(50, 50, {0, 255, 0, 255}));
    driver.tapAt(onScreen(50, 50));
    ASSERT_TRUE(driver.runUntil([&] { return mails(UIWebViewNavigationTypeLinkClicked) == 1; }));

    // After the tap the script clicks again: the tap was spent.
    test::scriptAnswer(*app->webView, "document.getElementById('mail').click(); 1");
    ASSERT_TRUE(driver.runUntil([&] { return mails(UIWebViewNavigationTypeOther) == 2; }));
    EXPECT_EQ(mails(UIWebViewNavigationTypeLinkClicked), 1);
}

// A view that turns the page's scripts off: neither the script element nor
// the event attribute runs, so nothing calls out, while the application's
// own scripts still answer. Turned back on, the same page does both.
TEST_F(WebViewTest, APageWithoutItsScriptsCallsNobodyWhileTheApplicationsScriptsRun) {
    const std::string page = R"(<html><body><p id="text">still here</p>
<script>window.ran = 'script'; new Image().src = '/beacon';</script>
<img src="/missing.png" onerror="window.ran = 'attribute'">
</body></html>)";
    int loads = 0;
    for (bool allows : {false, true}) {
        SCOPED_TRACE(allows ? "scripts on" : "scripts off");
        server.clearRecords();
        app->webView->setAllowsPageScripts(allows);
        app->webView->loadHTMLString(page, URL::parse(server.url("/base/")));
        // The load completes only once the script's picture was asked for.
        ASSERT_TRUE(loadFinished(++loads, 60));
        bool called = false;
        for (const RecordedRequest& request : server.requests()) called = called || request.path == "/beacon";
        EXPECT_EQ(called, allows);
        EXPECT_EQ(test::scriptAnswer(*app->webView, "typeof window.ran"),
                  allows ? "string" : "undefined");
        EXPECT_EQ(test::scriptAnswer(*app->webView, "document.getElementById('text').textContent"),
                  "still here");
    }
}

TEST_F(WebViewTest, ScriptsAnswerAsText) {
    app->webView->loadRequest(requestFor("/page"));
    ASSERT_TRUE(loadFinished());
    struct Case {
        const char* script;
        const char* answer;
    };
    const Case cases[] = {
        {"document.title", "Served Page"}, {"1 + 2", "3"},        {"'a' + 'b'", "ab"}, {"1 < 2", "true"},
        {"({a: 1})", ""},                   {"undefined", ""},     {"null", ""},        {"throw new Error('x')", ""},
        {"this is not a script", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::scriptAnswer(*app->webView, c.script), c.answer) << c.script;
}

// A page busy with its own script just after its load (two seconds of it,
// as a heavy page may be) holds nothing: the loop goes on drawing and
// serving timers, a script the application asks hears the page's real
// answer once the page is free, and the page lives on. A wheel turned
// while it has not yet said where it stands passes it by; afterwards the
// page takes it.
TEST_F(WebViewTest, APageBusyAfterItsLoadHoldsNeitherTheLoopNorItself) {
    server.route("/busy", [](const RecordedRequest&) {
        return Reply::text(R"html(<!doctype html><html><head><title>Busy Page</title></head><body style="margin:0">
<div style="height:3000px;background:linear-gradient(#fff,#000)"></div>
<script>addEventListener('load', function () {
  setTimeout(function () { var end = Date.now() + 2000; while (Date.now() < end) {} window.rested = true; }, 0);
});</script></body></html>)html",
                           "text/html");
    });
    // The engine starts with the process's first page, which is not what
    // is measured here.
    app->webView->loadHTMLString("<p>", std::nullopt);
    ASSERT_TRUE(loadFinished());
    test::MainLoopStallMeter meter;
    app->webView->loadRequest(requestFor("/busy"));
    ASSERT_TRUE(loadFinished(2));
    detail::turnWheel(onScreen(160, 100), -1);
    std::optional<std::string> answer;
    app->webView->evaluateJavaScript("document.title + ' ' + window.rested + ' ' + window.scrollY",
                                     [&](const std::string& text) { answer = text; });
    ASSERT_TRUE(driver.runUntil([&] { return answer.has_value(); }));
    EXPECT_LT(meter.longestStall(), 0.5) << "the program stood still while the page was busy";
    EXPECT_EQ(*answer, "Busy Page true 0") << "the page answered once it was free, and the early turn passed it by";

    detail::turnWheel(onScreen(160, 100), -1);
    EXPECT_TRUE(driver.runUntil([&] { return test::scriptAnswer(*app->webView, "window.scrollY") == "40"; }));
}

// An application's script that never ends holds nothing either: the loop
// goes on, and the next page the view is asked for loads all the same, in a
// fresh process once the engine finds the stuck one no longer answers; the
// script's answer is then "".
TEST_F(WebViewTest, AScriptThatNeverEndsHoldsNothingAndTheViewLoadsOn) {
    app->webView->loadRequest(requestFor("/page"));
    ASSERT_TRUE(loadFinished());
    test::MainLoopStallMeter meter;
    std::optional<std::string> answer;
    app->webView->evaluateJavaScript("while (true) {}", [&](const std::string& text) { answer = text; });
    app->webView->loadRequest(requestFor("/second"));
    ASSERT_TRUE(loadFinished(2, 120));
    EXPECT_LT(meter.longestStall(), 0.5) << "the program stood still behind the script";
    EXPECT_EQ(test::scriptAnswer(*app->webView, "document.title"), "Second");
    EXPECT_EQ(answer, "");
}

// A browser shows what an error reply says, and has nothing to show for an
// error reply that says nothing; a success with no body is still a page.
TEST_F(WebViewTest, AnErrorReplyWithoutABodyFailsTheLoadAndOneWithABodyShowsIt) {
    auto reply = [](int status, std::string body, bool chunked) {
        Reply r = Reply::text(std::move(body), "text/html");
        r.status = status;
        r.chunked = chunked;
        return r;
    };
    server.route("/empty-404", [&](const RecordedRequest&) { return reply(404, "", false); });
    server.route("/empty-500-chunked", [&](const RecordedRequest&) { return reply(500, "", true); });
    server.route("/said-404", [&](const RecordedRequest&) {
        return reply(404, "<html><head><title>Not here</title></head><body>gone</body></html>", false);
    });
    server.route("/empty-200", [&](const RecordedRequest&) { return reply(200, "", false); });
    const struct {
        const char* path;
        const char* failure; // the status the error names; null: the page loads
    } cases[] = {{"/empty-404", "404"}, {"/empty-500-chunked", "500"}, {"/said-404", nullptr}, {"/empty-200", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        delegate->errors.clear();
        delegate->finished = 0;
        app->webView->loadRequest(requestFor(c.path));
        ASSERT_TRUE(driver.runUntil([&] { return delegate->finished > 0 || !delegate->errors.empty(); }, 120));
        if (c.failure) {
            ASSERT_EQ(delegate->errors.size(), 1u);
            EXPECT_EQ(delegate->errors.front().domain(), NSURLErrorDomain);
            EXPECT_EQ(delegate->errors.front().code(), -1011);
            EXPECT_NE(delegate->errors.front().localizedDescription().find(c.failure), std::string::npos)
                << delegate->errors.front().localizedDescription();
            EXPECT_EQ(delegate->finished, 0);
        } else {
            EXPECT_TRUE(delegate->errors.empty());
            EXPECT_EQ(delegate->finished, 1);
        }
    }
    EXPECT_EQ(test::scriptAnswer(*app->webView, "document.title"), "");
    app->webView->loadRequest(requestFor("/said-404"));
    EXPECT_TRUE(driver.runUntil(
        [&] { return test::scriptAnswer(*app->webView, "document.title") == "Not here"; }, 120));
}

TEST_F(WebViewTest, FailedLoadsReportTheirError) {
    // A port held by a socket that never listens refuses connections, and no
    // other test can take it meanwhile.
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closeHolder{holder};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::string deadURL = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/nothing";
    URLRequest request;
    request.url = *URL::parse(deadURL);
    app->webView->loadRequest(request);
    ASSERT_TRUE(driver.runUntil([&] { return !delegate->errors.empty(); }, 20));
    EXPECT_EQ(delegate->errors.front().domain(), NSURLErrorDomain);
    EXPECT_EQ(delegate->errors.front().code(), NSURLErrorCannotConnectToHost);
    driver.runFor(0.2);
    EXPECT_EQ(delegate->finished, 0);

    // The engine is given GET requests only; a form post fails, from the loop.
    delegate->errors.clear();
    URLRequest post = requestFor("/page");
    post.method = "POST";
    app->webView->loadRequest(post);
    EXPECT_TRUE(delegate->errors.empty());
    driver.runUntilIdle();
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors.front().code(), NSURLErrorUnsupportedURL);

    // A self-signed certificate is not trusted.
    TestHTTPServer tls(TestHTTPServer::Options{.tls = true});
    tls.route("/", [](const RecordedRequest&) { return Reply::text("secret", "text/html"); });
    delegate->errors.clear();
    URLRequest secure;
    secure.url = *URL::parse(tls.url("/"));
    app->webView->loadRequest(secure);
    ASSERT_TRUE(driver.runUntil([&] { return !delegate->errors.empty(); }, 20));
    EXPECT_EQ(delegate->errors.front().domain(), NSURLErrorDomain);
    EXPECT_EQ(delegate->errors.front().code(), -1202);
    EXPECT_EQ(delegate->finished, 0);
}

TEST_F(WebViewTest, DraggingScrollsThePageInsteadOfClicking) {
    const std::string tall = R"html(<html><body style="margin:0">
<a href="zd://never" style="display:block;height:3000px;background:linear-gradient(#fff,#000)"></a></body></html>)html";
    delegate->refusedSchemes = {"zd"};
    app->webView->loadHTMLString(tall, std::nullopt);
    ASSERT_TRUE(loadFinished());
    EXPECT_EQ(app->webView->request().url.absoluteString(), "about:blank");
    const size_t navigations = delegate->navigations.size();
    driver.drag(onScreen(160, 180), onScreen(160, 20));
    EXPECT_TRUE(driver.runUntil([&] {
        return test::scriptAnswer(*app->webView, "window.scrollY > 100") == "true";
    }));
    EXPECT_EQ(delegate->navigations.size(), navigations);
}

// The wheel comes the way the window's front end hands it over: as a turn
// at a point of the screen, over the page.
TEST_F(WebViewTest, TheMouseWheelScrollsThePage) {
    const std::string tall = R"html(<html><body style="margin:0">
<div style="height:3000px;background:linear-gradient(#fff,#000)"></div></body></html>)html";
    app->webView->loadHTMLString(tall, std::nullopt);
    ASSERT_TRUE(loadFinished());
    // The wheel goes by where the page last said it stands, and every
    // answer of the page renews that.
    ASSERT_EQ(test::scriptAnswer(*app->webView, "window.scrollY"), "0");
    detail::turnWheel(onScreen(160, 100), -3);
    EXPECT_TRUE(driver.runUntil(
        [&] { return test::scriptAnswer(*app->webView, "window.scrollY >= 100") == "true"; }, 120))
        << "turned towards the person, the wheel shows what is below";
    detail::turnWheel(onScreen(160, 100), 3);
    EXPECT_TRUE(driver.runUntil(
        [&] { return test::scriptAnswer(*app->webView, "window.scrollY == 0") == "true"; }, 120));
}

TEST_F(WebViewTest, TypedTextReachesTheFocusedField) {
    app->webView->loadRequest(requestFor("/page"));
    ASSERT_TRUE(loadFinished());
    ASSERT_TRUE(screenShows(50, 50, {0, 0, 255, 255}));
    driver.tapAt(onScreen(210, 25));
    ASSERT_TRUE(driver.runUntil([&] { return app->webView->isFirstResponder(); }));
    driver.typeText("Hi there");
    driver.pressBackspace();
    EXPECT_TRUE(driver.runUntil([&] {
        return test::scriptAnswer(*app->webView, "document.getElementById('field').value") == "Hi ther";
    }));

    // A tap outside any field (above the keyboard) puts the keyboard away.
    driver.tapAt(onScreen(250, 90));
    EXPECT_TRUE(driver.runUntil([&] { return !app->webView->isFirstResponder(); }));
}

// A form that just fills the view, its fields low on the screen: while the
// keys type into the page it is only the part of the view above them, so
// the field tapped is brought up into sight and a drag reaches the last
// one; once they go, the page has the whole view again.
TEST_F(WebViewTest, WhileTheKeysTypeIntoThePageItIsThePartAboveThem) {
    const std::string form = R"html(<html><body style="margin:0;background:#ffffff">
<div style="height:300px"></div>
<input id="low" style="display:block;margin:0;height:30px;width:200px;background:#00ff00">
<div style="height:100px"></div>
<input id="last" style="display:block;margin:0;height:30px;width:200px;background:#0000ff">
</body></html>)html";
    UIWebView& web = *app->webView;
    web.setFrame(app->controller->view()->bounds());
    const std::string whole = std::to_string(int(web.bounds().size.height));
    web.loadHTMLString(form, std::nullopt);
    ASSERT_TRUE(loadFinished());
    ASSERT_EQ(test::scriptAnswer(web, "document.scrollingElement.scrollHeight - window.innerHeight"), "0")
        << "the form just fills the view";
    ASSERT_TRUE(screenShows(100, 315, {0, 255, 0, 255}));

    driver.tapAt(onScreen(100, 315));
    ASSERT_TRUE(driver.runUntil([&] { return web.isFirstResponder(); }));
    const CGRect keys = driver.application()->keyboardFrame();
    ASSERT_FALSE(CGRectIsEmpty(keys));
    const CGFloat above = CGRectGetMinY(web.convertRectFromView(keys, nullptr));
    ASSERT_LT(above, 330) << "the keys cover the tapped field where it was";
    auto inSight = [&](const char* id) {
        return test::scriptAnswer(web, std::string("(function(){var r=document.getElementById('") + id +
                                           "').getBoundingClientRect();return r.top>=0&&r.bottom<=window.innerHeight;})()") ==
               "true";
    };
    EXPECT_TRUE(driver.runUntil([&] { return test::scriptAnswer(web, "window.innerHeight") == std::to_string(int(above)); }))
        << "the page is the part above the keys";
    EXPECT_TRUE(driver.runUntil([&] { return inSight("low"); })) << "the focused field is brought into sight";
    const CGFloat top = std::stod(test::scriptAnswer(web, "document.getElementById('low').getBoundingClientRect().top"));
    EXPECT_TRUE(screenShows(100, top + 15, {0, 255, 0, 255})) << "and it shows there, above the keys";
    EXPECT_TRUE(driver.savePNG(test::picturePath("web-form-keys-up.png")));

    // A drag up the page shows its last field above the keys.
    driver.drag(onScreen(250, above - 10), onScreen(250, 10));
    EXPECT_TRUE(driver.runUntil([&] { return inSight("last"); }));

    // A tap outside any field puts the keys away: the page is whole again.
    driver.tapAt(onScreen(300, 20));
    ASSERT_TRUE(driver.runUntil([&] { return !web.isFirstResponder(); }));
    EXPECT_TRUE(driver.runUntil([&] { return test::scriptAnswer(web, "window.innerHeight") == whole; }));
}

// The keys already up for a field of the screen do not come again when the
// focus moves into the page: the page makes room for them all the same,
// keeps to the part above them when they turn, and has the whole view back
// once the focus leaves it.
TEST_F(WebViewTest, KeysAlreadyUpForAFieldOfTheScreenMakeThePageThePartAboveThem) {
    UIView& screen = *app->controller->view();
    auto field = make<UITextField>(CGRectMake(10, 5, 300, 30));
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    screen.addSubview(field);
    UIWebView& web = *app->webView;
    web.setFrame(CGRectMake(0, 40, screen.bounds().size.width, screen.bounds().size.height - 40));
    web.setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    web.loadRequest(requestFor("/page"));
    ASSERT_TRUE(loadFinished());
    ASSERT_TRUE(screenShows(50, 50, {0, 0, 255, 255}));
    auto height = [&] { return test::scriptAnswer(web, "String(window.innerWidth) + 'x' + window.innerHeight"); };
    auto whole = [&] {
        return std::to_string(std::lround(web.bounds().size.width)) + "x" +
               std::to_string(std::lround(web.bounds().size.height));
    };
    auto aboveKeys = [&] {
        const CGRect keys = web.convertRectFromView(driver.application()->keyboardFrame(), nullptr);
        return std::to_string(std::lround(web.bounds().size.width)) + "x" +
               std::to_string(std::lround(CGRectGetMinY(keys) - web.bounds().origin.y));
    };
    auto tapField = [&] { driver.tapAt(field->convertPointToView(CGPointMake(150, 15), nullptr)); };

    tapField();
    ASSERT_TRUE(driver.runUntil([&] { return field->isFirstResponder(); }));
    ASSERT_TRUE(driver.application()->isKeyboardVisible());
    EXPECT_EQ(height(), whole()) << "the keys type into the screen's field, not the page";

    driver.tapAt(onScreen(210, 25));
    ASSERT_TRUE(driver.runUntil([&] { return web.isFirstResponder(); }));
    ASSERT_TRUE(driver.application()->isKeyboardVisible());
    EXPECT_TRUE(driver.runUntil([&] { return height() == aboveKeys(); }))
        << height() << " is not " << aboveKeys() << ": the page is the part above the keys";

    driver.rotate(UIInterfaceOrientationLandscapeRight);
    ASSERT_TRUE(driver.application()->isKeyboardVisible());
    ASSERT_GT(web.bounds().size.width, web.bounds().size.height) << "the view turned with the screen";
    EXPECT_TRUE(driver.runUntil([&] { return height() == aboveKeys(); }))
        << height() << " is not " << aboveKeys() << ": turned, the page is the part above the turned keys";

    // The focus goes back to the screen's field: the keys stay, the page is whole.
    tapField();
    ASSERT_TRUE(driver.runUntil([&] { return field->isFirstResponder(); }));
    EXPECT_TRUE(driver.runUntil([&] { return height() == whole(); })) << height() << " is not " << whole();
}

// The keys that are not text reach the page's field as the engine's own key
// presses: the arrows, Home and End move its caret (up and down a line of
// a text area), Delete removes what follows the caret, Tab and Shift-Tab
// move the page's focus to its next or previous element, and the keys go
// once the focus leaves the page's fields.
TEST_F(WebViewTest, EditingKeysMoveTheCaretDeleteForwardAndTabAmongThePagesFields) {
    const std::string form = R"html(<html><body style="margin:0">
<input id="a" style="position:absolute;left:10px;top:10px;width:140px;height:30px">
<input id="b" style="position:absolute;left:170px;top:10px;width:140px;height:30px">
<textarea id="c" style="position:absolute;left:10px;top:50px;width:300px;height:60px"></textarea>
<button id="d" style="position:absolute;left:10px;top:120px">Go</button>
</body></html>)html";
    UIWebView& web = *app->webView;
    web.loadHTMLString(form, std::nullopt);
    ASSERT_TRUE(loadFinished());
    ASSERT_EQ(test::scriptAnswer(web, "document.getElementById('a').getBoundingClientRect().top"), "10");
    driver.tapAt(onScreen(80, 25));
    ASSERT_TRUE(driver.runUntil([&] { return web.isFirstResponder(); }));
    driver.typeText("abcd");

    // The focused element, its value (line ends as "|") and its selection.
    auto state = [&] {
        return test::scriptAnswer(web, "(function(){var e=document.activeElement;"
                                       "return e.id+' '+e.value.replace(/\\n/g,'|')+' '+e.selectionStart+'-'+e.selectionEnd;})()");
    };
    ASSERT_TRUE(driver.runUntil([&] { return state() == "a abcd 4-4"; })) << state();
    const struct {
        UIKey key;
        const char* typed; // typed after the key, if anything
        const char* state;
    } steps[] = {
        {UIKey::Left, nullptr, "a abcd 3-3"},
        {UIKey::Left, nullptr, "a abcd 2-2"},
        {UIKey::Home, nullptr, "a abcd 0-0"},
        {UIKey::Delete, nullptr, "a bcd 0-0"},
        {UIKey::Right, nullptr, "a bcd 1-1"},
        {UIKey::Delete, "x", "a bxd 2-2"},
        {UIKey::End, nullptr, "a bxd 3-3"},
        {UIKey::Delete, nullptr, "a bxd 3-3"},
        {UIKey::Tab, "xy", "b xy 2-2"},
        {UIKey::BackTab, nullptr, "a bxd 0-3"},
        {UIKey::Tab, nullptr, "b xy 0-2"},
        {UIKey::Tab, "ab\ncd", "c ab|cd 5-5"},
        {UIKey::Up, nullptr, "c ab|cd 2-2"},
        {UIKey::Down, nullptr, "c ab|cd 5-5"},
        {UIKey::Home, nullptr, "c ab|cd 3-3"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.state);
        driver.pressKey(step.key);
        if (step.typed) driver.typeText(step.typed);
        EXPECT_TRUE(driver.runUntil([&] { return state() == step.state; })) << state();
        EXPECT_TRUE(web.isFirstResponder());
    }

    // Past the last field the focus goes to the button: the keys go.
    driver.pressKey(UIKey::Tab);
    EXPECT_TRUE(driver.runUntil([&] { return !web.isFirstResponder(); }));
    EXPECT_EQ(test::scriptAnswer(web, "document.activeElement.id"), "d");
    EXPECT_FALSE(driver.application()->isKeyboardVisible());
}

// Only a field that takes typed text brings the keys up or keeps them,
// whether a tap or Tab gives it the focus: the inputs of a text kind (an
// unknown or missing type reads as text), those of a date or time, whose
// parts take typed digits, a text area, editable content, and a select,
// whose option typed letters choose. The other inputs, a button and a
// read-only field take no text: the keys go. The engine gives a week no
// parts to type into, and Tab passes a colour by. A file input and a select
// are reached by Tab only: a tap opens the engine's own chooser.
TEST_F(WebViewTest, OnlyAFieldThatTakesTypedTextHasTheKeys) {
    struct Case {
        const char* what;
        const char* markup;
        bool field;
        bool tapped;
        const char* typed; // into a field, and what it then holds
        const char* holds;
    };
    const Case cases[] = {
        {"text", R"(<input id="it" type="text">)", true, true, "ab", "ab"},
        {"no type", R"(<input id="it">)", true, true, "ab", "ab"},
        {"an unknown type", R"(<input id="it" type="tickbox">)", true, true, "ab", "ab"},
        {"a type in capitals", R"(<input id="it" type="EMAIL">)", true, true, "ab", "ab"},
        {"search", R"(<input id="it" type="search">)", true, true, "ab", "ab"},
        {"email", R"(<input id="it" type="email">)", true, true, "ab", "ab"},
        {"url", R"(<input id="it" type="url">)", true, true, "ab", "ab"},
        {"tel", R"(<input id="it" type="tel">)", true, true, "12", "12"},
        {"password", R"(<input id="it" type="password">)", true, true, "ab", "ab"},
        {"number", R"(<input id="it" type="number">)", true, true, "42", "42"},
        {"date", R"(<input id="it" type="date">)", true, true, "1", "begun"},
        {"time", R"(<input id="it" type="time">)", true, true, "1", "begun"},
        {"month", R"(<input id="it" type="month">)", true, true, "1", "begun"},
        {"date and time", R"(<input id="it" type="datetime-local">)", true, true, "1", "begun"},
        {"text area", R"(<textarea id="it"></textarea>)", true, true, "ab", "ab"},
        {"editable content", R"(<div id="it" contenteditable="true" style="width:140px;height:30px"></div>)", true,
         true, "ab", "ab"},
        {"select", R"(<select id="it"><option>apple</option><option>banana</option></select>)", true, false, "b",
         "banana"},
        {"checkbox", R"(<input id="it" type="checkbox">)", false, true, nullptr, nullptr},
        {"radio", R"(<input id="it" type="radio">)", false, true, nullptr, nullptr},
        {"button input", R"(<input id="it" type="button" value="Go">)", false, true, nullptr, nullptr},
        {"submit", R"(<input id="it" type="submit">)", false, true, nullptr, nullptr},
        {"reset", R"(<input id="it" type="reset">)", false, true, nullptr, nullptr},
        {"range", R"(<input id="it" type="range">)", false, true, nullptr, nullptr},
        {"week", R"(<input id="it" type="week">)", false, true, nullptr, nullptr},
        {"file", R"(<input id="it" type="file">)", false, false, nullptr, nullptr},
        {"button", R"(<button id="it">Go</button>)", false, true, nullptr, nullptr},
        {"read-only text", R"(<input id="it" readonly value="kept">)", false, true, nullptr, nullptr},
        {"read-only text area", R"(<textarea id="it" readonly>kept</textarea>)", false, true, nullptr, nullptr},
    };
    UIWebView& web = *app->webView;
    auto holds = [&] {
        // A date or time field has a value only once all of its parts are filled.
        return test::scriptAnswer(web, "(function(e){return e.isContentEditable?e.textContent:"
                                       "e.value||(e.validity.badInput?'begun':'');})(document.getElementById('it'))");
    };
    auto focused = [&] { return test::scriptAnswer(web, "document.activeElement.id"); };
    // The middle of an element of the page, on the screen.
    auto middleOf = [&](const char* id) {
        const std::string rect = "document.getElementById('" + std::string(id) + "').getBoundingClientRect()";
        return onScreen(std::stod(test::scriptAnswer(web, "(function(r){return r.left+r.width/2;})(" + rect + ")")),
                        std::stod(test::scriptAnswer(web, "(function(r){return r.top+r.height/2;})(" + rect + ")")));
    };
    int loads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web.loadHTMLString(std::string(R"(<html><body style="margin:0">)"
                                       R"(<input id="start" style="position:absolute;left:10px;top:10px;width:140px;height:30px">)"
                                       R"(<div style="position:absolute;left:10px;top:60px">)") +
                               c.markup + "</div></body></html>",
                           std::nullopt);
        ASSERT_TRUE(loadFinished(++loads));
        // The keys may be up still from the page before: the page's own
        // focus tells when the tap has reached it.
        auto tapStart = [&] {
            driver.tapAt(middleOf("start"));
            ASSERT_TRUE(driver.runUntil([&] { return web.isFirstResponder() && focused() == "start"; }));
        };

        // Reached by Tab from a field.
        tapStart();
        driver.pressKey(UIKey::Tab);
        ASSERT_TRUE(driver.runUntil([&] { return focused() == "it"; })) << focused();
        if (c.field) {
            driver.typeText(c.typed);
            EXPECT_TRUE(driver.runUntil([&] { return holds() == c.holds; })) << holds();
            EXPECT_TRUE(web.isFirstResponder());
        } else {
            EXPECT_TRUE(driver.runUntil([&] { return !web.isFirstResponder(); })) << "Tab: the keys go";
            EXPECT_FALSE(driver.application()->isKeyboardVisible());
        }
        if (!c.tapped) continue;

        // Tapped: a field brings the keys up, anything else puts them away.
        if (c.field) {
            driver.tapAt(onScreen(300, 50));
            ASSERT_TRUE(driver.runUntil([&] { return !web.isFirstResponder(); }));
            driver.tapAt(middleOf("it"));
            EXPECT_TRUE(driver.runUntil([&] { return web.isFirstResponder(); })) << "a tap: the keys come";
        } else {
            tapStart();
            driver.tapAt(middleOf("it"));
            EXPECT_TRUE(driver.runUntil([&] { return !web.isFirstResponder(); })) << "a tap: the keys go";
            EXPECT_FALSE(driver.application()->isKeyboardVisible());
        }
    }
}

} // namespace
