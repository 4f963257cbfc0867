// The forum screen's lists as built from the demo forum's replies: the
// index in sections, a forum's threads with their footer, stickies and
// announcements, search results by forum, link rows and icons, and what a
// tap on a row opens.
#include "screens/forum/tests/support/ForumScreenFixture.h"

#include "lattice/controls/LTTab.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITextField.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ForumTableItem.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zd {
namespace {

namespace keys = preference_keys;
using Fixture = test::ForumScreenFixture;

// Opens forum screens against the demo forum and checks the sections and rows they come to show. A
// test calls open(), which hands back the loaded screen, then sections(), which gives titles and
// rows in order, and casts a row to its item type before reading it. Loops over cases empty the
// navigator between rounds so that no screen carries over. Expected counts and titles rest on the
// demo forum's content, such as the 23 threads of forum 5, so a change to that data means a change
// here. One test answers from a server of its own instead.
class ForumListTest : public Fixture {};

TEST_F(ForumListTest, IndexGroupsForumsBySectionTitle) {
    Ref<ForumTableViewController> screen = open("zd://forumTableView/index");
    ASSERT_TRUE(screen);
    EXPECT_EQ(field(lastRequest(), "cmd"), "get_forum");
    EXPECT_EQ(field(lastRequest(), "index"), "1");
    // "(absent)" is what field() gives for a field the request did not carry, so the index must
    // leave forumid out altogether, not send it empty or as 0.
    EXPECT_EQ(field(lastRequest(), "forumid"), "(absent)");

    std::vector<std::string> titles;
    for (const auto& section : sections(screen)) titles.push_back(section.title);
    // The titles are compared as a whole list, so an extra section or a different order fails as
    // well as a missing one.
    EXPECT_EQ(titles, (std::vector<std::string>{"Harbour Office", "The Workshop", "Off the Clock"}));

    // Searches the sections afresh on each call, so it sees the rows the screen holds at that
    // moment. The first row with the caption wins, and a null result means there is none; callers
    // assert on it.
    auto forumRow = [&](const std::string& name) -> Ref<ForumTableItem> {
        for (const auto& section : sections(screen))
            for (const Ref<Object>& row : section.rows)
                if (auto item = std::dynamic_pointer_cast<ForumTableItem>(row); item && item->caption() == name) return item;
        return nullptr;
    };
    struct Case {
        const char* name;
        std::string URL, image;
    };
    // Icons supplied by the forum are expected as absolute addresses, so the base address is asked
    // of the running demo forum instead of being written out.
    const std::string icons = forum->baseURL() + "/zendrel/icons/";
    // Three kinds of row are covered: a forum without an icon of its own gets the bundled picture,
    // one with an icon gets that address, and a link row keeps its outside address and the link
    // picture. Titles travel in the query percent-escaped, so "Show and Tell" becomes
    // Show%20and%20Tell.
    const Case cases[] = {
        {"Announcements", "zd://forumTableView/2?title=Announcements", "bundle://forum-icon.png"},
        {"Show and Tell", "zd://forumTableView/9?title=Show%20and%20Tell", "bundle://forum-icon.png"},
        {"Woodworking", "zd://forumTableView/5?title=Woodworking", icons + "woodworking.png"},
        {"Electronics and Radio", "zd://forumTableView/8?title=Electronics%20and%20Radio", icons + "radio.png"},
        {"Project Wiki", "https://example.org/harbourlight-wiki", "bundle://link.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ForumTableItem> item = forumRow(c.name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->URL(), c.URL);
        EXPECT_EQ(item->imageURL(), c.image);
    }
    EXPECT_TRUE(driver->savePNG(test::picturePath("index.png")));

    // A forum row opens that forum; the link row only through content links.
    std::vector<std::string> opened;
    // The handler is set through a free function, not on the screen, and it refers to the local
    // list of opened addresses. It therefore has to be taken out again before the test ends.
    LTSetContentLinkHandler([&](const std::string& URL) { opened.push_back(URL); });
    // Calls the table delegate with the row's index path instead of touching the screen, so the
    // row need not be scrolled into sight. A failed ASSERT in here leaves only the lambda; the
    // checks after each call catch a tap that did nothing.
    auto tapRow = [&](const std::string& name) {
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
        Ref<ForumTableItem> row = forumRow(name);
        ASSERT_TRUE(row);
        auto path = source->tableViewIndexPathForObject(*screen->tableView(), row);
        ASSERT_TRUE(path);
        screen->tableDelegate()->tableViewDidSelectRowAtIndexPath(*screen->tableView(), *path);
        driver->runUntilIdle();
    };
    tapRow("Project Wiki");
    // Comparing the whole list shows that the link reached the handler once and unchanged.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/harbourlight-wiki"}));
    // Taken out before the next tap, so that opening an ordinary forum row is tested without any
    // handler in place.
    LTSetContentLinkHandler({});
    // One tap pushes one screen, so one Back returns to the index.
    const size_t depth = screen->navigationController()->viewControllers().size();
    tapRow("Show and Tell");
    auto top = std::dynamic_pointer_cast<ForumTableViewController>(navigator->topViewController());
    ASSERT_TRUE(top);
    settle(top);
    EXPECT_EQ(screen->navigationController()->viewControllers().size(), depth + 1);
    // The id and the title both come from the row's address, forumTableView/9 with its title
    // query, so this also checks that the escaped title is turned back into plain text.
    EXPECT_EQ(top->forumID(), 9);
    EXPECT_EQ(top->navigationItem()->title(), "Show and Tell");
}

TEST_F(ForumListTest, ForumThreadsPageWithAFooterAndSwitchToStickies) {
    // Must be set before the screen opens, since opening it already sends the first request with
    // this page size.
    setPreference(keys::ThreadsPerFetch, 10);
    Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
    ASSERT_TRUE(screen);
    std::vector<test::ForumScreenFixture::Section> list = sections(screen);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].title, "Forums");
    // Only the start of the title is compared: 10 is the page size set above, while the forum's
    // total, which follows it, is left open here.
    EXPECT_EQ(list[1].title.substr(0, 12), "Threads (10 ");
    // The footer is not a section of its own but the last row of the threads section, so code that
    // counts threads must not count this row.
    auto footer = std::dynamic_pointer_cast<ButtonTableItem>(list[1].rows.back());
    ASSERT_TRUE(footer);
    // Button text and caption can both be missing on a footer, so the text is asserted before it
    // is dereferenced.
    ASSERT_TRUE(footer->cButtonText());
    EXPECT_EQ(*footer->cButtonText(), "Load More Threads");
    EXPECT_EQ(footer->caption()->substr(0, 14), "Viewing 10 of ");
    EXPECT_EQ(footer->caption()->substr(footer->caption()->size() - 8), "threads.");
    auto first = std::dynamic_pointer_cast<ThreadSummaryTableItem>(list[1].rows.front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->URL().substr(0, 21), "zd://threadTableView/");
    // A row in an ordinary list still names both fields: the search is empty and the announcement
    // flag is 0. In search results the same field carries the words searched for.
    EXPECT_NE(first->URL().find("&search=&announcement=0"), std::string::npos);
    EXPECT_TRUE(driver->savePNG(test::picturePath("forum.png")));

