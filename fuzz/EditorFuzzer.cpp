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
//   other arrow walks the same places back; in a draft whose paragraphs
//   run both ways, so each paragraph from its own ends, and on to the next.
// - Every caret lies in the view: within the text area and the content,
//   rising along a line of only left-to-right letters; the field's drawn
//   caret within the field.
// - An edited text view lays out as a fresh one given its text and width:
//   its lines, the caret of every place and the drawing of what is in
//   sight; a field's places show in the order a fresh field's do.
// - The text outside an edit is kept, and held as valid UTF-8 with no NUL.
// - Pango is never asked of a place outside its text: any GLib warning or
//   critical fails the input (the sanitizers watch the rest).
#include "fuzz/EditorDrafts.h"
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
#include <tuple>
#include <vector>

using namespace zd;
using namespace zd::fuzz;

namespace {

// The steps a person takes, at most this many characters typed at once
// (a longer text is pasted).
constexpr size_t kMostTypedCharacters = 48;

// --- Places, found by Pango alone -------------------------------------------------

// With ZD_FUZZ_EDITOR_FINDS=<folder>, a failed check does not end the
// search: the input is written to the folder, a few of each kind of
// failure (named after its message, which lies beside it), and the next
// input runs. That is for long searches with the checks of open faults on,
// where one common fault would otherwise stop every run.
const char* findsFolder = nullptr;
struct Input {
    const std::uint8_t* data = nullptr;
    size_t size = 0;
    Kind kind = Kind::Ordinary;
};
Input input;
// Thrown past the input's steps and checks when they go on after a failure.
struct Failed {};
// What GLib or Pango complained of during the input, when it goes on.
std::string complaint;

void keepFind(const std::string& what) {
    static const char* const kinds[] = {"ordinary", "hostile", "written"};
    std::string name = kinds[int(input.kind)];
    name += '-';
    for (char c : what.substr(0, what.find_first_of("0123456789\"("))) {
        if (g_ascii_isalnum(c)) name += c;
        else if (name.back() != '-') name += '-';
    }
    for (int i = 0; i < 8; ++i) {
        const std::string path = std::string(findsFolder) + "/" + name + std::to_string(i);
        if (FILE* kept = std::fopen(path.c_str(), "rb")) {
            std::fclose(kept);
            continue;
        }
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(input.data, 1, input.size, out);
            std::fclose(out);
        }
        if (FILE* out = std::fopen((path + ".txt").c_str(), "wb")) {
            std::fprintf(out, "%s\n", what.c_str());
            std::fclose(out);
        }
        return;
    }
}

// With ZD_FUZZ_EDITOR_EXPECT=<words>, only a failure whose message holds
// them fails the input; any other ends it as passed. A failing input cut
// down (by -minimize_crash or by hand) so stays one of the same fault.
const char* expected = nullptr;

[[noreturn]] void fail(const std::string& what) {
    if (expected && what.find(expected) == std::string::npos) throw Failed{};
    std::fprintf(stderr, "editor: %s\n", what.c_str());
    if (findsFolder) {
        keepFind(what);
        throw Failed{};
    }
    std::abort();
}

// The message is made only for a failure: most checks run once a place.
template <typename Message> void require(bool holds, const Message& what) {
    if (!holds) fail(what());
}

// Every check holds for every input but where one is exempt, each
// exemption named: ZD_FUZZ_EDITOR_STRICT naming it (a comma list, or
// "all") takes it away, to search for the fault behind it.
// - clusters (no person writes it): a character as a reader sees it
//   longer than the text view's window of a long run (256 bytes), which
//   takes a letter under a hundred marks or more, or marks run on after
//   nothing past that length: no script puts more than a few on a letter,
//   and the longest a person types, an emoji family of four with skin
//   tones, is 41 bytes. The view and the field cut such a character or
//   run between its code points: a line starts inside it that holds no
//   place, an edit there may leave other lines than a fresh view has, and
//   the field's arrows step by other places than Pango's inside it. A view
//   with no text area looks for a character's edge within 64 bytes of its
//   caret, and steps through a longer character code point by code point
//   (32 marks on a letter; still more than the 41 bytes people type).
// - embeddings (no person writes it): a paragraph that nests embeddings,
//   overrides or isolates deeper than the bidi algorithm's 125 levels,
//   past which it drops them. A person sets a name or a quote apart, a
//   level or two deep; the search met hundreds of overrides run on. There,
//   with hundreds of form feeds after Chinese, a line did not start after
//   each form feed; 130 overrides, or the same text without them, pass.
// - break-runs (no person writes it): a run of hard breaks in a row (FF,
//   VT, NEL, U+2028) longer than the text view's window of a long run
//   (256 bytes: 86 line separators, 128 NELs). A pasted document puts a
//   page break or two between its pages; the search met runs of hundreds,
//   where a line did not start after each break and Right stepped over
//   the breaks at the run's window seams. Runs of 40 of each after Hebrew,
//   Latin or Chinese pass, and one or two breaks placed about every seam
//   of a 6 KB Chinese paragraph.
enum class Exempt { Clusters, Embeddings, BreakRuns };

