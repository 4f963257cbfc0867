// The lines of a text view's text, laid out a paragraph at a time (private).
//
// A paragraph (ended by a line break) is laid out by Pango alone, wrapped
// at the view's width, in the direction of its first letter that has one,
// as a label sets it (one with none takes the paragraph before it's, the
// first such the text's first), and its lines stand at its start (the
// right for right-to-left) unless the view aligns its text otherwise.
// Carets, selections, taps and the arrow keys go through that layout
// (LayoutCarets.h). What is kept of a paragraph is where its lines start
// and where its first letter of a direction is; its layouts are made again
// when a caret, a tap, a selection or drawing needs them, and the last ones
// used are kept, each with its lines' extents (KeptLayouts.h).
//
// An edit lays out only the paragraphs it touched, and reads a paragraph's
// direction again only where the edit reached its first letter of one.
// Pango's time for a paragraph grows faster than its length, and with the
// square of a run where no line may break (a long address, a word typed on
// and on), so a paragraph longer than kWholeBytes, or with such a run
// longer than kLongRun, is laid out in windows of about kWindowBytes
// (kRunWindowBytes where such a run lies ahead), each starting at a line
// start of the one before, in the paragraph's direction, and ending where
// the whole paragraph may break a line (WindowCut.h); one that holds a
// single line is laid out longer, so that no window ends a line where the
// paragraph does not. Each window is set as the whole paragraph sets its
// lines: what the bidirectional algorithm carries to its start, and from
// the text after its end, is laid out before and after it (BidiState), and
// nothing outside sees those lines or places.
//
// An edit lays out the windows from the one it touches until its new lines
// reach the start of an old window after it whose state there is the same:
// from there the paragraph's lines are those it had. Where they do not
// (every line after the edit moves, as in a run that wraps between letters
// of one width, digits or Chinese), it stops as many lines past the edit as
// the view shows: the paragraph is fresh up to there, and its lines after
// are the old ones, moved, standing in for its height. Whatever reads a
// line or a place there (a line drawn, a caret, a tap, a selection, a line
// counted by its index) first lays out up to it as a fresh layout does,
// and settle() lays out the rest a piece at a time. So a keystroke costs
// about what its own lines and a screenful do, however long its paragraph,
// and what anyone sees is a fresh layout. A paragraph ends at a hard
// break as the string drawing reads one (HardBreak.h); a line ends inside
// it at one of the others, which Pango is handed as a paragraph break of
// the same length, set in the paragraph's direction.
//
// Positions are bytes of the text; x is from the left edge of the text's
// area, in points.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/detail/BidiState.h"
#include "platform/graphics/detail/WindowRule.h"
#include "platform/ui/detail/LayoutCarets.h"

#include <pango/pango.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zd {
class CGContext;
class UIFont;
} // namespace zd

namespace zd::detail {

class KeptLayouts;
struct KeptLayout;

class TextViewLayout {
public:
    // The window rule's (WindowRule.h).
    static constexpr size_t kWholeBytes = WindowRule::kWholeBytes;
    static constexpr size_t kLongRun = WindowRule::kLongRun;
    static constexpr size_t kWindowBytes = WindowRule::kWindowBytes;
    static constexpr size_t kRunWindowBytes = WindowRule::kRunWindowBytes;

    // Of `text`, which the view keeps and changes, telling change().
    explicit TextViewLayout(const std::string& text);
    ~TextViewLayout();
    TextViewLayout(const TextViewLayout&) = delete;
    TextViewLayout& operator=(const TextViewLayout&) = delete;

    // Lays out all of the text afresh in `font`, wrapped at `width` points;
    // a width of none lays out nothing: each paragraph is a line, every
    // place stands at its start, and the arrows step through it a character
    // as a reader sees it at a time.
    void reset(const Ref<UIFont>& font, double width);
    void setAlignment(UITextAlignment alignment) { alignment_ = alignment; }
    // After the bytes [from, oldTo) of the text became [from, newTo); the
    // view shows `linesShown` lines at once.
    void change(size_t from, size_t oldTo, size_t newTo, size_t linesShown);