    // The header switch shows the sticky thread, then the announcement.
    ASSERT_TRUE(screen->headerBar());
    ASSERT_EQ(screen->headerBar()->tabItems().size(), 3u);
    // The sections are read straight after the switch, with no settle() between. Changing the tab
    // must therefore rebuild the list at once from threads already held, without waiting for an
    // answer.
    screen->headerBar()->setSelectedTabIndex(1);
    list = sections(screen);
    // The "Forums" section stays in front on every tab tried here, which is why the threads are
    // still found at index 1.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].title, "Sticky Threads (1)");
    auto stickyFooter = std::dynamic_pointer_cast<ButtonTableItem>(list[1].rows.back());
    ASSERT_TRUE(stickyFooter);
    // The sticky footer has a wording of its own, with no total, and uses the singular for one
    // thread.
    EXPECT_EQ(*stickyFooter->caption(), "Viewing 1 sticky thread.");
    screen->headerBar()->setSelectedTabIndex(2);
    EXPECT_EQ(sections(screen)[1].title, "Announcements (1)");
}

TEST_F(ForumListTest, TheSearchFieldSpansTheListFromTheFirstShowing) {
    Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
    // Both parts are checked together because a screen without a search bar would make every later
    // line meaningless.
    ASSERT_TRUE(screen && screen->searchBar());
    // Pulled into sight, less than the pull that reloads.
    const Ref<UITableView>& table = screen->tableView();
    const CGPoint middle = driver->screenCenter(*table);
    driver->drag(middle, CGPointMake(middle.x, middle.y + 80), 12, 0.4);
    // The drag leaves the table moving by itself for a while. Measuring before both flags are down
    // would catch the field halfway.
    EXPECT_TRUE(driver->runUntil([&] { return !table->isDragging() && !table->isDecelerating(); }, 20));
    driver->runUntilIdle();
    // At offset 0 the very top of the list's content is at the top of the table, which is where
    // the search field lies. At rest the list is scrolled past it.
    EXPECT_EQ(table->contentOffset().y, 0);
    const CGFloat width = screen->tableView()->bounds().size.width;
    EXPECT_EQ(screen->searchBar()->frame().size.width, width);
    // This local name hides the fixture's field() for the rest of the test, so request fields
    // cannot be read below this line.
    Ref<UIView> field;
    for (const Ref<UIView>& view : screen->searchBar()->subviews())
        if (std::dynamic_pointer_cast<UITextField>(view)) field = view;
    ASSERT_TRUE(field);
    // The text field may fall short of the bar by 20 points in total, which leaves room for a
    // margin on both sides.
    EXPECT_GE(field->frame().size.width, width - 20) << "the field reaches across the bar";
    EXPECT_TRUE(driver->savePNG(test::picturePath("forum-search-field.png")));
}

