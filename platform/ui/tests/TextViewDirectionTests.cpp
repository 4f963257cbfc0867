// The text view in every direction: in Hebrew, Arabic, each with Latin and
// digits, Latin, lines that mix them (the table the editors share),
// paragraphs wrapped over three lines each way, texts of paragraphs of
// both directions (drafts drawn at random from words of Latin, Hebrew and
// Arabic), and ordinary words of every script the fonts cover. The caret
// at every place, the selection of ranges, taps across each line, the
// arrow keys, Home and End, and the caret after a typed letter stand where
// Pango's own layout of the whole text puts them (the graphics test
// support's reference, made by Pango alone).
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/tests/support/ReferenceLayout.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/CharacterCount.h"
#include "platform/ui/tests/support/JoiningEdits.h"
#include "platform/ui/tests/support/MixedDirectionLines.h"
#include "platform/ui/tests/support/OrdinaryWords.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace zd;
using test::byteOf;
using test::characterOf;

namespace {

constexpr CGFloat kFontSize = 17;
constexpr CGFloat kInset = 8; // the view's margin around its text
constexpr CGFloat kViewWidth = 300;
constexpr double kAreaWidth = kViewWidth - 2 * kInset;
const CGColor kCaretColour = CGColor::rgb(0.26, 0.42, 0.95);
const CGColor kSelectionColour = CGColor::rgb(0.71, 0.8, 0.96);

class Editor : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        text = make<UITextView>(CGRectMake(10, 10, kViewWidth, 400));
        text->setFont(UIFont::systemFontOfSize(kFontSize));
        window->addSubview(text);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UITextView> text;
};

