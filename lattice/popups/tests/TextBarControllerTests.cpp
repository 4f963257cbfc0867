// The text bar over a real screen: it rides on the keyboard with Cancel in
// the covered screen's bar, enables Post only with text, grows upwards to 6
// lines, asks before dropping edited text, and keeps the text while a
// subclass posts it until the post is sent.
#include "lattice/controls/LTButton.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "lattice/popups/LTTextBarController.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/views/LTView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Logs the callbacks in the order they arrive, so a test can compare the whole sequence. The
// answer stays empty unless a test sets it, and an empty answer lets the text be posted.
class RecordingDelegate : public Object, public LTTextBarDelegate {
public:
    void textBarDidBeginEditing(LTTextBarController&) override { calls.push_back("begin"); }
    void textBarDidEndEditing(LTTextBarController&) override { calls.push_back("end"); }
    void textBarDidCancel(LTTextBarController&) override { calls.push_back("cancel"); }
    std::optional<bool> textBarWillPostText(LTTextBarController&, const std::string& text) override {
        calls.push_back("post " + text);
        return answer;
    }
    std::optional<bool> answer;
    std::vector<std::string> calls;
};

// Posts the text itself, as a subclass would.
class PostingBar : public LTTextBarController {
public:
    using LTTextBarController::LTTextBarController;
    // Returning false tells the bar that the text is not finished with: the editor keeps it and
    // the bar stays up until dismissWithResult or failWithError is called.
    bool willPostText(const std::string&) override { return false; }
    std::optional<std::string> titleForActivity() override { return "Sending..."; }
    std::string titleForError(const std::string& error) override { return "Not sent: " + error; }
    // Records the activity text in place of displaying it; a missing text is logged as a dash so
    // that it still shows in the list.
    void showActivity(const std::optional<std::string>& text) override { activity.push_back(text.value_or("-")); }
    std::vector<std::string> activity;
};

class TextBarTest : public test::NavigatorTest {
protected:
    void SetUp() override {
        NavigatorTest::SetUp();
        // The initializer reads posting and draftKey when the address is opened, not when it is
        // registered. A test must therefore set both before it calls show().
        ClassRegistry::shared().registerInitializer("LTTextBarController", "initWithNavigatorURL:query:",
                                                    [this](std::string, Value query) {
                                                        Ref<LTTextBarController> bar =
                                                            posting ? make<PostingBar>(query)
                                                                    : make<LTTextBarController>(query);
                                                        // Set before the bar is handed back to the
                                                        // navigator, so the key is known by the time the bar
                                                        // is shown.
                                                        bar->setDraftKey(draftKey);
                                                        return bar;
                                                    });
        navigator->URLMap()->fromToViewController("zd://textBar", "LTTextBarController");
        home = open("zd://shared/home");
        // Gives the covered screen a right button of its own. The tests use it to tell Cancel
        // apart from it and to check that it comes back when the bar closes.
        done = make<UIBarButtonItem>("Done", UIBarButtonItemStylePlain);
        home->navigationItem()->setRightBarButtonItem(done);
    }
    // Opens the bar through its address. An empty preset leaves "text" out of the query
    // altogether, and the result is null if the navigator opened something other than a text bar.
    Ref<LTTextBarController> show(const std::string& preset) {
        Dictionary query;
        if (!preset.empty()) query.set("text", Value(preset));
        auto bar = std::dynamic_pointer_cast<LTTextBarController>(navigator->openURLAction(
            LTURLAction::actionWithURLPath("zd://textBar")
                ->applyQuery(query)
                ->applyQueryObject("delegate", delegate)
                ->applyAnimated(true)));
        // The bar is shown with animation, so its position is worth checking only after the driver
        // has run to idle.
        driver->runUntilIdle();
        return bar;
    }
    // Up when its bottom sits on the keyboard.
    bool isUp(const Ref<LTTextBarController>& bar) {
        // Converted to window coordinates, since the bar's own frame is relative to its superview.
        // If the screen were 480 high and the keyboard 216, the bottom would have to lie within
        // half a point of 264.
        const CGRect frame = bar->view()->convertRectToView(bar->view()->bounds(), nullptr);
        return std::abs(CGRectGetMaxY(frame) - (LTScreenBounds().size.height - LTKeyboardHeight())) < 0.5;
    }

    bool posting = false;
    std::string draftKey;
    Ref<RecordingDelegate> delegate = make<RecordingDelegate>();
    Ref<UIViewController> home;
    Ref<UIBarButtonItem> done;
};