bool checked(Exempt exemption) {
    static const std::string strict = [] {
        const char* named = std::getenv("ZD_FUZZ_EDITOR_STRICT");
        return "," + std::string(named ? named : "") + ",";
    }();
    static const char* const names[] = {"clusters", "embeddings", "break-runs"};
    return strict.find(",all,") != std::string::npos ||
           strict.find("," + std::string(names[int(exemption)]) + ",") != std::string::npos;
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

// Whether a paragraph of the text nests embeddings, overrides and
// isolates deeper than the bidi algorithm's 125 levels.
bool nestsPastTheDeepestLevel(std::string_view text) {
    int depth = 0;
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        if ((c >= 0x202A && c <= 0x202E && c != 0x202C) || (c >= 0x2066 && c <= 0x2068)) ++depth;
        else if (c == 0x202C || c == 0x2069) depth = std::max(0, depth - 1);
        else if (c == '\n' || c == '\r' || c == 0x2029) depth = 0;
        if (depth > 125) return true;
    }
    return false;
}

// Every place a cursor may stand at in `text` read as one paragraph, its
// end among them, as bytes from `offset`.
void cursorPositions(std::string_view text, size_t offset, std::vector<size_t>& out) {
    const long characters = g_utf8_strlen(text.data(), gssize(text.size()));
    std::vector<PangoLogAttr> attrs(size_t(characters) + 1);
    pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), attrs.data(),
                        int(attrs.size()));
    const char* at = text.data();
    for (long i = 0; i <= characters; ++i, at = g_utf8_next_char(at))
        if (attrs[size_t(i)].is_cursor_position) out.push_back(offset + size_t(at - text.data()));
}

// Each paragraph of the text view's text, ended by LF, CR LF, CR or U+2029.
void forEachParagraph(std::string_view text, const std::function<void(size_t begin, size_t end)>& paragraph) {
    size_t begin = 0;
    for (size_t i = 0;;) {
        size_t length = 0;
        if (i < text.size()) {
            if (text[i] == '\n') length = 1;
            else if (text[i] == '\r') length = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            else if (text.substr(i, 3) == "\u2029") length = 3;
        }
        if (i >= text.size() || length > 0) {
            paragraph(begin, i);
            if (i >= text.size()) break;
            i += length;
            begin = i;
        } else {
            ++i;
        }
    }
}

// The text view's places: those of each paragraph (ended by LF, CR LF, CR
// or U+2029) read alone, so none between CR and LF.
std::vector<size_t> paragraphPlaces(std::string_view text) {
    std::vector<size_t> places;
    forEachParagraph(text, [&](size_t begin, size_t end) { cursorPositions(text.substr(begin, end - begin), begin, places); });
    return places;
}

// The direction a character gives its paragraph, by Pango's own rule for
// a paragraph that finds its direction: that of its bidi type when strong
// (letters, and also an Arabic question mark, Thai digits, marks of
// direction and the embeddings and overrides), none for the others.
PangoDirection strongDirection(gunichar c) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const PangoDirection direction = pango_unichar_direction(c);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return direction == PANGO_DIRECTION_LTR || direction == PANGO_DIRECTION_RTL ? direction : PANGO_DIRECTION_NEUTRAL;
}

// The text view's paragraphs and the way each runs: that of its first
// character that has one, else the one before's (the first such the text's
// first paragraph's with one).
struct Paragraph {
    size_t begin, end; // its text, without the break that ends it
    bool rightToLeft;
};

std::vector<Paragraph> paragraphsOf(std::string_view text) {
    std::vector<Paragraph> paragraphs;
    std::vector<PangoDirection> own;
    forEachParagraph(text, [&](size_t begin, size_t end) {
        PangoDirection direction = PANGO_DIRECTION_NEUTRAL;
        for (const char* at = text.data() + begin; at < text.data() + end && direction == PANGO_DIRECTION_NEUTRAL;
             at = g_utf8_next_char(at))
            direction = strongDirection(g_utf8_get_char(at));
        paragraphs.push_back({begin, end, false});
        own.push_back(direction);
    });
    const auto first = std::find_if(own.begin(), own.end(), [](PangoDirection d) { return d != PANGO_DIRECTION_NEUTRAL; });
    bool before = first != own.end() && *first == PANGO_DIRECTION_RTL;
    for (size_t i = 0; i < paragraphs.size(); ++i)
        before = paragraphs[i].rightToLeft = own[i] == PANGO_DIRECTION_NEUTRAL ? before : own[i] == PANGO_DIRECTION_RTL;
    return paragraphs;
}

size_t characterOf(std::string_view text, size_t byte) { return size_t(g_utf8_strlen(text.data(), gssize(byte))); }

size_t byteOf(std::string_view text, size_t character) {
    const char* end = g_utf8_offset_to_pointer(text.data(), glong(std::min(character, characterOf(text, text.size()))));
    return size_t(end - text.data());
}

bool heldWhole(const std::string& text) {
    return text.find('\0') == std::string::npos && g_utf8_validate(text.data(), gssize(text.size()), nullptr);
}

std::string shown(std::string_view text) { return shownText(text, 200); }

// With ZD_FUZZ_EDITOR_SHOW set, each input's script is written out before
// it runs: a failing input read as what a person did.
bool showsScripts = false;
// With ZD_FUZZ_EDITOR_WRITE=<file>, each input is written there as a
// written input (EditorDrafts.h), to be cut down by hand.
const char* writesScriptTo = nullptr;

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
    std::string_view text; // what the editor holds, for the messages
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