struct Case {
    std::string what;
    std::string text;
    size_t lines = 1;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const test::MixedLine& line : test::kMixedDirectionLines) all.push_back({line.what, line.text});
    all.push_back({"Hebrew", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"});
    all.push_back({"Arabic", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"});
    all.push_back({"Arabic with Latin and Arabic digits", "\u0643\u062A\u0628 Zendrel \u0662\u0660 \u0641\u064A 2024."});
    all.push_back({"Latin", "Hello world 42"});
    all.push_back({"a right-to-left paragraph wrapped over three lines",
                   "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, this is Zendrel 2.0 \u05D1\u05DE\u05E7\u05D5\u05DD "
                   "\u05D4\u05D6\u05D4 \u05D5\u05E2\u05D5\u05D3 \u05DE\u05D9\u05DC\u05D9\u05DD rather long words "
                   "\u05DB\u05D0\u05DF 123 \u05D5-456 \u05E1\u05D5\u05E3",
                   3});
    all.push_back({"a left-to-right paragraph wrapped over three lines",
                   "Zendrel 2.0 shows \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD in a reply, then goes on in "
                   "Latin (with 42 and \u0645\u0631\u062D\u0628\u0627) to a third line",
                   3});
    // Lines that wrap inside a word: no blank ends them.
    all.push_back({"a web address wrapped inside itself",
                   "See https://forum.example.com/threads/a-very-long-address-that-wraps-inside-itself/page-2"
                   "?highlight=caret#post-12345 for more",
                   4});
    all.push_back({"Thai wrapped between its words",
                   "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A"
                   "\u0E02\u0E2D\u0E1A\u0E04\u0E38\u0E13\u0E01\u0E33\u0E25\u0E31\u0E07\u0E19\u0E49\u0E33\u0E04\u0E48\u0E33"
                   "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A"
                   "\u0E02\u0E2D\u0E1A\u0E04\u0E38\u0E13\u0E01\u0E33\u0E25\u0E31\u0E07\u0E19\u0E49\u0E33\u0E04\u0E48\u0E33",
                   3});
    all.push_back({"a Hebrew paragraph quoting a web address",
                   "\u05E8\u05D0\u05D5 https://forum.example.com/threads/a-long-address-that-wraps/page-2?p=12345 "
                   "\u05E9\u05DC\u05D5\u05DD",
                   3});
    all.push_back({"paragraphs of both directions, ended by LF, CR LF and U+2029",
                   "Hello \u05E9\u05DC\u05D5\u05DD\n\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD abc\r\n"
                   "\u0645\u0631\u062D\u0628\u0627 12\u2029world 7",
                   4});
    return all;
}

size_t previousByte(const std::string& text, size_t byte) {
    do --byte;
    while (byte > 0 && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80);
    return byte;
}

// The last caret that shows on a line of a reference, and where it shows:
// the line's end; on a line that wraps after a blank, before the blank
// (which hangs past the edge); on one that wraps inside a word, after its
// last letter, at that letter's trailing edge.
struct LineEnd {
    size_t place;
    double x;
};
LineEnd lastCaretOnLine(const test::ReferenceLayout& reference, const std::string& text, int line) {
    const std::vector<test::ReferenceLine>& lines = reference.lines();
    const size_t end = lines[size_t(line)].start + lines[size_t(line)].length;
    const bool wraps = size_t(line) + 1 < lines.size() && lines[size_t(line) + 1].start == end;
    if (!wraps) return {end, reference.strongCursorX(end)};
    const size_t last = previousByte(text, end);
    if (g_unichar_isspace(g_utf8_get_char(text.data() + last))) return {last, reference.strongCursorX(last)};
    return {end, reference.characterAt(last).trailing};
}

// The paragraphs of a text as (start, end) in bytes, each ended by LF, CR
// LF, CR or U+2029, as the view ends them.
std::vector<std::pair<size_t, size_t>> paragraphsOf(const std::string& text) {
    std::vector<std::pair<size_t, size_t>> paragraphs;
    size_t begin = 0;
    for (size_t i = 0; i <= text.size();) {
        size_t length = 0;
        if (i < text.size()) {
            if (text[i] == '\n') length = 1;
            else if (text[i] == '\r') length = text.compare(i, 2, "\r\n") == 0 ? 2 : 1;
            else if (text.compare(i, 3, "\u2029") == 0) length = 3;
        }
        if (i == text.size() || length > 0) {
            paragraphs.emplace_back(begin, i);
            if (i == text.size()) break;
            i += length;
            begin = i;
        } else {
            ++i;
        }
    }
    return paragraphs;
}

// The places of a reference on one line in the order the arrows meet
// them: as their strong carets show, left to right, those at one x in the
// line's reading order.
std::vector<size_t> placesOnLine(const test::ReferenceLayout& reference, int line) {
    std::vector<size_t> places;
    for (size_t place : reference.cursorPositions())
        if (reference.lineOf(place) == line) places.push_back(place);
    const bool rightToLeft = reference.lines()[size_t(line)].rightToLeft;
    std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) {
        const double xa = reference.strongCursorX(a), xb = reference.strongCursorX(b);
        if (std::abs(xa - xb) > 0.01) return xa < xb;
        return rightToLeft ? a > b : a < b;
    });
    return places;
}

struct TextViewDirectionTest : ::testing::Test {
    TextViewDirectionTest() {
        app = make<Editor>();
        driver.start(app);
    }
    // The view's text with the caret at its start, editing, laid out.
    void show(const std::string& text) {
        app->text->setText(text);
        app->text->becomeFirstResponder();
        app->text->setSelectedRange(NSMakeRange(0, 0));
        driver.runUntilIdle();
    }
    test::ReferenceLayout reference() const {
        return test::ReferenceLayout(app->text->text(), *app->text->font(), {.width = kAreaWidth});
    }
    int linesShown() const {
        const CGFloat lineHeight = app->text->font()->lineHeight();
        return int(std::lround((app->text->contentSize().height - 2 * kInset) / lineHeight));
    }
    size_t caretByte() const { return byteOf(app->text->text(), app->text->selectedRange().location); }
    void placeCaret(size_t byte) { app->text->setSelectedRange(NSMakeRange(characterOf(app->text->text(), byte), 0)); }
    // Where a caret at x of the text area shows on a line, as the view
    // draws one.
    CGRect caretAt(double x, int line) const {
        const CGFloat lineHeight = app->text->font()->lineHeight();
        return CGRectMake(std::floor(kInset + x), kInset + lineHeight * line, 2, lineHeight);
    }
    // What the view paints: the caret (none when it drew none) and the
    // selection's fills by line, (left, right) in the text area.
    struct Drawn {
        std::optional<CGRect> caret;
        std::vector<std::vector<std::pair<double, double>>> selection;
    };
    Drawn drawn(int lines) {
        auto context = CGContext::createRecording(app->text->bounds().size);
        UIGraphicsPushContext(context);
        app->text->drawRect(app->text->bounds());
        UIGraphicsPopContext();
        Drawn found;
        found.selection.resize(size_t(lines));
        const CGFloat lineHeight = app->text->font()->lineHeight();
        for (const CGDrawingRecord& call : *context->recordedCalls()) {
            if (call.op != "fillPath") continue;
            const CGRect box = call.deviceBounds;
            if (call.color == kCaretColour) found.caret = box;
            if (!(call.color == kSelectionColour)) continue;
            const size_t line = size_t(std::lround((box.origin.y - kInset) / lineHeight));
            if (line < found.selection.size())
                found.selection[line].emplace_back(box.origin.x - kInset, CGRectGetMaxX(box) - kInset);
        }
        for (auto& spans : found.selection) std::sort(spans.begin(), spans.end());
        return found;
    }
    void expectDrawnCaret(const CGRect& expected, const std::string& where) {
        const std::optional<CGRect> caret = drawn(0).caret;
        ASSERT_TRUE(caret.has_value()) << where;
        EXPECT_EQ(caret->origin.x, expected.origin.x) << where;
        EXPECT_EQ(caret->origin.y, expected.origin.y) << where;
    }
    // Each paragraph of the text shown, from either end, as the test of
    // the arrows below says: the key that reads it that way meets every
    // place of it once and then goes on to the paragraph after (at its
    // start) or before (at its end), or stays at the text's end.
    void expectEachParagraphWalked() {
        const std::string text = app->text->text();
        const test::ReferenceLayout reference = this->reference();
        const std::vector<size_t> all = reference.cursorPositions();
        const std::vector<std::pair<size_t, size_t>> paragraphs = paragraphsOf(text);
        for (size_t p = 0; p < paragraphs.size(); ++p) {
            const size_t begin = paragraphs[p].first, end = paragraphs[p].second;
            SCOPED_TRACE("the paragraph of bytes " + std::to_string(begin) + " to " + std::to_string(end));
            std::vector<size_t> places;
            std::copy_if(all.begin(), all.end(), std::back_inserter(places), [&](size_t at) { return at >= begin && at <= end; });
            const bool rightToLeft = reference.lines()[size_t(reference.lineOf(begin))].rightToLeft;
            for (const bool forward : {true, false}) {
                const bool right = forward != rightToLeft;
                SCOPED_TRACE(std::string(right ? "Right" : "Left") + " from its " + (forward ? "start" : "end"));
                placeCaret(forward ? begin : end);
                std::vector<size_t> visited{forward ? begin : end};
                for (size_t press = 0; press <= places.size(); ++press) {
                    driver.pressKey(right ? UIKey::Right : UIKey::Left);
                    const size_t at = caretByte();
                    const size_t before = visited.back();
                    const std::string where = "from " + std::to_string(before) + " to " + std::to_string(at);
                    if (visited.size() >= places.size()) {
                        // Past the paragraph's end that way.
                        const bool last = forward ? p + 1 == paragraphs.size() : p == 0;
                        const size_t next = last ? before : forward ? paragraphs[p + 1].first : paragraphs[p - 1].second;
                        EXPECT_EQ(at, next) << where << ": on to the " << (forward ? "next paragraph's start" : "end of the paragraph before");
                        break;
                    }
                    const int lineBefore = reference.lineOf(before), line = reference.lineOf(at);
                    if (line == lineBefore) {
                        const double was = reference.strongCursorX(before), now = reference.strongCursorX(at);
                        EXPECT_TRUE(right ? now >= was - 0.01 : now <= was + 0.01) << where;
                    } else {
                        EXPECT_EQ(line, lineBefore + (forward ? 1 : -1)) << where;
                        const std::vector<size_t> order = placesOnLine(reference, line);
                        // Its start side going on, its end side going back.
                        const bool leftSide = forward != rightToLeft;
                        EXPECT_EQ(at, leftSide ? order.front() : order.back()) << where << ": entered at its edge";
                    }
                    expectDrawnCaret(caretAt(reference.strongCursorX(at), line), where);
                    visited.push_back(at);
                }
                EXPECT_EQ(visited.back(), forward ? end : begin) << "stops at the paragraph's other end";
                std::vector<size_t> sorted = visited;
                std::sort(sorted.begin(), sorted.end());
                EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "a place met twice";
                EXPECT_EQ(sorted, places) << "every place met";
            }
        }
    }
    UITestDriver driver;
    Ref<Editor> app;
};

// The spans that show the bytes [from, to), by line: each character's box
// as Pango gives it, boxes that touch joined.
std::vector<std::vector<std::pair<double, double>>> referenceSelection(const test::ReferenceLayout& reference,
                                                                       const std::string& text, size_t from, size_t to) {
    std::vector<std::vector<std::pair<double, double>>> lines(reference.lines().size());
    for (size_t byte = from; byte < to; byte = byteOf(text, characterOf(text, byte) + 1)) {
        const test::ReferenceLayout::CharacterEdges edges = reference.characterAt(byte);
        const double left = std::min(edges.leading, edges.trailing), right = std::max(edges.leading, edges.trailing);
        if (right > left) lines[size_t(edges.line)].emplace_back(left, right);
    }
    for (auto& spans : lines) {
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<double, double>> joined;
        for (const auto& span : spans) {
            if (!joined.empty() && span.first <= joined.back().second + 0.01)
                joined.back().second = std::max(joined.back().second, span.second);
            else
                joined.push_back(span);
        }
        spans = joined;
    }
    return lines;
}

void expectSpans(const std::vector<std::vector<std::pair<double, double>>>& drawn,
                 const std::vector<std::vector<std::pair<double, double>>>& expected) {
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t line = 0; line < drawn.size(); ++line) {
        ASSERT_EQ(drawn[line].size(), expected[line].size()) << "pieces on line " << line;
        for (size_t i = 0; i < drawn[line].size(); ++i) {
            EXPECT_NEAR(drawn[line][i].first, expected[line][i].first, 0.05) << "line " << line << " piece " << i;
            EXPECT_NEAR(drawn[line][i].second, expected[line][i].second, 0.05) << "line " << line << " piece " << i;
        }
    }
}

} // namespace

