// The message composer shown modally in a navigation controller: Send
// enabled by the required fields and off while sending, Cancel that closes at once unless the
// user edited, the field list handed over on Send with the body last and
// texts as typed, focus moves, the subject as the title, the unsent
// message kept across a saved state, a tap on the page below the text
// that writes on at the body's end, the page after a turn scrolled as when
// it opens so, typing that keeps the caret in sight, and tokens drawn in
// their boxes.
#include "lattice/compose/LTMessageController.h"
#include "platform/ui/tests/support/TurnSupport.h"
#include "lattice/compose/tests/ComposeFixtures.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/style/tests/Canvas.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTTextEditor.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "lattice/views/LTTextView.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"

namespace zd {
namespace {

// Stands in for the composer's owner. The counters add up over all composers a test shows, while
// the field list is replaced on each send, so a check on it concerns the latest message.
class ComposeRecorder : public Object, public LTMessageControllerDelegate {
public:
    void composeControllerDidSendFields(LTMessageController&, const std::vector<Ref<LTMessageField>>& list) override {
        fields = list;
        ++sends;
    }
    void composeControllerWillCancel(LTMessageController&) override { ++cancels; }
    std::vector<Ref<LTMessageField>> fields;
    int sends = 0, cancels = 0;
};

// Presents composers over a root controller whose view is already in the window. The directory and
// the recorder belong to the fixture and are shared by all composers of one test, so a test that
// loops over cases has to reset the counts it compares.
class MessageControllerTest : public test::ComposeTest {
protected:
    void SetUp() override {
        ComposeTest::SetUp();
        window()->addSubview(root->view());
    }
    // Runs `prepare` before the composer is presented, as an owner filling in a message would, so
    // those values are in place when the composer picks its first focus. The run loop is then
    // drained, so callers get a composer that is on screen and settled.
    Ref<LTMessageController> show(const std::function<void(LTMessageController&)>& prepare = {}) {
        auto composer = make<LTMessageController>();
        composer->setDataSource(directory);
        composer->setDelegate(recorder);
        if (prepare) prepare(*composer);
        root->presentModalViewController(make<UINavigationController>(composer), false);
        driver.runUntilIdle();
        return composer;
    }
    bool isShown(const Ref<LTMessageController>& composer) const { return composer->view()->window() != nullptr; }
    bool sendEnabled(LTMessageController& composer) { return composer.navigationItem()->rightBarButtonItem()->isEnabled(); }
    // The default fields are the recipients at 0 and the subject at 1, with the body counted after
    // them at 2. Only a recipient field has a picker, so callers here pass 0.
    Ref<LTPickerTextField> picker(LTMessageController& composer, long index) {
        return cast<LTPickerTextField>(composer.viewForFieldAtIndex(index));
    }

