// The text-input alert, shown through a headless application: button
// layouts and widths by case, a message too tall for the alert moving into
// its scrolling text view, the delegate's callbacks in order on the manual
// clock, the key window handed back, following the keyboard in the input
// style, and an alert without buttons.
#include "lattice/views/TextAlertOverlayWindow.h"
#include "lattice/views/TextAlertView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

// Shows TextAlertView in a headless application and checks its geometry, callbacks, key window and
// keyboard handling. The fixture starts a UITestDriver on a manual clock and puts up a 320 by 480
// main window, so animations move on as a test advances time. Most tests build an alert, show it,
// settle the opening pulse, then act through taps, keys or dismissWithClickedButtonIndex. This
// delegate writes each callback into one list of strings, such as "clicked 0" or "did 1", so a
// single comparison checks both the order and the index. A test that shows several alerts clears
// that list in between.
class Recorder : public Object, public TextAlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(TextAlertView&, long index) override { note("clicked", index); }
    void alertViewCancel(TextAlertView&) override { calls.push_back("cancel"); }
    void alertViewWillDismissWithButtonIndex(TextAlertView&, long index) override { note("will", index); }
    void alertViewDidDismissWithButtonIndex(TextAlertView&, long index) override { note("did", index); }
    std::vector<std::string> calls;

private:
    void note(const char* what, long index) { calls.push_back(std::string(what) + " " + std::to_string(index)); }
};

class TextAlertViewTest : public ::testing::Test {
protected:
    // The application runs before the window is made, and the window is made key here so that
    // tests can check the key status coming back to it after an alert.
    void SetUp() override {
        UITestDriver::Options options;
        options.manualClock = true;
        driver.emplace(options);
        driver->start(make<UIApplicationDelegate>());
        main = make<UIWindow>(CGRectMake(0, 0, 320, 480));
        main->makeKeyAndVisible();
        driver->runUntilIdle();
    }
    // Undoes SetUp in reverse: the window is hidden and released while the application still runs,
    // and the driver goes last.
    void TearDown() override {
        main->setHidden(true);
        main = nullptr;
        driver.reset();
    }

    // The message is left empty, so it adds no height of its own to the sums in the layout test. A
    // nullopt cancel title means no cancel button, and the others then count from index 0.
    Ref<TextAlertView> alertWith(std::optional<std::string> cancel, std::vector<std::string> others) {
        return make<TextAlertView>("Title", "", recorder, std::move(cancel), others);
    }

    // The pulse runs in three stages, each begun as the last ends.
    void settle() {
        // Four steps of 0.25 make one second. One jump of a second would not do the same job,
        // because a stage that begins when the last one ends needs a later step to run in.
        for (int i = 0; i < 4; ++i) driver->advanceClock(0.25);
    }

    std::optional<UITestDriver> driver;
    Ref<UIWindow> main;
    Ref<Recorder> recorder = make<Recorder>();
};

