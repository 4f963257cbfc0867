/*
 * Drives popovers and action sheets through a headless UITestDriver and checks where they appear,
 * who gets touches and keys, and what their delegates hear. Each test starts an application
 * delegate that builds a window, presents something from a button or bar item, and lets the driver
 * run until idle so that animations and callbacks settle before the checks. Panel and PopoverApp
 * write into one shared list of strings, so a single comparison proves both which callbacks ran
 * and their order across the two objects. Because a panel keeps a reference to that list, the list
 * has to outlive the panel.
 */
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/BarButton.h"
#include "platform/foundation/tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zd;

namespace {

// The popover's content: a view with one button, which reports what happens to it by appending
// words to a log owned by the test. viewWillDisappear is not overridden, so closing shows up in
// the log as "didDisappear" alone.
class Panel : public UIViewController {
public:
    // The size is set in the constructor, before a popover sees the panel. Placement checks below
    // rely on this 300 by 200 content.
    explicit Panel(std::vector<std::string>& log) : log_(log) { setContentSizeForViewInPopover(CGSizeMake(300, 200)); }
    void loadView() override {
        UIViewController::loadView();
        view()->setBackgroundColor(UIColor::whiteColor());
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setTitle("Inside", UIControlStateNormal);
        button->setFrame(CGRectMake(20, 20, 200, 44));
        // The action captures the raw this pointer, so the panel must stay alive for as long as
        // its button can be pressed.
        button->addTarget(UIAction([this](Object*) { log_.push_back("pressed"); }), UIControlEventTouchUpInside);
        view()->addSubview(button);
    }
    void viewWillAppear(bool) override { log_.push_back("willAppear"); }
    void viewDidAppear(bool) override { log_.push_back("didAppear"); }
    void viewDidDisappear(bool) override { log_.push_back("didDisappear"); }
    // Returning true means the panel has used the key. With answersEscape off, the base class
    // gives the answer and nothing is logged, which is how a test tells the two routes apart.
    bool handleEscape() override {
        if (!answersEscape) return UIViewController::handleEscape();
        log_.push_back("escape");
        return true;
    }
    bool answersEscape = false;

private:
    // A reference, not a copy: entries from the panel and from the delegate land in the same list
    // in the order they happen.
    std::vector<std::string>& log_;
};

// Plays two roles with one object: it starts the application with a window and an anchor button,
// and it answers for the popover. Some tests use it just as a popover delegate and never start it,
// in which case window and anchor stay null.
class PopoverApp : public UIApplicationDelegate, public UIPopoverControllerDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::grayColor());
        anchor = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        anchor->setTitle("Sections", UIControlStateNormal);
        anchor->setFrame(CGRectMake(600, 100, 120, 44));
        window->addSubview(anchor);
        window->makeKeyAndVisible();
    }
    // The question is logged before it is answered, so a refusal leaves a trace too.
    bool popoverControllerShouldDismissPopover(UIPopoverController&) override {
        log.push_back("shouldDismiss");
        return allowDismiss;
    }
    void popoverControllerDidDismissPopover(UIPopoverController&) override { log.push_back("didDismiss"); }

    Ref<UIWindow> window;
    Ref<UIButton> anchor;
    std::vector<std::string> log;
    // Refuses by default; a test that wants a tap outside or Escape to close the popover has to
    // turn this on first.
    bool allowDismiss = false;
};

} // namespace

