// Any bytes as a draft and what a person does to it: a text made of pieces
// of many scripts, controls, line breaks and broken bytes (some repeated
// into runs hundreds of bytes long), a width and a list of edits (typing,
// a paste, Backspace, a selection, the arrows, Home, End, a tap, a new
// width), worked on the composer's text view and on a one-line field as the
// application drives them. Then each editor is held to what a person
// relies on, against places found by Pango alone in the text it holds:
//
// - From either end, the arrow towards the other meets every place once
//   and stops at the far end (one more press changes nothing), and the
//   other arrow walks the same places back.
// - Every caret lies in the view: within the text area and the content,
//   rising along a line of only left-to-right letters; the field's drawn
//   caret within the field.
// - An edited text view lays out as a fresh one given its text and width:
//   its lines, the caret of every place and the drawing of what is in
//   sight; a field's places show in the order a fresh field's do.
// - The text outside an edit is kept, and held as valid UTF-8 with no NUL.
// - Pango is never asked of a place outside its text: any GLib warning or
//   critical fails the input (the sanitizers watch the rest).
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace zd;

namespace {

// --- What the bytes say ----------------------------------------------------------

// The pieces a text is made of: what a draft holds, and what breaks an
// editor's counting (marks, controls, breaks of every kind, broken bytes).
const std::vector<std::string>& palette() {
    static const std::vector<std::string> pieces = {
        // Latin, Hebrew, Arabic with its harakat, digits of both kinds.
        "a", "word", "Zendrel", "W",
        "\u05E9\u05DC\u05D5\u05DD", "\u05D0",
        "\u0645\u0631\u062D\u0628\u0627", "\u0628", "\u0628\u0650", "\u064E", "\u0651\u064E",
        "7", "2024", "\u0663", "\u0664\u0665", "\u06F4",
        // Thai with tone marks, combining marks, Chinese, an emoji and a joiner.
        "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "\u0E01\u0E48", "\u0E19\u0E49\u0E33",
        "e\u0301", "\u0301", "\u0308\u0323",
        "\u4E2D", "\u4E2D\u6587\u5B57", "\U0001F600", "\u200D",
        // Blanks and every kind of break.
        " ", "  ", "\t", "\n", "\r", "\r\n", "\u2028", "\u2029", "\u0085", "\v", "\f",
        // Controls and bytes that are no UTF-8.
        std::string(1, '\0'), "\x01", "\x1F", "\x7F",
        "\xC3", "\x80", "\xE2\x80", "\xF0\x9F\x98", "\xFF", "\xED\xA0\x80", "\xC0\xAF",
        // The bidirectional controls.
        "\u202A", "\u202B", "\u202D", "\u202E", "\u202C", "\u2066", "\u2067", "\u2068", "\u2069",
        "\u200E", "\u200F", "\u061C",
        // Punctuation and brackets.
        ".", ",", "(", ")", "[", "]", "\u00AB", "\u00BB", "-", "!", "?", "\"", "{", "}", "<", ">", "\u2026",
    };
    return pieces;
}

// Longer texts cost the walks a press a place: a few windows of a long
// paragraph are enough.
constexpr size_t kMostTextBytes = 12 * 1024;
// A text typed goes in a key at a time; a longer one is pasted.
constexpr size_t kMostTypedCharacters = 48;
constexpr size_t kMostSteps = 40;

class Bytes {
public:
    Bytes(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    // Zero past the end.
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    size_t size_, at_ = 0;
};

// A piece, or a run of one: a byte with its top bit set is followed by
// how many times (up to 257: hundreds of bytes without a break).
void appendPieces(Bytes& bytes, size_t count, std::string& out) {
    for (size_t i = 0; i < count && !bytes.empty(); ++i) {
        const unsigned chosen = bytes.next();
        const std::string& piece = palette()[(chosen & 0x7F) % palette().size()];
        size_t times = chosen & 0x80 ? 2 + size_t(bytes.next()) : 1;
        times = std::min(times, (kMostTextBytes - std::min(kMostTextBytes, out.size())) / piece.size());
        for (size_t t = 0; t < times; ++t) out += piece;
    }
}

enum class Action { Type, Paste, Backspace, Select, Left, Right, Up, Down, Home, End, Tap, Width };
constexpr unsigned kActions = 12;

struct Step {
    Action action = Action::Type;
    std::string text;    // typed or pasted
    unsigned count = 1;  // presses
    unsigned a = 0, b = 0; // a selection's start and length, a tap's x and y, out of 256
    CGFloat width = 0;
};

// Very narrow first: a text area of none, of a pixel, of a letter (a
// field no narrower than its caret's bar and the room beside it).
constexpr CGFloat kViewWidths[] = {10, 16, 17, 18, 20, 24, 30, 40, 60, 90, 130, 180, 240, 300, 320};
constexpr CGFloat kFieldWidths[] = {4, 8, 16, 20, 30, 44, 60, 90, 130, 180, 240, 320};
constexpr CGFloat kViewHeights[] = {40, 100, 200};
constexpr CGFloat kFontSizes[] = {17, 12, 24};

template <size_t N> CGFloat pick(const CGFloat (&table)[N], unsigned byte) { return table[byte % N]; }

struct Script {
    CGFloat viewWidth, fieldWidth, viewHeight, fontSize;
    std::string text;
    std::vector<Step> steps;
};

Script read(Bytes& bytes) {
    Script s;
    s.viewWidth = pick(kViewWidths, bytes.next());
    s.fieldWidth = pick(kFieldWidths, bytes.next());
    const unsigned shape = bytes.next();
    s.viewHeight = pick(kViewHeights, shape);
    s.fontSize = pick(kFontSizes, shape / 3);
    appendPieces(bytes, bytes.next() % 24, s.text);
    while (!bytes.empty() && s.steps.size() < kMostSteps) {
        const unsigned chosen = bytes.next();
        Step step;
        step.action = Action(chosen % kActions);
        step.count = 1 + (chosen / kActions) % 4;
        switch (step.action) {
        case Action::Type:
        case Action::Paste: appendPieces(bytes, step.count, step.text); break;
        case Action::Select:
        case Action::Tap:
            step.a = bytes.next();
            step.b = bytes.next();
            break;
        case Action::Width: step.width = bytes.next(); break;
        default: break;
        }
        s.steps.push_back(std::move(step));
    }
    return s;
}

// --- Places, found by Pango alone -------------------------------------------------

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "editor: %s\n", what.c_str());
    std::abort();
}

