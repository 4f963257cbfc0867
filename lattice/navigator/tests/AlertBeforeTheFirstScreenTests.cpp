// An alert that comes up before the application's first screen, as one a
// keyring's early answer brings while a saved session is still to be
// opened: the screens come up in a window of their own, under it; the alert
// stays on top and answers; and the popups shown once it has gone (action
// sheets, and popovers on the tablet) come up over the screens and answer.
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPopoverController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zd::test {
namespace {

// What the popups were answered with, in order.
class Answers : public UIAlertViewDelegate, public UIActionSheetDelegate {
public:
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long index) override {
        log.push_back(alert.title() + " " + std::to_string(index));
    }
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) override {
        log.push_back(sheet.title() + " " + std::to_string(index));
    }
    std::vector<std::string> log;
};

// A popover's content: one button that says it was pressed.
class Panel : public UIViewController {
public:
    explicit Panel(std::vector<std::string>& log) : log_(log) { setContentSizeForViewInPopover(CGSizeMake(300, 200)); }
    void loadView() override {
        UIViewController::loadView();
        view()->setBackgroundColor(UIColor::whiteColor());
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setTitle("Inside", UIControlStateNormal);
        button->setFrame(CGRectMake(20, 20, 200, 44));
        button->addTarget(UIAction([this](Object*) { log_.push_back("Inside"); }), UIControlEventTouchUpInside);
        view()->addSubview(button);
    }

private:
    std::vector<std::string>& log_;
};

struct Device {
    const char* name;
    UIDeviceProfile profile;
};

void PrintTo(const Device& device, std::ostream* out) { *out << device.name; }

class AlertBeforeTheFirstScreenTest : public ::testing::TestWithParam<Device> {
protected:
    void SetUp() override {
        std::filesystem::remove(defaultsPath());
        UITestDriver::Options options;
        options.profile = GetParam().profile;
        driver.emplace(options);
        driver->start(make<UIApplicationDelegate>());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        registerTestScreens(*navigator->URLMap());
        navigator->setDefaults(make<UserDefaults>(defaultsPath()));
    }

    void TearDown() override {
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        navigator->removeAllViewControllers();
        navigator->window()->setHidden(true);
        navigator = nullptr;
        LTBaseNavigator::setGlobalNavigator(nullptr);
        driver->runUntilIdle();
        driver.reset();
        std::filesystem::remove(defaultsPath());
    }

    static std::string defaultsPath() {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "navigator-tests";
        std::filesystem::create_directories(folder);
        return (folder / (std::string("AlertBeforeTheFirstScreen.") + GetParam().name + ".json")).string();
    }

    // Whether a finger in the middle of the screen's view would touch it.
    bool reachable(const Ref<UIViewController>& screen) const {
        return driver->reaches(screen->view(), driver->screenCenter(*screen->view()));
    }

    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_P(AlertBeforeTheFirstScreenTest, StaysOnTopOfTheScreensThatComeUpUnderIt) {
    make<UIAlertView>("Login Not Cleared", "The keyring kept it.", Weak<UIAlertViewDelegate>(answers), "OK")->show();
    driver->runUntilIdle();

    // A saved session opens its screens, as at a launch.
    navigator->setPersistenceMode(2);
    navigator->defaults().setObject(Array{Dictionary{{LTBaseNavigator::NavigatorURLKey, "zd://shared/first"}},
                                          Dictionary{{LTBaseNavigator::NavigatorURLKey, "zd://screen/second"}}},
                                    LTBaseNavigator::HistoryKey);
    Ref<UIViewController> second = navigator->restoreViewControllers();
    driver->runUntilIdle();
    ASSERT_TRUE(second);
    EXPECT_EQ(navigator->window()->windowLevel(), UIWindowLevelNormal) << "the screens' window is not the alert's";
    EXPECT_NE(UIWindow::keyWindow(), navigator->window()) << "the alert keeps the keys";
    EXPECT_FALSE(reachable(second)) << "the alert covers the screen";
    EXPECT_TRUE(driver->savePNG(picturePath(std::string("alert-before-first-screen-") + GetParam().name + ".png")));

    ASSERT_TRUE(driver->pressAlertButton("OK")) << "the alert is on top";
    EXPECT_EQ(answers->log, (std::vector<std::string>{"Login Not Cleared 0"}));
    EXPECT_EQ(UIWindow::keyWindow(), navigator->window());
    EXPECT_TRUE(reachable(second));
    EXPECT_EQ(driver->viewControllerStack().back(), second);

    // A sheet shown from the screen comes up over it and answers.
    make<UIActionSheet>("Forum", Weak<UIActionSheetDelegate>(answers), "Cancel", "", std::vector<std::string>{"Refresh"})
        ->showFromRect(CGRectMake(10, 10, 40, 40), second->view(), false);
    driver->runUntilIdle();
    ASSERT_TRUE(driver->pressSheetButton("Refresh"));
    EXPECT_EQ(answers->log.back(), "Forum 0");
    EXPECT_TRUE(reachable(second)) << "the sheet went";

    if (GetParam().profile.idiom != UIUserInterfaceIdiomPad) return;
    auto popover = make<UIPopoverController>(make<Panel>(answers->log));
    popover->presentPopoverFromRect(CGRectMake(10, 10, 40, 40), second->view(), UIPopoverArrowDirectionAny, false);
    driver->runUntilIdle();
    ASSERT_TRUE(driver->tap("Inside"));
    EXPECT_EQ(answers->log.back(), "Inside");
    popover->dismissPopoverAnimated(false);
}

INSTANTIATE_TEST_SUITE_P(OnEachDevice, AlertBeforeTheFirstScreenTest,
                         ::testing::Values(Device{"Phone", UIDeviceProfile::phone()},
                                           Device{"Tablet", UIDeviceProfile::tablet()}),
                         [](const ::testing::TestParamInfo<Device>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zd::test
