#include "platform/graphics/detail/LayoutCache.h"

#include "platform/graphics/detail/FontImpl.h"

#include <cstring>

namespace zd::detail {

LayoutCache::LayoutCache(size_t maxEntries, size_t maxTextBytes)
    : maxEntries_(maxEntries), maxTextBytes_(maxTextBytes) {}

LayoutCache::~LayoutCache() = default;

LayoutRef makeLayout(std::string_view text, const UIFont& font, LayoutShape shape) {
    const bool rightToLeft = shape.direction == PANGO_DIRECTION_RTL;
    const bool automatic = !rightToLeft && shape.direction != PANGO_DIRECTION_LTR;
    LayoutRef layout(pango_layout_new(pangoContext(automatic ? PANGO_DIRECTION_NEUTRAL : shape.direction)));
    pango_layout_set_font_description(layout.get(), font.impl().description);
    pango_layout_set_width(layout.get(), shape.width);
    if (shape.width >= 0) pango_layout_set_wrap(layout.get(), shape.wrap);
    // A paragraph that finds its own direction and is right-to-left has
    // its left and right alignments swapped; one told its direction has not.
    PangoAlignment alignment = shape.alignment;
    if (rightToLeft && alignment != PANGO_ALIGN_CENTER)
        alignment = alignment == PANGO_ALIGN_LEFT ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout.get(), alignment);
    if (!automatic) pango_layout_set_auto_dir(layout.get(), FALSE);
    // A word cut at the edge breaks between two characters, as the
    // interface's line breaking does; the shaper would add a hyphen.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    return layout;
}

// Everything that shapes the layout, so that two keys are equal only when
// their layouts would be: the font's family, weight, style, stretch, variant
// and size, the shape, then the text. The fixed-size part comes first and
// the family ends at a NUL, so no two inputs run into the same key.
std::string LayoutCache::keyFor(std::string_view text, const UIFont& font, LayoutShape shape) {
    const PangoFontDescription* description = font.impl().description;
    const char* family = pango_font_description_get_family(description);
    const int fields[] = {int(pango_font_description_get_weight(description)),
                          int(pango_font_description_get_style(description)),
                          int(pango_font_description_get_stretch(description)),
                          int(pango_font_description_get_variant(description)),
                          pango_font_description_get_size(description),
                          int(pango_font_description_get_size_is_absolute(description)),
                          shape.width,
                          shape.width >= 0 ? int(shape.wrap) : 0,
                          int(shape.alignment),
                          int(shape.direction)};
    const size_t familyLength = family ? std::strlen(family) : 0;
    std::string key;
    key.reserve(sizeof fields + familyLength + 1 + text.size());
    key.append(reinterpret_cast<const char*>(fields), sizeof fields);
    key.append(family ? family : "", familyLength);
    key.push_back('\0');
    key.append(text);
    return key;
}

LayoutRef LayoutCache::lookup(std::string_view key) {
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, found->second);
    return shareLayout(found->second->layout.get());
}

LayoutRef LayoutCache::find(std::string_view text, const UIFont& font, LayoutShape shape) {
    return lookup(keyFor(text, font, shape));
}

LayoutRef LayoutCache::layout(std::string_view text, const UIFont& font, LayoutShape shape) {
    std::string key = keyFor(text, font, shape);
    if (LayoutRef kept = lookup(key)) return kept;
    LayoutRef made = makeLayout(text, font, shape);
    // Laid out now, so that every holder only reads it.
    pango_layout_get_line_count(made.get());
    if (text.size() > maxTextBytes_ || maxEntries_ == 0) return made;
    evictBeyond(maxEntries_ - 1, maxTextBytes_ - text.size());
    entries_.push_front({std::move(key), text.size(), shareLayout(made.get())});
    index_.emplace(entries_.front().key, entries_.begin());
    textBytes_ += text.size();
    return made;
}

void LayoutCache::evictBeyond(size_t entries, size_t bytes) {
    while (!entries_.empty() && (entries_.size() > entries || textBytes_ > bytes)) {
        index_.erase(entries_.back().key);
        textBytes_ -= entries_.back().textBytes;
        entries_.pop_back();
    }
}

void LayoutCache::clear() { evictBeyond(0, 0); }

LayoutCache& layoutCache() {
    pangoContext(); // made first, so it outlives the layouts made in it
    thread_local LayoutCache cache;
    return cache;
}

} // namespace zd::detail
