// The subscriptions screen against the demo forum: the threads page by page
// with the strip, the paging row and its caption, the sections by forum,
// the empty notices, the tabs and their pages, unsubscribing and removing
// favourites, reordering favourites within and across pages, a read
// thread's new mark, a refusal's counts and the tablet's menu.
#include "core/addon/AddonReply.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/database/SQLDatabase.h"
#include "core/state/Preferences.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/views/LTErrorView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ForumTableItem.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/forum/tests/support/ForumScreenFixture.h"
#include "screens/subscriptions/SubscriptionScreens.h"
#include "screens/subscriptions/SubscriptionViewController.h"
#include "screens/thread/ThreadNeighbours.h"
#include "tools/demo-forum/SubscriptionNewsSeed.h"

#include <filesystem>

namespace zd {
namespace {

namespace keys = preference_keys;
namespace seed = demo_seed;

// Fixture for the tests below. A typical test logs in, sets preferences or favourites, opens the
// screen through the navigator, and then checks both the rows in the data source and the requests
// that the demo forum received. A load runs asynchronously, so whatever starts one must be
// followed by wait() before anything is read.
class SubscriptionTest : public test::ForumScreenFixture {
protected:
    // The base class goes first because data() and the navigator are used straight after it. A
    // fatal failure in there only returns from the base SetUp(), so it has to be tested for here
    // before going on.
    void SetUp() override {
        test::ForumScreenFixture::SetUp();
        if (HasFatalFailure()) return;
        // An add-on recent enough for the Forums tab.
        data().setForumVersion("1.7.0");
        // Registration ties the class name to its initializer, and the URL mapping then ties the
        // address to that name. openSubscriptions() needs both.
        registerSubscriptionScreens();
        navigator->URLMap()->fromToViewController("zd://subscriptions", "SubscriptionViewController");
    }

    void logInAs(const std::string& name) { test::logInMember(name, test::MemberPassword); }

    // Writes the comma-separated forum ids into the cached forum record. The record is read first
    // and only "favs" is replaced, so its other fields survive. An id of -1 stands for the whole
    // forum and is not a row. No request is sent, so a screen already showing its rows is not
    // told.
    void setFavorites(const std::string& favs) {
        Value record = data().getCurrentForumInfo();
        record.set("favs", favs);
        data().cacheForumInfo(record);
    }
    std::string storedFavorites() { return data().getCurrentForumInfo()["favs"].stringValue(); }

    // Asks for view() before waiting, so that the view exists when the rows are read. If the
    // address opens nothing or another class, the result is null, and each test checks that with
    // ASSERT_TRUE.
    Ref<SubscriptionViewController> openSubscriptions() {
        auto screen = std::dynamic_pointer_cast<SubscriptionViewController>(
            navigator->openURLAction(LTURLAction::actionWithURLPath("zd://subscriptions")));
        if (screen) screen->view();
        wait(screen);
        return screen;
    }
    // Runs the driver until the load ends, then drains what the reply set off, such as table
    // updates. A null screen counts as finished, which leaves the failure to the caller's own
    // check. Running out of time is recorded by EXPECT and the test goes on.
    void wait(const Ref<SubscriptionViewController>& screen) {
        EXPECT_TRUE(driver->runUntil([&] { return !screen || !screen->isLoading(); }, 20));
        driver->runUntilIdle();
    }

