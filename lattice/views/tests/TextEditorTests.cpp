// The growing text editor typed through the UI test driver: the heights it
// asks for, the switch between its two forms as one editing period, a
// delegate that takes the resizing over, overflow keeping the end of the
// text in sight, and the one-line form's caret in right-to-left text.
#include "lattice/style/LTColorAdditions.h"
#include "lattice/views/LTTextEditor.h"
#include "lattice/views/LTTextView.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace zd {
namespace {

// Types into an LTTextEditor in a running application and checks its height, its form and who
// holds the keys. EditorApp builds the window and editor at launch, the fixture starts it through
// the driver, and this delegate counts the editing callbacks and keeps each proposed height
// change. The editor shows either a one-line field or a multi-line text view and swaps them as the
// text changes, so tests let the loop run idle before looking at the result. Expected heights come
// from measuring the same text separately, or from a fresh editor given the same text.
class Owner : public LTTextEditorDelegate {
public:
    int began = 0, ended = 0, changes = 0;
    bool allowResize = true;
    std::vector<CGFloat> resizes;
    void textEditorDidBeginEditing(LTTextEditor&) override { ++began; }
    void textEditorDidEndEditing(LTTextEditor&) override { ++ended; }
    void textEditorDidChange(LTTextEditor&) override { ++changes; }
    // The change is noted before the answer is given, so a refused resize can still be inspected.
    bool textEditorShouldResizeBy(LTTextEditor&, CGFloat change) override {
        resizes.push_back(change);
        return allowResize;
    }
};

class EditorApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        editor = make<LTTextEditor>(CGRectMake(0, 100, 320, 40));
        editor->setFont(UIFont::systemFontOfSize(15));
        editor->setDelegate(owner);
        window->addSubview(editor);
        window->makeKeyAndVisible();
    }
    Ref<Owner> owner = make<Owner>();
    Ref<UIWindow> window;
    Ref<LTTextEditor> editor;
};

class TextEditorTest : public ::testing::Test {
protected:
    // Launching builds the window and the editor, so app->editor is null until this has run.
    void SetUp() override { driver.start(app); }
    CGFloat line() const { return ltLineHeight(*app->editor->font()); }
    // Measures independently of the editor, at its 320 points less 31, so 289 for the text, with
    // no limit on height. The editor's own 18 points of vertical padding are not included; the
    // tests add them.
    CGFloat measured(std::string_view text) const {
        return sizeWithFontConstrainedToSizeLineBreakMode(
                   text, app->editor->font(), CGSizeMake(320 - 31, std::numeric_limits<CGFloat>::max()),
                   UILineBreakMode::WordWrap)
            .height;
    }
    UITestDriver driver;
    Ref<EditorApp> app = make<EditorApp>();
};

TEST_F(TextEditorTest, HeightsBetweenTheLineLimits) {
    LTTextEditor& editor = *app->editor;
    // Heights are only asked for here, so the frame stays as it is from row to row.
    editor.setAutoresizesToText(false);
    std::string many;
    for (int i = 0; i < 40; ++i) many += "words that wrap ";
    struct Case {
        const char* what;
        std::string text;
        // 0 switches a limit off.
        int minLines, maxLines;
        bool extraLine;
        CGFloat expected;
        bool overflows;
    };
    // The height is that of the wrapped text, plus a line for showsExtraLine or for a trailing
    // newline, held between the two line limits, plus 18. Empty text counts as one line, measured
    // here with an "M". Only a maximum that cuts text off reports overflow.
    const Case cases[] = {
        {"empty, 6 lines at least", "", 6, 0, false, 6 * line() + 18, false},
        {"empty measures as one line", "", 0, 0, false, measured("M") + 18, false},
        {"an extra line", "abc", 0, 0, true, measured("abc") + line() + 18, false},
        {"a trailing newline", "abc\n", 0, 0, false, measured("abc\n") + line() + 18, false},
        {"no maximum grows without bound", many, 0, 0, false, measured(many) + 18, false},
        {"a maximum caps and overflows", many, 0, 3, false, 3 * line() + 18, true},
    };
    for (const auto& c : cases) {
        editor.setMinNumberOfLines(c.minLines);
        editor.setMaxNumberOfLines(c.maxLines);
        editor.setShowsExtraLine(c.extraLine);
        editor.setText(c.text);
        // Starts as true, so the rows expecting false also show that heightThatFits writes the
        // result.
        bool overflowed = true;
        EXPECT_FLOAT_EQ(editor.heightThatFits(&overflowed), c.expected) << c.what;
        EXPECT_EQ(overflowed, c.overflows) << c.what;
    }
}