// The last few places of a walk that never stopped, and where it first
// came back to one.
std::string lastOf(const Walk& w, std::string_view text) {
    std::string out = " (" + std::to_string(w.met.size()) + " met";
    for (size_t i = 1; i < w.met.size(); ++i)
        if (std::find(w.met.begin(), w.met.begin() + ptrdiff_t(i), w.met[i]) != w.met.begin() + ptrdiff_t(i)) {
            out += ", again at press " + std::to_string(i) + ": " + std::to_string(w.met[i]) + " \"" +
                   shownAround(text, w.met[i]) + "\" after " + std::to_string(w.met[i - 1]) + " \"" +
                   shownAround(text, w.met[i - 1]) + "\"";
            break;
        }
    out += "; the last met:";
    for (size_t i = w.met.size() > 12 ? w.met.size() - 12 : 0; i < w.met.size(); ++i)
        out += " " + std::to_string(w.met[i]);
    return out + ")";
}

// From wherever the caret is, Left to the end it stops at; from there
// Right meets every place once and stops; then Left meets them all again,
// in the order back. Gives the Right walk.
std::vector<size_t> walkBothWays(const std::string& what, const std::vector<size_t>& places, const Keys& keys,
                                 const std::function<void(size_t)>& visit = {}) {
    const size_t limit = places.size() + 1;
    // Twice: a caret that leans back on a letter typed first steps to its
    // own place, where it shows at its strong caret, and goes on from there.
    for (int i = 0; i < 2; ++i) {
        const Walk toLeftEnd = walk(keys, false, 2 * limit);
        require(toLeftEnd.stopped, [&] { return what + ": Left never stops" + lastOf(toLeftEnd, keys.text); });
    }
    const Walk right = walk(keys, true, limit, visit);
    require(right.stopped, [&] { return what + ": Right never stops (it goes round)" + lastOf(right, keys.text); });
    std::vector<size_t> sorted = right.met;
    std::sort(sorted.begin(), sorted.end());
    require(sorted == places, [&] {
        std::vector<size_t> missing, extra;
        std::set_difference(places.begin(), places.end(), sorted.begin(), sorted.end(), std::back_inserter(missing));
        std::set_difference(sorted.begin(), sorted.end(), places.begin(), places.end(), std::back_inserter(extra));
        std::string out = what + ": Right from the left end meets other places than Pango's: missed" +
                          listed(missing) + "; met twice, or not a place:" + listed(extra) + "; met in turn:" +
                          listed(right.met) + "; it starts at " + std::to_string(right.met.front()) + " \"" +
                          shownAround(keys.text, right.met.front()) + "\" and stops at " +
                          std::to_string(right.met.back()) + " \"" + shownAround(keys.text, right.met.back()) + "\"";
        if (!missing.empty())
            out += "; the first missed: " + std::to_string(missing.front()) + " \"" +
                   shownAround(keys.text, missing.front()) + "\"";
        if (!extra.empty())
            out += "; the first extra: " + std::to_string(extra.front()) + " \"" +
                   shownAround(keys.text, extra.front()) + "\"";
        return out;
    });
    const Walk left = walk(keys, false, limit);
    require(left.stopped, [&] { return what + ": Left never stops" + lastOf(left, keys.text); });
    require(std::equal(left.met.begin(), left.met.end(), right.met.rbegin(), right.met.rend()), [&] {
        size_t i = 0;
        while (i < left.met.size() && i < right.met.size() && left.met[i] == right.met[right.met.size() - 1 - i]) ++i;
        const size_t at = i < left.met.size() ? left.met[i] : left.met.back();
        return what + ": Left walks back other places than Right met, or in another order:" + listed(left.met) +
               " against" + listed(right.met) + "; they part at " + std::to_string(at) + " \"" +
               shownAround(keys.text, at) + "\"";
    });
    return right.met;
}

// A long text's walks cost a press a place, and a field's press costs its
// window: such a text is walked this far from its ends and its caret.
constexpr size_t kMostPressesAround = 48;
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
            require(std::binary_search(places.begin(), places.end(), at), [&] {
                return what + ": " + (right ? "Right" : "Left") + " from " + std::to_string(met.back()) + " goes to " +
                       std::to_string(at) + ", not a place: \"" + shownAround(keys.text, at) + "\"";
            });
            // (The start too may come again: a caret leaning back on a
            // letter typed shows apart from its place.)
            require(std::find(met.begin() + 1, met.end(), at) == met.end(), [&] {
                return what + ": " + (right ? "Right" : "Left") + " meets " + std::to_string(at) +
                       " again: \"" + shownAround(keys.text, at) + "\";" + listed(met);
            });
            // (The caret the edits left may stand inside a letter with its
            // marks, typed before them: no place to come back to.)
            // Nor for the first press, from a caret that may lean back on a
            // letter typed, and show elsewhere than its place.
            const bool fromPlace = i > 0 && std::binary_search(places.begin(), places.end(), met.back());
            keys.press(!right);
            require(!fromPlace || keys.caret() == met.back(), [&] {
                return what + ": " + (right ? "Right" : "Left") + " from " + std::to_string(met.back()) + " goes to " +
                       std::to_string(at) + ", and back from there to " + std::to_string(keys.caret()) + ": \"" +
                       shownAround(keys.text, met.back()) + "\"";
            });
            keys.press(right);
            met.push_back(at);
        }
    }
}

