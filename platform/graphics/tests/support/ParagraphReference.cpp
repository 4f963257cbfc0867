/*
 * Collects a text with the fonts and pictures of its parts as Pango attributes, lays it out once,
 * and tells which line and which stretch of x a range of bytes takes. The constructor and the
 * setters only fill the attribute list; the first question about lines or places builds the
 * layout. That layout is then kept, so each font and picture has to be set before the first
 * question.
 */
#include "platform/graphics/tests/support/ParagraphReference.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/tests/support/detail/ReferencePango.h"

#include <algorithm>

namespace zd::test {

struct ParagraphReference::Impl {
    std::string text;
    Ref<UIFont> font;
    CGFloat width = 0;
    bool rightToLeft = false;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    PangoAttrList* attributes = nullptr;

    ~Impl() {
        if (layout) g_object_unref(layout);
        if (context) g_object_unref(context);
        pango_attr_list_unref(attributes);
    }

    PangoLayout* laidOut() {
        if (layout) return layout;
        context = detail::newReferenceContext(rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
        layout = detail::newReferenceLayout(context, *font, width, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, rightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        pango_layout_set_text(layout, text.data(), int(text.size()));
        // Its own, with the font of each part and the pictures, and no hyphens.
        pango_layout_set_attributes(layout, attributes);
        return layout;
    }
};

ParagraphReference::ParagraphReference(std::string text, const Ref<UIFont>& font, CGFloat width, bool rightToLeft)
    : impl_(std::make_unique<Impl>()) {
    impl_->text = std::move(text);
    impl_->font = font;
    impl_->width = width;
    impl_->rightToLeft = rightToLeft;
    impl_->attributes = pango_attr_list_new();
    // The attribute keeps Pango's default range, the whole text: a hyphen at a break inside a word
    // would take width that no byte accounts for.
    pango_attr_list_insert(impl_->attributes, pango_attr_insert_hyphens_new(FALSE));
    setFont(0, impl_->text.size(), font);
}

ParagraphReference::~ParagraphReference() = default;

// Changing the list, where inserting would only add to it, puts the new font in place of the one
// set before: in 20 bytes, a font set from 5 to 9 leaves the first font on 0 to 5 and 9 to 20.
void ParagraphReference::setFont(size_t from, size_t to, const Ref<UIFont>& font) {
    PangoAttribute* attribute = pango_attr_font_desc_new(font->impl().description);
    attribute->start_index = guint(from);
    attribute->end_index = guint(to);
    pango_attr_list_change(impl_->attributes, attribute);
}

void ParagraphReference::setPicture(size_t at, CGSize size) {
    // y runs down from the baseline, so a picture 16 points high begins at -16 and ends on it.
    PangoRectangle logical{0, -pango_units_from_double(size.height), pango_units_from_double(size.width),
                           pango_units_from_double(size.height)};
    PangoAttribute* attribute = pango_attr_shape_new(&logical, &logical);
    attribute->start_index = guint(at);
    attribute->end_index = guint(at + 3);
    pango_attr_list_insert(impl_->attributes, attribute);
}

int ParagraphReference::lineCount() { return pango_layout_get_line_count(impl_->laidOut()); }

std::vector<ParagraphReference::Place> ParagraphReference::placesOf(size_t from, size_t to) {
    PangoLayout* layout = impl_->laidOut();
    std::vector<Place> places;
    for (int index = 0; index < pango_layout_get_line_count(layout); ++index) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, index);
        // Cut to the line first, since Pango runs a range that passes the line's end on to the
        // layout's edge: of bytes 5 to 14, a line holding 10 to 18 is asked for 10 to 14.
        const size_t start = std::max(from, size_t(line->start_index));
        const size_t end = std::min(to, size_t(line->start_index + line->length));
        if (start >= end) continue;
        int* ranges = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, int(start), int(end), &ranges, &count);
        std::vector<Place> found;
        for (int i = 0; i < count; ++i)
            found.push_back({index, pango_units_to_double(ranges[2 * i]), pango_units_to_double(ranges[2 * i + 1])});
        g_free(ranges);
        // Stretches that touch are one.
        std::sort(found.begin(), found.end(), [](const Place& a, const Place& b) { return a.left < b.left; });
        for (const Place& place : found) {
            // Stretches from 0 to 12.5 and from 12.5 to 20 become one from 0 to 20, but never
            // across two lines.
            if (!places.empty() && places.back().line == index && place.left <= places.back().right + 0.01)
                places.back().right = std::max(places.back().right, place.right);
            else
                places.push_back(place);
        }
    }
    return places;
}

} // namespace zd::test