    // Null when the screen's data source is not a sectioned one; the helpers below check for that
    // before reading rows.
    static Ref<LTSectionedDataSource> source(const Ref<SubscriptionViewController>& screen) {
        return std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    }
    // sections() is a pointer, so a source without titles gives an empty list here instead of a
    // null dereference.
    static std::vector<std::string> sectionTitles(const Ref<SubscriptionViewController>& screen) {
        auto rows = source(screen);
        return rows && rows->sections() ? *rows->sections() : std::vector<std::string>{};
    }
    // The paging row is the last row of the last section. The empty checks come first because
    // back() on an empty vector is undefined, and a last row of another type gives null.
    static Ref<ButtonTableItem> pagingRow(const Ref<SubscriptionViewController>& screen) {
        auto rows = source(screen);
        if (!rows || rows->items().empty() || rows->items().back().empty()) return nullptr;
        return std::dynamic_pointer_cast<ButtonTableItem>(rows->items().back().back());
    }
    // The first section's rows: forum ids, "top" and "bottom" for the hints.
    static std::vector<std::string> forumRows(const Ref<SubscriptionViewController>& screen) {
        std::vector<std::string> rows;
        auto list = source(screen);
        if (!list || list->items().empty()) return rows;
        // Rows of other types add nothing to the result. The hints are told apart by the word
        // "above" in their caption, so a rewording of the top hint that drops it would make it
        // read as "bottom".
        for (const Ref<Object>& row : list->items().front()) {
            if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(row)) rows.push_back(std::to_string(forum->forumID()));
            else if (auto hint = std::dynamic_pointer_cast<ZDTableLongTextItem>(row))
                rows.push_back(hint->caption().find("above") != std::string::npos ? "top" : "bottom");
        }
        return rows;
    }
    // "(none)" keeps a missing notice apart from a notice whose title is empty.
    static std::string emptyTitle(const Ref<SubscriptionViewController>& screen) {
        auto notice = std::dynamic_pointer_cast<LTErrorView>(screen->emptyView());
        return notice ? notice->title() : std::string("(none)");
    }
    // Calls the data source as the table would after a drop. Both numbers are row positions in
    // section 0 and count the hint rows: with "top", "5", "6" showing, a drag from 2 to 0 drops
    // forum 6 on the top hint. The wait covers a drop that fetches the page again.
    void drag(const Ref<SubscriptionViewController>& screen, long from, long to) {
        screen->dataSource()->tableViewMoveRowAtIndexPathToIndexPath(*screen->tableView(),
                                                                     NSIndexPath::indexPathForRow(from, 0),
                                                                     NSIndexPath::indexPathForRow(to, 0));
        wait(screen);
    }
    // Selecting the tab makes the screen fetch the favourites' data, hence the wait.
    void showForums(const Ref<SubscriptionViewController>& screen) {
        screen->threadsForumsBar()->setSelectedTabIndex(SubscriptionViewController::ForumsTab);
        wait(screen);
    }
};

TEST_F(SubscriptionTest, ElevenThreadsPageByPageAndUnsubscribingTheLastOfAPage) {
    logInAs(seed::ElevenSubscriptionsMember);
    // Eleven threads at ten a fetch make two pages, ten and one, which is the smallest case where
    // the strip and the "Next Page" button are needed.
    setPreference(keys::ThreadsPerFetch, 10);
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    Value sent = lastRequest();
    EXPECT_EQ(field(sent, "cmd"), "get_subscriptions");
    EXPECT_EQ(field(sent, "page"), "1");
    EXPECT_EQ(field(sent, "perpage"), "10");
    EXPECT_EQ(screen->totalSubs(), 11);
    // The height is 80 with the strip and 40 without it, as the end of this test shows.
    EXPECT_EQ(screen->headerView()->frame().size.height, 80) << "the page strip shows under the tabs";
    EXPECT_EQ(screen->pageTabStrip()->superview(), screen->headerView());
    Ref<ButtonTableItem> paging = pagingRow(screen);
    // Fatal, because the lines below dereference the row.
    ASSERT_TRUE(paging);
    EXPECT_EQ(paging->rButtonText(), "Next Page");
    EXPECT_FALSE(paging->lButtonText());
    EXPECT_EQ(paging->caption(), "You are on page 1 of 2.\nThere are 11 subscriptions in this folder.");
    // The threads come grouped by forum, in the order subscribed.
    EXPECT_EQ(sectionTitles(screen),
              (std::vector<std::string>{"Announcements", "Introductions", "Woodworking", "Hand Tools",
                                        "Finishes and Glues", "Electronics and Radio"}));
    EXPECT_TRUE(driver->savePNG(test::picturePath("threads.png")));

    screen->loadNextPage();
    wait(screen);
    EXPECT_EQ(field(lastRequest(), "page"), "2");
    // Looked up again, since the row held so far belongs to page 1. Page 2 is the last, so only
    // the way back is offered.
    paging = pagingRow(screen);
    EXPECT_EQ(paging->lButtonText(), "Previous Page");
    EXPECT_FALSE(paging->rButtonText());

    // At five a fetch the eleventh thread is alone on page 3: unsubscribing
    // it goes back to page 2, and ten are left.
    setPreference(keys::ThreadsPerFetch, 5);
    // Stands in for a tap on the strip. The new fetch size applies from this request on: eleven
    // threads at five make pages of 5, 5 and 1.
    screen->pageChanged(*screen->pageTabStrip(), 3);
    wait(screen);
    ASSERT_EQ(screen->subData().size(), 1u);
    // Index 10 is the eleventh thread in the order subscribed, the one alone on page 3.
    const std::string last = std::to_string(seed::ElevenSubscriptions[10]);
    // Taken just before the deletion, so that requestsSince() returns only what the deletion
    // causes.
    size_t mark = requestCount();
    screen->deleteSub(screen->subData().front()["thread_id"].integerValue());
    wait(screen);
    std::vector<Value> sentSince = requestsSince(mark);
    // Fatal, because both entries are indexed below. Their order matters too: the list may be
    // fetched only after the unsubscribing, or the reply would still hold the removed thread.
    ASSERT_EQ(sentSince.size(), 2u);
    EXPECT_EQ(field(sentSince[0], "cmd"), "unsubscribe_thread");
    EXPECT_EQ(field(sentSince[0], "threadid"), last);
    EXPECT_EQ(field(sentSince[1], "cmd"), "get_subscriptions");
    // Ten threads at five a fetch fill two pages, so asking for page 3 again would bring an empty
    // list.
    EXPECT_EQ(field(sentSince[1], "page"), "2");
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(screen->totalSubs(), 10);

    // Ten at ten a fetch: one page, no strip, a paging row without buttons.
    setPreference(keys::ThreadsPerFetch, 10);
    screen->pageChanged(*screen->pageTabStrip(), 1);
    wait(screen);
    EXPECT_EQ(screen->headerView()->frame().size.height, 40);
    // The strip is taken out of the header, not merely hidden, so its superview is null.
    EXPECT_EQ(screen->pageTabStrip()->superview(), nullptr);
    paging = pagingRow(screen);
    EXPECT_FALSE(paging->hasButton());
    EXPECT_EQ(paging->caption(), "You are on page 1 of 1.\nThere are 10 subscriptions in this folder.");
    // Covers the whole test: none of the fetches nor the unsubscribing raised an alert.
    EXPECT_EQ(alerts(), "");
}

TEST_F(SubscriptionTest, TheCaptionCountsOneSubscriptionInTheSingular) {
    logIn();
    setPreference(keys::ThreadsPerFetch, 0); // reads as ten
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    EXPECT_EQ(field(lastRequest(), "perpage"), "10");
    EXPECT_EQ(pagingRow(screen)->caption(), "You are on page 1 of 1.\nThere are 2 subscriptions in this folder.");
    // The member starts with two subscriptions, so one removal brings the count to 1, where both
    // the verb and the noun of the caption change.
    screen->deleteSub(seed::MemberThreadID);
    wait(screen);
    EXPECT_EQ(pagingRow(screen)->caption(), "You are on page 1 of 1.\nThere is 1 subscription in this folder.");
}

TEST_F(SubscriptionTest, ThreadsOfForumsABAMakeThreeSections) {
    logInAs(seed::ForumsABAMember);
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    // A section is a run of neighbouring threads from the same forum. The second Woodworking
    // thread comes after one from Show and Tell, so it opens a new section with the same title;
    // merging the two would change the order subscribed.
    EXPECT_EQ(sectionTitles(screen), (std::vector<std::string>{"Woodworking", "Show and Tell", "Woodworking"}));
    auto rows = source(screen);
    auto first = std::dynamic_pointer_cast<ThreadSummaryTableItem>(rows->items()[0][0]);
    ASSERT_TRUE(first);
    // The row's address carries the thread's title with its spaces escaped as %20.
    EXPECT_EQ(first->URL(), "zd://threadTableView/105?title=Building%20a%20steam%20box%20from%20scrap&decsub=1");
}

TEST_F(SubscriptionTest, EmptyListsShowTheirNotices) {
    logInAs(demo_seed::ModeratorName); // no subscriptions
    setFavorites("-1");                 // the whole forum only
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    EXPECT_EQ(emptyTitle(screen), "No Subscriptions");
    showForums(screen);
    EXPECT_EQ(field(lastRequest(), "cmd"), "get_forum_data");
    // The -1 is left out of the ids asked for, so the list is empty, yet the request is still
    // sent.
    EXPECT_EQ(field(lastRequest(), "forumids"), "");
    EXPECT_EQ(emptyTitle(screen), "No Favorite Forums");
    // The right bar button changes with the tab, and an empty list does not take it away.
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->forumSubRightButton());
}

