// Every paged list against a forum whose replies claim any count: nothing,
// a negative one, one, a page's worth and one more, a trillion and the
// largest 64-bit number, with a page size preference of 0 (the list's own
// fallback) and 1. One reply answers every command with the same number in
// every count field ("total_posts", "total_pms", "total_conversations",
// "total_threads", "total_albums", "total_articles", a row's "total_posts"
// and "total_messages", the thread's "page"), so each screen reads the keys
// it knows. A list keeps a count it can show, never below the rows it holds
// (with the thread, never below the pages before the one it was sent), its
// strip holds a few tabs, and nothing it writes names a negative or an
// impossible number. A page turned to is inside the count, whatever the
// total the forum claims.
#include "core/addon/AddonReply.h"
#include "core/state/Preferences.h"
#include "lattice/controls/LTTab.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "platform/ui/UITableView.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/PageArithmetic.h"
#include "screens/common/tests/support/EveryListFixture.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/thread/PageTabStrip.h"
#include "screens/thread/ThreadTableViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zd {
namespace {

namespace keys = preference_keys;

// The reply's data, with the count in every field that holds one.
std::string replyData(const std::string& count) {
    return R"({"total_posts":)" + count + R"(,"total_pms":)" + count + R"(,"total_conversations":)" + count +
           R"(,"total_threads":)" + count + R"(,"total_albums":)" + count + R"(,"total_articles":)" + count +
           R"(,"page":)" + count + R"(,"canpost":true,"folders":{"0":"Inbox"},)" +
           R"("posts":[{"post_id":1,"post_title":"Hello","post_content":"Hello","post_author_name":"ann"}],)" +
           R"("pms":[{"id":1,"title":"Hello","message":"Hi","username":"ann"}],)" +
           R"("conversations":[{"conversation_id":1,"title":"Hello","username":"ann","total_messages":)" + count +
           R"(}],"threads":[{"thread_id":1,"thread_title":"Hello","forum_title":"Lobby","total_posts":)" + count +
           R"(}],"albums":[{"albumid":1,"title":"Trip"}],"articles":[{"articleid":1,"title":"News"}]})";
}

// A page of every list: the total as written in every count field, the
// page, and that many rows in every list.
std::string pageData(const std::string& total, int page, int rows) {
    auto list = [&](const std::function<std::string(int)>& row) {
        std::string text = "[";
        for (int i = 1; i <= rows; ++i) text += (i > 1 ? "," : "") + row(page * 1000 + i);
        return text + "]";
    };
    auto id = [](int i) { return std::to_string(i); };
    return R"({"total_posts":)" + total + R"(,"total_pms":)" + total + R"(,"total_conversations":)" + total +
           R"(,"total_threads":)" + total + R"(,"total_albums":)" + total + R"(,"page":)" + std::to_string(page) +
           R"(,"canpost":true,"folders":{"0":"Inbox"},"posts":)" +
           list([&](int i) { return R"({"post_id":)" + id(i) + R"(,"post_content":"Hello","post_author_name":"ann"})"; }) +
           R"(,"pms":)" + list([&](int i) { return R"({"id":)" + id(i) + R"(,"title":"Hello","username":"ann"})"; }) +
           R"(,"conversations":)" +
           list([&](int i) { return R"({"conversation_id":)" + id(i) + R"(,"title":"Hello","username":"ann"})"; }) +
           R"(,"threads":)" +
           list([&](int i) { return R"({"thread_id":)" + id(i) + R"(,"thread_title":"Hello","forum_title":"Lobby"})"; }) +
           R"(,"albums":)" + list([&](int i) { return R"({"albumid":)" + id(i) + R"(,"title":"Trip"})"; }) + "}";
}

// The numbers written in the text, as written ("-1" with its sign).
std::vector<std::string> numbersIn(const std::string& text) {
    std::vector<std::string> numbers;
    for (size_t i = 0; i < text.size();) {
        const bool sign = text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (!sign && !std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        numbers.push_back(text.substr(i, end - i));
        i = end;
    }
    return numbers;
}

class PagedListCountsTest : public test::EveryListFixture {
protected:
    std::string standingData() const override { return replyData(count); }

    // The texts the list shows: its section titles and the paging rows'
    // captions and the rows' post counts.
    static std::vector<std::string> shownTexts(LTTableViewController& screen) {
        std::vector<std::string> texts;
        Ref<LTTableViewDataSource> source = screen.dataSource();
        Ref<UITableView> table = screen.tableView();
        if (!source || !table) return texts;
        for (long section = 0; section < source->numberOfSectionsInTableView(*table); ++section) {
            texts.push_back(source->tableViewTitleForHeaderInSection(*table, section));
            for (long row = 0; row < source->tableViewNumberOfRowsInSection(*table, section); ++row) {
                Ref<Object> item = source->tableViewObjectForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(row, section));
                if (auto button = std::dynamic_pointer_cast<ButtonTableItem>(item); button && button->caption())
                    texts.push_back(*button->caption());
                if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(item); thread && thread->threadPosts())
                    texts.push_back(*thread->threadPosts());
            }
        }
        return texts;
    }

