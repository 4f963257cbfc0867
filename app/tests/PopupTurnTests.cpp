// Every popup the program shows, opened on the phone and on the tablet in
// each orientation the device takes, turned while it is up, then closed: the
// popup stands upright for the interface with its panels and bars inside
// the screen each time, and the screens beneath it stand upright, as large
// as the interface, once it has gone. Popups that turn themselves and a
// window that turns the controllers placed in it must never add their turns
// up nor miss one.
#include "app/tests/support/ProgramScreensFixture.h"
#include "lattice/controls/LTButton.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/popups/LTPostController.h"
#include "lattice/popups/LTTextBarController.h"
#include "lattice/views/LTView.h"
#include "lattice/views/ProgressHUD.h"
#include "lattice/views/TextAlertView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "screens/profile/ProfilePhotosPhotosPreviewViewController.h"
#include "social/SNDialog.h"
#include "social/SNSettings.h"
#include "social/SocialNet.h"
#include "tools/demo-forum/DemoForum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

class StartScreen : public test::ProgramStartScreen {
public:
    // As the program's screens: every orientation the device supports.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
        return LTIsSupportedOrientation(orientation);
    }
};

class SignInListener : public SocialNetSessionDelegate {};

class PopupContent : public UIViewController {
public:
    PopupContent() { setContentSizeForViewInPopover(CGSizeMake(320, 240)); }
};

const char* nameOf(UIInterfaceOrientation orientation) {
    switch (orientation) {
    case UIInterfaceOrientationLandscapeLeft: return "landscape left";
    case UIInterfaceOrientationLandscapeRight: return "landscape right";
    case UIInterfaceOrientationPortraitUpsideDown: return "upside down";
    default: return "portrait";
    }
}

// Where the view lies on the screen, and whether the interface's x axis is
// the view's own there (whole quarter turns only).
::testing::AssertionResult uprightInside(const UIView& view, UIInterfaceOrientation orientation) {
    const CGPoint start = view.convertPointToView(CGPointZero, nullptr);
    const CGPoint end = view.convertPointToView(CGPointMake(1, 0), nullptr);
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    const CGAffineTransform interface = LTRotateTransformForOrientation(orientation);
    const double x = (end.x - start.x) / length, y = (end.y - start.y) / length;
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    const CGRect screen = CGRectInset(UIScreen::mainScreen()->bounds(), -0.5, -0.5);
    if (std::fabs(x - interface.a) > 0.01 || std::fabs(y - interface.b) > 0.01)
        return ::testing::AssertionFailure() << UITestDriver::className(view) << " turned with its x axis along (" << x
                                             << ", " << y << ") on the screen";
    if (frame.origin.x < screen.origin.x || frame.origin.y < screen.origin.y ||
        CGRectGetMaxX(frame) > CGRectGetMaxX(screen) || CGRectGetMaxY(frame) > CGRectGetMaxY(screen))
        return ::testing::AssertionFailure() << UITestDriver::className(view) << " lies at "
                                             << NSStringFromCGRect(frame) << ", beyond the screen";
    return ::testing::AssertionSuccess();
}

// Gone from the screen: out of the windows that show, or moved off the
// screen (a text bar slides below its view's bottom edge and stays there).
bool offScreen(const UIView& view) {
    Ref<UIWindow> window = view.window();
    if (!window || window->isHidden()) return true;
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    return !CGRectIntersectsRect(CGRectInset(frame, 1, 1), UIScreen::mainScreen()->bounds());
}

// The application frame as the interface shows it.
CGSize interfaceSize(UIInterfaceOrientation orientation) {
    const CGSize size = UIScreen::mainScreen()->applicationFrame().size;
    return UIInterfaceOrientationIsLandscape(orientation) ? CGSizeMake(size.height, size.width) : size;
}

class PopupTurnTest : public test::ProgramScreensFixture {
public:
    void start(const UIDeviceProfile& profile) {
        ASSERT_NO_FATAL_FAILURE(startForum("popup-turns", {}));
        SNSettings& social = SNSettings::shared();
        social.dialogBaseURL = social.restBaseURL = social.graphBaseURL = forum->baseURL() + "/social";
        UITestDriver::Options driverOptions;
        driverOptions.profile = profile;
        startProgram<StartScreen>(driverOptions, Addresses::StartOnly);
    }

    void TearDown() override {
        stop();
        SNSettings::shared() = {};
    }

    // Every screen of the program's window that shows: upright and as large
    // as the interface.
    void expectScreensUpright(UIInterfaceOrientation orientation) {
        Ref<UIWindow> window = navigator->window();
        ASSERT_TRUE(window);
        int screens = 0;
        for (const Ref<UIView>& view : window->subviews()) {
            if (view->isHidden() || !view->owningViewController()) continue;
            ++screens;
            EXPECT_TRUE(uprightInside(*view, orientation)) << "a screen beneath";
            EXPECT_EQ(view->bounds().size, interfaceSize(orientation)) << UITestDriver::className(*view);
        }
        EXPECT_GT(screens, 0);
    }

