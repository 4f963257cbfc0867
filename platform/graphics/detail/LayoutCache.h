// Shaped Pango layouts kept for reuse (private).
//
// Shaping (itemising, font selection and glyph placement) is most of what
// measuring and drawing a string costs, and the same strings come back:
// a label is measured and then drawn, a cell or a thread page is drawn
// again. The cache keeps laid-out layouts by everything that shapes them
// (text, font, width, wrap and alignment) and hands out shared references
// that callers only read. It is bounded by entries and by text bytes, and
// forgets the least recently used first; a layout costs about 1.5 KB plus
// 35 bytes a byte of text, so the bounds hold it near 2 MB and below 4.
// One cache per thread, beside the thread's Pango context its layouts
// belong to.
#pragma once

#include <pango/pangocairo.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zd {
class UIFont;
}

namespace zd::detail {

struct LayoutUnref {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
// A layout held by one reference.
using LayoutRef = std::unique_ptr<PangoLayout, LayoutUnref>;

// Another reference to a layout.
inline LayoutRef shareLayout(PangoLayout* layout) {
    return LayoutRef(layout ? PANGO_LAYOUT(g_object_ref(layout)) : nullptr);
}

// The width of a layout's widest line, in points.
inline double naturalWidth(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return pango_units_to_double(logical.width);
}

// What shapes a layout besides its text and font. A width of -1 is no
// width: one line per paragraph, the wrap mode unused. A direction of LTR
// or RTL is that of a paragraph the text continues (its first paragraph
// takes it rather than finding its own); the alignment stays the one a
// paragraph of that direction would have had.
struct LayoutShape {
    int width = -1; // Pango units
    PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    PangoDirection direction = PANGO_DIRECTION_NEUTRAL;
};

class LayoutCache {
public:
    // A 20-post thread page, laid out and drawn, keeps some 700 (17 KB of text).
    static constexpr size_t kMaxEntries = 1024;
    static constexpr size_t kMaxTextBytes = 64 * 1024;

    explicit LayoutCache(size_t maxEntries = kMaxEntries, size_t maxTextBytes = kMaxTextBytes);
    ~LayoutCache();
    LayoutCache(const LayoutCache&) = delete;
    LayoutCache& operator=(const LayoutCache&) = delete;

    // The layout of `text` in `font` and `shape`, laid out, from the cache
    // or made and kept. The caller must not change it.
    LayoutRef layout(std::string_view text, const UIFont& font, LayoutShape shape = {});
    // The kept layout, or null; a miss makes nothing.
    LayoutRef find(std::string_view text, const UIFont& font, LayoutShape shape = {});

    void clear();
    size_t size() const { return entries_.size(); }
    size_t textBytes() const { return textBytes_; }

private:
    struct Entry {
        std::string key;
        size_t textBytes;
        LayoutRef layout;
    };
    using Order = std::list<Entry>; // most recently used first

    static std::string keyFor(std::string_view text, const UIFont& font, LayoutShape shape);
    LayoutRef lookup(std::string_view key);
    void evictBeyond(size_t entries, size_t bytes);

    size_t maxEntries_, maxTextBytes_;
    size_t textBytes_ = 0;
    Order entries_;
    std::unordered_map<std::string_view, Order::iterator> index_; // views into Entry::key
};

// The calling thread's cache.
LayoutCache& layoutCache();

// A new layout of `text` in `font` and `shape`, not kept.
LayoutRef makeLayout(std::string_view text, const UIFont& font, LayoutShape shape = {});

} // namespace zd::detail
