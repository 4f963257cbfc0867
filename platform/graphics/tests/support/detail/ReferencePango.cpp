/*
 * Builds the Pango context and layout that reference measurements run on. The context comes first
 * and carries the font options, resolution and base direction; the layout made in it reads that
 * direction back to decide whether paragraphs find their own.
 */
#include "platform/graphics/tests/support/detail/ReferencePango.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/FontImpl.h"

#include <pango/pangocairo.h>

namespace zd::test::detail {

PangoContext* newReferenceContext(PangoDirection direction) {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // At 72 dots an inch one point is one unit, so a 12 point font is set at 12 units.
    pango_cairo_context_set_resolution(context, 72);
    pango_context_set_round_glyph_positions(context, FALSE);
    if (direction == PANGO_DIRECTION_LTR || direction == PANGO_DIRECTION_RTL) pango_context_set_base_dir(context, direction);
    return context;
}

PangoLayout* newReferenceLayout(PangoContext* context, const UIFont& font, double width, PangoWrapMode wrap) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font.impl().description);
    const PangoDirection base = pango_context_get_base_dir(context);
    // Auto-dir is on by default and would let a paragraph's own letters override the base given.
    if (base == PANGO_DIRECTION_LTR || base == PANGO_DIRECTION_RTL) pango_layout_set_auto_dir(layout, FALSE);
    if (width >= 0) {
        // Pango counts 1024 units a point: 230 becomes 235520.
        pango_layout_set_width(layout, pango_units_from_double(width));
        pango_layout_set_wrap(layout, wrap);
    }
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

} // namespace zd::test::detail