// Whether the text holds a run of hard breaks in a row (FF, VT, NEL,
// U+2028) longer than the text view's window of a long run.
bool holdsLongBreakRun(std::string_view text) {
    size_t run = 0;
    for (size_t at = 0; at < text.size();) {
        size_t length = 0;
        if (text[at] == '\f' || text[at] == '\v') length = 1;
        else if (text.substr(at, 2) == "\u0085") length = 2;
        else if (text.substr(at, 3) == "\u2028") length = 3;
        run = length ? run + length : 0;
        if (run > 256) return true;
        at += length ? length : 1;
    }
    return false;
}

// --- The editors, as the application drives them ------------------------------------

// The text view's margin around its text area.
constexpr CGFloat kInset = 8;
// The text view's window of a long run no line may break in, in bytes.
constexpr size_t kLongCluster = 256;
// A view with no text area steps by characters as a reader sees them,
// found within this many bytes of the caret.
constexpr size_t kEdgeReach = 64;

// Whether the text holds a character, or a run of marks, longer than that
// window: `places` are the text's places as Pango finds them (where marks
// run on after nothing, each mark may be a place of its own).
bool holdsLongCharacter(std::string_view text, const std::vector<size_t>& places, size_t longest = kLongCluster) {
    for (size_t i = 1; i < places.size(); ++i)
        if (places[i] - places[i - 1] > longest) return true;
    size_t marks = 0;
    for (const char* at = text.data(); at < text.data() + text.size();) {
        const char* next = g_utf8_next_char(at);
        marks = g_unichar_ismark(g_utf8_get_char(at)) ? marks + size_t(next - at) : 0;
        if (marks > longest) return true;
        at = next;
    }
    return false;
}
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
    // A selection from a character, `length` characters long (a field
    // takes a caret there): out of 256 of its text, or exact. Gives where
    // it fell, in characters.
    std::function<std::pair<unsigned, unsigned>(unsigned location, unsigned length, bool exact)> select;
    // Its new width, from a step's for each editor.
    std::function<void(const Step&)> setWidth;
    // The part of its bounds a finger reaches: on the screen, above what
    // lies over it.
    std::function<CGRect()> reached;
    std::function<void(const std::string&)> paste;
    // Whether Backspace takes a CR LF whole.
    bool takesBreakWhole;
};

// The text outside what an edit replaced stands as it stood.
void requireKept(const Editor& editor, const std::string& was, size_t from, size_t to, const std::string& what) {
    const std::string& now = editor.text();
    require(heldWhole(now),
            [&] { return editor.name + ": after " + what + ", the text held is no valid UTF-8 without NUL"; });
    require(now.size() >= from + (was.size() - to) && now.compare(0, from, was, 0, from) == 0 &&
                now.compare(now.size() - (was.size() - to), std::string::npos, was, to) == 0,
            [&] {
                return editor.name + ": " + what + " changed the text outside the selection [" + std::to_string(from) +
                       ", " + std::to_string(to) + ") of \"" + shown(was) + "\": now \"" + shown(now) + "\"";
            });
}

void backspace(const Editor& editor) {
    const std::string was = editor.text();
    const std::pair<size_t, size_t> selection = editor.selection();
    const size_t from = selection.first, to = selection.second;
    driver->pressBackspace();
    if (from != to || from == 0) {
        requireKept(editor, was, from, to, "Backspace");
        require(editor.text().size() == was.size() - (to - from), [&] {
            return editor.name + ": Backspace with [" + std::to_string(from) + ", " + std::to_string(to) +
                   ") selected in \"" + shown(was) + "\" left \"" + shown(editor.text()) + "\"";
        });
        return;
    }
    // One character, or a CR LF whole, before the caret; the rest kept.
    const size_t character = size_t(from - size_t(g_utf8_find_prev_char(was.data(), was.data() + from) - was.data()));
    const bool lineBreak = editor.takesBreakWhole && from >= 2 && was.compare(from - 2, 2, "\r\n") == 0;
    const size_t removed = lineBreak ? 2 : character;
    require(editor.text() == was.substr(0, from - removed) + was.substr(from), [&] {
        return editor.name + ": Backspace at " + std::to_string(from) + " of \"" + shown(was) +
               "\" took other than the " + std::to_string(removed) + " bytes before it: now \"" + shown(editor.text()) +
               "\"";
    });
}

