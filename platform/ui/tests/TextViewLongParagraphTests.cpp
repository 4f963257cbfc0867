// A long paragraph, laid out in windows, reads as the whole paragraph does
// and an edit in it leaves what a fresh view of its text shows: every line,
// every caret and the pixels in sight, right after a key (the lines the
// view shows) and once the view has settled the rest on its own; and both
// are Pango's own layout of the paragraph, where Pango can lay it out
// whole in a test's time.

#include "platform/foundation/tests/support/TestNames.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/tests/support/ReferenceLayout.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/CharacterCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace zd;
using test::byteOf;
using test::characterOf;

namespace {

constexpr size_t npos = std::string::npos;
constexpr CGFloat kInset = 8; // the view's margin around its text
constexpr CGFloat kViewWidth = 300;
constexpr CGFloat kViewHeight = 400;

class Editor : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        text = make<UITextView>(CGRectMake(10, 10, kViewWidth, kViewHeight));
        text->setFont(UIFont::systemFontOfSize(17));
        window->addSubview(text);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UITextView> text;
};

size_t characterStart(const std::string& text, size_t byte) {
    while (byte > 0 && byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) --byte;
    return std::min(byte, text.size());
}

// `bytes` of pieces drawn at random (the same each run).
std::string drawn(const std::vector<std::string>& pieces, size_t bytes, unsigned seed) {
    std::string text;
    while (text.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        text += pieces[(seed >> 16) % pieces.size()];
    }
    return text;
}

struct Draft {
    const char* what;
    // Drawn as a test runs, not each time the program lists its tests.
    std::function<std::string()> text;
    std::string letter, word, number; // typed: a word moves the lines after it
    bool reference = true;    // short enough for Pango to lay it out whole here
};

