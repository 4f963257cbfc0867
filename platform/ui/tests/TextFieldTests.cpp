// The one-line field as it edits text in every direction: the arrow keys
// walk a line's caret places in the order they show and stop at its ends,
// a caret after a typed letter stands right after it, control characters
// and broken bytes hide nothing, a line longer than the field scrolls so
// that the caret shows beside the letters of its place, a tap puts the
// caret where it lands, a megabyte costs a key no more than what shows, and
// a right-to-left line keeps the inset a left-to-right one keeps. A long
// pasted line, laid out a window at a time, walks, shows and edits as the
// whole line: both walks meet every place in the whole line's order, and
// what the field draws is the whole line's pixels and caret.
//
// Where a caret may stand and where it shows is read from a layout made
// here by Pango alone from the text and the font (or, for a megabyte, from
// the levels FriBidi resolves for the whole text), never through the
// field's code; where the field puts its line and its caret is read from
// what it draws.
#include "platform/foundation/tests/support/Sanitizers.h"
#include "platform/foundation/tests/support/TestNames.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/LayoutCache.h" // bytesLaidOut
#include "platform/graphics/detail/PreparedText.h" // firstStrongLetter
#include "platform/ui/detail/LayoutCarets.h"       // strongAtTrailingEdge
#include "platform/graphics/tests/support/ReferenceLayout.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/LineLevels.h" // bytesResolved
#include "platform/ui/detail/Utf8.h"       // CharacterReadCount
#include "platform/ui/tests/support/DrawnField.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"
#include "platform/ui/tests/support/JoiningEdits.h"
#include "platform/ui/tests/support/LongLines.h"
#include "platform/ui/tests/support/MixedDirectionLines.h"
#include "platform/ui/tests/support/OrdinaryWords.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace zd;

namespace {

constexpr CGFloat kFontSize = 17;

// One line as Pango lays it out alone, with no width, its direction found
// from its first letter that has one, a line break in it shown as a glyph,
// in the field's font. Places are byte indexes; the field counts its caret
// in characters.
class Reference {
public:
    explicit Reference(const std::string& text)
        : text_(text), layout_(text, *UIFont::systemFontOfSize(kFontSize), {.singleParagraph = true}) {}

    // Every byte index where Pango lets a cursor stand.
    std::vector<int> places() const {
        const std::vector<size_t> found = layout_.cursorPositions();
        return {found.begin(), found.end()};
    }
    // The characters before a byte index, as the field counts its caret.
    size_t characters(int index) const { return size_t(g_utf8_strlen(text_.data(), index)); }
    int index(size_t characters) const { return int(g_utf8_offset_to_pointer(text_.data(), long(characters)) - text_.data()); }
    double width() const { return layout_.lines().front().width; }
    bool rightToLeft() const { return layout_.lines().front().rightToLeft; }
    // Pango's strong cursor at a place.
    double strongX(int index) const { return layout_.strongCursorX(size_t(index)); }
    // The trailing edge of the character before a place, whichever way it runs.
    double trailingEdgeBefore(int index) const {
        return layout_.characterAt(size_t(g_utf8_prev_char(text_.data() + index) - text_.data())).trailing;
    }
    // The place nearest to x, and whether x lies on the trailing half of
    // the character before it.
    std::pair<int, bool> placeAt(double x) const {
        const test::ReferenceLayout::Hit hit = layout_.hitOnLine(0, x);
        return {int(hit.place), hit.trailingHalf};
    }

private:
    std::string text_;
    test::ReferenceLayout layout_;
};

using Drawn = test::DrawnField;
Drawn drawn(UITextField& field) { return test::drawnField(field); }

std::string bullets(size_t count) {
    std::string shown;
    for (; count > 0; --count) shown += "\u2022";
    return shown;
}

// What the field shows of its text: bullets when secure.
std::string shownText(const UITextField& field) {
    return field.isSecureTextEntry() ? bullets(size_t(g_utf8_strlen(field.text().data(), gssize(field.text().size()))))
                                     : field.text();
}

struct TextFieldTest : ::testing::Test {
    TextFieldTest() { driver.start(app); }
    Ref<UITextField> addField(CGFloat width, UITextBorderStyle style = UITextBorderStyleRoundedRect) {
        auto field = make<UITextField>(CGRectMake(10, 40, width, 31));
        field->setBorderStyle(style);
        field->setFont(UIFont::systemFontOfSize(kFontSize));
        app->window->addSubview(field);
        return field;
    }
    // The field editing `text`, the caret at its end.
    void edit(UITextField& field, const std::string& text) {
        field.setText(text);
        field.becomeFirstResponder();
        driver.runUntilIdle();
    }
    void tap(UITextField& field, CGFloat x) {
        driver.tapAt(field.convertPointToView(CGPointMake(x, field.bounds().size.height / 2), nullptr));
    }

    // The caret shows inside the field, within its text area but for the
    // room of its bar, at the place's x in the reference, from where the
    // line is drawn: beside the letters of its place.
    static void expectCaretAt(UITextField& field, const Reference& reference, int index, bool leansBack) {
        const Drawn shown = drawn(field);
        const CGRect area = field.editingRectForBounds(field.bounds());
        ASSERT_FALSE(CGRectIsNull(shown.caret)) << "no caret";
        EXPECT_GE(shown.caret.origin.x, area.origin.x) << "the caret lies left of the text";
        EXPECT_LE(CGRectGetMaxX(shown.caret), std::min(CGRectGetMaxX(area) + 3, field.bounds().size.width))
            << "the caret lies right of the text";
        EXPECT_EQ(field.caretPosition(), reference.characters(index));
        if (CGRectIsNull(shown.line)) return;
        const double x = leansBack ? reference.trailingEdgeBefore(index) : reference.strongX(index);
        EXPECT_NEAR(shown.caretX(), shown.line.origin.x + x, 1) << "the caret at " << index << " stands apart from its letters";
    }

