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
#include "platform/graphics/UIImage.h"
#include "platform/graphics/detail/LayoutCache.h" // bytesLaidOut
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/tests/support/ReferenceLayout.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/CharacterCount.h"
#include "platform/ui/tests/support/PangoComplaints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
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
    bool reference = true;    // Pango's whole layout to hold it to: short enough to make here
    // Other keys a person presses in it: a Thai tone mark or SARA AM typed
    // after its letter, the controls of a draft that holds them.
    std::vector<std::string> keys = {};
};

constexpr size_t kThaiUnder4KB = 8; // in drafts()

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
    // Thai and Lao put no space between words, and Thai one between
    // sentences at most.
    const std::vector<std::string> thai = {
        "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "\u0E04\u0E23\u0E31\u0E1A",
        "\u0E02\u0E2D\u0E1A\u0E04\u0E38\u0E13", "\u0E01\u0E33\u0E25\u0E31\u0E07", "\u0E19\u0E49\u0E33", "\u0E04\u0E48\u0E33",
        "\u0E15\u0E48\u0E33", "\u0E17\u0E35\u0E48\u0E19\u0E35\u0E48", "\u0E17\u0E33\u0E07\u0E32\u0E19", "\u0E2A\u0E33\u0E04\u0E31\u0E0D",
        "\u0E09\u0E31\u0E19", "\u0E14\u0E37\u0E48\u0E21", "\u0E40\u0E22\u0E47\u0E19", "\u0E1B\u0E23\u0E30\u0E40\u0E17\u0E28",
        "\u0E01\u0E23\u0E38\u0E07\u0E40\u0E17\u0E1E", "\u0E42\u0E23\u0E07\u0E40\u0E23\u0E35\u0E22\u0E19", "\u0E2D\u0E32\u0E2B\u0E32\u0E23",
        "\u0E2D\u0E23\u0E48\u0E2D\u0E22", "\u0E21\u0E32\u0E01", "\u0E27\u0E31\u0E19\u0E19\u0E35\u0E49", "\u0E40\u0E1E\u0E37\u0E48\u0E2D\u0E19",
        "\u0E44\u0E14\u0E49", "\u0E44\u0E21\u0E48", "\u0E40\u0E1B\u0E47\u0E19", "\u0E2D\u0E22\u0E39\u0E48", "\u0E41\u0E25\u0E49\u0E27",
        "\u0E1C\u0E39\u0E49\u0E43\u0E2B\u0E0D\u0E48", "\u0E2B\u0E49\u0E2D\u0E07\u0E2A\u0E21\u0E38\u0E14", "\u0E04\u0E34\u0E14\u0E16\u0E36\u0E07"};
    // A tone mark and SARA AM are keys of their own, typed after a letter.
    const std::vector<std::string> thaiKeys = {"\u0E48", "\u0E49", "\u0E33", "\u0E19\u0E49\u0E33", " "};
    std::vector<std::string> thaiSentences = thai;
    thaiSentences.push_back(" ");
    const std::vector<std::string> lao = {
        "\u0EAA\u0EB0\u0E9A\u0EB2\u0E8D\u0E94\u0EB5", "\u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7", "\u0E99\u0EC9\u0EB3",
        "\u0E82\u0EAD\u0E9A\u0EC3\u0E88", "\u0EC0\u0EA1\u0EB7\u0EAD\u0E87", "\u0EA7\u0EBD\u0E87\u0E88\u0EB1\u0E99",
        "\u0E9B\u0EB0\u0EC0\u0E97\u0E94", "\u0E81\u0EB4\u0E99\u0EC0\u0E82\u0EBB\u0EC9\u0EB2", "\u0EC2\u0EAE\u0E87\u0EAE\u0EBD\u0E99",
        "\u0EDD\u0EB9\u0EC8\u0EC0\u0E9E\u0EB7\u0EC8\u0EAD\u0E99", "\u0EA1\u0EB7\u0EC9\u0E99\u0EB5\u0EC9", "\u0E84\u0EB3", " "};
    std::vector<std::string> mixed(thai.begin(), thai.begin() + 10);
    mixed.insert(mixed.end(), lao.begin(), lao.begin() + 5);
    for (const char* more : {"論壇", "的", "每一個", "帖子", "2024", "15%", "3,500"}) mixed.push_back(more);
    const std::string arabicRun[] = {"\u0645\u0631\u062D\u0628\u0627", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645", "\u0643\u062A\u0628",
                                     "\u0634\u0643\u0631\u0627", "\u0627\u0644\u064A\u0648\u0645"};
    return {
        {"Hebrew with numbers and Latin", [=] { return drawn(withNumbers, 24 << 10, 3); }, "\u05D0", "\u05E0\u05E4\u05DC\u05D0\u05D5\u05EA ", "2024 "},
        {"Arabic with numbers and Latin", [=] { return drawn(arabicNumbers, 20 << 10, 5); }, "\u0628", "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 ", "42 "},
        {"Latin with RLE ... PDF", [=] { return drawn(embedded, 20 << 10, 7); }, "x", "wonderfully ", "3,500 ", true,
         {"\u202B", "\u202C", "\u202A", "\u05E9\u05DC\u05D5\u05DD "}},
        {"Latin with RLI ... PDI", [=] { return drawn(isolated, 20 << 10, 11); }, "x", "wonderfully ", "2024 ", true,
         {"\u2067", "\u2069", "\u2066", "\u2068", "\u202B"}},
        {"digits without spaces", [=] { return drawn({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 16 << 10, 13); }, "5", "12345", "7"},
        {"Hebrew without spaces", [=] { return drawn({"\u05D0", "\u05D1", "\u05D2", "\u05D4", "\u05DC", "\u05E9"}, 16 << 10, 17); },
         "\u05D0", "\u05E0\u05E4\u05DC\u05D0\u05D5\u05EA", "\u05D0"},
        {"Chinese", [=] { return drawn({"論", "壇", "的", "每", "一", "個", "帖", "子", "，", "。"}, 24 << 10, 19); }, "中", "中文字", "5"},
        {"256 KB of digits", [=] { return drawn({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 256 << 10, 23); }, "5", "12345", "7", false},
        {"Thai under 4 KB", [=] { return drawn(thai, 3800, 29); }, "\u0E01", "\u0E02\u0E2D\u0E1A\u0E04\u0E38\u0E13", "2024", true,
         thaiKeys},
        {"Thai", [=] { return drawn(thaiSentences, 24 << 10, 31); }, "\u0E01", "\u0E19\u0E49\u0E33", "15", true, thaiKeys},
        {"Lao", [=] { return drawn(lao, 16 << 10, 37); }, "\u0E81", "\u0E99\u0EC9\u0EB3", "42", true, {"\u0EC9", "\u0EB3", " "}},
        {"Thai, Lao, Chinese and digits", [=] { return drawn(mixed, 16 << 10, 41); }, "\u0E48", "\u0E84\u0E48\u0E33", "3,500", true,
         {"中", "\u0E81", "\u0EB3", " "}},
        {"Arabic words without spaces", [=] { return drawn(std::vector<std::string>(std::begin(arabicRun), std::end(arabicRun)), 16 << 10, 43); },
         "\u0628", "\u0645\u0631\u062D\u0628\u0627", "42", /*reference=*/false},
        {"256 KB of Thai", [=] { return drawn(thai, 256 << 10, 47); }, "\u0E01", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "7", false,
         thaiKeys},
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
    // What the view shows, black on white and at twice its size, for a person to look at.
    static void savePicture(UITextView& view, const std::string& name) {
        auto context = CGContext::createImageContext(view.bounds().size, true, 2);
        context->setFillColorWithColor(CGColor::rgb(1, 1, 1));
        context->fillRect(CGRectMake(0, 0, view.bounds().size.width, view.bounds().size.height));
        context->translateCTM(-view.bounds().origin.x, -view.bounds().origin.y);
        UIGraphicsPushContext(context);
        view.drawRect(view.bounds());
        UIGraphicsPopContext();
        const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(context->makeImage()));
        ASSERT_TRUE(png);
        std::ofstream(test::picturePath(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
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

// Keys a person presses anywhere in the draft, drawn at random (the same
// each run), in a phone's composer: its letter, word, number and other
// keys typed, a character taken back, a few words deleted or replaced; at
// its start and end, anywhere, and at a line's start or beside it, where
// every window starts. After each key, the lines in sight (their pixels
// and carets), and once the view has settled every line and caret, are a
// fresh view's, and Pango is never asked of a place outside its text.
TEST_P(TextViewLongParagraphTest, KeysAnywhereLeaveWhatAFreshViewShows) {
    app->text->setFrame(CGRectMake(0, 0, 320, 460));
    app->text->setFont(UIFont::systemFontOfSize(15));
    ASSERT_TRUE(app->text->becomeFirstResponder());
    const Draft draft = drafts()[GetParam()];
    app->text->setText(draft.text());
    ASSERT_TRUE(driver.runUntilIdle());
    std::vector<std::string> typed = {draft.letter, draft.word, draft.number};
    typed.insert(typed.end(), draft.keys.begin(), draft.keys.end());
    const bool everyCaret = app->text->text().size() <= (64 << 10);
    const test::PangoComplaints complaints;
    std::mt19937 random(unsigned(GetParam()) + 1);
    const auto below = [&](size_t n) { return size_t(random() % n); };
    // The first place after `from` where a line starts.
    const auto nextLineStart = [&](size_t from, size_t characters) {
        const CGFloat y = app->text->caretRectForPosition(from).origin.y;
        for (size_t at = from + 1; at < characters; ++at)
            if (app->text->caretRectForPosition(at).origin.y > y) return at;
        return characters;
    };
    // (Fewer in a long draft, whose fresh view is slow to make.)
    const int keys = everyCaret ? 14 : 6;
    for (int key = 0; key < keys; ++key) {
        const std::string& text = app->text->text();
        const size_t characters = characterOf(text, text.size());
        enum { Start, End, Anywhere, LineStart, BeforeLineStart, AfterLineStart };
        const int where = key < 2 ? (key == 0 ? Start : End) : int(2 + below(4));
        size_t place = where == Start ? 0 : where == End ? characters : below(characters + 1);
        if (where >= LineStart) {
            place = nextLineStart(place, characters);
            if (where == BeforeLineStart && place > 0) --place;
            if (where == AfterLineStart && place < characters) ++place;
        }
        enum { Type, Backspace, Delete, Replace };
        const int what = int(below(6)) < 3 ? Type : int(1 + below(3));
        const size_t length = what == Delete || what == Replace ? std::min(1 + below(40), characters - place) : 0;
        const std::string& piece = typed[below(typed.size())];
        std::string trace = "key " + std::to_string(key) + ": at character " + std::to_string(place) + " of " +
                            std::to_string(characters) + ", ";
        trace += what == Type ? "typed " + piece
                 : what == Backspace ? std::string("Backspace")
                 : what == Delete ? "deleted " + std::to_string(length)
                                  : std::to_string(length) + " replaced by " + piece;
        SCOPED_TRACE(trace);
        app->text->setSelectedRange(NSMakeRange(place, length));
        if (what == Type || what == Replace) app->text->insertText(piece);
        else app->text->deleteBackward();
        app->text->scrollRangeToVisible(app->text->selectedRange());
        const Ref<UITextView> fresh = freshView();
        const std::string& now = app->text->text();
        const size_t count = characterOf(now, now.size());
        const size_t caret = app->text->selectedRange().location;

        // Before settling: the lines in sight.
        expectSamePictures(*app->text, *fresh);
        const CGFloat caretY = app->text->caretRectForPosition(caret).origin.y;
        for (size_t at = caret > 100 ? caret - 100 : 0; at <= count; ++at) {
            const CGRect expected = fresh->caretRectForPosition(at);
            if (expected.origin.y > caretY + 460) break;
            ASSERT_EQ(app->text->caretRectForPosition(at), expected) << "in sight, at character " << at;
        }

        // Settled: every line and caret (in a long draft, those near the
        // key and a stride of the rest), and what shows.
        ASSERT_TRUE(driver.runUntilIdle());
        ASSERT_EQ(app->text->numberOfLines(), fresh->numberOfLines());
        ASSERT_EQ(app->text->contentSize(), fresh->contentSize());
        for (size_t at = 0; at <= count; ++at) {
            if (!everyCaret && at % 61 != 0 && (at + 1000 < caret || at > caret + 1000)) continue;
            ASSERT_EQ(app->text->caretRectForPosition(at), fresh->caretRectForPosition(at)) << "at character " << at;
        }
        expectSamePictures(*app->text, *fresh);
        ASSERT_EQ(complaints.count(), 0);
        if (GetParam() == kThaiUnder4KB && key + 1 == keys) {
            // For a person to look at: the last lines, edited and fresh.
            app->text->resignFirstResponder();
            const CGPoint end = CGPointMake(0, std::max<CGFloat>(0, app->text->contentSize().height - 460));
            app->text->setContentOffset(end);
            fresh->setContentOffset(end);
            savePicture(*app->text, "thai-paragraph-edited.png");
            savePicture(*fresh, "thai-paragraph-fresh.png");
        }
    }
}

// At any width, from a phone's to a wide tablet's, where a line holds
// more than a window of some scripts (Thai, Lao, Chinese): each line
// starts where Pango's whole layout of the paragraph starts it.
TEST_P(TextViewLongParagraphTest, EveryWidthBreaksTheLinesAsPangoDoes) {
    const Draft draft = drafts()[GetParam()];
    if (!draft.reference) GTEST_SKIP() << "too long for Pango to lay out whole here";
    const std::string text = draft.text();
    for (const CGFloat width : {320.0, 500.0, 700.0, 1000.0}) {
        SCOPED_TRACE("at a width of " + std::to_string(int(width)));
        app->text->setFrame(CGRectMake(0, 0, width, 460));
        app->text->setText(text);
        ASSERT_TRUE(driver.runUntilIdle());
        const test::ReferenceLayout reference(text, *app->text->font(), {.width = width - 2 * kInset});
        const std::vector<test::ReferenceLine>& lines = reference.lines();
        ASSERT_EQ(app->text->numberOfLines(), lines.size());
        const CGFloat lineHeight = app->text->font()->lineHeight();
        size_t character = 0, byte = 0;
        for (size_t line = 1; line < lines.size(); ++line) {
            for (; byte < lines[line].start; ++byte) character += (static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80;
            // Its first place is on it, and the one before on the line above.
            ASSERT_EQ(app->text->caretRectForPosition(character).origin.y, kInset + lineHeight * CGFloat(line))
                << "line " << line << " starts at byte " << byte;
            ASSERT_EQ(app->text->caretRectForPosition(character - 1).origin.y, kInset + lineHeight * CGFloat(line - 1))
                << "line " << line << " starts at byte " << byte;
        }
    }
}

// A key at the start of a line, where every window starts, and Backspace
// after it: at each line's start of a paragraph of a few kilobytes laid
// out in windows (Thai and Lao, whose words run on, Chinese, Latin and
// Hebrew words), a letter that fits on the line above, or moves a word,
// leaves the lines and carets of a fresh view, and so does taking it back.
TEST_F(TextViewLongParagraphTest, AKeyAtEveryLineStartLeavesWhatAFreshViewShows) {
    app->text->setFrame(CGRectMake(0, 0, 320, 460));
    app->text->setFont(UIFont::systemFontOfSize(15));
    ASSERT_TRUE(app->text->becomeFirstResponder());
    struct Paragraph {
        const char* what;
        size_t draft; // of drafts()
        size_t bytes;
        std::vector<std::string> keys;
    };
    const Paragraph paragraphs[] = {
        {"Thai under 4 KB", kThaiUnder4KB, 3800, {"\u0E01", "\u0E48", "\u0E19\u0E49\u0E33"}},
        {"Lao", 10, 3000, {"\u0E81", "\u0EC9"}},
        {"Thai, Lao, Chinese and digits", 11, 3000, {"\u0E01", "中", "5"}},
        {"Chinese", 6, 3000, {"中"}},
        {"Latin with RLI ... PDI", 3, 5000, {"a ", "x"}},
        {"Hebrew with numbers and Latin", 0, 5000, {"\u05D5 ", "7"}},
    };
    const test::PangoComplaints complaints;
    for (const Paragraph& paragraph : paragraphs) {
        ASSERT_EQ(drafts()[paragraph.draft].what, std::string(paragraph.what));
        std::string text = drafts()[paragraph.draft].text();
        text.resize(characterStart(text, paragraph.bytes));
        app->text->setText(text);
        ASSERT_TRUE(driver.runUntilIdle());
        const size_t characters = characterOf(text, text.size());
        std::vector<size_t> lineStarts;
        for (size_t at = 1; at < characters; ++at)
            if (app->text->caretRectForPosition(at).origin.y > app->text->caretRectForPosition(at - 1).origin.y)
                lineStarts.push_back(at);
        // (Taken back, the text is the paragraph again: one fresh view of it serves.)
        const Ref<UITextView> unedited = freshView();
        for (const std::string& key : paragraph.keys)
            for (const size_t start : lineStarts) {
                SCOPED_TRACE(std::string(paragraph.what) + ": " + key + " typed at character " + std::to_string(start));
                app->text->setSelectedRange(NSMakeRange(start, 0));
                for (const bool typed : {true, false}) {
                    if (typed) {
                        app->text->insertText(key);
                    } else {
                        app->text->setSelectedRange(NSMakeRange(start, characterOf(key, key.size())));
                        app->text->deleteBackward();
                    }
                    ASSERT_TRUE(driver.runUntilIdle());
                    const Ref<UITextView> fresh = typed ? freshView() : unedited;
                    ASSERT_TRUE(app->text->text() == fresh->text());
                    ASSERT_EQ(app->text->numberOfLines(), fresh->numberOfLines()) << (typed ? "typed" : "taken back");
                    // The carets of a few lines about it; those after move as these do.
                    const size_t count = characterOf(app->text->text(), app->text->text().size());
                    for (size_t at = start > 100 ? start - 100 : 0; at <= std::min(count, start + 200); ++at)
                        ASSERT_EQ(app->text->caretRectForPosition(at), fresh->caretRectForPosition(at))
                            << (typed ? "typed" : "taken back") << ", at character " << at;
                }
            }
    }
    EXPECT_EQ(complaints.count(), 0);
}

// A control of the bidirectional algorithm typed or taken away (an
// isolate or an embedding opened or closed) changes how every line after
// it in its paragraph is set, though its words may break where they did:
// an old window there starts where it did but in another state, and is
// laid out again. Once the view has settled, its carets are a fresh
// view's, in drafts of both directions.
TEST_F(TextViewLongParagraphTest, ABidiControlTypedOrTakenAwaySetsEveryLineAfterIt) {
    ASSERT_TRUE(app->text->becomeFirstResponder());
    const size_t drafted[] = {0, 1, 2, 3}; // of drafts(): Hebrew, Arabic, RLE ... PDF, RLI ... PDI
    const struct {
        const char* name;
        const char* control;
    } controls[] = {{"RLI", "\u2067"}, {"LRI", "\u2066"}, {"PDI", "\u2069"}, {"RLE", "\u202B"}, {"PDF", "\u202C"}};
    const auto expectFresh = [&] {
        ASSERT_TRUE(driver.runUntilIdle());
        const Ref<UITextView> fresh = freshView();
        ASSERT_EQ(app->text->contentSize(), fresh->contentSize());
        const size_t count = characterOf(app->text->text(), app->text->text().size());
        for (size_t at = 0; at <= count; at += 3)
            ASSERT_EQ(app->text->caretRectForPosition(at), fresh->caretRectForPosition(at)) << "at character " << at;
    };
    for (const size_t index : drafted) {
        const Draft draft = drafts()[index];
        const std::string text = draft.text();
        for (const auto& [name, control] : controls)
            for (const double at : {0.1, 0.5, 0.8}) {
                SCOPED_TRACE(std::string(draft.what) + ": " + name + " typed " + std::to_string(int(at * 100)) + "% into it");
                app->text->setText(text);
                ASSERT_TRUE(driver.runUntilIdle());
                app->text->setSelectedRange(NSMakeRange(characterOf(text, characterStart(text, size_t(at * double(text.size())))), 0));
                app->text->insertText(control);
                expectFresh();
            }
        // An embedding or isolate the draft opens, taken away.
        const size_t held = std::min(text.find("\u202B", text.size() / 3), text.find("\u2067", text.size() / 3));
        if (held == npos) continue;
        SCOPED_TRACE(std::string(draft.what) + ": a control it holds taken away");
        app->text->setText(text);
        ASSERT_TRUE(driver.runUntilIdle());
        app->text->setSelectedRange(NSMakeRange(characterOf(text, held), 1));
        app->text->deleteBackward();
        expectFresh();
    }
}

// A text view whose settling's time is the work it hands Pango, a
// microsecond a byte (a window of a kilobyte a millisecond), whatever the
// machine; it counts its readings of it.
class CountingTextView : public UITextView {
public:
    using UITextView::UITextView;
    mutable size_t readings = 0;

protected:
    std::chrono::steady_clock::time_point settlingNow() const override {
        ++readings;
        return std::chrono::steady_clock::time_point(std::chrono::microseconds(detail::bytesLaidOut()));
    }
};

// The view settles what a key left a piece at a time, on the main loop,
// and each piece stops near its 3 ms: it never lays out a window it
// expects to end past them, nor stops while one more fits. An isolate
// opened early in a long paragraph sets every line after it anew.
TEST_F(TextViewLongParagraphTest, EachSettlingPieceEndsNearItsBudgetAndNotPastIt) {
    constexpr size_t kBudget = 3000; // bytes: 3 ms on the view's clock
    const auto view = make<CountingTextView>(app->text->frame());
    view->setFont(app->text->font());
    app->window->addSubview(view);
    app->text->removeFromSuperview();
    app->text = view;
    ASSERT_TRUE(view->becomeFirstResponder());
    for (const size_t index : {size_t(2), size_t(0), size_t(1)}) {
        const Draft draft = drafts()[index];
        SCOPED_TRACE(draft.what);
        std::string text;
        while (text.size() < (96 << 10)) text += draft.text();
        view->setText(text);
        ASSERT_TRUE(driver.runUntilIdle());
        view->setSelectedRange(NSMakeRange(characterOf(text, characterStart(text, text.size() / 20)), 0));
        view->insertText("\u2067"); // RLI, closed by none
        std::vector<size_t> pieces; // bytes each laid out
        for (int turn = 0; turn < 10000; ++turn) {
            const size_t readings = view->readings, before = detail::bytesLaidOut();
            if (RunLoop::main().runMode(DefaultRunLoopMode, 0, true) != RunLoop::RunResult::HandledSource) break;
            if (view->readings > readings) pieces.push_back(detail::bytesLaidOut() - before);
        }
        ASSERT_GT(pieces.size(), 10u) << "the key left little to settle";
        for (size_t piece = 0; piece < pieces.size(); ++piece) {
            EXPECT_LE(pieces[piece], kBudget) << "piece " << piece << " of " << pieces.size();
            if (piece + 1 < pieces.size()) {
                EXPECT_GT(pieces[piece], kBudget / 2) << "piece " << piece << " of " << pieces.size();
            }
        }
        ASSERT_TRUE(driver.runUntilIdle());
        EXPECT_EQ(view->contentSize(), freshView()->contentSize());
    }
}

std::string testName(const ::testing::TestParamInfo<size_t>& info) {
    return test::testNameFromWords(drafts()[info.param].what);
}

INSTANTIATE_TEST_SUITE_P(Drafts, TextViewLongParagraphTest, ::testing::Range(size_t(0), drafts().size()), testName);

} // namespace