TEST(Popover, FloatsByItsAnchorAndClosesOnlyWhenTheDelegateAgrees) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    UITestDriver driver(options);
    auto app = make<PopoverApp>();
    driver.start(app);
    auto popover = make<UIPopoverController>(make<Panel>(app->log));
    // The same object is already the application delegate; the cast hands over its other
    // interface, so its answers go to the log the panel writes to.
    popover->setDelegate(std::static_pointer_cast<UIPopoverControllerDelegate>(app));
    popover->presentPopoverFromRect(app->anchor->bounds(), app->anchor, UIPopoverArrowDirectionAny, true);
    // The presentation is animated, so the arrow, the frame and "didAppear" are checked after the
    // driver has settled.
    driver.runUntilIdle();
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionUp) << "room below the button";
    CGRect panel = popover->panel()->convertRectToView(popover->panel()->bounds(), nullptr);
    // The anchor starts at y 100 and is 44 tall, which gives 144.
    EXPECT_EQ(panel.origin.y, 144) << "hangs from the button's bottom";
    // Centred on the anchor's middle at x 660, content 300 wide would reach 810 on a screen 768
    // wide. The panel therefore has to shift left to keep its 10 point margin.
    EXPECT_LE(CGRectGetMaxX(panel), 768 - 10) << "kept on screen";
    EXPECT_EQ(app->log, (std::vector<std::string>{"willAppear", "didAppear"}));

    ASSERT_TRUE(driver.tap("Inside"));
    EXPECT_EQ(app->log.back(), "pressed");
    // This point is far below the panel and away from the anchor, so it counts as a tap outside.
    // The delegate is asked, refuses, and the popover stays.
    driver.tapAt({100, 900});
    EXPECT_EQ(app->log.back(), "shouldDismiss");
    EXPECT_TRUE(popover->isPopoverVisible()) << "the delegate refused";
    app->allowDismiss = true;
    driver.tapAt({100, 900});
    EXPECT_FALSE(popover->isPopoverVisible());
    // The second "shouldDismiss" belongs to the tap that was allowed. The panel has disappeared
    // before the delegate is told of the dismissal.
    EXPECT_EQ(app->log, (std::vector<std::string>{"willAppear", "didAppear", "pressed", "shouldDismiss", "shouldDismiss",
                                                  "didDisappear", "didDismiss"}));
    EXPECT_TRUE(driver.tap("Sections")) << "the screen takes touches again";

    // Near the bottom there is only room above.
    app->anchor->setFrame(CGRectMake(20, 900, 120, 44));
    // The moved anchor ends at y 944, leaving 80 points of a 1024 point screen beneath it, too
    // little for content 200 tall. The panel goes above and its arrow points down.
    popover->presentPopoverFromRect(app->anchor->bounds(), app->anchor, UIPopoverArrowDirectionAny, false);
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionDown);
    // An alert-level window still shows and takes touches above it.
    auto alert = make<UIWindow>(CGRectMake(0, 0, 768, 1024));
    alert->setWindowLevel(UIWindowLevelAlert);
    alert->setBackgroundColor(UIColor::redColor());
    alert->setHidden(false);
    driver.runUntilIdle();
    auto screen = driver.renderScreen();
    // With the panel above an anchor at y 900, this point lies where the white panel would show.
    // Full red with no green means the alert window is drawn over it.
    EXPECT_EQ(screen->pixelAt(200, 800).r, 255);
    EXPECT_EQ(screen->pixelAt(200, 800).g, 0);
    EXPECT_FALSE(driver.tap("Inside")) << "the alert covers the popover";
    alert->setHidden(true);
    popover->dismissPopoverAnimated(false);
    // After a close by the user the last entry would be "didDismiss", as in the list checked
    // earlier.
    EXPECT_EQ(app->log.back(), "didDisappear") << "closing in code tells the delegate nothing";
}

// Presenting under the driver's default options must throw instead of showing something, and the
// failed attempt must leave the popover reporting that it is not visible.
TEST(Popover, IsForTheTabletOnly) {
    UITestDriver driver;
    auto app = make<PopoverApp>();
    driver.start(app);
    // Declared before the popover so that it is destroyed after it; the panel inside holds a
    // reference to this list.
    std::vector<std::string> log;
    auto popover = make<UIPopoverController>(make<Panel>(log));
    EXPECT_THROW(popover->presentPopoverFromRect(CGRectMake(0, 0, 10, 10), app->window, UIPopoverArrowDirectionAny, false),
                 std::logic_error);
    EXPECT_FALSE(popover->isPopoverVisible());
}

namespace {
// Records each sheet callback with its button index, so one comparison covers both the order
// (clicked, will dismiss, did dismiss) and the button reported.
class SheetLog : public UIActionSheetDelegate {
public:
    void actionSheetClickedButtonAtIndex(UIActionSheet&, long index) override { log.push_back("clicked " + std::to_string(index)); }
    void actionSheetWillDismissWithButtonIndex(UIActionSheet&, long index) override {
        log.push_back("willDismiss " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long index) override {
        log.push_back("didDismiss " + std::to_string(index));
    }
    std::vector<std::string> log;
};
} // namespace

TEST(Popover, ATabletSheetFromABarButtonSitsInAPopoverAndATapOutsideCancelsIt) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    UITestDriver driver(options);
    auto app = make<PopoverApp>();
    driver.start(app);
    auto toolbar = make<UIToolbar>(CGRectMake(0, 960, 768, 44));
    auto share = make<UIBarButtonItem>("Share", UIBarButtonItemStyleBordered);
    toolbar->setItems({share});
    app->window->addSubview(toolbar);
    driver.runUntilIdle();

