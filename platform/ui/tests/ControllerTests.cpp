/*
 * Runs small applications through UITestDriver and compares what their screens report with the
 * expected order of loading, appearing, disappearing and rotating. Controllers append
 * "Name.callback" lines to one log owned by the app delegate, so a check is only meaningful once
 * that log has been emptied just before the step under study. Taps, drags and direct calls on the
 * navigation and tab controllers supply the changes; after direct calls the driver is run until
 * idle so pending transitions settle first. Some tests put the driver on a manual clock, which
 * lets them stop an animation halfway. Others render the screen or the tab bar and judge the
 * pixels or the drawing calls.
 */
#include "platform/ui/tests/TestApp.h"

#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITestDriver.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

// Launches the app anew for each test, since gtest builds a separate fixture object each time;
// stacks, tabs and log lines never carry over from one test to the next.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = make<TestAppDelegate>();
        driver.start(app);
    }

    // Hands over the lines gathered since the last call and leaves the log empty, so successive
    // expectations each see one step. The explicit clear is needed because a moved-from container
    // is only guaranteed to be valid, not empty. The log object itself stays in place, as
    // controllers keep writing to it.
    Log takeLog() {
        Log log = std::move(app->log);
        app->log.clear();
        return log;
    }

    UITestDriver driver;
    Ref<TestAppDelegate> app;
};

} // namespace

TEST_F(ControllerTest, LaunchShowsTheFirstTabsRootScreen) {
    EXPECT_EQ(driver.viewControllerStackDescription(), "UITabBarController > UINavigationController > ListController");
    // These lines were written during SetUp. Nothing from the second tab is among them: its view
    // is not loaded until the tab is chosen.
    EXPECT_EQ(takeLog(), (Log{"List.viewDidLoad", "List.viewWillAppear", "List.viewDidAppear"}));
    EXPECT_NE(driver.findView("Open Detail"), nullptr);
    // The navigation bar shows the screen's title.
    EXPECT_NE(driver.findView("List"), nullptr);
}

TEST_F(ControllerTest, PushAndPopFollowThePlatformsLifecycleOrder) {
    // Discards the launch lines, which would otherwise come first in the next comparison.
    takeLog();
    ASSERT_TRUE(driver.tap("Open Detail"));
    // The new view loads before any appearance callback. Then both "will" calls run, the leaving
    // screen first, followed by both "did" calls in the same order.
    EXPECT_EQ(takeLog(), (Log{"Detail.viewDidLoad", "List.viewWillDisappear", "Detail.viewWillAppear",
                              "List.viewDidDisappear", "Detail.viewDidAppear"}));
    EXPECT_EQ(driver.viewControllerStackDescription(),
              "UITabBarController > UINavigationController > LoggingController");
    ASSERT_EQ(app->navigation->viewControllers().size(), 2u);
    // Held weakly so that the test does not keep the pushed screen alive; with a strong reference
    // the expired() check after the pop could not succeed.
    Weak<UIViewController> detail = app->navigation->topViewController();
    EXPECT_EQ(detail.lock()->navigationController(), app->navigation);
    EXPECT_EQ(detail.lock()->tabBarController(), app->tabs);

    // The back button carries the title of the screen below.
    auto back = driver.findView("Back");
    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->visibleText(), "List");
    ASSERT_TRUE(driver.tap(back));
    EXPECT_EQ(takeLog(), (Log{"Detail.viewWillDisappear", "List.viewWillAppear", "Detail.viewDidDisappear",
                              "List.viewDidAppear"}));
    EXPECT_EQ(app->navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(detail.expired()) << "a popped screen is let go";
}

TEST_F(ControllerTest, PopToRootAndSetTheStack) {
    // A reference, not a copy: the new controllers must write into the same log that takeLog
    // empties.
    Log& log = app->log;
    auto a = make<LoggingController>("A", log), b = make<LoggingController>("B", log);
    // The stack becomes List, A, B. Two screens above the root are needed to show that the one in
    // the middle stays silent when the stack collapses.
    app->navigation->pushViewController(a, false);
    app->navigation->pushViewController(b, true);
    driver.runUntilIdle();
    takeLog();
    // Returns the removed screens from the bottom up, {a, b}, without the root that remains.
    auto popped = app->navigation->popToRootViewControllerAnimated(true);
    driver.runUntilIdle();
    EXPECT_EQ(popped, (std::vector<Ref<UIViewController>>{a, b}));
    // Only the screen on top and the one arriving hear of it.
    EXPECT_EQ(takeLog(), (Log{"B.viewWillDisappear", "List.viewWillAppear", "B.viewDidDisappear", "List.viewDidAppear"}));
    EXPECT_EQ(a->parentViewController(), nullptr);

    // Replacing the stack [List] with [List, B] changes the top screen, so it yields the same
    // callbacks as a push. B was loaded during its first showing and still has its view, hence no
    // second viewDidLoad.
    app->navigation->setViewControllers({app->list, b}, false);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation->topViewController(), b);
    EXPECT_EQ(takeLog(), (Log{"List.viewWillDisappear", "B.viewWillAppear", "List.viewDidDisappear", "B.viewDidAppear"}));
}