TEST_F(SubscriptionTest, AnOlderAddOnOffersOnlyTheThreadsTab) {
    logIn();
    struct Case {
        const char* version;
        size_t tabs;
    };
    // The two versions lie on either side of the limit: 1.6.9 is the last one tried without the
    // Forums tab and 1.7.0 the first one with it.
    for (const Case& c : {Case{"1.6.9", 1}, Case{"1.7.0", 2}}) {
        SCOPED_TRACE(c.version);
        // Replaces the version set in SetUp(), and has to come before the screen is opened, since
        // the tabs are checked straight after opening.
        data().setForumVersion(c.version);
        auto screen = openSubscriptions();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->threadsForumsBar()->tabItems().size(), c.tabs);
    }
}

TEST_F(SubscriptionTest, WithoutALoginNothingIsSent) {
    // This test calls no login helper. The mark is taken before the screen opens, so a request
    // sent while the view loads would be counted too.
    size_t mark = requestCount();
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    driver->runUntilIdle();
    EXPECT_EQ(requestCount(), mark);
    auto label = std::dynamic_pointer_cast<UILabel>(screen->view()->viewWithTag(SubscriptionViewController::kNotLoggedInLabelTag));
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), "You must be logged in to view your subscriptions.");
    // The label takes the place of the table, the bar buttons and the empty notice. A "No
    // Subscriptions" notice here would claim something that was not asked of the forum.
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(screen->navigationItem()->leftBarButtonItem());
    EXPECT_FALSE(screen->emptyView());
    // Reloading by hand is held back by the missing login as well.
    screen->reloadPressed();
    EXPECT_EQ(requestCount(), mark);
}

