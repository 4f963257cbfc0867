// Every kind of web view the program shows, on a page that busies itself
// with its own script for two seconds just after its load, in the real web
// engine under the Xvfb that with-display.sh starts: the program's loop
// never stands still meanwhile (it draws, takes taps and serves timers),
// and what each view's owner asks of the page (its title, its orientation,
// a video's size, an ad's question to its opener) arrives once the page is
// free. The forum rules, the posts and the house ads ask their pages
// nothing and run as the bare page does.
#include "ads/AKNotificationCenter.h"
#include "ads/AKWebViewDelegate.h"
#include "lattice/settings/SKAppSettingsWebViewController.h"
#include "lattice/web/LTVideoView.h"
#include "lattice/web/LTWebController.h"
#include "platform/foundation/tests/support/MainLoopStallMeter.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "social/SNDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace zd::test {
namespace {

// The longest the loop may stand still before a person sees the window
// freeze.
constexpr double kStallLimit = 0.5;

// Two seconds of script as soon as the load is over; its title, an element
// named "yt" as a video page has, and the handlers an ad page brings (the
// messages it hears are kept in ADK_received).
const char* const kBusyPage = R"(<!doctype html><html><head><title>Busy Page</title></head>
<body style="margin:0;background:#2a6f97"><img id="yt" width="10" height="10">
<script>
window.onorientationchange = function () {};
window.ADK_received = [];
function ADK_ReceiveMessage(name) { ADK_received.push(name); }
addEventListener('load', function () {
  setTimeout(function () { var end = Date.now() + 2000; while (Date.now() < end) {} window.rested = true; }, 0);
});
</script></body></html>)";

// An ad page that shows what its opener answered as its title.
const char* const kAskingPage = R"(<!doctype html><html><head><title>Asking</title><script>
function ADK_ReceiveMessage(name, info) { if (name == 'evalJavaScriptInOpenerResult') document.title = info.result; }
</script></head><body></body></html>)";

// A page whose title, read by a script, never comes: the reading runs on
// for ever, until the engine ends the page's process.
const char* const kEndlessTitlePage = R"(<!doctype html><html><head><title>Endless</title><script>
Object.defineProperty(document, 'title', { get: function () { for (;;) {} } });
</script></head><body></body></html>)";

class NavigationApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        root = make<UIViewController>();
        navigation = make<UINavigationController>(root);
        window->addSubview(navigation->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UIViewController> root;
    Ref<UINavigationController> navigation;
};

// An ad whose first page, once loaded, asks the page that opened the ad
// for its title.
class AskingAd : public AKWebViewDelegate {
public:
    void loadedFirstPage(UIWebView&) override {
        evaluateJavaScriptInOpener(Dictionary{{"js", Value("document.title")}}, asking);
    }
    Weak<UIWebView> asking;
};

// Tells the ad page of an event once it has loaded.
class Notifier : public AKWebViewDelegate {
public:
    void webViewDidFinishLoad(UIWebView& view) override {
        AKWebViewDelegate::webViewDidFinishLoad(view);
        AKNotificationCenter::postJSNotification("heard", Value(), view);
    }
};

// Sizes the view anew once its page has loaded, as a turn does.
class Resizer : public UIWebViewDelegate {
public:
    void webViewDidFinishLoad(UIWebView& view) override { view.setFrame(CGRectMake(0, 64, 300, 200)); }
};

class BusyPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/busy", [](const RecordedRequest&) { return Reply::text(kBusyPage, "text/html"); });
        server.route("/asking", [](const RecordedRequest&) { return Reply::text(kAskingPage, "text/html"); });
        app = make<NavigationApp>();
        driver.start(app);
        // The engine starts with the first page of the process; that start
        // is not what is measured here.
        auto first = make<UIWebView>(CGRectMake(0, 0, 10, 10));
        first->loadHTMLString("<p>", std::nullopt);
        EXPECT_EQ(scriptAnswer(*first, "1 + 1"), "2");
    }

    // In the window itself, over whatever screen the rows before pushed.
    Ref<UIWebView> placed(Ref<UIWebView> view) {
        app->window->addSubview(view);
        return view;
    }

    URLRequest requestFor(const std::string& path) const {
        URLRequest request;
        request.url = *URL::parse(server.url(path));
        return request;
    }

    static bool rested(UIWebView& view) { return scriptAnswer(view, "window.rested === true") == "true"; }

    TestHTTPServer server;
    UITestDriver driver;
    Ref<NavigationApp> app;
};