TEST_F(ControllerTest, TabSwitchesMoveAppearanceBetweenTabs) {
    takeLog();
    ASSERT_TRUE(driver.tap("Second"));
    // Same order as a push: load, both "will" calls, both "did" calls. The viewDidLoad line shows
    // that the tab's view is made on first use.
    EXPECT_EQ(takeLog(), (Log{"Second.viewDidLoad", "List.viewWillDisappear", "Second.viewWillAppear",
                              "List.viewDidDisappear", "Second.viewDidAppear"}));
    EXPECT_EQ(app->tabs->selectedIndex(), 1u);
    EXPECT_EQ(driver.viewControllerStackDescription(), "UITabBarController > LoggingController");
    EXPECT_EQ(driver.findView("Open Detail"), nullptr) << "the first tab's screen left the window";

    ASSERT_TRUE(driver.tap("Lists"));
    // Neither screen loads again, as a tab's view is kept while another tab is shown.
    EXPECT_EQ(takeLog(), (Log{"Second.viewWillDisappear", "List.viewWillAppear", "Second.viewDidDisappear",
                              "List.viewDidAppear"}));
    // The selected controller is the tab's direct child, the navigation controller, not the list
    // screen inside it.
    EXPECT_EQ(app->tabs->selectedViewController(), app->navigation);
}

TEST_F(ControllerTest, TabsBeyondFiveGoToTheMoreList) {
    std::vector<Ref<UIViewController>> controllers;
    // Seven tabs against five places: Tab 1 to Tab 4 keep their own items, the fifth item becomes
    // More, and Tab 5 to Tab 7 are reached through its list.
    for (int i = 1; i <= 7; ++i) {
        auto c = make<LoggingController>("Tab " + std::to_string(i), app->log);
        c->tabBarItem()->setTitle("Tab " + std::to_string(i));
        controllers.push_back(c);
    }
    app->tabs->setViewControllers(controllers);
    driver.runUntilIdle();
    const auto& items = app->tabs->tabBar()->items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3]->title(), "Tab 4");
    EXPECT_EQ(items[4]->title(), "More");
    // The overflow tabs have no view on screen until the More list is opened.
    EXPECT_EQ(driver.findView("Tab 5"), nullptr);

    ASSERT_TRUE(driver.tap("More"));
    EXPECT_EQ(driver.viewControllerStackDescription(),
              "UITabBarController > UINavigationController > MoreListController");
    // While the list itself is showing, the selection is the navigation controller that holds it.
    // Once a row is opened, the selection is that row's own controller, as checked below.
    EXPECT_EQ(app->tabs->selectedViewController(), app->tabs->moreNavigationController());

    // Tab 6 has no item on the bar, so this tap can only land on its row in the list.
    ASSERT_TRUE(driver.tap("Tab 6"));
    EXPECT_EQ(app->tabs->selectedViewController(), controllers[5]);
    EXPECT_EQ(app->tabs->moreNavigationController()->topViewController(), controllers[5]);
    EXPECT_EQ(app->tabs->tabBar()->selectedItem(), items[4]) << "the More tab stays chosen";
    // The screen now sits in the More navigation controller's stack, yet it still finds the tab
    // controller through its containers.
    EXPECT_EQ(controllers[5]->tabBarController(), app->tabs);

    // Back to the list, then another tab: the screen returns to its place.
    ASSERT_TRUE(driver.tap("Back"));
    ASSERT_TRUE(driver.tap("Tab 1"));
    EXPECT_EQ(app->tabs->selectedViewController(), controllers[0]);
    // Opening the row moved the screen into the More stack; after leaving, its parent must be the
    // tab controller again, or its place among the tabs would be lost.
    EXPECT_EQ(controllers[5]->parentViewController(), app->tabs);
}

