/*
 * Shows alerts and action sheets in a running application, works them through the test driver with
 * presses, taps, drags and turns, and checks what their delegates hear and how they are laid out.
 * The fixture starts an application with one window, and its listener writes each delegate call
 * down as a line of text, so a test compares the order, the tag and the button index in one go.
 * After showing an alert or a sheet, each test runs the loop until it is idle before it looks at
 * the screen. Text lengths and positions are measured from the views themselves, in screen
 * coordinates where views of different parents are compared.
 */
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zd;

namespace {

// Serves alerts and sheets alike and keeps their calls in one list in the order they came; the
// sheet calls carry a "sheet" prefix to tell them apart.
class Listener : public UIAlertViewDelegate, public UIActionSheetDelegate {
public:
    void alertViewClickedButtonAtIndex(UIAlertView& a, long i) override { add("clicked", a.tag(), i); }
    void willPresentAlertView(UIAlertView& a) override { add("willPresent", a.tag(), -1); }
    void didPresentAlertView(UIAlertView& a) override { add("didPresent", a.tag(), -1); }
    void alertViewWillDismissWithButtonIndex(UIAlertView& a, long i) override { add("willDismiss", a.tag(), i); }
    void alertViewDidDismissWithButtonIndex(UIAlertView& a, long i) override { add("didDismiss", a.tag(), i); }
    void actionSheetClickedButtonAtIndex(UIActionSheet& s, long i) override { add("sheetClicked", s.tag(), i); }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet& s, long i) override { add("sheetDidDismiss", s.tag(), i); }

    std::vector<std::string> events;

private:
    // A negative index means the call has no button and is left out: a press gives "clicked 42 1",
    // a presentation just "willPresent 42".
    void add(const std::string& what, long tag, long index) {
        events.push_back(what + " " + std::to_string(tag) + (index >= 0 ? " " + std::to_string(index) : ""));
    }
};

class App : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
};

class AlertTest : public ::testing::Test {
protected:
    // All the members are built before SetUp runs, so app exists here although it is declared
    // after the driver.
    void SetUp() override { driver.start(app); }
    UITestDriver driver;
    Ref<App> app = make<App>();
    Ref<Listener> listener = make<Listener>();
};

} // namespace

TEST_F(AlertTest, AButtonPressedThroughTheDriverReachesTheDelegateThenDismisses) {
    Weak<UIAlertView> weakAlert;
    {
        // The block ends the test's own reference, so from there on the weak one tells whether
        // something else still holds the alert.
        auto alert = make<UIAlertView>("Error", "The forum is closed.", listener, "OK",
                                       std::vector<std::string>{"Retry"});
        alert->setTag(42);
        // The cancel button takes 0 and the others follow, which makes "Retry" button 1 in the
        // events below.
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
        EXPECT_EQ(alert->numberOfButtons(), 2);
        alert->show();
        weakAlert = alert;
    }
    driver.runUntilIdle();
    ASSERT_FALSE(weakAlert.expired()) << "a shown alert keeps itself";
    EXPECT_TRUE(weakAlert.lock()->isVisible());
    EXPECT_EQ(UIAlertView::visibleAlertViews().size(), 1u);
    EXPECT_NE(driver.findView("The forum is closed."), nullptr);
    EXPECT_TRUE(UIWindow::keyWindow()->windowLevel() >= UIWindowLevelAlert) << "the alert takes the keys";

    ASSERT_TRUE(driver.pressAlertButton("Retry"));
    // The loop is not run again after the press, so the whole sequence down to didDismiss has to
    // be complete when pressAlertButton returns.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"willPresent 42", "didPresent 42", "clicked 42 1",
                                                          "willDismiss 42 1", "didDismiss 42 1"}));
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    EXPECT_TRUE(weakAlert.expired()) << "a dismissed alert lets itself go";
    EXPECT_EQ(UIWindow::keyWindow(), app->window) << "key status goes back";
    // No alert is up any more, so there is no button to press.
    EXPECT_FALSE(driver.pressAlertButton("Retry"));
}

TEST_F(AlertTest, TheAlertCoversTheScreenWhileItIsUp) {
    auto alert = make<UIAlertView>("Title", "", listener, "OK");
    alert->show();
    driver.runUntilIdle();
    // A tap beside the alert lands on its dimmed window, not on the screen below.
    auto windows = UIWindow::allWindows();
    // The application's window and the alert's own.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_FALSE(driver.tap(app->window));
    ASSERT_TRUE(driver.pressAlertButton("OK"));
    // The tag was never set, so the first 0 is its default; the second is the index of the cancel
    // button.
    EXPECT_EQ(listener->events.back(), "didDismiss 0 0");
}

