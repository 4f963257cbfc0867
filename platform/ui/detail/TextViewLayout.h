// The lines of a text view's text, laid out a paragraph at a time (private).
//
// A paragraph (ended by a line break) is laid out by Pango alone, wrapped
// at the view's width, in the direction of its first letter that has one,
// as a label sets it (one with none takes the paragraph before it's, the
// first such the text's first), and its lines stand at its start (the
// right for right-to-left) unless the view aligns its text otherwise.
// Carets, selections, taps and the arrow keys go through that layout
// (LayoutCarets.h). What is kept of a paragraph is where its lines start;
// its layouts are made again when a caret, a tap, a selection or drawing
// needs them, and the last ones used are kept.
//
// An edit lays out only the paragraphs it touched. Pango's time for a
// paragraph grows faster than its length, and with the square of a run
// where no line may break (a long address, a word typed on and on), so a
// paragraph longer than kWholeBytes, or with such a run longer than
// kLongRun, is laid out in windows of about kWindowBytes (kRunWindowBytes
// where runs are long), each starting at a line start of the one before,
// in the paragraph's direction. An edit in it lays out the windows from
// the one it falls in, and only until its new lines reach the start of a
// window after it: from there the paragraph's lines are those it had. So
// a keystroke costs about what its own lines do, however long its
// paragraph (but where every line after it moves, as in text repeating one
// phrase, which costs the rest of the paragraph). Positions are bytes of
// the text; x is from the left edge of the text's area, in points.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/detail/LayoutCarets.h"

#include <pango/pango.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zd {
class CGContext;
class UIFont;
} // namespace zd

namespace zd::detail {

class TextViewLayout {
public:
    static constexpr size_t kWholeBytes = 4096;
    static constexpr size_t kLongRun = 256;
    static constexpr size_t kWindowBytes = 1024;
    static constexpr size_t kRunWindowBytes = 256;

    // Of `text`, which the view keeps and changes, telling change().
    explicit TextViewLayout(const std::string& text);
    ~TextViewLayout();
    TextViewLayout(const TextViewLayout&) = delete;
    TextViewLayout& operator=(const TextViewLayout&) = delete;

    // Lays out all of the text afresh in `font`, wrapped at `width` points;
    // a width of none lays out nothing: each paragraph is a line, and every
    // place stands at its start.
    void reset(const Ref<UIFont>& font, double width);
    void setAlignment(UITextAlignment alignment) { alignment_ = alignment; }
    // After the bytes [from, oldTo) of the text became [from, newTo).
    void change(size_t from, size_t oldTo, size_t newTo);

    size_t lineCount() const { return lineCount_; }
    // The line a caret at `byte` stands on: the last that starts at or before it.
    size_t lineOfByte(size_t byte) const;
    size_t lineBegin(size_t line) const;
    // Where the next line of its paragraph starts, else the paragraph's end.
    size_t lineEnd(size_t line) const;
    // Whether the next line goes on with the same paragraph.
    bool lineWraps(size_t line) const;

    // Where the caret at `byte` shows (LayoutCarets.h: leaning back or not).
    double caretX(size_t byte, bool leansBack = false);
    // The caret place on the line nearest to x, and whether x fell on the
    // trailing half of the character before it (the caret leans back on it).
    struct Hit {
        size_t byte;
        bool leansBack;
    };
    Hit byteAtX(size_t line, double x);
    // The caret one place to the left or right on screen of one at `byte`
    // (leaning back or not), across lines and paragraphs; npos when nothing
    // lies that way.
    size_t movedVisually(size_t byte, bool leansBack, bool right);
    // What of the bytes [from, to) the line shows, as (left, right) spans.
    std::vector<std::pair<double, double>> selection(size_t line, size_t from, size_t to);
    // The lines [first, end), the text area's top left at `origin`, each
    // line `lineHeight` below the one before, in the context's fill colour.
    void draw(CGContext& context, size_t first, size_t end, CGPoint origin, double lineHeight);

private:
    struct Window {
        size_t begin, end; // from the paragraph's start
        size_t firstLine;  // of the paragraph
    };
    struct Paragraph {
        size_t begin = 0, end = 0;                  // bytes of the text; `end` is its break or the text's end
        PangoDirection own = PANGO_DIRECTION_NEUTRAL; // of its first letter that has one
        PangoDirection direction = PANGO_DIRECTION_LTR;
        bool longRun = false;                       // a run of more than kLongRun bytes without a space
        std::vector<size_t> lineStarts;             // from its start
        std::vector<Window> windows;
    };
    // A line with the layout that holds it.
    struct Placed {
        PangoLayout* layout;
        PangoLayoutLine* line;
        size_t layoutBegin; // the byte its layout's text starts at
        size_t layoutLength;
        int lineInLayout;
        double x;           // of the line's logical left edge, in the text's area
        double left;        // the same in the layout's coordinates
    };
    struct Kept;

    bool laidOut() const { return width_ > 0 && font_ != nullptr; }
    size_t paragraphAt(size_t byte) const;
    // The paragraph and its line index of a line.
    std::pair<size_t, size_t> paragraphOfLine(size_t line) const;
    Paragraph makeParagraph(size_t begin, size_t end) const;
    // Lays out `p` from its window `from` on; `tail` are windows it had
    // after the edit, with their lines, moved to the new text: the first
    // whose start its new lines reach is kept with all after it.
    void layWindows(Paragraph& p, size_t from, std::vector<Window> tail, std::vector<size_t> tailLines);
    PangoLayout* layoutOf(const Paragraph& p, const Window& w);
    PangoLayout* makeLayout(std::string_view text, PangoDirection direction);
    Placed place(size_t line);
    // `byte` as an index into the placed line's layout, which holds it.
    static int indexIn(const Placed& placed, size_t byte);
    // The line's caret places, in the order they show, as bytes of the text.
    std::vector<CaretPlace> placesOf(size_t line);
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
    PangoDirection textDirection_ = PANGO_DIRECTION_LTR;
    std::unique_ptr<Kept> kept_;
};

} // namespace zd::detail