    // How many lines there are: off by those an edit has not settled yet.
    size_t lineCount() const { return lineCount_; }
    // Whether an edit left lines to settle, and settles them for about
    // `budget` on `clock`; true when all are. A piece lays out one window
    // at least, and no more once the next would, taking as long as the
    // dearest it laid out, end past the budget.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    bool settled() const { return unsettled_ == 0; }
    bool settle(std::chrono::steady_clock::duration budget, const Clock& clock);

    // Lines by their index as it stands, each laid out (settled) first.
    // The line a caret at `byte` stands on: the last that starts at or before it.
    size_t lineOfByte(size_t byte);
    size_t lineBegin(size_t line);
    // Where the next line of its paragraph starts, else the paragraph's end.
    size_t lineEnd(size_t line);
    // Whether the next line goes on with the same paragraph.
    bool lineWraps(size_t line);

    // The line the caret at `byte` shows on: the one that starts there,
    // unless it leans back on the last letter of the line before, which
    // wraps inside a word there.
    size_t lineOfCaret(size_t byte, bool leansBack);
    // Where the caret at `byte` shows (LayoutCarets.h: leaning back or not).
    double caretX(size_t byte, bool leansBack = false);
    // The caret place on the line nearest to x, and whether x fell on the
    // trailing half of the character before it (the caret leans back on it);
    // past a wrapped line's end, its last caret.
    struct Hit {
        size_t byte;
        bool leansBack;
    };
    Hit byteAtX(size_t line, double x);
    // The last caret that shows on the line: its end, but on a line that
    // wraps after a blank, before the blank, and on one that wraps inside a
    // word, after its last letter, leaning back on it.
    Hit lineEndCaret(size_t line);
    // The caret one place to the left or right on screen of one at `byte`
    // (leaning back or not): along its line, else on through its paragraph
    // the way the key reads it, across lines and into the paragraph after
    // (at its start) or before (at its end); npos when nothing lies that way.
    size_t movedVisually(size_t byte, bool leansBack, bool right);
    // What of the bytes [from, to) the line shows, as (left, right) spans.
    std::vector<std::pair<double, double>> selection(size_t line, size_t from, size_t to);
    // The lines [first, end), the text area's top left at `origin`, each
    // line `lineHeight` below the one before, in the context's fill colour.
    void draw(CGContext& context, size_t first, size_t end, CGPoint origin, double lineHeight);

private:
    // A window's layout holds `prefix`, its text, then `suffix`; the
    // prefix's line (when there is one) is none of the paragraph's.
    struct Window {
        size_t begin, end; // its text, from the paragraph's start
        BidiState bidi;    // at its start
        std::string prefix, suffix;
    };
    struct Paragraph {
        size_t begin = 0, end = 0; // bytes of the text; `end` is its break or the text's end
        // Its first letter that has a direction, and where it starts (from
        // the paragraph's start; npos for none).
        PangoDirection own = PANGO_DIRECTION_NEUTRAL;
        size_t ownAt = std::string::npos;
        PangoDirection direction = PANGO_DIRECTION_LTR;
        bool whole = true;              // laid out in one layout, not windows
        std::vector<size_t> lineStarts; // from its start
        std::vector<Window> windows;    // in order; those from `fresh` on are old
        size_t longestWindow = 0;       // the most text any of them held
        // Unless settled: the lines and windows from `frontier` on are those
        // it had before an edit, moved, and the next fresh window starts
        // there, in the state `frontierBidi`.
        bool settled = true;
        size_t fresh = 0;
        size_t frontier = 0;
        BidiState frontierBidi;
    };
    // A line with the layout that holds it.
    struct Placed {
        PangoLayout* layout;
        LineExtent line;
        size_t layoutBegin; // the byte its window's text starts at
        size_t prefix;      // the bytes of its layout's text before the window's
        size_t layoutLength;
        int lineInLayout;
        double x; // of the line's logical left edge, in the text's area
    };
    // A window laid out: its lines' starts (from the paragraph's start),
    // those the paragraph takes from it, and where and in what state the
    // next starts (none after the paragraph's last).
    struct Laid {
        Window window;
        std::vector<size_t> starts;
        bool last = false;
        size_t next = 0;
        BidiState nextBidi;
    };