// A screen reached from the More list keeps the way back to it, also when
// it has a left button of its own, which stays; in its own stack a screen
// with a left button shows no back button.
TEST_F(ControllerTest, AScreenFromTheMoreListKeepsItsWayBackBesideItsOwnLeftButton) {
    std::vector<Ref<UIViewController>> controllers;
    // Six tabs are the fewest that overflow: four stay on the bar and Tab 5 and Tab 6 go to the
    // More list.
    for (int i = 1; i <= 6; ++i) {
        auto c = make<LoggingController>("Tab " + std::to_string(i), app->log);
        c->tabBarItem()->setTitle("Tab " + std::to_string(i));
        controllers.push_back(c);
    }
    // The first tab is swapped for a navigation controller so that the last part of the test has
    // an ordinary stack to push on. The bar shows the container's item, so the title "Tab 1" has
    // to be set on it and not on the Home screen inside.
    auto home = make<UINavigationController>(make<LoggingController>("Home", app->log));
    home->tabBarItem()->setTitle("Tab 1");
    controllers[0] = home;
    auto clear = make<UIBarButtonItem>("Clear", UIBarButtonItemStyleBordered);
    controllers[5]->navigationItem()->setLeftBarButtonItem(clear);
    app->tabs->setViewControllers(controllers);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap("More"));
    ASSERT_TRUE(driver.tap("Tab 6"));
    driver.runUntilIdle();
    Ref<UIView> back = driver.findView("Back"), own = driver.findView("Clear");
    ASSERT_TRUE(back) << driver.viewTree();
    ASSERT_TRUE(own);
    // The views may have different parents, so their frames are comparable only after conversion
    // to a common space; a null target view means window coordinates.
    CGRect backFrame = back->convertRectToView(back->bounds(), nullptr);
    CGRect ownFrame = own->convertRectToView(own->bounds(), nullptr);
    // Edges may touch, but the two buttons may not overlap.
    EXPECT_LE(CGRectGetMaxX(backFrame), ownFrame.origin.x) << "the way back first, then the screen's own button";
    Ref<UIView> title = driver.findView("Tab 6");
    ASSERT_TRUE(title);
    EXPECT_FALSE(CGRectIntersectsRect(title->convertRectToView(title->bounds(), nullptr), ownFrame));
    ASSERT_TRUE(driver.savePNG(test::picturePath("more-screen-with-left-button.png")));

    ASSERT_TRUE(driver.tap(back));
    driver.runUntilIdle();
    // The front of the stack is its root, the list itself; comparing with it avoids depending on
    // the list controller's type.
    EXPECT_EQ(app->tabs->moreNavigationController()->topViewController(),
              app->tabs->moreNavigationController()->viewControllers().front())
        << "back on the More list";

    // In a tab's own stack a left button still takes the back button's place.
    ASSERT_TRUE(driver.tap("Tab 1"));
    auto detail = make<LoggingController>("Detail", app->log);
    detail->navigationItem()->setLeftBarButtonItem(make<UIBarButtonItem>("Edit", UIBarButtonItemStyleBordered));
    home->pushViewController(detail, false);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.findView("Edit"));
    // Home is the screen below, so a back button here would carry that title.
    EXPECT_FALSE(driver.findView("Home")) << "no back button titled after the screen below";
}

// The More tab draws its own icon, three dots in a row, where a tab without
// an image shows a plain square.
TEST_F(ControllerTest, TheMoreTabShowsThreeDots) {
    std::vector<Ref<UIViewController>> controllers;
    // No images are set, so Tab 2 falls back to the plain square that serves as the contrast to
    // the More icon.
    for (int i = 1; i <= 6; ++i) controllers.push_back(make<LoggingController>("Tab " + std::to_string(i), app->log));
    app->tabs->setViewControllers(controllers);
    driver.runUntilIdle();
    Ref<UIView> more = driver.findView("More");
    Ref<UIView> plain = driver.findView("Tab 2");
    ASSERT_TRUE(more && plain);
    Ref<CGContext> shot = driver.renderScreen();
    ASSERT_TRUE(driver.savePNG(test::picturePath("tab-bar-more.png")));
    // Views are laid out in points but pixelAt takes pixels, so each coordinate is multiplied by
    // this factor.
    const CGFloat s = shot->scaleFactor();
    // Samples along the icons' middle line, at the icon's centre (a dot, and
    // the square's middle), between two dots, and at the outer dots' centres.
    auto at = [&](const Ref<UIView>& tab, CGFloat dx) {
        // Reads the pixel dx points from the tab's horizontal centre and 19 points below its top.
        // For a tab centred at x = 288 on a scale of 2, dx = -9 reads column (288 - 9) * 2 = 558.
        CGRect frame = tab->convertRectToView(tab->bounds(), nullptr);
        return shot->pixelAt(size_t((CGRectGetMidX(frame) + dx) * s), size_t((frame.origin.y + 19) * s));
    };
    // Far enough left of the centre to miss the icon, on the same row as the other samples, so any
    // difference from it is due to the icon.
    const RGBA8 background = at(more, -24);
    EXPECT_NE(at(more, 0), background) << "the middle dot";
    EXPECT_NE(at(more, -9), background) << "the left dot";
    EXPECT_NE(at(more, 9), background) << "the right dot";
    EXPECT_EQ(at(more, -4.5), background) << "a gap between dots";
    EXPECT_EQ(at(more, 4.5), background) << "a gap between dots";
    // The same offset that falls in a gap on the More tab. A filled square has colour there, which
    // is what tells the two icons apart; the centre sample alone would not.
    EXPECT_NE(at(plain, 4.5), background) << "the square of a tab without an image is whole";
}