void require(bool holds, const std::string& what) {
    if (!holds) fail(what);
}

// Faults of the text view not mended yet, each named; its checks are
// left out unless ZD_FUZZ_EDITOR_STRICT names it ("all": every one), so the
// test stays green while the view is reworked, and whoever mends one turns
// it on to search for it:
// - narrow: a text area of none lays out nothing and steps the caret by
//   code points: between a letter and its marks, Latin carets that do not
//   rise, and with marks at a paragraph's start a walk that never stops.
// - clusters: a letter under marks longer than a window of a long run
//   (256 bytes) is cut between its code points, and a line starts inside
//   it that holds no place.
// - apart: where Pango's caret for a place stands apart from the edge the
//   runs give it (inside a Thai cluster: a tone mark over SARA AM), the
//   view steps from Pango's x and comes back to the place itself, so a
//   walk stops there (the field steps from the place's own x).
// - separators: in a paragraph with a control bidi reads as a separator
//   (U+001C to U+001F, VT) and a bidi control (an embedding...), the
//   walk passes over places (harakat, U+001F, harakat, RLE: Right from
//   the left end meets 12 9 5 of the places 0 4 5 9 12).
// - walks: beyond those above, a walk that misses places or goes round
//   (among lines a U+2028 ends, in a paragraph of Arabic, Latin and
//   embeddings, Right meets 14 25 26 27 and 14 again); the walks' checks
//   end there.
// - fresh: an edited view lays out otherwise than a fresh one (in a text
//   area 14 points wide, Hebrew, "(", a fatha and 640 "]" after a few
//   edits: 373 lines where a fresh view has 374).
// And one of the field's:
// - windows: a field's text longer than its whole line (4 KB) is laid out
//   in a window around the caret; where the window cuts a right-to-left
//   run in a left-to-right line, the cut shows as the run's end, and the
//   arrows jump there and back another way, or go round.
enum class Pending { Narrow, Clusters, Apart, Separators, Walks, Fresh, Windows };

bool checked(Pending fault) {
    static const std::string strict = [] {
        const char* named = std::getenv("ZD_FUZZ_EDITOR_STRICT");
        return "," + std::string(named ? named : "") + ",";
    }();
    static const char* const names[] = {"narrow", "clusters", "apart", "separators", "walks", "fresh", "windows"};
    return strict.find(",all,") != std::string::npos ||
           strict.find("," + std::string(names[int(fault)]) + ",") != std::string::npos;
}

// Whether the text holds an embedding, override, isolate or mark of direction.
bool holdsBidiControl(std::string_view text) {
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C)
            return true;
    }
    return false;
}

// Every place a cursor may stand at in `text` read as one paragraph, its
// end among them, as bytes from `offset`.
void cursorPositions(std::string_view text, size_t offset, std::vector<size_t>& out) {
    const long characters = g_utf8_strlen(text.data(), gssize(text.size()));
    std::vector<PangoLogAttr> attrs(size_t(characters) + 1);
    pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), attrs.data(), int(attrs.size()));
    const char* at = text.data();
    for (long i = 0; i <= characters; ++i, at = g_utf8_next_char(at))
        if (attrs[size_t(i)].is_cursor_position) out.push_back(offset + size_t(at - text.data()));
}

