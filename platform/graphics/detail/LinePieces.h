// A line of text that is not wrapped, of any length, laid out in pieces
// (private).
//
// Pango lays out a line in time that grows faster than the line, and its
// units overflow past about two million points: a megabyte on one line
// would take minutes and measure as nothing. So a line longer than a
// paragraph laid out whole is laid out in pieces, each cut after a space
// where one is near (so that no shaping crosses a cut) and else between
// two characters, and set one after another, left to right. The line ends
// at a line or paragraph break, and the next line starts after it.
//
//     LinePieces pieces(text, font);
//     while (pieces.next()) { ... pieces.x(), pieces.width() ... }
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/detail/LayoutCache.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zd {
class UIFont;
}

namespace zd::detail {

class PreparedText;

class LinePieces {
public:
    static constexpr size_t kPieceBytes = 4096;
    static constexpr size_t kMaxTabs = 256;
    static constexpr size_t kNoLine = std::string::npos;

    // Whether Pango sets `line` on one line in time near its length: it
    // holds no more than kMaxTabs tabs.
    static bool setsQuickly(std::string_view line);

    // The line that starts at `from` in `text`; both outlive the pieces.
    LinePieces(PreparedText& text, const UIFont& font, size_t from = 0);

    // Lays out the next piece; false once the line is done.
    bool next();

    PangoLayout* layout() const { return layout_.get(); }
    // Where the piece starts along the line, and its width, in points.
    CGFloat x() const { return x_; }
    CGFloat width() const { return width_; }
    // The height of the tallest piece so far: once the line is done, the line's.
    CGFloat height() const { return height_; }
    // Once the line is done: where its text ends (at its break, or the
    // text's end), and where the next line starts, or kNoLine.
    size_t lineEnd() const { return lineEnd_; }
    size_t following() const { return following_; }

    // The width of the whole line.
    CGFloat lineWidth();

private:
    PreparedText& text_;
    const UIFont& font_;
    size_t from_;
    LayoutRef layout_;
    CGFloat x_ = 0, width_ = 0, height_ = 0;
    size_t lineEnd_ = 0;
    size_t following_ = kNoLine;
    bool done_ = false;
};

} // namespace zd::detail