    // From where Left leaves the caret, Right meets every place of the line
    // once, each caret at or right of the one before and where the
    // reference has it, and stops at the right end; Left then goes back
    // the same way to the left end.
    void expectArrowsWalkTheLine(UITextField& field) {
        const Reference reference(shownText(field));
        const std::vector<int> places = reference.places();
        const size_t most = places.size() + 2;
        size_t pressed = 0;
        for (size_t before = SIZE_MAX; pressed < most && field.caretPosition() != before; ++pressed) {
            before = field.caretPosition();
            driver.pressKey(UIKey::Left);
        }
        ASSERT_LT(pressed, most) << "Left never stops";
        for (const bool right : {true, false}) {
            SCOPED_TRACE(right ? "Right" : "Left");
            std::vector<int> visited{reference.index(field.caretPosition())};
            expectCaretAt(field, reference, visited.back(), /*leansBack=*/false);
            bool stopped = false;
            for (size_t step = 0; step < most && !stopped; ++step) {
                driver.pressKey(right ? UIKey::Right : UIKey::Left);
                const int at = reference.index(field.caretPosition());
                stopped = at == visited.back();
                if (stopped) break;
                const double from = reference.strongX(visited.back()), to = reference.strongX(at);
                EXPECT_TRUE(right ? to >= from - 0.01 : to <= from + 0.01)
                    << "from " << visited.back() << " (x " << from << ") to " << at << " (x " << to << ")";
                expectCaretAt(field, reference, at, /*leansBack=*/false);
                visited.push_back(at);
            }
            EXPECT_TRUE(stopped) << "the caret never stops";
            for (const int place : places) {
                const double x = reference.strongX(place), end = reference.strongX(visited.back());
                EXPECT_TRUE(right ? x <= end + 0.01 : x >= end - 0.01) << "place " << place << " lies past the end";
            }
            std::vector<int> sorted = visited;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "a place met twice";
            for (const int place : places)
                EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), place)) << "place " << place << " never met";
        }
    }

    UITestDriver driver;
    Ref<test::EmptyWindowApp> app = make<test::EmptyWindowApp>();
};

// The characters of a text, one string each.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> found;
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at))
        found.emplace_back(at, size_t(g_utf8_next_char(at) - at));
    return found;
}

} // namespace

// In a field the line fits and in one it overflows.
TEST_F(TextFieldTest, TheArrowsWalkEveryPlaceOfALineInTheOrderItShowsAndStopAtItsEnds) {
    for (const CGFloat width : {300.0, 120.0}) {
        Ref<UITextField> field = addField(width);
        for (const test::MixedLine& line : test::kMixedDirectionLines) {
            SCOPED_TRACE(std::string(line.what) + " in a field " + std::to_string(int(width)) + " wide");
            edit(*field, line.text);
            expectArrowsWalkTheLine(*field);
        }
        field->removeFromSuperview();
    }
}

// A line break pasted into the field stays on its one line, and the arrows
// meet every place of the text, none inside a CR LF; also where Pango's
// caret stands apart from the edge the runs give its place: inside a Thai
// cluster, and at the start of a right-to-left line before a bidi control.
TEST_F(TextFieldTest, TheArrowsWalkEveryPlaceOfATextWithLineBreaksOrSharedGlyphs) {
    Ref<UITextField> field = addField(200);
    const test::MixedLine texts[] = {
        {"an LF between words", "ab\ncd"},
        {"two LFs alone", "\n\n"},
        {"two CRs", "x\r\ry"},
        {"a CR LF between Hebrew letters", "\u05D0\r\n\u05D1"},
        {"a line separator and a next line", "one\u2028two\u0085three"},
        {"a paragraph separator before a space", "\u2029 "},
        {"an Arabic letter mark before a paragraph separator", "\u061C\u2029e\u0301"},
        {"Thai with a tone mark over SARA AM", "\u0E19\u0E49\u0E33"},
    };
    for (const test::MixedLine& text : texts) {
        SCOPED_TRACE(text.what);
        edit(*field, text.text);
        expectArrowsWalkTheLine(*field);
    }
}

// Ordinary words of every script the fonts cover, alone and beside Latin
// and digits, in a field they fit and one they overflow: the caret steps
// by the order its line's places show in, also where Pango shows a place
// apart from the edges its runs give it (a tone mark over SARA AM).
TEST_F(TextFieldTest, TheArrowsWalkOrdinaryWordsOfEveryScript) {
    for (const CGFloat width : {300.0, 60.0}) {
        Ref<UITextField> field = addField(width);
        for (const test::ScriptWords& script : test::ordinaryWordsOfEveryScript())
            for (const std::string word : script.words)
                for (const std::string& text : {word, "Zendrel " + word + " 42", "2024 " + word + " abc"}) {
                    SCOPED_TRACE(std::string(script.script) + ": " + text + " in a field " + std::to_string(int(width)) + " wide");
                    edit(*field, text);
                    expectArrowsWalkTheLine(*field);
                }
        field->removeFromSuperview();
    }
}

// A caret set inside a letter under its marks steps out to the letter's
// edge the arrow points to, in a line either way, and walks on from there.
TEST_F(TextFieldTest, ACaretInsideALetterUnderMarksStepsOutToItsEdge) {
    Ref<UITextField> field = addField(200);
    const test::MixedLine texts[] = {
        {"Latin under accents", "ab e\u0301\u0308\u0323\u0301 cd"},
        {"Hebrew under marks", "\u05D0\u05D1 \u05E9\u0308\u0323\u0308\u0323 \u05D2"},
    };
    for (const test::MixedLine& text : texts) {
        SCOPED_TRACE(text.what);
        const Reference reference(text.text);
        const std::vector<int> places = reference.places();
        for (const bool right : {true, false}) {
            edit(*field, text.text);
            // Inside the letter with the marks, past its first mark.
            const int inside = int(std::string(text.text).find(' ')) + 3;
            ASSERT_FALSE(std::binary_search(places.begin(), places.end(), inside));
            field->setCaretPosition(reference.characters(inside));
            driver.pressKey(right ? UIKey::Right : UIKey::Left);
            const int at = reference.index(field->caretPosition());
            const auto next = std::upper_bound(places.begin(), places.end(), inside);
            EXPECT_TRUE(at == *next || at == *(next - 1)) << "at " << at;
            const double x = reference.strongX(at), other = reference.strongX(at == *next ? *(next - 1) : *next);
            EXPECT_TRUE(right ? x >= other : x <= other) << "at " << at << " (x " << x << "), the other edge at x " << other;
            expectArrowsWalkTheLine(*field);
        }
    }
}

