// Every popup the program shows, opened on the phone and on the tablet in
// each orientation the device takes, turned while it is up, then closed: the
// popup stands upright for the interface with its panels and bars inside
// the screen each time, and the screens beneath it stand upright, as large
// as the interface, once it has gone. Popups that turn themselves and a
// window that turns the controllers placed in it must never add their turns
// up nor miss one. A popup turned while it is up lies as the same popup
// opened in the new orientation, with the keys up or down, and what it
// offers to press stays on the screen, clear of the keys; it lies clear of
// the status bar. A popover pointing at a table's row follows the row as
// the table takes the new width.
#include "app/tests/support/ProgramScreensFixture.h"
#include "lattice/controls/LTButton.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/popups/LTPostController.h"
#include "lattice/popups/LTTextBarController.h"
#include "lattice/views/LTView.h"
#include "lattice/views/ProgressHUD.h"
#include "lattice/compose/LTMessageField.h"
#include "lattice/views/TextAlertView.h"
#include "net/NKAuthenticationDialog.h"
#include "net/NKHTTPRequest.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/ZDPickerPanel.h"
#include "screens/compose/ZDAttachmentItem.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/news/NewsSectionTableViewController.h"
#include "screens/profile/ProfilePhotosPhotosPreviewViewController.h"
#include "social/SNDialog.h"
#include "social/SNSettings.h"
#include "social/SocialNet.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

// Takes popups from two tables through the running program on a phone or tablet profile and
// measures where they land after the device turns. A table entry is a set of closures: open leaves
// what it made in the fixture's fields and answers the views to measure, and close works on those
// same fields, so open has to come first. One test follows the first table and checks axes, screen
// edges and the screens beneath. Another records the frames of fresh openings from the second
// table and holds turned popups against them. The last borrows an entry of the second table to see
// where a popover points and who receives typed text.
class StartScreen : public test::ProgramStartScreen {
public:
    // As the program's screens: every orientation the device supports.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
        return LTIsSupportedOrientation(orientation);
    }
    // A field whose keys stay up under a popup.
    void viewDidLoad() override {
        test::ProgramStartScreen::viewDidLoad();
        field = make<UITextField>(CGRectMake(10, 10, 200, 31));
        view()->addSubview(field);
        // What popovers point at: in the middle of the top in any
        // orientation, as a bar's button would be.
        anchor = make<UIView>(CGRectMake(CGRectGetMidX(view()->bounds()) - 20, 60, 40, 40));
        // Both side margins give way equally, so the 40-point anchor stays in the middle when the
        // width changes. On a view 320 wide it starts at x = 140; widened to 480 it moves to 220.
        // The top margin is fixed, so y stays 60.
        anchor->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
        view()->addSubview(anchor);
    }
    // Takes the keyboard before a popup opens in the Keys::Beneath rounds and gives it up after
    // the popup closes.
    Ref<UITextField> field;
    // Sheets and popovers are shown from its bounds in its own coordinates, so the place they
    // point at moves with it on a turn.
    Ref<UIView> anchor;
};

// Adds nothing to the delegate's defaults: authorize() needs a listener, but no test here looks at
// what it is told. The fixture holds it in a shared pointer, so it lasts as long as the fixture.
class SignInListener : public SocialNetSessionDelegate {};

// A popover's content with a button along its foot.
class PopupContent : public UIViewController {
public:
    // The size is given at construction, before a popover is made around this controller, because
    // a popover takes its size from its content controller.
    explicit PopupContent(CGSize size = CGSizeMake(320, 240)) { setContentSizeForViewInPopover(size); }
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        const CGRect bounds = view()->bounds();
        button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setTitle("Close", UIControlStateNormal);
        // With bounds of 320 by 240 the button lies at (10, 186) and is 300 by 44, which leaves 10
        // points beneath it.
        button->setFrame(CGRectMake(10, bounds.size.height - 54, bounds.size.width - 20, 44));
        // The flexible top margin ties the button to the foot. When a popover gives the content
        // less height than it asked for, the button comes up with the foot instead of being cut
        // off, and the reach checks can still press it.
        button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        view()->addSubview(button);
    }
    // Null until viewDidLoad has run, so it is read after the popover has been presented.
    Ref<UIButton> button;
};

// Words for the failure traces. Portrait shares the default branch with whatever value is not
// listed.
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
    // The view's origin and a point one unit along its x axis go through the same conversion.
    // Their difference is the direction the x axis takes after all the transforms in between,
    // whichever view applied them.
    const CGPoint start = view.convertPointToView(CGPointZero, nullptr);
    const CGPoint end = view.convertPointToView(CGPointMake(1, 0), nullptr);
    // Dividing by the length leaves the direction alone, so a view that is scaled but not turned
    // still counts as upright.
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    // The a and b of a rotation are where the x axis ends up: (1, 0) in portrait, (0, 1) or (0,
    // -1) for a quarter turn. In landscape a missed turn shows as (1, 0) and one applied twice as
    // (-1, 0), and both are a whole unit away from what is expected, far over the 0.01 allowed.
    const CGAffineTransform interface = LTRotateTransformForOrientation(orientation);
    const double x = (end.x - start.x) / length, y = (end.y - start.y) / length;
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    // A negative inset grows the screen by half a point on each side to absorb rounding: a frame
    // starting at -0.4 passes, one at -0.6 fails.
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
    // A popup that was taken out of its window and one whose window was hidden both count as gone.
    // The view's own hidden flag is not asked, so hiding a view in a showing window does not
    // satisfy this.
    Ref<UIWindow> window = view.window();
    if (!window || window->isHidden()) return true;
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    // The frame is drawn in by a point first, so a bar that slid down until its top edge meets the
    // screen's bottom edge counts as gone, even with a sliver of rounding left.
    return !CGRectIntersectsRect(CGRectInset(frame, 1, 1), UIScreen::mainScreen()->bounds());
}

// The application frame as the interface shows it.
CGSize interfaceSize(UIInterfaceOrientation orientation) {
    // The application frame is measured along the device's portrait axes, so in landscape its
    // sides change places: a frame 300 wide and 480 tall is an interface 480 wide and 300 tall.
    const CGSize size = UIScreen::mainScreen()->applicationFrame().size;
    return UIInterfaceOrientationIsLandscape(orientation) ? CGSizeMake(size.height, size.width) : size;
}

