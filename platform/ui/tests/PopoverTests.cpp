#include "platform/graphics/UIColor.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

using namespace zd;

namespace {

class Panel : public UIViewController {
public:
    explicit Panel(std::vector<std::string>& log) : log_(log) { setContentSizeForViewInPopover(CGSizeMake(300, 200)); }
    void loadView() override {
        UIViewController::loadView();
        view()->setBackgroundColor(UIColor::whiteColor());
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setTitle("Inside", UIControlStateNormal);
        button->setFrame(CGRectMake(20, 20, 200, 44));
        button->addTarget(UIAction([this](Object*) { log_.push_back("pressed"); }), UIControlEventTouchUpInside);
        view()->addSubview(button);
    }
    void viewWillAppear(bool) override { log_.push_back("willAppear"); }
    void viewDidAppear(bool) override { log_.push_back("didAppear"); }
    void viewDidDisappear(bool) override { log_.push_back("didDisappear"); }

private:
    std::vector<std::string>& log_;
};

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
    bool popoverControllerShouldDismissPopover(UIPopoverController&) override {
        log.push_back("shouldDismiss");
        return allowDismiss;
    }
    void popoverControllerDidDismissPopover(UIPopoverController&) override { log.push_back("didDismiss"); }

    Ref<UIWindow> window;
    Ref<UIButton> anchor;
    std::vector<std::string> log;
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
    popover->setDelegate(std::static_pointer_cast<UIPopoverControllerDelegate>(app));
    popover->presentPopoverFromRect(app->anchor->bounds(), app->anchor, UIPopoverArrowDirectionAny, true);
    driver.runUntilIdle();
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionUp) << "room below the button";
    CGRect panel = popover->panel()->convertRectToView(popover->panel()->bounds(), nullptr);
    EXPECT_EQ(panel.origin.y, 144) << "hangs from the button's bottom";
    EXPECT_LE(CGRectGetMaxX(panel), 768 - 10) << "kept on screen";
    EXPECT_EQ(app->log, (std::vector<std::string>{"willAppear", "didAppear"}));

    ASSERT_TRUE(driver.tap("Inside"));
    EXPECT_EQ(app->log.back(), "pressed");
    driver.tapAt({100, 900});
    EXPECT_EQ(app->log.back(), "shouldDismiss");
    EXPECT_TRUE(popover->isPopoverVisible()) << "the delegate refused";
    app->allowDismiss = true;
    driver.tapAt({100, 900});
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(app->log, (std::vector<std::string>{"willAppear", "didAppear", "pressed", "shouldDismiss", "shouldDismiss",
                                                  "didDisappear", "didDismiss"}));
    EXPECT_TRUE(driver.tap("Sections")) << "the screen takes touches again";

    // Near the bottom there is only room above.
    app->anchor->setFrame(CGRectMake(20, 900, 120, 44));
    popover->presentPopoverFromRect(app->anchor->bounds(), app->anchor, UIPopoverArrowDirectionAny, false);
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionDown);
    // An alert-level window still shows and takes touches above it.
    auto alert = make<UIWindow>(CGRectMake(0, 0, 768, 1024));
    alert->setWindowLevel(UIWindowLevelAlert);
    alert->setBackgroundColor(UIColor::redColor());
    alert->setHidden(false);
    driver.runUntilIdle();
    auto screen = driver.renderScreen();
    EXPECT_EQ(screen->pixelAt(200, 800).r, 255);
    EXPECT_EQ(screen->pixelAt(200, 800).g, 0);
    EXPECT_FALSE(driver.tap("Inside")) << "the alert covers the popover";
    alert->setHidden(true);
    popover->dismissPopoverAnimated(false);
    EXPECT_EQ(app->log.back(), "didDisappear") << "closing in code tells the delegate nothing";
}

TEST(Popover, IsForTheTabletOnly) {
    UITestDriver driver;
    auto app = make<PopoverApp>();
    driver.start(app);
    std::vector<std::string> log;
    auto popover = make<UIPopoverController>(make<Panel>(log));
    EXPECT_THROW(popover->presentPopoverFromRect(CGRectMake(0, 0, 10, 10), app->window, UIPopoverArrowDirectionAny, false),
                 std::logic_error);
    EXPECT_FALSE(popover->isPopoverVisible());
}

namespace {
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
    auto sheet = make<UIActionSheet>("Share", log, "Cancel", "", std::vector<std::string>{"Mail", "Copy"});
    sheet->showFromBarButtonItem(share, true);
    driver.runUntilIdle();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_NE(driver.findView("Mail"), nullptr);
    EXPECT_EQ(driver.findView("Cancel"), nullptr) << "a popover has no cancel button";
    CGRect onScreen = sheet->convertRectToView(sheet->bounds(), nullptr);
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