// Performs the step; gives it as it fell, its selection or tap exact.
Step perform(const Editor& editor, const Step& step) {
    Step fell = step;
    fell.exact = true;
    switch (step.action) {
    case Action::Type:
    case Action::Paste: {
        const std::string was = editor.text();
        const std::pair<size_t, size_t> selection = editor.selection();
    const size_t from = selection.first, to = selection.second;
        std::string given = step.text;
        if (step.action == Action::Paste) {
            editor.paste(given);
        } else {
            const char* const begin = given.data();
            const char* end = begin;
            for (size_t i = 0; i < kMostTypedCharacters && end < begin + given.size(); ++i) end = g_utf8_next_char(end);
            given.resize(size_t(std::min(end, begin + given.size()) - begin));
            driver->typeText(given);
        }
        const char* what = step.action == Action::Paste ? "a paste" : "typing";
        requireKept(editor, was, from, to, what);
        // It went in where the editor is (a finger that strayed would send
        // the keys elsewhere), but for Return typed into the field.
        const bool returns = !editor.takesBreakWhole && step.action == Action::Type &&
                             given.find_first_not_of('\n') == std::string::npos;
        if (!given.empty() && !returns)
            require(editor.text().size() > was.size() - (to - from),
                    [&] { return editor.name + ": " + what + " of \"" + shown(given) + "\" put nothing in"; });
        break;
    }
    case Action::Backspace:
        for (unsigned i = 0; i < step.count; ++i) backspace(editor);
        break;
    case Action::Select: std::tie(fell.a, fell.b) = editor.select(step.a, step.b, step.exact); break;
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
        const CGRect shown = editor.reached();
        const CGPoint point = step.exact ? CGPointMake(shown.origin.x + step.a, shown.origin.y + step.b)
                                         : CGPointMake(shown.origin.x + shown.size.width * step.a / 256,
                                                       shown.origin.y + shown.size.height * step.b / 256);
        driver->tapAt(editor.view->convertPointToView(point, nullptr));
        fell.a = unsigned(std::lround(point.x - shown.origin.x));
        fell.b = unsigned(std::lround(point.y - shown.origin.y));
        break;
    }
    case Action::Width: editor.setWidth(step); break;
    }
    return fell;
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
    const std::string& text = view.text();
    const size_t lines = view.numberOfLines();
    auto at = [&](size_t i) {
        return " (the caret at byte " + std::to_string(places[i]) + " of \"" + shown(text) + "\")";
    };
    Ref<UITextView> fresh = make<UITextView>(view.frame());
    fresh->setFont(font);
    fresh->setText(text);
    require(fresh->numberOfLines() == lines, [&] {
        return what + ": " + std::to_string(lines) + " lines where a fresh view has " +
               std::to_string(fresh->numberOfLines()) + " for \"" + shown(text) + "\"";
    });
    const std::vector<CGRect> freshCarets = caretsOf(*fresh, places);
    for (size_t i = 0; i < places.size(); ++i)
        require(CGRectEqualToRect(carets[i], freshCarets[i]), [&] {
            return what + ": the caret stands at (" + std::to_string(carets[i].origin.x) + ", " +
                   std::to_string(carets[i].origin.y) + ") where a fresh view's does at (" +
                   std::to_string(freshCarets[i].origin.x) + ", " + std::to_string(freshCarets[i].origin.y) + ")" +
                   at(i);
        });
    fresh->setContentOffset(view.contentOffset());
    const bool editing = view.isEditing();
    if (editing) view.resignFirstResponder();
    require(drawingInSight(view) == drawingInSight(*fresh),
            [&] { return what + ": what is in sight draws otherwise than a fresh view of \"" + shown(text) + "\""; });
    if (editing) view.becomeFirstResponder();

}

