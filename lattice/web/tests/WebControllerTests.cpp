// The in-app browser against the demo forum's plain pages, under the Xvfb
// that with-display.sh starts: loading and its bar states, links within
// the site and to another program, the share sheet with and without "Copy
// Link", the saved address, a query's request, the refusal of addresses
// that are not web pages, the header view and the video view's page.
#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTNavigationController.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/navigator/LTWindowAdditions.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/views/LTErrorView.h"
#include "lattice/web/LTVideoView.h"
#include "lattice/web/LTWebController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIApplication.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"
#include "lattice/web/tests/support/WebScreenTest.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Adds nothing of its own; the forum, the driver, the navigator and the page helpers are inherited
// from WebScreenTest.
class WebControllerTest : public test::WebScreenTest {};

// Follows one load through its states in order, then a link and the way back, because back and
// forward can only be enabled once there is history.
TEST_F(WebControllerTest, APageLoadsWithItsTitleAndTheBarsFollowTheLoad) {
    // A slow answer keeps the load going long enough to see it.
    DemoForum::Failure slow;
    slow.kind = DemoForum::FailureKind::Slow;
    slow.scope = DemoForum::FailureScope::Forum;
    slow.count = 1;
    slow.delayMs = 1500;
    forum->setFailure(slow);
    auto web = std::dynamic_pointer_cast<LTWebController>(open(page("welcome")));
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->hidesBottomBarWhenPushed());
    // Four buttons and the three flexible spaces between them. The stop button is not counted, as
    // it replaces reload instead of joining it.
    EXPECT_EQ(web->toolbar()->items().size(), 7u);
    EXPECT_FALSE(web->backButton()->isEnabled());
    EXPECT_FALSE(web->forwardButton()->isEnabled());
    EXPECT_EQ(web->URL(), page("welcome")) << "the address being loaded";

    ASSERT_TRUE(driver->runUntil([&] { return web->title() == "Loading..."; }, 20));
    EXPECT_EQ(web->navigationItem()->rightBarButtonItem(), web->activityItem());
    // Reload and stop share the tag, so the lookup tells which of them holds the slot.
    EXPECT_EQ(lt::itemWithTag(*web->toolbar(), LTWebController::ReloadTag), web->stopButton());

    ASSERT_TRUE(loaded(*web));
    EXPECT_EQ(web->title(), "Welcome to Harbourlight");
    EXPECT_EQ(web->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_EQ(web->URL(), page("welcome"));
    const CGFloat toolbarTop = web->toolbar()->frame().origin.y;
    EXPECT_EQ(toolbarTop, web->view()->bounds().size.height - web->toolbar()->frame().size.height);
    // The toolbar touches the bottom of the view and the page ends exactly where the toolbar
    // begins, with neither gap nor overlap.
    EXPECT_EQ(CGRectGetMaxY(web->webView()->frame()), toolbarTop);

    // A click made by script is enough here, since the controller refuses a page's own navigation
    // only when it leaves for another program or the application.
    click(*web, "rules");
    // The title is awaited first because it shows that the new page has arrived and not just that
    // the old one is idle.
    ASSERT_TRUE(driver->runUntil([&] { return web->title() == "Forum Rules"; }, 20));
    ASSERT_TRUE(loaded(*web));
    EXPECT_TRUE(web->backButton()->isEnabled());
    web->backButton()->sendAction();
    ASSERT_TRUE(driver->runUntil([&] { return web->title() == "Welcome to Harbourlight"; }, 20));
    ASSERT_TRUE(loaded(*web));
    EXPECT_TRUE(web->forwardButton()->isEnabled());
    driver->runFor(0.6); // the picture of the page is renewed twice a second
    EXPECT_TRUE(driver->savePNG(test::picturePath("web-controller.png")));
}

TEST_F(WebControllerTest, AnotherProgramsLinkGoesToTheSystemAndLeavesThePage) {
    Ref<LTWebController> web = openPage("welcome");
    ASSERT_TRUE(web);
    // The driver's list may already hold entries, so the test counts from here.
    const size_t before = driver->openedURLs().size();
    // The page's script clicking the link starts nothing; the person's tap does, once.
    click(*web, "mail");
    tap(*web, "mail");
    ASSERT_TRUE(driver->runUntil([&] { return driver->openedURLs().size() > before; }, 20));
    // The wait ends at the first new entry, and the exact count then shows that the script's click
    // did not add another.
    EXPECT_EQ(driver->openedURLs().size(), before + 1);
    EXPECT_EQ(driver->openedURLs().back(), "mailto:hello@harbourlight.example");
    // Gives a wrongly started load time to change the title or address before they are checked.
    driver->runFor(0.2);
    EXPECT_EQ(web->title(), "Welcome to Harbourlight") << "the page stays";
    EXPECT_EQ(web->URL(), page("welcome")) << "sharing and history still see the page";
    EXPECT_EQ(web->webView()->request().url.absoluteString(), page("welcome"));
}