// Where an edit joins what stood on either side of the caret into one
// character, the caret stays where the edit left it, and Left and Right
// step out of that character, as in the text view.
TEST_F(TextFieldTest, AfterAnEditThatJoinsACharacterTheArrowsStepOutOfIt) {
    Ref<UITextField> field = addField(200);
    for (const test::JoiningEdit& e : test::kJoiningEdits) {
        SCOPED_TRACE(e.what);
        for (const int then : {0, 1, 2}) { // Left, Right, Backspace
            if (then == 2 && !e.backspacedAgain) continue;
            edit(*field, e.text);
            field->setCaretPosition(Reference(e.text).characters(int(e.caret)));
            if (*e.typed) driver.typeText(e.typed);
            else driver.pressBackspace();
            const Reference reference(field->text());
            ASSERT_EQ(reference.index(field->caretPosition()), int(e.edited));
            if (then == 2) {
                driver.pressBackspace();
                EXPECT_EQ(field->text(), e.backspacedAgain);
                continue;
            }
            driver.pressKey(then == 0 ? UIKey::Left : UIKey::Right);
            EXPECT_EQ(reference.index(field->caretPosition()), int(then == 0 ? e.left : e.right))
                << (then == 0 ? "Left" : "Right");
        }
    }
}

// A letter typed shows the caret right after it, whichever way it runs
// and the line runs (Latin typed into Arabic: at the Latin's right, in the
// middle of the line), in a field it fits and one it overflows; Left goes
// on from there to the left on screen.
TEST_F(TextFieldTest, ACaretAfterATypedLetterStandsRightAfterIt) {
    struct Case {
        const char* what;
        const char* before;
        const char* typed;
    };
    const Case cases[] = {
        {"Latin after Arabic", "\u0645\u0631\u062D\u0628\u0627 ", "abc"},
        {"Latin and digits after Hebrew", "\u05E9\u05DC\u05D5\u05DD ", "abc 12"},
        {"Hebrew after Latin", "hello ", "\u05E9\u05DC\u05D5\u05DD"},
        {"digits after Hebrew", "\u05E9\u05DC\u05D5\u05DD ", "2024"},
        {"Arabic", "", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0645\u0631\u0629 \u0623\u062E\u0631\u0649"},
        {"Hebrew", "", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D6\u05D5 \u05D4\u05D5\u05D3\u05E2\u05D4 \u05D0\u05E8\u05D5\u05DB\u05D4"},
        {"Latin", "", "hello world, a line longer than a narrow field"},
    };
    for (const CGFloat width : {300.0, 140.0}) {
        Ref<UITextField> field = addField(width);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in a field " + std::to_string(int(width)) + " wide");
            edit(*field, c.before);
            for (const std::string& letter : characters(c.typed)) {
                driver.typeText(letter);
                const Reference reference(field->text());
                expectCaretAt(*field, reference, int(field->text().size()), /*leansBack=*/true);
            }
            // Left goes left on screen, unless the caret stands at the line's left end.
            const Reference reference(field->text());
            const double shownX = reference.trailingEdgeBefore(int(field->text().size()));
            const std::vector<int> places = reference.places();
            const bool atLeftEnd = std::none_of(places.begin(), places.end(),
                                                [&](int place) { return reference.strongX(place) < shownX - 0.01; });
            const double before = drawn(*field).caretX();
            driver.pressKey(UIKey::Left);
            if (atLeftEnd) EXPECT_EQ(drawn(*field).caretX(), before) << "Left past the left end";
            else EXPECT_LT(drawn(*field).caretX(), before) << "Left goes left on screen";
        }
        field->removeFromSuperview();
    }
}

// Control characters and broken bytes, set or typed, leave the letters
// after them in the field and drawn; they take one place each on a
// left-to-right line whose carets rise from its start to its end.
TEST_F(TextFieldTest, ControlCharactersAndBrokenBytesHideNothing) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"NUL", std::string("abc\0def ghijkl", 14)},
        {"U+0001", "abc\x01" "def ghijkl"},
        {"U+001F", "abc\x1F" "def ghijkl"},
        {"U+007F", "abc\x7F" "def ghijkl"},
        {"broken bytes", "abc\xFF\xFE" "def ghijkl"},
        {"a letter cut short", "abc\xD7" "def ghijkl"},
        {"a lone continuation byte", "abc\x80" "def ghijkl"},
    };
    Ref<UITextField> field = addField(300);
    for (const Case& c : cases)
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (typed ? ", typed" : ", set"));
            edit(*field, "");
            if (typed) driver.typeText(c.text);
            else field->setText(c.text);
            driver.runUntilIdle();
            const std::string& text = field->text();
            EXPECT_TRUE(g_utf8_validate(text.data(), gssize(text.size()), nullptr)) << "the field holds broken text";
            EXPECT_EQ(text.substr(0, 3), "abc");
            ASSERT_GE(text.size(), 10u);
            EXPECT_EQ(text.substr(text.size() - 10), "def ghijkl");
            EXPECT_NE(drawn(*field).text.find("def ghijkl"), std::string::npos) << "the letters after it are not drawn";

            const Reference reference(text);
            const size_t count = reference.characters(int(text.size()));
            driver.pressKey(UIKey::Home);
            for (size_t place = 0; place <= count; ++place) {
                EXPECT_EQ(field->caretPosition(), place);
                expectCaretAt(*field, reference, reference.index(place), /*leansBack=*/false);
                const double before = drawn(*field).caretX();
                driver.pressKey(UIKey::Right);
                EXPECT_GE(drawn(*field).caretX(), before) << "Right at " << place;
            }
            EXPECT_EQ(field->caretPosition(), count) << "Right stops at the end";
            for (size_t place = count; place > 0; --place) driver.pressKey(UIKey::Left);
            EXPECT_EQ(field->caretPosition(), 0u) << "Left passes them back to the start";
        }
}