namespace {
// A tab picture: a filled 30-point square, as masks go.
Ref<UIImage> squareTabPicture() {
    // Not opaque and at scale 1, so the picture is 30 by 30 pixels and keeps its alpha channel.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(30, 30), false, 1);
    UIColor::blackColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 30, 30));
    // Must come before the context is ended, as it reads whichever image context is current.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}
} // namespace

// A title too long for its tab at the usual size ("Conversations" on a
// phone's five tabs) takes smaller type rather than losing its end.
TEST_F(ControllerTest, TabTitlesAreShownWhole) {
    std::vector<Ref<UIViewController>> controllers;
    // Six titles again, so Online and Settings go to the More list and the bar draws the first
    // four and "More".
    for (const char* title : {"Forums", "Conversations", "Subscribed", "Search", "Online", "Settings"})
        controllers.push_back(make<LoggingController>(title, app->log));
    app->tabs->setViewControllers(controllers);
    driver.runUntilIdle();
    const Ref<UITabBar>& bar = app->tabs->tabBar();
    // Records the drawing calls instead of judging pixels, which allows the exact strings to be
    // compared.
    auto context = CGContext::createRecording(bar->bounds().size);
    bar->layer()->renderInContext(*context);
    std::vector<std::string> drawn;
    // Keeps only the text calls, in drawing order. The comparison holds only if each title is
    // drawn whole in a single call: a shortened "Conversations" or one split in two would fail.
    for (const CGDrawingRecord& call : *context->recordedCalls())
        if (call.op == "showText") drawn.push_back(call.text);
    EXPECT_EQ(drawn, (std::vector<std::string>{"Forums", "Conversations", "Subscribed", "Search", "More"}));
    ASSERT_TRUE(driver.savePNG(test::picturePath("tab-bar-long-title.png")));
}

// The More list's editor shows each tab as the bar does: its picture above
// its title.
TEST_F(ControllerTest, TheMoreListsEditorShowsEachTabsPicture) {
    std::vector<Ref<UIViewController>> controllers;
    for (int i = 1; i <= 7; ++i) {
        auto c = make<LoggingController>("Tab " + std::to_string(i), app->log);
        c->tabBarItem()->setTitle("Tab " + std::to_string(i));
        c->tabBarItem()->setImage(squareTabPicture());
        controllers.push_back(c);
    }
    app->tabs->setViewControllers(controllers);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap("More"));
    ASSERT_TRUE(driver.tap("Edit"));
    Ref<CGContext> shot = driver.renderScreen();
    ASSERT_TRUE(driver.savePNG(test::picturePath("more-editor-tiles.png")));
    const CGFloat s = shot->scaleFactor();
    // Covers the tabs on the bar and those in the More list alike, since the editor offers a tile
    // for each.
    for (int i = 1; i <= 7; ++i) {
        // The tile, not the tab on the bar or the row of the More list.
        std::vector<Ref<UIView>> tiles = driver.findViews([&](const UIView& view) {
            // The label alone also matches other views of the same tab; the 76-point width picks
            // out the editor's tile. A change to the tile's width has to be followed here, or no
            // tile is found.
            return view.accessibilityLabel() == "Tab " + std::to_string(i) && view.bounds().size.width == 76;
        });
        ASSERT_EQ(tiles.size(), 1u) << i;
        Ref<UIView> tile = tiles.front();
        CGRect frame = tile->convertRectToView(tile->bounds(), nullptr);
        // Samples down the tile's vertical centre line. 31 points down lies within the picture and
        // 12 points down on the tile above it, so equal colours would mean that no picture was
        // drawn.
        auto at = [&](CGFloat y) {
            return shot->pixelAt(size_t(CGRectGetMidX(frame) * s), size_t((frame.origin.y + y) * s));
        };
        EXPECT_NE(at(31), at(12)) << "tab " << i << "'s picture stands out from its tile";
    }
}

namespace {
// Writes down the customizing callbacks as short strings, so that their order and outcome can be
// compared in one step.
class CustomizingLog : public UITabBarControllerDelegate {
public:
    void tabBarControllerWillBeginCustomizingViewControllers(UITabBarController&,
                                                             const std::vector<Ref<UIViewController>>&) override {
        log.push_back("willBegin");
    }
    void tabBarControllerDidEndCustomizingViewControllersChanged(UITabBarController&,
                                                                 const std::vector<Ref<UIViewController>>& controllers,
                                                                 bool changed) override {
        // Adds the title at index 1, the place the drag below drops onto, which shows that the new
        // order is already passed to the callback. It needs at least two controllers.
        log.push_back(std::string("didEnd ") + (changed ? "changed " : "same ") + controllers[1]->title());
    }
    std::vector<std::string> log;
};
} // namespace