// The state is public because the closures in the tables are plain lambdas that receive the
// fixture and work on its fields. A test body calls start() itself, since the device profile is a
// choice of the test; TearDown undoes what start and the popups changed for the whole process.
class PopupTurnTest : public test::ProgramScreensFixture {
public:
    // An ASSERT in here leaves this method but not the test that called it, which is why callers
    // ask HasFatalFailure() straight afterwards.
    void start(const UIDeviceProfile& profile) {
        ASSERT_NO_FATAL_FAILURE(startForum("popup-turns", {}));
        SNSettings& social = SNSettings::shared();
        // The three social addresses lead to the demo forum, so the sign-in dialog loads its page
        // from the loopback server. This has to follow startForum, which brings up the forum whose
        // address is read here.
        social.dialogBaseURL = social.restBaseURL = social.graphBaseURL = forum->baseURL() + "/social";
        UITestDriver::Options driverOptions;
        driverOptions.profile = profile;
        startProgram<StartScreen>(driverOptions, Addresses::StartOnly);
        startScreen = top<StartScreen>();
        // Everything later opens over this screen and uses its field and anchor, so a program that
        // came up with another screen on top stops here.
        ASSERT_TRUE(startScreen);
    }

    // The program stops first, while its settings still hold. The social settings and the dialog
    // presenter belong to the process and not to the fixture, so values left behind would reach
    // the next test.
    void TearDown() override {
        stop();
        SNSettings::shared() = {};
        NKHTTPRequest::setAuthenticationDialogPresenter(nullptr);
    }

    // Every screen of the program's window that shows: upright and as large
    // as the interface.
    void expectScreensUpright(UIInterfaceOrientation orientation) {
        Ref<UIWindow> window = navigator->window();
        ASSERT_TRUE(window);
        int screens = 0;
        for (const Ref<UIView>& view : window->subviews()) {
            // Views without an owning controller are not screens, and hidden ones lie covered by
            // another screen; neither has to match the interface. A popup's own views placed
            // straight in the window are passed over in this way too.
            if (view->isHidden() || !view->owningViewController()) continue;
            ++screens;
            EXPECT_TRUE(uprightInside(*view, orientation)) << "a screen beneath";
            // Bounds are in the view's own axes, so they compare directly with the interface's
            // size. The frame of a turned view would have its sides exchanged.
            EXPECT_EQ(view->bounds().size, interfaceSize(orientation)) << UITestDriver::className(*view);
        }
        // Without the count, a window with no showing screens would pass with nothing checked.
        EXPECT_GT(screens, 0);
    }

    // What a popup's steps open and close, kept between them.
    Ref<StartScreen> startScreen;
    Ref<ZDMessageController> composer;
    Ref<ZDMessageAdvancedController> page;
    Ref<NewsSectionTableViewController> news;
    // Started by the first login dialog a test opens and kept for the later ones, so the route is
    // set up once per test.
    std::optional<test::TestHTTPServer> secured;
    Ref<NKHTTPRequest> securedRequest;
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
    // Goes into the failure traces and, with its spaces turned into hyphens, into the names of the
    // saved pictures.
    const char* name;
    bool tabletOnly;
    // An empty answer means that the popup did not open, and the test stops on it. The answer
    // holds strong references, so the views can still be asked about their window after the popup
    // has let go of them.
    std::function<std::vector<Ref<UIView>>(PopupTurnTest&)> open;
    // Has to take the popup itself off the screen: the views open answered are checked for being
    // gone right after this, before cleanUp runs.
    std::function<void(PopupTurnTest&)> close;
    // Runs twice in a round, once as opened and once after the turn, so it should look and not
    // change anything.
    std::function<void(PopupTurnTest&)> whileUp = [](PopupTurnTest&) {};
    // For an entry that needed a screen of its own under the popup. It runs after that screen has
    // been checked, and the start screen is checked next.
    std::function<void(PopupTurnTest&)> cleanUp = [](PopupTurnTest&) {};
};