// In each paragraph, the key that reads it forward (Right in a
// left-to-right one, Left in a right-to-left one) goes from its start (the
// first line's left or right end) through each of its places once to its
// end (the last line's other end), and from there to the next paragraph's
// start; the other key goes back the same way, and from its start to the
// previous paragraph's end. A draft's paragraphs may run either way: a
// reply quoting an English post goes on in Hebrew.
void walkEachParagraph(const std::string& what, UITextView& view, const std::vector<Paragraph>& paragraphs,
                       const std::vector<size_t>& places, const std::vector<CGRect>& carets,
                       const std::function<size_t(size_t)>& lineOf) {
    const std::string& text = view.text();
    // Each paragraph's places [first, last] and its ends, as indices of `places`.
    struct Ends {
        size_t first, last, start, end;
    };
    std::vector<Ends> ends;
    for (const Paragraph& p : paragraphs) {
        Ends e{};
        e.first = size_t(std::lower_bound(places.begin(), places.end(), p.begin) - places.begin());
        e.last = size_t(std::upper_bound(places.begin(), places.end(), p.end) - places.begin()) - 1;
        // On a line, the place furthest towards `side` (the first of
        // those that show there alike).
        auto furthest = [&](size_t line, bool right, bool firstOfAlike) {
            std::optional<size_t> found;
            for (size_t i = e.first; i <= e.last; ++i) {
                if (lineOf(i) != line) continue;
                const CGFloat x = carets[i].origin.x;
                if (!found || (right ? x > carets[*found].origin.x : x < carets[*found].origin.x) ||
                    (x == carets[*found].origin.x && !firstOfAlike))
                    found = i;
            }
            return *found;
        };
        e.start = furthest(lineOf(e.first), p.rightToLeft, true);
        e.end = furthest(lineOf(e.last), !p.rightToLeft, false);
        ends.push_back(e);
    }
    const auto caret = [&] { return byteOf(text, view.selectedRange().location); };
    const auto put = [&](size_t byte) { view.setSelectedRange(NSMakeRange(characterOf(text, byte), 0)); };
    const auto press = [&](bool right) { view.moveCaret(right ? UITextCaretMovement::Right : UITextCaretMovement::Left); };
    for (size_t k = 0; k < paragraphs.size(); ++k) {
        const Paragraph& p = paragraphs[k];
        const Ends& e = ends[k];
        const std::string which = what + ": in paragraph " + std::to_string(k) + " [" + std::to_string(p.begin) +
                                  ", " + std::to_string(p.end) + "] (" + (p.rightToLeft ? "right-to-left" : "left-to-right") +
                                  ") of \"" + shown(text) + "\", ";
        const std::vector<size_t> own(places.begin() + ptrdiff_t(e.first), places.begin() + ptrdiff_t(e.last) + 1);
        for (const bool forward : {true, false}) {
            const bool right = forward != p.rightToLeft;
            const size_t from = places[forward ? e.start : e.end], to = places[forward ? e.end : e.start];
            const char* key = right ? "Right" : "Left";
            put(from);
            std::vector<size_t> met{from};
            for (size_t i = 0; i < own.size() && met.back() != to; ++i) {
                press(right);
                if (caret() == met.back() || caret() < p.begin || caret() > p.end) break;
                met.push_back(caret());
            }
            std::vector<size_t> sorted = met;
            std::sort(sorted.begin(), sorted.end());
            require(sorted == own && met.back() == to, [&] {
                return which + key + " from " + std::to_string(from) + " \"" + shownAround(text, from) +
                       "\" meets" + listed(met) + " and then " + std::to_string(caret()) + " \"" +
                       shownAround(text, caret()) + "\", where it should meet each of" + listed(own) + " once to " +
                       std::to_string(to) + " \"" + shownAround(text, to) + "\"";
            });
            // And on past the paragraph's end (or start).
            const bool last = forward ? k + 1 == paragraphs.size() : k == 0;
            const size_t beyond = last ? to : forward ? places[ends[k + 1].start] : places[ends[k - 1].end];
            press(right);
            require(caret() == beyond, [&] {
                return which + key + " from " + std::to_string(to) + " \"" + shownAround(text, to) + "\" goes to " +
                       std::to_string(caret()) + " \"" + shownAround(text, caret()) + "\", not " +
                       std::to_string(beyond) + " \"" + shownAround(text, beyond) + "\"";
            });
        }
    }
}