// A line longer than its field, in either direction and secure or not,
// keeps its caret in the field beside the letters of its place: at either
// end, at every place the arrows reach and wherever a tap lands; the line
// is drawn whole and cut at the field's sides, with no "…".
TEST_F(TextFieldTest, ALineLongerThanItsFieldScrollsToShowItsCaretBesideItsLetters) {
    const test::MixedLine lines[] = {
        {"Hebrew", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D6\u05D5 \u05D4\u05D5\u05D3\u05E2\u05D4 "
                   "\u05D0\u05E8\u05D5\u05DB\u05D4 \u05DE\u05D0\u05D5\u05D3"},
        {"Arabic", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0647\u0630\u0647 "
                   "\u0631\u0633\u0627\u0644\u0629 \u0637\u0648\u064A\u0644\u0629"},
        {"Hebrew with Latin and digits", "\u05E9\u05DC\u05D5\u05DD abc 123 \u05E2\u05D5\u05DC\u05DD Zendrel 2.0 \u05E1\u05D5\u05E3"},
        {"Latin with Hebrew words", "hello \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD world foo bar"},
        {"Latin", "hello world foo bar baz"},
    };
    Ref<UITextField> field = addField(140);
    const CGRect area = field->editingRectForBounds(field->bounds());
    for (const bool secure : {false, true}) {
        field->setSecureTextEntry(secure);
        for (const test::MixedLine& line : lines) {
            SCOPED_TRACE(std::string(line.what) + (secure ? ", secure" : ""));
            edit(*field, line.text);
            const std::string shown = shownText(*field);
            const Reference reference(shown);
            ASSERT_GT(reference.width(), area.size.width) << "the line fits";
            const int end = int(shown.size());
            EXPECT_EQ(drawn(*field).text, shown) << "the line is drawn whole";
            expectCaretAt(*field, reference, end, /*leansBack=*/false);
            driver.pressKey(UIKey::Home);
            expectCaretAt(*field, reference, 0, /*leansBack=*/false);
            driver.pressKey(UIKey::End);
            expectCaretAt(*field, reference, end, /*leansBack=*/false);

            expectArrowsWalkTheLine(*field);

            for (CGFloat x = area.origin.x + 1; x < CGRectGetMaxX(area); x += 7) {
                const double lineLeft = drawn(*field).line.origin.x;
                tap(*field, x);
                const auto [index, leansBack] = reference.placeAt(x - lineLeft);
                SCOPED_TRACE("a tap at " + std::to_string(x));
                expectCaretAt(*field, reference, index, leansBack);
            }
        }
    }
    field->setSecureTextEntry(false);
    edit(*field, lines[0].text);
    driver.pressKey(UIKey::Home);
    ASSERT_TRUE(driver.savePNG(test::picturePath("text-field-hebrew-overflowing.png")));
}

// A megabyte in the field (pasted into a search field): a key, a tap or a
// drawing lays out no more than a window around the caret, cut where
// characters end, and the caret walks on across the window's edge.
TEST_F(TextFieldTest, AMegabyteCostsAKeyNoMoreThanAWindowAroundItsCaret) {
    struct Case {
        const char* what;
        const char* unit;
        size_t characters; // in a place: a letter with its mark is one
        bool rightToLeft;
        size_t places; // that take some 1600 bytes: past a window's edge twice
    };
    const Case cases[] = {
        {"Latin words", "word ", 1, false, 1600},
        {"Hebrew words", "\u05E9\u05DC\u05D5\u05DD ", 1, true, 890},
        {"letters under a mark", "e\u0301", 2, false, 534},
    };
    constexpr size_t kMostLaidOut = 8 * 1024;
    Ref<UITextField> field = addField(300);
    const CGRect area = field->editingRectForBounds(field->bounds());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        while (text.size() < (1u << 20)) text += c.unit;
        const size_t count = size_t(g_utf8_strlen(text.data(), gssize(text.size())));
        edit(*field, "");
        auto costs = [&](const char* what, const std::function<void()>& action) {
            const size_t before = detail::bytesLaidOut();
            action();
            driver.runUntilIdle();
            const Drawn shown = drawn(*field);
            EXPECT_LE(detail::bytesLaidOut() - before, kMostLaidOut) << what;
            EXPECT_GE(shown.caret.origin.x, area.origin.x) << what;
            EXPECT_LE(CGRectGetMaxX(shown.caret), CGRectGetMaxX(area)) << what;
            // Cut where characters end: no letter parted from its mark.
            EXPECT_TRUE(g_utf8_validate(shown.text.data(), gssize(shown.text.size()), nullptr)) << what;
            if (c.characters == 2) {
                EXPECT_NE(shown.text.substr(0, 2), "\u0301") << what;
                EXPECT_NE(shown.text.back(), 'e') << what;
            }
        };
        costs("a paste", [&] { field->insertText(text); });
        EXPECT_EQ(field->text(), text);
        EXPECT_EQ(field->caretPosition(), count);
        costs("Home", [&] { driver.pressKey(UIKey::Home); });
        EXPECT_EQ(field->caretPosition(), 0u);
        costs("a letter typed", [&] { driver.typeText("x"); });
        EXPECT_EQ(field->text().substr(0, 1), "x");
        costs("Backspace", [&] { driver.pressBackspace(); });
        EXPECT_EQ(field->text(), text);
        costs("End", [&] { driver.pressKey(UIKey::End); });
        costs("a tap", [&] { tap(*field, CGRectGetMidX(area)); });
        costs("Left", [&] { driver.pressKey(UIKey::Left); });
        costs("a caret set in the middle", [&] { field->setCaretPosition(count / 2); });

        // On in reading order, a place a key, past where windows around the
        // caret end, the caret moving the key's way or held at the field's
        // side (from near the start, where the caret's place is quickly
        // counted).
        field->setCaretPosition(10000 * c.characters);
        driver.runUntilIdle();
        const size_t start = field->caretPosition();
        double x = drawn(*field).caretX();
        for (size_t step = 1; step <= c.places; ++step) {
            driver.pressKey(c.rightToLeft ? UIKey::Left : UIKey::Right);
            ASSERT_EQ(field->caretPosition(), start + step * c.characters) << "step " << step;
            const double now = drawn(*field).caretX();
            ASSERT_GE(now, area.origin.x) << "step " << step;
            ASSERT_LE(now + 3, CGRectGetMaxX(area)) << "step " << step;
            ASSERT_TRUE(c.rightToLeft ? now <= x + 1 : now >= x - 1) << "step " << step << " went back";
            x = now;
        }
    }
}