TEST_F(ControllerTest, TheMoreListsEditorMovesATabDraggedOntoTheBar) {
    std::vector<Ref<UIViewController>> controllers;
    for (int i = 1; i <= 7; ++i) {
        auto c = make<LoggingController>("Tab " + std::to_string(i), app->log);
        c->tabBarItem()->setTitle("Tab " + std::to_string(i));
        controllers.push_back(c);
    }
    app->tabs->setViewControllers(controllers);
    auto log = make<CustomizingLog>();
    app->tabs->setDelegate(log);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap("More"));
    ASSERT_TRUE(driver.tap("Edit"));
    // Opening the editor is reported at once, before anything is moved.
    EXPECT_EQ(log->log, std::vector<std::string>{"willBegin"});

    // Tab 6's tile, dropped on the second tab.
    Ref<UIView> tile = driver.findViews("Tab 6").front();
    CGPoint to = driver.screenCenter(*app->tabs->tabBar());
    // Aims at the middle of the second of five tabs on a 320-point bar: 320 / 5 = 64 points each,
    // times 1.5 gives x = 96. The height stays that of the bar's centre.
    to.x = 320 / 5 * 1.5;
    driver.drag(driver.screenCenter(*tile), to, 8, 0.2);
    EXPECT_EQ(app->tabs->viewControllers()[1], controllers[5]);
    EXPECT_EQ(app->tabs->tabBar()->items()[1]->title(), "Tab 6");
    // The first "willBegin" is the one from tapping Edit. The drag adds a second one and its
    // "didEnd", by which time Tab 6 already stands in second place.
    EXPECT_EQ(log->log, (std::vector<std::string>{"willBegin", "willBegin", "didEnd changed Tab 6"}));

    ASSERT_TRUE(driver.tap("Done"));
    EXPECT_EQ(driver.findView("Configure"), nullptr);
    EXPECT_TRUE(driver.findViews("Done").empty());
}

TEST_F(ControllerTest, ModalPresentationCoversTheTabsAndComesBack) {
    auto modal = make<LoggingController>("Modal", app->log);
    takeLog();
    app->list->presentModalViewController(modal, true);
    driver.runUntilIdle();
    // Unlike a push, the arriving screen's viewWillAppear comes before the leaving screen's
    // viewWillDisappear. The "did" calls keep the usual order, and so does the whole dismissal
    // below.
    EXPECT_EQ(takeLog(), (Log{"Modal.viewDidLoad", "Modal.viewWillAppear", "List.viewWillDisappear",
                              "List.viewDidDisappear", "Modal.viewDidAppear"}));
    // The outermost container presents; its children see the modal too.
    EXPECT_EQ(modal->parentViewController(), app->tabs);
    EXPECT_EQ(app->tabs->modalViewController(), modal);
    EXPECT_EQ(app->list->modalViewController(), modal);
    // The presented screen is listed last, after the chain of containers it covers, although the
    // tab controller is its parent.
    EXPECT_EQ(driver.viewControllerStackDescription(),
              "UITabBarController > UINavigationController > ListController > LoggingController");
    EXPECT_EQ(driver.findView("Open Detail"), nullptr) << "the covered screen is not on screen";

    modal->dismissModalViewControllerAnimated(true);
    driver.runUntilIdle();
    EXPECT_EQ(takeLog(), (Log{"Modal.viewWillDisappear", "List.viewWillAppear", "Modal.viewDidDisappear",
                              "List.viewDidAppear"}));
    EXPECT_EQ(app->tabs->modalViewController(), nullptr);
    EXPECT_NE(driver.findView("Open Detail"), nullptr);
}