TEST_F(AlertTest, ASheetTallerThanTheScreenScrollsItsChoicesAndKeepsCancelInReach) {
    std::vector<std::string> choices;
    for (int i = 1; i <= 12; ++i) choices.push_back("Choice " + std::to_string(i));
    // Fourteen buttons in all: "Delete" is 0, the choices are 1 to 12 and "Cancel" is 13.
    auto sheet = make<UIActionSheet>("Moderation", listener, "Cancel", "Delete", choices);
    sheet->setTag(9);
    sheet->showInView(app->window);
    driver.runUntilIdle();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // Edges that coincide count as inside, so a view flush with the screen's edge passes.
    auto contains = [](CGRect outer, CGRect inner) {
        return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
               CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
    };
    // Wholly on the screen, and not clipped away by what holds it.
    auto onScreen = [&](const Ref<UIView>& view) {
        const CGRect frame = view->convertRectToView(view->bounds(), nullptr);
        if (!contains(screen, frame)) return false;
        // Lying within the screen is not enough: a choice scrolled out of the list can still have
        // a frame on the screen, so each superview that clips has to contain the frame too.
        for (UIView* holder = view->superviewPointer(); holder; holder = holder->superviewPointer())
            if (holder->clipsToBounds() && !contains(holder->convertRectToView(holder->bounds(), nullptr), frame))
                return false;
        return true;
    };
    // The title and the first choice are reachable without scrolling.
    Ref<UIView> title = driver.findView("Moderation");
    // The destructive button leads the list, so it is the one that must show before any scrolling.
    Ref<UIView> first = driver.findView("Delete");
    ASSERT_TRUE(title && first);
    EXPECT_TRUE(onScreen(title));
    EXPECT_TRUE(onScreen(first));
    Ref<UIView> cancel = driver.findView("Cancel");
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(onScreen(cancel));
    driver.savePNG(test::picturePath("long-sheet.png"));

    // A finger drags the choices up to the last one, and the cancel button
    // stays where it was.
    const CGRect cancelBefore = cancel->convertRectToView(cancel->bounds(), nullptr);
    Ref<UIView> last = driver.findView("Choice 12");
    ASSERT_TRUE(last);
    // Leaves just the calls caused by the tap on the last choice for the comparison at the end.
    listener->events.clear();
    // Each drag moves the finger up by 200 points. The limit of ten keeps a list that does not
    // scroll from looping forever; the assertion after the loop then fails.
    for (int i = 0; i < 10 && !onScreen(last); ++i) {
        driver.drag(CGPointMake(160, 300), CGPointMake(160, 100));
        driver.runUntilIdle();
    }
    ASSERT_TRUE(onScreen(last));
    EXPECT_TRUE(CGRectEqualToRect(cancel->convertRectToView(cancel->bounds(), nullptr), cancelBefore));
    ASSERT_TRUE(driver.tap(last));
    driver.runUntilIdle();
    // The index equals the choice's own number because "Delete" occupies 0.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"sheetClicked 9 12", "sheetDidDismiss 9 12"}));
}

// A sheet whose choices do not all fit shows that more lie below: its list
// ends halfway down a choice rather than between two, and its scroll
// indicator flashes as it comes up. A sheet that fits cuts nothing.
namespace {
// Notes, as the sheet comes up, whether its list shows its scroll indicator.
class IndicatorWatch : public UIActionSheetDelegate {
public:
    // Reads the indicator at the moment of presentation, since a flash may be over by the time the
    // loop is idle. A sheet with no scroll view among its direct subviews would leave the earlier
    // value in place.
    void didPresentActionSheet(UIActionSheet& sheet) override {
        for (const Ref<UIView>& view : sheet.subviews())
            if (auto list = std::dynamic_pointer_cast<UIScrollView>(view)) flashed = list->drawsOverlay();
    }
    bool flashed = false;
};
} // namespace