TEST_F(TextBarTest, PostNeedsTextAndClosesWithTheDelegatesYes) {
    Ref<LTTextBarController> bar = show("");
    ASSERT_TRUE(bar);
    EXPECT_EQ(lt::superController(*bar), home);
    EXPECT_TRUE(isUp(bar));
    EXPECT_TRUE(bar->textEditor()->isEditing());
    // The bar is two points taller than its editor; the growth test relies on the same difference.
    EXPECT_EQ(bar->textBar()->frame().size.height, bar->textEditor()->frame().size.height + 2);
    Ref<UIBarButtonItem> cancel = home->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(cancel);
    EXPECT_NE(cancel, done);
    EXPECT_FALSE(bar->postButton()->isEnabled());

    driver->typeText("Hi");
    EXPECT_TRUE(bar->postButton()->isEnabled());
    // Two characters were typed, so two backspaces empty the editor again and Post must go back to
    // disabled.
    driver->pressBackspace();
    driver->pressBackspace();
    EXPECT_FALSE(bar->postButton()->isEnabled());
    driver->typeText("Hello");
    ASSERT_TRUE(driver->tap(bar->postButton()));
    // The text is offered to the delegate before editing ends, and a post logs no "cancel". The
    // delegate's answer is empty here, yet the bar clears its text and closes.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "post Hello", "end"}));
    EXPECT_EQ(bar->textEditor()->text(), "");
    EXPECT_FALSE(bar->postButton()->isEnabled());
    EXPECT_FALSE(isUp(bar));
    EXPECT_EQ(home->navigationItem()->rightBarButtonItem(), done);
}

TEST_F(TextBarTest, TypingPastALineGrowsTheBarUpwardsToSixLines) {
    Ref<LTTextBarController> bar = show("");
    // Height and bottom edge are taken before typing, as the base for the later comparisons.
    const CGFloat oneLine = bar->textEditor()->frame().size.height;
    const CGFloat bottom = CGRectGetMaxY(bar->view()->frame());
    std::vector<CGFloat> heights;
    for (int line = 0; line < 8; ++line) {
        // Each pass ends in a newline, so the caret already stands on a further line: after the
        // first pass the editor shows two lines, which is why heights[0] must exceed oneLine.
        driver->typeText("one more line of words\n");
        heights.push_back(bar->textEditor()->frame().size.height);
        // Still on the keyboard, the bar as tall as its editor.
        EXPECT_NEAR(CGRectGetMaxY(bar->view()->frame()), bottom, 0.5);
        EXPECT_NEAR(bar->textBar()->frame().size.height, heights.back() + 2, 0.5);
    }
    EXPECT_GT(heights[0], oneLine);
    // Six lines at most: the editor grows with every line until it is six
    // of its lines tall, and scrolls from there.
    const CGFloat most = 6 * ltLineHeight(*bar->textEditor()->font()) + 18;
    for (size_t i = 1; i < heights.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(heights[i], most);
        // Below the limit a new line must make the editor strictly taller; once the limit is
        // reached the height must stay exactly there.
        if (heights[i - 1] < most) EXPECT_GT(heights[i], heights[i - 1]);
        else EXPECT_EQ(heights[i], most);
    }
    // Eight passes are more than the limit needs, so the last height must equal it and the text
    // must overflow.
    EXPECT_EQ(heights.back(), most);
    EXPECT_TRUE(bar->textEditor()->overflowed());
}

TEST_F(TextBarTest, CancelAsksOnlyForEditedText) {
    struct Case {
        std::string preset, typed;
        bool asks;
    };
    const Case cases[] = {
        {"draft", "", false},   // the preset untouched
        {"", " \t ", false},    // blanks only
        {"draft", "ed", true},  // edited
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset + "|" + c.typed);
        delegate->calls.clear();
        Ref<LTTextBarController> bar = show(c.preset);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->textEditor()->text(), c.preset);
        // A preset counts as text, so Post starts enabled with "draft" and disabled with an empty
        // editor.
        EXPECT_EQ(bar->postButton()->isEnabled(), !c.preset.empty());
        if (!c.typed.empty()) driver->typeText(c.typed);
        // Presses Cancel through the covered screen's bar button, as a user would. The second
        // attempt below calls cancel() directly and must raise the same question.
        home->navigationItem()->rightBarButtonItem()->action()(nullptr);
        driver->runUntilIdle();
        ASSERT_EQ(UIAlertView::visibleAlertViews().size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(UIAlertView::visibleAlertViews().front()->message(), "Are you sure you want to cancel?");
            ASSERT_TRUE(driver->pressAlertButton("No"));
            // "No" leaves the bar up with preset and typed text joined, here "drafted", so
            // cancelling again has to ask again.
            EXPECT_TRUE(isUp(bar));
            EXPECT_EQ(bar->textEditor()->text(), c.preset + c.typed);
            bar->cancel();
            driver->runUntilIdle();
            ASSERT_TRUE(driver->pressAlertButton("Yes"));
        }
        // With "end" last and "cancel" present, the cancel must have been reported before editing
        // ended.
        EXPECT_EQ(delegate->calls.back(), "end");
        EXPECT_NE(std::find(delegate->calls.begin(), delegate->calls.end(), "cancel"), delegate->calls.end());
        EXPECT_FALSE(isUp(bar));
        EXPECT_EQ(home->navigationItem()->rightBarButtonItem(), done);
        // Takes the popup off the screen without animation, so the next case starts with no popup
        // on the home screen.
        bar->dismissPopupViewControllerAnimated(false);
        EXPECT_FALSE(bar->view()->superview());
        EXPECT_FALSE(lt::popupViewController(*home));
    }
}

