/*
 * Keeps layouts in a list ordered by last use, with a hash index from direction and text to the
 * list's entries. Both a hit and a new layout move to the front, and the back is dropped when a
 * limit is passed.
 */
#include "platform/ui/detail/KeptLayouts.h"

#include <functional>

namespace zd::detail {

size_t KeptLayouts::KeyHash::operator()(const Key& key) const {
    return std::hash<std::string_view>{}(key.text) ^ size_t(key.direction);
}

const KeptLayout* KeptLayouts::find(PangoDirection direction, std::string_view text) {
    auto found = index_.find({direction, text});
    if (found == index_.end()) return nullptr;
    // Splicing moves the node itself, so the index's iterators and pointers to the entry stay
    // valid.
    order_.splice(order_.begin(), order_, found->second);
    return &found->second->kept;
}

const KeptLayout& KeptLayouts::keep(PangoDirection direction, std::string_view text, LayoutRef layout) {
    if (auto found = index_.find({direction, text}); found != index_.end()) {
        order_.splice(order_.begin(), order_, found->second);
        KeptLayout& kept = found->second->kept;
        // The extents are read before the move empties the reference. The text is the same, so the
        // byte count stands.
        kept.lines = lineExtents(layout.get());
        kept.layout = std::move(layout);
        return kept;
    }
    std::vector<LineExtent> lines = lineExtents(layout.get());
    order_.push_front({std::string(text), direction, {std::move(layout), std::move(lines)}});
    // The key views the entry's own string, which stays put in its list node, not the caller's
    // text.
    index_.emplace(Key{direction, order_.front().text}, order_.begin());
    bytes_ += text.size();
    // The newest always stays, however long its text.
    while (order_.size() > 1 && (order_.size() > kMaxEntries || bytes_ > kMaxBytes)) {
        const Entry& oldest = order_.back();
        bytes_ -= oldest.text.size();
        // Erased before the entry goes, since the index key views its text.
        index_.erase(Key{oldest.direction, oldest.text});
        order_.pop_back();
    }
    return order_.front().kept;
}

void KeptLayouts::clear() {
    index_.clear();
    order_.clear();
    bytes_ = 0;
}

} // namespace zd::detail
