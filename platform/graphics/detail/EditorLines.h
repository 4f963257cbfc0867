// Lines of a layout made outside the string drawing, painted as it paints
// its own (private to the platform libraries).
//
// The editable text view lays its text out with Pango itself, so that its
// caret, selection and taps stand in the very layout it draws. It makes
// its layouts in the thread's Pango context (pangoContext, FontImpl.h)
// with the font's description, and paints their lines here: each in its
// font's line height as a label's line is, with the context's fill
// colour, alpha, shadow and clip, and a recording context notes the text.
#pragma once

#include "platform/graphics/Geometry.h"

#include <pango/pango.h>

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace zd {
class CGContext;
}

namespace zd::detail {

struct EditorLine {
    PangoLayoutLine* line;
    double left; // where the line's logical left edge goes
    double top;  // the top of its line height
};

// Lines of one layout in one paint, each drawn whole, as a label's are. A
// recording notes the text they show: the lines' own, or the bytes
// [shown.first, shown.second) of the layout's text where the rest of
// those lines shows nothing.
void paintEditorLines(CGContext& context, PangoLayout* layout, const std::vector<EditorLine>& lines,
                      double lineHeight, std::pair<size_t, size_t> shown = {std::string_view::npos, 0});

} // namespace zd::detail
