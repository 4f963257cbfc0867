// Shaped Pango layouts kept for reuse (private).
//
// Shaping (itemising, font selection and glyph placement) is most of what
// measuring and drawing a string costs, and the same strings come back:
// a label is measured and then drawn, a cell or a thread page is drawn
// again. The cache keeps laid-out layouts by everything that shapes them
// (text, font, width, wrap and direction; a text is laid out a paragraph
// at a time and placed and aligned by the caller, so alignment is not
// among them) and hands out shared references that callers only read. It
// is bounded by entries and by text bytes, and forgets the least recently
// used first; a layout costs about 1.5 KB plus 35 bytes a byte of text, so
// the bounds hold it near 2 MB and below 4. One cache per thread, beside
// the thread's Pango context its layouts belong to.
#pragma once

#include "platform/graphics/detail/KeptByKey.h"

#include <pango/pangocairo.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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

// The narrowest width a text in the font is broken into lines at, in Pango
// units: an em. Pango aborts the program when asked to break a line
// narrower than about a space that carries a mark, where punctuation or a
// digit follows it ("التنوين ً..." below three points at 17), and a line
// under an em holds a letter or two at most, so a narrower width is laid
// out at an em. (Sizes are in Pango units of points, or of pixels where
// absolute; the context draws at 72 dpi, where the two are one.)
int narrowestWidth(const UIFont& font);

// What shapes a layout besides its text and font. A width of -1 is no
// width: one line per paragraph, the wrap mode unused. A direction of LTR
// or RTL is given to a text that cannot find its own (a paragraph with no
// letter of a direction takes the one before it) or that continues a
// paragraph whose direction is known; NEUTRAL lets each paragraph find
// its own from its first letter of a direction. Layouts are left-aligned:
// the caller places each line.
struct LayoutShape {
    int width = -1; // Pango units
    PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
    PangoDirection direction = PANGO_DIRECTION_NEUTRAL;
};

// The key of a layout: everything that shapes it, the fixed-size part
// first and the font's family ended by a NUL, so that no two inputs run
// into the same key. Written into `key`, which a caller may reuse.
void layoutKey(std::string& key, std::string_view text, const UIFont& font, LayoutShape shape);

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
    // or made (and kept, when `keep`). The caller must not change it.
    LayoutRef layout(std::string_view text, const UIFont& font, LayoutShape shape = {}, bool keep = true);
    // The kept layout, or null; a miss makes nothing.
    LayoutRef find(std::string_view text, const UIFont& font, LayoutShape shape = {});

    void clear() { kept_.clear(); }
    size_t size() const { return kept_.size(); }
    size_t textBytes() const { return kept_.cost(); }

private:
    KeptByKey<LayoutRef> kept_; // cost: the bytes of text
    std::string key_;           // reused for every lookup
};

// The calling thread's cache.
LayoutCache& layoutCache();

// A new layout of `text` in `font` and `shape`, not kept.
LayoutRef makeLayout(std::string_view text, const UIFont& font, LayoutShape shape = {});

// The bytes of text this thread has handed to Pango to lay out, for tests
// that hold a box to laying out about what it shows.
size_t bytesLaidOut();

} // namespace zd::detail