TEST_F(SubscriptionTest, EachTabKeepsItsPageAndEditingHoldsTheTab) {
    logInAs(seed::ElevenSubscriptionsMember);
    setPreference(keys::ThreadsPerFetch, 5);
    // Six forums and the whole-forum mark. At five a fetch the first page asks for 5,6,7,8,9 and
    // the second for 11 alone; the -1 takes up no place.
    setFavorites("5,6,7,8,9,11,-1");
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    screen->loadNextPage();
    wait(screen);
    ASSERT_EQ(screen->currentPage(), 2);

    showForums(screen);
    // The Threads tab stands on page 2 at this point, so a page number shared by both tabs would
    // show 2 here.
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_EQ(field(lastRequest(), "forumids"), "5,6,7,8,9");
    screen->loadNextPage();
    wait(screen);
    EXPECT_EQ(field(lastRequest(), "forumids"), "11");

    // While favourites are being moved the strip stays on Forums.
    screen->setEditing(true, false);
    // Counts from after editing began, so the refused change of tab must add no request.
    size_t mark = requestCount();
    screen->threadsForumsBar()->setSelectedTabIndex(SubscriptionViewController::ThreadsTab);
    driver->runUntilIdle();
    // The selection is put back in the bar as well as in the screen's own mode; if the two
    // differed, the bar would name one list while the table showed the other.
    EXPECT_EQ(screen->threadsForumsBar()->selectedTabIndex(), SubscriptionViewController::ForumsTab);
    EXPECT_EQ(screen->pageMode(), SubscriptionViewController::ForumsTab);
    EXPECT_EQ(requestCount(), mark);
    // Editing has to end first, or the next selection would be refused like the one above.
    screen->setEditing(false, false);

    screen->threadsForumsBar()->setSelectedTabIndex(SubscriptionViewController::ThreadsTab);
    wait(screen);
    EXPECT_EQ(field(lastRequest(), "cmd"), "get_subscriptions");
    // Coming back fetches the page again, and it is the page the tab was left on, not page 1.
    EXPECT_EQ(field(lastRequest(), "page"), "2");
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->threadSubRightButton());
    showForums(screen);
    EXPECT_EQ(field(lastRequest(), "forumids"), "11") << "the Forums tab came back to its page 2";
}

