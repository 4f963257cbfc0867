// The forum directory against the demo forum's central service: its four
// tabs and categories, paging with "Load More Forums" and a reload that
// asks for everything shown, the search tab, opening a forum (stored with
// its favourites and icon; a changed address drops the stored login), and
// the failures of the central service. A moved forum while the keyring's
// prompt is up: MovedForumPromptTests.cpp.
#include "core/state/DataManager.h"
#include "core/state/KeychainCredentials.h"
#include "lattice/controls/LTButton.h"
#include "lattice/navigator/LTURLExports.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/views/LTImageView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITouch.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/directory/CategoryTabController.h"
#include "screens/directory/CategoryTableItem.h"
#include "screens/directory/CategoryTableViewController.h"
#include "screens/directory/DirectoryScreens.h"
#include "screens/directory/tests/support/OpeningHarness.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Stands in for the forum's tab bar: remembers which forum it was opened for.
class OpenedForum : public LTViewController {
public:
    explicit OpenedForum(std::string argument) : argument(std::move(argument)) {}
    std::string argument;
};

// Opens the directory in the harness's navigator and reads its screens from outside: the rows from
// the table's data source, the requests from their form fields, the alerts from the visible alert
// views. Taps and pulls go through the driver as touches, so the table's own handling is tested
// along with the controllers.
class DirectoryTest : public test::OpeningHarness {
protected:
    void registerScreens() override {
        registerDirectoryScreens();
        ClassRegistry::shared().registerInitializer("ForumTabBarController", "initWithForumID:query:",
                                                    [](std::string argument, Value) {
                                                        return make<OpenedForum>(std::move(argument));
                                                    });
    }

    // A helper that returns a value cannot use ASSERT, so a failed cast is recorded here and null
    // goes back to the caller.
    Ref<CategoryTabController> openDirectory() {
        auto tabs = std::dynamic_pointer_cast<CategoryTabController>(open("zd://categoryBrowser"));
        EXPECT_TRUE(tabs);
        return tabs;
    }