// Makes the entries for the first test. The closures capture nothing; what passes from open to the
// later steps goes through the fixture's fields, so an entry can be opened again and again.
std::vector<Popup> popups() {
    return {
        {"caption editor", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.preview = make<ProfilePhotosPhotosPreviewViewController>();
             // The preview screen gets a small filled picture before it is presented, so it has
             // something to show when its view loads.
             Ref<CGContext> picture = CGContext::createBitmap(40, 30);
             picture->fillRect(CGRectMake(0, 0, 40, 30));
             t.preview->setImage(UIImage::imageWithCGImage(picture->makeImage()));
             t.top()->presentModalViewController(t.preview, false);
             t.settle();
             t.preview->showCaptionEditor();
             t.settle();
             const Ref<LTPostController>& editor = t.preview->captionEditor();
             // Typed text goes to whatever holds the keyboard, so the editor must have settled
             // with its text view active before this. The same words are looked for after the turn
             // and again in the caption.
             t.driver->typeText("A lathe");
             t.settle();
             return {editor->view(), std::static_pointer_cast<UIView>(editor->navigatorBar()),
                     std::static_pointer_cast<UIView>(editor->editingBox()),
                     std::static_pointer_cast<UIView>(editor->textView())};
         },
         [](PopupTurnTest& t) {
             // Closing by posting carries the text on to the preview, so the caption also proves
             // that the text outlived the turn.
             t.preview->captionEditor()->post();
             t.settle();
             EXPECT_EQ(t.preview->caption(), "A lathe");
         },
         [](PopupTurnTest& t) {
             const Ref<LTPostController>& editor = t.preview->captionEditor();
             // A bar that kept its old width, say 320 in a popup now 480 wide, would still be
             // upright and inside the screen, so uprightInside would let it through. This
             // comparison catches it.
             EXPECT_EQ(editor->navigatorBar()->bounds().size.width, editor->view()->bounds().size.width)
                 << "the bar spans the popup";
             EXPECT_EQ(editor->textView()->text(), "A lathe");
             EXPECT_FALSE(editor->textView()->isHidden()) << "the typed text shows";
         },
         [](PopupTurnTest& t) {
             // The preview is a modal screen that stays up through close. The test therefore
             // checks it as the screen beneath first, and the start screen once it is dismissed
             // here.
             t.preview->dismissModalViewControllerAnimated(false);
             t.settle();
         }},
        {"reply bar", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             // The bar is opened by its URL, as mapped in mapScreens. If the URL brings up
             // something else the cast gives null, and the empty answer below fails the test with
             // the popup's name in the trace.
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
             // Drawing the bar in by a point lets it rest on the top edge of the keys without
             // counting as overlap.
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
             // The rectangle is worked out once, for the width at opening. That is enough here,
             // where the panel's axes and the screen's edges are checked and not its exact place;
             // openPopover points at the anchor view instead because there the frames are
             // compared.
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
             // Removed by hand once hidden, so the display is out of the window whatever hide
             // leaves behind, and the next round does not add another one on top of it.
             t.hud->removeFromSuperview();
         },
         [](PopupTurnTest& t) {
             // The display is a subview of the screen, so its frame and the screen's bounds are in
             // the same coordinates and must be equal at any orientation.
             EXPECT_EQ(t.hud->frame(), t.hud->superview()->bounds()) << "over the whole screen";
         }},
        {"sign-in dialog", false,
         [](PopupTurnTest& t) -> std::vector<Ref<UIView>> {
             t.session = make<SocialNet>("4242");
             // The session puts up its dialog itself; if none came, the empty answer below reports
             // it.
             t.session->authorize({}, t.listener);
             Ref<SNDialog> dialog = t.session->loginDialog();
             if (!dialog) return {};
             // The page is loaded before anything is measured, so the turn meets a finished
             // dialog. This is an EXPECT because googletest's ASSERT macros can't be used in a
             // function that returns a value, as this closure does.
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

// The parameter picks the device: true runs the tables on the tablet profile, false on the phone.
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
            // An orientation in the list is opened once and turned to the one after it, and the
            // last wraps round to the first. On the phone that gives portrait to landscape left,
            // landscape left to landscape right (a half turn) and landscape right to portrait.
            const UIInterfaceOrientation opened = turns[i], turned = turns[(i + 1) % turns.size()];
            SCOPED_TRACE(std::string(popup.name) + ", opened " + nameOf(opened) + ", turned " + nameOf(turned));
            driver->rotate(opened);
            // The expected axes are derived from this orientation, so an interface that did not
            // follow the device would make the later failures misleading.
            ASSERT_EQ(driver->application()->statusBarOrientation(), opened);
            const std::vector<Ref<UIView>> views = popup.open(*this);
            ASSERT_FALSE(views.empty()) << "it opened";
            for (const Ref<UIView>& view : views) EXPECT_TRUE(uprightInside(*view, opened)) << "as it opens";
            popup.whileUp(*this);
            // Pictures of one round on each device, to look at.
            auto picture = [&](const char* stage) {
                // Index 1 is the round opened in landscape left and turned to landscape right.
                if (i != 1) return;
                std::string name = std::string(tablet ? "tablet-" : "phone-") + popup.name + "-" + stage + ".png";
                // "caption editor" on the tablet gives tablet-caption-editor-opened.png.
                std::replace(name.begin(), name.end(), ' ', '-');
                EXPECT_TRUE(driver->savePNG(test::picturePath(name)));
            };
            picture("opened");

            driver->rotate(turned);
            ASSERT_EQ(driver->application()->statusBarOrientation(), turned);
            // These are the very views answered at opening, so the popups of this table must keep
            // them through a turn. Popups that build views anew are covered by Shown::again in the
            // other table.
            for (const Ref<UIView>& view : views) EXPECT_TRUE(uprightInside(*view, turned)) << "turned while up";
            popup.whileUp(*this);
            picture("turned");

            popup.close(*this);
            for (const Ref<UIView>& view : views) EXPECT_TRUE(offScreen(*view)) << UITestDriver::className(*view) << " gone";
            // Checked on both sides of cleanUp: here the screen that the popup needed beneath it
            // may still be up, and afterwards it has been dismissed.
            expectScreensUpright(turned);
            picture("closed");
            popup.cleanUp(*this);
            expectScreensUpright(turned);
        }
    }
}

// Where the view lies on the screen.
CGRect onScreen(const UIView& view) {
    // Converting to a null view ends in the window's coordinates. A window can be turned itself,
    // so its own transform is applied on top to reach the screen, where the frames of the keys and
    // the status bar are compared. A view outside a window has just the first step.
    const CGRect inWindow = view.convertRectToView(view.bounds(), nullptr);
    const UIWindow* window = view.windowPointer();
    return window ? CGRectApplyAffineTransform(inWindow, window->transformToSuperview()) : inWindow;
}

// The first view in the subtree (itself included) that shows the text.
Ref<UIView> viewShowing(const Ref<UIView>& root, const std::string& text) {
    // Searches depth first and wants the whole text to match. The callers store a null answer
    // among the controls as it is, and withinReach then reports that a control is missing.
    if (!root) return nullptr;
    if (root->visibleText() == text) return root;
    for (const Ref<UIView>& subview : root->subviews())
        if (Ref<UIView> found = viewShowing(subview, text)) return found;
    return nullptr;
}

// What a turned popup must show as a fresh opening does: its panels, whose
// frames are compared, and the controls a person presses, which a finger
// must reach over their whole face.
struct Shown {
    // The empty value, which the open closures answer with {} when the popup did not come up. The
    // tests recognise it by its empty panels.
    Shown() = default;
    Shown(std::vector<Ref<UIView>> panels, std::vector<Ref<UIView>> controls)
        : panels(std::move(panels)), controls(std::move(controls)) {}
    // The first is the popup itself; the ones after it must lie within it. Null entries are passed
    // over by that check and by the status bar check.
    std::vector<Ref<UIView>> panels;
    // Compared by position after the panels, so they have to be listed in the same order at each
    // opening.
    std::vector<Ref<UIView>> controls;
    // Looks them up again, for a popup that builds its controls anew as it
    // turns (a bar's buttons, a table's rows).
    std::function<Shown()> again;
    // What again() answers carries no lookup of its own, so callers keep the Shown from the
    // opening and ask it for now() after each turn instead of holding on to an earlier answer.
    Shown now() const { return again ? again() : *this; }
};

std::vector<CGRect> framesOf(const Shown& shown) {
    std::vector<CGRect> frames;
    // Panels first, then controls. A missing view still takes its place as CGRectNull, so the
    // positions in two lists go on matching.
    for (const auto* views : {&shown.panels, &shown.controls})
        for (const Ref<UIView>& view : *views) frames.push_back(view ? onScreen(*view) : CGRectNull);
    return frames;
}

