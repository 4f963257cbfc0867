#include "screens/common/PageArithmetic.h"

#include "platform/foundation/Value.h"

#include <algorithm>

namespace zd::paging {

std::int64_t clampCount(std::int64_t count) { return std::clamp<std::int64_t>(count, 0, kMaxCount); }

std::int64_t readCount(const Value& value) { return clampCount(value.integerValue()); }

std::int64_t pageCount(std::int64_t total, std::int64_t perPage) {
    if (total <= 0) return 0;
    if (perPage <= 0) return 1;
    // total + perPage - 1 would overflow near the largest total.
    return total / perPage + (total % perPage != 0 ? 1 : 0);
}

std::int64_t clampPage(std::int64_t page, std::int64_t pages) {
    return std::clamp<std::int64_t>(page, 1, std::max<std::int64_t>(pages, 1));
}

} // namespace zd::paging