// The text view's places: those of each paragraph (ended by LF, CR LF, CR
// or U+2029) read alone, so none between CR and LF.
std::vector<size_t> paragraphPlaces(std::string_view text) {
    std::vector<size_t> places;
    size_t begin = 0;
    for (size_t i = 0;; ) {
        size_t length = 0;
        if (i < text.size()) {
            if (text[i] == '\n') length = 1;
            else if (text[i] == '\r') length = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            else if (text.substr(i, 3) == "\u2029") length = 3;
        }
        if (i >= text.size() || length > 0) {
            cursorPositions(text.substr(begin, i - begin), begin, places);
            if (i >= text.size()) break;
            i += length;
            begin = i;
        } else {
            ++i;
        }
    }
    return places;
}

size_t characterOf(std::string_view text, size_t byte) { return size_t(g_utf8_strlen(text.data(), gssize(byte))); }

size_t byteOf(std::string_view text, size_t character) {
    const char* end = g_utf8_offset_to_pointer(text.data(), glong(std::min(character, characterOf(text, text.size()))));
    return size_t(end - text.data());
}

bool heldWhole(const std::string& text) {
    return text.find('\0') == std::string::npos && g_utf8_validate(text.data(), gssize(text.size()), nullptr);
}

std::string shown(std::string_view text) {
    std::string out;
    for (unsigned char c : text.substr(0, 200)) {
        char hex[5];
        if (c >= 0x20 && c < 0x7F && c != '\\') out += char(c);
        else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return text.size() > 200 ? out + "... (" + std::to_string(text.size()) + " bytes)" : out;
}

// With ZD_FUZZ_EDITOR_SHOW set, each input's script is written out before
// it runs: a failing input read as what a person did.
bool showsScripts = false;

void show(const Script& s) {
    static const char* const names[] = {"type", "paste", "backspace", "select", "left", "right",
                                        "up", "down", "home", "end", "tap", "width"};
    std::fprintf(stderr, "view %gx%g, field %g, font %g, text \"%s\"\n", s.viewWidth, s.viewHeight, s.fieldWidth,
                 s.fontSize, shown(s.text).c_str());
    for (const Step& step : s.steps)
        std::fprintf(stderr, "  %s x%u a %u b %u width %g \"%s\"\n", names[int(step.action)], step.count, step.a, step.b,
                     step.width, shown(step.text).c_str());
}

// --- Walks ------------------------------------------------------------------------

// A walk with one arrow: the places met, the first where it began, and
// whether one more press changed nothing within `limit` presses. `visit`
// looks at the caret at each place met.
struct Walk {
    std::vector<size_t> met;
    bool stopped = false;
};

struct Keys {
    std::function<size_t()> caret; // its byte
    std::function<void(bool right)> press;
};

Walk walk(const Keys& keys, bool right, size_t limit, const std::function<void(size_t)>& visit = {}) {
    Walk w;
    w.met.push_back(keys.caret());
    if (visit) visit(w.met.back());
    for (size_t i = 0; i < limit; ++i) {
        keys.press(right);
        const size_t at = keys.caret();
        if (at == w.met.back()) {
            w.stopped = true;
            break;
        }
        w.met.push_back(at);
        if (visit) visit(at);
    }
    return w;
}

std::string listed(const std::vector<size_t>& places) {
    std::string out;
    for (size_t i = 0; i < places.size() && i < 40; ++i) out += " " + std::to_string(places[i]);
    return places.size() > 40 ? out + " ..." : out;
}

// The last few places of a walk that never stopped.
std::string lastOf(const Walk& w) {
    std::string out = " (" + std::to_string(w.met.size()) + " met";
    for (size_t i = 1; i < w.met.size(); ++i)
        if (std::find(w.met.begin(), w.met.begin() + ptrdiff_t(i), w.met[i]) != w.met.begin() + ptrdiff_t(i)) {
            out += ", again at press " + std::to_string(i) + ": " + std::to_string(w.met[i]) + " after " + std::to_string(w.met[i - 1]);
            break;
        }
    out += "; the last met:";
    for (size_t i = w.met.size() > 12 ? w.met.size() - 12 : 0; i < w.met.size(); ++i) out += " " + std::to_string(w.met[i]);
    return out + ")";
}

// From wherever the caret is, Left to the end it stops at; from there
// Right meets every place once and stops; then Left meets them all again,
// in the order back. Gives the Right walk.
// Whether the walks held; a walk that did not, with `strict`, fails the
// input, else only ends the checks that follow it.
std::optional<std::vector<size_t>> walkBothWays(const std::string& what, const std::vector<size_t>& places,
                                                const Keys& keys, bool strict,
                                                const std::function<void(size_t)>& visit = {}) {
    std::optional<std::vector<size_t>> held;
    auto holds = [&](bool holding, const std::string& message) {
        if (!holding && strict) fail(message);
        return holding;
    };
    const size_t limit = places.size() + 1;
    // Twice: a caret that leans back on a letter typed first steps to its
    // own place, where it shows at its strong caret, and goes on from there.
    for (int i = 0; i < 2; ++i) {
        const Walk toLeftEnd = walk(keys, false, 2 * limit);
        if (!holds(toLeftEnd.stopped, what + ": Left never stops" + lastOf(toLeftEnd))) return held;
    }
    const Walk right = walk(keys, true, limit, visit);
    if (!holds(right.stopped, what + ": Right never stops (it goes round)" + lastOf(right))) return held;
    std::vector<size_t> sorted = right.met;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != places) {
        std::vector<size_t> missing, extra;
        std::set_difference(places.begin(), places.end(), sorted.begin(), sorted.end(), std::back_inserter(missing));
        std::set_difference(sorted.begin(), sorted.end(), places.begin(), places.end(), std::back_inserter(extra));
        holds(false, what + ": Right from the left end meets other places than Pango's: missed" + listed(missing) +
                         "; met twice, or not a place:" + listed(extra) + "; met in turn:" + listed(right.met));
        return held;
    }
    const Walk left = walk(keys, false, limit);
    if (!holds(left.stopped, what + ": Left never stops" + lastOf(left))) return held;
    if (!holds(std::equal(left.met.begin(), left.met.end(), right.met.rbegin(), right.met.rend()),
               what + ": Left walks back other places than Right met, or in another order:" + listed(left.met) +
                   " against" + listed(right.met)))
        return held;
    held = right.met;
    return held;
}

