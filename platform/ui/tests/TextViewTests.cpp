#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/LayoutCache.h" // bytesLaidOut
#include "platform/graphics/tests/support/MarkedWords.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/CharacterCount.h"
#include "platform/ui/tests/support/PangoComplaints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <random>

using namespace zd;
using test::PangoComplaints;

namespace {

class Editor : public UIApplicationDelegate, public UITextViewDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        text = make<UITextView>(CGRectMake(10, 10, 300, 100));
        text->setFont(UIFont::systemFontOfSize(17));
        window->addSubview(text);
        window->makeKeyAndVisible();
    }
    bool textViewShouldBeginEditing(UITextView&) override {
        log.push_back("shouldBegin");
        return allowBegin;
    }
    void textViewDidBeginEditing(UITextView&) override { log.push_back("didBegin"); }
    bool textViewShouldEndEditing(UITextView&) override {
        log.push_back("shouldEnd");
        return true;
    }
    void textViewDidEndEditing(UITextView&) override { log.push_back("didEnd"); }
    bool textViewShouldChangeTextInRangeReplacementText(UITextView&, NSRange range, const std::string& s) override {
        changes.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + s);
        return s != "#";
    }
    void textViewDidChange(UITextView&) override { ++changed; }

    Ref<UIWindow> window;
    Ref<UITextView> text;
    std::vector<std::string> log;
    std::vector<std::string> changes;
    int changed = 0;
    bool allowBegin = true;
};

// The rightmost ink of the view's text, in points from its left.
double rightmostInk(UITextView& view) {
    auto context = CGContext::createImageContext(view.bounds().size, false, 1);
    UIGraphicsPushContext(context);
    view.drawRect(view.bounds());
    UIGraphicsPopContext();
    double right = -1;
    for (size_t y = 0; y < context->pixelHeight(); ++y)
        for (size_t x = 0; x < context->pixelWidth(); ++x) {
            const RGBA8 p = context->pixelAt(x, y);
            if (p.a > 100 && p.r < 120 && p.g < 120 && p.b < 120) right = std::max(right, double(x));
        }
    return right;
}

struct TextViewTest : ::testing::Test {
    TextViewTest() {
        app = make<Editor>();
        driver.start(app);
        app->text->setDelegate(std::static_pointer_cast<UITextViewDelegate>(app));
        token = NotificationCenter::defaultCenter().observe({}, [this](const Notification& n) {
            if (n.name.starts_with("UIKeyboard") || n.name.starts_with("UITextView")) app->log.push_back(n.name);
        });
    }
    UITestDriver driver;
    Ref<Editor> app;
    ObservationToken token;
};

} // namespace

TEST_F(TextViewTest, EditingRunsTheDelegateAndKeyboardInOrder) {
    ASSERT_TRUE(driver.tap(app->text));
    EXPECT_EQ(app->log, (std::vector<std::string>{"shouldBegin", "didBegin", UITextViewTextDidBeginEditingNotification,
                                                  UIKeyboardWillShowNotification, UIKeyboardDidShowNotification}));
    app->log.clear();
    driver.typeText("ab");
    EXPECT_EQ(app->text->text(), "ab");
    EXPECT_EQ(app->log, (std::vector<std::string>{UITextViewTextDidChangeNotification, UITextViewTextDidChangeNotification}));
    app->log.clear();
    ASSERT_TRUE(app->text->resignFirstResponder());
    driver.runUntilIdle();
    EXPECT_EQ(app->log, (std::vector<std::string>{"shouldEnd", "didEnd", UITextViewTextDidEndEditingNotification,
                                                  UIKeyboardWillHideNotification, UIKeyboardDidHideNotification}));

    app->log.clear();
    app->allowBegin = false;
    driver.tap(app->text);
    EXPECT_EQ(app->log, (std::vector<std::string>{"shouldBegin"})) << "a refusing delegate keeps the keyboard away";
    EXPECT_FALSE(driver.application()->isKeyboardVisible());
}

