/*
 * Builds Pango layouts from text, font and shape, and reuses them. A lookup writes its inputs into
 * one byte string; a hit hands out another reference to the stored layout, while a miss in
 * layout() builds one and stores it if asked. The shared cache and the byte count are per thread,
 * so neither needs a lock.
 */
#include "platform/graphics/detail/LayoutCache.h"

#include "platform/graphics/detail/FontImpl.h"

#include <algorithm>
#include <cstring>

namespace zd::detail {

LayoutCache::LayoutCache(size_t maxEntries, size_t maxTextBytes) : kept_(maxEntries, maxTextBytes) {}

LayoutCache::~LayoutCache() = default;

namespace {
thread_local size_t laidOut = 0;
} // namespace

size_t bytesLaidOut() { return laidOut; }

int narrowestWidth(const UIFont& font) { return pango_font_description_get_size(font.impl().description); }

LayoutRef makeLayout(std::string_view text, const UIFont& font, LayoutShape shape) {
    // Counted where layouts are built, so a cache hit adds nothing.
    laidOut += text.size();
    const bool automatic = shape.direction != PANGO_DIRECTION_LTR && shape.direction != PANGO_DIRECTION_RTL;
    LayoutRef layout(pango_layout_new(pangoContext(automatic ? PANGO_DIRECTION_NEUTRAL : shape.direction)));
    pango_layout_set_font_description(layout.get(), font.impl().description);
    // Any negative width turns wrapping off. Others are raised to the font size: at 10 points that
    // is 10 * 1024 = 10240 units, so a width of 2000 becomes 10240.
    pango_layout_set_width(layout.get(), shape.width < 0 ? -1 : std::max(shape.width, narrowestWidth(font)));
    if (shape.width >= 0) pango_layout_set_wrap(layout.get(), shape.wrap);
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
    // Pango's automatic direction is on by default and would let the text's own letters override
    // the given one.
    if (!automatic) pango_layout_set_auto_dir(layout.get(), FALSE);
    // A word cut at the edge breaks between two characters, as the
    // interface's line breaking does; the shaper would add a hyphen.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout.get(), attributes);
    // The layout holds its own reference to the list, so ours is dropped.
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    return layout;
}

void layoutKey(std::string& key, std::string_view text, const UIFont& font, LayoutShape shape) {
    const PangoFontDescription* description = font.impl().description;
    const char* family = pango_font_description_get_family(description);
    const bool given = shape.direction == PANGO_DIRECTION_LTR || shape.direction == PANGO_DIRECTION_RTL;
    // Inputs that have no effect are written as one value, the wrap mode without a width as 0 and
    // any automatic direction as NEUTRAL, so that equal layouts share an entry.
    const int fields[] = {int(pango_font_description_get_weight(description)),
                          int(pango_font_description_get_style(description)),
                          int(pango_font_description_get_stretch(description)),
                          int(pango_font_description_get_variant(description)),
                          pango_font_description_get_size(description),
                          int(pango_font_description_get_size_is_absolute(description)),
                          shape.width,
                          shape.width >= 0 ? int(shape.wrap) : 0,
                          given ? int(shape.direction) : int(PANGO_DIRECTION_NEUTRAL)};
    const size_t familyLength = family ? std::strlen(family) : 0;
    key.clear();
    // With 4-byte ints, family "Sans" and text "Hi" take 36 + 4 + 1 + 2 = 43 bytes.
    key.reserve(sizeof fields + familyLength + 1 + text.size());
    key.append(reinterpret_cast<const char*>(fields), sizeof fields);
    key.append(family ? family : "", familyLength);
    key.push_back('\0');
    key.append(text);
}

LayoutRef LayoutCache::find(std::string_view text, const UIFont& font, LayoutShape shape) {
    layoutKey(key_, text, font, shape);
    const LayoutRef* kept = kept_.find(key_);
    // The caller's own reference keeps the layout alive after the cache forgets it.
    return kept ? shareLayout(kept->get()) : nullptr;
}

LayoutRef LayoutCache::layout(std::string_view text, const UIFont& font, LayoutShape shape, bool keep) {
    layoutKey(key_, text, font, shape);
    if (const LayoutRef* kept = kept_.find(key_)) return shareLayout(kept->get());
    LayoutRef made = makeLayout(text, font, shape);
    // Laid out now, so that every holder only reads it.
    pango_layout_get_line_count(made.get());
    // The key is copied, leaving the buffer for the next lookup. A text costing more than the
    // whole bound is still returned, just not stored.
    if (keep) kept_.keep(key_, shareLayout(made.get()), text.size());
    return made;
}

LayoutCache& layoutCache() {
    pangoContext(); // made first, so it outlives the layouts made in it
    thread_local LayoutCache cache;
    return cache;
}

} // namespace zd::detail