TEST_F(AlertTest, ASheetCutShortShowsThatItScrolls) {
    auto watch = make<IndicatorWatch>();
    // Whether a given count scrolls is read from the list's own sizes below, so the test does not
    // depend on how many choices happen to fit.
    for (int count = 3; count <= 12; ++count) {
        std::vector<std::string> choices;
        for (int i = 1; i <= count; ++i) choices.push_back("Choice " + std::to_string(i));
        auto sheet = make<UIActionSheet>("Thread", watch, "Cancel", "", choices);
        sheet->showInView(app->window);
        driver.runUntilIdle();
        // Looks for a scroll view that is a direct child of this very sheet, so scroll views
        // elsewhere in the windows are not counted.
        std::vector<Ref<UIView>> lists = driver.findViews([&](const UIView& view) {
            return dynamic_cast<const UIScrollView*>(&view) && view.superviewPointer() == sheet.get();
        });
        ASSERT_EQ(lists.size(), 1u) << count;
        auto& list = static_cast<UIScrollView&>(*lists.front());
        const bool scrolls = list.contentSize().height > list.bounds().size.height;
        const CGFloat listBottom = CGRectGetMaxY(list.convertRectToView(list.bounds(), nullptr));
        int cut = 0;
        for (const std::string& choice : choices) {
            Ref<UIView> button = driver.findView(choice);
            ASSERT_TRUE(button) << choice;
            CGRect frame = button->convertRectToView(button->bounds(), nullptr);
            // The part of the button above the list's bottom edge, from 0 to 1. A button 40 high
            // whose top lies 20 above the edge gives 0.5; one wholly below is clamped to 0 and one
            // wholly above to 1.
            CGFloat shown = std::clamp<CGFloat>(listBottom - frame.origin.y, 0, frame.size.height) / frame.size.height;
            // A sliver or a nearly whole button does not count as a cut, because neither shows
            // clearly that the list goes on.
            if (shown > 0.25 && shown < 0.75) ++cut;
        }
        EXPECT_EQ(cut, scrolls ? 1 : 0) << count << " choices";
        EXPECT_EQ(watch->flashed, scrolls) << count << " choices: the indicator flashed";
        if (count == 8) driver.savePNG(test::picturePath("sheet-cut-short.png"));
        // The sheet has to go before the next round, which looks up buttons with the same titles
        // again.
        ASSERT_TRUE(driver.pressSheetButton("Cancel"));
        driver.runUntilIdle();
    }
}

TEST_F(AlertTest, ActionSheetButtonsAreNumberedDestructiveFirstAndCancelLast) {
    auto sheet = make<UIActionSheet>("Thread", listener, "Cancel", "Delete",
                                     std::vector<std::string>{"Reply", "Quote"});
    sheet->setTag(7);
    // The four titles are numbered in order: "Delete" 0, "Reply" 1, "Quote" 2, "Cancel" 3.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Quote");
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(app->window);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.pressSheetButton("Quote"));
    // The index reported to the delegate is the same one buttonTitleAtIndex takes.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"sheetClicked 7 2", "sheetDidDismiss 7 2"}));
    EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
}

// An alert never grows past the screen: a message too long for it scrolls
// between the title and the buttons, which stay on the screen in reach, in
// each orientation, opened there or turned while it is up.
TEST_F(AlertTest, AMessageTallerThanTheScreenScrollsAndTheButtonsStayInReach) {
    std::string message;
    for (int i = 1; i <= 25; ++i) message += "Sentence " + std::to_string(i) + " of a message that goes on. ";
    auto alert = make<UIAlertView>("Error", message, listener, "OK");
    alert->show();
    driver.runUntilIdle();
    // The same alert stays up through both turns, so the second pass also checks that a layout
    // made for landscape is undone in portrait.
    for (UIInterfaceOrientation orientation : {UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationPortrait}) {
        SCOPED_TRACE(orientation == UIInterfaceOrientationPortrait ? "portrait" : "landscape");
        driver.rotate(orientation);
        driver.runUntilIdle();
        // Read again after each turn, because the alert has to fit the screen as it is then.
        const CGRect screen = UIScreen::mainScreen()->bounds();
        const CGRect shown = alert->convertRectToView(alert->bounds(), nullptr);
        EXPECT_TRUE(shown.origin.y >= screen.origin.y && CGRectGetMaxY(shown) <= CGRectGetMaxY(screen) &&
                    shown.origin.x >= screen.origin.x && CGRectGetMaxX(shown) <= CGRectGetMaxX(screen))
            << NSStringFromCGRect(shown);
        Ref<UIView> ok = driver.findView("OK");
        ASSERT_TRUE(ok);
        EXPECT_TRUE(driver.reaches(ok, driver.screenCenter(*ok)));
        // The message's scroller holds the whole text and moves it.
        Ref<UIView> text = driver.findView(message);
        ASSERT_TRUE(text);
        // The label must sit directly in the scroll view; one level of nesting more would fail
        // here.
        auto scroller = std::dynamic_pointer_cast<UIScrollView>(text->superview());
        ASSERT_TRUE(scroller);
        // Content taller than the scroller means there is something to scroll, and content
        // reaching at least the label's bottom edge means the end of the text can be brought into
        // view.
        EXPECT_LT(scroller->bounds().size.height, scroller->contentSize().height);
        EXPECT_GE(scroller->contentSize().height, CGRectGetMaxY(text->frame()));
    }
    ASSERT_TRUE(driver.pressAlertButton("OK"));
    EXPECT_EQ(listener->events.back(), "didDismiss 0 0");
}