TEST_F(TextEditorTest, TypingPastOneLineSwitchesFormsInOneEditingPeriod) {
    LTTextEditor& editor = *app->editor;
    editor.setPlaceholder("Message");
    ASSERT_TRUE(editor.becomeFirstResponder());
    driver.runUntilIdle();
    EXPECT_EQ(app->owner->began, 1);
    // The placeholder belongs to the field, so the search finds it now and finds nothing once the
    // text view has taken over.
    EXPECT_EQ(driver.findView("Message"), editor.textField()) << "the placeholder shows in single-line form";

    driver.typeText("A first short line");
    driver.runUntilIdle();
    EXPECT_FALSE(editor.isMultiline());
    driver.typeText(" that goes on and on until it no longer fits on a single line of the editor");
    driver.runUntilIdle();
    ASSERT_TRUE(editor.isMultiline());
    EXPECT_EQ(editor.text(), "A first short line that goes on and on until it no longer fits on a single line of "
                             "the editor");
    // The first responder passes from the field to the text view, and the delegate must hear
    // neither an end nor a second beginning.
    EXPECT_TRUE(editor.textView()->isFirstResponder());
    EXPECT_EQ(app->owner->began, 1) << "the switch is not a new editing period";
    EXPECT_EQ(app->owner->ended, 0);
    EXPECT_EQ(editor.frame().size.height, editor.heightThatFits());
    EXPECT_FALSE(app->owner->resizes.empty());
    EXPECT_EQ(driver.findView("Message"), nullptr);

    // Text set by code switches the form as typing does, and here the keys have to move back to
    // the field.
    editor.setText("short");
    driver.runUntilIdle();
    EXPECT_FALSE(editor.isMultiline()) << "one line again: back to the field";
    EXPECT_TRUE(editor.textField()->isFirstResponder());
    EXPECT_EQ(app->owner->began, 1);
    EXPECT_EQ(app->owner->ended, 0);

    // A real loss of focus, unlike the swaps above, so this is where the one end is reported.
    editor.resignFirstResponder();
    driver.runUntilIdle();
    EXPECT_EQ(app->owner->ended, 1);
    EXPECT_FALSE(editor.isEditing());
}

// In its one-line form, Latin typed after Arabic shows at the Arabic's left
// (the line is set right to left, at the field's right), and the caret
// stands right after the last letter; Left moves it one letter to the left
// on screen, through the Latin.
TEST_F(TextEditorTest, InOneLineLatinAfterArabicShowsAtItsLeftWithTheCaretAfterIt) {
    LTTextEditor& editor = *app->editor;
    ASSERT_TRUE(editor.becomeFirstResponder());
    // Five Arabic letters, a space and three Latin letters: nine characters, with the caret after
    // the ninth.
    driver.typeText("\u0645\u0631\u062D\u0628\u0627 abc"); // marhaba abc
    driver.runUntilIdle();
    ASSERT_FALSE(editor.isMultiline());
    UITextField& field = *editor.textField();
    // The line and the caret as the field draws them.
    auto drawn = [&] {
        auto context = CGContext::createRecording(field.bounds().size);
        UIGraphicsPushContext(context);
        field.drawRect(field.bounds());
        UIGraphicsPopContext();
        CGRect line = CGRectNull, caret = CGRectNull;
        for (const CGDrawingRecord& call : *context->recordedCalls()) {
            if (call.op == "showText") line = call.deviceBounds;
            if (call.op == "fillPath" && call.color == CGColor::rgb(0.26, 0.42, 0.95)) caret = call.deviceBounds;
        }
        return std::pair{line, caret};
    };
    const auto [line, caret] = drawn();
    ASSERT_FALSE(CGRectIsNull(line));
    ASSERT_FALSE(CGRectIsNull(caret));
    const CGRect area = field.editingRectForBounds(field.bounds());
    EXPECT_NEAR(CGRectGetMaxX(line), CGRectGetMaxX(area), 0.5) << "a right-to-left line stands at the right";
    const CGFloat latin = sizeWithFont("abc", editor.font()).width;
    // The Latin run occupies the left end of the line, so the caret's distance from the line's
    // left edge is the width of "abc".
    EXPECT_NEAR(caret.origin.x, line.origin.x + latin, 2) << "the caret is right after the c, at the line's left";

    driver.pressKey(UIKey::Left);
    const CGFloat ab = sizeWithFont("ab", editor.font()).width;
    EXPECT_NEAR(drawn().second.origin.x, line.origin.x + ab, 2) << "Left goes one letter left on screen";
    // One back from nine. The position counts characters and not UTF-8 bytes, of which the text
    // has 14.
    EXPECT_EQ(field.caretPosition(), 8u);
}

