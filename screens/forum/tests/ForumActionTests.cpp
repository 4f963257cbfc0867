// What the person touches on the forum screen besides the rows: the menu
// and what it offers to whom, the search field, favourites, the Login and
// Register toolbar and the current-threads switch.
#include "screens/forum/tests/support/ForumScreenFixture.h"

#include "lattice/controls/LTTab.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "screens/forum/ThreadSummaryTableItem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zd {
namespace {

namespace keys = preference_keys;

// Adds a menu reader to the shared forum fixture; the tests below call the screen's handlers
// directly or press sheet and alert buttons through the driver.
class ForumActionTest : public test::ForumScreenFixture {
protected:
    // Opens the screen's menu and returns its button titles in order. The sheet is left up, so the
    // caller has to press one of its buttons. The list is empty unless exactly one sheet is
    // showing, which makes a missing or doubled menu fail the caller's comparison.
    std::vector<std::string> menu(const Ref<ForumTableViewController>& screen) {
        screen->multiButtonPressed();
        driver->runUntilIdle();
        std::vector<std::string> titles;
        std::vector<Ref<UIActionSheet>> sheets = UIActionSheet::visibleActionSheets();
        if (sheets.size() != 1) return titles;
        for (long i = 0; i < sheets.front()->numberOfButtons(); ++i) titles.push_back(sheets.front()->buttonTitleAtIndex(i));
        return titles;
    }
};

// Compares whole title lists, so an extra entry or a changed order fails as well as a missing one.
TEST_F(ForumActionTest, MenuOffersWhatTheListAndTheLoginAllow) {
    struct Case {
        const char* what;
        bool loggedIn;
        const char* URL;
        std::vector<std::string> titles;
    };
    // The logged-out case has to come first: logging in is not undone between cases, so each case
    // after it runs with a login.
    const Case cases[] = {
        {"logged out", false, "zd://forumTableView/6",
         {"Refresh Page", "Add To Favorites", "Home", "Cancel"}},
        {"logged in", true, "zd://forumTableView/6",
         {"Refresh Page", "New Thread", "Mark As Read", "Add To Favorites", "Logout", "Home", "Cancel"}},
        {"a category takes no threads", true, "zd://forumTableView/4",
         {"Refresh Page", "Mark As Read", "Add To Favorites", "Logout", "Home", "Cancel"}},
        {"current threads (the whole site is a favourite)", true, "zd://forumTableView/newthreads",
         {"Refresh Page", "Mark All Read", "Remove From Favorites", "Logout", "Home", "Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.loggedIn) logIn();
        Ref<ForumTableViewController> screen = open(c.URL);
        ASSERT_TRUE(screen);
        EXPECT_EQ(menu(screen), c.titles);
        // The bar buttons wait while the menu is up.
        EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
        if (std::string(c.what) == "logged in") {
            EXPECT_TRUE(driver->savePNG(test::picturePath("menu.png")));
        }
        // The sheet must be dismissed before the bar button can be expected to work again.
        ASSERT_TRUE(driver->pressSheetButton("Cancel"));
        driver->runUntilIdle();
        EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
        // Empties the navigator so that the next case does not open its list on top of this one.
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

// A search started inside a forum is limited to that forum, while one started from the index names
// no forum at all.
TEST_F(ForumActionTest, SearchFieldSearchesTheForumItIsIn) {
    struct Case {
        const char* URL;
        std::string forumid;
    };
    // The index belongs to no single forum, so its request is expected to carry no forumid,
    // written here as "(absent)".
    const Case cases[] = {{"zd://forumTableView/7", "7"}, {"zd://forumTableView/index", "(absent)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        Ref<ForumTableViewController> screen = open(c.URL);
        ASSERT_TRUE(screen && screen->searchBar());
        const Ref<UISearchBar>& bar = screen->searchBar();
        bar->setText("glue");
        // Calls the search bar's delegate method directly, so no keyboard is involved.
        screen->searchBarSearchButtonClicked(*bar);
        auto results = std::dynamic_pointer_cast<ForumTableViewController>(navigator->topViewController());
        // The results must be a second list screen on top, not the searched list refilled.
        ASSERT_TRUE(results && results != screen);
        // The new screen has to finish its load first, or the last request could still be an
        // earlier one.
        settle(results);
        Value sent = lastRequest();
        EXPECT_EQ(field(sent, "cmd"), "search");
        EXPECT_EQ(field(sent, "query"), "glue");
        EXPECT_EQ(field(sent, "forumid"), c.forumid);
        // The searched screen's own field is emptied, so going back to it does not show the old
        // query.
        EXPECT_EQ(bar->text(), "");
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

// Covers the way out of a search without searching: everything that editing locked is released,
// the typed text is dropped and the same screen stays on top.
TEST_F(ForumActionTest, TouchingTheDimmedListEndsTheSearch) {
    Ref<ForumTableViewController> screen = open("zd://forumTableView/6");
    ASSERT_TRUE(screen && screen->searchBar());
    screen->searchBarTextDidBeginEditing(*screen->searchBar());
    ASSERT_TRUE(screen->overlayView());
    EXPECT_FALSE(screen->tableView()->isScrollEnabled());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    screen->searchBar()->setText("half typed");
    // Taken after typing and before the touch, so the final comparison shows that the half-typed
    // text was not sent as a search.
    const size_t mark = requestCount();
    // The touch is handed straight to the table's delegate, with no touches and a null event,
    // instead of being tapped through the driver.
    screen->tableDelegate()->tableViewTouchesBegan(*screen->tableView(), {}, nullptr);
    driver->runUntilIdle();
    EXPECT_FALSE(screen->overlayView());
    EXPECT_TRUE(screen->tableView()->isScrollEnabled());
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_EQ(screen->searchBar()->text(), "");
    EXPECT_EQ(navigator->topViewController(), screen);
    EXPECT_EQ(requestCount(), mark);
}

// Goes round the full circle for a forum and for the index: add, read the message, then remove
// from the menu.
TEST_F(ForumActionTest, FavouritesToggleAndSayWhereTheForumShows) {
    struct Case {
        const char* URL;
        std::int64_t id;
        std::string message;
    };
    // The index is stored under the id -1, and its message leaves out the "Subscribed/Forums" part
    // that a single forum gets.
    const Case cases[] = {
        {"zd://forumTableView/6?title=Hand%20Tools", 6,
         "This forum is now a favorite.  It will show up on your Zendrel home screen and under \"Subscribed/Forums\"."},
        {"zd://forumTableView/index", -1, "This forum is now a favorite.  It will show up on your Zendrel home screen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        // Starts from a known state: the toggle below would remove the forum if it were already a
        // favourite.
        data().setFavoriteForum(c.id, false, "");
        Ref<ForumTableViewController> screen = open(c.URL);
        screen->favoriteToggle();
        driver->runUntilIdle();
        EXPECT_TRUE(data().isFavoriteForum(c.id));
        EXPECT_EQ(alerts(), ": " + c.message + "\n");
        ASSERT_TRUE(driver->pressAlertButton("OK"));
        // Position 1 holds the favourites entry only because nobody is logged in; with a login,
        // "New Thread" or "Mark As Read" would stand there.
        EXPECT_EQ(menu(screen)[1], "Remove From Favorites");
        // Adding went through the toggle itself, while removing goes through the menu button, so
        // both routes are exercised.
        ASSERT_TRUE(driver->pressSheetButton("Remove From Favorites"));
        driver->runUntilIdle();
        EXPECT_FALSE(data().isFavoriteForum(c.id));
        EXPECT_EQ(alerts(), "") << "removing says nothing";
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

// Follows the Login and Register actions to the addresses they open, first inside the app and then
// on the forum's web site.
TEST_F(ForumActionTest, LoggedOutListsOfferLoginAndRegister) {
    Ref<ForumTableViewController> screen = open("zd://forumTableView/6");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->navigationController());
    EXPECT_FALSE(screen->navigationController()->isToolbarHidden());
    // The two buttons sit at positions 0 and 2; the item between them is only counted, not
    // checked.
    ASSERT_EQ(screen->toolbarItems().size(), 3u);
    EXPECT_EQ(screen->toolbarItems()[0]->title(), "Login");
    EXPECT_EQ(screen->toolbarItems()[2]->title(), "Register");

    screen->doLogin();
    driver->runUntilIdle();
    // The type shows that some screen was opened, and the address on the next line shows which
    // one.
    EXPECT_TRUE(std::dynamic_pointer_cast<test::OpenedScreen>(navigator->topViewController()));
    EXPECT_EQ(navigator->URL(), "zd://loginView");

    data().setAllowRegistration(true);
    screen->doRegister();
    driver->runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<test::OpenedScreen>(navigator->topViewController()));
    EXPECT_EQ(navigator->URL(), "zd://registerTableView");

    // A forum that registers only on its web site opens the engine's page.
    data().setAllowRegistration(false);
    struct Case {
        const char* engine;
        std::string page;
    };
    // With registration in the app switched off, the forum's platform decides the page: "vb41",
    // for instance, leads to the base address followed by /register.php.
    const Case cases[] = {{"vb41", "/register.php"}, {"phpbb30", "/ucp.php?mode=register"}, {"mybb16", "/member.php?action=register"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        data().setForumPlatform(c.engine);
        // The same list screen is used throughout, though other screens now lie over it; the
        // action does not need it to be on top.
        screen->doRegister();
        driver->runUntilIdle();
        EXPECT_EQ(navigator->URL(), forum->baseURL() + c.page);
    }
}

// A list opened by a jump has no index beneath it to return to, so its left button has to bring
// one up.
TEST_F(ForumActionTest, AJumpListGoesBackToTheForumIndex) {
    Ref<ForumTableViewController> screen = open("zd://forumTableViewJump/6?title=Hand%20Tools");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "Forums");
    // The bar shows the title from the address, with %20 decoded to a space, while the
    // controller's own title stays "Forums".
    EXPECT_EQ(screen->navigationItem()->title(), "Hand Tools");
    EXPECT_EQ(field(lastRequest(), "forumid"), "6");
    const Ref<UIBarButtonItem>& back = screen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), demo_seed::ForumName);
    // Runs the button's action without a tap.
    back->sendAction();
    driver->runUntilIdle();
    Ref<UINavigationController> navigation = navigator->frontNavigationController();
    ASSERT_TRUE(navigation);
    // Exactly one controller means the index took the jump list's place and was not pushed on top
    // of it.
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    auto index = std::dynamic_pointer_cast<ForumTableViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(index);
    settle(index);
    EXPECT_EQ(field(lastRequest(), "index"), "1");
}

// Switching tabs loads a list the first time, and returning to a tab already loaded must reuse
// what it holds.
TEST_F(ForumActionTest, CurrentThreadsSwitchKeepsEachTabsList) {
    // Set before the screen opens; the 30 is what the first tab's title, "Last 30 Days", is
    // checked against.
    setPreference(keys::CurrentDaysBack, 30);
    setPreference(keys::ThreadsPerFetch, 5);
    logIn();
    Ref<ForumTableViewController> screen = open("zd://forumTableView/newthreads");
    ASSERT_TRUE(screen && screen->headerBar());
    std::vector<std::string> tabs;
    for (const Ref<LTTabItem>& item : screen->headerBar()->tabItems()) tabs.push_back(item->title());
    EXPECT_EQ(tabs, (std::vector<std::string>{"Last 30 Days", "Last Visit", "Participated"}));
    EXPECT_TRUE(driver->savePNG(test::picturePath("current-threads.png")));
    // Counted once the first tab has loaded, as the baseline for the switch that follows.
    const size_t lastDays = requestCount();

    screen->headerBar()->setSelectedTabIndex(2);
    settle(screen);
    Value participated = lastRequest();
    EXPECT_EQ(field(participated, "cmd"), "search");
    EXPECT_EQ(field(participated, "searchuser"), "demo");
    EXPECT_EQ(field(participated, "exactname"), "1");
    EXPECT_EQ(field(participated, "sortby"), "lastpost");
    EXPECT_EQ(field(participated, "searchdate"), "(absent)") << "vBulletin gets no date";

    // Back on the first tab its list is still there: nothing is sent.
    const size_t mark = requestCount();
    // Shows that the Participated tab did send something; without this, the unchanged count below
    // could also come from a switch that does nothing.
    EXPECT_GT(mark, lastDays);
    screen->headerBar()->setSelectedTabIndex(0);
    // Lets pending work run first, so a reload triggered by the switch would have been counted.
    driver->runUntilIdle();
    EXPECT_EQ(requestCount(), mark);
}

} // namespace
} // namespace zd
