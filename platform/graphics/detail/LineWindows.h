// The lines of a text wrapped in a width, laid out a window at a time
// (private).
//
// Pango lays a paragraph out whole, and the time it takes grows with the
// square of the paragraph's length where a word is longer than a line: a
// box of two lines would pay for every line of a megabyte. So Pango may be
// handed a window of the text instead, starting at the start of a line and
// about as long as the lines still wanted. A window's lines are the whole
// text's only where nothing before its start could change them, so a
// window starts only where that holds:
//  - at a paragraph's start (Pango lays out each paragraph on its own);
//  - inside a word no line could break, cut between two characters, as
//    such a word is cut the same from any start;
//  - in plain text (see isPlain), at a line that starts with a Latin letter:
//    every character of such text is set left to right, in the fonts and
//    script of its own letters, whatever came before it.
// Every line of a window before such a start is a line of the whole text,
// since where a line ends depends only on the text up to where it could
// next break; a window that finds no such start grows, up to the end of
// its paragraph. A window that continues a paragraph takes the paragraph's
// direction and ends with it, so that the next finds its own direction.
//
//     LineWindows windows(text, font, shape, plain);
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
    // is laid out whole in any box, as it always was: Pango's time for it
    // is small, and one cached layout serves it every time.
    static constexpr size_t kWholeTextBytes = 4096;
    // In a box tall enough to show all of it (one with no height limit),
    // a text up to what the layout cache keeps is laid out whole too, so
    // that measuring or drawing it again finds its layout kept; so is one
    // that windows could not start inside (not plain, with no long word).
    static constexpr size_t kWholeUnlimitedBytes = LayoutCache::kMaxTextBytes;

    // Whether some stretch of the text longer than two windows holds no
    // place where a line may break but between two characters: Pango's
    // time for such a text grows with the square of the stretch.
    static bool hasUnbrokenRun(std::string_view text);
    // Whether every character of the text is of the Latin script or of
    // none (digits, punctuation, symbols, emoji, combining marks), with no
    // right-to-left letter, Arabic digit or direction control among them.
    // Bytes that are not UTF-8 count as the replacement character.
    static bool isPlain(std::string_view text);

    // `shape` has a width; `text` and `font` outlive the windows. `plain`
    // is isPlain of the whole text.
    LineWindows(PreparedText& text, const UIFont& font, LayoutShape shape, bool plain);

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
    bool plain_;
    size_t bytesPerLine_;
    LayoutRef layout_;
    int lines_ = 0;
    size_t start_ = 0, nextStart_ = 0;
    CGFloat top_ = 0, nextTop_ = 0;
    PangoDirection nextDirection_ = PANGO_DIRECTION_NEUTRAL;
    bool startsParagraph_ = true, nextStartsParagraph_ = true;
    bool last_ = false;
};

// While one lives, every text on its thread is laid out whole, as Pango
// lays out a text given all of it: the drawing windows must equal.
class WholeLayoutScope {
public:
    WholeLayoutScope();
    ~WholeLayoutScope();
    WholeLayoutScope(const WholeLayoutScope&) = delete;
    WholeLayoutScope& operator=(const WholeLayoutScope&) = delete;
    static bool active();

private:
    bool before_;
};

} // namespace zd::detail