    // What a popup's steps open and close, kept between them.
    Ref<ProfilePhotosPhotosPreviewViewController> preview;
    Ref<LTTextBarController> textBar;
    Ref<UIAlertView> alert;
    Ref<TextAlertView> textAlert;
    Ref<UIActionSheet> sheet;
    Ref<UIPopoverController> popover;
    Ref<ProgressHUD> hud;
    Ref<SocialNet> session;
    std::shared_ptr<SignInListener> listener = std::make_shared<SignInListener>();

protected:
    void mapScreens() override { mapTextBar(); }
    // The next start finds the device upright.
    void closeOpenViews() override { driver->rotate(UIInterfaceOrientationPortrait); }
};

// One popup: how it opens over the start screen (answering the views that
// must stand upright inside the screen), what else holds while it is up,
// and how it closes.
struct Popup {
    const char* name;
    bool tabletOnly;
    std::function<std::vector<Ref<UIView>>(PopupTurnTest&)> open;
    std::function<void(PopupTurnTest&)> close;
    std::function<void(PopupTurnTest&)> whileUp = [](PopupTurnTest&) {};
    std::function<void(PopupTurnTest&)> cleanUp = [](PopupTurnTest&) {};
};

std::vector<Popup> popups() {
    return {
        {"caption editor", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.preview = make<ProfilePhotosPhotosPreviewViewController>();
             Ref<CGContext> picture = CGContext::createBitmap(40, 30);
             picture->fillRect(CGRectMake(0, 0, 40, 30));
             t.preview->setImage(UIImage::imageWithCGImage(picture->makeImage()));
             t.top()->presentModalViewController(t.preview, false);
             t.settle();
             t.preview->showCaptionEditor();
             t.settle();
             const Ref<LTPostController>& editor = t.preview->captionEditor();
             t.driver->typeText("A lathe");
             t.settle();
             return {editor->view(), std::static_pointer_cast<UIView>(editor->navigatorBar()),
                     std::static_pointer_cast<UIView>(editor->editingBox()),
                     std::static_pointer_cast<UIView>(editor->textView())};
         },
         [](PopupTurnTest& t) {
             t.preview->captionEditor()->post();
             t.settle();
             EXPECT_EQ(t.preview->caption(), "A lathe");
         },
         [](PopupTurnTest& t) {
             const Ref<LTPostController>& editor = t.preview->captionEditor();
             EXPECT_EQ(editor->navigatorBar()->bounds().size.width, editor->view()->bounds().size.width)
                 << "the bar spans the popup";
             EXPECT_EQ(editor->textView()->text(), "A lathe");
             EXPECT_FALSE(editor->textView()->isHidden()) << "the typed text shows";
         },
         [](PopupTurnTest& t) {
             t.preview->dismissModalViewControllerAnimated(false);
             t.settle();
         }},
        {"reply bar", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.textBar = std::dynamic_pointer_cast<LTTextBarController>(t.navigator->openURLAction(
                 LTURLAction::actionWithURLPath("zd://textBar")->applyQuery(Dictionary{{"text", "A comment"}})));
             t.settle();
             if (!t.textBar) return {};
             return {t.textBar->view(), std::static_pointer_cast<UIView>(t.textBar->postButton())};
         },
         [](PopupTurnTest& t) {
             t.textBar->cancel();
             t.settle();
         },
         [](PopupTurnTest& t) {
             const CGRect bar = t.textBar->view()->convertRectToView(t.textBar->view()->bounds(), nullptr);
             const CGRect keys = t.driver->application()->keyboardFrame();
             EXPECT_FALSE(CGRectIntersectsRect(CGRectInset(bar, 1, 1), keys))
                 << "the bar at " << NSStringFromCGRect(bar) << " lies under the keys at " << NSStringFromCGRect(keys);
         }},
        {"alert", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.alert = make<UIAlertView>("Turned", "An alert over the screen", Weak<UIAlertViewDelegate>(), "OK");
             t.alert->show();
             t.settle();
             return {t.alert};
         },
         [](PopupTurnTest& t) {
             t.alert->dismissWithClickedButtonIndex(0, true);
             t.settle();
         }},
        {"text alert", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.textAlert = make<TextAlertView>("Turned", "A text alert over the screen", Weak<TextAlertViewDelegate>(),
                                               std::string("OK"));
             t.textAlert->show();
             t.settle();
             return {t.textAlert};
         },
         [](PopupTurnTest& t) {
             t.textAlert->dismissWithClickedButtonIndex(0, true);
             t.settle();
         }},
        {"action sheet", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.sheet = make<UIActionSheet>("Turned", Weak<UIActionSheetDelegate>(), "Cancel", "",
                                           std::vector<std::string>{"One", "Two"});
             t.sheet->showInView(t.top()->view());
             t.settle();
             return {t.sheet};
         },
         [](PopupTurnTest& t) {
             t.sheet->dismissWithClickedButtonIndex(t.sheet->cancelButtonIndex(), true);
             t.settle();
         }},
        {"popover", true,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.popover = make<UIPopoverController>(make<PopupContent>());
             const Ref<UIView>& screen = t.top()->view();
             t.popover->presentPopoverFromRect(CGRectMake(CGRectGetMidX(screen->bounds()) - 20, 40, 40, 40), screen,
                                               UIPopoverArrowDirectionAny, true);
             t.settle();
             return {t.popover->panel()};
         },
         [](PopupTurnTest& t) {
             t.popover->dismissPopoverAnimated(true);
             t.settle();
         },
         [](PopupTurnTest& t) { EXPECT_TRUE(t.popover->isPopoverVisible()) << "shown again after the turn"; }},
        {"progress display", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             const Ref<UIView>& screen = t.top()->view();
             t.hud = make<ProgressHUD>(screen);
             screen->addSubview(t.hud);
             t.hud->setLabelText(std::string("Resizing and Uploading..."));
             t.hud->show(true);
             t.settle();
             return {t.hud, t.hud->indicator()};
         },
         [](PopupTurnTest& t) {
             t.hud->hide(true);
             t.settle();
             t.hud->removeFromSuperview();
         },
         [](PopupTurnTest& t) {
             EXPECT_EQ(t.hud->frame(), t.hud->superview()->bounds()) << "over the whole screen";
         }},
        {"sign-in dialog", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.session = make<SocialNet>("4242");
             t.session->authorize({}, t.listener);
             Ref<SNDialog> dialog = t.session->loginDialog();
             if (!dialog) return {};
             EXPECT_TRUE(t.driver->runUntil([&] { return !dialog->webView()->isLoading(); }, 120));
             t.settle();
             return {dialog, std::static_pointer_cast<UIView>(dialog->closeButton()), std::static_pointer_cast<UIView>(dialog->webView())};
         },
         [](PopupTurnTest& t) {
             t.session->loginDialog()->dismiss(true);
             t.settle();
         }},
    };
}