TEST_F(TextAlertViewTest, ButtonsSitSideBySideOnlyWhenTwoUnderTheNormalLayout) {
    struct Case {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        long layout;
        CGFloat superviewWidth; // 0: no superview
        // Either index is -1 when there is no such button. With a cancel button, it takes index 0
        // and the others start at 1.
        long cancelIndex, firstOther;
        bool sideBySide;
        CGFloat width;
    };
    // The width is the smaller of 284 and the superview's width less 20. A superview of 320 would
    // allow 300, so 284 stands; one of 300 allows 280, which is taken.
    const Case cases[] = {
        {"cancel and OK", "Cancel", {"OK"}, 0, 0, 0, 1, true, 284},
        {"yes and no", std::nullopt, {"Yes", "No"}, 0, 0, -1, 0, true, 284},
        {"three", "Cancel", {"One", "Two"}, 0, 0, 0, 1, false, 284},
        {"stacked layout", "Cancel", {"OK"}, 1, 0, 0, 1, false, 284},
        {"one button", "Close", {}, 0, 0, 0, -1, false, 284},
        {"in a 320 superview", "Cancel", {"OK"}, 0, 320, 0, 1, true, 284},
        {"in a 300 superview", "Cancel", {"OK"}, 0, 300, 0, 1, true, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<TextAlertView> alert = alertWith(c.cancel, c.others);
        alert->setButtonLayout(c.layout);
        Ref<UIView> host;
        if (c.superviewWidth > 0) {
            // The alert must be in its superview before width() is read below, since the superview
            // narrows it.
            host = make<UIView>(CGRectMake(0, 0, c.superviewWidth, 480));
            host->addSubview(alert);
        }
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(alert->firstOtherButtonIndex(), c.firstOther);
        EXPECT_EQ(alert->width(), c.width);
        // The fitting size has to become the frame before layout, because the button positions
        // checked below belong to that height.
        const CGSize size = alert->sizeThatFits(CGSizeZero);
        alert->setFrame(CGRectMake(0, 0, size.width, size.height));
        alert->layoutIfNeeded();

        const auto& buttons = alert->buttons();
        const CGFloat h = buttons.front()->sizeThatFits(CGSizeZero).height;
        // The content keeps 10 points free on either side: 264 of 284.
        const CGFloat content = c.width - 20;
        // With an empty message the first button starts 5 points under the title, and the title 16
        // points from the top. Taking both from the button's y leaves the title's height without
        // measuring any font here.
        const CGFloat title = buttons.front()->frame().origin.y - 16 - 5;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const CGRect frame = buttons[i]->frame();
            EXPECT_EQ(buttons[i]->superview(), alert);
            if (c.sideBySide) {
                // Two buttons share the width left after three gaps of 10: (284 - 30) / 2 = 127.
                // They start at 10 and 147, and the second ends at 274, 10 short of the edge.
                EXPECT_EQ(frame.size.width, (c.width - 30) / 2);
                EXPECT_EQ(frame.origin.x, 10 + i * ((c.width - 30) / 2 + 10));
                EXPECT_EQ(frame.origin.y, buttons.front()->frame().origin.y);
            } else {
                EXPECT_EQ(frame.size.width, content);
                EXPECT_EQ(frame.origin.x, 10);
                // Stacked buttons step down by their own height plus a gap of 5.
                EXPECT_EQ(frame.origin.y, buttons.front()->frame().origin.y + i * (h + 5));
            }
        }
        const CGFloat area = c.sideBySide ? h : buttons.size() * h + (buttons.size() - 1) * 5;
        // From top to bottom: margin, title, gap, the empty message's 0, gap, buttons, margin.
        // Since the title came from the first button's y, the sum is that y plus 5, the button
        // area and 15, so the gap after an empty message still counts in the height.
        EXPECT_EQ(size.height, 16 + title + 5 + 0 + 5 + area + 15);
        if (buttons.size() == 3) {
            EXPECT_EQ(area, 3 * h + 10);
        }
    }
}

TEST_F(TextAlertViewTest, TheDefaultGeometryHoldsWithTheProjectImages) {
    // The image has to load, as the lower bound of the width checked below is read from it.
    Ref<UIImage> background = UIImage::imageNamed("TextAlertViewBackground.png");
    ASSERT_TRUE(background);
    // The art must be no larger than the defaults, or the image's size and the 284 and 358
    // expected below would contradict each other.
    EXPECT_LE(background->size().width, TextAlertView::kDefaultWidth);
    EXPECT_LE(background->size().height, TextAlertView::kDefaultMaxHeight);
    Ref<TextAlertView> alert = make<TextAlertView>();
    EXPECT_EQ(alert->width(), 284);
    EXPECT_EQ(alert->maxHeight(), 358);
    // Below the background's own size the setters keep the image's.
    alert->setWidth(5);
    EXPECT_EQ(alert->width(), background->size().width);
    // A negative maximum leaves the value at the 358 it had before the call.
    alert->setMaxHeight(-1);
    EXPECT_EQ(alert->maxHeight(), 358);
    // An explicit frame is taken as it stands.
    Ref<TextAlertView> framed = make<TextAlertView>(CGRectMake(0, 0, 12, 20));
    EXPECT_EQ(framed->width(), 12);
    EXPECT_EQ(framed->maxHeight(), 20);
}