TEST_F(SubscriptionTest, FavouriteRowsShowIconNewsAndLinks) {
    logIn();
    setFavorites("5,7,13,9");
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    showForums(screen);
    EXPECT_EQ(field(lastRequest(), "forumids"), "5,7,13,9");
    // Expected rows in the order stored. Forum 5 shows a picture from the forum's own icon folder
    // and the other three show bundled ones. Entry 13 is a link, so its address leads to the
    // outside page and not to a forum screen.
    struct Case {
        std::int32_t id;
        std::string image, URL;
    };
    const std::string icons = forum->baseURL() + "/zendrel/icons/";
    const Case cases[] = {
        {5, icons + "woodworking.png", "zd://forumTableView/5?title=Woodworking"},
        {7, "bundle://forum-icon-no.png", "zd://forumTableView/7?title=Finishes%20and%20Glues"},
        {13, "bundle://link.png", "https://example.org/harbourlight-wiki"},
        {9, "bundle://forum-icon.png", "zd://forumTableView/9?title=Show%20and%20Tell"},
    };
    auto rows = source(screen)->items().front();
    // Fatal, since the loop indexes the cases by row. A hint or paging row in this section would
    // also be noticed here.
    ASSERT_EQ(rows.size(), std::size(cases)) << "in the order asked";
    for (size_t i = 0; i < rows.size(); ++i) {
        auto row = std::dynamic_pointer_cast<ForumTableItem>(rows[i]);
        ASSERT_TRUE(row);
        SCOPED_TRACE(row->caption());
        EXPECT_EQ(row->forumID(), cases[i].id);
        EXPECT_EQ(row->imageURL(), cases[i].image);
        EXPECT_EQ(row->URL(), cases[i].URL);
    }

    // A link with an icon of its own keeps the icon.
    auto store = SQLDatabase::databaseWithPath(testFolder->file("demo-forum.sqlite"));
    // Writes straight into the demo forum's database, so the next reply carries the icon. It is
    // closed before the reload makes the forum read it.
    ASSERT_TRUE(store->open());
    ASSERT_TRUE(store->executeUpdate("INSERT OR REPLACE INTO forum_options (forum_id, icon) VALUES (13, 'radio.png')"));
    store->close();
    screen->reloadPressed();
    wait(screen);
    // Index 2 is entry 13 in "5,7,13,9".
    auto link = std::dynamic_pointer_cast<ForumTableItem>(source(screen)->items().front()[2]);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->imageURL(), icons + "radio.png");
    EXPECT_EQ(link->URL(), "https://example.org/harbourlight-wiki");
}

TEST_F(SubscriptionTest, RemovingAFavouriteTellsTheHomeScreenAndReloads) {
    logIn();
    setFavorites("5,-1");
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    showForums(screen);
    // Declared before the observer, so it is destroyed after it; the handler writes into this
    // vector.
    std::vector<Value> changes;
    ObservationToken observer = NotificationCenter::defaultCenter().observe(
        "favoriteChanged", [&](const Notification& note) { changes.push_back(note.userInfo); });
    // A swipe on the row.
    screen->dataSource()->tableViewCommitEditingStyleForRowAtIndexPath(*screen->tableView(),
                                                                        UITableViewCellEditingStyleDelete,
                                                                        NSIndexPath::indexPathForRow(0, 0));
    wait(screen);
    // Only the id of the swiped row goes; the whole-forum mark stays stored.
    EXPECT_EQ(storedFavorites(), "-1");
    ASSERT_EQ(changes.size(), 1u);
    // The notification names the forum and its new state, 0 for no longer a favourite, so a
    // listener can update without reading the stored list. Exactly one is sent for one removal.
    EXPECT_EQ(changes[0]["subforumID"].stringValue(), "5");
    EXPECT_EQ(changes[0]["favorite"].integerValue(), 0);
    // With only -1 left there is no forum to list, so the notice comes up although the stored
    // string is not empty.
    EXPECT_EQ(emptyTitle(screen), "No Favorite Forums");
}