    // Takes the front of the tab's stack, not its top, so the result stays the tab's root page
    // after a category has been pushed over it. An index past the last tab throws from at().
    static Ref<CategoryTableViewController> tab(const Ref<CategoryTabController>& tabs, size_t index) {
        auto stack = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers().at(index));
        return stack ? std::dynamic_pointer_cast<CategoryTableViewController>(stack->viewControllers().front())
                     : nullptr;
    }

    // The first idle run lets the newly selected tab appear and send its request; without it the
    // wait could end before anything was sent. The second lets the table settle after the reply.
    // In the search tab no request is sent, so the wait ends at once.
    Ref<CategoryTableViewController> showTab(const Ref<CategoryTabController>& tabs, size_t index) {
        tabs->setSelectedIndex(index);
        driver->runUntilIdle();
        Ref<CategoryTableViewController> screen = tab(tabs, index);
        EXPECT_TRUE(runUntil([&] { return !screen->request(); }));
        driver->runUntilIdle();
        return screen;
    }

    // Collects categories and forums alike, in table order, and skips other rows such as the "Load
    // More Forums" button. Since that button comes last, an index into the result is also the
    // row's index in the table. A screen without a list gives an empty result.
    static std::vector<Ref<CategoryTableItem>> items(CategoryTableViewController& screen) {
        std::vector<Ref<CategoryTableItem>> found;
        if (auto list = std::dynamic_pointer_cast<LTListDataSource>(screen.dataSource()))
            for (const Ref<Object>& row : list->items())
                if (auto item = std::dynamic_pointer_cast<CategoryTableItem>(row)) found.push_back(item);
        return found;
    }

    // Looks at the last row alone. Null means that there is no button there, either because the
    // list is empty or because nothing remains to load.
    static Ref<ButtonTableItem> moreRow(CategoryTableViewController& screen) {
        auto list = std::dynamic_pointer_cast<LTListDataSource>(screen.dataSource());
        return list && !list->items().empty() ? std::dynamic_pointer_cast<ButtonTableItem>(list->items().back())
                                              : nullptr;
    }

    // A table has cells just for the rows on screen, so the row is scrolled into view, and the
    // table given time to lay out, before its cell is asked for.
    void tapRow(CategoryTableViewController& screen, long row) {
        UITableView& table = *screen.tableView();
        table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPositionMiddle, false);
        driver->runUntilIdle();
        ASSERT_TRUE(driver->tap(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))));
        driver->runUntilIdle();
    }

    // Taps the button inside the cell, not the cell itself. It returns without waiting for the
    // reply, so callers wait for request() to become null.
    void tapMore(CategoryTableViewController& screen) {
        UITableView& table = *screen.tableView();
        const NSIndexPath last = NSIndexPath::indexPathForRow(table.numberOfRowsInSection(0) - 1, 0);
        table.scrollToRowAtIndexPath(last, UITableViewScrollPositionBottom, false);
        driver->runUntilIdle();
        auto cell = std::dynamic_pointer_cast<ButtonTableItemCell>(table.cellForRowAtIndexPath(last));
        ASSERT_TRUE(cell && cell->cButton());
        ASSERT_TRUE(driver->tap(std::static_pointer_cast<UIView>(cell->cButton())));
    }

    // The table must stand at its top for a drag to count as a pull. The finger starts 100 points
    // above the centre and ends 100 below it: with the centre at 240 it goes from 140 through 160
    // to 340. The short first move starts the drag before the long one.
    void pullToReload(CategoryTableViewController& screen) {
        UITableView& table = *screen.tableView();
        table.setContentOffset(CGPointZero);
        CGPoint start = driver->screenCenter(table);
        start.y -= 100;
        driver->sendTouches(UITouchPhaseBegan, {start});
        driver->sendTouches(UITouchPhaseMoved, {CGPointMake(start.x, start.y + 20)});
        driver->sendTouches(UITouchPhaseMoved, {CGPointMake(start.x, start.y + 200)});
        driver->sendTouches(UITouchPhaseEnded, {CGPointMake(start.x, start.y + 200)});
    }

    // Reads the request still in flight, so it has to be called before the reply is handled. The
    // two bracketed texts tell a missing request from a missing field; an empty result means the
    // field was sent with an empty value.
    static std::string field(CategoryTableViewController& screen, std::string_view key) {
        return screen.request() ? screen.request()->getPostValueForKey(key).value_or("(none)") : "(no request)";
    }

    // Joins title and message, so an alert titled "Error" whose message starts with "Connection
    // error: " reads "Error: Connection error: ...". Without an alert the result is empty.
    static std::string alertMessage() {
        auto alerts = UIAlertView::visibleAlertViews();
        return alerts.empty() ? std::string() : alerts.front()->title() + ": " + alerts.front()->message();
    }
};