// The search field starts hidden above the first row, whole, however few
// rows the list has and however the screen is turned: a list that overran
// the screen by less than the field's height (one thread, turned) came to
// rest with the field partly under the navigation bar. A pull brings it
// down whole.
TEST_F(ForumListTest, TheSearchFieldStartsWhollyHiddenHoweverShortTheList) {
    struct Case {
        const char* what;
        std::string URL;
    };
    // The lists run from shorter than the screen to much longer, because a short list has too
    // little content of its own to scroll the field out of sight.
    const Case cases[] = {
        {"sub-forums and no thread", "zd://forumTableView/10?title=Off%20the%20Clock"},
        {"one thread", "zd://forumTableView/11?title=The%20Galley"},
        {"two threads", "zd://forumTableView/3?title=Introductions"},
        {"many threads", "zd://forumTableView/5?title=Woodworking"},
    };
    struct Start {
        const char* name;
        UIInterfaceOrientation opened, turned;
    };
    // Each start pairs an orientation with the one to turn to, so every list is opened, turned and
    // turned back both ways round: two starts with four lists make eight rounds.
    const Start starts[] = {{"upright", UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight},
                            {"lying", UIInterfaceOrientationLandscapeRight, UIInterfaceOrientationPortrait}};
    for (const Start& start : starts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", opened " + start.name);
            // Turned before the screen is opened, so that the first layout already happens in this
            // orientation and is not a correction of an earlier one.
            driver->rotate(start.opened);
            Ref<ForumTableViewController> screen = open(c.URL);
            ASSERT_TRUE(screen && screen->searchBar());
            const Ref<UITableView>& table = screen->tableView();
            // How much of the search field shows below the top of the list.
            auto shown = [&] {
                driver->runUntilIdle();
                // Takes the lower edge of the field minus the scroll offset. With an edge at 44,
                // an offset of 44 gives 0 and an offset of 30 gives 14 points in sight. Further
                // down, at 300, the difference is negative and is raised to 0.
                return std::max<CGFloat>(0, CGRectGetMaxY(screen->searchBar()->frame()) - table->contentOffset().y);
            };
            EXPECT_EQ(shown(), 0) << "opened";
            // The picture's number is the position of the case in the array, as in
            // forum-search-upright-0.png. It depends on c being a reference into that array; with
            // a copy the subtraction would mean nothing.
            EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("forum-search-") + start.name + "-" +
                                                          std::to_string(&c - cases) + ".png")));
            driver->rotate(start.turned);
            EXPECT_EQ(shown(), 0) << "turned";
            driver->rotate(start.opened);
            EXPECT_EQ(shown(), 0) << "turned back";
            // A reload replaces the rows and with them the height of the content, so the resting
            // place has to be found again.
            screen->reloadPressed();
            settle(screen);
            EXPECT_EQ(shown(), 0) << "reloaded";

            // Less than the pull that reloads the list.
            const CGPoint middle = driver->screenCenter(*table);
            const bool lying = UIInterfaceOrientationIsLandscape(start.opened);
            // Drag points are given in the coordinates of the upright screen. On a lying screen,
            // pulling the list down by 80 points therefore means moving 80 along negative x, not
            // along y.
            const CGPoint pulled = lying ? CGPointMake(middle.x - 80, middle.y) : CGPointMake(middle.x, middle.y + 80);
            driver->drag(middle, pulled, 12, 0.4);
            EXPECT_TRUE(driver->runUntil([&] { return !table->isDragging() && !table->isDecelerating(); }, 20));
            // The field must now show in full: a value between 0 and its height would mean the
            // list came to rest with the field cut.
            EXPECT_EQ(shown(), screen->searchBar()->frame().size.height) << "pulled down";
        }
    }
    // The second start ends lying down, so the screen is set upright again for whatever runs next.
    driver->rotate(UIInterfaceOrientationPortrait);
}