// Runs the same presses with the link choice shown and hidden. As "Cancel" moves from third to
// second place, this also covers the recognition of buttons by title.
TEST_F(WebControllerTest, TheShareSheetOpensInTheBrowserCopiesTheLinkAndToggles) {
    struct Case {
        bool hideCopyLink;
        std::vector<std::string> buttons;
    };
    Ref<LTWebController> web = openPage("rules");
    ASSERT_TRUE(web);
    const std::string address = page("rules");
    for (const Case& c : {Case{false, {"Open in Browser", "Copy Link", "Cancel"}},
                          Case{true, {"Open in Browser", "Cancel"}}}) {
        SCOPED_TRACE(c.hideCopyLink);
        navigator->setHideCopyLink(c.hideCopyLink);
        // A known text on the pasteboard makes any unwanted copy visible; "Cancel" must leave it
        // as it is.
        UIPasteboard::generalPasteboard()->setString("untouched");

        web->shareAction();
        driver->runUntilIdle();
        EXPECT_EQ(sheetButtons(), c.buttons);
        ASSERT_TRUE(driver->pressSheetButton("Cancel"));
        EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "untouched");
        // The controller has to let go of the pressed sheet, or the next shareAction would take it
        // for an open one and only close it.
        EXPECT_FALSE(web->actionSheet());

        // A second tap on the action button closes the sheet it opened.
        web->shareAction();
        driver->runUntilIdle();
        EXPECT_FALSE(sheetButtons().empty());
        // The sheet is still open, so this call dismisses it and must not put up a second.
        web->shareAction();
        driver->runUntilIdle();
        EXPECT_TRUE(sheetButtons().empty());

        web->shareAction();
        driver->runUntilIdle();
        ASSERT_TRUE(driver->pressSheetButton("Open in Browser"));
        EXPECT_EQ(driver->openedURLs().back(), address);
        if (!c.hideCopyLink) {
            web->shareAction();
            driver->runUntilIdle();
            ASSERT_TRUE(driver->pressSheetButton("Copy Link"));
            EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), address);
        }
    }
}

TEST_F(WebControllerTest, TheAddressIsSavedAndOnlyARealOneIsOpenedOnRestore) {
    auto blank = make<LTWebController>();
    Dictionary nothing;
    // This controller's view was never loaded, so there is no web view to ask and URL() is empty.
    EXPECT_FALSE(blank->persistView(nothing)) << "no address, nothing saved";
    EXPECT_TRUE(nothing.empty());

    Ref<LTWebController> web = openPage("welcome");
    ASSERT_TRUE(web);
    Dictionary state;
    ASSERT_TRUE(web->persistView(state));
    EXPECT_EQ(state["URL"].stringValue(), page("welcome"));

    for (const char* saved : {"", "about:blank"}) {
        auto restored = make<LTWebController>();
        restored->restoreView(Dictionary{{"URL", saved}});
        // A refused address does not create the view, so URL() stays empty instead of repeating
        // what was saved.
        EXPECT_EQ(restored->URL(), "") << saved;
    }
    auto restored = make<LTWebController>();
    restored->restoreView(state);
    // Checked without waiting for the load: the address must be known as soon as restoring
    // returns, so that the screen could be saved again at once.
    EXPECT_EQ(restored->URL(), page("welcome"));
}

TEST_F(WebControllerTest, APageThatFailsToLoadSaysSoWithItsAddressUntilAnotherLoads) {
    // The forum closes every connection before answering.
    DemoForum::Failure drop;
    drop.kind = DemoForum::FailureKind::DropConnection;
    drop.scope = DemoForum::FailureScope::Forum;
    forum->setFailure(drop);
    const std::string gone = page("welcome");
    auto web = std::dynamic_pointer_cast<LTWebController>(open(gone));
    ASSERT_TRUE(web);
    ASSERT_TRUE(driver->runUntil([&] { return web->errorView() != nullptr; }, 20));
    // The failure callback sets this title itself, without waiting for the page's script to
    // answer.
    EXPECT_EQ(web->title(), LTLocalizedString("This page could not be loaded")) << "said at once";
    answered(*web);
    const Ref<LTErrorView>& error = web->errorView();
    EXPECT_EQ(error->superview(), web->view());
    // The notice lies exactly over the page, so the toolbar below it stays in reach.
    EXPECT_EQ(error->frame(), web->webView()->frame());
    EXPECT_FALSE(error->title().empty());
    EXPECT_NE(error->subtitle().find(gone), std::string::npos) << error->subtitle();
    // By now the page under the notice may have named itself, so only an empty title and a
    // leftover "Loading..." are ruled out.
    EXPECT_FALSE(web->title().empty());
    EXPECT_NE(web->title(), LTLocalizedString("Loading..."));
    EXPECT_EQ(web->navigationItem()->rightBarButtonItem(), nullptr) << "no spinner left turning";

    // A default Failure replaces the dropped connections, and the same address can then be loaded.
    forum->setFailure(DemoForum::Failure{});
    web->openURL(page("welcome"));
    ASSERT_TRUE(loaded(*web));
    // The notice is taken away when the new load starts, so none may be left once it has finished.
    EXPECT_EQ(web->errorView(), nullptr);
    EXPECT_EQ(web->title(), "Welcome to Harbourlight");
}