// The caret at every place, placed there, shows at Pango's strong cursor
// (as caretRectForPosition tells); a selection shows each character's box;
// a tap puts the caret at the place Pango's hit test finds, leaning back
// on the character tapped when it fell on that character's trailing half.
TEST_F(TextViewDirectionTest, CaretsSelectionsAndTapsStandWhereTheLayoutHasThem) {
    const CGFloat lineHeight = app->text->font()->lineHeight();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        show(c.text);
        const test::ReferenceLayout reference = this->reference();
        const int lines = int(reference.lines().size());
        ASSERT_EQ(reference.lines().size(), c.lines);
        ASSERT_EQ(linesShown(), lines);

        for (const size_t place : reference.cursorPositions()) {
            const std::string where = "the caret at byte " + std::to_string(place);
            const CGRect expected = caretAt(reference.strongCursorX(place), reference.lineOf(place));
            const CGRect told = app->text->caretRectForPosition(characterOf(c.text, place));
            EXPECT_NEAR(told.origin.x, expected.origin.x, 1) << where;
            EXPECT_EQ(told.origin.y, expected.origin.y) << where;
            placeCaret(place);
            expectDrawnCaret(told, where);
        }

        // Every range between places of a short text (whole letters with
        // their marks, as a person selects), ranges of every length and
        // start in a long one.
        const size_t count = characterOf(c.text, c.text.size());
        const std::vector<size_t> places = reference.cursorPositions();
        const size_t step = places.size() <= 31 ? 1 : 7;
        for (size_t from = 0; from + 1 < places.size(); from += step)
            for (size_t to = from + 1; to < places.size(); to += step) {
                const size_t first = characterOf(c.text, places[from]), last = characterOf(c.text, places[to]);
                SCOPED_TRACE("selected " + std::to_string(first) + " to " + std::to_string(last));
                app->text->setSelectedRange(NSMakeRange(first, last - first));
                expectSpans(drawn(lines).selection, referenceSelection(reference, c.text, places[from], places[to]));
            }

        std::vector<double> taps;
        for (double x = 2; x < kViewWidth; x += 12) taps.push_back(x);
        // At the view's right edge too: past the end of every line.
        taps.push_back(kViewWidth - 1);
        for (int line = 0; line < lines; ++line)
            for (const double x : taps) {
                const std::string where = "a tap at " + std::to_string(x) + " on line " + std::to_string(line);
                app->text->setSelectedRange(NSMakeRange(count, 0));
                driver.tapAt(app->text->convertPointToView(CGPointMake(x, kInset + lineHeight * (line + 0.5)), nullptr));
                const test::ReferenceLayout::Hit hit = reference.hitOnLine(line, x - kInset);
                if (reference.lineOf(hit.place) != line) {
                    // Past a wrapped line's end is its last caret.
                    const LineEnd last = lastCaretOnLine(reference, c.text, line);
                    EXPECT_EQ(caretByte(), last.place) << where;
                    expectDrawnCaret(caretAt(last.x, line), where);
                    continue;
                }
                EXPECT_EQ(caretByte(), hit.place) << where;
                const double shownX = hit.trailingHalf ? reference.characterAt(previousByte(c.text, hit.place)).trailing
                                                       : reference.strongCursorX(hit.place);
                expectDrawnCaret(caretAt(shownX, line), where);
            }
    }
    show(cases().back().text);
    app->text->setSelectedRange(NSMakeRange(8, 14));
    driver.runUntilIdle();
    ASSERT_TRUE(driver.savePNG(test::picturePath("text-view-mixed-directions.png")));
}