std::vector<Draft> drafts() {
    const std::string hebrew[] = {"\u05E9\u05DC\u05D5\u05DD ", "\u05D0\u05DC\u05D5\u05DF ", "\u05D1\u05E9\u05E0\u05EA ",
                                  "\u05E2\u05D5\u05DC\u05DD ", "\u05DE\u05D9\u05DC\u05D9\u05DD "};
    const std::string arabic[] = {"\u0645\u0631\u062D\u0628\u0627 ", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 ",
                                  "\u0641\u064A ", "\u0645\u0627\u064A\u0648 ", "\u0643\u062A\u0628 "};
    std::vector<std::string> withNumbers(std::begin(hebrew), std::end(hebrew));
    for (const char* more : {"2024 ", "3,500 ", "John ", "(12) ", "- ", "Zendrel. "}) withNumbers.push_back(more);
    std::vector<std::string> arabicNumbers(std::begin(arabic), std::end(arabic));
    for (const char* more : {"\u0661\u0665 ", "42 ", "Zendrel ", "3.5% ", "\u060C "}) arabicNumbers.push_back(more);
    const std::vector<std::string> latin = {"the ", "workbench ", "of ", "a ", "glued ", "steam ", "box ", "oak "};
    std::vector<std::string> embedded = latin, isolated = latin;
    embedded.push_back("\u202B\u05E9\u05DC\u05D5\u05DD 12 \u05E2\u05D5\u05DC\u05DD "); // left open for a while
    embedded.push_back("\u202C ");
    isolated.push_back("\u2067\u05E9\u05DC\u05D5\u05DD 12 the \u05D0\u05DC\u05D5\u05DF, 3,500 oak\u2069 ");
    return {
        {"Hebrew with numbers and Latin", [=] { return drawn(withNumbers, 24 << 10, 3); }, "\u05D0", "\u05E0\u05E4\u05DC\u05D0\u05D5\u05EA ", "2024 "},
        {"Arabic with numbers and Latin", [=] { return drawn(arabicNumbers, 20 << 10, 5); }, "\u0628", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 ", "42 "},
        {"Latin with RLE ... PDF", [=] { return drawn(embedded, 20 << 10, 7); }, "x", "wonderfully ", "3,500 "},
        {"Latin with RLI ... PDI", [=] { return drawn(isolated, 20 << 10, 11); }, "x", "wonderfully ", "2024 "},
        {"digits without spaces", [=] { return drawn({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 16 << 10, 13); }, "5", "12345", "7"},
        {"Hebrew without spaces", [=] { return drawn({"\u05D0", "\u05D1", "\u05D2", "\u05D4", "\u05DC", "\u05E9"}, 16 << 10, 17); },
         "\u05D0", "\u05E0\u05E4\u05DC\u05D0\u05D5\u05EA", "\u05D0"},
        {"Chinese", [=] { return drawn({"論", "壇", "的", "每", "一", "個", "帖", "子", "，", "。"}, 24 << 10, 19); }, "中", "中文字", "5"},
        {"256 KB of digits", [=] { return drawn({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 256 << 10, 23); }, "5", "12345", "7", false},
    };
}

struct Edit {
    const char* what;
    double at;     // of the text's length
    size_t remove; // bytes from there (at least one character)
    enum { Letter, Word, Number, Nothing } typed;
};
const Edit kEdits[] = {
    {"a letter in the middle", 0.5, 0, Edit::Letter},
    {"a word that moves the lines after it", 0.3, 0, Edit::Word},
    {"a number", 0.7, 0, Edit::Number},
    {"a deletion", 0.45, 40, Edit::Nothing},
    {"a word at the start", 0, 0, Edit::Word},
    {"a letter at the end", 1, 0, Edit::Letter},
    {"a word near a window's start", -1024, 0, Edit::Word},
    {"a deletion near a window's start", -2050, 7, Edit::Nothing},
};

// Each draft is a test of its own, so that the drafts run side by side.
struct TextViewLongParagraphTest : ::testing::TestWithParam<size_t> {
    TextViewLongParagraphTest() {
        app = make<Editor>();
        driver.start(app);
    }
    Ref<UITextView> freshView() const {
        auto fresh = make<UITextView>(app->text->frame());
        fresh->setFont(app->text->font());
        fresh->setText(app->text->text());
        fresh->setContentOffset(app->text->contentOffset());
        return fresh;
    }
    // What the view paints where it stands scrolled.
    static Ref<CGContext> picture(UITextView& view) {
        auto context = CGContext::createImageContext(view.bounds().size, true, 1);
        context->translateCTM(-view.bounds().origin.x, -view.bounds().origin.y);
        UIGraphicsPushContext(context);
        view.drawRect(view.bounds());
        UIGraphicsPopContext();
        return context;
    }
    // (The edited view draws its caret while it edits: not then.)
    static void expectSamePictures(UITextView& edited, UITextView& fresh) {
        const NSRange selected = edited.selectedRange();
        edited.resignFirstResponder();
        const Ref<CGContext> a = picture(edited), b = picture(fresh);
        edited.becomeFirstResponder();
        edited.setSelectedRange(selected);
        size_t differing = 0;
        for (size_t y = 0; y < a->pixelHeight(); ++y)
            for (size_t x = 0; x < a->pixelWidth(); ++x) differing += !(a->pixelAt(x, y) == b->pixelAt(x, y));
        EXPECT_EQ(differing, 0u) << "pixels differ in sight";
    }
    UITestDriver driver;
    Ref<Editor> app;
};

// The draft is edited as the table says, edit after edit; after each edit, the
// lines in sight (the caret's and a view's height below) before the view
// settles, then every caret once it has: the edited view's, a fresh view's
// and Pango's whole layout's agree.
TEST_P(TextViewLongParagraphTest, AnEditLeavesWhatAFreshViewAndPangoShow) {
    const CGFloat lineHeight = app->text->font()->lineHeight();
    ASSERT_TRUE(app->text->becomeFirstResponder());
    const bool first = GetParam() == 0;
    const Draft draft = drafts()[GetParam()];
    const std::string drawnText = draft.text();
    app->text->setText(drawnText);
    ASSERT_TRUE(driver.runUntilIdle());
    if (first) {
        app->text->setSelectedRange(NSMakeRange(characterOf(drawnText, characterStart(drawnText, size_t(0.3 * double(drawnText.size())))), 0));
        app->text->scrollRangeToVisible(app->text->selectedRange());
        ASSERT_TRUE(driver.runUntilIdle());
        EXPECT_TRUE(driver.savePNG(test::picturePath("long-hebrew-paragraph.png")));
    }
    for (const Edit& edit : kEdits) {
        SCOPED_TRACE(edit.what);
        const std::string& text = app->text->text();
        const size_t place = characterStart(
            text, edit.at < 0 ? size_t(-edit.at) : size_t(edit.at * double(text.size())));
        const size_t end = characterStart(text, std::min(text.size(), place + edit.remove));
        app->text->setSelectedRange(NSMakeRange(characterOf(text, place), characterOf(text, end) - characterOf(text, place)));
        switch (edit.typed) {
        case Edit::Letter: app->text->insertText(draft.letter); break;
        case Edit::Word: app->text->insertText(draft.word); break;
        case Edit::Number: app->text->insertText(draft.number); break;
        case Edit::Nothing: app->text->deleteBackward(); break;
        }
        app->text->scrollRangeToVisible(app->text->selectedRange());
        const Ref<UITextView> fresh = freshView();
        const std::string& now = app->text->text();
        if (first && &edit == &kEdits[1]) {
            // For a person to look at: the word typed, and the lines
            // after it, before the view has settled.
            EXPECT_TRUE(driver.savePNG(test::picturePath("long-hebrew-paragraph-a-word-typed.png")));
        }

        // Before settling: the lines in sight.
        expectSamePictures(*app->text, *fresh);
        const size_t caret = app->text->selectedRange().location;
        const CGFloat caretY = app->text->caretRectForPosition(caret).origin.y;
        const size_t characters = characterOf(now, now.size());
        for (size_t at = caret > 200 ? caret - 200 : 0; at <= characters; ++at) {
            const CGRect expected = fresh->caretRectForPosition(at);
            if (expected.origin.y > caretY + kViewHeight) break;
            ASSERT_EQ(app->text->caretRectForPosition(at), expected) << "in sight, at character " << at;
        }

        // Settled: every caret, and the content's height.
        ASSERT_TRUE(driver.runUntilIdle());
        if (first && &edit == &kEdits[1]) {
            EXPECT_TRUE(driver.savePNG(test::picturePath("long-hebrew-paragraph-a-word-typed-settled.png")));
        }
        ASSERT_EQ(app->text->contentSize(), fresh->contentSize());
        if (draft.reference) {
            const test::ReferenceLayout reference(now, *app->text->font(), {.width = kViewWidth - 2 * kInset});
            // Every caret within a few windows of the edit, each line's
            // first, and a stride between, as the fresh view's; Pango's
            // (which reckons each from the text's start) within a window
            // of it, at each line's start, and at a longer stride.
            size_t character = 0, byte = 0, count = 0;
            const size_t edited = byteOf(now, caret);
            const auto near = [&](size_t at, size_t reach) { return at + reach >= edited && at <= edited + reach; };
            const std::vector<test::ReferenceLine>& lines = reference.lines();
            size_t line = 0, checkedLine = npos;
            for (const size_t at : reference.cursorPositions()) {
                for (; byte < at; ++byte) character += (static_cast<unsigned char>(now[byte]) & 0xC0) != 0x80;
                ++count;
                while (line + 1 < lines.size() && lines[line + 1].start <= at) ++line;
                const bool lineStart = line != checkedLine;
                if (!lineStart && count % 5 != 0 && !near(at, 4096)) continue;
                const CGRect told = app->text->caretRectForPosition(character);
                ASSERT_EQ(told, fresh->caretRectForPosition(character)) << "at byte " << at;
                if (!lineStart && count % 31 != 0 && !near(at, 1024)) continue;
                checkedLine = line;
                EXPECT_EQ(told.origin.y, kInset + lineHeight * CGFloat(line)) << "the line of byte " << at;
                EXPECT_EQ(told.origin.x, std::floor(kInset + reference.strongCursorX(at))) << "at byte " << at;
            }
        } else {
            for (size_t at = 0; at <= characters; at += 61)
                ASSERT_EQ(app->text->caretRectForPosition(at), fresh->caretRectForPosition(at)) << "at " << at;
        }
    }
}

// Keys that come before the view has settled the lines the last one left:
// at the caret, after it beyond what was laid out, before it, and a
// deletion across where the last key stopped. What is read after each is a
// fresh view's, and all of it once the view has settled.
TEST_P(TextViewLongParagraphTest, KeysBeforeTheViewSettlesLeaveWhatAFreshViewShows) {
    ASSERT_TRUE(app->text->becomeFirstResponder());
    struct Key {
        const char* what;
        double at; // of the text's length; below 0, the caret's place
        size_t remove;
        const char* typed;
    };
    const Key keys[] = {
        {"a word in the middle", 0.5, 0, "123 "},
        {"a letter at the caret", -1, 0, "4"},
        {"a word far after the caret", 0.8, 0, "5678"},
        {"a letter before the first key", 0.2, 0, "9"},
        {"a deletion across where a key stopped", 0.49, 3000, ""},
        {"a letter at the end", 1, 0, "0"},
    };
    const Draft draft = drafts()[GetParam()];
    const std::string drawnText = draft.text();
    if (drawnText.size() > (64 << 10)) GTEST_SKIP() << "a fresh view's every caret is too slow to read here";
    app->text->setText(drawnText);
    ASSERT_TRUE(driver.runUntilIdle());
    for (const Key& key : keys) {
        SCOPED_TRACE(key.what);
        const std::string& text = app->text->text();
        const size_t place = key.at < 0 ? byteOf(text, app->text->selectedRange().location)
                                        : characterStart(text, size_t(key.at * double(text.size())));
        const size_t end = characterStart(text, std::min(text.size(), place + key.remove));
        app->text->setSelectedRange(NSMakeRange(characterOf(text, place), characterOf(text, end) - characterOf(text, place)));
        if (*key.typed) app->text->insertText(key.typed);
        else app->text->deleteBackward();
        const Ref<UITextView> fresh = freshView();
        const size_t caret = app->text->selectedRange().location;
        for (size_t at = caret > 100 ? caret - 100 : 0; at < caret + 400; ++at)
            ASSERT_EQ(app->text->caretRectForPosition(at), fresh->caretRectForPosition(at)) << "at " << at;
    }
    ASSERT_TRUE(driver.runUntilIdle());
    const Ref<UITextView> fresh = freshView();
    ASSERT_EQ(app->text->contentSize(), fresh->contentSize());
    const std::string& now = app->text->text();
    const size_t characters = characterOf(now, now.size());
    for (size_t at = 0; at <= characters; ++at)
        ASSERT_EQ(app->text->caretRectForPosition(at), fresh->caretRectForPosition(at)) << "at " << at;
}

std::string testName(const ::testing::TestParamInfo<size_t>& info) {
    return test::testNameFromWords(drafts()[info.param].what);
}

INSTANTIATE_TEST_SUITE_P(Drafts, TextViewLongParagraphTest, ::testing::Range(size_t(0), drafts().size()), testName);

} // namespace