// A site's address that answers 404 with nothing: the browser says the page
// could not be loaded, under a title, instead of showing a white page.
TEST_F(WebControllerTest, AnErrorReplyWithNothingInItShowsTheErrorPage) {
    // A server of the test's own is used because the reply needs an exact status and an empty
    // body.
    test::TestHTTPServer site;
    site.route("/gone", [](const test::RecordedRequest&) {
        test::Reply reply = test::Reply::text("", "text/html");
        reply.status = 404;
        return reply;
    });
    const std::string address = site.url("/gone");
    auto web = std::dynamic_pointer_cast<LTWebController>(open(address));
    ASSERT_TRUE(web);
    ASSERT_TRUE(driver->runUntil([&] { return web->errorView() != nullptr; }, 120)) << web->title();
    EXPECT_EQ(web->errorView()->title(), LTLocalizedString("This page could not be loaded"));
    // The notice must carry both the status, which comes from the error's description, and the
    // address appended to it.
    EXPECT_NE(web->errorView()->subtitle().find("404"), std::string::npos) << web->errorView()->subtitle();
    EXPECT_NE(web->errorView()->subtitle().find(address), std::string::npos);
    EXPECT_EQ(web->title(), LTLocalizedString("This page could not be loaded"));
    answered(*web);
    // The empty title of the page arrives after the notice is up, and pageTitleDidArrive has to
    // ignore it.
    EXPECT_EQ(web->title(), LTLocalizedString("This page could not be loaded")) << "the untitled page under it";
    EXPECT_EQ(web->navigationItem()->rightBarButtonItem(), nullptr) << "no spinner left turning";
}

// The application's sheet writes notices in white for the tables' dark
// plain background; the failed page's notice must still be read.
class LightNoticeSheet : public LTDefaultStyleSheet {
public:
    // White letters are readable only if the notice takes the dark background from this same
    // sheet; on the white fallback they would vanish.
    Ref<UIColor> tableErrorTextColor() override { return UIColor::whiteColor(); }
    Ref<UIColor> tablePlainBackgroundColor() override { return UIColor::darkGrayColor(); }
};

TEST_F(WebControllerTest, TheFailedPagesNoticeStandsOutFromItsBackground) {
    LTStyleSheet::setGlobalStyleSheet(make<LightNoticeSheet>());
    struct Restore {
        // A failed ASSERT leaves the test early, so a destructor resets the global sheet;
        // otherwise later tests would draw with this one.
        ~Restore() { LTStyleSheet::setGlobalStyleSheet(nullptr); }
    } restore;
    DemoForum::Failure drop;
    drop.kind = DemoForum::FailureKind::DropConnection;
    drop.scope = DemoForum::FailureScope::Forum;
    forum->setFailure(drop);
    auto web = std::dynamic_pointer_cast<LTWebController>(open(page("welcome")));
    ASSERT_TRUE(web);
    ASSERT_TRUE(driver->runUntil([&] { return web->errorView() != nullptr; }, 120));
    forum->setFailure(DemoForum::Failure{});
    driver->runUntilIdle();
    EXPECT_TRUE(driver->savePNG(test::picturePath("web-controller-failed.png")));

    // The lightest and darkest pixels inside the title's frame, on the screen.
    const Ref<UILabel>& title = web->errorView()->titleView();
    // An empty label would have no letters to compare, and the contrast check would then measure
    // only background.
    ASSERT_FALSE(title->text().empty());
    Ref<CGContext> screen = driver->renderScreen();
    const CGFloat scale = screen->scaleFactor();
    // A null target view converts to window coordinates, which are still points; scale turns them
    // into pixels below.
    const CGRect area = title->convertRectToView(title->bounds(), nullptr);
    // Each extreme starts at the opposite end of the range 0 to 765, so the first pixel read
    // replaces both.
    int lightest = 0, darkest = 255 * 3;
    // Steps of half a point reach every pixel at a scale of up to 2, so thin strokes are not
    // stepped over.
    for (CGFloat y = CGRectGetMinY(area); y < CGRectGetMaxY(area); y += 0.5)
        for (CGFloat x = CGRectGetMinX(area); x < CGRectGetMaxX(area); x += 0.5) {
            RGBA8 p = screen->pixelAt(size_t(x * scale), size_t(y * scale));
            lightest = std::max(lightest, p.r + p.g + p.b);
            darkest = std::min(darkest, p.r + p.g + p.b);
        }
    // The sums of red, green and blue must differ by more than 384. White gives 765 and a grey of
    // one third about 255, a difference of 510; white on white would give 0.
    EXPECT_GT(lightest - darkest, 3 * 128) << "the title's letters against what lies behind them";
}