TEST_F(BusyPageTest, NoWebViewHoldsTheProgramWhileItsPageIsBusy) {
    const std::string busy = server.url("/busy");
    struct Row {
        const char* what;
        // Shows the busy page as the program does.
        std::function<void()> show;
        // The page is free again and its owner has what it asked for.
        std::function<bool()> done;
    };

    Ref<UIWebView> bare, adPage, notified, opener, asking;
    Ref<LTVideoView> video;
    Ref<LTWebController> browser;
    Ref<SKAppSettingsWebViewController> pane;
    Ref<SNDialog> dialog;
    auto ad = make<AKWebViewDelegate>();
    auto askingAd = make<AskingAd>();
    auto notifier = make<Notifier>();
    auto resizer = make<Resizer>();
    const Row rows[] = {
        {"a page with nothing around it",
         [&] { (bare = placed(make<UIWebView>(CGRectMake(0, 64, 320, 200))))->loadRequest(requestFor("/busy")); },
         [&] { return rested(*bare); }},
        {"the in-app browser",
         [&] {
             browser = make<LTWebController>();
             app->navigation->pushViewController(browser, false);
             browser->openURL(busy);
         },
         [&] { return browser->title() == "Busy Page" && rested(*browser->webView()); }},
        {"a settings pane's page",
         [&] { app->navigation->pushViewController(pane = make<SKAppSettingsWebViewController>(busy, ""), false); },
         [&] { return pane->navigationItem()->title() == "Busy Page" && rested(*pane->webView()); }},
        {"the social network's dialog",
         [&] {
             dialog = make<SNDialog>(busy, Dictionary{}, Weak<SNDialogDelegate>{});
             dialog->show();
         },
         [&] { return dialog->title() == "Busy Page" && rested(*dialog->webView()); }},
        {"an ad told its orientation",
         [&] {
             adPage = placed(make<UIWebView>(CGRectMake(0, 64, 320, 50)));
             adPage->setDelegate(ad);
             adPage->loadRequest(requestFor("/busy"));
         },
         [&] { return scriptAnswer(*adPage, "String(window.orientation)") == "0" && rested(*adPage); }},
        {"an ad told of an event",
         [&] {
             notified = placed(make<UIWebView>(CGRectMake(0, 64, 320, 50)));
             notified->setDelegate(notifier);
             notified->loadRequest(requestFor("/busy"));
         },
         [&] { return scriptAnswer(*notified, "ADK_received.join()") == "heard" && rested(*notified); }},
        {"an ad asking the page that opened it",
         [&] {
             opener = placed(make<UIWebView>(CGRectMake(0, 64, 320, 200)));
             opener->setDelegate(askingAd);
             askingAd->setOpeningWebView(opener);
             opener->loadRequest(requestFor("/busy"));
         },
         [&] { return scriptAnswer(*asking, "document.title") == "Busy Page" && rested(*opener); }},
        {"a video sized anew",
         [&] {
             video = make<LTVideoView>();
             placed(video)->setDelegate(resizer);
             video->loadRequest(requestFor("/busy"));
         },
         [&] { return scriptAnswer(*video, "yt.width + 'x' + yt.height") == "300x200" && rested(*video); }},
    };

    // The ad's own page, loaded before its opener busies itself.
    asking = placed(make<UIWebView>(CGRectMake(0, 300, 320, 50)));
    asking->loadRequest(requestFor("/asking"));
    askingAd->asking = asking;
    ASSERT_TRUE(driver.runUntil([&] { return scriptAnswer(*asking, "document.title") == "Asking"; }));

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MainLoopStallMeter meter;
        row.show();
        EXPECT_TRUE(driver.runUntil(row.done));
        EXPECT_LT(meter.longestStall(), kStallLimit) << "the program stood still while the page was busy";
    }
}

// The sign-in dialog and a settings pane read their page's title once it
// has loaded. A page whose process is ended before it answers (sent
// elsewhere while its script never ends) answers "": the title the page
// before gave them stays.
TEST_F(BusyPageTest, AReaderKeepsItsTitleWhenThePagesProcessEndsBeforeItAnswers) {
    // At each path: a titled page, then the endless one, then a reply that
    // never comes, so that nothing after the ended process names the page.
    auto serve = [this](const std::string& path) {
        auto count = std::make_shared<std::atomic<int>>(0);
        server.route(path, [count](const RecordedRequest&) {
            const int served = ++*count;
            if (served == 1) return Reply::text("<html><head><title>Named</title></head><body></body></html>", "text/html");
            if (served == 2) return Reply::text(kEndlessTitlePage, "text/html");
            Reply never;
            never.silent = true;
            return never;
        });
        return count;
    };
    struct Row {
        const char* what;
        const char* path;
        // Shows the page at the address as the program does; answers its view.
        std::function<Ref<UIWebView>(const std::string&)> show;
        std::function<std::string()> title;
    };
    Ref<SKAppSettingsWebViewController> pane;
    Ref<SNDialog> dialog;
    const Row rows[] = {
        {"a settings pane's page", "/pane",
         [&](const std::string& url) {
             app->navigation->pushViewController(pane = make<SKAppSettingsWebViewController>(url, ""), false);
             return pane->webView();
         },
         [&] { return pane->navigationItem()->title(); }},
        {"the social network's dialog", "/dialog",
         [&](const std::string& url) {
             dialog = make<SNDialog>(url, Dictionary{}, Weak<SNDialogDelegate>{});
             dialog->show();
             return dialog->webView();
         },
         [&] { return dialog->title(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto served = serve(row.path);
        Ref<UIWebView> view = row.show(server.url(row.path));
        ASSERT_TRUE(driver.runUntil([&] { return row.title() == "Named"; }));

        view->reload();
        ASSERT_TRUE(driver.runUntil([&] { return *served == 2 && !view->isLoading(); }))
            << "the endless page loaded, and its reader asks for its title";
        view->reload();
        ASSERT_TRUE(driver.runUntil([&] { return *served == 3; }))
            << "the engine ended the stuck process and loads on in a fresh one";
        // The fresh process answers after the ended one's questions did.
        scriptAnswer(*view, "1");
        driver.runUntilIdle();
        EXPECT_EQ(row.title(), "Named");
    }
}

} // namespace
} // namespace zd::test