    std::string count = "0";
};

TEST_F(PagedListCountsTest, EveryListReadsAnyCountAsOneItCanShow) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t counts[] = {0, -1, 1, 10, 11, 20, 21, 1'000'000'000'000, most, -most - 1};
    for (int perPage : {0, 1}) {
        defaults->setObject(Value(perPage), keys::ThreadsPerFetch);
        defaults->setObject(Value(perPage), keys::PostsPerPage);
        data().readPreferences();
        for (std::int64_t written : counts) {
            count = std::to_string(written);
            // Each list holds one row: a total below it reads as that row.
            const std::int64_t clamped = std::clamp<std::int64_t>(written, 0, reply::kMaxCount);
            const std::int64_t expected = std::max<std::int64_t>(clamped, 1);
            // The thread also reads the page it was sent, the same number:
            // its total holds the pages before that one and its row.
            const std::int64_t postsPerPage = perPage < 1 ? ThreadTableViewController::kDefaultPostsPerPage : perPage;
            const std::int64_t threadExpected =
                clamped <= 1 ? expected : std::min(std::max(clamped, (clamped - 1) * postsPerPage + 1), reply::kMaxCount);
            for (const test::PagedScreen& paged : screens()) {
                SCOPED_TRACE(std::string(paged.name) + " told of " + count + " at a page size preference of " +
                             std::to_string(perPage));
                const size_t asked = site.requestCount();
                Ref<LTTableViewController> screen = paged.open();
                ASSERT_TRUE(screen);
                ASSERT_TRUE(driver->runUntil([&] { return site.requestCount() > asked && !paged.loading(*screen); }, 20));
                driver->runUntilIdle();

                if (std::optional<std::int64_t> kept = paged.count(*screen)) {
                    EXPECT_EQ(*kept, std::string(paged.name) == "thread" ? threadExpected : expected);
                }
                if (Ref<PageTabStrip> strip = paged.strip(*screen); strip && !strip->tabItems().empty()) {
                    EXPECT_LE(strip->tabItems().size(), 64u) << "a few tabs, never one a page";
                    EXPECT_GE(strip->currentPage(), 1);
                    EXPECT_LE(strip->currentPage(), strip->pageCount());
                }
                if (auto thread = std::dynamic_pointer_cast<ThreadTableViewController>(screen)) {
                    EXPECT_GE(thread->currentPage(), 1);
                    EXPECT_LE(thread->currentPage(), std::max<std::int64_t>(thread->pageCount(), 1));
                }
                for (const std::string& text : shownTexts(*screen))
                    for (const std::string& number : numbersIn(text)) {
                        std::int64_t value = -1;
                        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
                        EXPECT_TRUE(error == std::errc() && value >= 0 && value <= reply::kMaxCount)
                            << "\"" << text << "\" names " << number;
                    }
                navigator->removeAllViewControllers();
                driver->runUntilIdle();
            }
        }
    }
}

