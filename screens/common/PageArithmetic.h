// The arithmetic of paged lists, for every screen that reads a total or a
// page number from a forum's reply. The total is read as every count is
// (reply::count: never negative, never more than reply::kMaxCount), and the
// page arithmetic built on it never overflows, whatever it is handed.
#pragma once

#include <cstdint>

namespace zd {

namespace paging {

// ceil(total / perPage): 0 for a total of 0 or less; a page size below 1
// holds the whole list on one page.
std::int64_t pageCount(std::int64_t total, std::int64_t perPage);

// The page within 1..pages (page 1 when there are none).
std::int64_t clampPage(std::int64_t page, std::int64_t pages);

// A total that is at least the rows a list holds: a forum that lists rows
// under a total of 0, or of fewer than it lists, has at least those. Never
// more than reply::kMaxCount. Only the rows the total counts are handed in
// (an article's comments, not the article above them).
std::int64_t totalHolding(std::int64_t total, std::int64_t rowsHeld);

// The rows a paged list holds through the page it shows: the full pages
// before it and this page's own rows, so that a page the forum sent is
// always inside the count shown. Never more than reply::kMaxCount.
std::int64_t rowsThroughPage(std::int64_t page, std::int64_t perPage, std::int64_t rowsOnPage);

} // namespace paging
} // namespace zd
