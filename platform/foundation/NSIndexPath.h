// NSIndexPath: a path of indexes into nested lists. Tables name a row in a
// section with the first two (section, row); a path may be of any length,
// from one index on. A plain value, ordered index by index, a shorter path
// before the longer ones it begins.
#pragma once

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace zd {

struct NSIndexPath {
    long section = 0;
    long row = 0;
    // The indexes past the second, for longer paths.
    std::vector<long> more{};
    // 1 for a path of one index (section only); 2 and up otherwise.
    std::size_t count = 2;

    static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }
    static NSIndexPath indexPathWithIndex(long index) { return {index, 0, {}, 1}; }
    static NSIndexPath indexPathWithIndexes(std::initializer_list<long> indexes);

    std::size_t length() const { return count; }
    // The index at position; 0 past the end.
    long indexAtPosition(std::size_t position) const;
    NSIndexPath indexPathByAddingIndex(long index) const;
    // Without the last index; an empty path stays empty of meaning (length 0).
    NSIndexPath indexPathByRemovingLastIndex() const;

    friend bool operator==(const NSIndexPath& a, const NSIndexPath& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const NSIndexPath& a, const NSIndexPath& b) { return compare(a, b) <=> 0; }

private:
    static int compare(const NSIndexPath& a, const NSIndexPath& b);
};

inline NSIndexPath NSIndexPath::indexPathWithIndexes(std::initializer_list<long> indexes) {
    NSIndexPath path{0, 0, {}, 0};
    for (long index : indexes) path = path.indexPathByAddingIndex(index);
    return path;
}

inline long NSIndexPath::indexAtPosition(std::size_t position) const {
    if (position >= count) return 0;
    if (position == 0) return section;
    if (position == 1) return row;
    return more[position - 2];
}

inline NSIndexPath NSIndexPath::indexPathByAddingIndex(long index) const {
    NSIndexPath path = *this;
    if (count == 0) path.section = index;
    else if (count == 1) path.row = index;
    else path.more.push_back(index);
    ++path.count;
    return path;
}

inline NSIndexPath NSIndexPath::indexPathByRemovingLastIndex() const {
    NSIndexPath path = *this;
    if (count == 0) return path;
    if (count > 2) path.more.pop_back();
    else if (count == 2) path.row = 0;
    else path.section = 0;
    --path.count;
    return path;
}

inline int NSIndexPath::compare(const NSIndexPath& a, const NSIndexPath& b) {
    std::size_t shared = a.count < b.count ? a.count : b.count;
    for (std::size_t i = 0; i < shared; ++i) {
        long x = a.indexAtPosition(i), y = b.indexAtPosition(i);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.count == b.count ? 0 : a.count < b.count ? -1 : 1;
}

} // namespace zd