::testing::AssertionResult sameWithinAPoint(const std::vector<CGRect>& turned, const std::vector<CGRect>& fresh) {
    // Checked first because the loop reads both lists by the same index.
    if (turned.size() != fresh.size()) return ::testing::AssertionFailure() << "other views show";
    for (size_t i = 0; i < turned.size(); ++i) {
        const CGRect a = turned[i], b = fresh[i];
        // The position and the two sides each get their own point of tolerance: an x of 100.8
        // against 100 passes, 101.5 does not.
        if (std::fabs(a.origin.x - b.origin.x) > 1 || std::fabs(a.origin.y - b.origin.y) > 1 ||
            std::fabs(a.size.width - b.size.width) > 1 || std::fabs(a.size.height - b.size.height) > 1)
            return ::testing::AssertionFailure() << "view " << i << " lies at " << NSStringFromCGRect(a)
                                                 << ", opened so at " << NSStringFromCGRect(b);
    }
    return ::testing::AssertionSuccess();
}

// Its middle and the corners of its face, two points in.
::testing::AssertionResult withinReach(const UITestDriver& driver, const Ref<UIView>& control) {
    if (!control) return ::testing::AssertionFailure() << "a control is missing";
    const CGRect face = onScreen(*control);
    // The inset is at most a quarter of each side, so a tiny face is not turned inside out: a
    // button 44 high loses 2 points at each edge, a face 4 high loses 1 and keeps 2.
    const CGRect in = CGRectInset(face, std::min<CGFloat>(2, face.size.width / 4), std::min<CGFloat>(2, face.size.height / 4));
    // Five points are tried because a control can be reachable in the middle while the keys or
    // another view cover one of its edges.
    for (CGPoint point : {CGPointMake(CGRectGetMidX(in), CGRectGetMidY(in)), in.origin,
                          CGPointMake(CGRectGetMaxX(in), in.origin.y), CGPointMake(in.origin.x, CGRectGetMaxY(in)),
                          CGPointMake(CGRectGetMaxX(in), CGRectGetMaxY(in))})
        if (!driver.reaches(control, point))
            return ::testing::AssertionFailure()
                   << UITestDriver::className(*control) << " \"" << control->visibleText() << "\" at "
                   << NSStringFromCGRect(face) << " is out of reach at " << NSStringFromCGPoint(point) << " (keys at "
                   << NSStringFromCGRect(driver.application()->keyboardFrame()) << ")";
    return ::testing::AssertionSuccess();
}

// Whose keys are up while the popup is: none, the field of the screen
// beneath, or the popup's own.
enum class Keys { Down, Beneath, Own };

struct LaidOutPopup {
    const char* name;
    // Sheets placed along the foot belong to the phone and popovers to the tablet, so some entries
    // make sense on one device alone.
    enum class On { Both, Phone, Tablet } on = On::Both;
    // The key states are gone through one after another, and each takes the popup through all
    // openings and turns.
    std::vector<Keys> keys;
    std::function<Shown(PopupTurnTest&)> open;
    // Has to leave the start screen on top, since the next opening begins there. There is no
    // cleanUp in this table, so entries that present a screen of their own dismiss it here.
    std::function<void(PopupTurnTest&)> close;
};

// The 25 numbered sentences come to 966 characters, enough to make the text compete with the
// buttons for room, above all in landscape with the keys up.
std::string longMessage() {
    std::string message;
    for (int i = 1; i <= 25; ++i) message += "Sentence " + std::to_string(i) + " of a message that goes on. ";
    return message;
}

Shown alertShown(const Ref<UIAlertView>& alert, const std::vector<std::string>& buttons) {
    Shown shown{{alert}, {}};
    // The buttons are found by their titles, so the list has to match the titles given to the
    // alert; one that is not found goes in as null and fails the reach check.
    for (const std::string& title : buttons) shown.controls.push_back(viewShowing(alert, title));
    return shown;
}

Shown textAlertShown(const Ref<TextAlertView>& alert) {
    Shown shown{{alert}, {}};
    // The field counts as a control in the input style alone, where a person has to be able to tap
    // it.
    if (alert->style() == TextAlertView::StyleInput) shown.controls.push_back(alert->inputTextField());
    for (const Ref<UIButton>& button : alert->buttons()) shown.controls.push_back(button);
    return shown;
}

Shown openTextAlert(PopupTurnTest& t, const std::string& message, long style) {
    t.textAlert = make<TextAlertView>("Enter Image URL", message, Weak<TextAlertViewDelegate>(), std::string("Cancel"),
                                      std::vector<std::string>{"OK"});
    // The style is set before show() so the field is there from the first layout. The entries with
    // a field expect the alert to have brought up the keys itself by the time it has settled.
    t.textAlert->setStyle(style);
    t.textAlert->show();
    t.settle();
    return textAlertShown(t.textAlert);
}

void closeTextAlert(PopupTurnTest& t) {
    t.textAlert->dismissWithClickedButtonIndex(0, true);
    t.settle();
}

// Serves two kinds of sheet: one shown over the top screen, and one pointing at the start screen's
// anchor. Two choices fit without scrolling, while fourteen test that Cancel stays in reach beside
// a long list.
Shown openSheet(PopupTurnTest& t, int choices, bool fromRect) {
    std::vector<std::string> titles;
    for (int i = 1; i <= choices; ++i) titles.push_back("Choice " + std::to_string(i));
    t.sheet = make<UIActionSheet>("Turned", Weak<UIActionSheetDelegate>(), "Cancel", "", titles);
    if (fromRect) t.sheet->showFromRect(t.startScreen->anchor->bounds(), t.startScreen->anchor, true);
    else t.sheet->showInView(t.top()->view());
    t.settle();
    // The first choice and, on the phone, Cancel: a long list hides the
    // rest until it scrolls.
    Shown shown{{t.sheet}, {viewShowing(t.sheet, "Choice 1")}};
    // A sheet in a popover has no Cancel button, since a tap outside dismisses it, so it is not
    // looked for there.
    if (!fromRect) shown.controls.push_back(viewShowing(t.sheet, "Cancel"));
    return shown;
}

// Works on whatever t.sheet holds. The attachment entry puts the page's own sheet there and closes
// it by the same way.
void closeSheet(PopupTurnTest& t) {
    t.sheet->dismissWithClickedButtonIndex(t.sheet->cancelButtonIndex(), true);
    t.settle();
}