TEST_F(TextEditorTest, ReturnInTheFieldOpensTheMultiLineForm) {
    LTTextEditor& editor = *app->editor;
    editor.becomeFirstResponder();
    driver.typeText("Hello");
    // Return is kept as text: the newline opens the text view and stays in the string, within the
    // same editing period.
    driver.typeText("\n");
    driver.runUntilIdle();
    ASSERT_TRUE(editor.isMultiline());
    EXPECT_EQ(editor.text(), "Hello\n");
    EXPECT_EQ(app->owner->began, 1);
}

// Text set on an editor nobody types into switches its form and leaves the
// keys where they are: with another field, or down.
TEST_F(TextEditorTest, TextSetWhileAnotherFieldHasTheKeysLeavesThemThere) {
    LTTextEditor& editor = *app->editor;
    auto other = make<UITextField>(CGRectMake(0, 20, 320, 30));
    app->window->addSubview(other);
    for (bool otherFocused : {true, false}) {
        SCOPED_TRACE(otherFocused ? "another field typed into" : "no field typed into");
        // Each round starts from empty text, so the first text below has to switch the form.
        editor.setText("");
        if (otherFocused) ASSERT_TRUE(other->becomeFirstResponder());
        else if (Ref<UIResponder> first = app->window->firstResponder()) first->resignFirstResponder();
        driver.runUntilIdle();
        // Null in the second round, where the check then says that setting text gave nobody the
        // keys.
        const Ref<UIResponder> before = app->window->firstResponder();
        // The first text opens the multi-line form and the second closes it, so both switches are
        // tried without focus.
        for (const char* text : {"two\nlines", "one line"}) {
            editor.setText(text);
            driver.runUntilIdle();
            EXPECT_EQ(editor.isMultiline(), std::string(text).find('\n') != std::string::npos) << text;
            EXPECT_EQ(app->window->firstResponder(), before) << text;
            EXPECT_EQ(driver.application()->isKeyboardVisible(), otherFocused) << text;
        }
    }
    EXPECT_EQ(app->owner->began, 0) << "the editor never began editing";
}

TEST_F(TextEditorTest, ADelegateThatVetoesTheResizeKeepsTheFrame) {
    app->owner->allowResize = false;
    LTTextEditor& editor = *app->editor;
    CGRect before = editor.frame();
    // "grow" needs one line, so the minimum of four is what makes the editor ask for more height.
    editor.setMinNumberOfLines(4);
    editor.setText("grow");
    ASSERT_FALSE(app->owner->resizes.empty());
    // The delegate is given the difference and not the new height: the height wanted less the
    // height it has.
    EXPECT_FLOAT_EQ(app->owner->resizes.back(), editor.heightThatFits() - before.size.height);
    EXPECT_EQ(editor.frame(), before);
}