// A screen presented again while its dismissal still slides it out is
// presented: the earlier dismissal's end takes neither its view off the
// window nor its presenter, whoever presents it again and however.
TEST(ModalPresentation, PresentedAgainWhileLeavingItStaysPresented) {
    // The ways of presenting again; they differ in who the presenter is, whether the second
    // presentation is animated and which transition is used.
    enum Again { SameAnimated, SameAtOnce, OverAnotherScreen, Dissolving };
    struct Case {
        const char* what;
        Again again;
    };
    const Case cases[] = {
        {"by the same screen, sliding in", SameAnimated},
        {"by the same screen, at once", SameAtOnce},
        {"over a screen presented meanwhile", OverAnotherScreen},
        {"dissolving out and in", Dissolving},
    };
    UITestDriver::Options options;
    // Animations move only when the test advances the clock, so a dismissal can be held partway
    // through.
    options.manualClock = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new driver and app for each case, so a failed case leaves no half-finished transition
        // to the next.
        UITestDriver driver(options);
        auto app = make<TestAppDelegate>();
        driver.start(app);
        auto modal = make<LoggingController>("Modal", app->log);
        // Set before the first presentation, so that the dismissal to be interrupted dissolves as
        // well.
        if (c.again == Dissolving) modal->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
        app->list->presentModalViewController(modal, true);
        // Longer than the transition, so the modal is fully presented before it is dismissed.
        driver.advanceClock(1);
        ASSERT_EQ(app->tabs->modalViewController(), modal);

        modal->dismissModalViewControllerAnimated(true);
        driver.advanceClock(0.1); // a quarter of the way out
        ASSERT_TRUE(modal->view()->window()) << "still leaving";
        // Although the list is asked to present, the outermost container does it, so the tab
        // controller is the expected presenter unless another screen gets in between.
        Ref<UIViewController> presenter = app->tabs;
        // This screen is presented at once while the modal is still leaving. The next request
        // again goes to the list, but the modal must now land on top of this screen.
        if (c.again == OverAnotherScreen) {
            presenter = make<LoggingController>("Between", app->log);
            app->list->presentModalViewController(presenter, false);
        }
        app->list->presentModalViewController(modal, c.again != SameAtOnce);
        // Runs past the end of both the old dismissal and the new presentation, so a late effect
        // of the former would show in the checks below.
        driver.advanceClock(1);

        EXPECT_TRUE(modal->view()->window()) << "the old dismissal took the view away";
        EXPECT_EQ(modal->presentingViewController(), presenter);
        EXPECT_EQ(presenter->modalViewController(), modal);
        EXPECT_TRUE(modal->isVisible() && !modal->isAppearing());
        EXPECT_FALSE(modal->isBeingDismissed());
        // A dissolve cut short could leave the view partly transparent, and a slide cut short
        // could leave it displaced; the alpha and the frame checks cover one each.
        EXPECT_EQ(modal->view()->alpha(), 1);
        EXPECT_EQ(modal->view()->frame(), presenter->view()->frame());
        // The last line must belong to the new presentation: a viewDidDisappear from the old
        // dismissal arriving after it would fail here.
        EXPECT_EQ(app->log.back(), "Modal.viewDidAppear");

        // And it closes as any presented screen does.
        modal->dismissModalViewControllerAnimated(true);
        driver.advanceClock(1);
        EXPECT_FALSE(modal->view()->window());
        EXPECT_FALSE(presenter->modalViewController());
        EXPECT_FALSE(modal->presentingViewController());
        // The screen in between is still presented by the tab controller and has to go before the
        // list can show. Without animation it needs no clock time.
        if (c.again == OverAnotherScreen) {
            presenter->dismissModalViewControllerAnimated(false);
            driver.runUntilIdle();
        }
        EXPECT_FALSE(app->tabs->modalViewController());
        EXPECT_TRUE(app->list->isVisible());
        EXPECT_TRUE(driver.findView("Open Detail")) << "the screen under it shows again";
    }
}

TEST_F(ControllerTest, MemoryWarningUnloadsOnlyScreensOffScreen) {
    ASSERT_TRUE(driver.tap("Open Detail"));
    takeLog();
    driver.memoryWarning();
    // Only the covered list loses its view. The detail screen is on screen and keeps its own, and
    // the second tab never loaded one.
    EXPECT_EQ(takeLog(), (Log{"List.viewDidUnload"}));
    EXPECT_FALSE(app->list->isViewLoaded());
    ASSERT_TRUE(driver.tap("Back"));
    Log log = takeLog();
    ASSERT_FALSE(log.empty());
    // Only the first line is checked, since what matters is that loading comes before the
    // appearance callbacks.
    EXPECT_EQ(log.front(), "List.viewDidLoad") << "the view is made again on return";
    EXPECT_NE(driver.findView("Open Detail"), nullptr);
}

TEST_F(ControllerTest, ARotationOnlyTurnsControllersThatAllowIt) {
    driver.rotate(UIInterfaceOrientationLandscapeRight);
    // The status bar follows the interface rather than the device, so it shows whether the turn
    // was refused.
    EXPECT_EQ(driver.application()->statusBarOrientation(), UIInterfaceOrientationPortrait)
        << "the default controllers stay portrait";
}

namespace {
// Accepts any orientation and remembers which one it last turned from. The value stays at Unknown
// until a turn is reported, so "never told" can be distinguished from "turned from portrait".
class TurningController : public UIViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override { rotatedFrom = from; }
    UIInterfaceOrientation rotatedFrom = UIInterfaceOrientationUnknown;
};

// Puts a controller's view straight into a window, with no container around it. The delegate holds
// the controller itself, because the window is handed only the view.
class TurningDelegate : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        controller = make<TurningController>();
        window->addSubview(controller->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<TurningController> controller;
};
} // namespace