TEST_F(DirectoryTest, FourTabsOpenOnTheCategoryTreeWhoseCategoriesOpenWithTheirName) {
    Ref<CategoryTabController> tabs = openDirectory();
    ASSERT_EQ(tabs->viewControllers().size(), 4u);
    // The order of the tabs, which is also the index showTab() takes: 0 categories, 1 new, 2
    // search, 3 popular.
    const std::vector<std::string> titles = {"Categories", "New Arrivals", "Search", "Popular"};
    const CategoryTableViewController::Mode modes[] = {
        CategoryTableViewController::Mode::Category, CategoryTableViewController::Mode::New,
        CategoryTableViewController::Mode::Search, CategoryTableViewController::Mode::Popular};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tab(tabs, i)->title(), titles[i]);
        EXPECT_EQ(tab(tabs, i)->catMode(), modes[i]);
    }
    EXPECT_EQ(tab(tabs, 3)->navigationItem()->title(), "Popular Forums");

    Ref<CategoryTableViewController> root = showTab(tabs, 0);
    EXPECT_TRUE(tabs->navigationController()->isNavigationBarHidden()) << "the tabs bring their own bars";
    std::vector<Ref<CategoryTableItem>> rows = items(*root);
    ASSERT_EQ(rows.size(), 4u) << "the root categories, no forums";
    EXPECT_EQ(rows[0]->catName(), "Home and Garden");
    EXPECT_FALSE(rows[0]->isForum());
    EXPECT_FALSE(root->tableView()->tableHeaderView()) << "no forums, no sort bar";
    EXPECT_TRUE(driver->findView("Back"));
    EXPECT_TRUE(driver->savePNG(test::picturePath("directory.png")));

    const long making = 1; // "Making and Crafts", by name
    ASSERT_EQ(rows[making]->catName(), "Making and Crafts");
    tapRow(*root, making);
    // The category is pushed on the tab's own navigation stack. Had the tap opened nothing, the
    // top would still be the root page, which passes the same cast; hence the comparison with root
    // below.
    auto category = std::dynamic_pointer_cast<CategoryTableViewController>(
        root->navigationController()->topViewController());
    ASSERT_TRUE(category && category != root);
    EXPECT_EQ(category->title(), "Making and Crafts");
    EXPECT_EQ(category->categoryID(), 1);
    // request() is null before the page has sent anything as well as after the reply, so the wait
    // also asks for rows.
    ASSERT_TRUE(runUntil([&] { return !category->request() && !items(*category).empty(); }));
    rows = items(*category);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->catName(), "Woodworking") << "sub-categories first";
    EXPECT_TRUE(rows[1]->isForum());
    // The forum's way back is the category it was listed in, here the page with id 1.
    EXPECT_EQ((*rows[1]->query())["parentURL"].stringValue(), "zd://categoryTableView/1");
    EXPECT_TRUE(category->tableView()->tableHeaderView()) << "forums can be sorted";
    EXPECT_FALSE(category->navigationItem()->leftBarButtonItem()) << "only the roots leave the directory";

    // The sort control asks again from the first page.
    auto sort = std::dynamic_pointer_cast<UISegmentedControl>(
        category->tableView()->tableHeaderView()->subviews().empty() ? nullptr : driver->findView<UISegmentedControl>());
    ASSERT_TRUE(sort);
    // Selecting a segment from code sends no control event, so the event is sent by hand to reach
    // sortChanged(). Segment 2 stands for "name".
    sort->setSelectedSegmentIndex(2);
    sort->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(category->sortMode(), "name");
    EXPECT_EQ(field(*category, "sort"), "name");
    EXPECT_EQ(field(*category, "id"), "1");
    ASSERT_TRUE(runUntil([&] { return !category->request(); }));
    driver->runUntilIdle();
    // Row 0 is still the sub-category, which comes before the forums in any sort order, so the
    // first forum by name is at index 1.
    EXPECT_EQ(items(*category)[1]->catName(), "Copper Kettle Brewers");
}