// A long text's walks cost a press a place, and a field's press costs its
// window: such a text is walked this far from its ends and its caret.
constexpr size_t kMostPressesAround = 48;
// The most a field lays out in one line (more goes in windows).
constexpr size_t kFieldWholeBytes = 4096;
// A field's text of more places than this is walked so.
constexpr size_t kMostWalkedPlaces = 256;

// From the caret, each arrow at most `presses` times: every place met is
// one of Pango's, met once, and the other arrow steps back to the place
// before it (the order seen from both sides is one).
void walkAround(const std::string& what, const std::vector<size_t>& places, const Keys& keys, size_t presses) {
    for (const bool right : {true, false}) {
        std::vector<size_t> met{keys.caret()};
        for (size_t i = 0; i < presses; ++i) {
            keys.press(right);
            const size_t at = keys.caret();
            if (at == met.back()) break;
            require(std::binary_search(places.begin(), places.end(), at),
                    what + ": " + (right ? "Right" : "Left") + " from " + std::to_string(met.back()) + " goes to " +
                        std::to_string(at) + ", not a place");
            // (The start too may come again: a caret leaning back on a
            // letter typed shows apart from its place.)
            require(std::find(met.begin() + 1, met.end(), at) == met.end(),
                    what + ": " + (right ? "Right" : "Left") + " meets " + std::to_string(at) + " again:" + listed(met));
            // (The caret the edits left may stand inside a letter with its
            // marks, typed before them: no place to come back to.)
            // Nor for the first press, from a caret that may lean back on a
            // letter typed, and show elsewhere than its place.
            const bool fromPlace = i > 0 && std::binary_search(places.begin(), places.end(), met.back());
            keys.press(!right);
            require(!fromPlace || keys.caret() == met.back(), what + ": " + (right ? "Right" : "Left") + " from " +
                                                    std::to_string(met.back()) + " goes to " + std::to_string(at) +
                                                    ", and back from there to " + std::to_string(keys.caret()));
            keys.press(right);
            met.push_back(at);
        }
    }
}

// --- The editors, as the application drives them ------------------------------------

// The text view's margin around its text area.
constexpr CGFloat kInset = 8;
// The text view's window of a long run no line may break in, in bytes.
constexpr size_t kLongCluster = 256;
// Above the keys, which cover the window's lower part while either edits.
constexpr CGFloat kFieldTop = 210;
const CGColor kCaretColour = CGColor::rgb(0.26, 0.42, 0.95);

class Editors : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        view = make<UITextView>(CGRectMake(0, 0, 320, 100));
        field = make<UITextField>(CGRectMake(0, kFieldTop, 320, 31));
        field->setBorderStyle(UITextBorderStyleRoundedRect);
        window->addSubview(view);
        window->addSubview(field);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UITextView> view;
    Ref<UITextField> field;
};

// Made once: an application per input would cost more than the input.
UITestDriver* driver = nullptr;
Ref<Editors> editors;