// From either end of each paragraph, the key that reads it that way meets
// every place of it once: along a line place by place as their carets
// show, each caret (at its strong cursor) at or past the one before; past
// a line's edge to the next line of the paragraph, entered at its start
// side, or going back, to the line before, entered at its end side. One
// more press goes on to the next paragraph's start, or back to the end of
// the one before, whichever way that paragraph runs.
TEST_F(TextViewDirectionTest, TheArrowsWalkEveryPlaceOfEachParagraphAndGoOnToTheNext) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        show(c.text);
        expectEachParagraphWalked();
    }
}

// Drafts of paragraphs that run in turn one way and the other, each
// wrapped over a few lines, with Latin, Hebrew and Arabic words and
// numbers inside each: a reply that quotes an English post and goes on in
// Hebrew, and the other way round.
TEST_F(TextViewDirectionTest, TheArrowsWalkEachParagraphOfADraftWhoseParagraphsRunBothWays) {
    std::mt19937 random(115);
    const char* const breaks[] = {"\n", "\n", "\r\n", "\u2029"};
    for (int draft = 0; draft < 16; ++draft) {
        const int paragraphs = std::uniform_int_distribution<int>(2, 4)(random);
        bool rightToLeft = draft % 2 == 1;
        std::string text;
        for (int p = 0; p < paragraphs; ++p, rightToLeft = !rightToLeft) {
            if (p > 0) text += breaks[std::uniform_int_distribution<size_t>(0, 3)(random)];
            const size_t words = std::uniform_int_distribution<size_t>(3, 24)(random);
            const std::vector<const char*>& own = !rightToLeft ? test::kLatinWords
                                                  : random() % 2 ? test::kHebrewWords
                                                                 : test::kArabicWords;
            std::vector<const char*> others = test::kNumbers;
            for (const auto* list : {&test::kLatinWords, &test::kHebrewWords, &test::kArabicWords})
                if (list != &own) others.insert(others.end(), list->begin(), list->end());
            // Its first word is its own, which sets its direction.
            text += test::anyOf(random, own) + " " + test::sentence(random, own, words - 1, others);
        }
        SCOPED_TRACE("draft " + std::to_string(draft) + ": " + text);
        show(text);
        expectEachParagraphWalked();
    }
}