TEST_F(ForumListTest, FooterCountsWithTheRightWord) {
    setPreference(keys::ThreadsPerFetch, 3);
    struct Case {
        const char* what;
        std::string URL;
        Dictionary query;
        std::string caption;
        // No value means that the footer must have no button at all, which is the case once every
        // thread is loaded.
        std::optional<std::string> button;
    };
    // With 3 threads to a page, forums 11 and 8 fit on one page with 1 and 2 threads, and forum 5
    // shows 3 of its 23 and offers more. The search case gives only the last word, since its
    // counts are not the point.
    const Case cases[] = {
        {"one thread", "zd://forumTableView/11", {}, "Viewing 1 of 1 thread.", std::nullopt},
        {"all threads held", "zd://forumTableView/8", {}, "Viewing 2 of 2 threads.", std::nullopt},
        {"more threads", "zd://forumTableView/5", {}, "Viewing 3 of 23 threads.", "Load More Threads"},
        {"found posts", "zd://forumTableView/searchresults", Dictionary{{"query", "steam"}, {"showposts", "1"}},
         "posts.", "Load More Posts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ForumTableViewController> screen = open(c.URL, c.query);
        ASSERT_TRUE(screen);
        std::vector<test::ForumScreenFixture::Section> list = sections(screen);
        ASSERT_FALSE(list.empty());
        auto footer = std::dynamic_pointer_cast<ButtonTableItem>(list.back().rows.back());
        ASSERT_TRUE(footer && footer->caption());
        const std::string& caption = *footer->caption();
        // Compares the end of the caption with the expected text. The smaller of the two lengths
        // is subtracted, so a caption shorter than expected is compared whole and does not make
        // the start position wrap below zero.
        EXPECT_EQ(caption.substr(caption.size() - std::min(caption.size(), c.caption.size())), c.caption);
        // Both sides are optional values, so a missing button equals std::nullopt and an
        // unexpected one fails.
        EXPECT_EQ(footer->cButtonText(), c.button);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(ForumListTest, SearchResultsAreGroupedByForumAndCarryTheSearch) {
    Ref<ForumTableViewController> screen =
        open("zd://forumTableView/searchresults", Dictionary{{"query", "the"}, {"showposts", "0"}});
    ASSERT_TRUE(screen);
    std::vector<test::ForumScreenFixture::Section> list = sections(screen);
    ASSERT_GE(list.size(), 2u);
    // Results stay in the order they came, and a new section starts when the forum changes. Only
    // neighbours must differ; the same forum may head another section further down.
    for (size_t i = 1; i < list.size(); ++i) EXPECT_NE(list[i].title, list[i - 1].title) << "one section per run";
    auto first = std::dynamic_pointer_cast<ThreadSummaryTableItem>(list[0].rows.front());
    ASSERT_TRUE(first);
    // The ampersands on both sides make sure that the whole value is "the", and not the start of a
    // longer one.
    EXPECT_NE(first->URL().find("&search=the&"), std::string::npos);
    EXPECT_TRUE(driver->savePNG(test::picturePath("search-results.png")));

    // A search that finds nothing shows the notice row alone.
    Ref<ForumTableViewController> nothing =
        open("zd://forumTableView/searchresults", Dictionary{{"query", "zzzqqq-nothing"}});
    list = sections(nothing);
    // The notice is counted strictly, as one section with one row, so a footer under an empty
    // result would fail here.
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].rows.size(), 1u);
    auto notice = std::dynamic_pointer_cast<ZDTableLongTextItem>(list[0].rows[0]);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->caption(), "No results were returned from this search.");
}