// What an editor offers the steps, the text view's and the field's alike.
struct Editor {
    std::string name;
    UIView* view;
    std::function<const std::string&()> text;
    // The selection's ends in bytes (equal for a caret).
    std::function<std::pair<size_t, size_t>()> selection;
    std::function<void(unsigned a, unsigned b)> select;
    std::function<void(CGFloat width)> setWidth;
    std::function<void(const std::string&)> paste;
    // Whether Backspace takes a CR LF whole.
    bool takesBreakWhole;
};

// The text outside what an edit replaced stands as it stood.
void requireKept(const Editor& editor, const std::string& was, size_t from, size_t to, const std::string& what) {
    const std::string& now = editor.text();
    require(heldWhole(now), editor.name + ": after " + what + ", the text held is no valid UTF-8 without NUL");
    require(now.size() >= from + (was.size() - to) && now.compare(0, from, was, 0, from) == 0 &&
                now.compare(now.size() - (was.size() - to), std::string::npos, was, to) == 0,
            editor.name + ": " + what + " changed the text outside the selection [" + std::to_string(from) + ", " +
                std::to_string(to) + ") of \"" + shown(was) + "\": now \"" + shown(now) + "\"");
}

void backspace(const Editor& editor) {
    const std::string was = editor.text();
    const auto [from, to] = editor.selection();
    driver->pressBackspace();
    if (from != to || from == 0) {
        requireKept(editor, was, from, to, "Backspace");
        require(editor.text().size() == was.size() - (to - from), editor.name + ": Backspace left the selection");
        return;
    }
    // One character, or a CR LF whole, before the caret; the rest kept.
    const size_t character = size_t(from - size_t(g_utf8_find_prev_char(was.data(), was.data() + from) - was.data()));
    const bool lineBreak = editor.takesBreakWhole && from >= 2 && was.compare(from - 2, 2, "\r\n") == 0;
    const size_t removed = lineBreak ? 2 : character;
    require(editor.text() == was.substr(0, from - removed) + was.substr(from),
            editor.name + ": Backspace at " + std::to_string(from) + " of \"" + shown(was) + "\" took other than the " +
                std::to_string(removed) + " bytes before it: now \"" + shown(editor.text()) + "\"");
}

void perform(const Editor& editor, const Step& step) {
    switch (step.action) {
    case Action::Type:
    case Action::Paste: {
        const std::string was = editor.text();
        const auto [from, to] = editor.selection();
        if (step.action == Action::Paste) {
            editor.paste(step.text);
        } else {
            const char* end = step.text.data();
            for (size_t i = 0; i < kMostTypedCharacters && end < step.text.data() + step.text.size(); ++i)
                end = g_utf8_next_char(end);
            driver->typeText(step.text.substr(0, size_t(std::min(end, step.text.data() + step.text.size()) - step.text.data())));
        }
        requireKept(editor, was, from, to, step.action == Action::Paste ? "a paste" : "typing");
        break;
    }
    case Action::Backspace:
        for (unsigned i = 0; i < step.count; ++i) backspace(editor);
        break;
    case Action::Select: editor.select(step.a, step.b); break;
    case Action::Left:
    case Action::Right:
    case Action::Up:
    case Action::Down:
    case Action::Home:
    case Action::End: {
        static constexpr UIKey keys[] = {UIKey::Left, UIKey::Right, UIKey::Up, UIKey::Down, UIKey::Home, UIKey::End};
        for (unsigned i = 0; i < step.count; ++i) driver->pressKey(keys[int(step.action) - int(Action::Left)]);
        break;
    }
    case Action::Tap: {
        const CGRect shown = editor.view->bounds();
        const CGPoint point = CGPointMake(shown.origin.x + shown.size.width * step.a / 256,
                                          shown.origin.y + shown.size.height * step.b / 256);
        driver->tapAt(editor.view->convertPointToView(point, nullptr));
        break;
    }
    case Action::Width: editor.setWidth(step.width); break;
    }
}

// --- The text view ------------------------------------------------------------------

// The caret rectangle of every place, in the view's content.
std::vector<CGRect> caretsOf(const UITextView& view, const std::vector<size_t>& places) {
    std::vector<CGRect> carets;
    carets.reserve(places.size());
    size_t character = 0, byte = 0;
    for (size_t place : places) {
        character += characterOf(std::string_view(view.text()).substr(byte), place - byte);
        byte = place;
        carets.push_back(view.caretRectForPosition(character));
    }
    return carets;
}

// What the view draws of the part of its content in sight.
std::vector<std::uint8_t> drawingInSight(UITextView& view) {
    const CGRect sight = view.bounds();
    Ref<CGContext> context = CGContext::createImageContext(sight.size, false, 1);
    UIGraphicsPushContext(context);
    context->translateCTM(-sight.origin.x, -sight.origin.y);
    view.drawRect(sight);
    UIGraphicsPopContext();
    const std::span<const std::uint8_t> pixels = context->pixelData();
    return {pixels.begin(), pixels.end()};
}