class PopupTurnTable : public PopupTurnTest,
                       public ::testing::WithParamInterface<bool /*tablet*/> {};

TEST_P(PopupTurnTable, EveryPopupStandsUprightWhenOpenedTurnedAndClosed) {
    const bool tablet = GetParam();
    start(tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
    if (HasFatalFailure()) return;
    // A phone does not turn upside down.
    std::vector<UIInterfaceOrientation> turns = {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft,
                                                 UIInterfaceOrientationLandscapeRight};
    if (tablet) turns.push_back(UIInterfaceOrientationPortraitUpsideDown);
    for (const Popup& popup : popups()) {
        if (popup.tabletOnly && !tablet) continue;
        for (size_t i = 0; i < turns.size(); ++i) {
            const UIInterfaceOrientation opened = turns[i], turned = turns[(i + 1) % turns.size()];
            SCOPED_TRACE(std::string(popup.name) + ", opened " + nameOf(opened) + ", turned " + nameOf(turned));
            driver->rotate(opened);
            ASSERT_EQ(driver->application()->statusBarOrientation(), opened);
            const std::vector<Ref<UIView>> views = popup.open(*this);
            ASSERT_FALSE(views.empty()) << "it opened";
            for (const Ref<UIView>& view : views) EXPECT_TRUE(uprightInside(*view, opened)) << "as it opens";
            popup.whileUp(*this);
            // Pictures of one round on each device, to look at.
            auto picture = [&](const char* stage) {
                if (i != 1) return;
                std::string name = std::string(tablet ? "tablet-" : "phone-") + popup.name + "-" + stage + ".png";
                std::replace(name.begin(), name.end(), ' ', '-');
                EXPECT_TRUE(driver->savePNG(test::picturePath(name)));
            };
            picture("opened");

            driver->rotate(turned);
            ASSERT_EQ(driver->application()->statusBarOrientation(), turned);
            for (const Ref<UIView>& view : views) EXPECT_TRUE(uprightInside(*view, turned)) << "turned while up";
            popup.whileUp(*this);
            picture("turned");

            popup.close(*this);
            for (const Ref<UIView>& view : views) EXPECT_TRUE(offScreen(*view)) << UITestDriver::className(*view) << " gone";
            expectScreensUpright(turned);
            picture("closed");
            popup.cleanUp(*this);
            expectScreensUpright(turned);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, PopupTurnTable, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

} // namespace
} // namespace zd