// Whatever its border, a field's line stands as far in from the border it
// starts from in either direction, editing or not: a right-to-left line
// keeps from the right border the inset a left-to-right one keeps from
// the left.
TEST_F(TextFieldTest, ALineKeepsTheSameInsetFromTheBorderItStartsFrom) {
    for (const UITextBorderStyle style :
         {UITextBorderStyleNone, UITextBorderStyleLine, UITextBorderStyleBezel, UITextBorderStyleRoundedRect}) {
        Ref<UITextField> field = addField(300, style);
        field->setText("Hello");
        driver.runUntilIdle();
        const CGFloat latin = drawn(*field).line.origin.x;
        for (const char* text : {"Hello", "\u05E9\u05DC\u05D5\u05DD", "\u0645\u0631\u062D\u0628\u0627"})
            for (const bool editing : {false, true}) {
                SCOPED_TRACE(std::string(text) + " in border style " + std::to_string(int(style)) + (editing ? ", editing" : ""));
                if (editing) edit(*field, text);
                else {
                    field->resignFirstResponder();
                    field->setText(text);
                    driver.runUntilIdle();
                }
                const Drawn shown = drawn(*field);
                const bool rightToLeft = Reference(text).rightToLeft();
                EXPECT_NEAR(rightToLeft ? field->bounds().size.width - CGRectGetMaxX(shown.line) : shown.line.origin.x, latin, 0.5);
            }
        field->removeFromSuperview();
    }
}

// --- Long lines ----------------------------------------------------------------------