// A message longer than an alert shows is cut to its beginning and an
// ellipsis, within MostShownMessageBytes, where a character as a reader
// sees it ends: never inside a UTF-8 sequence, a letter and its marks or
// an emoji sequence (a character longer than the room is left out whole).
// The message kept is the one given, and the label is laid out for the
// text it shows, message after message.
TEST_F(AlertTest, AMessageLongerThanAnAlertShowsIsCutWithAnEllipsisBetweenCharacters) {
    constexpr size_t most = UIAlertView::MostShownMessageBytes;
    const std::string ellipsis = "\xE2\x80\xA6";
    // The ellipsis is three bytes in UTF-8 and counts towards the limit, so a cut message keeps at
    // most three bytes fewer than the most.
    const size_t room = most - ellipsis.size();
    // The unit repeated past `bytes`, and as many whole units as fit in `bytes`.
    auto repeated = [](const std::string& unit, size_t bytes) {
        // Stops at or past the size asked for: a unit of 2 bytes repeated for 5 gives 6 bytes.
        std::string text;
        while (text.size() < bytes) text += unit;
        return text;
    };
    auto wholeUnits = [](const std::string& unit, size_t bytes) {
        // Stops at or below the size asked for: a unit of 2 bytes and room for 5 gives 4 bytes,
        // which is where a cut between characters has to fall.
        std::string text;
        while (text.size() + unit.size() <= bytes) text += unit;
        return text;
    };
    const std::string accented = "a\xCC\x81\xCC\xA3";                      // a, acute and dot below: 5 bytes
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
                               "\xE2\x80\x8D\xF0\x9F\x91\xA6";               // man ZWJ woman ZWJ girl ZWJ boy: 25 bytes
    // The letter and all its marks form a single character that cannot fit, so nothing of it may
    // be shown.
    const std::string underMarks = "a" + repeated("\xCC\x81", most + 100);   // one letter longer than the room
    // The text given to the alert and the text its label must then show. Messages up to the limit
    // come through unchanged; from one byte over it, the ellipsis takes its place within the
    // limit.
    struct Case {
        const char* name;
        std::string message;
        std::string shown;
    } cases[] = {
        {"under the most", std::string(most - 1, 'w'), std::string(most - 1, 'w')},
        {"at the most", std::string(most, 'w'), std::string(most, 'w')},
        {"a byte over", std::string(most + 1, 'w'), std::string(room, 'w') + ellipsis},
        {"a megabyte of words", repeated("Words of a refusal. ", 1 << 20),
         repeated("Words of a refusal. ", 1 << 20).substr(0, room) + ellipsis},
        {"two-byte letters across the cut", repeated("\xC3\xA9", most + 10), wholeUnits("\xC3\xA9", room) + ellipsis},
        {"Chinese across the cut", repeated("\xE8\xAE\xBA", most + 10), wholeUnits("\xE8\xAE\xBA", room) + ellipsis},
        {"emoji across the cut", repeated("\xF0\x9F\x98\x80", most + 10),
         wholeUnits("\xF0\x9F\x98\x80", room) + ellipsis},
        {"a letter and its marks across the cut", repeated(accented, most + 10), wholeUnits(accented, room) + ellipsis},
        {"an emoji sequence across the cut", repeated(family, most + 100), wholeUnits(family, room) + ellipsis},
        {"a first letter under more marks than the room", underMarks, ellipsis},
        {"a word, then a letter under more marks than the room", "Refused: " + underMarks, "Refused: " + ellipsis},
    };
    // One alert serves all the cases, so a label size left over from the message before would be
    // noticed.
    auto alert = make<UIAlertView>("Error", "", listener, "OK");
    alert->show();
    driver.runUntilIdle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alert->setMessage(c.message);
        driver.runUntilIdle();
        // The cut concerns the label alone; the property still returns the full text.
        EXPECT_EQ(alert->message(), c.message);
        // Leaving out the title, empty labels and other windows should leave exactly one label,
        // the message's.
        std::vector<Ref<UIView>> labels = driver.findViews([&](const UIView& view) {
            auto* label = dynamic_cast<const UILabel*>(&view);
            return label && label->text() != "Error" && !label->text().empty() && view.window() == alert->window();
        });
        ASSERT_EQ(labels.size(), 1u);
        auto& label = static_cast<UILabel&>(*labels.front());
        // The limit covers the ellipsis as well as the text kept.
        EXPECT_LE(label.text().size(), most);
        EXPECT_TRUE(label.text() == c.shown)
            << "shows " << label.text().size() << " bytes ending " << testing::PrintToString(label.text().substr(label.text().size() - 8))
            << ", not " << c.shown.size() << " ending " << testing::PrintToString(c.shown.substr(c.shown.size() - 8));
        // The height the text needs at the label's present width has to be the height it was
        // given; after a change from a long message to a short one, a stale height would differ.
        EXPECT_EQ(label.bounds().size.height, label.sizeThatFits(CGSizeMake(label.bounds().size.width, 0)).height)
            << "laid out for the text it shows";
    }
    ASSERT_TRUE(driver.pressAlertButton("OK"));
}
