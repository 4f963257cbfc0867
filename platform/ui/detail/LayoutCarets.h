// Carets, selections and taps in one Pango layout of a paragraph (private).
//
// Where a caret stands, which parts of a line a selection covers, what a
// tap hits and where the arrow keys go are read from the layout that is
// drawn, so they follow the text's visual order in either direction. A
// caret is a place (a byte index where Pango lets a cursor stand) and a
// side: it shows at Pango's strong cursor for the place, or, leaning
// back, at the trailing edge of the character before it on its line (where
// it stands after that character was typed, or after a tap on its
// trailing half, whichever way its run goes). The arrow keys step through
// the line's places in the order their carets show: from a caret at its
// strong cursor, to the place beside its own in that order; from one that
// leans back, to the nearest place past where it shows. So a walk from
// either end of a line meets every place once, in the order a person sees
// them. Pango's own visual moves are not used for that: in a line with
// bidi controls they pass over places, and between the lines of a wrapped
// right-to-left paragraph they can stick.
// Indexes are bytes into the layout's text; x and y are the layout's own
// coordinates, in points, unless said otherwise.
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
// Every line's extent, in one walk: lineExtent walks the lines from the
// first (and Pango reckons all their extents) for each.
std::vector<LineExtent> lineExtents(PangoLayout* layout);

// The caret's x at `index`: Pango's strong cursor, or leaning back, the
// trailing edge of the character before it (the strong cursor where the
// place starts its line).
double caretX(PangoLayout* layout, int index, bool leansBack = false);
// The same for a caret on `line` (its extent known).
double caretX(PangoLayout* layout, const LineExtent& line, int index, bool leansBack);
// The caret place on the line nearest to x, and whether it leans back
// (the point lies on the trailing half of the character before it).
struct CaretHit {
    int index;
    bool leansBack;
};
CaretHit caretAtX(PangoLayout* layout, int lineIndex, double x);
// The same on a line whose extent is known.
CaretHit caretAtX(PangoLayout* layout, const LineExtent& line, double x);

// A place a caret may stand at on a line, and where its strong cursor shows.
struct CaretPlace {
    int index; // bytes into the layout's text
    double x;  // of its strong cursor, from the line's logical left edge
};
// The places of the line whose indexes lie in [from, to], in the order
// their carets show, left to right: every place Pango lets a cursor stand
// (never inside a letter with its marks), the line's end among them, each
// at the x where Pango shows its strong cursor. Places whose carets show
// at one x (beside a bidi control) come in the line's reading order.
// Costs a pass over the line, and a walk of a right-to-left one at each
// of its ends.
std::vector<CaretPlace> visualPlaces(PangoLayout* layout, const LineExtent& line, int from, int to);
// Whether Pango's strong cursor at a place stands at the trailing edge of
// the character before it (at level `before`; the line's level at its
// start), rather than at the leading edge of the one after it (at level
// `after`; the line's level at its end), on a line that runs right to left
// or not: where the one before runs the line's way and is not embedded
// deeper than the one after, unless that one runs against the line.
bool strongAtTrailingEdge(int before, int after, bool rightToLeftLine);
// The index of the place next to the right or left on a line, of a caret
// at `index` that shows at `shownX` (the line's coordinates, as the
// places' x); -1 when there is none that way. A caret at its place that
// does not lean back steps to the place's neighbour in `places`, wherever
// Pango draws it; one set inside a letter with its marks steps out to
// that letter's edge the arrow points to; one that leans back steps from
// where it shows, to the nearest place past it (or to its own place's
// neighbour where it shows at that place).
int visualStep(const std::vector<CaretPlace>& places, int index, double shownX, bool leansBack, bool right);

// The spans of the line that show the bytes [from, to), left to right,
// each as (left, right); within the line's glyphs.
std::vector<std::pair<double, double>> visualRanges(PangoLayout* layout, int lineIndex, int from, int to);
// The same on a line whose extent is known.
std::vector<std::pair<double, double>> visualRanges(const LineExtent& line, int from, int to);

} // namespace zd::detail
