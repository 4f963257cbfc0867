// The arithmetic of paged lists, for every screen that reads a total or a
// page number from a forum's reply. Those numbers are the forum's word, not
// ours: any 64-bit value may arrive, so a count is first brought into what
// a list can show (never negative, never more than kMaxCount), and the
// page arithmetic built on it never overflows, whatever it is handed.
#pragma once

#include <cstdint>
#include <limits>

namespace zd {

class Value;

namespace paging {

// The most entries a list counts: what a 32-bit count holds, so a page
// number or a total also fits the int a screen keeps it in.
inline constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// A count as a list can show it: below 0 reads as 0, above kMaxCount as
// kMaxCount.
std::int64_t clampCount(std::int64_t count);
// The reply's count (0 when missing or not a number), clamped.
std::int64_t readCount(const Value& value);

// ceil(total / perPage): 0 for a total of 0 or less; a page size below 1
// holds the whole list on one page.
std::int64_t pageCount(std::int64_t total, std::int64_t perPage);

// The page within 1..pages (page 1 when there are none).
std::int64_t clampPage(std::int64_t page, std::int64_t pages);

} // namespace paging
} // namespace zd