    auto log = make<SheetLog>();
    // Mail and Copy take indexes 0 and 1, and Cancel follows as 2. The logs compared below depend
    // on this numbering.
    auto sheet = make<UIActionSheet>("Share", log, "Cancel", "", std::vector<std::string>{"Mail", "Copy"});
    sheet->showFromBarButtonItem(share, true);
    driver.runUntilIdle();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_NE(driver.findView("Mail"), nullptr);
    // Cancel has no button on screen here but keeps its index, which the tap outside reports
    // further down.
    EXPECT_EQ(driver.findView("Cancel"), nullptr) << "a popover has no cancel button";
    CGRect onScreen = sheet->convertRectToView(sheet->bounds(), nullptr);
    // The toolbar's top edge is at y 960, so the sheet's lower edge has to stay above that.
    EXPECT_LT(CGRectGetMaxY(onScreen), 960) << "above the bar it came from";
    EXPECT_EQ(onScreen.size.width, 320);

    driver.tapAt({100, 300});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
    EXPECT_EQ(log->log, (std::vector<std::string>{"clicked 2", "willDismiss 2", "didDismiss 2"}))
        << "a tap outside is the cancel button";

    // Shown again from a rectangle, a button still chooses.
    log->log.clear();
    sheet->showFromRect(app->anchor->bounds(), app->anchor, false);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.pressSheetButton("Copy"));
    EXPECT_EQ(log->log, (std::vector<std::string>{"clicked 1", "willDismiss 1", "didDismiss 1"}));
    EXPECT_FALSE(sheet->isVisible());
}

namespace {
// A pushed screen with the buttons a forum screen has: "Exit" on the left,
// the system action button on the right. It turns with the tablet.
class BarScreen : public UIViewController {
public:
    // The items are kept as fields because the test has to disable them, present from them and
    // find the buttons built for them.
    BarScreen() {
        setTitle("Topics");
        exit = make<UIBarButtonItem>("Exit", UIBarButtonItemStyleBordered);
        action = make<UIBarButtonItem>(UIBarButtonSystemItemAction);
        navigationItem()->setLeftBarButtonItem(exit);
        navigationItem()->setRightBarButtonItem(action);
    }
    // Without this the screen could refuse a turn, and the rotation test needs it to accept each
    // orientation it asks for.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
    Ref<UIBarButtonItem> exit, action;
};

class BarApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        screen = make<BarScreen>();
        navigation = make<UINavigationController>(make<UIViewController>());
        // Pushed above a plain root controller and without animation, so the screen and its bar
        // buttons are in place when the window is shown.
        navigation->pushViewController(screen, false);
        window->addSubview(navigation->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<BarScreen> screen;
    Ref<UINavigationController> navigation;
};

// A view's frame in the coordinates the popover's panel is laid out in.
CGRect inPanelSpace(const UIPopoverController& popover, const UIView& view) {
    // The first conversion ends in the coordinates of the view's own window; the window's
    // transform then carries the rectangle out of that window. Both are needed because the
    // button's window and the panel's may be turned differently.
    CGRect onScreen = CGRectApplyAffineTransform(view.convertRectToView(view.bounds(), nullptr),
                                                 view.window()->transformToSuperview());
    return popover.panel()->superview()->convertRectFromView(onScreen, nullptr);
}

// The panel hangs from the button: just under it, across its middle, and
// clear of the other side of the bar.
void expectHangsFrom(const UIPopoverController& popover, const UIView& button, const UIView& other) {
    // A failed ASSERT in a helper returns from the helper alone, so the calling test carries on
    // after it.
    ASSERT_TRUE(popover.panel() && popover.panel()->superview());
    EXPECT_FALSE(popover.panel()->isHidden());
    EXPECT_EQ(popover.popoverArrowDirection(), UIPopoverArrowDirectionUp);
    // A frame is expressed in the superview's coordinates, so the button is brought into that same
    // space before the edges are compared.
    CGRect panel = popover.panel()->frame(), from = inPanelSpace(popover, button);
    // Half a point of slack absorbs rounding from the conversions.
    EXPECT_NEAR(panel.origin.y, CGRectGetMaxY(from), 0.5);
    EXPECT_GE(CGRectGetMidX(from), panel.origin.x);
    EXPECT_LE(CGRectGetMidX(from), CGRectGetMaxX(panel));
    EXPECT_FALSE(CGRectIntersectsRect(panel, inPanelSpace(popover, other))) << "the other button stays in sight";
}
} // namespace