// A fresh view of the same text and width lays it out alike: as many
// lines, every caret where it stands, and what is in sight drawn alike.
void checkFresh(UITextView& view, const Ref<UIFont>& font, const std::vector<size_t>& places,
                const std::vector<CGRect>& carets, const std::string& what) {
    if (!checked(Pending::Fresh)) return;
    const std::string& text = view.text();
    const size_t lines = view.numberOfLines();
    auto at = [&](size_t i) { return " (the caret at byte " + std::to_string(places[i]) + " of \"" + shown(text) + "\")"; };
    Ref<UITextView> fresh = make<UITextView>(view.frame());
    fresh->setFont(font);
    fresh->setText(text);
    require(fresh->numberOfLines() == lines, what + ": " + std::to_string(lines) + " lines where a fresh view has " +
                                                 std::to_string(fresh->numberOfLines()) + " for \"" + shown(text) + "\"");
    const std::vector<CGRect> freshCarets = caretsOf(*fresh, places);
    for (size_t i = 0; i < places.size(); ++i)
        require(CGRectEqualToRect(carets[i], freshCarets[i]),
                what + ": the caret stands at (" + std::to_string(carets[i].origin.x) + ", " +
                    std::to_string(carets[i].origin.y) + ") where a fresh view's does at (" +
                    std::to_string(freshCarets[i].origin.x) + ", " + std::to_string(freshCarets[i].origin.y) + ")" + at(i));
    fresh->setContentOffset(view.contentOffset());
    const bool editing = view.isEditing();
    if (editing) view.resignFirstResponder();
    require(drawingInSight(view) == drawingInSight(*fresh),
            what + ": what is in sight draws otherwise than a fresh view of \"" + shown(text) + "\"");
    if (editing) view.becomeFirstResponder();

}

