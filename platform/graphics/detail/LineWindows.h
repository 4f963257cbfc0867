// The lines of a paragraph wrapped in a width, laid out a window at a
// time (private).
//
// Pango lays a paragraph out whole, in time that grows with the square of
// a word longer than a line and faster than the length of a very long
// paragraph. So such a paragraph is handed to Pango a window at a time,
// each starting at the start of a line and a few lines long. Every line of
// a window but its last (which may end early, where the window does) is
// the paragraph's, and the next window starts where that last line did.
// A window's length follows from where it starts alone, never from how
// many lines a caller wants: a walk from any window's start meets the
// windows a walk from the paragraph's start met, so measuring, drawing
// and drawing any part give the same lines, whichever comes first. Where
// a window may start is the caller's choice:
//  - only inside a word no line could break, cut between two characters:
//    such a word is cut the same from any start, so the lines are those
//    of the paragraph laid out whole (but in a script whose letters join,
//    Arabic, where the letter a window starts with is set unjoined: only
//    a run of hundreds of such letters with no space shows it);
//  - at any line's start, for a paragraph too long to lay out whole: a
//    line there may then differ from the whole layout's (a word shaped or
//    a neutral letter ordered by what lies beyond the window), which only
//    a hostile forum's paragraph of tens of kilobytes without a break
//    would show.
// A window that finds no place to start the next grows, up to the end of
// its paragraph; but in a paragraph too long to lay out whole, a window
// whose last line runs into a long run of blanks (which Pango lets hang
// past the width, so the line ends only after them) takes that line with
// the blanks it holds, and the next starts after the run. Every window is
// set in the paragraph's direction, and as the whole paragraph sets those
// lines: what the bidirectional algorithm carries from the text before a
// window, and from the text after it, is laid out before and after it, on
// lines of their own (BidiState), so the window's lines are those of its
// layout after its prefix's line, and every place in them is read back
// less the prefix. The state at each window's start is read on from the
// one before (and kept with the window's mark), never from the
// paragraph's start.
//
//     LineWindows windows(text, start, font, shape, anyStart, keep);
//     while (windows.next()) { ... windows.lines() ... }
#pragma once

#include "platform/graphics/detail/BidiState.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/PreparedText.h"
#include "platform/graphics/detail/WindowRule.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zd {
class UIFont;
}

namespace zd::detail {

// Where a window of a paragraph starts: its offset from the paragraph's
// start, the paragraph's line it starts with, and the bidirectional state
// there (unused at the paragraph's start, which starts in its direction).
struct LineMark {
    size_t offset = 0;
    int line = 0;
    BidiState bidi;
};

class LineWindows {
public:
    // The most text a window of a narrow box holds while it shows two
    // lines or more. Pango's time per byte grows with the window where a
    // word is longer than a line, so windows are short (WindowRule).
    static constexpr size_t kMaxWindowBytes = WindowRule::kRunWindowBytes;

    // Whether some stretch of the text longer than two windows holds no
    // place where a line may break but between two characters: Pango's
    // time for such a text grows with the square of the stretch
    // (WindowRule::holdsLongRun).
    static bool hasUnbrokenRun(std::string_view text) { return WindowRule::holdsLongRun(text); }

    // The lines of the paragraph at `paragraphStart` in `text`, from the
    // window at `from`. `shape` has a width and the paragraph's direction
    // (LTR or RTL). Windows are kept in the layout cache when `keep`.
    // `text` and `font` outlive the windows.
    LineWindows(PreparedText& text, size_t paragraphStart, const UIFont& font, LayoutShape shape, bool anyStart,
                bool keep, LineMark from = {});

    // Lays out the next window; false once every line of the paragraph
    // has been given.
    bool next();

    // The window's layout, read-only, and the paragraph's lines it gives:
    // lines() of them, line(0) the first.
    PangoLayout* layout() const { return layout_.get(); }
    int lines() const { return lines_; }
    PangoLayoutLine* line(int i) const { return pango_layout_get_line_readonly(layout_.get(), windowLine_ + i); }
    // Where the window starts in the prepared text, and its first line.
    size_t start() const { return start_; }
    // Where a line given starts in the prepared text.
    size_t lineStart(int i) const { return start_ + size_t(line(i)->start_index) - prefixBytes_; }
    LineMark mark() const { return {start_ - paragraphStart_, firstLine_, bidi_}; }
    // Whether it holds the paragraph's last line; then end() is the
    // paragraph's break (none at the end of the text).
    bool last() const { return last_; }
    PreparedText::Break end() const { return end_; }

private:
    // Whether the window, which holds `count` lines and no place for the
    // next to start, ends in a run of blanks longer than it: then its
    // lines are taken, and the next window starts after the run.
    bool endsInLongBlankRun(int count);
    // The paragraph's text from `from`, `bytes` of it or up to its break.
    std::string_view paragraphText(size_t from, size_t bytes);
    // Lays out the window's text with what the bidirectional state before
    // and after it makes of its lines; `final` when it ends the paragraph.
    void layOut(LayoutShape shape, bool final);
    // The state after `bytes` of the window.
    BidiState stateAfter(size_t bytes);

    PreparedText& text_;
    size_t paragraphStart_;
    const UIFont& font_;
    LayoutShape shape_;
    bool anyStart_, keep_;
    size_t windowBytes_;
    LayoutRef layout_;
    int lines_ = 0, firstLine_ = 0, nextLine_ = 0;
    size_t start_ = 0, nextStart_ = 0;
    std::string window_;            // its text
    std::string laidOut_;           // the layout's: prefix, window, suffix
    size_t prefixBytes_ = 0;
    int windowLine_ = 0;            // the layout's line the window's first is
    BidiState bidi_, nextBidi_;     // at its start and the next one's
    bool last_ = false;
    PreparedText::Break end_;
};

} // namespace zd::detail