TEST_F(SubscriptionTest, DraggingWithinAPageStoresTheNewOrder) {
    logIn();
    setFavorites("-1,6,8,9");
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    showForums(screen);
    screen->setEditing(true, false);
    ASSERT_EQ(forumRows(screen), (std::vector<std::string>{"6", "8", "9"})) << "one page: no hint rows";
    size_t mark = requestCount();
    // Row 2 is forum 9, and moving it to row 0 turns 6,8,9 into 9,6,8. The mark was stored first,
    // so the string shows that it is moved and not just kept in place.
    drag(screen, 2, 0);
    EXPECT_EQ(storedFavorites(), "9,6,8,-1") << "the whole-forum mark goes to the end";
    EXPECT_EQ(forumRows(screen), (std::vector<std::string>{"9", "6", "8"}));
    EXPECT_EQ(requestCount(), mark) << "no reload within the page";
}

TEST_F(SubscriptionTest, DraggingOntoAHintMovesAFavouriteToTheNeighbouringPage) {
    logIn();
    setPreference(keys::ThreadsPerFetch, 2);
    // The positions count the hint rows. At two a fetch, "2,3,5,6" makes the pages 2,3 and 5,6.
    // Dropping 3 on the bottom hint makes it the first of page 2 and pulls 5 up, giving 2,5,3,6.
    // Dropping 6 on the top hint makes it the last of page 1 and pushes 3 down, giving 2,6,3,5.
    struct Case {
        const char* name;
        long page;
        std::vector<std::string> rows; // in editing
        long from, to;
        const char* stored;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"to the next page", 1, {"2", "3", "bottom"}, 1, 2, "2,5,3,6", {"2", "5", "bottom"}},
        {"to the previous page", 2, {"top", "5", "6"}, 2, 0, "2,6,3,5", {"top", "3", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the drag before has stored another order.
        setFavorites("2,3,5,6");
        auto screen = openSubscriptions();
        ASSERT_TRUE(screen);
        showForums(screen);
        if (c.page == 2) {
            screen->loadNextPage();
            wait(screen);
        }
        screen->setEditing(true, false);
        // Fatal, because the drag positions mean something else if a hint row is missing.
        ASSERT_EQ(forumRows(screen), c.rows);
        drag(screen, c.from, c.to);
        EXPECT_EQ(storedFavorites(), c.stored);
        EXPECT_EQ(field(lastRequest(), "cmd"), "get_forum_data") << "the page is fetched again";
        EXPECT_EQ(forumRows(screen), c.after) << "the reply in editing brings the hints back";
        if (c.page == 1) {
            EXPECT_TRUE(driver->savePNG(test::picturePath("forums-editing.png")));
        }
        screen->setEditing(false, false);
        // Two favourites remain, the number that one page holds.
        EXPECT_EQ(forumRows(screen).size(), 2u) << "leaving editing drops the hints";
    }
}

TEST_F(SubscriptionTest, TheMiddlePageHasBothHintsAndThePagingRowStaysPut) {
    logInAs(seed::ElevenSubscriptionsMember);
    setPreference(keys::ThreadsPerFetch, 2);
    setFavorites("2,3,5,6,8");
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    // The paging row of the threads can be neither deleted nor indented.
    const long last = long(source(screen)->items().back().size()) - 1;
    // The paging row is the last row of the last section, whatever number of sections the threads
    // make.
    const long section = long(source(screen)->items().size()) - 1;
    const NSIndexPath paging = NSIndexPath::indexPathForRow(last, section);
    auto delegate = screen->tableDelegate();
    EXPECT_EQ(delegate->tableViewEditingStyleForRowAtIndexPath(*screen->tableView(), paging),
              UITableViewCellEditingStyleNone);
    EXPECT_FALSE(delegate->tableViewShouldIndentWhileEditingRowAtIndexPath(*screen->tableView(), paging));
    EXPECT_FALSE(screen->dataSource()->tableViewCanEditRowAtIndexPath(*screen->tableView(), paging));
    // Row 0 is a thread: it can be deleted, but not moved, as the order of threads is not the
    // member's to choose here.
    EXPECT_TRUE(screen->dataSource()->tableViewCanEditRowAtIndexPath(*screen->tableView(),
                                                                      NSIndexPath::indexPathForRow(0, 0)));
    EXPECT_FALSE(screen->dataSource()->tableViewCanMoveRowAtIndexPath(*screen->tableView(),
                                                                       NSIndexPath::indexPathForRow(0, 0)));

    showForums(screen);
    // Five favourites at two a fetch make the pages 2,3 and 5,6 and 8. Page 2 has a neighbour on
    // both sides, hence both hints.
    screen->loadNextPage();
    wait(screen);
    screen->setEditing(true, false);
    EXPECT_EQ(forumRows(screen), (std::vector<std::string>{"top", "5", "6", "bottom"}));
    // A drop that the stored order cannot hold changes nothing.
    setFavorites("2,3");
    drag(screen, 1, 3);
    EXPECT_EQ(storedFavorites(), "2,3");
}

TEST_F(SubscriptionTest, ReadingATappedThreadClearsItsRowsNewMark) {
    logInAs(seed::ElevenSubscriptionsMember);
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    Ref<ThreadSummaryTableItem> row;
    // Finds the first thread row in any section; once row is set, the test in front of the cast
    // skips the rest.
    for (const auto& section : source(screen)->items())
        for (const Ref<Object>& object : section)
            if (!row) row = std::dynamic_pointer_cast<ThreadSummaryTableItem>(object);
    ASSERT_TRUE(row);
    // Set by hand, so the test does not depend on whether the seeded thread counts as new. The
    // tapped item tells the function below which row to clear.
    row->setThreadNew(1);
    screen->setTappedItem(row);
    // What the thread screen does over this one once its last page shows.
    markTappedThreadRead(*screen);
    EXPECT_EQ(row->threadNew(), 0);
}

TEST_F(SubscriptionTest, ARefusalStillPassesOnTheUnreadCounts) {
    logInAs(seed::ElevenSubscriptionsMember);
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    // Declared before the observer, so that it outlives the handler writing into it.
    std::vector<Value> counts;
    ObservationToken observer = NotificationCenter::defaultCenter().observe(
        "setCounts", [&](const Notification& note) { counts.push_back(note.userInfo); });
    // The request is never sent. It only tells the screen which kind of request was refused, while
    // the reply is parsed from the text below.
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(SubscriptionViewController::Unsubscribe, "unsubscribe");
    const bool handled = screen->addonReplyRefused(
        *request, AddonReply::parse(R"({"success":false,"message":"Invalid thread.","pm_notices":2,"sub_notices":5})"));
    // False leaves the refusal to the usual handling, so passing on the counts must not swallow
    // the message.
    EXPECT_FALSE(handled) << "the refusal's alert still shows";
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0]["pm_notices"].integerValue(), 2);
    EXPECT_EQ(counts[0]["sub_notices"].integerValue(), 5);
}