Shown openPopover(PopupTurnTest& t, CGSize size) {
    auto content = make<PopupContent>(size);
    t.popover = make<UIPopoverController>(content);
    // The rectangle is the anchor's own bounds in the anchor's coordinates. On a turn the anchor
    // moves and the place pointed at moves with it, as on a fresh opening.
    t.popover->presentPopoverFromRect(t.startScreen->anchor->bounds(), t.startScreen->anchor, UIPopoverArrowDirectionAny,
                                      true);
    t.settle();
    // The button is made when the content's view loads, which presenting has brought about by now;
    // read before that it would be null.
    return {{t.popover->panel()}, {content->button}};
}

// A page behind a login, which the loopback server guards.
Ref<NKAuthenticationDialog> openLoginDialog(PopupTurnTest& t) {
    NKAuthenticationDialog::install();
    if (!t.secured) {
        t.secured.emplace();
        t.secured->route("/members", [](const test::RecordedRequest&) {
            test::Reply reply = test::Reply::text("no");
            // The answer is a refusal with a Basic challenge each time, which is what makes a
            // request ask for a name and password. No login can succeed here, so the dialog is
            // left by cancelling.
            reply.status = 401;
            reply.headers.add("WWW-Authenticate", "Basic realm=\"Members\"");
            return reply;
        });
    }
    t.securedRequest = NKHTTPRequest::requestWithURL(*URL::parse(t.secured->url("/members")));
    t.securedRequest->setShouldPresentAuthenticationDialog(true);
    t.securedRequest->startAsynchronous();
    // The request runs on its own, so the dialog appears some time after the start. If it does not
    // come, null goes back and the entry answers that nothing opened.
    if (!t.driver->runUntil([] { return NKAuthenticationDialog::currentDialog() != nullptr; })) return nullptr;
    t.settle();
    return NKAuthenticationDialog::currentDialog();
}

void closeLoginDialog(PopupTurnTest& t) {
    if (Ref<NKAuthenticationDialog> dialog = NKAuthenticationDialog::currentDialog()) {
        dialog->cancelAuthenticationFromDialog(nullptr);
        // Waits until the dialog is really gone. The next openLoginDialog waits for a current
        // dialog to exist, and one still on its way out would be taken for the new one.
        t.driver->runUntil([] { return !NKAuthenticationDialog::currentDialog(); });
    }
    t.settle();
}

// The reply's advanced page, shown over the start screen, with an
// uploaded picture attached when asked.
void openAdvancedPage(PopupTurnTest& t, bool withAttachment) {
    t.page = make<ZDMessageAdvancedController>();
    // The forum and the right to attach are set before the page is presented, since its view loads
    // then and the rows depend on them.
    t.page->setForumID(demo_seed::WoodworkingForumID);
    t.page->setCanAttach(true);
    t.top()->presentModalViewController(make<UINavigationController>(t.page), false);
    t.settle();
    if (withAttachment) {
        Ref<CGContext> picture = CGContext::createBitmap(40, 30);
        picture->fillRect(CGRectMake(0, 0, 40, 30));
        t.page->addUploadedAttachment(Value(std::int64_t(77)), UIImage::imageWithCGImage(picture->makeImage()), "bench.png");
        t.settle();
    }
}

void closeAdvancedPage(PopupTurnTest& t) {
    // The navigation controller was what got presented, so the dismissal goes through it and not
    // through the page alone.
    t.page->navigationController()->dismissModalViewControllerAnimated(false);
    t.settle();
}

// The one-segment control of the sheet titled so.
Ref<UIView> segmentTitled(const Ref<UIView>& sheet, const std::string& title) {
    // Looks at the sheet's direct subviews and compares the title of the first segment. Null means
    // there is no such control, which the reach check reports.
    for (const Ref<UIView>& view : sheet->subviews())
        if (auto control = std::dynamic_pointer_cast<UISegmentedControl>(view);
            control && control->titleForSegmentAtIndex(0) == title)
            return control;
    return nullptr;
}

// A new thread's composer over the start screen, asking for the prefix.
void openNewThread(PopupTurnTest& t, bool required) {
    t.composer = make<ZDMessageController>(Value(std::int64_t(demo_seed::WoodworkingForumID)), Value());
    t.composer->setFields({make<LTMessageSubjectField>("Subject", true)});
    t.composer->setPrefixes(Array{Dictionary{{"prefixid", "7"}, {"prefixcaption", "Question"}},
                                  Dictionary{{"prefixid", "8"}, {"prefixcaption", "Showcase"}}});
    // Set before presenting because the sheet goes up as the composer appears. For a required
    // prefix the entry looks for Done alone.
    t.composer->setPrefixRequired(required);
    t.top()->presentModalViewController(make<UINavigationController>(t.composer), false);
    t.settle();
}

void closeNewThread(PopupTurnTest& t) {
    // The sheet is finished before the composer is dismissed, so no sheet is left over a screen
    // that is going away. It may be down already, hence the question.
    if (t.composer->isPrefixSheetShown()) t.composer->doneActionSheet();
    t.settle();
    t.composer->navigationController()->dismissModalViewControllerAnimated(false);
    t.settle();
}

// The news screen over the start screen, its section panel up.
Ref<ZDSectionPickerController> openSectionPicker(PopupTurnTest& t) {
    t.news = make<NewsSectionTableViewController>("-1");
    t.top()->presentModalViewController(make<UINavigationController>(t.news), false);
    t.settle();
    // The same panel goes up in an action sheet on the phone and in a popover on the tablet, so
    // both news entries share this opening and its closing and differ in what they look at around
    // the panel.
    t.news->sectionsPressed();
    t.settle();
    return t.news->sectionPickerController();
}

void closeSectionPicker(PopupTurnTest& t) {
    // The panel goes first and the screen that owns it second, with time to settle in between.
    t.news->sectionDone(true);
    t.settle();
    t.news->navigationController()->dismissModalViewControllerAnimated(false);
    t.settle();
}