TEST_F(TextViewTest, TypingReplacesTheSelectionAtTheCaret) {
    ASSERT_TRUE(driver.tap(app->text));
    driver.typeText("héllo wörld");
    EXPECT_EQ(app->text->selectedRange(), NSMakeRange(11, 0));
    app->text->setSelectedRange(NSMakeRange(6, 5));  // "wörld"
    driver.typeText("there");
    EXPECT_EQ(app->text->text(), "héllo there");
    app->text->setSelectedRange(NSMakeRange(2, 0));
    driver.pressBackspace();  // the é
    EXPECT_EQ(app->text->text(), "hllo there");
    EXPECT_EQ(app->text->selectedRange(), NSMakeRange(1, 0));
    driver.typeText("#");  // refused by the delegate
    EXPECT_EQ(app->text->text(), "hllo there");
    driver.typeText("\n");
    EXPECT_EQ(app->text->text(), "h\nllo there") << "return breaks the line";
    app->text->setSelectedRange(NSMakeRange(0, 0));
    driver.pressBackspace();
    EXPECT_EQ(app->text->text(), "h\nllo there") << "nothing before the caret";
    app->text->setSelectedRange(NSMakeRange(5, 100));
    EXPECT_EQ(app->text->selectedRange(), NSMakeRange(5, 6)) << "clamped to the text";
    EXPECT_EQ(app->changes, (std::vector<std::string>{"0+0:h", "1+0:é", "2+0:l", "3+0:l", "4+0:o", "5+0: ", "6+0:w",
                                                      "7+0:ö", "8+0:r", "9+0:l", "10+0:d", "6+5:t", "7+0:h", "8+0:e",
                                                      "9+0:r", "10+0:e", "1+1:", "1+0:#", "1+0:\n"}));
    EXPECT_EQ(app->changed, 18);
}

TEST_F(TextViewTest, LongTextWrapsGrowsAndScrollsToTheCaret) {
    ASSERT_TRUE(driver.tap(app->text));
    CGFloat line = app->text->font()->lineHeight();
    driver.typeText("one two three four five six seven eight nine ten eleven twelve thirteen");
    CGRect caret = app->text->caretRectForPosition(app->text->selectedRange().location);
    EXPECT_GT(caret.origin.y, line) << "the words wrapped onto more lines";
    for (int i = 0; i < 8; ++i) driver.typeText("\nmore");
    EXPECT_GT(app->text->contentSize().height, 100);
    caret = app->text->caretRectForPosition(app->text->selectedRange().location);
    CGRect visible = app->text->bounds();
    EXPECT_GE(caret.origin.y, visible.origin.y);
    EXPECT_LE(CGRectGetMaxY(caret), CGRectGetMaxY(visible)) << "the caret stays in sight";
    EXPECT_GT(visible.origin.y, 0);
    app->text->setSelectedRange(NSMakeRange(0, 0));
    app->text->scrollRangeToVisible(app->text->selectedRange());
    EXPECT_EQ(app->text->contentOffset().y, 0);
}

TEST_F(TextViewTest, AnAddressWiderThanTheLineIsCutAndGoesOnBelow) {
    const std::string address = "[img]http://127.0.0.1:40123/images/photo/a-rather-long-name-for-a-picture-of-the-"
                                "workbench-before-the-finish.png[/img]";
    app->text->setText("See " + address + " here");
    driver.runUntilIdle();
    const CGFloat line = app->text->font()->lineHeight();
    const CGFloat right = app->text->bounds().size.width - 8;
    // Every character of the address lies inside the view's width, on the
    // lines below its start.
    CGFloat lowest = 0;
    for (size_t at = 4; at <= 4 + address.size(); ++at) {
        CGRect caret = app->text->caretRectForPosition(at);
        EXPECT_LE(caret.origin.x, right + 1) << "at " << at;
        lowest = std::max(lowest, caret.origin.y);
    }
    EXPECT_GE(lowest, 2 * line) << "the address takes more than one line";
    EXPECT_EQ(app->text->text(), "See " + address + " here") << "the text itself is untouched";
}

TEST_F(TextViewTest, TheReturnKeyIsOffWhileAFieldThatAsksSoIsEmpty) {
    UITextView& text = *app->text;
    text.setEnablesReturnKeyAutomatically(true);
    text.setKeyboardAppearance(UIKeyboardAppearanceAlert);
    ASSERT_TRUE(text.becomeFirstResponder());
    driver.typeText("\n");
    EXPECT_EQ(text.text(), "");
    EXPECT_TRUE(app->changes.empty());
    driver.typeText("a\n");
    EXPECT_EQ(text.text(), "a\n");
    // The traits live in one place for every text-taking responder.
    const UITextInputTraits& traits = text;
    EXPECT_EQ(traits.keyboardAppearance(), UIKeyboardAppearanceAlert);
}

// A word of any length is cut where it stops fitting, line after line, and
// measuring it costs what its lines hold: 200 KB without a space take as
// many lines as ten times 20 KB, each inside the view.
TEST_F(TextViewTest, AWordOfAnyLengthIsCutLineByLine) {
    auto word = [](size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += "abcdefghijklmnopqrstuvwxyz";
        text.resize(bytes);
        return text;
    };
    const CGFloat line = app->text->font()->lineHeight();
    const CGFloat right = app->text->bounds().size.width - 8;
    app->text->setText(word(20 << 10));
    const double shortLines = (app->text->contentSize().height - 16) / line;
    app->text->setText(word(200 << 10));
    const double longLines = (app->text->contentSize().height - 16) / line;
    EXPECT_NEAR(longLines, 10 * shortLines, shortLines * 0.1);
    for (size_t at = 0; at <= 200 << 10; at += 997) {
        const CGRect caret = app->text->caretRectForPosition(at);
        EXPECT_LE(caret.origin.x, right + 1) << "at " << at;
    }
}