// Ordinary words of every script the fonts cover, whose places Pango may
// show apart from the edges their runs give them (a tone mark over SARA
// AM), alone, beside Latin and digits, and in sentences wrapped over a few
// lines, walked from either end.
TEST_F(TextViewDirectionTest, TheArrowsWalkOrdinaryWordsOfEveryScript) {
    std::mt19937 random(7);
    for (const test::ScriptWords& script : test::ordinaryWordsOfEveryScript()) {
        std::vector<std::string> texts;
        for (const std::string word : script.words) {
            texts.push_back(word);
            texts.push_back("Zendrel " + word + " 42");
            texts.push_back("2024 " + word + " abc");
        }
        std::vector<const char*> others = test::kLatinWords;
        others.insert(others.end(), test::kNumbers.begin(), test::kNumbers.end());
        texts.push_back(test::sentence(random, script.words, 24, others));
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(script.script) + ": " + text);
            show(text);
            expectEachParagraphWalked();
        }
    }
}

// A view whose margins take all its width lays out nothing, each
// paragraph a line with every place at its start; the arrows still step a
// character as a reader sees it at a time (never between a letter and its
// marks, nor inside an emoji), through each paragraph the way it reads and
// on to the next paragraph's start, or back to the end of the one before.
TEST_F(TextViewDirectionTest, InAViewWithNoRoomForTextTheArrowsStepByWholeCharacters) {
    app->text->setFrame(CGRectMake(10, 10, 2 * kInset, 400));
    std::mt19937 random(16);
    const std::vector<test::ScriptWords>& scripts = test::ordinaryWordsOfEveryScript();
    for (int draft = 0; draft < 8; ++draft) {
        std::string text;
        for (int p = 0; p < 3; ++p) {
            if (p > 0) text += "\n";
            const test::ScriptWords& script = scripts[random() % scripts.size()];
            text += test::sentence(random, script.words, 5, test::kLatinWords);
        }
        SCOPED_TRACE("draft " + std::to_string(draft) + ": " + text);
        show(text);
        const test::ReferenceLayout reference = this->reference();
        const std::vector<size_t> all = reference.cursorPositions();
        const std::vector<std::pair<size_t, size_t>> paragraphs = paragraphsOf(text);
        for (size_t p = 0; p < paragraphs.size(); ++p) {
            const size_t begin = paragraphs[p].first, end = paragraphs[p].second;
            std::vector<size_t> places;
            std::copy_if(all.begin(), all.end(), std::back_inserter(places), [&](size_t at) { return at >= begin && at <= end; });
            const bool rightToLeft = reference.lines()[size_t(reference.lineOf(begin))].rightToLeft;
            for (const bool forward : {true, false}) {
                const bool right = forward != rightToLeft;
                SCOPED_TRACE("paragraph " + std::to_string(p) + ", " + (right ? "Right" : "Left") + " from its " +
                             (forward ? "start" : "end"));
                placeCaret(forward ? begin : end);
                std::vector<size_t> met{caretByte()};
                for (size_t press = 1; press < places.size(); ++press) {
                    driver.pressKey(right ? UIKey::Right : UIKey::Left);
                    met.push_back(caretByte());
                }
                if (!forward) std::reverse(met.begin(), met.end());
                EXPECT_EQ(met, places);
                driver.pressKey(right ? UIKey::Right : UIKey::Left);
                const bool last = forward ? p + 1 == paragraphs.size() : p == 0;
                const size_t beyond = last ? (forward ? end : begin) : forward ? paragraphs[p + 1].first : paragraphs[p - 1].second;
                EXPECT_EQ(caretByte(), beyond) << "on past the paragraph";
            }
        }
    }
}

