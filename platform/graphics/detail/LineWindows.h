// The lines of a text wrapped in a width, laid out a window at a time
// (private).
//
// Pango lays a paragraph out whole, and the time it takes grows with the
// square of the paragraph's length where a word is longer than a line: a
// box of two lines would pay for every line of a megabyte. So Pango is
// handed a window of the text instead, starting at the start of a line and
// about as long as the lines still wanted. Every line of the window but
// its last is a line of the whole text, since where a line ends depends
// only on the text up to where it could next break; the last one starts
// the next window, in the direction of the paragraph it continues, and
// such a window ends with that paragraph so that the next finds its own
// direction. A text costs what its wanted lines hold, and all of its
// lines cost time linear in its length.
//
//     LineWindows windows(text, font, shape);
//     while (windows.next(linesStillWanted)) { ... windows.lines() ... }
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/detail/LayoutCache.h"

#include <cstddef>
#include <string_view>

namespace zd {
class UIFont;
}

namespace zd::detail {

class PreparedText;

class LineWindows {
public:
    // The most text a window of a narrow box holds while it shows two
    // lines or more. Pango's time per byte grows with the window where a
    // word is longer than a line, so windows are short.
    static constexpr size_t kMaxWindowBytes = 256;
    // A text no longer than this, with no word longer than two windows,
    // is laid out whole rather than in windows, as it always was: Pango's
    // time for it is small, and one cached layout serves it every time.
    static constexpr size_t kWholeTextBytes = 4096;
    static bool laidOutWhole(std::string_view text);

    // `shape` has a width; `text` and `font` outlive the windows.
    LineWindows(PreparedText& text, const UIFont& font, LayoutShape shape);

    // Lays out the next window, with room for about `lines` more lines;
    // false once every line of the text has been given.
    bool next(int lines);

    // The window's layout, read-only; its first lines() lines are the text's.
    PangoLayout* layout() const { return layout_.get(); }
    int lines() const { return lines_; }
    // Where the window starts in the prepared text.
    size_t start() const { return start_; }
    // Whether it starts a paragraph: the text's start, or after a line break.
    bool startsParagraph() const { return startsParagraph_; }
    // Where its first line lies below the text's first, in points.
    CGFloat top() const { return top_; }
    // Whether it holds the text's last line.
    bool last() const { return last_; }

private:
    PreparedText& text_;
    const UIFont& font_;
    LayoutShape shape_;
    size_t bytesPerLine_;
    LayoutRef layout_;
    int lines_ = 0;
    size_t start_ = 0, nextStart_ = 0;
    CGFloat top_ = 0, nextTop_ = 0;
    PangoDirection nextDirection_ = PANGO_DIRECTION_NEUTRAL;
    bool startsParagraph_ = true, nextStartsParagraph_ = true;
    bool last_ = false;
};

} // namespace zd::detail
