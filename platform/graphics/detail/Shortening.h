// A line shortened with "…", and the parts of a long line it reads
// (private).
//
// A truncation mode keeps as much of the text's front (tail), back (head)
// or both (middle) as fits beside "…". Only those ends are read, each as
// far as it takes to be wider than the line and an em, which no shortened
// line can keep whole; so a line of a megabyte is shortened as fast as one
// of a hundred bytes, and to the same line the whole text would give.
#pragma once

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/detail/LayoutCache.h"

#include <cstddef>
#include <string>

namespace zd {
class UIFont;
}

namespace zd::detail {

class PreparedText;

// A part of a text as it shows on one line: hard breaks are spaces.
struct LinePart {
    std::string text;
    bool whole = false; // all of the text from where it was asked
};

// The text from `from` as far as it takes to be wider than `width` on one
// line (spaces at its end left out when `trim`), or all of it: read a
// line of narrow letters at first, and twice as much each time after.
LinePart frontWiderThan(PreparedText& text, size_t from, const UIFont& font, double width, bool trim);

// The text from `from` to its end on one line set in `direction` (LTR or
// RTL: the direction of the paragraph or line it stands for, never one the
// shortened line would find alone), shortened with "…" by a truncation
// mode to fit the width; every hard break in it is a space. When it
// `mayFit` (a box's last line, which may show all that is left) and fits,
// it is shown whole, with no "…"; a line measured as too wide skips that
// look. The layout is shared from the layout cache.
LayoutRef shortened(PreparedText& text, size_t from, const UIFont& font, double width, UILineBreakMode mode,
                    PangoDirection direction, bool mayFit);

} // namespace zd::detail