// A letter typed at any place, Latin, Hebrew or a digit, leaves the caret
// at that letter's trailing edge, whichever way it runs there; the arrows
// then step from where the caret shows.
TEST_F(TextViewDirectionTest, ATypedLetterLeavesTheCaretAtItsTrailingEdgeAndTheArrowsStepFromThere) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        show(c.text);
        for (const size_t place : reference().cursorPositions())
            for (const std::string letter : {"x", "\u05D0", "5"})
                for (const bool right : {false, true}) {
                    const std::string where = "typed " + letter + " at byte " + std::to_string(place);
                    show(c.text);
                    placeCaret(place);
                    driver.typeText(letter);
                    ASSERT_EQ(app->text->text(), std::string(c.text).insert(place, letter));
                    const test::ReferenceLayout typed = reference();
                    const test::ReferenceLayout::CharacterEdges edges = typed.characterAt(place);
                    const CGRect expected = caretAt(edges.trailing, edges.line);
                    expectDrawnCaret(expected, where);

                    const size_t caret = place + letter.size();
                    driver.pressKey(right ? UIKey::Right : UIKey::Left);
                    const size_t at = caretByte();
                    const std::string moved = where + (right ? ", then Right" : ", then Left");
                    // Where the caret shows at its strong cursor, the key takes it to
                    // the next place in the line's order; else to the nearest place
                    // past where it shows (places apart show a letter's width
                    // apart, or at one x).
                    const std::vector<size_t> order = placesOnLine(typed, edges.line);
                    std::optional<size_t> next;
                    std::optional<double> nearest;
                    if (typed.lineOf(caret) == edges.line && std::abs(typed.strongCursorX(caret) - edges.trailing) < 0.5) {
                        const auto found = std::find(order.begin(), order.end(), caret);
                        if (right ? found + 1 != order.end() : found != order.begin()) next = right ? found[1] : found[-1];
                    } else {
                        for (const size_t other : order) {
                            const double x = typed.strongCursorX(other);
                            if (right ? x > edges.trailing + 0.5 && (!nearest || x < *nearest)
                                      : x < edges.trailing - 0.5 && (!nearest || x > *nearest))
                                nearest = x;
                        }
                    }
                    if (next) {
                        EXPECT_EQ(at, *next) << moved;
                    } else if (nearest) {
                        EXPECT_EQ(typed.lineOf(at), edges.line) << moved;
                        EXPECT_NEAR(typed.strongCursorX(at), *nearest, 0.01) << moved;
                    } else if (at == caret) {
                        // Nothing lies that way: the key changes nothing.
                        expectDrawnCaret(expected, moved);
                    } else {
                        EXPECT_NE(typed.lineOf(at), edges.line) << moved << ": to another line";
                    }
                }
    }
}

