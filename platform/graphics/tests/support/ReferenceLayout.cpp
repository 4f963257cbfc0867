#include "platform/graphics/tests/support/ReferenceLayout.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/ContextImpl.h"
#include "platform/graphics/detail/FontImpl.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace zd::test {

namespace {

// A context of its own, set as the engine's: glyphs placed where their
// unhinted metrics put them, so a text measures alike at every scale.
PangoContext* referenceContext(ReferenceDirection direction) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72);
    pango_context_set_round_glyph_positions(context, FALSE);
    if (direction == ReferenceDirection::LeftToRight) pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
    if (direction == ReferenceDirection::RightToLeft) pango_context_set_base_dir(context, PANGO_DIRECTION_RTL);
    return context;
}

PangoAlignment alignmentOf(const ReferenceShape& shape) {
    // Pango turns left and right about for a paragraph that finds itself
    // right to left, but not for one set so: there a line starts at the right.
    const bool flip = shape.direction == ReferenceDirection::RightToLeft;
    switch (shape.alignment) {
    case UITextAlignment::Center: return PANGO_ALIGN_CENTER;
    case UITextAlignment::Right: return flip ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    case UITextAlignment::Left: break;
    }
    return flip ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
}

double points(int units) { return pango_units_to_double(units); }

} // namespace

struct ReferenceLayout::Impl {
    ~Impl() {
        if (layout) g_object_unref(layout);
        if (context) g_object_unref(context);
    }
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
};

ReferenceLayout::ReferenceLayout(std::string_view text, const UIFont& font, ReferenceShape shape)
    : impl_(std::make_unique<Impl>()) {
    impl_->context = referenceContext(shape.direction);
    PangoLayout* layout = impl_->layout = pango_layout_new(impl_->context);
    pango_layout_set_font_description(layout, font.impl().description);
    if (shape.direction != ReferenceDirection::Found) pango_layout_set_auto_dir(layout, FALSE);
    if (shape.width >= 0) {
        pango_layout_set_width(layout, pango_units_from_double(shape.width));
        pango_layout_set_wrap(layout, shape.wrapCharacters ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_alignment(layout, alignmentOf(shape));
    // A word cut at a line's edge breaks between two characters, with no hyphen added.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout, text.data(), int(text.size()));

    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        ReferenceLine read{size_t(line->start_index), size_t(line->length), points(logical.x), points(logical.width),
                           line->resolved_dir == PANGO_DIRECTION_RTL, {}};
        int x = 0;
        for (GSList* run = line->runs; run; run = run->next) {
            auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
            const int width = pango_glyph_string_get_width(glyphs->glyphs);
            read.runs.push_back({size_t(glyphs->item->offset), size_t(glyphs->item->length), points(x), points(width),
                                 glyphs->item->analysis.level % 2 == 1});
            x += width;
        }
        lines_.push_back(std::move(read));
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

ReferenceLayout::~ReferenceLayout() = default;

void ReferenceLayout::draw(CGContext& context, CGPoint origin, double pitch, CGRect clip, int first, int count) const {
    const int end = count < 0 ? int(lines_.size()) : std::min(int(lines_.size()), first + count);
    if (!CGRectIsNull(clip)) {
        const CGRect device = context.convertRectToDeviceSpace(clip);
        const double left = std::floor(device.origin.x), top = std::floor(device.origin.y);
        clip = context.convertRectToUserSpace(CGRectMake(left, top, std::ceil(CGRectGetMaxX(device)) - left,
                                                         std::ceil(CGRectGetMaxY(device)) - top));
    }
    CGContext::Impl& d = context.impl();
    const CGColor color = d.state.fill;
    // Painting consumes the path: the caller's is kept aside.
    cairo_path_t* saved = cairo_copy_path(d.cr);
    cairo_new_path(d.cr);
    d.render([&](cairo_t* cr, double alpha) {
        cairo_save(cr);
        if (!CGRectIsNull(clip)) {
            cairo_rectangle(cr, clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
            cairo_clip(cr);
        }
        d.setSource(cr, color, alpha);
        for (int i = std::max(first, 0); i < end; ++i) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(impl_->layout, i);
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            const double top = origin.y + (i - first) * pitch;
            const double baseline = top + (pitch - points(logical.height)) / 2 - points(logical.y);
            cairo_move_to(cr, origin.x + lines_[size_t(i)].x - points(logical.x), baseline);
            pango_cairo_show_layout_line(cr, line);
        }
        cairo_restore(cr);
    });
    cairo_new_path(d.cr);
    if (saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(d.cr, saved);
    cairo_path_destroy(saved);
}

} // namespace zd::test
