// Carets, selections and taps in one Pango layout of a paragraph (private).
//
// Where a caret stands, which parts of a line a selection covers, what a
// tap hits and where the arrow keys go are read from the layout that is
// drawn, through Pango's own cursor machinery, so they follow the text's
// visual order in either direction. A caret stands at the trailing edge of
// the character before it on its line (after a letter just typed, whichever
// way its run goes: Pango's strong cursor where that character runs the
// way the line does, its weak one where it runs against it), and at the
// line's start edge when it starts the line. Indexes are bytes into the
// layout's text; x and y are the layout's own coordinates, in points.
#pragma once

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/Paragraph.h" // firstStrongDirection
#include "platform/graphics/detail/TextBlock.h" // alignedX

#include <pango/pango.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace zd {
class UIFont;
}

namespace zd::detail {

// A layout of `text` in `font`, in `direction` (LTR or RTL), wrapped at
// `width` points (none: one line), as the string drawing lays out a
// paragraph: its own layout, made alike, so text reads the same in the
// view as in a label.
LayoutRef paragraphLayout(std::string_view text, const UIFont& font, PangoDirection direction, double width);

// A line's logical extent, in the layout's coordinates.
struct LineExtent {
    PangoLayoutLine* line;
    double left, width, top, height;
};
LineExtent lineExtent(PangoLayout* layout, int lineIndex);

// Whether the caret at `index` is the layout's strong cursor (else its weak one).
bool caretIsStrong(PangoLayout* layout, int index);
// The caret's x at `index`.
double caretX(PangoLayout* layout, int index);
// The caret place on the line nearest to x.
int indexAtX(PangoLayout* layout, int lineIndex, double x);
// The caret one place to the left or right on screen, as Pango moves its
// strong cursor (from where the caret shows): -1 before the layout's first
// place, G_MAXINT past its last.
int movedVisually(PangoLayout* layout, int index, bool right);
// The spans of the line that show the bytes [from, to), left to right,
// each as (left, right); within the line's glyphs.
std::vector<std::pair<double, double>> visualRanges(PangoLayout* layout, int lineIndex, int from, int to);

} // namespace zd::detail