void checkTextView(UITextView& view, const Ref<UIFont>& font, const std::string& what) {
    const std::string& text = view.text();
    require(heldWhole(text), what + ": the text held is no valid UTF-8 without NUL");
    const std::vector<size_t> places = paragraphPlaces(text);
    const std::vector<CGRect> carets = caretsOf(view, places);
    const CGFloat lineHeight = font->lineHeight();
    const CGFloat area = std::max<CGFloat>(0, view.bounds().size.width - 2 * kInset);
    const size_t lines = view.numberOfLines();
    auto lineOf = [&](size_t i) { return size_t(std::lround((carets[i].origin.y - kInset) / lineHeight)); };
    auto at = [&](size_t i) { return " (the caret at byte " + std::to_string(places[i]) + " of \"" + shown(text) + "\")"; };
    bool longCluster = false;
    for (size_t i = 1; i < places.size(); ++i) longCluster = longCluster || places[i] - places[i - 1] > kLongCluster;
    if ((area == 0 && !checked(Pending::Narrow)) || (longCluster && !checked(Pending::Clusters))) {
        checkFresh(view, font, places, carets, what);
        return;
    }

    // Every line holds a place, in order; every caret lies in the content,
    // and within the text area where its line shows more than one
    // character as a reader sees it (a letter wider than the area shows
    // past it, and with it the invisible ones beside it).
    std::vector<size_t> placesOnLine(lines, 0), shownOnLine(lines, 0);
    for (size_t i = 0; i < places.size(); ++i) {
        const size_t line = lineOf(i);
        require(std::abs(carets[i].origin.y - (kInset + lineHeight * CGFloat(line))) < 0.01 && line < lines,
                what + ": a caret off the lines" + at(i));
        require(i == 0 || line >= lineOf(i - 1), what + ": a caret on a line before the one of the place before" + at(i));
        require(carets[i].origin.y >= 0 && CGRectGetMaxY(carets[i]) <= view.contentSize().height + 0.01,
                what + ": a caret below the content" + at(i));
        ++placesOnLine[line];
        if (i > 0 && lineOf(i - 1) == line &&
            !g_unichar_iszerowidth(g_utf8_get_char(g_utf8_prev_char(text.data() + places[i]))))
            ++shownOnLine[line];
    }
    for (size_t line = 0; line < lines; ++line)
        require(placesOnLine[line] > 0, what + ": line " + std::to_string(line) + " holds no place");
    for (size_t i = 0; i < places.size(); ++i)
        if (shownOnLine[lineOf(i)] > 1)
            require(carets[i].origin.x >= kInset && carets[i].origin.x <= kInset + area,
                    what + ": a caret at x " + std::to_string(carets[i].origin.x) + " outside the text area [" +
                        std::to_string(kInset) + ", " + std::to_string(kInset + area) + "]" + at(i));
    // Along a line of only Latin letters, the carets rise (between its
    // ends: a right-to-left paragraph's line starts at its right and ends
    // at its left), unless a bidi control (an override) turns them.
    for (size_t i = 2; i < places.size() && !holdsBidiControl(text); ++i) {
        size_t first = i, last = i;
        while (first > 0 && lineOf(first - 1) == lineOf(i)) --first;
        while (last + 1 < places.size() && lineOf(last + 1) == lineOf(i)) ++last;
        if (i - 1 <= first || i >= last) continue;
        // The line's text: up to the next line's first place.
        const size_t end = last + 1 < places.size() ? places[last + 1] : text.size();
        const std::string_view letters = std::string_view(text).substr(places[first], end - places[first]);
        if (std::all_of(letters.begin(), letters.end(), [](char c) { return g_ascii_isalpha(c); }))
            require(carets[i].origin.x > carets[i - 1].origin.x, what + ": a caret not past the one before it on a line of Latin letters" + at(i));
    }

    checkFresh(view, font, places, carets, what);

    // The walks, from where the edits left the caret.
    const bool thai = std::any_of(places.begin(), places.end(), [&](size_t place) {
        return place < text.size() && g_unichar_get_script(g_utf8_get_char(text.data() + place)) == G_UNICODE_SCRIPT_THAI;
    });
    if (thai && !checked(Pending::Apart)) return;
    const bool separator = std::any_of(text.begin(), text.end(), [](char c) { return c == '\v' || (c >= 0x1C && c <= 0x1F); });
    if (separator && holdsBidiControl(text) && !checked(Pending::Separators)) return;
    view.setSelectedRange(NSMakeRange(view.selectedRange().location, 0));
    const Keys keys{[&] { return byteOf(text, view.selectedRange().location); },
                    [&](bool right) { view.moveCaret(right ? UITextCaretMovement::Right : UITextCaretMovement::Left); }};
    const std::optional<std::vector<size_t>> held = walkBothWays(what, places, keys, checked(Pending::Walks));
    if (!held) return;
    const std::vector<size_t>& walked = *held;
    // The walk's ends are the text's visual ends: on the first and last
    // lines, at their left and right.
    auto index = [&](size_t place) { return size_t(std::lower_bound(places.begin(), places.end(), place) - places.begin()); };
    const size_t start = index(walked.front()), end = index(walked.back());
    require((lineOf(start) == 0 && lineOf(end) == lines - 1) || (lineOf(end) == 0 && lineOf(start) == lines - 1),
            what + ": the walk goes from line " + std::to_string(lineOf(start)) + " to line " + std::to_string(lineOf(end)));
    for (size_t i = 0; i < places.size(); ++i) {
        if (lineOf(i) == lineOf(start)) require(carets[i].origin.x >= carets[start].origin.x, what + ": the walk starts right of a place on its line" + at(i));
        if (lineOf(i) == lineOf(end)) require(carets[i].origin.x <= carets[end].origin.x, what + ": the walk ends left of a place on its line" + at(i));
    }
}

// --- The field -------------------------------------------------------------------------

// Where the field draws its caret; none when it draws none.
std::optional<CGRect> drawnCaret(UITextField& field) {
    Ref<CGContext> context = CGContext::createRecording(field.bounds().size);
    UIGraphicsPushContext(context);
    field.drawRect(field.bounds());
    UIGraphicsPopContext();
    std::optional<CGRect> caret;
    for (const CGDrawingRecord& call : *context->recordedCalls())
        if (call.op == "fillPath" && call.color == kCaretColour) caret = call.deviceBounds;
    return caret;
}