TEST(Rotation, AControllerThatAllowsItTurnsItsViewWithTheStatusBar) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    options.orientation = UIInterfaceOrientationLandscapeLeft;
    UITestDriver driver(options);
    auto app = make<TurningDelegate>();
    driver.start(app);
    // The screen's bounds stay portrait even though the interface starts in landscape; the turn
    // happens in the view, not in the screen.
    EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 768, 1024));
    EXPECT_EQ(driver.application()->statusBarOrientation(), UIInterfaceOrientationLandscapeLeft);
    // A launch in landscape is carried out as a turn from portrait, so the controller hears of it
    // like any other.
    EXPECT_EQ(app->controller->rotatedFrom, UIInterfaceOrientationPortrait);
    const Ref<UIView>& view = app->controller->view();
    // The screen's 768 points less the 20 of the status bar leave 748 for the height, and the long
    // side, 1024, becomes the width.
    EXPECT_EQ(view->bounds().size, CGSizeMake(1024, 748)) << "interface width and height, less the status bar";
    // The view covers the application frame on the portrait screen.
    CGRect onScreen = view->frame();
    // The frame is the turned view's box on the portrait screen, so the sides swap to 748 by 1024
    // and the status bar's strip lies along the left: 20 + 748 = 768. A tolerance is used because
    // the turn goes through floating-point arithmetic.
    EXPECT_NEAR(onScreen.origin.x, 20, 1e-6);
    EXPECT_NEAR(onScreen.size.width, 748, 1e-6);
    EXPECT_NEAR(onScreen.size.height, 1024, 1e-6);
}

TEST(ControllerLifetime, AScreenPoppedWhileItsNavigationControllerDiesForgetsIt) {
    // The pop's animation still holds the leaving screen when its navigation
    // controller goes away; the screen must not keep pointing at it.
    UITestDriver::Options options;
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<TestAppDelegate>();
    driver.start(app);
    auto root = make<LoggingController>("Root", app->log);
    // Held by the test for its whole length, so its links can still be queried after the
    // navigation controller has gone.
    auto leaving = make<LoggingController>("Leaving", app->log);
    auto nav = make<UINavigationController>(root);
    app->tabs->setViewControllers({nav, app->second});
    driver.runUntilIdle();
    nav->pushViewController(leaving, false);
    driver.runUntilIdle();
    ASSERT_EQ(leaving->navigationController(), nav);

    nav->popViewControllerAnimated(true);
    driver.runUntilIdle(); // the slide waits for the manual clock
    // Takes the navigation controller out of the tabs in mid-pop, leaving the test's own reference
    // to be dropped next.
    app->tabs->setViewControllers({app->second});
    driver.runUntilIdle();
    Weak<UINavigationController> gone = nav;
    nav.reset();
    // The checks that follow mean something only if the navigation controller is really destroyed,
    // so the test stops here if something still holds it.
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(leaving->containerParent(), nullptr);
    EXPECT_EQ(leaving->navigationController(), nullptr);
    // Lets the pop's animation end after its navigation controller is gone; finishing must neither
    // need that controller nor restore a link to it.
    driver.advanceClock(1);
    EXPECT_EQ(leaving->parentViewController(), nullptr);
}

namespace {
// The application's screen and, over it, a second window with a controller
// of its own (as a popup's window has).
class TwoWindowsDelegate : public TurningDelegate {
public:
    // The base class sets up the main window first. The overlay is then shown by unhiding it,
    // which puts it on screen without making it the key window.
    void applicationDidFinishLaunching(UIApplication& application) override {
        TurningDelegate::applicationDidFinishLaunching(application);
        overlay = make<UIWindow>(UIScreen::mainScreen()->bounds());
        overlay->setWindowLevel(UIWindowLevelAlert);
        front = make<TurningController>();
        overlay->addSubview(front->view());
        overlay->setHidden(false);
    }
    Ref<UIWindow> overlay;
    Ref<TurningController> front;
};
} // namespace

TEST(Rotation, EveryVisibleWindowsControllerTurns) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    UITestDriver driver(options);
    auto app = make<TwoWindowsDelegate>();
    driver.start(app);
    driver.rotate(UIInterfaceOrientationLandscapeLeft);
    // The overlay's controller is checked as well as the main one, since turning only the key
    // window would leave the overlay at its portrait size.
    EXPECT_EQ(app->front->rotatedFrom, UIInterfaceOrientationPortrait);
    EXPECT_EQ(app->controller->rotatedFrom, UIInterfaceOrientationPortrait);
    EXPECT_EQ(app->controller->view()->bounds().size, CGSizeMake(1024, 748));
    EXPECT_EQ(app->front->view()->bounds().size, CGSizeMake(1024, 748));
}

namespace {
// Allows every orientation and writes down what it hears of turns and
// appearing.
class TurnLogging : public LoggingController {
public:
    using LoggingController::LoggingController;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
    void willRotateToInterfaceOrientation(UIInterfaceOrientation to, double) override {
        log_.push_back(name_ + ".willRotate " + nameOf(to));
    }
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation to, double) override {
        log_.push_back(name_ + ".willAnimateRotation " + nameOf(to));
    }
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override {
        // Measures the view at the moment of the call, so the line also proves that the new size
        // is in place by the time didRotate is heard.
        log_.push_back(name_ + ".didRotate from " + nameOf(from) + ", " +
                       (view()->bounds().size.width > view()->bounds().size.height ? "wide" : "tall"));
    }
    // Both landscape directions give the same word, so the log tells a change of shape but not
    // which way the device was turned.
    static std::string nameOf(UIInterfaceOrientation orientation) {
        return UIInterfaceOrientationIsLandscape(orientation) ? "landscape" : "portrait";
    }
};