// Screens take their buttons away while a menu is up, which makes the bar
// build new buttons; the menu must still come from the button it names,
// and follow it when the tablet turns.
TEST(Popover, APopoverFromABarButtonHangsFromThatButtonAndFollowsItOverATurn) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    UITestDriver driver(options);
    auto app = make<BarApp>();
    driver.start(app);
    const Ref<BarScreen>& screen = app->screen;
    // Looks the button up afresh on each call, because the bar may have replaced the view since
    // the last one. It matches by item, not by title, and returns null unless exactly one button
    // exists, so a leftover duplicate counts as a failure too.
    auto buttonFor = [&](const Ref<UIBarButtonItem>& item) -> Ref<UIView> {
        auto found = driver.findViews([&](const UIView& v) {
            auto* button = dynamic_cast<const detail::BarButton*>(&v);
            return button && button->item() == item;
        });
        return found.size() == 1 ? found.front() : nullptr;
    };

    std::vector<std::string> log;
    auto popover = make<UIPopoverController>(make<Panel>(log));
    // Disabling both items just before presenting stands in for a screen that takes its buttons
    // away, so the popover must find its anchor through the item and not through an old view.
    screen->action->setEnabled(false);
    screen->exit->setEnabled(false);
    popover->presentPopoverFromBarButtonItem(screen->action, UIPopoverArrowDirectionAny, true);
    driver.runUntilIdle();
    ASSERT_TRUE(popover->isPopoverVisible());
    ASSERT_TRUE(buttonFor(screen->action) && buttonFor(screen->exit));
    expectHangsFrom(*popover, *buttonFor(screen->action), *buttonFor(screen->exit));
    EXPECT_TRUE(driver.savePNG(test::picturePath("popover-from-bar-button-tablet.png")));

    // Turns to landscape and then back, so the popover must follow a change in both directions.
    for (UIInterfaceOrientation turn : {UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationPortrait}) {
        SCOPED_TRACE(turn);
        driver.rotate(turn);
        driver.runUntilIdle();
        // Confirms that the turn was accepted; otherwise the placement checks would pass without
        // having tested a rotation.
        ASSERT_EQ(driver.application()->statusBarOrientation(), turn);
        ASSERT_TRUE(popover->isPopoverVisible()) << "a turn does not close it";
        CGSize interface = popover->panel()->superview()->bounds().size;
        // The two comparisons must agree: wider than tall in landscape, and not wider than tall in
        // portrait.
        EXPECT_EQ(interface.width > interface.height, turn == UIInterfaceOrientationLandscapeLeft)
            << "the panel lies the way the interface does";
        expectHangsFrom(*popover, *buttonFor(screen->action), *buttonFor(screen->exit));
        if (turn == UIInterfaceOrientationLandscapeLeft) {
            EXPECT_TRUE(driver.savePNG(test::picturePath("popover-from-bar-button-turned-tablet.png")));
        }
    }
    ASSERT_TRUE(driver.tap("Inside"));
    EXPECT_EQ(log.back(), "pressed") << "the turned panel takes touches where it shows";

    // What it came from leaves the screen during a turn: it closes and says so.
    auto watcher = make<PopoverApp>();
    // Dismissal is allowed here, yet the expected log has no "shouldDismiss". Losing the anchor
    // closes the popover without asking, and the delegate is told afterwards.
    watcher->allowDismiss = true;
    popover->setDelegate(std::static_pointer_cast<UIPopoverControllerDelegate>(watcher));
    screen->navigationItem()->setRightBarButtonItem(nullptr);
    driver.rotate(UIInterfaceOrientationLandscapeRight);
    driver.runUntilIdle();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(watcher->log, std::vector<std::string>{"didDismiss"});
}