// Makes the entries for the comparison of frames. They answer the controls to press as well as the
// panels, and name the key states to try; an answer without panels means that the popup did not
// open.
std::vector<LaidOutPopup> laidOutPopups() {
    using On = LaidOutPopup::On;
    return {
        {"question", On::Both, {Keys::Down, Keys::Beneath},
         [](PopupTurnTest& t) {
             t.alert = make<UIAlertView>("", "Are you sure you wish to logout?", Weak<UIAlertViewDelegate>(), "Cancel",
                                         std::vector<std::string>{"Logout"});
             t.alert->show();
             t.settle();
             return alertShown(t.alert, {"Cancel", "Logout"});
         },
         [](PopupTurnTest& t) {
             t.alert->dismissWithClickedButtonIndex(0, true);
             t.settle();
         }},
        {"alert with a long message", On::Both, {Keys::Down, Keys::Beneath},
         [](PopupTurnTest& t) {
             t.alert = make<UIAlertView>("Error", longMessage(), Weak<UIAlertViewDelegate>(), "OK");
             t.alert->show();
             t.settle();
             return alertShown(t.alert, {"OK"});
         },
         [](PopupTurnTest& t) {
             t.alert->dismissWithClickedButtonIndex(0, true);
             t.settle();
         }},
        {"text alert", On::Both, {Keys::Down, Keys::Beneath},
         [](PopupTurnTest& t) { return openTextAlert(t, "Are you sure you wish to delete this post?", TextAlertView::StylePlain); },
         closeTextAlert},
        {"text alert with a long message", On::Both, {Keys::Down},
         [](PopupTurnTest& t) { return openTextAlert(t, longMessage(), TextAlertView::StylePlain); },
         closeTextAlert},
        {"text alert with a field", On::Both, {Keys::Own},
         [](PopupTurnTest& t) { return openTextAlert(t, "", TextAlertView::StyleInput); },
         closeTextAlert},
        {"text alert with a field and a long message", On::Both, {Keys::Own},
         [](PopupTurnTest& t) { return openTextAlert(t, longMessage(), TextAlertView::StyleInput); },
         closeTextAlert},
        {"action sheet", On::Both, {Keys::Down, Keys::Beneath}, [](PopupTurnTest& t) { return openSheet(t, 2, false); },
         closeSheet},
        {"action sheet of many choices", On::Both, {Keys::Down, Keys::Beneath},
         [](PopupTurnTest& t) { return openSheet(t, 14, false); }, closeSheet},
        {"picker sheet its owner places", On::Phone, {Keys::Down},
         [](PopupTurnTest& t) -> Shown {
             // As the news screen's section picker: under the navigation bar.
             t.sheet = make<UIActionSheet>();
             auto picker = make<UIPickerView>(CGRectMake(0, 40, LTScreenBounds().size.width, 216));
             t.sheet->addSubview(picker);
             t.sheet->showInView(t.top()->view());
             const CGRect screen = LTScreenBounds();
             // The frame is set after showInView, which places the sheet itself and would override
             // an earlier one. On a screen 480 high it leaves 436 points under the 44-point bar.
             // After a turn the sheet must have the frame it would get here if opened anew.
             t.sheet->setFrame(CGRectMake(0, 44, screen.size.width, screen.size.height - 44));
             t.settle();
             return {{t.sheet}, {}};
         },
         [](PopupTurnTest& t) {
             t.sheet->dismissWithClickedButtonIndex(0, true);
             t.settle();
         }},
        {"sheet in a popover", On::Tablet, {Keys::Down, Keys::Beneath}, [](PopupTurnTest& t) { return openSheet(t, 14, true); },
         closeSheet},
        {"popover", On::Tablet, {Keys::Down, Keys::Beneath},
         [](PopupTurnTest& t) { return openPopover(t, CGSizeMake(320, 240)); },
         [](PopupTurnTest& t) {
             t.popover->dismissPopoverAnimated(true);
             t.settle();
         }},
        {"popover taller than the screen", On::Tablet, {Keys::Down, Keys::Beneath},
         [](PopupTurnTest& t) { return openPopover(t, CGSizeMake(320, 1200)); },
         [](PopupTurnTest& t) {
             t.popover->dismissPopoverAnimated(true);
             t.settle();
         }},
        // The composer covers the screen whose field had the keys.
        {"thread-prefix sheet", On::Phone, {Keys::Down},
         [](PopupTurnTest& t) -> Shown {
             openNewThread(t, /*required=*/false);
             const Ref<UIActionSheet>& sheet = t.composer->prefixSheet();
             if (!sheet || !t.composer->isPrefixSheetShown()) return {};
             // The wheel is listed as a second panel, so it must stay within the sheet. If it were
             // missing, its null would keep its place in the list of frames.
             Ref<UIView> wheel;
             for (const Ref<UIView>& view : sheet->subviews())
                 if (std::dynamic_pointer_cast<UIPickerView>(view)) wheel = view;
             return {{sheet, wheel}, {segmentTitled(sheet, "Done"), segmentTitled(sheet, "Cancel")}};
         },
         closeNewThread},
        {"thread-prefix sheet of a required prefix", On::Phone, {Keys::Down},
         [](PopupTurnTest& t) -> Shown {
             openNewThread(t, /*required=*/true);
             const Ref<UIActionSheet>& sheet = t.composer->prefixSheet();
             if (!sheet || !t.composer->isPrefixSheetShown()) return {};
             return {{sheet}, {segmentTitled(sheet, "Done")}};
         },
         closeNewThread},
        {"thread-prefix popover", On::Tablet, {Keys::Own},
         [](PopupTurnTest& t) -> Shown {
             t.composer = make<ZDMessageController>(Value(std::int64_t(demo_seed::WoodworkingForumID)), Value());
             t.composer->setFields({make<LTMessageSubjectField>("Subject", true)});
             t.composer->setPrefixes(Array{Dictionary{{"prefixid", "7"}, {"prefixcaption", "Question"}},
                                           Dictionary{{"prefixid", "8"}, {"prefixcaption", "Showcase"}}});
             t.top()->presentModalViewController(make<UINavigationController>(t.composer), false);
             t.settle();
             const Ref<UIPopoverController>& popover = t.composer->popover();
             if (!popover || !popover->isPopoverVisible()) return {};
             // The panel hands out its own wheel and controls, so they need not be searched for by
             // title. Content of another type counts as not opened.
             auto panel = std::dynamic_pointer_cast<ZDPickerPanel>(popover->contentViewController());
             if (!panel) return {};
             return {{popover->panel()},
                     {panel->pickerView(), panel->doneControl(), panel->cancelControl()}};
         },
         [](PopupTurnTest& t) {
             // Closes the popover before the composer beneath it is dismissed.
             t.composer->prefixDone(true);
             t.settle();
             t.composer->navigationController()->dismissModalViewControllerAnimated(false);
             t.settle();
         }},
        {"news section sheet", On::Phone, {Keys::Down},
         [](PopupTurnTest& t) -> Shown {
             Ref<ZDSectionPickerController> panel = openSectionPicker(t);
             const Ref<UIActionSheet>& sheet = t.news->pickerSheet();
             if (!panel || !sheet || !sheet->isVisible()) return {};
             // The sheet comes first because the panel and its wheel are held against it: a panel
             // that kept its old width after a turn would run out of the sheet and fail.
             return {{sheet, panel->view(), panel->pickerView()}, {panel->doneControl(), panel->cancelControl()}};
         },
         closeSectionPicker},
        {"news section popover", On::Tablet, {Keys::Down},
         [](PopupTurnTest& t) -> Shown {
             Ref<ZDSectionPickerController> panel = openSectionPicker(t);
             const Ref<UIPopoverController>& popover = t.news->popover();
             if (!panel || !popover || !popover->isPopoverVisible()) return {};
             return {{popover->panel(), panel->view()},
                     {panel->pickerView(), panel->doneControl(), panel->cancelControl()}};
         },
         closeSectionPicker},
        // Both point at a row of a table that takes the new width and
        // reloads on a turn: the arrow follows the row.
        {"picture picker from a row", On::Tablet, {Keys::Down},
         [](PopupTurnTest& t) -> Shown {
             openAdvancedPage(t, false);
             // Opened by tapping the row, so the popover points where the page itself put it. The
             // tap answers false when nothing with that text is there to press.
             if (!t.driver->tap("Attach From Photos")) return {};
             t.settle();
             const Ref<UIPopoverController>& popover = t.page->popover();
             if (!popover || !popover->isPopoverVisible()) return {};
             // The popover is captured and not its Cancel button, because the bar builds its
             // buttons anew on a turn. The button is found again by its title, and the captured
             // reference keeps the popover alive for that.
             auto lookUp = [popover]() -> Shown { return {{popover->panel()}, {viewShowing(popover->panel(), "Cancel")}}; };
             Shown shown = lookUp();
             shown.again = lookUp;
             return shown;
         },
         [](PopupTurnTest& t) {
             t.page->picker()->cancel();
             t.settle();
             closeAdvancedPage(t);
         }},
        {"attachment sheet from a row", On::Tablet, {Keys::Down},
         [](PopupTurnTest& t) -> Shown {
             openAdvancedPage(t, true);
             if (t.page->attachments().empty()) return {};
             // The index path, row 0 of section 1, tells the page which row the sheet is to point
             // at.
             t.page->doAttachmentTapped(t.page->attachments().front(), NSIndexPath::indexPathForRow(0, 1));
             t.settle();
             const std::vector<Ref<UIActionSheet>> sheets = UIActionSheet::visibleActionSheets();
             if (sheets.empty()) return {};
             // The page makes this sheet itself, so it is picked up from the visible ones, the
             // last in the list, and kept where closeSheet looks for it.
             t.sheet = sheets.back();
             return {{t.sheet}, {viewShowing(t.sheet, "Insert Inline"), viewShowing(t.sheet, "Delete")}};
         },
         [](PopupTurnTest& t) {
             closeSheet(t);
             closeAdvancedPage(t);
         }},
        {"text bar", On::Both, {Keys::Own},
         [](PopupTurnTest& t) -> Shown {
             t.textBar = std::dynamic_pointer_cast<LTTextBarController>(t.navigator->openURLAction(
                 LTURLAction::actionWithURLPath("zd://textBar")->applyQuery(Dictionary{{"text", "A comment"}})));
             t.settle();
             if (!t.textBar) return {};
             return {{t.textBar->view()}, {t.textBar->postButton()}};
         },
         [](PopupTurnTest& t) {
             t.textBar->cancel();
             t.settle();
         }},
        {"progress display", On::Both, {Keys::Down, Keys::Beneath},
         [](PopupTurnTest& t) -> Shown {
             const Ref<UIView>& screen = t.top()->view();
             t.hud = make<ProgressHUD>(screen);
             screen->addSubview(t.hud);
             t.hud->setLabelText(std::string("Resizing and Uploading..."));
             t.hud->show(true);
             t.settle();
             return {{t.hud, t.hud->indicator()}, {}};
         },
         [](PopupTurnTest& t) {
             t.hud->hide(true);
             t.settle();
             t.hud->removeFromSuperview();
         }},
        {"login dialog", On::Both, {Keys::Own},
         [](PopupTurnTest& t) -> Shown {
             Ref<NKAuthenticationDialog> dialog = openLoginDialog(t);
             if (!dialog) return {};
             // Captures the dialog so that its buttons and field are looked up again after a turn,
             // when its table may have made new ones.
             auto lookUp = [dialog]() -> Shown {
                 return {{dialog->view()},
                         {viewShowing(dialog->view(), "Cancel"), viewShowing(dialog->view(), "Login"),
                          dialog->usernameField()}};
             };
             Shown shown = lookUp();
             shown.again = lookUp;
             return shown;
         },
         closeLoginDialog},
    };
}