// A vowel sign or point written alone after a space, as a lesson on the
// signs writes it, and followed by punctuation or a digit: at every width,
// down to none, the view and a label lay the text out (Pango aborts the
// program when asked to break such a line narrower than about the space)
// and the view finds a place for every character, each below or beside
// the one before.
TEST_F(TextViewTest, ASignWrittenAloneLaysOutAtEveryWidth) {
    const char* const texts[] = {
        "التنوين ً... في آخر الكلمة",
        "الفتحة َ(a) والضمة ُ(u)",
        "הקמץ ָ\"a\" והפתח ַ\"a\"",
        "סימן ּ- הדגש, 2 נקודות",
    };
    auto label = make<UILabel>(CGRectZero);
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(17));
    app->window->addSubview(label);
    auto context = CGContext::createImageContext(CGSizeMake(60, 400), false, 1);
    for (const char* text : texts) {
        app->text->setText(text);
        label->setText(text);
        const size_t count = test::characterOf(text, std::string_view(text).size());
        for (CGFloat width = 0; width <= 60; width += 0.5) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(width));
            app->text->setFrame(CGRectMake(10, 10, width, 100));
            CGFloat top = -1;
            for (size_t at = 0; at <= count; ++at) {
                const CGRect caret = app->text->caretRectForPosition(at);
                ASSERT_TRUE(std::isfinite(caret.origin.x) && std::isfinite(caret.origin.y)) << "at " << at;
                EXPECT_GE(caret.origin.y, top - 0.5) << "at " << at;
                top = std::max(top, caret.origin.y);
            }
            const CGSize fits = label->sizeThatFits(CGSizeMake(width, 1000));
            EXPECT_GT(fits.height, 0);
            label->setFrame(CGRectMake(0, 0, width, fits.height));
            UIGraphicsPushContext(context);
            label->drawRect(label->bounds());
            UIGraphicsPopContext();
        }
    }
}

// An edit wraps again only the paragraphs it touched: after every kind of
// edit (a letter, a line break made or taken away, a word that moves lines,
// a selection across paragraphs replaced), the lines, carets and height are
// those of the same text laid out afresh.
TEST_F(TextViewTest, AnEditWrapsItsParagraphsAsTheWholeTextWouldBe) {
    std::string draft;
    for (int i = 0; i < 30; ++i)
        draft += i % 3 == 0 ? "A paragraph long enough to wrap over two lines or three of the body\n"
                            : "A short line\n";
    draft += "the end";
    ASSERT_TRUE(driver.tap(app->text));
    app->text->setText(draft);
    struct Edit {
        const char* what;
        size_t location, length;
        std::string replacement;
    };
    const Edit edits[] = {
        {"a letter in a long paragraph", 30, 0, "x"},
        {"a line break made", 200, 0, "\n"},
        {"a line break taken away", 200, 1, ""},
        {"a word that wraps to the next line", 60, 0, " wonderfully"},
        {"paragraphs joined by a replaced selection", 90, 200, "and "},
        {"lines added at the start", 0, 0, "New\nlines\n"},
        {"the last line typed on", std::string::npos, 0, " and more words that wrap onto a line of their own"},
        {"all of it deleted", 0, std::string::npos, ""},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const size_t count = app->text->text().size(); // ASCII: characters are bytes
        const size_t location = std::min(edit.location, count);
        app->text->setSelectedRange(NSMakeRange(location, std::min(edit.length, count - location)));
        if (edit.replacement.empty()) driver.pressBackspace();
        else driver.typeText(edit.replacement);
        auto fresh = make<UITextView>(app->text->frame());
        fresh->setFont(app->text->font());
        fresh->setText(app->text->text());
        EXPECT_EQ(app->text->contentSize(), fresh->contentSize());
        for (size_t i = 0; i <= app->text->text().size(); ++i)
            ASSERT_EQ(app->text->caretRectForPosition(i), fresh->caretRectForPosition(i)) << "at " << i;
    }
}