namespace {

using test::LongLine;
using test::longLines;

size_t characterStart(const std::string& text, size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return std::min(at, text.size());
}

// Bytes of a text from its characters, counted on from the place asked
// before (a walk asks places near each other).
class Counter {
public:
    explicit Counter(const std::string& text) : text_(text) {}
    size_t byteOf(size_t characters) {
        while (characters_ < characters && byte_ < text_.size()) {
            byte_ = size_t(g_utf8_next_char(text_.data() + byte_) - text_.data());
            ++characters_;
        }
        while (characters_ > characters) {
            byte_ = size_t(g_utf8_prev_char(text_.data() + byte_) - text_.data());
            --characters_;
        }
        return byte_;
    }

private:
    const std::string& text_;
    size_t characters_ = 0, byte_ = 0;
};

// Pango's one layout of a whole line, and each character's edges on it.
struct WholeLine {
    WholeLine(const std::string& shown, const UIFont& font)
        : text(shown), reference(shown, font, {.singleParagraph = true}), characters(reference.charactersOfLine()) {}
    std::string text;
    test::ReferenceLayout reference;
    std::vector<test::ReferenceLayout::CharacterEdges> characters;
};

// The field's line and caret, against Pango's one layout of the whole
// line: the pieces of the line the field draws stand side by side as the
// whole line has their texts; drawn in the field's text area where those
// pieces say, the whole line shows the same pixels as the field (but for
// the caret's own); and the caret at `place` (leaning back or not) stands
// where the whole line has it, by the same offset.
void expectShowsTheWholeLine(UITextField& field, const WholeLine& line, size_t place, bool leansBack) {
    const std::string& text = line.text;
    const Drawn shown = drawn(field);
    ASSERT_FALSE(shown.pieces.empty()) << "nothing drawn";
    auto leftOf = [&](size_t at, size_t length) {
        double left = 1e12;
        for (const char* c = text.data() + at; c < text.data() + at + length; c = g_utf8_next_char(c)) {
            const test::ReferenceLayout::CharacterEdges& edges = line.characters[size_t(c - text.data())];
            left = std::min({left, edges.leading, edges.trailing});
        }
        return left;
    };
    // The longest piece's text is found once in the text; each other
    // piece, at one of the places its text stands, by the same offset,
    // within a point: a window cut between two words parts the space there
    // from the letter it kerns with in the whole line, and all it shows
    // stands a fraction of a point over.
    const auto longest = std::max_element(shown.pieces.begin(), shown.pieces.end(),
                                          [](const auto& a, const auto& b) { return a.text.size() < b.text.size(); });
    const size_t found = text.find(longest->text);
    ASSERT_NE(found, std::string::npos) << "a piece drawn holds text the field does not";
    ASSERT_EQ(text.find(longest->text, found + 1), std::string::npos) << "a piece too short to find";
    const double estimate = longest->box.origin.x - leftOf(found, longest->text.size());
    for (const Drawn::Piece& piece : shown.pieces) {
        if (piece.text.empty()) continue;
        bool placed = false;
        for (size_t at = text.find(piece.text); at != std::string::npos && !placed; at = text.find(piece.text, at + 1))
            placed = std::abs(piece.box.origin.x - estimate - leftOf(at, piece.text.size())) < 1;
        EXPECT_TRUE(placed) << "a piece drawn apart from its neighbours: \"" << piece.text.substr(0, 40) << "\"";
    }

    // The pixels, at the offset within that point that shows them best.
    const CGRect bounds = field.bounds(), area = field.editingRectForBounds(bounds);
    const CGFloat lineHeight = field.font()->lineHeight();
    const CGFloat lineY = std::floor(CGRectGetMidY(area) - lineHeight / 2);
    auto picture = [&](const std::function<void(CGContext&)>& draw) {
        Ref<CGContext> context = CGContext::createImageContext(bounds.size, true, 1);
        context->setFillColorWithColor(CGColor::gray(1));
        context->fillRect(bounds);
        UIGraphicsPushContext(context);
        draw(*context);
        UIGraphicsPopContext();
        return context;
    };
    const Ref<CGContext> own = picture([&](CGContext&) { field.drawRect(bounds); });
    const long caret = long(shown.caretX());
    auto differing = [&](double offset) {
        const Ref<CGContext> whole = picture([&](CGContext& context) {
            context.setFillColorWithColor(CGColor::gray(0));
            line.reference.draw(context, CGPointMake(offset, lineY), lineHeight,
                                CGRectMake(area.origin.x, 0, area.size.width, bounds.size.height));
        });
        size_t count = 0;
        for (size_t y = size_t(std::max(1.0, double(lineY) - 4)); y < size_t(std::min(bounds.size.height - 1, lineY + lineHeight + 4)); ++y)
            for (size_t x = size_t(std::ceil(area.origin.x)); x < size_t(CGRectGetMaxX(area)); ++x) {
                if (long(x) >= caret - 1 && long(x) <= caret + 4) continue;
                // A glyph may stand a pixel apart where its place rounds
                // the other way.
                const RGBA8 a = own->pixelAt(x, y);
                auto near = [&](size_t at) {
                    const RGBA8 b = whole->pixelAt(at, y);
                    return std::abs(int(a.r) - int(b.r)) <= 48 && std::abs(int(a.g) - int(b.g)) <= 48 &&
                           std::abs(int(a.b) - int(b.b)) <= 48;
                };
                count += !near(x) && !near(x - 1) && !near(x + 1);
            }
        return count;
    };
    double offset = estimate;
    size_t fewest = differing(estimate);
    for (double shift = -1; shift <= 1 && fewest > 0; shift += 0.25)
        if (const size_t count = differing(estimate + shift); count < fewest) {
            fewest = count;
            offset = estimate + shift;
        }
    EXPECT_LE(fewest, 4u) << "the field shows other pixels than the whole line";
    const double expected =
        offset + (leansBack && place > 0
                      ? line.characters[size_t(g_utf8_prev_char(text.data() + place) - text.data())].trailing
                      : line.reference.strongCursorXs({place}).front());
    EXPECT_NEAR(shown.caretX(), std::floor(expected), 1) << "the caret at " << place << " stands apart from its letters";
}

struct LongLineCase {
    size_t line;  // of longLines()
    size_t bytes;
};

// Each line of `sizes` bytes, and those of `lines` of `more` bytes.
std::vector<LongLineCase> longLineCases(std::initializer_list<size_t> sizes, std::initializer_list<size_t> lines = {},
                                        size_t more = 0) {
    std::vector<LongLineCase> cases;
    for (const size_t bytes : sizes)
        for (size_t line = 0; line < longLines().size(); ++line) cases.push_back({line, bytes});
    for (const size_t line : lines) cases.push_back({line, more});
    return cases;
}

std::string longLineName(const ::testing::TestParamInfo<LongLineCase>& info) {
    const size_t bytes = info.param.bytes;
    const std::string size = bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KB" : std::to_string(bytes) + " bytes";
    return test::testNameFromWords(size + " " + longLines()[info.param.line].what);
}

struct LongFieldLineTest : TextFieldTest, ::testing::WithParamInterface<LongLineCase> {
    const LongLine& line() const { return longLines()[GetParam().line]; }
};
struct LongFieldLineWalkTest : LongFieldLineTest {};
struct LongFieldLineEditTest : LongFieldLineTest {};

void PrintTo(const LongLineCase& c, std::ostream* out) { *out << c.bytes << " bytes of " << longLines()[c.line].what; }

// The order in which the whole line shows the places of a text too long
// for Pango to lay out here: by the levels FriBidi resolves for the whole
// paragraph (as Pango would), ordered on the line by rule L2, each place
// at the edge of the character where Pango sets its strong cursor
// (LayoutCarets.h), places at one edge in reading order. Every character's
// start is a place: the texts hold no letter with marks.
struct LineOrder {
    explicit LineOrder(const std::string& text) {
        PangoDirection direction = detail::firstStrongLetter(text).direction == PANGO_DIRECTION_RTL
                                       ? PANGO_DIRECTION_RTL
                                       : PANGO_DIRECTION_LTR;
        rightToLeft = direction == PANGO_DIRECTION_RTL;
        const std::unique_ptr<guint8, decltype(&g_free)> resolved(
            pango_log2vis_get_embedding_levels(text.data(), int(text.size()), &direction), g_free);
        std::vector<size_t> starts;
        for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at))
            starts.push_back(size_t(at - text.data()));
        const std::vector<int> levels(resolved.get(), resolved.get() + starts.size());
        // Rule L2: from the highest level down to the lowest odd one,
        // every stretch at that level or above turned about.
        std::vector<size_t> shown(starts.size());
        for (size_t i = 0; i < shown.size(); ++i) shown[i] = i;
        const int highest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
        const int lowest = levels.empty() ? 0 : *std::min_element(levels.begin(), levels.end());
        for (int level = highest; level >= std::max(lowest, 1) - (std::max(lowest, 1) % 2 == 0 ? 1 : 0) && level >= 1; --level)
            for (size_t i = 0; i < shown.size();) {
                if (levels[shown[i]] < level) {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < shown.size() && levels[shown[j]] >= level) ++j;
                std::reverse(shown.begin() + ptrdiff_t(i), shown.begin() + ptrdiff_t(j));
                i = j;
            }
        std::vector<size_t> column(shown.size()); // of each character, from the left
        for (size_t v = 0; v < shown.size(); ++v) column[shown[v]] = v;
        const int lineLevel = rightToLeft ? 1 : 0;
        // Each place's edge: 2 * the characters left of it, and one more
        // for a place at a character's right edge than at the next one's
        // left edge.
        std::vector<std::pair<size_t, size_t>> edges;
        for (size_t c = 0; c <= starts.size(); ++c) {
            const int before = c > 0 ? levels[c - 1] : lineLevel, after = c < starts.size() ? levels[c] : lineLevel;
            size_t edge;
            if (detail::strongAtTrailingEdge(before, after, rightToLeft)) {
                // The trailing edge of the one before, or the line's start.
                edge = c == 0 ? (rightToLeft ? 2 * starts.size() : 0)
                              : (levels[c - 1] % 2 ? 2 * column[c - 1] : 2 * column[c - 1] + 2);
            } else {
                edge = c == starts.size() ? (rightToLeft ? 0 : 2 * starts.size())
                                          : (levels[c] % 2 ? 2 * column[c] + 2 : 2 * column[c]);
            }
            edges.emplace_back(edge, c);
        }
        std::sort(edges.begin(), edges.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return rightToLeft ? a.second > b.second : a.second < b.second;
        });
        for (const auto& [edge, c] : edges) places.push_back(c < starts.size() ? starts[c] : text.size());
        indexOf.assign(text.size() + 1, SIZE_MAX);
        for (size_t i = 0; i < places.size(); ++i) indexOf[places[i]] = i;
    }
    bool rightToLeft = false;
    std::vector<size_t> places;  // left to right
    std::vector<size_t> indexOf; // of the place at each byte in places
};

} // namespace

