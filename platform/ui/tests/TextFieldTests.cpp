// The one-line field as it edits text in every direction: the arrow keys
// walk a line's caret places in the order they show and stop at its ends,
// a caret after a typed letter stands right after it, control characters
// and broken bytes hide nothing, a line longer than the field scrolls so
// that the caret shows beside the letters of its place, a tap puts the
// caret where it lands, a megabyte costs a key no more than what shows, and
// a right-to-left line keeps the inset a left-to-right one keeps.
//
// Where a caret may stand and where it shows is read from a layout made
// here by Pango alone from the text and the font, never through the
// field's code; where the field puts its line and its caret is read from
// what it draws.
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/LayoutCache.h" // bytesLaidOut
#include "platform/graphics/tests/support/ReferenceLayout.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/DrawnField.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"
#include "platform/ui/tests/support/JoiningEdits.h"
#include "platform/ui/tests/support/MixedDirectionLines.h"
#include "platform/ui/tests/support/OrdinaryWords.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