TEST_F(TextAlertViewTest, AMessageTooTallScrollsInsideTheTextViewAtExactlyMaxHeight) {
    std::string message;
    // Sixty sentences of 36 characters make 2160, far more than 358 points of height can show.
    for (int i = 0; i < 60; ++i) message += "A line of the message that goes on. ";
    Ref<TextAlertView> alert = make<TextAlertView>("Long", message, recorder, "Cancel", std::vector<std::string>{"OK"});
    // The alert picks its text view while measuring, so before the first sizeThatFits the answer
    // is still no.
    EXPECT_FALSE(alert->usesMessageTextView());
    const CGSize size = alert->sizeThatFits(CGSizeZero);
    // Compared with the property and then with the literal, so a changed default cannot slip
    // through by altering both sides.
    EXPECT_EQ(size.height, alert->maxHeight());
    EXPECT_EQ(size.height, 358);
    EXPECT_TRUE(alert->usesMessageTextView());

    alert->show();
    settle();
    const Ref<UITextView>& text = alert->messageTextView();
    const Ref<UIImageView>& mask = alert->messageTextViewMaskView();
    ASSERT_EQ(text->superview(), alert);
    ASSERT_EQ(mask->superview(), alert);
    // The label has to leave the alert, or the message would appear twice.
    EXPECT_FALSE(alert->messageLabel()->superview());
    EXPECT_TRUE(CGRectEqualToRect(mask->frame(), text->frame()));
    const auto& subviews = alert->subviews();
    // Later subviews draw over earlier ones, so the mask must have the higher position. The two
    // superview assertions above ensure that both searches find something.
    EXPECT_GT(std::find(subviews.begin(), subviews.end(), mask), std::find(subviews.begin(), subviews.end(), text))
        << "the shadow frame lies over the text";
    EXPECT_FALSE(text->isEditable());
    EXPECT_EQ(alert->frame().size.height, 358);
    // The buttons still end 15 points above the bottom.
    EXPECT_EQ(CGRectGetMaxY(alert->buttons().front()->frame()) + 15, 358);

    alert->setMessage("Short now.");
    // Called for its effect: measuring is where the alert would choose between label and text
    // view, and the size is not used.
    alert->sizeThatFits(CGSizeZero);
    EXPECT_TRUE(alert->usesMessageTextView()) << "once scrolling, the message stays in the text view";
    // The second argument asks for animation; with false the dismissal completes within the call,
    // before TearDown hides the main window.
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(TextAlertViewTest, CallbacksComeInOrderAndTheKeyWindowReturns) {
    // Declared outside the block so it can watch the alert after the test's own strong reference
    // is gone.
    Weak<TextAlertView> weak;
    {
        Ref<TextAlertView> alert = alertWith("Cancel", {"OK"});
        weak = alert;
        // Two buttons give the valid indexes 0 and 1, so 5 must leave the cancel index at 0.
        // Asking for the title at 5 likewise yields nothing.
        alert->setCancelButtonIndex(5);
        EXPECT_EQ(alert->cancelButtonIndex(), 0) << "an index past the buttons is ignored";
        EXPECT_FALSE(alert->buttonTitleAtIndex(5));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "OK");
        alert->show();
        EXPECT_TRUE(alert->isVisible());
        // Showing moves the alert into an overlay window that takes key status from the main one,
        // which the end of this test expects to have it again.
        ASSERT_TRUE(dynamic_cast<TextAlertOverlayWindow*>(UIWindow::keyWindow().get()));
        EXPECT_EQ(UIWindow::keyWindow()->windowLevel(), UIWindowLevelAlert);
    }
    settle();
    ASSERT_FALSE(weak.expired()) << "a shown alert keeps itself through its window";
    EXPECT_TRUE(CGAffineTransformIsIdentity(weak.lock()->transform())) << "the pulse ends at full size";

    ASSERT_TRUE(driver->tap(driver->findView("Cancel")));
    // All three calls arrive within the tap, the click before the cancel. The did-dismiss is
    // missing because no time has passed yet.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"clicked 0", "cancel", "will 0"}));
    driver->advanceClock(0.1);
    EXPECT_EQ(recorder->calls.size(), 3u) << "did-dismiss waits for the fade";
    // The steps add up to 0.3 seconds, so the fade must still be running at 0.1 and be over by
    // 0.3.
    driver->advanceClock(0.2);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"clicked 0", "cancel", "will 0", "did 0"}));
    EXPECT_EQ(UIWindow::keyWindow(), main);
    // Work left on the loop may still hold the alert, so it is run out before the weak reference
    // is checked.
    driver->runUntilIdle();
    EXPECT_TRUE(weak.expired()) << "dismissed, the alert and its window go";

    recorder->calls.clear();
    Ref<TextAlertView> alert = alertWith("Cancel", {"OK"});
    alert->show();
    settle();
    // Without animation both callbacks come before the call returns, so the clock is not advanced.
    // Dismissing by code reports neither a click nor a cancel.
    alert->dismissWithClickedButtonIndex(1, false);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will 1", "did 1"})) << "no click is told by code";
    EXPECT_EQ(UIWindow::keyWindow(), main);
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(TextAlertViewTest, TheInputStyleMakesRoomForTheKeyboard) {
    std::string message;
    for (int i = 0; i < 12; ++i) message += "Some words to make it tall. ";
    Ref<TextAlertView> alert = make<TextAlertView>("Jump", message, recorder, "Cancel", std::vector<std::string>{"OK"});
    alert->setStyle(TextAlertView::StyleInput);
    alert->inputTextField()->setKeyboardType(UIKeyboardTypeNumberPad);
    alert->show();
    settle();
    // Nothing here focuses the field: showing an alert in the input style does it, and that raises
    // the keyboard.
    ASSERT_TRUE(alert->inputTextField()->isFirstResponder());
    EXPECT_EQ(alert->inputTextField()->superview(), alert);

    // The phone's keyboard rises to y 264 in portrait, in screen points;
    // the alert's host starts below the status bar.
    const CGFloat keyboardTop = 480 - 216 - alert->superview()->convertPointToView(CGPointZero, nullptr).y;
    EXPECT_EQ(alert->frame().size.height, keyboardTop - 20);
    // The message might fit the ordinary maximum; the limit lowered for the keyboard is what sends
    // it into the text view.
    EXPECT_TRUE(alert->usesMessageTextView());
    EXPECT_EQ(alert->center().y, keyboardTop / 2);

    driver->typeText("7");
    EXPECT_EQ(alert->inputTextField()->text(), "7");
    alert->inputTextField()->resignFirstResponder();
    settle();
    EXPECT_EQ(alert->center().y, CGRectGetMidY(alert->superview()->bounds())) << "back in the middle once the keyboard goes";
    EXPECT_EQ(alert->maxHeight(), keyboardTop - 20) << "the lowered limit stays";
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
}