// Up and Down from a caret leaning back on a letter just typed go to the
// place on the next line that its x, where it shows, hits.
TEST_F(TextViewDirectionTest, UpAndDownKeepTheXTheCaretShowsAt) {
    for (const Case& c : cases()) {
        if (c.lines < 2) continue;
        SCOPED_TRACE(c.what);
        show(c.text);
        for (const size_t place : reference().cursorPositions())
            for (const bool up : {true, false}) {
                show(c.text);
                placeCaret(place);
                driver.typeText("x");
                const test::ReferenceLayout typed = reference();
                const test::ReferenceLayout::CharacterEdges edges = typed.characterAt(place);
                const int line = edges.line + (up ? -1 : 1);
                if (line < 0 || line >= int(typed.lines().size())) continue;
                driver.pressKey(up ? UIKey::Up : UIKey::Down);
                size_t expected = typed.hitOnLine(line, edges.trailing).place;
                // Past a wrapped line's end is its last caret.
                if (typed.lineOf(expected) != line) expected = lastCaretOnLine(typed, app->text->text(), line).place;
                EXPECT_EQ(caretByte(), expected) << "typed x at byte " << place << (up ? ", then Up" : ", then Down");
            }
    }
}

// A run of Up or Down presses keeps the x it started at, as the caret
// showed then: through short lines (a paragraph of a word or two) it lands
// on each line where that x does, not at the short line's end. Any other
// key starts a new run from where the caret then shows. In drafts whose
// paragraphs run both ways and are long and short in turn.
TEST_F(TextViewDirectionTest, UpAndDownKeepTheXARunStartedAtThroughShortLines) {
    std::mt19937 random(31);
    for (int draft = 0; draft < 6; ++draft) {
        std::string text;
        for (int p = 0; p < 5; ++p) {
            if (p > 0) text += '\n';
            const bool rightToLeft = (draft + p) % 3 == 1;
            const std::vector<const char*>& words = rightToLeft ? test::kHebrewWords : test::kLatinWords;
            const size_t count = p % 2 == 1 ? std::uniform_int_distribution<size_t>(1, 2)(random)
                                            : std::uniform_int_distribution<size_t>(8, 20)(random);
            text += test::sentence(random, words, count, test::kNumbers);
        }
        SCOPED_TRACE("draft " + std::to_string(draft) + ": " + text);
        show(text);
        const test::ReferenceLayout reference = this->reference();
        const int lines = int(reference.lines().size());
        // Where Pango's hit at x lands on a line, past a wrapped line's end
        // its last caret.
        auto landing = [&](int line, double x) {
            const size_t hit = reference.hitOnLine(line, x).place;
            return reference.lineOf(hit) == line ? hit : lastCaretOnLine(reference, text, line).place;
        };
        const std::vector<size_t> firstLine = placesOnLine(reference, 0);
        for (size_t i = 0; i < firstLine.size(); i += 3) {
            placeCaret(firstLine[i]);
            const double x = reference.strongCursorX(firstLine[i]);
            for (int line = 1; line < lines; ++line) {
                driver.pressKey(UIKey::Down);
                EXPECT_EQ(caretByte(), landing(line, x)) << "Down from byte " << firstLine[i] << " to line " << line;
            }
            for (int line = lines - 2; line >= 0; --line) {
                driver.pressKey(UIKey::Up);
                EXPECT_EQ(caretByte(), landing(line, x)) << "Up from byte " << firstLine[i] << " to line " << line;
            }
        }
        // Right ends the run: Down goes on from where the caret then shows.
        placeCaret(firstLine.back());
        driver.pressKey(UIKey::Down);
        driver.pressKey(UIKey::Right);
        const size_t moved = caretByte();
        driver.pressKey(UIKey::Down);
        EXPECT_EQ(caretByte(), landing(reference.lineOf(moved) + 1, reference.strongCursorX(moved))) << "Down after Right";
    }
}