    // Not fixed: the turning fixture below puts another root here in its constructor, before SetUp
    // adds the view to the window.
    Ref<UIViewController> root = make<UIViewController>();
    Ref<test::Directory> directory = make<test::Directory>();
    Ref<ComposeRecorder> recorder = make<ComposeRecorder>();
};

// Each row sets the three inputs on a new composer and asks for the verdict, so no row depends on
// the one before it.
TEST_F(MessageControllerTest, SendNeedsARecipientTokenAndABody) {
    struct Case {
        const char* what;
        int tokens;
        std::string typedName, body;
        bool enabled;
    };
    const Case cases[] = {
        {"nothing", 0, "", "", false},
        {"a token only", 1, "", "", false},
        {"a body only", 0, "", "Hi", false},
        {"a typed name is no recipient", 0, "Ada", "Hi", false},
        {"a token and a body; the subject is optional", 1, "", "Hi", true},
        {"a blank body still counts", 1, "", " ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<LTMessageController> composer = show();
        for (int i = 0; i < c.tokens; ++i) composer->addRecipientForFieldAtIndex(make<test::Person>("Ada"), 0);
        // The qualified call skips the overrides of setText, so the name is laid in as bare typed
        // text: no search runs and no token is made from it.
        picker(*composer, 0)->UITextField::setText(c.typedName);
        composer->setBody(c.body);
        // Asks for the check outright, so the rows test the rule itself and not which setter
        // happens to trigger it.
        composer->updateSendCommand();
        EXPECT_EQ(sendEnabled(*composer), c.enabled);
        // Passing false closes without the question, which would otherwise stay open over the next
        // row's composer.
        composer->cancel(false);
        driver.runUntilIdle();
    }
}

// Unlike the table above, nothing here calls updateSendCommand after a token changes: adding and
// removing one must do the check by themselves.
TEST_F(MessageControllerTest, TokensUpdateSendAtOnce) {
    Ref<LTMessageController> composer = show();
    // With the body filled in first, the token is the one thing still missing, so Send follows it
    // alone.
    composer->setBody("Hello");
    composer->updateSendCommand();
    auto ada = make<test::Person>("Ada");
    composer->addRecipientForFieldAtIndex(ada, 0);
    EXPECT_TRUE(sendEnabled(*composer));
    picker(*composer, 0)->removeCellWithObject(ada);
    EXPECT_FALSE(sendEnabled(*composer));
    // A bare Object is neither of the fixture's two named types, so it has no label to show. Ada's
    // token is already gone, which lets an empty picker prove that nothing was added.
    composer->addRecipientForFieldAtIndex(make<Object>(), 0);
    EXPECT_TRUE(picker(*composer, 0)->cellViews().empty()) << "a recipient the directory cannot name is left out";
}

// What counts is who made the change, not whether the message has content: values set by the owner
// close without a question, and typing brings it up.
TEST_F(MessageControllerTest, CancelAsksOnlyAfterTheUserEdited) {
    struct Case {
        const char* what;
        std::string preset, typed;
        bool asks;
    };
    const Case cases[] = {
        {"untouched", "", "", false},
        {"filled in by its owner, never edited", "Quoted text", "", false},
        {"the body edited", "", "Dear all", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder outlives each composer, so the count starts over for each row.
        recorder->cancels = 0;
        // The recipient is added in every row, so even the untouched one is not an empty message.
        Ref<LTMessageController> composer = show([&](LTMessageController& m) {
            m.setBody(c.preset);
            m.addRecipientForFieldAtIndex(make<test::Person>("Ada"), 0);
        });
        if (!c.typed.empty()) {
            // Index 2 is the body, one past the subject. The text goes in through the driver
            // because only typing should count as the user's edit.
            composer->setFieldIndexOfFirstResponder(1 + 1);
            driver.typeText(c.typed);
        }
        composer->cancelPressed();
        driver.runUntilIdle();
        // Without an edit there must be no alert at all, since the composer is expected to be
        // closed by then.
        ASSERT_EQ(UIAlertView::visibleAlertViews().size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(UIAlertView::visibleAlertViews().front()->message(), "Are you sure you want to cancel?");
            // No leaves the composer up and the delegate untold. The second press must ask again,
            // so answering once does not use up the question.
            ASSERT_TRUE(driver.pressAlertButton("No"));
            EXPECT_TRUE(isShown(composer));
            EXPECT_EQ(recorder->cancels, 0);
            composer->cancelPressed();
            driver.runUntilIdle();
            ASSERT_TRUE(driver.pressAlertButton("Yes"));
        }
        // Both ways out meet here: the delegate hears of the cancel exactly once, whether or not a
        // question came first.
        EXPECT_EQ(recorder->cancels, 1);
        EXPECT_FALSE(isShown(composer));
    }
}

// Covers the whole handover: the order and types of the fields, the texts unchanged, and the
// overlay that stays up until the owner takes it down.
TEST_F(MessageControllerTest, SendHandsOverTheFieldsAsTypedWithTheBodyLast) {
    Ref<LTMessageController> composer = show();
    auto ada = make<test::Person>("Ada");
    composer->addRecipientForFieldAtIndex(ada, 0);
    // Typing goes to whichever field has focus, so the subject is focused first; its leading and
    // trailing blanks are what the check below looks for.
    composer->setFieldIndexOfFirstResponder(1);
    driver.typeText("  Hello there ");
    composer->setBody("Body text");
    composer->updateSendCommand();
    composer->send();
    driver.runUntilIdle();

    ASSERT_EQ(recorder->sends, 1);
    // Recipients, subject, body: the body is not one of the composer's header fields but is
    // appended to the list on Send.
    ASSERT_EQ(recorder->fields.size(), 3u);
    auto to = cast<LTMessageRecipientField>(recorder->fields[0]);
    ASSERT_TRUE(to);
    ASSERT_EQ(to->recipients().size(), 1u);
    // The recipient is compared with the object that was added, not by its name.
    EXPECT_EQ(to->recipients().front(), ada);
    auto subject = cast<LTMessageSubjectField>(recorder->fields[1]);
    ASSERT_TRUE(subject);
    EXPECT_EQ(subject->text(), "  Hello there ") << "typed blanks stay; nothing is added";
    auto body = cast<LTMessageTextField>(recorder->fields[2]);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->title(), "");
    EXPECT_EQ(body->text(), "Body text");

    // Sending does not close the composer. The overlay stays and keeps Send off until
    // showActivityView(false), after which the unchanged fields turn Send on again.
    ASSERT_TRUE(composer->activityView());
    EXPECT_EQ(composer->activityView()->text(), "Sending...");
    EXPECT_FALSE(sendEnabled(*composer));
    composer->showActivityView(false);
    EXPECT_FALSE(composer->activityView());
    EXPECT_TRUE(sendEnabled(*composer));

    // With no header fields the list holds the body alone, at index 0. The recorder's list was
    // replaced by this send, so the size of 1 says nothing about the message before.
    Ref<LTMessageController> bare = show([](LTMessageController& m) { m.setFields({}); });
    bare->setBody("Only this");
    bare->send();
    ASSERT_EQ(recorder->fields.size(), 1u);
    EXPECT_EQ(cast<LTMessageTextField>(recorder->fields[0])->text(), "Only this");
}

// The overlay outranks the fields: while it is up neither an edit nor a direct call may send
// again, though recipient and body are both there.
TEST_F(MessageControllerTest, SendStaysOffWhileSending) {
    Ref<LTMessageController> composer = show();
    composer->addRecipientForFieldAtIndex(make<test::Person>("Ada"), 0);
    composer->setFieldIndexOfFirstResponder(2);
    driver.typeText("Hi");
    const Ref<UIBarButtonItem> sendItem = composer->navigationItem()->rightBarButtonItem();
    // Goes through the bar button's action, as a press would; the direct call to send() further
    // down covers the other route.
    sendItem->sendAction();
    ASSERT_TRUE(composer->activityView());
    // An edit under the overlay re-checks Send; it must not bring it back.
    driver.typeText("!");
    EXPECT_FALSE(sendEnabled(*composer));
    // Both routes are tried under the overlay, and the count must stay at 1.
    sendItem->sendAction();
    composer->send();
    EXPECT_EQ(recorder->sends, 1) << "one message per press of Send";

    // Handed back, Send follows the fields again.
    composer->setBody("");
    // Taking the overlay down runs the check afresh instead of restoring the earlier state: the
    // body was emptied meanwhile, so Send stays off.
    composer->showActivityView(false);
    EXPECT_FALSE(sendEnabled(*composer));
    composer->setBody("Hi again");
    composer->updateSendCommand();
    EXPECT_TRUE(sendEnabled(*composer));
    sendItem->sendAction();
    EXPECT_EQ(recorder->sends, 2);
}

// One pass through the composer from top to bottom. A typed line feed acts as Return in the header
// fields and moves the focus; in the body it is text.
TEST_F(MessageControllerTest, FocusMovesDownAndTheSubjectTitlesTheScreen) {
    Ref<LTMessageController> composer = show();
    EXPECT_EQ(composer->fieldIndexOfFirstResponder(), 0) << "the first field without a value";
    composer->addRecipientForFieldAtIndex(make<test::Person>("Ada"), 0);
    driver.typeText("\n");
    EXPECT_EQ(composer->fieldIndexOfFirstResponder(), 1);
    driver.typeText("Plans");
    // The title is read with no commit or focus change in between, so it has to follow the typing
    // itself.
    EXPECT_EQ(composer->title(), "Plans");
    driver.typeText("\n");
    EXPECT_EQ(composer->fieldIndexOfFirstResponder(), 2) << "Return in the last field moves to the body";
    driver.typeText("one\ntwo");
    EXPECT_EQ(composer->body(), "one\ntwo") << "Return in the body is a new line";
    EXPECT_TRUE(composer->isModified());
}

// A page pushed over the composer and popped again: the field that had the
// caret has it again with the keys up, ahead of an empty field above it
// that a composer opening would choose, and what is typed lands there.
TEST_F(MessageControllerTest, BackFromAPageTheFieldThatHadTheCaretHasItAgain) {
    struct Case {
        const char* what;
        const char* typed;
        int backspaces;
        long field;
    };
    // Each Return moves down one field, so the first row leaves To empty and the second leaves
    // both header fields empty. Three backspaces then remove "See", so the body has focus but no
    // text, and nothing but the remembered focus can lead back to it.
    const Case cases[] = {
        {"the subject under an empty To field", "\nPlans", 0, 1},
        {"the body emptied under empty fields", "\n\nSee", 3, 2},
        {"the To field", "Gr", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<LTMessageController> composer = show();
        ASSERT_EQ(composer->fieldIndexOfFirstResponder(), 0);
        driver.typeText(c.typed);
        for (int i = 0; i < c.backspaces; ++i) driver.pressBackspace();
        ASSERT_EQ(composer->fieldIndexOfFirstResponder(), c.field);
        // A field without text counts as "", so the emptied body is expected to hold just "x" at
        // the end, and the subject "Plansx".
        const std::string before = composer->textForFieldAtIndex(c.field).value_or("");

        Ref<UINavigationController> navigation = composer->navigationController();
        navigation->pushViewController(make<UIViewController>(), true);
        driver.runUntilIdle();
        // Makes sure the push really took the focus away; otherwise the return would prove
        // nothing.
        ASSERT_FALSE(driver.application()->isKeyboardVisible());
        navigation->popViewControllerAnimated(true);
        driver.runUntilIdle();

        EXPECT_EQ(composer->fieldIndexOfFirstResponder(), c.field);
        EXPECT_TRUE(driver.application()->isKeyboardVisible());
        // Typing shows that the keys reach the field, which the index alone does not.
        driver.typeText("x");
        EXPECT_EQ(composer->textForFieldAtIndex(c.field).value_or(""), before + "x");
        composer->cancel(false);
        driver.runUntilIdle();
    }
}

// Saves a message with one of everything: a recipient that can be archived, one that cannot, a
// half-typed name, a subject, a body and the focus. A second composer is then built from the state
// alone.
TEST_F(MessageControllerTest, TheUnsentMessageComesBackFromItsSavedState) {
    Ref<LTMessageController> composer = show();
    composer->addRecipientForFieldAtIndex(make<test::Person>("Ada"), 0);
    composer->addRecipientForFieldAtIndex(make<test::Stranger>("Mallory"), 0);
    // The half-typed name is kept apart from the tokens and must come back as typed text, not as a
    // recipient.
    picker(*composer, 0)->UITextField::setText("Gr");
    composer->setTextForFieldAtIndex("Plans", 1);
    composer->setBody("See you");
    composer->setFieldIndexOfFirstResponder(1);
    Dictionary state;
    EXPECT_TRUE(composer->persistView(state));
    // An unsent message marks its state as important.
    EXPECT_TRUE(state[LTBaseNavigator::ImportantKey].boolValue());
    EXPECT_EQ(state["firstResponder"].integerValue(), 1);
    composer->cancel(false);
    driver.runUntilIdle();

    // In the saved state -1 stands for the body, whereas fieldIndexOfFirstResponder() returns -1
    // for no focus and 2 for the body here. The saved 1 is replaced to try that case.
    state.set("firstResponder", std::int64_t(-1));
    // As the navigator does: the state restored, then kept as the frozen one.
    Ref<LTMessageController> restored = show([&](LTMessageController& m) {
        m.restoreView(state);
        m.setFrozenState(Value(state));
    });
    // Compared by label, because the archived person is decoded into a new object and not the one
    // added above.
    std::vector<std::string> tokens;
    for (const auto& cell : picker(*restored, 0)->cellViews()) tokens.push_back(cell->label());
    EXPECT_EQ(tokens, std::vector<std::string>{"Ada"}) << "a recipient that cannot be archived is dropped";
    EXPECT_EQ(picker(*restored, 0)->text(), "Gr");
    EXPECT_EQ(restored->subject(), "Plans");
    EXPECT_EQ(restored->body(), "See you");
    EXPECT_EQ(restored->fieldIndexOfFirstResponder(), 2) << "-1 focuses the body";
}

// With nothing focused, a tap anywhere on the page below the body's text takes the keys
// into the body, the caret after its last character, however short the
// text; a tap between the header fields or a drag over the page does not.
TEST_F(MessageControllerTest, ATapOnThePageBelowTheTextWritesOnAtTheBodysEnd) {
    // Where the finger goes, measured from the editor's, the page's or the subject's frame once
    // the keys are down. The last two must leave the focus alone.
    enum Where { EditorsEmptyLines, UnderTheEditor, WhereTheKeysWere, BetweenTheFields, DraggedUnderTheEditor };
    struct Case {
        const char* what;
        const char* body;
        Where where;
        bool writes;
    };
    const Case cases[] = {
        {"an empty body, on its empty lines", "", EditorsEmptyLines, true},
        {"one line, on the editor's empty lines", "Bring the plans", EditorsEmptyLines, true},
        {"lines, on the editor's empty lines", "Bring the plans\nand the glue", EditorsEmptyLines, true},
        {"one line, on the page under the editor", "Bring the plans", UnderTheEditor, true},
        {"lines, on the page under the editor", "Bring the plans\nand the glue", UnderTheEditor, true},
        {"lines, where the keys were", "Bring the plans\nand the glue", WhereTheKeysWere, true},
        {"between the header fields", "Bring the plans", BetweenTheFields, false},
        {"a drag under the editor", "Bring the plans", DraggedUnderTheEditor, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<LTMessageController> composer = show([&](LTMessageController& m) {
            m.addRecipientForFieldAtIndex(make<test::Person>("Ada"), 0);
            m.setSubject("Plans");
            m.setBody(c.body);
        });
        const Ref<LTTextEditor>& editor = composer->textEditor();
        // The caret elsewhere than at the end, where a lower line would keep it.
        if (editor->isMultiline()) editor->textView()->setSelectedRange(NSMakeRange(0, 0));
        // The composer opens with a field focused, so focus is given up first. The keys leave with
        // it, and the frames below are measured on the full page.
        if (Ref<UIResponder> focused = window()->firstResponder()) focused->resignFirstResponder();
        driver.runUntilIdle();
        ASSERT_EQ(composer->fieldIndexOfFirstResponder(), -1);
        ASSERT_FALSE(driver.application()->isKeyboardVisible());

        // Screen coordinates, because the driver taps and drags at points of the screen.
        const CGRect body = lt::screenFrame(*editor);
        const CGRect page = lt::screenFrame(*composer->view());
        const CGRect subject = lt::screenFrame(*composer->viewForFieldAtIndex(1));
        switch (c.where) {
        // The offsets stay close to the edge they test: 12 points above the editor's bottom is
        // still inside it, 6 points below is already on the page.
        case EditorsEmptyLines: driver.tapAt(CGPointMake(CGRectGetMidX(body), CGRectGetMaxY(body) - 12)); break;
        case UnderTheEditor: driver.tapAt(CGPointMake(CGRectGetMidX(body), CGRectGetMaxY(body) + 6)); break;
        case WhereTheKeysWere: driver.tapAt(CGPointMake(CGRectGetMidX(page), CGRectGetMaxY(page) - 10)); break;
        // The subject's bottom edge, where the header ends, rather than the middle of a field,
        // which would take the focus itself.
        case BetweenTheFields: driver.tapAt(CGPointMake(CGRectGetMidX(subject), CGRectGetMaxY(subject))); break;
        case DraggedUnderTheEditor:
            // Starts where a tap would write, but moves 200 points sideways, so only the movement
            // tells the two apart.
            driver.drag(CGPointMake(60, CGRectGetMaxY(body) + 6), CGPointMake(260, CGRectGetMaxY(body) + 6));
            break;
        }
        driver.runUntilIdle();
        EXPECT_EQ(driver.application()->isKeyboardVisible(), c.writes);
        EXPECT_EQ(composer->fieldIndexOfFirstResponder(), c.writes ? 2 : -1);
        if (c.writes) {
            // The caret was put at 0 above, so a tap that merely restored it would give "!Bring
            // the plans" instead of "Bring the plans!".
            driver.typeText("!");
            EXPECT_EQ(composer->body(), std::string(c.body) + "!") << "typed at the body's end";
        }
        composer->cancel(false);
        driver.runUntilIdle();
    }
}

// Runs the composer over a root that the driver can turn, and adds the measures the turning tests
// share: where the caret lies and whether it can be seen.
class TurningMessageControllerTest : public MessageControllerTest {
protected:
    // The constructor runs before SetUp, so the base fixture puts this root's view in the window.
    TurningMessageControllerTest() { root = make<test::TurningRoot>(); }

    // A reply as the private messages open one: addressed, titled and
    // quoting, the caret in the body after the quote.
    Ref<LTMessageController> showReply(const std::string& body) {
        // The field list is replaced first, since the indices used after it refer to the new
        // fields. To is a plain text field here, not a picker, and the body is again at 2.
        return show([&](LTMessageController& m) {
            m.setFields({make<LTMessageTextField>("To", true), make<LTMessageSubjectField>("Subject", true)});
            m.setTextForFieldAtIndex("juniper", 0);
            m.setTextForFieldAtIndex("Re: Steam box plans", 1);
            m.setBody(body);
            m.setFirstResponderIndex(2);
        });
    }

    // Where the caret lies on the page, in the page's own coordinates.
    static CGRect caretOnPage(LTMessageController& composer) {
        const Ref<LTTextEditor>& editor = composer.textEditor();
        const Ref<UIScrollView>& page = composer.scrollView();
        // A one-line editor has no text view to ask, so a box one line high at the field's origin
        // stands for the caret; it gives the height on the page but not the place along the line.
        if (!editor->isMultiline())
            return editor->textField()->convertRectToView(CGRectMake(0, 0, 2, editor->font()->lineHeight()), page.get());
        // The end of the selection counts; for a bare caret at 15 that is 15 + 0.
        const NSRange selection = editor->textView()->selectedRange();
        return editor->textView()->convertRectToView(
            editor->textView()->caretRectForPosition(selection.location + selection.length), page.get());
    }
    // The caret shows whole, on the part of the page the keys leave free.
    static bool caretInSight(LTMessageController& composer) {
        // A scroll view's bounds start at its content offset, so lying within them means being in
        // the part now scrolled into view. The page must also end above the keys, within half a
        // point: in a view 460 high with keys of 216, by 244.5.
        const Ref<UIScrollView>& page = composer.scrollView();
        return test::liesWithin(page->bounds(), caretOnPage(composer)) &&
               CGRectGetMaxY(page->frame()) <= lt::height(*composer.view()) - LTKeyboardHeight() + 0.5;
    }

    // Long enough to make the editor multi-line. The two line feeds at the end put the caret on an
    // empty line of its own after the quote.
    static constexpr const char* Quote =
        "[QUOTE=juniper]You asked about the strap. Here's a photo of mine with the end blocks:\n\n"
        "[img]http://127.0.0.1:33035/images/photo/71.png[/img]\n\nThe blocks are oak, bolted through.[/QUOTE]\n\n";
};

// Names the rows in traces and picture files; whatever is not landscape counts as portrait.
const char* nameOf(UIInterfaceOrientation orientation) {
    return UIInterfaceOrientationIsLandscape(orientation)
               ? (orientation == UIInterfaceOrientationLandscapeLeft ? "landscape left" : "landscape right")
               : "portrait";
}

// Turned, the page lies as when the composer opens in that orientation:
// the body wrapped and sized for the new width, the caret in sight, and
// nothing scrolled off the top that would fit.
TEST_F(TurningMessageControllerTest, AfterATurnThePageIsScrolledAsWhenItOpensSo) {
    struct Case {
        const char* what;
        std::string body;
        UIInterfaceOrientation from, to;
    };
    // Turns go both ways between portrait and landscape, and once from one landscape to the other,
    // where the page is upended but its shape stays.
    const Case cases[] = {
        {"a quoting reply", Quote, UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft},
        {"a quoting reply", Quote, UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationPortrait},
        {"a quoting reply", Quote, UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight},
        {"a short reply", "Thanks, will do.", UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight},
        {"a short reply", "Thanks, will do.", UIInterfaceOrientationLandscapeRight, UIInterfaceOrientationPortrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + nameOf(c.from) + " to " + nameOf(c.to));
        driver.rotate(c.to);
        ASSERT_EQ(driver.application()->statusBarOrientation(), c.to);
        // The yardstick: a composer opened directly in the final orientation. Its offset and frame
        // are copied as values, since it is closed before the second one is shown.
        Ref<LTMessageController> fresh = showReply(c.body);
        const CGPoint offset = fresh->scrollView()->contentOffset();
        const CGRect body = fresh->textEditor()->frame();
        EXPECT_TRUE(caretInSight(*fresh)) << "opened";
        fresh->cancel(false);
        driver.runUntilIdle();

        // Goes back to the starting orientation before opening, so the second composer lives
        // through the turn.
        driver.rotate(c.from);
        Ref<LTMessageController> turned = showReply(c.body);
        driver.rotate(c.to);
        driver.runUntilIdle();
        EXPECT_TRUE(caretInSight(*turned)) << "turned";
        // No more is scrolled off the top than when it opens so, and no
        // more than the caret needs: a line less and it would be cut.
        const Ref<UIScrollView>& page = turned->scrollView();
        const CGFloat scrolled = page->contentOffset().y;
        EXPECT_LE(scrolled, offset.y + 0.5);
        // An unscrolled page has nothing to justify. Otherwise the caret must end in the last line
        // of the visible part: scrolled by 100, with a page 150 high and lines of 18, its bottom
        // must lie below 232.
        if (scrolled > 0) {
            EXPECT_GT(CGRectGetMaxY(caretOnPage(*turned)),
                      scrolled + page->bounds().size.height - turned->textEditor()->font()->lineHeight());
        }
        // Compared as strings, so a failure prints both frames.
        EXPECT_EQ(NSStringFromCGRect(turned->textEditor()->frame()), NSStringFromCGRect(body));
        EXPECT_TRUE(driver.savePNG(test::picturePath(std::string("composer-turned-") + nameOf(c.from) + "-to-" +
                                                     nameOf(c.to) + (c.body == Quote ? "" : "-short") + ".png")));
        turned->cancel(false);
        driver.runUntilIdle();
    }
}

// What is typed shows where it goes: a page scrolled away from the caret
// (by the wheel, say) comes back to it at the first key.
TEST_F(TurningMessageControllerTest, TypingBringsTheCaretBackIntoSight) {
    struct Case {
        const char* what;
        UIInterfaceOrientation orientation;
        bool caretAtTheEnd; // else near the top, the page at its end
    };
    // The first two rows need the page to scroll down to the caret, the last needs it to scroll
    // up.
    const Case cases[] = {
        {"the caret at the end, the page at its top", UIInterfaceOrientationPortrait, true},
        {"the caret at the end, the page at its top", UIInterfaceOrientationLandscapeLeft, true},
        {"the caret near the top, the page at its end", UIInterfaceOrientationLandscapeLeft, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + nameOf(c.orientation));
        driver.rotate(c.orientation);
        Ref<LTMessageController> composer = showReply(Quote);
        const Ref<UIScrollView>& page = composer->scrollView();
        const Ref<LTTextEditor>& editor = composer->textEditor();
        // The caret is set through the text view below, which is what a multi-line editor uses.
        ASSERT_TRUE(editor->isMultiline());
        ASSERT_EQ(composer->fieldIndexOfFirstResponder(), 2);
        // "[QUOTE=juniper]" is 15 characters long, so the caret stands right behind the opening
        // tag.
        if (!c.caretAtTheEnd) editor->textView()->setSelectedRange(NSMakeRange(15, 0));
        // Either the very top or the furthest offset, content height less visible height: 500 less
        // 200 gives 300.
        page->setContentOffset(
            CGPointMake(0, c.caretAtTheEnd ? 0 : page->contentSize().height - page->bounds().size.height));
        driver.runUntilIdle();
        // The caret must really be out of sight first, or the check after typing would pass
        // without any scrolling.
        ASSERT_FALSE(caretInSight(*composer));

        driver.typeText("Yes");
        driver.runUntilIdle();
        EXPECT_TRUE(caretInSight(*composer));
        // Also shows that scrolling left the caret alone: the word lands behind the closing tag
        // and its two line feeds, or behind the opening tag.
        EXPECT_NE(composer->body().find(c.caretAtTheEnd ? "[/QUOTE]\n\nYes" : "[QUOTE=juniper]Yes"), std::string::npos);
        composer->cancel(false);
        driver.runUntilIdle();
    }
}

// Checks real pixels of the rendered screen, one token plain and one selected, so a box that is
// laid out but not painted fails.
TEST_F(MessageControllerTest, TokensDrawInTheirBoxes) {
    Ref<LTMessageController> composer = show();
    composer->addRecipientForFieldAtIndex(make<test::Person>("Ada Lovelace"), 0);
    composer->addRecipientForFieldAtIndex(make<test::Person>("Grace"), 0);
    // Selects Grace, the second token; Ada keeps the plain look for comparison.
    picker(*composer, 0)->selectLastCell();
    driver.runUntilIdle();
    Ref<CGContext> screen = driver.renderScreen();
    ASSERT_TRUE(screen);
    const auto& cells = picker(*composer, 0)->cellViews();
    CGFloat scale = screen->scaleFactor();
    auto probe = [&](const UIView& cell) {
        CGRect frame = lt::screenFrame(cell);
        // Samples 4 points in from the left edge at mid-height, to meet the box's fill and not its
        // label. Frames are in points and the bitmap in pixels, so at a scale of 2 a box at x 10
        // is read in column 28.
        return screen->pixelAt(size_t((frame.origin.x + 4) * scale), size_t(CGRectGetMidY(frame) * scale));
    };
    RGBA8 plain = probe(*cells[0]), selected = probe(*cells[1]);
    // Ranges, not exact colours. Red tells the states apart: above 150 in the plain box, below 120
    // in the selected one.
    EXPECT_GT(plain.b, plain.r) << "a pale blue box";
    EXPECT_GT(plain.r, 150);
    EXPECT_GT(selected.b, 200) << "a deep blue box";
    EXPECT_LT(selected.r, 120);
    EXPECT_TRUE(driver.savePNG(test::picturePath("composer-tokens.png")));
}

} // namespace
} // namespace zd