TEST_F(DirectoryTest, LoadMoreForumsPagesThroughAndAReloadAsksForEverythingShown) {
    // With 4 forums to a page, the 10 new forums make pages of 4, 4 and 2, which is where the
    // "page 1 of 3" in the caption comes from.
    setPreference("ZD_THREADS_PER_FETCH", 4);
    Ref<CategoryTabController> tabs = openDirectory();
    Ref<CategoryTableViewController> fresh = showTab(tabs, 1);
    ASSERT_EQ(items(*fresh).size(), 4u);
    EXPECT_EQ(fresh->totalForums(), 10);
    Ref<ButtonTableItem> more = moreRow(*fresh);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->cButtonText(), "Load More Forums");
    EXPECT_EQ(more->caption(), "You are on page 1 of 3.\nThere are 10 forums in this group.");

    tapMore(*fresh);
    ASSERT_TRUE(runUntil([&] { return !fresh->request(); }));
    driver->runUntilIdle();
    EXPECT_EQ(fresh->currentPage(), 2);
    EXPECT_EQ(items(*fresh).size(), 8u);
    EXPECT_EQ(moreRow(*fresh)->caption(), "You are on page 2 of 3.\nThere are 10 forums in this group.");

    // A pull asks for everything shown in one answer: a reply of one page's
    // size would shorten the list.
    pullToReload(*fresh);
    ASSERT_TRUE(runUntil([&] { return !fresh->request(); }));
    driver->runUntilIdle();
    EXPECT_EQ(items(*fresh).size(), 8u);
    // The reload asks for page 1 but leaves the page count at 2, so that the next "Load More
    // Forums" goes on with page 3.
    EXPECT_EQ(fresh->currentPage(), 2);
    fresh->reloadPressed();
    EXPECT_EQ(field(*fresh, "page"), "1");
    // Two pages of 4 have been shown, so the reload asks for 2 x 4 = 8 forums in one page.
    EXPECT_EQ(field(*fresh, "perpage"), "8");
    EXPECT_EQ(field(*fresh, "type"), "new");
    EXPECT_EQ(field(*fresh, "id"), "0") << "sent once, in every mode";
    ASSERT_TRUE(runUntil([&] { return !fresh->request(); }));

    fresh->loadMoreForums();
    EXPECT_EQ(field(*fresh, "page"), "3");
    // The page size must be back at 4 after the reload's 8. Page 3 of 4 starts at the ninth forum;
    // page 3 of 8 would start at the seventeenth, past the end of the ten.
    EXPECT_EQ(field(*fresh, "perpage"), "4");
    ASSERT_TRUE(runUntil([&] { return !fresh->request(); }));
    // The 8 forums shown and the 2 of the last page reach the total of 10, so the button goes
    // away.
    EXPECT_EQ(items(*fresh).size(), 10u);
    EXPECT_FALSE(moreRow(*fresh)) << "all forums shown";
}

TEST_F(DirectoryTest, TheSearchTabSendsTheBarsTextAndNothingForAnEmptyOne) {
    Ref<CategoryTabController> tabs = openDirectory();
    Ref<CategoryTableViewController> search = showTab(tabs, 2);
    ASSERT_TRUE(search->searchBar());
    EXPECT_EQ(search->searchBar()->frame().size.height, 40);
    // The table starts where the bar ends, at SearchBarHeight, so the bar covers no row.
    EXPECT_EQ(search->tableView()->frame().origin.y, 40);
    EXPECT_FALSE(search->request()) << "the search tab waits for a text";

    search->searchBar()->becomeFirstResponder();
    EXPECT_TRUE(search->searchBar()->showsCancelButton());
    // Giving up the focus ends the editing, and that runs searchBarTextDidEndEditing() with no
    // text in the bar.
    search->searchBar()->resignFirstResponder();
    EXPECT_FALSE(search->request()) << "an empty search sends nothing";
    EXPECT_FALSE(search->searchBar()->showsCancelButton());

    search->searchBar()->becomeFirstResponder();
    driver->typeText("paddlers");
    // Calls the delegate method directly, in place of a press on the keyboard's search key. The
    // fields are checked straight afterwards, while the request is on its way.
    search->searchBarSearchButtonClicked(*search->searchBar());
    EXPECT_EQ(field(*search, "cmd"), "search_forums");
    EXPECT_EQ(field(*search, "search"), "paddlers");
    EXPECT_EQ(field(*search, "debug"), "(none)");
    ASSERT_TRUE(runUntil([&] { return !search->request(); }));
    ASSERT_EQ(items(*search).size(), 1u);
    EXPECT_EQ(items(*search)[0]->catName(), "Tidewater Paddlers");
    EXPECT_EQ((*items(*search)[0]->query())["parentURL"].stringValue(), "zd://categoryTableView/search");

    // A pull sends the bar's text, empty or not.
    search->searchBar()->setText("");
    search->reloadPressed();
    EXPECT_EQ(field(*search, "cmd"), "search_forums");
    // The field is sent with an empty value; had it been left out, field() would give "(none)".
    EXPECT_EQ(field(*search, "search"), "");
}

