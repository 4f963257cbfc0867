// Tick locations: the data values an axis puts ticks and labels at, a set
// of decimals ordered by value (1.0 and 1 are one location).
#pragma once

#include "platform/foundation/NSDecimal.h"

#include <set>

namespace zd {

struct CHDecimalLess {
    bool operator()(const NSDecimal& a, const NSDecimal& b) const {
        return NSDecimalCompare(a, b) == NSComparisonResult::Ascending;
    }
};

using CHTickLocations = std::set<NSDecimal, CHDecimalLess>;

} // namespace zd