// Two tabs: a navigation controller of screens, and one screen.
class TurningTabsDelegate : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        under = make<TurnLogging>("Under", log);
        navigation = make<UINavigationController>(under);
        other = make<TurnLogging>("Other", log);
        tabs = make<UITabBarController>();
        tabs->setViewControllers({navigation, other});
        window->addSubview(tabs->view());
        window->makeKeyAndVisible();
    }
    // Declared before the controllers that write into it, so it is the last member to be
    // destroyed.
    Log log;
    Ref<UIWindow> window;
    Ref<TurnLogging> under, other;
    Ref<UINavigationController> navigation;
    Ref<UITabBarController> tabs;
};
} // namespace

// A screen that was not shown while the interface turned (under a pushed
// one, or in a tab not chosen) hears of the turn, once, just before it
// appears again, already at its new size; one that is shown again in the
// orientation it was laid out for hears nothing.
TEST(Rotation, AScreenHiddenDuringATurnHearsOfItWhenItShowsAgain) {
    struct Case {
        const char* what;
        bool pushed; // else in the other tab
        // Must not be empty, as its last entry is compared with the status bar after the turns.
        // The expected lines depend on the orientation the screen was last laid out in and on this
        // last entry: portrait, landscape, portrait cancels out, while two landscapes in a row
        // count as one turn from portrait.
        std::vector<UIInterfaceOrientation> turns;
        Log heard;
    };
    const Case cases[] = {
        {"under a pushed screen, turned",
         true,
         {UIInterfaceOrientationLandscapeLeft},
         {"Under.willRotate landscape", "Under.willAnimateRotation landscape", "Under.didRotate from portrait, wide",
          "Under.viewWillAppear"}},
        {"under a pushed screen, turned there and back",
         true,
         {UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationPortrait},
         {"Under.viewWillAppear"}},
        {"under a pushed screen, turned from one landscape to the other",
         true,
         {UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight},
         {"Under.willRotate landscape", "Under.willAnimateRotation landscape", "Under.didRotate from portrait, wide",
          "Under.viewWillAppear"}},
        {"in the tab not chosen, turned",
         false,
         {UIInterfaceOrientationLandscapeRight},
         {"Under.willRotate landscape", "Under.willAnimateRotation landscape", "Under.didRotate from portrait, wide",
          "Under.viewWillAppear"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UITestDriver driver;
        auto app = make<TurningTabsDelegate>();
        driver.start(app);
        // Hides the Under screen in one of two ways and lets that settle, so it is off screen
        // before the first turn.
        if (c.pushed) app->navigation->pushViewController(make<TurnLogging>("Over", app->log), false);
        else app->tabs->setSelectedIndex(1);
        driver.runUntilIdle();
        for (UIInterfaceOrientation turn : c.turns) driver.rotate(turn);
        // Makes sure the turns were accepted; otherwise the case that expects no rotation lines
        // would pass without having tested anything.
        ASSERT_EQ(driver.application()->statusBarOrientation(), c.turns.back());
        // Drops what was written while hiding and turning, including the lines of the screen that
        // was visible, so only the return is measured.
        app->log.clear();

        if (c.pushed) app->navigation->popViewControllerAnimated(false);
        else app->tabs->setSelectedIndex(0);
        driver.runUntilIdle();
        // Keeps the Under screen's lines but leaves out its viewDid callbacks. "Under.didRotate"
        // stays, because it does not begin with "Under.viewDid".
        Log heard;
        for (const std::string& line : app->log)
            if (line.starts_with("Under.") && !line.starts_with("Under.viewDid")) heard.push_back(line);
        EXPECT_EQ(heard, c.heard);

        // Told once: the next appearance hears nothing more.
        if (c.pushed) app->navigation->pushViewController(make<TurnLogging>("Over", app->log), false);
        else app->tabs->setSelectedIndex(1);
        // Hides the screen a second time, now without a turn in between, and clears the log so
        // that only its next return is examined.
        driver.runUntilIdle();
        app->log.clear();
        if (c.pushed) app->navigation->popViewControllerAnimated(false);
        else app->tabs->setSelectedIndex(0);
        driver.runUntilIdle();
        // The fragment "Rotat" is common to willRotate, willAnimateRotation and didRotate. The
        // whole log is searched here, not only the lines of the returning screen.
        for (const std::string& line : app->log) EXPECT_EQ(line.find("Rotat"), std::string::npos) << line;
    }
}