// Escape is the panel's own when it answers it, else a tap outside, which
// the delegate may refuse.
TEST(Popover, EscapeGoesToThePanelElseCountsAsATapOutside) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    UITestDriver driver(options);
    auto app = make<PopoverApp>();
    driver.start(app);
    // One row per outcome: who answers Escape, whether the popover is still open afterwards, and
    // the exact log the key press must produce.
    struct Case {
        const char* name;
        bool panelAnswers, allowDismiss, open;
        std::vector<std::string> log;
    };
    // In the first row the delegate would refuse, but it is not even asked, because the panel has
    // already used the key.
    const Case cases[] = {
        {"the panel answers", true, false, true, {"escape"}},
        {"the delegate refuses", false, false, true, {"shouldDismiss"}},
        {"the delegate agrees", false, true, false, {"shouldDismiss", "didDisappear", "didDismiss"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = make<Panel>(app->log);
        panel->answersEscape = c.panelAnswers;
        auto popover = make<UIPopoverController>(panel);
        popover->setDelegate(std::static_pointer_cast<UIPopoverControllerDelegate>(app));
        app->allowDismiss = c.allowDismiss;
        popover->presentPopoverFromRect(app->anchor->bounds(), app->anchor, UIPopoverArrowDirectionAny, false);
        driver.runUntilIdle();
        // Drops the entries made while appearing, so the comparison sees just what Escape caused.
        app->log.clear();
        driver.pressKey(UIKey::Escape);
        driver.runUntilIdle();
        EXPECT_EQ(app->log, c.log);
        EXPECT_EQ(popover->isPopoverVisible(), c.open);
        // Clears away a popover that Escape left open, so the next case starts with none on
        // screen. In the third case it is closed already.
        popover->dismissPopoverAnimated(false);
    }
}

// A popover floats beside the screen it came from: what is typed while it
// is up goes to that screen's field (keys, Backspace, Return, Tab), and the
// keys, which lie over the panel, never cover it. Escape stays the popover's.
TEST(Popover, TheFieldBeneathKeepsTheKeysAndThePanelStaysAboveThem) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    UITestDriver driver(options);
    auto app = make<PopoverApp>();
    driver.start(app);
    auto subject = make<UITextField>(CGRectMake(20, 20, 300, 31));
    auto body = make<UITextField>(CGRectMake(20, 60, 300, 31));
    app->window->addSubview(subject);
    app->window->addSubview(body);
    // Low on the screen, so a panel of its size meets the keys below it.
    app->anchor->setFrame(CGRectMake(250, 560, 120, 44));
    for (UIInterfaceOrientation orientation : {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft}) {
        SCOPED_TRACE(orientation == UIInterfaceOrientationPortrait ? "portrait" : "landscape");
        driver.rotate(orientation);
        // Both fields are shared by the two passes, so text from the portrait pass must not leak
        // into the landscape one.
        subject->setText("");
        body->setText("");
        // The field takes the keys before the popover is presented, so the panel has to be placed
        // with the keyboard already up.
        ASSERT_TRUE(subject->becomeFirstResponder());
        driver.runUntilIdle();
        auto panel = make<Panel>(app->log);
        auto popover = make<UIPopoverController>(panel);
        popover->setDelegate(std::static_pointer_cast<UIPopoverControllerDelegate>(app));
        popover->presentPopoverFromRect(app->anchor->bounds(), app->anchor, UIPopoverArrowDirectionAny, false);
        driver.runUntilIdle();
        ASSERT_TRUE(driver.application()->isKeyboardVisible());
        const CGRect keys = driver.application()->keyboardFrame();
        const CGRect shown = popover->panel()->convertRectToView(popover->panel()->bounds(), nullptr);
        EXPECT_FALSE(CGRectIntersectsRect(shown, keys))
            << "the panel at " << NSStringFromCGRect(shown) << ", the keys at " << NSStringFromCGRect(keys);

        // "Lathr" loses its last letter to Backspace and gains an "e", giving "Lathe". Tab then
        // moves to the second field, which receives "Tools", while the popover stays open
        // throughout.
        driver.typeText("Lathr");
        driver.pressBackspace();
        driver.typeText("e");
        driver.pressKey(UIKey::Tab);
        driver.typeText("Tools");
        driver.runUntilIdle();
        EXPECT_EQ(subject->text(), "Lathe");
        EXPECT_EQ(body->text(), "Tools");
        EXPECT_TRUE(popover->isPopoverVisible());

        app->log.clear();
        app->allowDismiss = true;
        driver.pressKey(UIKey::Escape);
        driver.runUntilIdle();
        EXPECT_FALSE(popover->isPopoverVisible()) << "Escape closes the popover";
        EXPECT_TRUE(body->isFirstResponder()) << "and the field keeps the keys";
        // Restores the refusing default and puts the keyboard away, so the next orientation starts
        // from the same state as the first.
        app->allowDismiss = false;
        body->resignFirstResponder();
        driver.runUntilIdle();
    }
}