TEST_P(PopupTurnTable, APopupTurnedWhileUpLiesAsOneOpenedInTheNewOrientation) {
    const bool tablet = GetParam();
    start(tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
    if (HasFatalFailure()) return;
    std::vector<UIInterfaceOrientation> orientations = {UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft,
                                                        UIInterfaceOrientationLandscapeRight};
    if (tablet) orientations.push_back(UIInterfaceOrientationPortraitUpsideDown);
    for (const LaidOutPopup& popup : laidOutPopups()) {
        // Leaves out the entries meant for the other device: the tablet skips those marked Phone
        // and the phone those marked Tablet. Both matches neither.
        if (popup.on == (tablet ? LaidOutPopup::On::Phone : LaidOutPopup::On::Tablet)) continue;
        for (Keys keys : popup.keys) {
            const std::string name = std::string(popup.name) + (keys == Keys::Beneath ? ", keys up beneath" : "");
            auto open = [&](UIInterfaceOrientation orientation) {
                driver->rotate(orientation);
                // The screen has turned before its field takes the keys, and the keys are up
                // before the popup opens, so the popup's first layout already has to make room for
                // them.
                if (keys == Keys::Beneath) startScreen->field->becomeFirstResponder();
                settle();
                return popup.open(*this);
            };
            auto close = [&] {
                popup.close(*this);
                // Gives up the keys the field may have got back when the popup went. Left up, they
                // would still be there for a later round that expects them down.
                startScreen->field->resignFirstResponder();
                settle();
            };
            auto expectInReach = [&](const Shown& shown) {
                if (keys != Keys::Down) {
                    EXPECT_TRUE(driver->application()->isKeyboardVisible()) << "the keys are up";
                }
                for (const Ref<UIView>& control : shown.controls) EXPECT_TRUE(withinReach(*driver, control));
                // What lies in the popup, a panel its owner put there
                // included, stays within it.
                if (!shown.panels.empty() && shown.panels.front()) {
                    // The popup's frame is grown by half a point, so a panel that fills it exactly
                    // does not fail on rounding.
                    const CGRect popupFrame = CGRectInset(onScreen(*shown.panels.front()), -0.5, -0.5);
                    for (size_t i = 1; i < shown.panels.size(); ++i)
                        if (shown.panels[i]) {
                            const CGRect frame = onScreen(*shown.panels[i]);
                            EXPECT_TRUE(frame.origin.x >= popupFrame.origin.x && frame.origin.y >= popupFrame.origin.y &&
                                        CGRectGetMaxX(frame) <= CGRectGetMaxX(popupFrame) &&
                                        CGRectGetMaxY(frame) <= CGRectGetMaxY(popupFrame))
                                << UITestDriver::className(*shown.panels[i]) << " at " << NSStringFromCGRect(frame)
                                << " runs out of the popup at " << NSStringFromCGRect(popupFrame);
                        }
                }
                // The status bar draws over every window.
                const CGRect bar = driver->application()->statusBarFrame();
                for (const Ref<UIView>& panel : shown.panels)
                    if (panel) {
                        const CGRect frame = onScreen(*panel);
                        EXPECT_FALSE(CGRectIntersectsRect(CGRectInset(frame, 0.5, 0.5), bar))
                            << UITestDriver::className(*panel) << " at " << NSStringFromCGRect(frame)
                            << " lies under the status bar at " << NSStringFromCGRect(bar);
                    }
            };
            std::map<UIInterfaceOrientation, std::vector<CGRect>> fresh;
            for (UIInterfaceOrientation orientation : orientations) {
                SCOPED_TRACE(name + ", opened " + nameOf(orientation));
                const Shown shown = open(orientation);
                ASSERT_FALSE(shown.panels.empty()) << "it opened";
                // The frames are copied as numbers, since the views are gone after close. The
                // whole map is filled before the first turn, because a turned popup is compared
                // with the orientation it arrives in.
                fresh[orientation] = framesOf(shown);
                expectInReach(shown);
                close();
            }
            for (UIInterfaceOrientation opened : orientations) {
                // Opened once and kept up through all the turns below: four on the phone, six on
                // the tablet. An error that grows with each turn therefore shows as well as one
                // made by a single turn.
                const Shown shown = open(opened);
                ASSERT_FALSE(shown.panels.empty()) << name << " opened";
                for (UIInterfaceOrientation turned : orientations) {
                    if (turned == opened) continue;
                    // Turned, then back again.
                    for (UIInterfaceOrientation now : {turned, opened}) {
                        SCOPED_TRACE(name + ", opened " + nameOf(opened) + ", turned " + nameOf(turned) +
                                     (now == opened ? " and back" : ""));
                        driver->rotate(now);
                        settle();
                        EXPECT_TRUE(sameWithinAPoint(framesOf(shown.now()), fresh[now]));
                        expectInReach(shown.now());
                        // A picture of each, turned from upright to landscape, to look at.
                        if (opened == UIInterfaceOrientationPortrait && now == UIInterfaceOrientationLandscapeLeft) {
                            std::string picture = std::string(tablet ? "tablet-" : "phone-") + name + "-turned.png";
                            std::replace(picture.begin(), picture.end(), ' ', '-');
                            // The comma comes from the "keys up beneath" suffix: "question, keys
                            // up beneath" on the phone becomes
                            // phone-question-keys-up-beneath-turned.png.
                            std::erase(picture, ',');
                            EXPECT_TRUE(driver->savePNG(test::picturePath(picture)));
                        }
                    }
                }
                close();
            }
            // A fatal failure inside a helper leaves that helper alone, so the test asks here
            // before going on to the next key state or popup.
            if (HasFatalFailure()) return;
        }
    }
}

// The tablet's composer asks for the thread prefix in a popover by the
// Subject row, which keeps the keys: what is typed while the popover is up
// is the subject.
TEST_F(PopupTurnTest, TheThreadPrefixPopoverPointsAtTheSubjectAndLeavesItTheKeys) {
    start(UIDeviceProfile::tablet());
    if (HasFatalFailure()) return;
    for (const LaidOutPopup& popup : laidOutPopups()) {
        // The entry is found by its name, so the two spellings must stay the same. Borrowing it
        // keeps the opening and closing steps in one place.
        if (std::string(popup.name) != "thread-prefix popover") continue;
        const Shown shown = popup.open(*this);
        ASSERT_FALSE(shown.panels.empty()) << "it opened";
        const Ref<UIPopoverController>& popover = composer->popover();
        // An arrow pointing up means that the popover lies beneath its target, which the
        // comparison of its top with the row's foot relies on.
        ASSERT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionUp);
        const std::vector<Ref<UIView>>& rows = composer->fieldViews();
        ASSERT_FALSE(rows.empty());
        // The entry gives the composer a single field, Subject, so the first row is that one.
        const CGRect subject = onScreen(*rows.front());
        const CGRect panel = onScreen(*popover->panel());
        // The panel's frame includes the arrow, so its top is the arrow's tip. For a row ending at
        // y = 108 the tip may lie from 107 to 109.
        EXPECT_NEAR(panel.origin.y, CGRectGetMaxY(subject), 1)
            << "the arrow's tip at " << panel.origin.y << ", the Subject row at " << NSStringFromCGRect(subject);
        // Typing goes to whatever holds the keys. Had the popover taken them, the row would stay
        // empty and the text comparison below would fail.
        driver->typeText("Lathe");
        settle();
        EXPECT_TRUE(popover->isPopoverVisible());
        EXPECT_EQ(std::dynamic_pointer_cast<UITextField>(rows.front())->text(), "Lathe");
        popup.close(*this);
    }
}

// Gives the two table tests their Phone and Tablet variants. The thread-prefix test is a plain
// TEST_F on the base fixture and picks the tablet itself, so it runs once.
INSTANTIATE_TEST_SUITE_P(Devices, PopupTurnTable, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

} // namespace
} // namespace zd