void checkTextView(UITextView& view, const Ref<UIFont>& font, const std::string& what) {
    const std::string& text = view.text();
    require(heldWhole(text), [&] { return what + ": the text held is no valid UTF-8 without NUL"; });
    const std::vector<size_t> places = paragraphPlaces(text);
    const std::vector<CGRect> carets = caretsOf(view, places);
    const CGFloat lineHeight = font->lineHeight();
    // The text area, laid out no narrower than an em.
    const CGFloat given = view.bounds().size.width - 2 * kInset;
    const CGFloat area = given > 0 ? std::max(given, font->pointSize()) : 0;
    const size_t lines = view.numberOfLines();
    auto lineOf = [&](size_t i) { return size_t(std::lround((carets[i].origin.y - kInset) / lineHeight)); };
    auto at = [&](size_t i) {
        return " (the caret at byte " + std::to_string(places[i]) + " of \"" + shown(text) + "\")";
    };
    if (holdsLongCharacter(text, places, area > 0 ? kLongCluster : kEdgeReach) && !checked(Exempt::Clusters)) return;
    if (nestsPastTheDeepestLevel(text) && !checked(Exempt::Embeddings)) return;
    if (holdsLongBreakRun(text) && !checked(Exempt::BreakRuns)) return;

    // Every line holds a place, in order; every caret lies in the content,
    // and within the text area where its line shows more than one
    // character as a reader sees it (a letter wider than the area shows
    // past it, and with it the invisible ones beside it).
    std::vector<size_t> placesOnLine(lines, 0), shownOnLine(lines, 0);
    for (size_t i = 0; i < places.size(); ++i) {
        const size_t line = lineOf(i);
        require(std::abs(carets[i].origin.y - (kInset + lineHeight * CGFloat(line))) < 0.01 && line < lines,
                [&] { return what + ": a caret off the lines" + at(i); });
        require(i == 0 || line >= lineOf(i - 1),
                [&] { return what + ": a caret on a line before the one of the place before" + at(i); });
        require(carets[i].origin.y >= 0 && CGRectGetMaxY(carets[i]) <= view.contentSize().height + 0.01,
                [&] { return what + ": a caret below the content" + at(i); });
        ++placesOnLine[line];
        if (i > 0 && lineOf(i - 1) == line &&
            !g_unichar_iszerowidth(g_utf8_get_char(g_utf8_prev_char(text.data() + places[i]))))
            ++shownOnLine[line];
    }
    for (size_t line = 0; line < lines; ++line)
        require(placesOnLine[line] > 0, [&] { return what + ": line " + std::to_string(line) + " holds no place"; });
    // A line ends at every hard break, as at a line feed: after a
    // paragraph's end, U+2028, VT, FF and NEL the next place starts a line.
    // (A view with no text area lays out nothing: a line a paragraph.)
    for (size_t i = 1; i < places.size(); ++i) {
        const std::string_view before = std::string_view(text).substr(0, places[i]);
        const bool paragraphEnd = before.ends_with('\n') || before.ends_with('\r') || before.ends_with("\u2029");
        const bool lineEnd = before.ends_with('\v') || before.ends_with('\f') || before.ends_with("\u0085") ||
                             before.ends_with("\u2028");
        if (paragraphEnd || (lineEnd && area > 0))
            require(lineOf(i) > lineOf(i - 1), [&] { return what + ": no line starts after a hard break" + at(i); });
    }
    for (size_t i = 0; i < places.size(); ++i)
        if (shownOnLine[lineOf(i)] > 1)
            require(carets[i].origin.x >= kInset && carets[i].origin.x <= kInset + area, [&] {
                return what + ": a caret at x " + std::to_string(carets[i].origin.x) + " outside the text area [" +
                       std::to_string(kInset) + ", " + std::to_string(kInset + area) + "]" + at(i);
            });
    // Along a line of only Latin letters, the carets rise (between its
    // ends: a right-to-left paragraph's line starts at its right and ends
    // at its left), unless a bidi control (an override) turns them. In a
    // view with no text area every caret stands at its line's start.
    const bool bidiControls = holdsBidiControl(text);
    for (size_t first = 0, last; first < places.size() && !bidiControls && area > 0; first = last + 1) {
        last = first;
        while (last + 1 < places.size() && lineOf(last + 1) == lineOf(first)) ++last;
        // The line's text: up to the next line's first place.
        const size_t end = last + 1 < places.size() ? places[last + 1] : text.size();
        const std::string_view letters = std::string_view(text).substr(places[first], end - places[first]);
        if (!std::all_of(letters.begin(), letters.end(), [](char c) { return g_ascii_isalpha(c); })) continue;
        for (size_t i = first + 2; i < last; ++i)
            require(carets[i].origin.x > carets[i - 1].origin.x,
                    [&] { return what + ": a caret not past the one before it on a line of Latin letters" + at(i); });
    }

    checkFresh(view, font, places, carets, what);

    // The walks, from where the edits left the caret: each paragraph alone
    // where they run both ways, else the whole text from its ends.
    const std::vector<Paragraph> paragraphs = paragraphsOf(text);
    if (std::any_of(paragraphs.begin(), paragraphs.end(),
                    [&](const Paragraph& p) { return p.rightToLeft != paragraphs.front().rightToLeft; })) {
        walkEachParagraph(what, view, paragraphs, places, carets, lineOf);
        return;
    }
    view.setSelectedRange(NSMakeRange(view.selectedRange().location, 0));
    const Keys keys{
        [&] { return byteOf(text, view.selectedRange().location); },
        [&](bool right) { view.moveCaret(right ? UITextCaretMovement::Right : UITextCaretMovement::Left); }, text};
    const std::vector<size_t> walked = walkBothWays(what, places, keys);
    // The walk's ends are the text's visual ends: on the first and last
    // lines, at their left and right.
    auto index = [&](size_t place) {
        return size_t(std::lower_bound(places.begin(), places.end(), place) - places.begin());
    };
    const size_t start = index(walked.front()), end = index(walked.back());
    require((lineOf(start) == 0 && lineOf(end) == lines - 1) || (lineOf(end) == 0 && lineOf(start) == lines - 1), [&] {
        return what + ": the walk goes from line " + std::to_string(lineOf(start)) + " to line " +
               std::to_string(lineOf(end));
    });
    for (size_t i = 0; i < places.size(); ++i) {
        if (lineOf(i) == lineOf(start))
            require(carets[i].origin.x >= carets[start].origin.x,
                    [&] { return what + ": the walk starts right of a place on its line" + at(i); });
        if (lineOf(i) == lineOf(end))
            require(carets[i].origin.x <= carets[end].origin.x,
                    [&] { return what + ": the walk ends left of a place on its line" + at(i); });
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
    require(heldWhole(text), [&] { return what + ": the text held is no valid UTF-8 without NUL"; });
    std::vector<size_t> places;
    cursorPositions(text, 0, places);
    if (holdsLongCharacter(text, places) && !checked(Exempt::Clusters)) return;
    auto keysOf = [&](UITextField& f) {
        return Keys{[&f] { return byteOf(f.text(), f.caretPosition()); },
                    [&f](bool right) { f.moveCaret(right ? UITextCaretMovement::Right : UITextCaretMovement::Left); },
                    f.text()};
    };
    // A long text from its caret and its ends, a press a window.
    if (places.size() > kMostWalkedPlaces) {
        walkAround(what, places, keysOf(field), kMostPressesAround);
        for (const UITextCaretMovement end : {UITextCaretMovement::LineStart, UITextCaretMovement::LineEnd}) {
            field.moveCaret(end);
            walkAround(what, places, keysOf(field), kMostPressesAround);
        }
        return;
    }
    // Its drawn caret within the field at every place near the ends and
    // every fourth between (drawing the field costs a layout), and rising
    // along a line of only Latin letters.
    const bool letters = std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isalpha(c); });
    std::optional<CGFloat> lastX;
    const CGRect bounds = field.bounds();
    size_t visited = 0;
    const std::vector<size_t> walked = walkBothWays(what, places, keysOf(field), [&](size_t place) {
        const size_t index = visited++;
        if (index >= 16 && index + 16 < places.size() && index % 4 != 0) return;
        const std::optional<CGRect> caret = drawnCaret(field);
        auto where = [&] { return " (the caret at byte " + std::to_string(place) + " of \"" + shown(text) + "\")"; };
        require(caret.has_value(), [&] { return what + ": no caret drawn" + where(); });
        require(CGRectEqualToRect(CGRectIntersection(bounds, *caret), *caret), [&] {
            return what + ": the caret drawn at (" + std::to_string(caret->origin.x) + ", " +
                   std::to_string(caret->origin.y) + ") lies outside the field" + where();
        });
        if (letters) {
            require(!lastX || caret->origin.x >= *lastX,
                    [&] { return what + ": the caret drawn goes left along Latin letters" + where(); });
            lastX = caret->origin.x;
        }
    });
    (void)font;
    // A fresh field shows the places in the same order.
    Ref<UITextField> fresh = make<UITextField>(field.frame());
    fresh->setFont(field.font());
    fresh->setBorderStyle(field.borderStyle());
    fresh->setText(text);
    require(walkBothWays(what + " (a fresh field)", places, keysOf(*fresh)) == walked,
            [&] { return what + ": the places show in another order than a fresh field's"; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Any warning or critical of Pango or GLib is a fault: a place asked
    // outside a layout's text, text that is no UTF-8.
    // (Nothing is thrown through Pango: a search that goes on notes the
    // complaint and fails the input once Pango has returned.)
    findsFolder = std::getenv("ZD_FUZZ_EDITOR_FINDS");
    expected = std::getenv("ZD_FUZZ_EDITOR_EXPECT");
    g_log_set_default_handler(
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
            if (!(level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))) return;
            const std::string what = std::string(domain ? domain : "") + ": " + (message ? message : "");
            if (!findsFolder && !expected) fail(what);
            if (complaint.empty()) complaint = what;
        },
        nullptr);
    if (!findsFolder && !expected)
        g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    showsScripts = std::getenv("ZD_FUZZ_EDITOR_SHOW") != nullptr;
    writesScriptTo = std::getenv("ZD_FUZZ_EDITOR_WRITE");
    driver = new UITestDriver();
    editors = make<Editors>();
    driver->start(editors);
    return 0;
}

