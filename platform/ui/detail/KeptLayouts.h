// The layouts a text view used last, kept by direction and text (private).
//
// A text view lays out each paragraph, or each window of a long one, in
// its own Pango layout, and a caret, a tap, a selection and every frame
// need the layouts of the lines they touch again. The last ones used are
// kept (a few dozen, a few hundred kilobytes of text), each with the
// extents of its lines read once: Pango walks a layout's lines from its
// first, and computes all of their extents, to give one line's, which
// for every line placed would cost the square of its lines. The font and
// width are the view's; a change of either clears them. A kept layout
// stays valid until the next keep() may push it out.
#pragma once

#include "platform/graphics/detail/LayoutCache.h"
#include "platform/ui/detail/LayoutCarets.h"

#include <pango/pango.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zd::detail {

struct KeptLayout {
    LayoutRef layout;
    std::vector<LineExtent> lines; // each line's logical extent, in order
};

class KeptLayouts {
public:
    static constexpr size_t kMaxEntries = 96;
    static constexpr size_t kMaxBytes = 256 * 1024;

    // The layout kept for `text` in `direction`, or null.
    const KeptLayout* find(PangoDirection direction, std::string_view text);
    // Keeps `layout` of `text` in `direction`, in place of any kept for it.
    const KeptLayout& keep(PangoDirection direction, std::string_view text, LayoutRef layout);
    void clear();

private:
    struct Key {
        PangoDirection direction;
        std::string_view text; // the entry's own copy, or the caller's for a lookup
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Entry {
        std::string text;
        PangoDirection direction;
        KeptLayout kept;
    };

    std::list<Entry> order_; // the most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    size_t bytes_ = 0;
};

} // namespace zd::detail
