// Any bytes as the data of a paged list's reply, every count field read as
// the screens read it. A count kept is the written one brought into 0 to
// the most a list counts; the pages of any total at any page size are its
// exact ceiling (against a wide division), a page read lies within them,
// and the page strip, handed the raw total as a screen may, picks the
// first, the current and the last page and a few more in order, never a
// number of tabs that grows with the pages.
#include "core/addon/AddonReply.h"
#include "fuzz/ReplyData.h"
#include "screens/common/PageArithmetic.h"
#include "screens/thread/PageTabStrip.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kCountFields[] = {"total_posts",   "total_pms",      "total_conversations", "total_threads",
                                        "total_albums",  "total_articles", "total_messages",      "total_forums"};

// ceil(total / perPage) as the lists mean it, in 128 bits.
__int128 widePages(std::int64_t total, std::int64_t perPage) {
    if (total <= 0) return 0;
    if (perPage <= 0) return 1;
    return (static_cast<__int128>(total) + perPage - 1) / perPage;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    std::optional<zd::Value> parsed = zd::fuzz::replyData(bytes, size);
    if (!parsed) return 0;
    // Read as the screens read a reply: through a constant value, which no lookup changes.
    const zd::Value& data = *parsed;
    namespace paging = zd::paging;
    const std::int64_t perPage = data["perpage"].integerValue();
    const std::int64_t page = data["page"].integerValue();
    // A narrow screen, a wide one, and what the reply asks for within reason.
    const double widths[] = {320, 1024, static_cast<double>(std::clamp<std::int64_t>(data["width"].integerValue(), 0, 2048))};

    for (const char* field : kCountFields) {
        const std::int64_t written = data[field].integerValue();
        const std::int64_t kept = zd::reply::count(data[field]);
        if (kept != std::clamp<std::int64_t>(written, 0, zd::reply::kMaxCount)) std::abort();

        for (std::int64_t total : {kept, written}) {
            const std::int64_t pages = paging::pageCount(total, perPage);
            if (pages != widePages(total, perPage)) std::abort();
            const std::int64_t shownPage = paging::clampPage(page, pages);
            if (shownPage < 1 || shownPage > std::max<std::int64_t>(pages, 1)) std::abort();
            if (page >= 1 && page <= pages && shownPage != page) std::abort();
            if (pages < 1) continue;

            for (double width : widths) {
                const std::vector<long> shown = zd::PageTabStrip::choosePages(pages, shownPage, width);
                if (shown.empty() || shown.front() != 0 || shown.back() != pages - 1) std::abort();
                if (!std::binary_search(shown.begin(), shown.end(), shownPage - 1)) std::abort();
                if (std::adjacent_find(shown.begin(), shown.end(), [](long a, long b) { return a >= b; }) != shown.end())
                    std::abort();
                // Every pass turns on the next page from the start, at least
                // 30 wide, and at most four pages in all.
                const size_t passes = static_cast<size_t>(width / 30) + 2;
                if (shown.size() > 3 + 4 * passes) std::abort();
            }
        }
    }
    return 0;
}
