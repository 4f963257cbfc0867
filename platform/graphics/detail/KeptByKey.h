// Values kept by a text key, the least recently used forgotten first
// (private): the store behind the layout caches.
//
// Bounded by entries and by a cost each value declares (the bytes of its
// key and what it holds), so that a few long texts and many short ones
// are held alike. A value costlier than the whole bound is not kept.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zd::detail {

template <typename Value>
class KeptByKey {
public:
    KeptByKey(size_t maxEntries, size_t maxCost) : maxEntries_(maxEntries), maxCost_(maxCost) {}
    KeptByKey(const KeptByKey&) = delete;
    KeptByKey& operator=(const KeptByKey&) = delete;

    // The value kept under `key`, now the most recently used, or null.
    const Value* find(std::string_view key) {
        auto found = index_.find(key);
        if (found == index_.end()) return nullptr;
        entries_.splice(entries_.begin(), entries_, found->second);
        return &found->second->value;
    }

    // Keeps `value` under `key` (in place of any kept before), unless it
    // costs more than the bound.
    void keep(std::string key, Value value, size_t cost) {
        if (auto found = index_.find(key); found != index_.end()) {
            cost_ -= found->second->cost;
            entries_.erase(found->second);
            index_.erase(found);
        }
        if (cost > maxCost_ || maxEntries_ == 0) return;
        forgetBeyond(maxEntries_ - 1, maxCost_ - cost);
        entries_.push_front({std::move(key), std::move(value), cost});
        index_.emplace(entries_.front().key, entries_.begin());
        cost_ += cost;
    }

    void clear() { forgetBeyond(0, 0); }
    size_t size() const { return entries_.size(); }
    size_t cost() const { return cost_; }

private:
    struct Entry {
        std::string key;
        Value value;
        size_t cost;
    };
    using Order = std::list<Entry>; // most recently used first

    void forgetBeyond(size_t entries, size_t cost) {
        while (!entries_.empty() && (entries_.size() > entries || cost_ > cost)) {
            index_.erase(entries_.back().key);
            cost_ -= entries_.back().cost;
            entries_.pop_back();
        }
    }

    size_t maxEntries_, maxCost_;
    size_t cost_ = 0;
    Order entries_;
    std::unordered_map<std::string_view, typename Order::iterator> index_; // views into Entry::key
};

} // namespace zd::detail