TEST_F(TextEditorTest, OverflowScrollsTheTextViewAndKeepsTheEndInSight) {
    LTTextEditor& editor = *app->editor;
    editor.setMaxNumberOfLines(3);
    editor.becomeFirstResponder();
    std::string text;
    for (int i = 0; i < 12; ++i) text += "line of words " + std::to_string(i) + " ";
    driver.typeText(text);
    driver.runUntilIdle();
    ASSERT_TRUE(editor.isMultiline());
    const Ref<LTTextView>& view = editor.textView();
    EXPECT_TRUE(editor.overflowed());
    EXPECT_TRUE(view->overflowed());
    EXPECT_TRUE(view->isScrollEnabled());
    // The frame stops at three lines plus the padding, and the rest of the text is reached by
    // scrolling.
    EXPECT_EQ(editor.frame().size.height, 3 * line() + 18);
    // Asks for the top, but while overflowing the view returns to its end: a content of 200 in
    // bounds of 72 would go back to an offset of 128.
    view->setContentOffset(CGPointZero);
    EXPECT_EQ(view->contentOffset().y, view->contentSize().height - view->bounds().size.height)
        << "the end of the text stays in sight";
}

// A key in a long paragraph lays out its own lines and a screenful; the
// lines after them settle on the loop, and the editor follows the height
// they settle to, as tall as a fresh editor with the same draft: a draft of
// digits (every line moves with a key) and of words, a key or a paste, put
// in or taken out at the middle.
TEST_F(TextEditorTest, TheEditorFollowsTheLinesALongParagraphSettlesTo) {
    LTTextEditor& editor = *app->editor;
    editor.setAutoresizesToText(true);
    struct Case {
        const char* what;
        std::string piece;
        const char* typed;
    };
    const Case cases[] = {
        {"digits, a key at a time", "0123456789", "7"},
        {"digits, a paste", "0123456789", "12345678901234567890123"},
        {"words, a key at a time", "word ", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string draft;
        while (draft.size() < (size_t(48) << 10)) draft += c.piece;
        // The draft is at least 49152 bytes; with digits it stops at 49160. With no spaces, the
        // digits can break at any character, so one more shifts every line after it.
        editor.setText(draft);
        ASSERT_TRUE(editor.becomeFirstResponder());
        driver.runUntilIdle();
        ASSERT_TRUE(editor.isMultiline());
        const Ref<LTTextView> view = editor.textView();
        // Taken once from the untouched draft. All insertions go in at this index and so stay
        // together, which lets each deletion select one typed piece from the same place; after 80
        // steps the draft is as it began.
        const size_t middle = view->text().size() / 2;
        for (int key = 0; key < 80; ++key) {
            // Put in for the first half of the keys, taken out after.
            view->setSelectedRange(key < 40 ? NSMakeRange(middle, 0) : NSMakeRange(middle, std::strlen(c.typed)));
            if (key < 40) view->insertText(c.typed);
            else view->deleteBackward();
            // Lines further down are laid out on the loop, so the height is final only once it is
            // idle.
            driver.runUntilIdle();
            // The reference has the same frame, font and text but no history of edits, so a
            // difference can only come from lines laid out step by step. It is removed after every
            // step, so that these editors do not pile up in the window.
            auto fresh = make<LTTextEditor>(editor.frame());
            fresh->setFont(editor.font());
            fresh->setAutoresizesToText(true);
            app->window->addSubview(fresh);
            fresh->setText(view->text());
            driver.runUntilIdle();
            ASSERT_EQ(editor.frame().size.height, fresh->heightThatFits()) << "after key " << key;
            fresh->removeFromSuperview();
        }
        // Gives up the keys so that the next draft starts a new editing period.
        editor.resignFirstResponder();
        driver.runUntilIdle();
    }
}

TEST(TextViewTest, ASecureEntryShowsBullets) {
    auto view = make<LTTextView>(CGRectMake(0, 0, 200, 100));
    view->setText("pässword");
    view->setSecureTextEntry(true);
    // Eight characters give eight bullets, although the "ä" takes two bytes in UTF-8. Only the
    // display is masked, as the original text returns when secure entry is switched off.
    EXPECT_EQ(view->visibleText(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    view->setSecureTextEntry(false);
    EXPECT_EQ(view->visibleText(), "pässword");
}

} // namespace
} // namespace zd