TEST_F(TextBarTest, APostingSubclassKeepsTheTextUntilItIsSent) {
    // Has to precede show(), whose initializer picks the class from this flag.
    posting = true;
    auto bar = std::dynamic_pointer_cast<PostingBar>(show(""));
    ASSERT_TRUE(bar);
    driver->typeText("Reply");
    bar->post();
    driver->runUntilIdle();
    EXPECT_EQ(bar->activity, (std::vector<std::string>{"Sending..."}));
    EXPECT_EQ(bar->textEditor()->text(), "Reply");
    // Post is disabled although the editor still holds text, so the same reply cannot be sent
    // twice while it is under way.
    EXPECT_FALSE(bar->postButton()->isEnabled());
    EXPECT_TRUE(isUp(bar));

    bar->failWithError("timed out");
    driver->runUntilIdle();
    ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlertViews().front()->message(), "Not sent: timed out");
    ASSERT_TRUE(driver->pressAlertButton("Ok"));
    EXPECT_EQ(bar->textEditor()->text(), "Reply");
    // After the failure the text is still there and Post is enabled, so the user can try again.
    EXPECT_TRUE(bar->postButton()->isEnabled());

    Ref<Object> reply = make<Object>();
    // Reports success: the bar keeps the very object passed in as its result, and only now clears
    // the text and goes down.
    bar->dismissWithResult(reply, false);
    driver->runUntilIdle();
    EXPECT_EQ(bar->result(), reply);
    EXPECT_EQ(bar->textEditor()->text(), "");
    EXPECT_FALSE(isUp(bar));
}

TEST_F(TextBarTest, SavedStateKeepsTheTextForTheNextShowing) {
    Ref<LTTextBarController> bar = show("");
    driver->typeText("half a thought");
    Dictionary state;
    EXPECT_TRUE(bar->persistView(state));
    EXPECT_TRUE(state.find("__important__")->boolValue());
    // The text is saved under "text", the same name the opening query uses for a preset.
    EXPECT_EQ(state.find("text")->string(), "half a thought");

    Ref<LTTextBarController> restored = make<LTTextBarController>();
    // State is restored before the bar is shown, and the text must survive until the editor
    // appears. This bar is built directly, without the navigator.
    restored->restoreView(state);
    restored->showInView(home->view(), false);
    driver->runUntilIdle();
    EXPECT_EQ(restored->textEditor()->text(), "half a thought");
    restored->dismissPopupViewControllerAnimated(false);
}

TEST_F(TextBarTest, ADraftKeyKeepsTheTextOnDiskUntilItIsPosted) {
    test::TestFolder folder("textbar");
    // The two keys used here differ in their last character alone, so the check below fails if
    // drafts are mixed up between similar keys.
    draftKey = "comment photo=7";
    // The path follows from the key, so the test can look at the file without asking the bar.
    const std::string file = LTDraftStore::pathForKey(draftKey);
    Ref<LTTextBarController> bar = show("");
    driver->typeText("half a comment");
    // After a trip to the background and back the draft must be on disk; dismissing the bar by
    // code below does not remove it.
    driver->enterBackground();
    driver->enterForeground();
    EXPECT_TRUE(FileManager::fileExists(file));
    // Gone without Cancel or Post, as a killed program leaves it.
    bar->dismissPopupViewControllerAnimated(false);
    driver->runUntilIdle();
    bar.reset();

    draftKey = "comment photo=8";
    bar = show("");
    EXPECT_EQ(bar->textEditor()->text(), "") << "another key has no draft";
    bar->dismissPopupViewControllerAnimated(false);
    driver->runUntilIdle();

    draftKey = "comment photo=7";
    bar = show("");
    EXPECT_EQ(bar->textEditor()->text(), "half a comment");
    // An explicit yes this time. Once the text is posted the file must be gone, or the next bar
    // with this key would offer the old comment again.
    delegate->answer = true;
    ASSERT_TRUE(driver->tap(bar->postButton()));
    driver->runUntilIdle();
    EXPECT_FALSE(FileManager::fileExists(file)) << "a posted text leaves no draft";
}

} // namespace
} // namespace zd