TEST_F(WebControllerTest, AQueryRequestIsLoadedAndOnlyWebAddressesOpenAScreen) {
    auto web = std::dynamic_pointer_cast<LTWebController>(
        open(page("welcome"), Dictionary{{"request", Dictionary{{"URL", page("rules")}}}}));
    ASSERT_TRUE(web);
    ASSERT_TRUE(loaded(*web));
    // The two pages have different titles, so the title shows which address was really loaded.
    EXPECT_EQ(web->title(), "Forum Rules") << "the request, not the URL";

    // Kept to show that a refused address neither adds a screen nor removes the present one.
    const Ref<UIViewController> top = navigator->topViewController();
    for (const char* refused : {"zd://no/such/screen", "mailto:someone@example.org", "file:///etc/passwd"}) {
        SCOPED_TRACE(refused);
        // An empty Value names no request, so the address itself is judged. The same address is
        // then sent through the navigator, which must come back with nothing as well.
        EXPECT_FALSE(LTWebController::makeForNavigatorURL(refused, Value()));
        EXPECT_EQ(open(refused), nullptr);
        EXPECT_EQ(navigator->topViewController(), top);
    }
}

TEST_F(WebControllerTest, AHeaderViewTakesTheTopOfThePage) {
    Ref<LTWebController> web = openPage("welcome");
    ASSERT_TRUE(web);
    // From here on this local frame hides the page() helper, so addresses can no longer be made in
    // this test.
    const CGRect page = web->webView()->frame();
    // Deliberately narrower than the screen, so that the stretch to the page's width shows.
    auto header = make<UIView>(CGRectMake(0, 0, 10, 30));
    web->setHeaderView(header);
    EXPECT_EQ(header->frame(), CGRectMake(0, 0, page.size.width, 30));
    EXPECT_EQ(web->webView()->frame(),
              CGRectMake(page.origin.x, page.origin.y + 30, page.size.width, page.size.height - 30));

    auto other = make<UIView>(CGRectMake(0, 0, 10, 30));
    web->setHeaderView(other);
    EXPECT_EQ(header->superview(), nullptr);
    // Replacing a header of 30 by another of 30 must leave the page at the same place; an offset
    // of 60 would mean the old one was still counted.
    EXPECT_EQ(web->webView()->frame().origin.y, page.origin.y + 30);

    web->setHeaderView(nullptr);
    // Without a header the page must regain its first frame exactly, which shows that the frame is
    // worked out afresh and not shifted step by step.
    EXPECT_EQ(web->webView()->frame(), page);
}

TEST_F(WebControllerTest, TheVideoViewEscapesTheAddressItWritesIntoItsPage) {
    // The address holds an ampersand, quotes and a tag, each of which has a meaning of its own in
    // HTML.
    const std::string html =
        LTVideoView::pageForURLPath(R"(http://video.example/v?a=1&b="2"><script>x()</script>)", CGSizeMake(140, 105));
    // The page writes no script tag itself, so one found here could only have come from the
    // address.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find(R"("2")"), std::string::npos);
    // The match stops just before the quote, so it does not depend on which entity the escaping
    // chooses for that.
    EXPECT_NE(html.find("value=\"http://video.example/v?a=1&amp;b="), std::string::npos);
    // The sizes must appear as whole numbers, 140 and 105, with no decimal part.
    EXPECT_NE(html.find("width=\"140\" height=\"105\""), std::string::npos);

    auto video = LTVideoView::withURLPath("http://video.example/v");
    EXPECT_EQ(video->frame(), LTVideoView::DefaultFrame);
    EXPECT_EQ(video->urlPath(), "http://video.example/v");
    video->setUrlPath(std::nullopt);
    // Clearing the address must leave none at all, which is different from keeping an empty
    // string.
    EXPECT_FALSE(video->urlPath());
}

} // namespace
} // namespace zd