// Whatever total the forum claims, the page it sent is inside the count
// shown: on page p of a list of 10 a page, the count held is at least the
// rows of the pages before it and this page's own rows, so the strip and
// the caption name page p of at least p, never page 1 of 1 over page 3's
// rows. A total far above what exists leaves its last page empty, and the
// strip stays there to lead back to the first.
TEST_F(PagedListCountsTest, APageTheForumSentIsInsideTheCountShown) {
    defaults->setObject(Value(10), keys::ThreadsPerFetch);
    defaults->setObject(Value(10), keys::PostsPerPage);
    data().readPreferences();
    constexpr long LastTab = -1;
    struct Case {
        const char* total;
        long page; // LastTab: the strip's last tab
        int rows;
        std::int64_t held;
    };
    const Case cases[] = {
        {"-1", 3, 10, 30},
        {"0", 3, 4, 24},
        {"5", 3, 1, 21},
        {"\"NaN\"", 3, 7, 27},
        {"25", 3, 5, 25},
        {"1000", 3, 10, 1000},
        {"1e300", 3, 10, reply::kMaxCount},
        {"1e300", LastTab, 0, reply::kMaxCount},
    };
    // The lists paged by number; the others load more rows below theirs.
    const std::set<std::string> numbered{"thread", "messages", "conversations", "subscriptions", "albums"};
    // The lists that know which page came: the thread's reply names it, the
    // albums' is the one asked. The messages, conversations and
    // subscriptions are not told, and a forum answers a page past its end
    // with its last one, so of them only the way back is asked.
    const std::set<std::string> knowTheirPage{"thread", "albums"};
    for (const test::PagedScreen& paged : screens()) {
        if (!numbered.contains(paged.name)) continue;
        for (const Case& c : cases) {
            if (c.page != LastTab && !knowTheirPage.contains(paged.name)) continue;
            SCOPED_TRACE(std::string(paged.name) + " told of " + c.total + " with " + std::to_string(c.rows) +
                         " rows on page " + (c.page == LastTab ? std::string("last") : std::to_string(c.page)));
            const std::string firstTotal = c.page == LastTab ? c.total : "1000";
            served = pageData(firstTotal, 1, 10);
            size_t asked = site.requestCount();
            Ref<LTTableViewController> screen = paged.open();
            ASSERT_TRUE(screen);
            ASSERT_TRUE(driver->runUntil([&] { return site.requestCount() > asked && !paged.loading(*screen); }, 20));
            driver->runUntilIdle();
            Ref<PageTabStrip> strip = paged.strip(*screen);
            ASSERT_TRUE(strip && !strip->tabItems().empty());
            const auto& tabs = strip->tabItems();
            auto tab = c.page == LastTab ? std::prev(tabs.end()) : std::find_if(tabs.begin(), tabs.end(), [&](const Ref<LTTabItem>& item) {
                return item->title() == std::to_string(c.page);
            });
            ASSERT_NE(tab, tabs.end());
            const long page = c.page == LastTab ? std::stol((*tab)->title()) : c.page;

            served = pageData(c.total, static_cast<int>(page), c.rows);
            asked = site.requestCount();
            strip->tabBarTabSelected(*strip, static_cast<long>(tab - tabs.begin()));
            ASSERT_TRUE(driver->runUntil([&] { return site.requestCount() > asked && !paged.loading(*screen); }, 20));
            driver->runUntilIdle();

            EXPECT_EQ(paged.count(*screen), std::optional<std::int64_t>(c.held));
            const std::int64_t pages = paging::pageCount(c.held, 10);
            EXPECT_EQ(strip->currentPage(), page);
            EXPECT_EQ(strip->pageCount(), pages);
            if (auto thread = std::dynamic_pointer_cast<ThreadTableViewController>(screen)) {
                EXPECT_EQ(thread->currentPage(), page);
                if (c.rows > 0) {
                    std::vector<std::string> texts = shownTexts(*screen);
                    ASSERT_FALSE(texts.empty());
                    EXPECT_EQ(texts.back().rfind("You are on page " + std::to_string(page) + " of " + std::to_string(pages) + ".", 0), 0u)
                        << texts.back();
                }
            }

            // The way back: the strip's first tab, in view and not covered.
            served = pageData(c.total, 1, 10);
            asked = site.requestCount();
            if (driver->tap("Page 1")) {
                EXPECT_TRUE(driver->runUntil([&] { return site.requestCount() > asked && !paged.loading(*screen); }, 20));
            } else {
                ADD_FAILURE() << "the strip's first page cannot be tapped";
            }
            navigator->removeAllViewControllers();
            driver->runUntilIdle();
        }
    }
}

} // namespace
} // namespace zd
