// Every list whose rows show a date, against a forum that writes the dates
// three ways: a number of seconds, the same number as text, and a date for
// people. A row shows the forum's own date text and no date for the other
// two, as a post does (`reply::dateText`): a list never shows
// "1734000000" where a date belongs, nor a post's header as its poster's
// join date.
#include "lattice/tables/LTTableViewDataSource.h"
#include "platform/ui/UITableView.h"
#include "screens/common/tests/support/EveryListFixture.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/news/NewsSectionTableItem.h"
#include "screens/profile/ProfilePhotosAlbumsTableAlbumItem.h"
#include "screens/thread/PostTableItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zd {
namespace {

// How the forum writes each row's date, in row order, and what the row shows.
struct WrittenDate {
    const char* written;
    const char* shown;
};
constexpr WrittenDate kDates[] = {
    {"1734000000", ""},
    {R"("1734000000")", ""},
    {R"("Today, 14:05")", "Today, 14:05"},
};

// Every list's rows, each row's date in every field a list reads one from.
std::string datedData() {
    auto list = [](const std::string& row) {
        std::string text = "[";
        int id = 1;
        for (const WrittenDate& date : kDates) {
            std::string filled = row;
            for (size_t at; (at = filled.find("ID")) != std::string::npos;) filled.replace(at, 2, std::to_string(id));
            for (size_t at; (at = filled.find("DATE")) != std::string::npos;) filled.replace(at, 4, date.written);
            text += (id++ > 1 ? "," : "") + filled;
        }
        return text + "]";
    };
    return R"({"total_posts":3,"total_pms":3,"total_conversations":3,"total_threads":3,"total_albums":3,)"
           R"("total_articles":3,"canpost":true,"folders":{"0":"Inbox"},"posts":)" +
           list(R"({"post_id":ID,"post_content":"Hello","post_author_name":"ann","post_timestamp":DATE,"joindate":DATE})") +
           R"(,"pms":)" + list(R"({"id":ID,"title":"Hello","username":"ann","pm_timestamp":DATE})") +
           R"(,"conversations":)" +
           list(R"({"conversation_id":ID,"title":"Hello","username":"ann","lastmessagetime":DATE})") +
           R"(,"threads":)" +
           list(R"({"thread_id":ID,"thread_title":"Hello","forum_title":"Lobby","post_username":"ann",)"
                R"("post_lastposttime":DATE})") +
           R"(,"albums":)" + list(R"({"albumid":ID,"title":"Trip","update_date":DATE})") + R"(,"articles":)" +
           list(R"({"articleid":ID,"title":"News","pubdate":DATE})") + "}";
}

class ListDateTest : public test::EveryListFixture {
protected:
    std::string standingData() const override { return datedData(); }

    // The list's rows, in order.
    static std::vector<Ref<Object>> rows(LTTableViewController& screen) {
        std::vector<Ref<Object>> rows;
        Ref<LTTableViewDataSource> source = screen.dataSource();
        Ref<UITableView> table = screen.tableView();
        if (!source || !table) return rows;
        for (long section = 0; section < source->numberOfSectionsInTableView(*table); ++section)
            for (long row = 0; row < source->tableViewNumberOfRowsInSection(*table, section); ++row)
                rows.push_back(source->tableViewObjectForRowAtIndexPath(*table, NSIndexPath::indexPathForRow(row, section)));
        return rows;
    }

    // The dates of the list's rows that show one, in row order.
    static std::vector<std::string> shownDates(LTTableViewController& screen) {
        std::vector<std::string> dates;
        for (const Ref<Object>& item : rows(screen)) {
            if (auto thread = cast<ThreadSummaryTableItem>(item)) dates.push_back(thread->threadDate());
            else if (auto post = cast<PostTableItem>(item)) dates.push_back(post->postDate());
            else if (auto article = cast<NewsSectionTableItem>(item)) dates.push_back(article->newsDate());
            else if (auto album = cast<ProfilePhotosAlbumsTableAlbumItem>(item))
                dates.push_back(album->updateDate().value_or(""));
        }
        return dates;
    }

    // What each row shows for the date the forum wrote.
    static std::vector<std::string> expectedDates() {
        std::vector<std::string> dates;
        for (const WrittenDate& date : kDates) dates.push_back(date.shown);
        return dates;
    }

    // Opens the list and serves the loop until its reply is in.
    Ref<LTTableViewController> openList(const test::PagedScreen& list) {
        const size_t asked = site.requestCount();
        Ref<LTTableViewController> screen = list.open();
        if (!screen) return nullptr;
        EXPECT_TRUE(driver->runUntil([&] { return site.requestCount() > asked && !list.loading(*screen); }, 20));
        driver->runUntilIdle();
        return screen;
    }
};

TEST_F(ListDateTest, EveryListShowsTheForumsDateTextAndNoDateForANumber) {
    for (const test::PagedScreen& list : screens()) {
        SCOPED_TRACE(list.name);
        Ref<LTTableViewController> screen = openList(list);
        ASSERT_TRUE(screen);
        EXPECT_EQ(shownDates(*screen), expectedDates());
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

// A post's header names when its poster joined: a date by the same rule.
TEST_F(ListDateTest, APostersJoinDateIsTheForumsTextAndNoneForANumber) {
    const test::PagedScreen thread = screens().front();
    ASSERT_STREQ(thread.name, "thread");
    Ref<LTTableViewController> screen = openList(thread);
    ASSERT_TRUE(screen);
    std::vector<std::string> joined;
    for (const Ref<Object>& item : rows(*screen))
        if (auto post = cast<PostTableItem>(item)) joined.push_back(post->postUserJoinDate());
    EXPECT_EQ(joined, expectedDates());
}

} // namespace
} // namespace zd
