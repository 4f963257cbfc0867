#include "screens/common/PageArithmetic.h"

#include "core/addon/AddonReply.h"

#include <algorithm>

namespace zd::paging {

std::int64_t pageCount(std::int64_t total, std::int64_t perPage) {
    if (total <= 0) return 0;
    if (perPage <= 0) return 1;
    // total + perPage - 1 would overflow near the largest total.
    return total / perPage + (total % perPage != 0 ? 1 : 0);
}

std::int64_t clampPage(std::int64_t page, std::int64_t pages) {
    return std::clamp<std::int64_t>(page, 1, std::max<std::int64_t>(pages, 1));
}

std::int64_t totalHolding(std::int64_t total, std::int64_t rowsHeld) {
    return std::clamp(std::max(total, rowsHeld), std::int64_t{0}, reply::kMaxCount);
}

std::int64_t rowsThroughPage(std::int64_t page, std::int64_t perPage, std::int64_t rowsOnPage) {
    const std::int64_t most = reply::kMaxCount;
    const std::int64_t rows = std::clamp<std::int64_t>(rowsOnPage, 0, most);
    // A page size below 1 holds the whole list on one page.
    if (page <= 1 || perPage < 1) return rows;
    // Both within kMaxCount, so the product and the sum fit 64 bits.
    const std::int64_t before = (std::min(page, most) - 1) * std::min(perPage, most);
    return std::min(before + rows, most);
}

} // namespace zd::paging
