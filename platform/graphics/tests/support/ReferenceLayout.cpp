#include "platform/graphics/tests/support/ReferenceLayout.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/ContextImpl.h"
#include "platform/graphics/tests/support/detail/ReferencePango.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace zd::test {

namespace {

PangoDirection baseOf(ReferenceDirection direction) {
    switch (direction) {
    case ReferenceDirection::LeftToRight: return PANGO_DIRECTION_LTR;
    case ReferenceDirection::RightToLeft: return PANGO_DIRECTION_RTL;
    case ReferenceDirection::Found: break;
    }
    return PANGO_DIRECTION_NEUTRAL;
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
    impl_->context = detail::newReferenceContext(baseOf(shape.direction));
    PangoLayout* layout = impl_->layout = detail::newReferenceLayout(
        impl_->context, font, shape.width, shape.wrapCharacters ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, alignmentOf(shape));
    pango_layout_set_single_paragraph_mode(layout, shape.singleParagraph);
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

std::vector<size_t> ReferenceLayout::cursorPositions() const {
    const char* text = pango_layout_get_text(impl_->layout);
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(impl_->layout, &count);
    std::vector<size_t> places;
    const char* at = text;
    for (int character = 0; character < count; ++character, at = g_utf8_next_char(at)) {
        if (attrs[character].is_cursor_position) places.push_back(size_t(at - text));
        if (!*at) break;
    }
    return places;
}

int ReferenceLayout::lineOf(size_t byte) const {
    int line = 0, x = 0;
    pango_layout_index_to_line_x(impl_->layout, int(byte), /*trailing=*/FALSE, &line, &x);
    return line;
}

double ReferenceLayout::strongCursorX(size_t byte) const {
    PangoRectangle strong;
    pango_layout_get_cursor_pos(impl_->layout, int(byte), &strong, nullptr);
    return points(strong.x);
}

ReferenceLayout::CharacterEdges ReferenceLayout::characterAt(size_t byte) const {
    PangoRectangle box;
    pango_layout_index_to_pos(impl_->layout, int(byte), &box);
    // Pango gives a character that runs right to left a negative width.
    return {lineOf(byte), points(box.x), points(box.x + box.width)};
}

ReferenceLayout::Hit ReferenceLayout::hitOnLine(int line, double x) const {
    PangoLayoutIter* iter = pango_layout_get_iter(impl_->layout);
    for (int i = 0; i < line && pango_layout_iter_next_line(iter);) ++i;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    pango_layout_iter_free(iter);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(impl_->layout, pango_units_from_double(x), logical.y + logical.height / 2, &index, &trailing);
    const char* text = pango_layout_get_text(impl_->layout);
    const char* at = text + index;
    for (int i = 0; i < trailing && *at; ++i) at = g_utf8_next_char(at);
    return {size_t(at - text), trailing > 0};
}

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