// Each paragraph runs in the direction of its first letter that has one,
// after any edit: its first letter taken away (the next letter decides,
// or, with none left, the paragraph before), one of another direction
// typed before it, its first word deleted, neutrals typed at its start,
// paragraphs joined and split. In drafts of short paragraphs of Hebrew,
// Arabic and Latin words, some starting with digits or punctuation, each
// edit drawn at random leaves every caret where a fresh view puts it;
// and "א hello world" without its first letter reads left to right.
TEST_F(TextViewTest, EveryParagraphTakesTheDirectionOfItsFirstLetterAfterAnyEdit) {
    ASSERT_TRUE(app->text->becomeFirstResponder());
    const auto expectFresh = [&] {
        auto fresh = make<UITextView>(app->text->frame());
        fresh->setFont(app->text->font());
        fresh->setText(app->text->text());
        ASSERT_EQ(app->text->contentSize(), fresh->contentSize());
        for (size_t at = 0, count = test::characterOf(app->text->text(), app->text->text().size()); at <= count; ++at)
            ASSERT_EQ(app->text->caretRectForPosition(at), fresh->caretRectForPosition(at)) << "at " << at;
    };
    // A first letter of one byte or two taken away, before one of the
    // other direction, also after neutrals typed before it; and one typed
    // before it.
    struct Edit {
        size_t at, length;
        const char* typed;
    };
    const struct {
        const char* text;
        std::vector<Edit> edits;
    } cases[] = {
        {"\u05D0 hello world", {{0, 1, ""}}},
        {"a \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", {{0, 1, ""}}},
        {"12 \u0628 hello", {{3, 1, ""}}},
        {"hello\n- \u05D0 world", {{8, 1, ""}}},
        {"a \u05E9\u05DC\u05D5\u05DD", {{0, 0, "(12) "}, {5, 1, ""}}},
        {"\u05D0 hello", {{0, 0, "- "}, {2, 1, ""}}},
        {"(hello \u05E9\u05DC\u05D5\u05DD", {{1, 0, "\u05D0"}}},
        {"\u05E9\u05DC\u05D5\u05DD\n2024 world", {{10, 0, "\u05D0"}}},
    };
    for (const auto& [text, edits] : cases) {
        app->text->setText(text);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(text) + ": " + (*edit.typed ? "typed at " : "deleted at ") + std::to_string(edit.at));
            app->text->setSelectedRange(NSMakeRange(edit.at, edit.length));
            if (*edit.typed) app->text->insertText(edit.typed);
            else app->text->deleteBackward();
            expectFresh();
        }
    }
    app->text->setText("\u05D0 hello world");
    app->text->setSelectedRange(NSMakeRange(0, 1));
    app->text->deleteBackward();
    EXPECT_EQ(app->text->caretRectForPosition(0).origin.x, 8) << "the line starts at the left";

    const std::vector<std::string> words[] = {
        {"\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD", "\u05D1\u05E9\u05E0\u05EA", "\u05DE\u05D9\u05DC\u05D9\u05DD"},
        {"\u0645\u0631\u062D\u0628\u0627", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645", "\u0643\u062A\u0628", "\u0641\u064A"},
        {"hello", "world", "the", "workbench", "of", "a", "oak"},
    };
    const std::string neutrals[] = {"", "", "2024 ", "- ", "(", "\"", "3.5% "};
    const std::string typed[] = {"\u05D0", "\u0628", "x", "12 ", "(", "\n", "\u05E9\u05DC\u05D5\u05DD ", "hello "};
    std::mt19937 random(7);
    const auto below = [&](size_t n) { return size_t(random() % n); };
    // Where each paragraph starts and its first letter is (its end when
    // it has none), in characters: the drafts' letters are Hebrew, Arabic
    // and Latin, and nothing else in them has a direction.
    struct Paragraph {
        size_t start, first, end;
    };
    const auto paragraphsOf = [](const std::string& text) {
        std::vector<Paragraph> found{{0, std::string::npos, 0}};
        size_t character = 0;
        for (size_t at = 0; at < text.size(); ++character) {
            const unsigned char c = static_cast<unsigned char>(text[at]);
            const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            const bool letter = std::isalpha(c) || c == 0xD7 || c == 0xD8 || c == 0xD9;
            if (c == '\n') {
                found.back().end = character;
                found.push_back({character + 1, std::string::npos, 0});
            } else if (letter && found.back().first == std::string::npos) {
                found.back().first = character;
            }
            at += length;
        }
        found.back().end = character;
        for (Paragraph& p : found) p.first = std::min(p.first, p.end);
        return found;
    };
    for (int round = 0; round < 4; ++round) {
        // A draft of three to six paragraphs, each a few words of a script,
        // a word of another here and there, edited key after key.
        std::string draft;
        for (size_t p = 0, paragraphs = 3 + below(4); p < paragraphs; ++p) {
            if (p > 0) draft += '\n';
            const std::vector<std::string>& script = words[below(3)];
            draft += neutrals[below(std::size(neutrals))];
            for (size_t w = 0, count = 1 + below(12); w < count; ++w) {
                if (w > 0) draft += ' ';
                draft += below(5) == 0 ? words[below(3)][below(4)] : script[below(script.size())];
            }
        }
        app->text->setText(draft);
        for (int key = 0; key < 12; ++key) {
            const std::string before = app->text->text();
            const std::vector<Paragraph> paragraphs = paragraphsOf(before);
            const size_t index = below(paragraphs.size());
            const Paragraph& paragraph = paragraphs[index];
            const size_t count = test::characterOf(before, before.size());
            std::string what;
            switch (below(5)) {
            case 0: // its first letter taken away
                what = "its first letter taken away";
                if (paragraph.first == paragraph.end) continue;
                app->text->setSelectedRange(NSMakeRange(paragraph.first, 1));
                app->text->deleteBackward();
                break;
            case 1: { // its first word, or all its words
                const size_t length = below(2) == 0 ? paragraph.end - paragraph.first
                                                    : std::min(paragraph.end - paragraph.first, size_t(4));
                what = "its first " + std::to_string(length) + " characters deleted";
                if (length == 0) continue;
                app->text->setSelectedRange(NSMakeRange(paragraph.first, length));
                app->text->deleteBackward();
                break;
            }
            case 2: { // typed before its first letter or at its start
                const std::string& piece = typed[below(std::size(typed))];
                const size_t at = below(2) == 0 ? paragraph.first : paragraph.start;
                what = "\"" + piece + "\" typed at " + std::to_string(at);
                app->text->setSelectedRange(NSMakeRange(at, 0));
                app->text->insertText(piece);
                break;
            }
            case 3: // joined to the paragraph before, or split at its first letter
                what = index > 0 ? "joined to the one before" : "split at its first letter";
                app->text->setSelectedRange(NSMakeRange(index > 0 ? paragraph.start : paragraph.first, 0));
                if (index > 0) app->text->deleteBackward();
                else app->text->insertText("\n");
                break;
            default: { // anything typed anywhere
                const std::string& piece = typed[below(std::size(typed))];
                const size_t at = below(count + 1);
                what = "\"" + piece + "\" typed at " + std::to_string(at);
                app->text->setSelectedRange(NSMakeRange(at, 0));
                app->text->insertText(piece);
                break;
            }
            }
            SCOPED_TRACE("paragraph " + std::to_string(index) + " of \"" + before + "\": " + what);
            expectFresh();
        }
    }
}