// A popover opened by a menu's choice, as the menu's own popover closes
// (a forum screen's New Thread opening a composer with its chooser up),
// stands over the screen the menu stood over: what is typed while it is up
// goes to that screen's field, and once it closes the field keeps the keys.
TEST(Popover, OneOpenedAsAMenuClosesLeavesTheTypingToTheScreenBeneath) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    UITestDriver driver(options);
    auto app = make<PopoverApp>();
    driver.start(app);
    auto subject = make<UITextField>(CGRectMake(20, 20, 300, 31));
    app->window->addSubview(subject);
    // Turns a button choice on the sheet into a call of whatever function the test has stored, so
    // the popover opens from inside the menu's own callback.
    class Chooser : public Object, public UIActionSheetDelegate {
    public:
        std::function<void()> chosen;
        void actionSheetClickedButtonAtIndex(UIActionSheet&, long) override { chosen(); }
    };
    struct Case {
        const char* what;
        bool sheet; // a sheet in a popover, else a popover of its own
        bool animated;
    };
    const Case cases[] = {
        {"a menu sheet sliding away", true, true},
        {"a menu sheet gone at once", true, false},
        {"a popover fading away", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        subject->setText("");
        auto panel = make<Panel>(app->log);
        auto popover = make<UIPopoverController>(panel);
        // Captures the loop's locals by reference, so it must not be called after the iteration
        // ends. If the ASSERT fails it leaves just this lambda; the visibility check further down
        // then stops the test.
        auto openPopover = [&] {
            ASSERT_TRUE(subject->becomeFirstResponder());
            popover->presentPopoverFromRect(app->anchor->bounds(), app->anchor, UIPopoverArrowDirectionAny, true);
        };
        auto chooser = make<Chooser>();
        chooser->chosen = openPopover;
        // Both menus are declared outside the branches so that they live to the end of the
        // iteration, through the closing animation.
        Ref<UIActionSheet> menu;
        Ref<UIPopoverController> menuPopover;
        if (c.sheet) {
            // The sheet is given a weak reference, so the local chooser is what keeps the delegate
            // alive.
            menu = make<UIActionSheet>("", Weak<UIActionSheetDelegate>(chooser), "Cancel", "",
                                       std::vector<std::string>{"New Thread"});
            menu->showFromRect(app->anchor->bounds(), app->anchor, false);
        } else {
            menuPopover = make<UIPopoverController>(make<Panel>(app->log));
            menuPopover->presentPopoverFromRect(app->anchor->bounds(), app->anchor, UIPopoverArrowDirectionAny, false);
        }
        driver.runUntilIdle();
        if (c.sheet) {
            // The click runs the chooser's callback, which opens the popover while the sheet is on
            // its way out. The other branch opens the popover first and then removes the sheet in
            // one step.
            if (c.animated) menu->clickButtonAtIndex(0);
            else {
                chooser->chosen();
                menu->dismissWithClickedButtonIndex(0, false);
            }
        } else {
            // The driver is not run between these two calls, so the new popover opens while the
            // old one is still fading.
            menuPopover->dismissPopoverAnimated(c.animated);
            openPopover();
        }
        driver.runUntilIdle();
        ASSERT_TRUE(popover->isPopoverVisible());
        ASSERT_TRUE(driver.application()->isKeyboardVisible());
        driver.typeText("Lathe");
        EXPECT_EQ(subject->text(), "Lathe") << "typed under the popover";

        popover->dismissPopoverAnimated(true);
        driver.runUntilIdle();
        // Key status must come back to the application's window and not stay with the closed menu
        // or popover; otherwise the typing below would miss the field.
        EXPECT_EQ(UIWindow::keyWindow(), app->window);
        EXPECT_TRUE(subject->isFirstResponder());
        driver.typeText(" tools");
        // The new words are added to the "Lathe" typed earlier, which shows that the field kept
        // both its text and the keys.
        EXPECT_EQ(subject->text(), "Lathe tools");
        subject->resignFirstResponder();
        driver.runUntilIdle();
    }
}