TEST_F(DirectoryTest, AnOpenedForumIsStoredWithItsFavouritesAndItsWayBack) {
    DataManager& data = *DataManager::sharedDataManager();
    const std::string address = forum->baseURL();
    // The stored record starts with an outdated name, two favourites and no icon. The checks after
    // the tap can then tell what opening the forum replaces (the name), adds (the icon) and keeps
    // (the favourites).
    data.cacheForumInfo(demo_seed::DirectoryForumID, "Old name", address, "5,-1", Value());
    Ref<CategoryTabController> tabs = openDirectory();
    Ref<CategoryTableViewController> popular = showTab(tabs, 3);
    std::vector<Ref<CategoryTableItem>> rows = items(*popular);
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ((*rows[0]->query())["forumID"].integerValue(), demo_seed::DirectoryForumID) << "the most opened";
    EXPECT_EQ((*rows[0]->query())["favs"].stringValue(), "5,-1");
    EXPECT_EQ((*rows[1]->query())["favs"].stringValue(), "") << "not in the store";

    auto cell = std::dynamic_pointer_cast<CategoryTableItemCell>(
        popular->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    // The record is expected to hold the icon's data after the tap, so the row's picture has to be
    // loaded before it.
    ASSERT_TRUE(runUntil([&] { return cell->catIcon()->isLoaded(); }));
    tapRow(*popular, 0);

    auto opened = std::dynamic_pointer_cast<OpenedForum>(navigator->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->argument, std::to_string(demo_seed::DirectoryForumID));
    Value record = data.getForumInfoForForumID(demo_seed::DirectoryForumID);
    EXPECT_EQ(record["name"].stringValue(), demo_seed::ForumName);
    EXPECT_EQ(record["favs"].stringValue(), "5,-1");
    EXPECT_EQ(record["forumURL"].stringValue(), address);
    EXPECT_TRUE(record["iconData"].isData() && !record["iconData"].data().empty());
    // The exit address is the page the forum was opened from, not the directory's tab controller.
    EXPECT_EQ(data.exitURL(), "zd://categoryTableView/popular");

    // Leaving the forum logs out of it and comes back here; the forum knows
    // this screen only by its exit address and reaches it by name.
    data.setLoggedIn(true);
    Ref<Object> exit = navigator->URLMap()->objectForURL(data.exitURL());
    // The page's address is mapped as Shared, so asking for it again gives the existing screen and
    // not a new one.
    ASSERT_EQ(exit, popular);
    Error error("", 0);
    // Goes the way a forum does: the exported class name is looked up from the object and the
    // action performed by name, with a null value as the sender. The error starts with code 0 and
    // must still have it afterwards.
    ClassRegistry::shared().perform(exit, LTURLExports::shared().classNameOf(*exit), "backPressed:", {Value()}, &error);
    EXPECT_EQ(error.code(), 0) << error.localizedDescription();
    driver->runUntilIdle();
    EXPECT_FALSE(data.loggedIn());
    EXPECT_EQ(navigator->topViewController(), popular);
}

TEST_F(DirectoryTest, AForumAtAnotherAddressLosesItsStoredLogin) {
    struct Case {
        const char* name;
        std::string listedAt; // empty: where the store has it
    };
    DataManager& data = *DataManager::sharedDataManager();
    const std::string forumID = std::to_string(demo_seed::DirectoryForumID);
    Ref<CategoryTabController> tabs = openDirectory();
    Ref<CategoryTableViewController> popular = showTab(tabs, 3);
    for (const Case& c : {Case{"same address", ""}, Case{"moved", forum->baseURL() + "/sites/moved-host"}}) {
        SCOPED_TRACE(c.name);
        // Both rounds start from the same record and the same complete login, so the listed
        // address is the one difference between them.
        data.cacheForumInfo(demo_seed::DirectoryForumID, demo_seed::ForumName, forum->baseURL(), "", Value());
        data.credentials().storeForumCredentials(forumID, {demo_seed::MemberName, "harbour-demo"});
        forum->moveDirectoryForum(demo_seed::DirectoryForumID, c.listedAt);
        // The row carries the address from the last reply, so the list has to be loaded again
        // before the tap can see the move.
        popular->reloadPressed();
        ASSERT_TRUE(runUntil([&] { return !popular->request(); }));
        driver->runUntilIdle();
        tapRow(*popular, 0);
        // An empty listedAt leaves the forum where the store has it, and its login must survive.
        // With "/sites/moved-host" added to the address, the login must be gone by the time the
        // tap has been handled.
        EXPECT_EQ(data.credentials().forumCredentials(forumID).isComplete(), c.listedAt.empty());
        EXPECT_EQ(data.getForumInfoForForumID(demo_seed::DirectoryForumID)["forumURL"].stringValue(),
                  c.listedAt.empty() ? forum->baseURL() : c.listedAt);
        ASSERT_TRUE(std::dynamic_pointer_cast<OpenedForum>(navigator->topViewController()));
        // Brings the list back on top, so that the next round can tap the same row.
        popular->navigationController()->popToViewController(popular, false);
        driver->runUntilIdle();
    }
    // The demo forum belongs to the harness and outlasts this test, so the move is taken back for
    // the tests that follow.
    forum->moveDirectoryForum(demo_seed::DirectoryForumID, "");
}

TEST_F(DirectoryTest, CentralServiceFailures) {
    struct Case {
        const char* name;
        DemoForum::FailureKind kind;
        int count; // 0: every request
        std::string alert; // empty: none
    };
    // Each case on a category page of its own: the pages are kept per path.
    const Case cases[] = {
        {"one dropped connection is retried silently", DemoForum::FailureKind::DropConnection, 1, ""},
        {"a lasting one is told", DemoForum::FailureKind::DropConnection, 0, "Error: Connection error: "},
        {"a reply that is not JSON", DemoForum::FailureKind::NotJSON, 1, "Parse Error"},
    };
    int category = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoForum::Failure failure;
        failure.kind = c.kind;
        failure.scope = DemoForum::FailureScope::Central;
        failure.count = c.count;
        // Set before the page is opened, because opening it sends the first request.
        forum->setFailure(failure);
        // Holds the pages of categories 1, 2 and 3 in turn, despite its name. A path used before
        // could bring back a page with its rows already loaded.
        auto popular = std::dynamic_pointer_cast<CategoryTableViewController>(
            open("zd://categoryTableView/" + std::to_string(++category)));
        ASSERT_TRUE(popular);
        ASSERT_TRUE(runUntil([&] { return !popular->request(); }));
        driver->runUntilIdle();
        const std::string shown = alertMessage();
        if (c.alert.empty()) {
            EXPECT_EQ(shown, "");
            EXPECT_FALSE(items(*popular).empty());
        } else {
            // Compares just the beginning, so the wording of the connection error's cause may
            // vary. For "Parse Error" the title alone is compared.
            EXPECT_EQ(shown.substr(0, c.alert.size()), c.alert);
            EXPECT_TRUE(items(*popular).empty());
            EXPECT_FALSE(popular->loadingView()) << "the loading notice goes";
            // An alert left up would be the first one alertMessage() finds in the next case.
            for (const auto& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        }
        // A count of 0 fails requests without end, so the failure has to be lifted before the next
        // case sets its own.
        forum->setFailure({});
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(DirectoryTest, ACategoryWithoutAnIconShowsAFolder) {
    openDirectory();
    const LTTableCellClass& cellClass = LTTableCellClass::of<CategoryTableItemCell>();
    // Makes the cell from its registered class and sets the item by hand, so the icon can be
    // checked without a category in the demo forum that lacks one.
    auto cell = std::dynamic_pointer_cast<CategoryTableItemCell>(
        cellClass.makeCell(UITableViewCellStyleDefault, cellClass.name()));
    ASSERT_TRUE(cell);
    cell->setObject(CategoryTableItem::itemWithName("Metalwork", "", std::nullopt, "zd://categoryTableView/9",
                                                    std::nullopt));
    // The picture arrives some time after setObject(), so its size can be read only once it is
    // loaded.
    ASSERT_TRUE(runUntil([&] { return cell->catIcon()->isLoaded(); }));
    // The folder picture is recognised by its width of 64; a folder picture of another size needs
    // this number changed.
    EXPECT_EQ(cell->catIcon()->image()->size().width, 64);
}

} // namespace
} // namespace zd
