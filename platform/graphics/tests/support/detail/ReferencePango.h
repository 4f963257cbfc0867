// The Pango setup the test references share (private to the test support).
//
// A reference is only worth holding the engine to if Pango measures in it
// as it does in the engine: points as pixels, unhinted metrics and glyphs
// at unrounded places, so a text measures alike at every scale, and a
// word cut at a line's edge breaks with no hyphen added.
#pragma once

#include <pango/pango.h>

namespace zd {
class UIFont;
}

namespace zd::test::detail {

// A context of its own, whose base direction is `direction` (LTR or RTL),
// or whose paragraphs find theirs (NEUTRAL).
PangoContext* newReferenceContext(PangoDirection direction);

// A layout in `context` in `font`, wrapped at `width` points with `wrap`
// (below 0: no width, a line per paragraph), a paragraph set in the
// context's direction unless it finds its own; no text yet.
PangoLayout* newReferenceLayout(PangoContext* context, const UIFont& font, double width, PangoWrapMode wrap);

} // namespace zd::test::detail