TEST_F(SubscriptionTest, OnATabletATapBesideTheMenuGivesTheActionButtonBack) {
    // Set before the screen is opened, so that everything built from here on sees a tablet.
    UIDevice::setProfile(UIDeviceProfile::tablet());
    logInAs(seed::ElevenSubscriptionsMember);
    auto screen = openSubscriptions();
    ASSERT_TRUE(screen);
    const size_t mark = requestCount();
    screen->multiButtonPressed();
    driver->runUntilIdle();
    // Holding the menu here keeps it alive after the screen lets go of it, so its visibility can
    // still be asked for below.
    Ref<UIActionSheet> menu = screen->actionSheet();
    ASSERT_TRUE(menu && menu->isVisible());
    Ref<UIBarButtonItem> action = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(action);
    // Disabled while the menu is up, so the button cannot open a second one. A cancel has to
    // enable it again, or the menu could not be reached any more.
    EXPECT_FALSE(action->isEnabled());

    // Bottom left, far from the popover under the button at the top right.
    driver->tapAt(CGPointMake(10, 470));
    ASSERT_TRUE(driver->runUntil([&] { return !menu->isVisible(); }, 20));
    driver->runUntilIdle();
    EXPECT_TRUE(action->isEnabled());
    EXPECT_FALSE(screen->actionSheet()) << "the menu is let go";
    EXPECT_EQ(requestCount(), mark) << "the tap beside is a cancel";
}

} // namespace
} // namespace zd