// From the line's start (Home), the key that leads away from it meets every
// place of the line once, in the order the whole line shows them, and stops
// at its far end; the other key goes back the same way to the start. On
// the way, and at both ends, the field shows what the whole line shows
// there, its caret where the whole line has it. Texts just under the size
// laid out whole, and over it.
TEST_P(LongFieldLineWalkTest, BothWalksMeetEveryPlaceInTheOrderTheWholeLineShowsThem) {
    if (test::kUnderAddressSanitizer && GetParam().bytes > (16 << 10))
        GTEST_SKIP() << "sixty thousand keys take minutes under the sanitizers; the walks of 5 KB go through windows too";
    const std::string text = line().text(GetParam().bytes);
    Ref<UITextField> field = addField(300);
    edit(*field, text);
    const WholeLine whole(text, *field->font());
    const test::ReferenceLayout& reference = whole.reference;
    const bool rightToLeft = reference.lines().front().rightToLeft;
    const std::vector<size_t> places = reference.cursorPositions();
    const std::vector<double> xs = reference.strongCursorXs(places);
    // (Pango's own, where it reckons them in a test's time.)
    for (size_t i = 0; i < places.size(); i += places.size() > 5000 ? 97 : 1)
        ASSERT_NEAR(xs[i], reference.strongCursorX(places[i]), 0.01) << "at " << places[i];
    auto xOf = [&](size_t place) { return xs[size_t(std::lower_bound(places.begin(), places.end(), place) - places.begin())]; };
    Counter count(text);
    expectShowsTheWholeLine(*field, whole, text.size(), /*leansBack=*/false);
    driver.pressKey(UIKey::Home);
    ASSERT_EQ(field->caretPosition(), 0u);
    const size_t stride = std::max<size_t>(places.size() / 7, 1);
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "back to the start" : "away from the start");
        const bool right = rightToLeft == back;
        std::vector<size_t> visited{count.byteOf(field->caretPosition())};
        expectShowsTheWholeLine(*field, whole, visited.back(), /*leansBack=*/false);
        bool stopped = false;
        for (size_t step = 1; step <= places.size() + 1 && !stopped; ++step) {
            driver.pressKey(right ? UIKey::Right : UIKey::Left);
            const size_t at = count.byteOf(field->caretPosition());
            stopped = at == visited.back();
            if (stopped) break;
            const double from = xOf(visited.back()), to = xOf(at);
            ASSERT_TRUE(right ? to >= from - 0.01 : to <= from + 0.01)
                << "step " << step << " from " << visited.back() << " (x " << from << ") to " << at << " (x " << to << ")";
            visited.push_back(at);
            if (step % stride == 0 || step < 3) expectShowsTheWholeLine(*field, whole, at, /*leansBack=*/false);
        }
        ASSERT_TRUE(stopped) << "the caret never stops";
        expectShowsTheWholeLine(*field, whole, visited.back(), /*leansBack=*/false);
        std::vector<size_t> sorted = visited;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "a place met twice";
        EXPECT_EQ(sorted.size(), places.size()) << "places never met, or met that are none";
        const double end = xOf(visited.back());
        EXPECT_TRUE(right ? end >= *std::max_element(xs.begin(), xs.end()) - 0.01
                          : end <= *std::min_element(xs.begin(), xs.end()) + 0.01)
            << "the walk stops short of the line's end";
    }
}

// Typed a letter at a time in the middle, then Backspace, a paste, a
// letter where the window around the caret moves on, and letters at the
// line's start and end: the field holds the text as edited and shows what
// the whole line shows, its caret beside the letters just typed. From just
// under the size laid out whole, a paste takes the line over it and
// Backspace back under.
TEST_P(LongFieldLineEditTest, TypingBackspaceAndAPasteKeepTheTextAndShowItAsTheWholeLineDoes) {
    std::string text = line().text(GetParam().bytes);
    Ref<UITextField> field = addField(300);
    edit(*field, text);
    // A word of the line's own: its first.
    const std::string word = text.substr(0, text.find(' ') + 1);
    const std::string pasted = line().text(300).substr(word.size());
    Counter count(field->text());
    auto caretByte = [&] { return size_t(g_utf8_offset_to_pointer(text.data(), long(field->caretPosition())) - text.data()); };
    auto expectEdited = [&](const char* what, bool leansBack) {
        SCOPED_TRACE(what);
        ASSERT_EQ(field->text(), text) << "the field holds other text than typed";
        expectShowsTheWholeLine(*field, WholeLine(text, *field->font()), caretByte(), leansBack);
    };
    auto type = [&](const std::string& typed) {
        for (const char* c = typed.data(); c < typed.data() + typed.size(); c = g_utf8_next_char(c)) {
            const std::string letter(c, size_t(g_utf8_next_char(c) - c));
            text.insert(caretByte(), letter);
            driver.typeText(letter);
        }
    };

    field->setCaretPosition(size_t(g_utf8_strlen(text.data(), gssize(text.size() / 2))));
    driver.runUntilIdle();
    type(word);
    expectEdited("a word typed in the middle", /*leansBack=*/true);
    if (GetParam().line == 0 && GetParam().bytes == (64 << 10)) {
        // For a person to look at: a reply's subject of 64 KB, a word typed
        // in its middle.
        ASSERT_TRUE(driver.savePNG(test::picturePath("text-field-long-hebrew-line.png")));
    }
    for (int i = 0; i < 3; ++i) {
        const size_t at = caretByte();
        text.erase(size_t(g_utf8_prev_char(text.data() + at) - text.data()), at - size_t(g_utf8_prev_char(text.data() + at) - text.data()));
        driver.pressBackspace();
    }
    expectEdited("three Backspaces", /*leansBack=*/false);
    text.insert(caretByte(), pasted);
    field->insertText(pasted);
    driver.runUntilIdle();
    expectEdited("a paste", /*leansBack=*/true);
    for (int i = 0; i < 700; ++i) driver.pressKey(UIKey::Right);
    type(word.substr(0, word.size() - 1));
    expectEdited("a word where the window around the caret moved on", /*leansBack=*/true);
    driver.pressKey(UIKey::Home);
    type(word);
    expectEdited("a word at the start", /*leansBack=*/true);
    driver.pressKey(UIKey::End);
    type(" " + word);
    expectEdited("a word at the end", /*leansBack=*/true);
    // Back to the size it had, by Backspace at the end.
    while (text.size() > GetParam().bytes) {
        text.erase(size_t(g_utf8_prev_char(text.data() + text.size()) - text.data()));
        driver.pressBackspace();
    }
    expectEdited("Backspace at the end", /*leansBack=*/false);
}