// Where an edit joins what stood on either side of the caret into one
// character as a reader sees it, the caret stays where the edit left it,
// so that typing goes on there and Backspace goes on taking what comes
// before it (two flags side by side: two presses take the first flag), and
// from there Left and Right step out of that character.
TEST_F(TextViewDirectionTest, AfterAnEditThatJoinsACharacterTheArrowsStepOutOfIt) {
    for (const test::JoiningEdit& e : test::kJoiningEdits) {
        SCOPED_TRACE(e.what);
        for (const int then : {0, 1, 2}) { // Left, Right, Backspace
            if (then == 2 && !e.backspacedAgain) continue;
            show(e.text);
            placeCaret(e.caret);
            if (*e.typed) driver.typeText(e.typed);
            else driver.pressBackspace();
            ASSERT_EQ(caretByte(), e.edited);
            if (then == 2) {
                driver.pressBackspace();
                EXPECT_EQ(app->text->text(), e.backspacedAgain);
                continue;
            }
            driver.pressKey(then == 0 ? UIKey::Left : UIKey::Right);
            EXPECT_EQ(caretByte(), then == 0 ? e.left : e.right) << (then == 0 ? "Left" : "Right");
        }
    }
}

// Home and End go to the start and end of the caret's line in reading
// order: on a right-to-left line Home shows at the right. End on a line
// that wraps inside a word (a web address, Thai) goes past its last letter
// and shows there, on that line.
TEST_F(TextViewDirectionTest, HomeAndEndGoToTheLinesStartAndEnd) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        show(c.text);
        const test::ReferenceLayout reference = this->reference();
        const std::vector<test::ReferenceLine>& lines = reference.lines();
        for (size_t line = 0; line < lines.size(); ++line) {
            const size_t start = lines[line].start;
            const LineEnd last = lastCaretOnLine(reference, c.text, int(line));
            const double startEdge = lines[line].rightToLeft ? lines[line].x + lines[line].width : lines[line].x;
            EXPECT_NEAR(reference.strongCursorX(start), startEdge, 0.01) << "line " << line << " starts at its edge";
            for (const size_t place : placesOnLine(reference, int(line))) {
                const std::string where = "line " + std::to_string(line) + " from byte " + std::to_string(place);
                placeCaret(place);
                driver.pressKey(UIKey::Home);
                EXPECT_EQ(caretByte(), start) << where << ", Home";
                expectDrawnCaret(caretAt(reference.strongCursorX(start), int(line)), where + ", Home");
                placeCaret(place);
                driver.pressKey(UIKey::End);
                EXPECT_EQ(caretByte(), last.place) << where << ", End";
                expectDrawnCaret(caretAt(last.x, int(line)), where + ", End");
            }
        }
    }
}