TEST_F(ForumListTest, TappingAnUnreadThreadRemembersItAndOpensTheThread) {
    // Logged in before the screen opens, so that the forum's answer can mark threads as new for
    // this member.
    logIn();
    Ref<ForumTableViewController> screen = open("zd://forumTableView/6?title=Hand%20Tools");
    ASSERT_TRUE(screen);
    // The loop does not stop at the first match, so this ends up as the last unread thread of the
    // list.
    Ref<ThreadSummaryTableItem> unread;
    for (const auto& section : sections(screen))
        for (const Ref<Object>& row : section.rows)
            if (auto item = std::dynamic_pointer_cast<ThreadSummaryTableItem>(row); item && item->threadNew() == 1)
                unread = item;
    ASSERT_TRUE(unread);
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    auto path = source->tableViewIndexPathForObject(*screen->tableView(), unread);
    ASSERT_TRUE(path);
    screen->tableDelegate()->tableViewDidSelectRowAtIndexPath(*screen->tableView(), *path);
    // Checked before the driver runs on: the screen must note the row during the tap itself, not
    // when the thread screen has opened.
    EXPECT_EQ(screen->tappedItem(), unread);
    driver->runUntilIdle();
    auto thread = std::dynamic_pointer_cast<test::OpenedScreen>(navigator->topViewController());
    ASSERT_TRUE(thread);
    // The whole address is compared. It ends at the thread's id, without the search and
    // announcement fields that a row's own URL carries.
    EXPECT_EQ(thread->URL, "zd://threadTableView/" + std::to_string(unread->threadID()));
}