// A megabyte pasted into the field: from places chosen along it (its
// start, where a Latin word meets a long right-to-left run, a third of the
// way on, its end), the arrows go on through its places in the order the
// whole line shows them, over several windows, the caret going the key's way
// on screen or held at the field's side; and a paste, a key, a letter typed
// and Backspace each lay out no more than a window around the caret, read
// the levels of little more than the text they changed, and count the
// characters of no more than a window to find the caret's place.
struct MegabyteFieldLineTest : TextFieldTest, ::testing::WithParamInterface<size_t> {};

TEST_P(MegabyteFieldLineTest, KeysGoOnInTheWholeLinesOrderAndCostAWindow) {
    const std::string text = longLines()[GetParam()].text(1 << 20);
    constexpr size_t kMostLaidOut = 8 * 1024, kMostResolved = 4 * detail::LineLevels::kChunkBytes;
    Ref<UITextField> field = addField(300);
    const CGRect area = field->editingRectForBounds(field->bounds());
    edit(*field, "");
    size_t laidOut = detail::bytesLaidOut();
    field->insertText(text);
    driver.runUntilIdle();
    EXPECT_LE(detail::bytesLaidOut() - laidOut, kMostLaidOut) << "a paste";
    ASSERT_EQ(field->text(), text);
    const LineOrder order(text);
    Counter count(text);
    // A place near the start, where the first Latin word ends (a right-to-
    // left run follows), a third of the way on, and near the end.
    const size_t latinEnd = text.find(' ') + 1;
    for (const size_t chosen : {size_t(0), latinEnd, characterStart(text, text.size() / 3), text.size()}) {
        SCOPED_TRACE("from byte " + std::to_string(chosen));
        field->setCaretPosition(size_t(g_utf8_strlen(text.data(), gssize(chosen))));
        driver.runUntilIdle();
        for (const bool right : {true, false}) {
            SCOPED_TRACE(right ? "Right" : "Left");
            size_t at = count.byteOf(field->caretPosition());
            size_t index = order.indexOf[at];
            ASSERT_NE(index, SIZE_MAX) << "the caret at " << at << ", no place";
            double x = drawn(*field).caretX();
            for (int step = 0; step < 600; ++step) {
                const size_t before = detail::bytesLaidOut(), resolved = detail::LineLevels::bytesResolved();
                size_t counted;
                {
                    const detail::CharacterReadCount read;
                    driver.pressKey(right ? UIKey::Right : UIKey::Left);
                    counted = read.bytes();
                }
                ASSERT_LE(detail::bytesLaidOut() - before, kMostLaidOut) << "step " << step;
                ASSERT_LE(detail::LineLevels::bytesResolved() - resolved, kMostResolved) << "step " << step;
                ASSERT_LE(counted, kMostLaidOut) << "step " << step << ": characters counted";
                const size_t now = count.byteOf(field->caretPosition());
                const bool atEnd = right ? index + 1 == order.places.size() : index == 0;
                if (atEnd) {
                    ASSERT_EQ(now, at) << "step " << step << ": past the line's end";
                    break;
                }
                index += right ? 1 : size_t(-1);
                ASSERT_EQ(now, order.places[index]) << "step " << step << " from " << at;
                const double shownX = drawn(*field).caretX();
                ASSERT_GE(shownX, area.origin.x) << "step " << step;
                ASSERT_LE(shownX + 3, CGRectGetMaxX(area)) << "step " << step;
                ASSERT_TRUE(right ? shownX >= x - 1 : shownX <= x + 1) << "step " << step << " went back on screen";
                at = now;
                x = shownX;
            }
        }
    }
    // Edits in the middle.
    field->setCaretPosition(size_t(g_utf8_strlen(text.data(), gssize(text.size() / 2))));
    driver.runUntilIdle();
    for (const auto& [what, action] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"a Hebrew letter typed", [&] { driver.typeText("\u05D0"); }},
             {"a Latin letter typed", [&] { driver.typeText("Z"); }},
             {"a digit typed", [&] { driver.typeText("2"); }},
             {"Backspace", [&] { driver.pressBackspace(); }},
             {"a paste", [&] { field->insertText(longLines()[GetParam()].text(2000)); }}}) {
        const size_t before = detail::bytesLaidOut(), resolved = detail::LineLevels::bytesResolved();
        size_t counted;
        {
            const detail::CharacterReadCount read;
            action();
            driver.runUntilIdle();
            counted = read.bytes();
        }
        EXPECT_LE(detail::bytesLaidOut() - before, kMostLaidOut) << what;
        EXPECT_LE(detail::LineLevels::bytesResolved() - resolved, kMostResolved) << what;
        // (A paste counts its own characters too.)
        EXPECT_LE(counted, kMostLaidOut + 2000) << what << ": characters counted";
        const double shownX = drawn(*field).caretX();
        EXPECT_GE(shownX, area.origin.x) << what;
        EXPECT_LE(shownX + 3, CGRectGetMaxX(area)) << what;
    }
}

// The lines that differ most: a right-to-left run as long as the line,
// letters that join, words of the other direction among left-to-right ones.
INSTANTIATE_TEST_SUITE_P(Lines, MegabyteFieldLineTest, ::testing::Values(size_t(1), size_t(3), size_t(4)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return test::testNameFromWords(longLines()[info.param].what);
                         });

// Walks of 64 KB take a while: those of the lines that differ most (a
// right-to-left run as long as the line, letters that join, words of the
// other direction among left-to-right ones, embeddings deep in the line).
INSTANTIATE_TEST_SUITE_P(Lines, LongFieldLineWalkTest,
                         ::testing::ValuesIn(longLineCases({4000, 5 << 10}, {1, 3, 4, 5}, 64 << 10)), longLineName);
INSTANTIATE_TEST_SUITE_P(Lines, LongFieldLineEditTest,
                         ::testing::ValuesIn(longLineCases({4000, 5 << 10}, {1, 3, 4, 5}, 64 << 10)), longLineName);