    bool laidOut() const { return width_ > 0 && font_ != nullptr; }
    // movedVisually() where nothing is laid out.
    size_t movedWithoutLayout(size_t byte, bool right) const;
    size_t paragraphAt(size_t byte) const;
    // The paragraph and its line index of a line.
    std::pair<size_t, size_t> paragraphOfLine(size_t line);
    Paragraph makeParagraph(size_t begin, size_t end) const;
    // Whether `p` is short enough, and free enough of long runs, to be laid
    // out whole.
    bool fitsWhole(const Paragraph& p) const;
    // After the bytes [from, oldTo) of `p` became [from, newTo) (from its
    // start): where its first letter of a direction now is.
    void findOwnAgain(Paragraph& p, size_t from, size_t oldTo, size_t newTo) const;
    // Counts `p` among those with lines to settle, or not.
    void markSettled(Paragraph& p, bool settled);
    // Lays `p` out anew, all of it.
    void layWhole(Paragraph& p);
    // Lays out the window of `p` that starts at `at` in the state `bidi`.
    Laid layWindow(const Paragraph& p, size_t at, const BidiState& bidi);
    // Lays out a window of about `size` bytes from `at`: its lines, its
    // last (cut by its end) among them, but not where the next starts.
    Laid laySized(const Paragraph& p, size_t at, const BidiState& bidi, size_t size);
    // Lays out `p` from its frontier on, as a fresh layout does, until it
    // meets an old window whose start and state are those reached (from
    // there it stands: `p` is settled), or its end, or until `enough(at,
    // lines)` holds for the place reached and the lines laid out.
    void advance(Paragraph& p, const std::function<bool(size_t, size_t)>& enough);
    // An edit of the bytes [from, oldTo) of windowed `p`, now [from, newTo)
    // (from its start), that left its direction and whether it is whole:
    // `linesShown` lines past the edit are laid out.
    void changeWindows(Paragraph& p, size_t from, size_t oldTo, size_t newTo, size_t linesShown);
    // How long a window of `p` from `at` is at first, and where one of
    // about `size` bytes ends: where it starts alone decides, so that an
    // edit's windows are those a fresh layout makes.
    size_t windowBytes(const Paragraph& p, size_t at) const;
    size_t windowEnd(const Paragraph& p, size_t at, size_t size) const;
    std::string laidOutText(const Paragraph& p, const Window& w) const;
    const KeptLayout& layoutOf(const Paragraph& p, const Window& w);
    // Settles what a line's index, or a byte's line, needs: every paragraph
    // before it, and its own up to past it.
    void settleLine(size_t line);
    void settleByte(size_t byte);
    void settleParagraph(size_t index, size_t upTo);
    Placed place(size_t line);
    // `byte` as an index into the placed line's layout, which holds it.
    static int indexIn(const Placed& placed, size_t byte);
    // The line's caret places, in the order they show, as bytes of the text.
    std::vector<CaretPlace> placesOf(size_t line);
    // The direction of the paragraph a line belongs to.
    PangoDirection directionOfLine(size_t line);
    void countLines(size_t from);
    // The direction of the text's first letter that has one (LTR when none
    // has), which paragraphs before it with none of their own take.
    PangoDirection textDirection() const;

    const std::string& text_;
    Ref<UIFont> font_;
    double width_ = 0;
    UITextAlignment alignment_ = UITextAlignment::Left;
    std::vector<Paragraph> paragraphs_;
    std::vector<size_t> firstLines_; // of each paragraph
    size_t lineCount_ = 0;
    size_t unsettled_ = 0; // paragraphs
    PangoDirection textDirection_ = PANGO_DIRECTION_LTR;
    std::unique_ptr<KeptLayouts> kept_;
};

} // namespace zd::detail