TEST_F(ForumListTest, RepliesOfEveryShapeMakeSensibleLists) {
    // A forum that answers whatever the case says.
    std::string body;
    test::TestHTTPServer site;
    // The handler reads the body at the time of each request, so a case changes the answer by
    // assigning to it before opening a screen. The string is declared ahead of the server and so
    // outlives it.
    site.route("/zendrel/request.php", [&](const test::RecordedRequest&) {
        return test::Reply::text(R"({"success":true,"data":)" + body + "}", "application/json");
    });
    // Requests go to the current forum, so the server's address is first stored under the id 99
    // and that id is then chosen.
    data().cacheForumInfo(99, "Shaped Forum", site.url(""), "", Value());
    data().setCurrentForumID(99);
    struct Case {
        const char* what;
        std::string data;
        // Sections as "title: row, row", rows by their text.
        std::vector<std::string> sections;
    };
    // A forum without a section title joins the section before it: Desk follows Rules and lands in
    // Office, while Lobby comes before any title and falls under "Forums". A link of blanks counts
    // as none. An id such as 9/../x is escaped to 9%2F..%2Fx, so its slashes cannot change the
    // path. A null thread title leaves an empty text but keeps its row, and a null error falls
    // back to the usual notice for an empty search.
    const Case cases[] = {
        {"nothing at all", R"({})", {}},
        {"untitled forums before titled ones",
         R"({"forums":[{"id":1,"name":"Lobby"},{"id":2,"name":"Rules","section_title":"Office"},{"id":3,"name":"Desk"},)"
         R"({"id":4,"name":"Bench","section_title":"Shop"}]})",
         {"Forums: Lobby", "Office: Rules, Desk", "Shop: Bench"}},
        {"a blank link is no link",
         R"({"forums":[{"id":7,"name":"Blank","link":"   "},{"id":8,"name":"Out","link":"https://example.org/"}]})",
         {"Forums: Blank, Out->https://example.org/"}},
        {"ids and titles are escaped into paths",
         R"({"forums":[{"id":"9/../x","name":"A & B"}]})",
         {"Forums: A & B->zd://forumTableView/9%2F..%2Fx?title=A%20%26%20B"}},
        {"prefixes and null titles",
         R"({"threads":[{"thread_id":5,"thread_title":"Hum","prefix":"Question"},{"thread_id":6,"thread_title":null}],)"
         R"("total_threads":2})",
         {"Threads (2 of 2): Question: Hum, , footer"}},
        {"an error notice", R"({"threads":[{"error":"Searching is switched off."},{"error":null}]})",
         {": Searching is switched off., No results were returned from this search."}},
    };
    auto describe = [](const Ref<Object>& row) -> std::string {
        if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(row)) {
            // A row is plain when its address is just its id and unescaped caption, and then only
            // the caption is printed. "Lobby" passes as forumTableView/1?title=Lobby, whereas "A &
            // B" needs escaping, so its address is printed too and gets compared.
            const bool plain = forum->URL() == "zd://forumTableView/" + std::to_string(forum->forumID()) +
                                                   "?title=" + forum->caption();
            return plain ? forum->caption() : forum->caption() + "->" + forum->URL();
        }
        if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(row)) return thread->text();
        if (auto notice = std::dynamic_pointer_cast<ZDTableLongTextItem>(row)) return notice->caption();
        if (std::dynamic_pointer_cast<ButtonTableItem>(row)) return "footer";
        // A row of some other type shows as a question mark, so that it turns up as a readable
        // difference in the comparison.
        return "?";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body = c.data;
        Ref<ForumTableViewController> screen = open("zd://forumTableView/3");
        ASSERT_TRUE(screen);
        std::vector<std::string> shown;
        for (const auto& section : sections(screen)) {
            std::string line = section.title + ":";
            // Puts a space before the first row and a comma before the others, giving "Office:
            // Rules, Desk". A section without rows would end at its colon.
            for (size_t i = 0; i < section.rows.size(); ++i) line += (i ? ", " : " ") + describe(section.rows[i]);
            shown.push_back(line);
        }
        EXPECT_EQ(shown, c.sections);
        // With no sections there is nothing to compare, so the message on the empty list is looked
        // for as well.
        if (c.sections.empty()) {
            EXPECT_TRUE(driver->findView("No Visible Threads"));
        }
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

} // namespace
} // namespace zd