TEST_F(TextAlertViewTest, TheKeyboardTypesIntoTheAlertsFieldAndReturnPressesItsDefault) {
    // A field of the screen has the keys first: how an undimmed key looks.
    auto field = make<UITextField>(CGRectMake(10, 30, 300, 30));
    main->addSubview(field);
    field->becomeFirstResponder();
    settle();
    // An empty rectangle marks the key as not found, so the assertion after the loop fails before
    // a wrong pixel is sampled.
    CGRect key = CGRectZero;
    for (const auto& [label, frame] : driver->application()->keyboardKeyFrames())
        if (label == "q") key = frame;
    ASSERT_FALSE(CGRectIsEmpty(key));
    // Reads one pixel of the key, 4 points below its top edge, where the letter in the middle does
    // not reach. Key frames are in points and the picture in pixels: a 640 pixel picture of the
    // 320 point window gives a scale of 2.
    auto keyFace = [&] {
        Ref<CGContext> screen = driver->renderScreen();
        const CGFloat scale = CGFloat(screen->pixelWidth()) / main->bounds().size.width;
        return screen->pixelAt(size_t(CGRectGetMidX(key) * scale), size_t((key.origin.y + 4) * scale));
    };
    // Sampled before the alert appears, since any dimming it brings must not change this colour.
    const RGBA8 undimmed = keyFace();

    // The link alert of the composer: OK first, no cancel button.
    Ref<TextAlertView> alert = alertWith(std::nullopt, {"OK", "Cancel"});
    alert->setStyle(TextAlertView::StyleInput);
    alert->show();
    settle();
    ASSERT_TRUE(alert->inputTextField()->isFirstResponder());
    // Writes a picture to look at; no check depends on it.
    driver->savePNG(test::picturePath("text-alert-keyboard.png"));
    EXPECT_LE(CGRectGetMaxY(alert->convertRectToView(alert->bounds(), nullptr)),
              CGRectGetMinY(driver->application()->keyboardFrame()))
        << "the alert and its buttons sit above the keys that were already up";
    EXPECT_EQ(keyFace(), undimmed) << "the keys lie over the alert whose field they type into";
    // These taps go through the keyboard on screen, not typeText, so they show that the keys
    // themselves now feed the alert's field and no longer the one focused first.
    for (const char* letter : {"w", "w", "w"}) ASSERT_TRUE(driver->tapKeyboardKey(letter));
    EXPECT_EQ(alert->inputTextField()->text(), "www");
    EXPECT_EQ(field->text(), "");

    driver->typeText("\n");
    settle();
    // Only the first entry is compared, because the dismissal adds its own calls after the click.
    EXPECT_EQ(recorder->calls.front(), "clicked 0") << "Return presses OK";
    EXPECT_FALSE(alert->isVisible());
}