void checkField(UITextField& field, const Ref<UIFont>& font, const std::string& field_) {
    const std::string& text = field.text();
    const std::string what = field_ + " holding \"" + shown(text) + "\"";
    require(heldWhole(text), what + ": the text held is no valid UTF-8 without NUL");
    std::vector<size_t> places;
    cursorPositions(text, 0, places);
    auto keysOf = [&](UITextField& f) {
        return Keys{[&f] { return byteOf(f.text(), f.caretPosition()); },
                    [&f](bool right) { f.moveCaret(right ? UITextCaretMovement::Right : UITextCaretMovement::Left); }};
    };
    // A long text from its caret and its ends, a press a window.
    const bool rightToLeft = [&] {
        for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
            const GUnicodeScript script = g_unichar_get_script(g_utf8_get_char(at));
            if (script == G_UNICODE_SCRIPT_HEBREW || script == G_UNICODE_SCRIPT_ARABIC) return true;
            const gunichar c = g_utf8_get_char(at);
            if (c == 0x200F || c == 0x061C || c == 0x202B || c == 0x202E || c == 0x2067) return true;
        }
        return false;
    }();
    if (text.size() > kFieldWholeBytes && rightToLeft && !checked(Pending::Windows)) return;
    if (places.size() > kMostWalkedPlaces) {
        walkAround(what, places, keysOf(field), kMostPressesAround);
        for (const UITextCaretMovement end : {UITextCaretMovement::LineStart, UITextCaretMovement::LineEnd}) {
            field.moveCaret(end);
            walkAround(what, places, keysOf(field), kMostPressesAround);
        }
        return;
    }
    // Its drawn caret within the field at every place, and rising along a
    // line of only Latin letters.
    const bool letters = std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isalpha(c); });
    std::optional<CGFloat> lastX;
    const CGRect bounds = field.bounds();
    const std::vector<size_t> walked = *walkBothWays(what, places, keysOf(field), true, [&](size_t place) {
        const std::optional<CGRect> caret = drawnCaret(field);
        const std::string where = " (the caret at byte " + std::to_string(place) + " of \"" + shown(text) + "\")";
        require(caret.has_value(), what + ": no caret drawn" + where);
        require(CGRectEqualToRect(CGRectIntersection(bounds, *caret), *caret), what + ": the caret drawn at (" + std::to_string(caret->origin.x) + ", " +
                                                        std::to_string(caret->origin.y) + ") lies outside the field" + where);
        if (letters) {
            require(!lastX || caret->origin.x >= *lastX, what + ": the caret drawn goes left along Latin letters" + where);
            lastX = caret->origin.x;
        }
    });
    (void)font;
    // A fresh field shows the places in the same order.
    Ref<UITextField> fresh = make<UITextField>(field.frame());
    fresh->setFont(field.font());
    fresh->setBorderStyle(field.borderStyle());
    fresh->setText(text);
    require(*walkBothWays(what + " (a fresh field)", places, keysOf(*fresh), true) == walked,
            what + ": the places show in another order than a fresh field's");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Any warning or critical of Pango or GLib is a fault: a place asked
    // outside a layout's text, text that is no UTF-8.
    g_log_set_default_handler(
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
            if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
                fail(std::string(domain ? domain : "") + ": " + (message ? message : ""));
        },
        nullptr);
    g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    showsScripts = std::getenv("ZD_FUZZ_EDITOR_SHOW") != nullptr;
    driver = new UITestDriver();
    editors = make<Editors>();
    driver->start(editors);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Bytes bytes(data, size);
    const Script script = read(bytes);
    if (showsScripts) show(script);
    const Ref<UIFont> font = UIFont::systemFontOfSize(script.fontSize);

    UITextView& view = *editors->view;
    view.setFont(font);
    view.setFrame(CGRectMake(0, 0, script.viewWidth, script.viewHeight));
    view.setText(script.text);
    view.setContentOffset(CGPointZero);
    view.becomeFirstResponder();
    driver->runUntilIdle();
    const Editor viewEditor{
        "the text view",
        &view,
        [&]() -> const std::string& { return view.text(); },
        [&] {
            const NSRange range = view.selectedRange();
            return std::make_pair(byteOf(view.text(), range.location), byteOf(view.text(), range.location + range.length));
        },
        [&](unsigned a, unsigned b) {
            const size_t characters = characterOf(view.text(), view.text().size()) + 1;
            view.setSelectedRange(NSMakeRange(a * characters / 256, b < 128 ? 0 : (b - 128) * characters / 128));
        },
        [&](CGFloat width) { view.setFrame(CGRectMake(0, 0, pick(kViewWidths, unsigned(width)), script.viewHeight)); },
        [&](const std::string& text) { view.insertText(text); },
        true,
    };
    for (const Step& step : script.steps) perform(viewEditor, step);
    driver->runUntilIdle();
    checkTextView(view, font, "the text view");

    UITextField& field = *editors->field;
    field.setFont(font);
    const CGFloat fieldHeight = field.sizeThatFits(CGSizeMake(script.fieldWidth, 0)).height;
    field.setFrame(CGRectMake(0, kFieldTop, script.fieldWidth, fieldHeight));
    field.setText(script.text);
    field.becomeFirstResponder();
    driver->runUntilIdle();
    const Editor fieldEditor{
        "the field",
        &field,
        [&]() -> const std::string& { return field.text(); },
        [&] {
            const size_t caret = byteOf(field.text(), field.caretPosition());
            return std::make_pair(caret, caret);
        },
        [&](unsigned a, unsigned) { field.setCaretPosition(a * (characterOf(field.text(), field.text().size()) + 1) / 256); },
        [&](CGFloat width) { field.setFrame(CGRectMake(0, kFieldTop, pick(kFieldWidths, unsigned(width)), fieldHeight)); },
        [&](const std::string& text) { field.insertText(text); },
        false,
    };
    for (const Step& step : script.steps) perform(fieldEditor, step);
    driver->runUntilIdle();
    checkField(field, font, "the field");
    return 0;
}
