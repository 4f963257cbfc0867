// The Pango side of UIFont and the per-thread Pango context (private).
#pragma once

#include "platform/graphics/UIFont.h"

#include <pango/pangocairo.h>

#include <string>

namespace zd::detail {

// The thread's Pango context: unhinted metrics and unrounded glyph
// positions, so that text measures the same at every scale and in every
// context it is later drawn into.
PangoContext* pangoContext();
// One whose paragraphs all take the direction `base` (LTR or RTL), for
// text that continues a paragraph whose direction is known; NEUTRAL is
// the one above.
PangoContext* pangoContext(PangoDirection base);

} // namespace zd::detail

namespace zd {

struct UIFont::Impl {
    ~Impl() { pango_font_description_free(description); }

    PangoFontDescription* description = nullptr;
    std::string familyName;
    std::string fontName;
    CGFloat pointSize = 0;
    bool bold = false;
    bool italic = false;
    CGFloat ascender = 0, descender = 0, capHeight = 0, xHeight = 0;
};

} // namespace zd