// Escape and Return answer the alert as its buttons would, with or
// without a field of its own, while a field of the screen had the keys.
TEST_F(TextAlertViewTest, EscapeCancelsAndReturnPressesTheDefaultWithOrWithoutAField) {
    auto screenField = make<UITextField>(CGRectMake(10, 30, 300, 30));
    main->addSubview(screenField);
    screenField->becomeFirstResponder();
    settle();
    // Escape takes the cancel button, or else the one titled Cancel among the others, or else the
    // button beside a destructive one. Return takes index 0, but with "Yes" at 0 marked
    // destructive it takes "No" at 1.
    struct Case {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        bool input;
        bool escape; // else Return
        std::string clicked;
        // -1 means no destructive button, so rows that do not need one leave it out.
        long destructive = -1;
    } cases[] = {
        {"cancel button, with a field", "Cancel", {"OK"}, true, true, "clicked 0"},
        {"Cancel among the others, with a field", std::nullopt, {"OK", "Cancel"}, true, true, "clicked 1"},
        {"cancel button, no field", "Cancel", {"OK"}, false, true, "clicked 0"},
        {"Return, no field", std::nullopt, {"Yes", "No"}, false, false, "clicked 0"},
        {"Return, cancel only", "Close", {}, false, false, "clicked 0"},
        {"Escape, a yes that deletes", std::nullopt, {"Yes", "No"}, false, true, "clicked 1", 0},
        {"Return, a yes that deletes", std::nullopt, {"Yes", "No"}, false, false, "clicked 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the whole table, and an earlier row's click would otherwise be
        // the first entry.
        recorder->calls.clear();
        Ref<TextAlertView> alert = alertWith(c.cancel, c.others);
        if (c.input) alert->setStyle(TextAlertView::StyleInput);
        alert->setDestructiveButtonIndex(c.destructive);
        alert->show();
        settle();
        if (c.escape)
            driver->pressKey(UIKey::Escape);
        else
            driver->typeText("\n");
        settle();
        ASSERT_FALSE(recorder->calls.empty());
        EXPECT_EQ(recorder->calls.front(), c.clicked);
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(screenField->text(), "") << "the key went to the alert only";
    }
    // An alert with no cancel button of any kind stays for a button.
    Ref<TextAlertView> alert = alertWith(std::nullopt, {"Yes", "No"});
    alert->show();
    settle();
    // Drops the calls of the last row, so that an empty list proves Escape told the delegate
    // nothing.
    recorder->calls.clear();
    driver->pressKey(UIKey::Escape);
    settle();
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(alert->isVisible());
    alert->dismissWithClickedButtonIndex(1, false);
}

TEST_F(TextAlertViewTest, RotationKeepsTheAlertCentred) {
    Ref<TextAlertView> alert = alertWith("Cancel", {"OK"});
    alert->show();
    settle();
    driver->rotate(UIInterfaceOrientationLandscapeRight);
    settle();
    // Read after the rotation has settled, as the host's bounds change with it.
    const CGRect host = alert->superview()->bounds();
    EXPECT_GT(host.size.width, host.size.height) << "the host turned with the interface";
    EXPECT_EQ(alert->center(), CGPointMake(CGRectGetMidX(host), CGRectGetMidY(host)));
    EXPECT_EQ(alert->bounds().size.width, 284);
    alert->dismissWithClickedButtonIndex(0, false);
    driver->rotate(UIInterfaceOrientationPortrait);
}

TEST_F(TextAlertViewTest, AnAlertWithoutButtonsHasNoButtonAreaAndGoesOnlyByCode) {
    Ref<TextAlertView> alert = make<TextAlertView>("Working", "", recorder, std::nullopt);
    EXPECT_EQ(alert->numberOfButtons(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), -1);
    // The two margins and two gaps make 41. Whatever height is left belongs to the title, with no
    // button area added.
    const CGFloat title = alert->sizeThatFits(CGSizeZero).height - (16 + 5 + 5 + 15);
    EXPECT_GT(title, 0);
    alert->show();
    settle();
    EXPECT_TRUE(alert->isVisible());
    // With no button to name, -1 is passed and reaches the delegate unchanged. This dismissal is
    // animated, so it needs the settle that follows.
    alert->dismissWithClickedButtonIndex(-1, true);
    settle();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will -1", "did -1"}));
}

} // namespace
} // namespace zd