namespace {

int runInput(const std::uint8_t* data, size_t size) {
    const Script script = readScript(data, size);
    input = {data, size, script.kind};
    if (showsScripts) std::fprintf(stderr, "%s", described(script).c_str());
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
            return std::make_pair(byteOf(view.text(), range.location),
                                  byteOf(view.text(), range.location + range.length));
        },
        [&](unsigned a, unsigned b, bool exact) {
            const size_t characters = characterOf(view.text(), view.text().size()) + 1;
            view.setSelectedRange(exact
                                      ? NSMakeRange(a, b)
                                      : NSMakeRange(a * characters / 256, b < 128 ? 0 : (b - 128) * characters / 128));
            return std::make_pair(unsigned(view.selectedRange().location), unsigned(view.selectedRange().length));
        },
        [&](const Step& step) { view.setFrame(CGRectMake(0, 0, step.viewWidth, script.viewHeight)); },
        [&] {
            // The field and the keys lie below the view's top part.
            const CGRect bounds = view.bounds();
            const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
            return CGRectMake(bounds.origin.x, bounds.origin.y, std::min(bounds.size.width, screenWidth),
                              std::min(bounds.size.height, kFieldTop));
        },
        [&](const std::string& text) { view.insertText(text); },
        true,
    };
    Script fell = script;
    fell.steps.clear();
    for (const Step& step : script.steps) fell.steps.push_back(perform(viewEditor, step));
    if (writesScriptTo) {
        // As written, its selections and taps where they fell in the view.
        const std::string input = written(fell);
        if (FILE* out = std::fopen(writesScriptTo, "wb")) {
            std::fwrite(input.data(), 1, input.size(), out);
            std::fclose(out);
        }
    }
    driver->runUntilIdle();
    checkTextView(view, font, "the text view");

    UITextField& field = *editors->field;
    field.setFont(font);
    const CGFloat fieldHeight = field.sizeThatFits(CGSizeMake(script.fieldWidth, 0)).height;
    field.setFrame(CGRectMake(0, kFieldTop, script.fieldWidth, fieldHeight));
    field.setText(script.fieldText);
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
        [&](unsigned a, unsigned, bool exact) {
            field.setCaretPosition(exact ? a : a * (characterOf(field.text(), field.text().size()) + 1) / 256);
            return std::make_pair(unsigned(field.caretPosition()), 0u);
        },
        [&](const Step& step) { field.setFrame(CGRectMake(0, kFieldTop, step.fieldWidth, fieldHeight)); },
        [&] { return field.bounds(); },
        [&](const std::string& text) { field.insertText(text); },
        false,
    };
    for (const Step& step : script.steps) perform(fieldEditor, step);
    driver->runUntilIdle();
    checkField(field, font, "the field");
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (!findsFolder && !expected) return runInput(data, size);
    complaint.clear();
    try {
        runInput(data, size);
        if (!complaint.empty()) fail(complaint);
    } catch (const Failed&) {
        driver->runUntilIdle();
    }
    return 0;
}