// A paragraph long enough to be laid out in windows: after every kind of
// edit (a letter, a word that moves lines, a deletion, a long word typed
// on, the paragraph's start and end), the lines and carets are those of
// the same text laid out afresh, though the edit laid out only the windows
// up to where its lines fell as before.
TEST_F(TextViewTest, AnEditInALongParagraphWrapsItAsAFreshLayoutWould) {
    static const char* const words[] = {"the", "workbench", "of", "a", "finish", "glued", "steam", "box", "ribs",
                                        "in", "an", "afternoon", "oak", "planed", "square,", "and", "sanded"};
    std::string paragraph;
    unsigned state = 7;
    while (paragraph.size() < (24 << 10)) {
        state = state * 1103515245u + 12345u;
        paragraph += words[(state >> 16) % (sizeof words / sizeof words[0])];
        paragraph += ' ';
    }
    app->text->setText("A first line\n" + paragraph + "\nthe end");
    ASSERT_TRUE(app->text->becomeFirstResponder());
    struct Edit {
        const char* what;
        size_t location, length;
        std::string replacement;
    };
    const Edit edits[] = {
        {"a letter in the middle", 12000, 0, "x"},
        {"a word that moves the lines after it", 6000, 0, "wonderfully "},
        {"a deletion", 18000, 40, ""},
        {"a long word typed on", 9000, 0, std::string(600, 'w')},
        {"at the paragraph's start", 13, 0, "So "},
        {"at its end", 13 + paragraph.size() - 20, 0, " more"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        app->text->setSelectedRange(NSMakeRange(edit.location, edit.length));
        if (edit.replacement.empty()) driver.pressBackspace();
        else app->text->insertText(edit.replacement);
        auto fresh = make<UITextView>(app->text->frame());
        fresh->setFont(app->text->font());
        fresh->setText(app->text->text());
        ASSERT_EQ(app->text->contentSize(), fresh->contentSize());
        for (size_t i = 0; i <= app->text->text().size(); i += 7)
            ASSERT_EQ(app->text->caretRectForPosition(i), fresh->caretRectForPosition(i)) << "at " << i;
    }
}

// Blanks at a wrapped line's end hang past the text's edge, as Pango sets
// them; the carets among and after them stay at that edge, in the view:
// spaces and tabs after a word, alone, and in a right-to-left line.
TEST_F(TextViewTest, ACaretAmongBlanksPastALinesEdgeStaysInTheView) {
    const CGFloat width = app->text->bounds().size.width;
    const std::string blanks[] = {"word" + std::string(60, ' ') + "next", std::string(80, ' '),
                                  "word" + std::string(30, '\t') + "next",
                                  "\u05E9\u05DC\u05D5\u05DD" + std::string(60, ' ') + "\u05E2\u05D5\u05DC\u05DD"};
    for (const std::string& text : blanks) {
        SCOPED_TRACE(text);
        app->text->setText(text);
        driver.runUntilIdle();
        const size_t count = size_t(std::count_if(text.begin(), text.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
        for (size_t at = 0; at <= count; ++at) {
            const CGRect caret = app->text->caretRectForPosition(at);
            EXPECT_GE(caret.origin.x, 8) << "at " << at;
            EXPECT_LE(caret.origin.x, width - 8) << "at " << at;
        }
    }
}

// A NUL, another control character or bytes that are not UTF-8 inside a
// draft hide nothing: the view holds a NUL or a broken byte as U+FFFD (and
// tells its delegate so), the letters after it are drawn, every caret lies
// in the view and goes right along the line, and the arrows pass it; Pango
// is never asked about an index outside its text.
TEST_F(TextViewTest, AControlCharacterOrABrokenByteHidesNothingAfterIt) {
    struct Case {
        const char* what;
        std::string inside;
        bool keptAsItIs;
    };
    const Case cases[] = {
        {"NUL", std::string(1, '\0'), false},
        {"U+0001", "\x01", true},
        {"U+001F", "\x1F", true},
        {"U+007F", "\x7F", true},
        {"a byte that starts no character", "\xFF", false},
        {"a character cut short", "\xE2\x82", false},
        {"a continuation byte alone", "\x80", false},
    };
    const PangoComplaints complaints;
    ASSERT_TRUE(app->text->becomeFirstResponder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string given = "abc" + c.inside + "def ghijkl";
        app->text->setText(given);
        driver.runUntilIdle();
        const std::string held = app->text->text();
        if (c.keptAsItIs) {
            EXPECT_EQ(held, given);
        } else {
            ASSERT_TRUE(held.starts_with("abc\uFFFD") && held.ends_with("\uFFFDdef ghijkl")) << held;
            for (size_t at = 3; at < held.size() - 10; at += 3) EXPECT_EQ(held.substr(at, 3), "\uFFFD") << "at " << at;
        }
        const size_t count = size_t(std::count_if(held.begin(), held.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));

        double before = -1;
        for (size_t at = 0; at <= count; ++at) {
            const CGRect caret = app->text->caretRectForPosition(at);
            EXPECT_GE(caret.origin.x, before) << "the caret at " << at << " goes right";
            EXPECT_GE(caret.origin.x, 0) << "at " << at;
            EXPECT_LE(CGRectGetMaxX(caret), app->text->bounds().size.width) << "at " << at;
            EXPECT_EQ(caret.origin.y, 8) << "at " << at;
            before = caret.origin.x;
        }
        const double letters = app->text->caretRectForPosition(count - 6).origin.x; // where "ghijkl" starts
        EXPECT_GT(rightmostInk(*app->text), letters + 30) << "the letters after it are drawn";

        for (const bool right : {true, false}) {
            app->text->setSelectedRange(NSMakeRange(right ? 0 : count, 0));
            for (size_t step = 1; step <= count; ++step) {
                driver.pressKey(right ? UIKey::Right : UIKey::Left);
                EXPECT_EQ(app->text->selectedRange().location, right ? step : count - step) << (right ? "Right " : "Left ") << step;
            }
        }

        app->changes.clear();
        app->text->setSelectedRange(NSMakeRange(3, 0));
        app->text->insertText("x" + c.inside + "y");
        // What stood for it in the text the view was given, between "abc" and "def".
        const std::string madeOf = held.substr(3, held.size() - 13);
        EXPECT_EQ(app->changes, std::vector<std::string>{"3+0:x" + madeOf + "y"}) << "the delegate hears what the view holds";
        EXPECT_EQ(app->text->text(), "abcx" + madeOf + "y" + madeOf + "def ghijkl");
    }
    EXPECT_EQ(complaints.count(), 0) << "Pango was asked about what is not its text";
}

// CR then LF is one line break, as a forum's lines may end: the caret
// never stands between them, a selection takes both or neither,
// Backspace after them removes both, and a CR left before an LF by a
// deletion joins it into one break.
TEST_F(TextViewTest, ACarriageReturnBeforeALineFeedIsOneBreak) {
    ASSERT_TRUE(app->text->becomeFirstResponder());
    app->text->setText("ab\r\ncd");
    EXPECT_EQ(app->text->numberOfLines(), 2u);
    struct Placed {
        NSRange asked, held;
    };
    for (const Placed& p : {Placed{NSMakeRange(3, 0), NSMakeRange(2, 0)}, Placed{NSMakeRange(1, 2), NSMakeRange(1, 3)},
                            Placed{NSMakeRange(3, 2), NSMakeRange(2, 3)}, Placed{NSMakeRange(2, 1), NSMakeRange(2, 2)}}) {
        app->text->setSelectedRange(p.asked);
        EXPECT_EQ(app->text->selectedRange(), p.held) << "asked " << p.asked.location << "+" << p.asked.length;
    }
    for (const bool right : {true, false}) {
        app->text->setSelectedRange(NSMakeRange(right ? 0 : 6, 0));
        std::vector<size_t> walked;
        for (int press = 0; press < 5; ++press) {
            driver.pressKey(right ? UIKey::Right : UIKey::Left);
            walked.push_back(app->text->selectedRange().location);
        }
        EXPECT_EQ(walked, (right ? std::vector<size_t>{1, 2, 4, 5, 6} : std::vector<size_t>{5, 4, 2, 1, 0}));
    }
    app->text->setSelectedRange(NSMakeRange(4, 0));
    app->changes.clear();
    driver.pressBackspace();
    EXPECT_EQ(app->text->text(), "abcd");
    EXPECT_EQ(app->changes, std::vector<std::string>{"2+2:"});
    EXPECT_EQ(app->text->selectedRange(), NSMakeRange(2, 0));

    app->text->setText("ab\rX\ncd");
    EXPECT_EQ(app->text->numberOfLines(), 3u);
    app->text->setSelectedRange(NSMakeRange(4, 0));
    driver.pressBackspace();
    EXPECT_EQ(app->text->text(), "ab\r\ncd");
    EXPECT_EQ(app->text->numberOfLines(), 2u);
    EXPECT_EQ(app->text->selectedRange(), NSMakeRange(2, 0)) << "before the break, not inside it";
}

// A key costs about its own lines in any draft. In a long paragraph of
// words, of letters without a space, of digits, of Hebrew or Arabic
// letters without a space, of Chinese, of NUL or of tabs, and in lines of
// them, a key hands Pango a few windows of bytes, as many in a draft of
// 64 KB as in one of 16 KB; and the lines from the caret's to a view's
// height below it are those of the same text laid out afresh.
TEST_F(TextViewTest, AKeyLaysOutAboutItsOwnLinesInAnyDraft) {
    struct Fill {
        const char* what;
        std::vector<std::string> characters; // drawn at random, each a word where it ends in a space
        std::string key;
    };
    const Fill fills[] = {
        {"Latin words", {"the ", "workbench ", "of ", "a ", "finish ", "glued ", "steam ", "box ", "afternoon "}, "x"},
        {"Latin letters without a space", {"a", "b", "e", "i", "l", "m", "o", "r", "w", "W", "K"}, "x"},
        {"digits", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "5"},
        {"Hebrew letters without a space", {"\u05D0", "\u05D1", "\u05D2", "\u05D4", "\u05D5", "\u05DC", "\u05DE", "\u05E9"}, "\u05D0"},
        {"Arabic letters without a space", {"\u0627", "\u0628", "\u062A", "\u062D", "\u0644", "\u0645", "\u0646", "\u064A"}, "\u0628"},
        {"Chinese", {"論", "壇", "的", "每", "一", "個", "帖", "子", "，", "。"}, "中"},
        {"NUL", {std::string(1, '\0')}, "x"},
        {"tabs", {"\t"}, "\t"},
    };
    auto draft = [](const Fill& fill, size_t bytes, bool lines) {
        std::string text;
        unsigned state = 99;
        size_t since = 0;
        while (text.size() < bytes) {
            state = state * 1103515245u + 12345u;
            const std::string& piece = fill.characters[(state >> 16) % fill.characters.size()];
            text += piece;
            since += piece.size();
            if (lines && since >= 100) {
                text += '\n';
                since = 0;
            }
        }
        return text;
    };
    constexpr int kKeys = 4;
    const CGFloat lineHeight = app->text->font()->lineHeight();
    ASSERT_TRUE(app->text->becomeFirstResponder());
    for (const Fill& fill : fills)
        for (const bool lines : {false, true}) {
            SCOPED_TRACE(std::string(fill.what) + (lines ? ", in lines" : ", one paragraph"));
            std::vector<size_t> perKey;
            for (const size_t bytes : {size_t(16) << 10, size_t(64) << 10}) {
                app->text->setText(draft(fill, bytes, lines));
                driver.runUntilIdle();
                const size_t middle = app->text->selectedRange().location / 2;
                app->text->setSelectedRange(NSMakeRange(middle, 0));
                const size_t before = detail::bytesLaidOut();
                for (int key = 0; key < kKeys; ++key) app->text->insertText(fill.key);
                perKey.push_back((detail::bytesLaidOut() - before) / kKeys);
                EXPECT_LT(perKey.back(), size_t(6) << 10) << "at " << (bytes >> 10) << " KB";

                auto fresh = make<UITextView>(app->text->frame());
                fresh->setFont(app->text->font());
                fresh->setText(app->text->text());
                const size_t caret = app->text->selectedRange().location;
                const CGFloat caretY = app->text->caretRectForPosition(caret).origin.y;
                // The same lines: every place on the line it has afresh (its x
                // may differ by how a window sets an Arabic letter it starts
                // with, unjoined).
                for (size_t at = caret > 300 ? caret - 300 : 0; at <= fresh->text().size(); ++at) {
                    const CGFloat expected = fresh->caretRectForPosition(at).origin.y;
                    if (expected > caretY + 4 * lineHeight) break;
                    ASSERT_EQ(app->text->caretRectForPosition(at).origin.y, expected) << "at " << at << " of " << (bytes >> 10) << " KB";
                }
            }
            EXPECT_LE(perKey[1], perKey[0] + 2048) << "a key in 64 KB laid out " << perKey[1] << " bytes, in 16 KB " << perKey[0];
        }
}

// A frame that shows a part of a view as tall as its text draws, inside
// its clip, what a frame of the whole view draws there: the marks of the
// line above the clip that reach down into it (Thai vowels, Arabic dots,
// Hebrew points), and those of the line below that reach up, whether the
// clip's edge lies between two lines or inside one; in short paragraphs
// and in a long one laid out in windows.
TEST_F(TextViewTest, AFrameDrawsTheMarksReachingIntoItsClipFromLinesOutsideIt) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const test::MarkedWords& words : test::markedWords()) texts.emplace_back(words.script, test::linesOf(words, 10));
    std::string thai;
    while (thai.size() < 6000) thai += test::markedWords()[0].marked.substr(0, test::markedWords()[0].marked.find(' '));
    texts.emplace_back("a long Thai paragraph", thai);
    const CGFloat lineHeight = app->text->font()->lineHeight();
    const auto drawn = [&](std::optional<CGRect> clip) {
        auto context = CGContext::createImageContext(app->text->bounds().size, false, 2);
        if (clip) context->clipToRect(*clip);
        UIGraphicsPushContext(context);
        app->text->drawRect(app->text->bounds());
        UIGraphicsPopContext();
        return context;
    };
    for (const auto& [what, text] : texts) {
        SCOPED_TRACE(what);
        app->text->setText(text);
        app->text->setFrame(CGRectMake(0, 0, 300, app->text->contentSize().height));
        ASSERT_TRUE(driver.runUntilIdle());
        const Ref<CGContext> whole = drawn(std::nullopt);
        ASSERT_GT(test::inkOf(*whole), 0u);
        for (int line = 1; line < 8; ++line)
            for (const CGFloat into : {CGFloat(0), lineHeight / 2}) {
                const CGRect clip = CGRectMake(0, 8 + lineHeight * CGFloat(line) + into, 300, 2 * lineHeight);
                const Ref<CGContext> part = drawn(clip);
                size_t differing = 0;
                for (size_t y = size_t(clip.origin.y * 2); y < size_t(CGRectGetMaxY(clip) * 2); ++y)
                    for (size_t x = 0; x < whole->pixelWidth(); ++x) differing += !(whole->pixelAt(x, y) == part->pixelAt(x, y));
                EXPECT_EQ(differing, 0u) << "pixels differ in a clip from " << clip.origin.y;
            }
    }
}

// A view as tall as its text, as the composer's body is in a page that
// scrolls, draws only the lines its clip (what the window shows) takes
// in, and lays out no more than their windows to draw them.
TEST_F(TextViewTest, AFrameDrawsOnlyTheLinesInItsClip) {
    std::string draft;
    for (int line = 0; draft.size() < (64 << 10); ++line)
        draft += "Line " + std::to_string(line) + " of a long draft, with words enough to wrap it once or twice at the width. ";
    app->text->setText(draft);
    app->text->setFrame(CGRectMake(0, 0, 300, app->text->contentSize().height));
    driver.runUntilIdle();
    const CGRect shown = CGRectMake(0, app->text->bounds().size.height / 2, 300, 460);
    auto context = CGContext::createRecording(app->text->bounds().size);
    context->clipToRect(shown);
    const size_t before = detail::bytesLaidOut();
    UIGraphicsPushContext(context);
    app->text->drawRect(app->text->bounds());
    UIGraphicsPopContext();
    EXPECT_LT(detail::bytesLaidOut() - before, size_t(8) << 10) << "laid out to draw 460 points of 64 KB";
    const CGFloat lineHeight = app->text->font()->lineHeight();
    size_t painted = 0;
    for (const CGDrawingRecord& call : *context->recordedCalls()) {
        if (call.op != "showText") continue;
        ++painted;
        EXPECT_GE(CGRectGetMaxY(call.deviceBounds), shown.origin.y - 2 * lineHeight);
        EXPECT_LE(call.deviceBounds.origin.y, CGRectGetMaxY(shown) + 2 * lineHeight);
    }
    EXPECT_GT(painted, 0u);
}
