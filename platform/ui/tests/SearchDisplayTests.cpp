/*
 * Puts a search bar in a table's header, attaches a search display controller and follows one
 * search from the first tap to Cancel. Names feeds both the screen's own table and the results
 * table, telling them apart by address. It is the controller's delegate too: it stores each search
 * string as the filter, so the results follow the typing, and it logs every message for the test
 * to compare in order.
 */
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zd;

namespace {

const std::vector<std::string> kNames = {"Anna", "Bernd", "Carla", "Dana", "Hannah", "Ole"};

// Lists every name, or the names containing the search text in the results.
class Names : public UITableViewDataSource, public UISearchDisplayDelegate {
public:
    // The count and the cells both come from rowsFor, so they agree as long as the table reloads
    // after each change of the filter.
    long tableViewNumberOfRowsInSection(UITableView& table, long) override { return long(rowsFor(table).size()); }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        auto cell = make<UITableViewCell>(UITableViewCellStyleDefault, "");
        cell->textLabel()->setText(rowsFor(table)[size_t(path.row)]);
        return cell;
    }
    std::vector<std::string> rowsFor(UITableView& table) const {
        // Any table other than contents is taken for the results table, so contents must be set
        // before the screen's table first asks for rows.
        if (&table == contents) return kNames;
        std::vector<std::string> out;
        for (const std::string& n : kNames)
            if (n.find(filter) != std::string::npos) out.push_back(n);
        return out;
    }

    void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override { log.push_back("willBegin"); }
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override { log.push_back("didBegin"); }
    void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override { log.push_back("willEnd"); }
    void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override { log.push_back("didEnd"); }
    void searchDisplayControllerDidLoadSearchResultsTableView(UISearchDisplayController&, UITableView&) override {
        log.push_back("didLoad");
    }
    void searchDisplayControllerDidShowSearchResultsTableView(UISearchDisplayController&, UITableView&) override {
        log.push_back("didShow");
    }
    void searchDisplayControllerDidHideSearchResultsTableView(UISearchDisplayController&, UITableView&) override {
        log.push_back("didHide");
    }
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&, const std::string& s) override {
        log.push_back("reload? " + s);
        // Stored before the answer is returned, because the reload that a true answer permits
        // reads the filter through rowsFor.
        filter = s;
        return s != "zz";
    }

    // A plain pointer without ownership; Screen holds references to both the table and this
    // object.
    UITableView* contents = nullptr;
    std::string filter;
    std::vector<std::string> log;
};

class Screen : public UIViewController {
public:
    void loadView() override {
        table = make<UITableView>(UIScreen::mainScreen()->applicationFrame());
        bar = make<UISearchBar>();
        table->setTableHeaderView(bar);
        // Comes before setDataSource, so that the table is already recognised when it asks for its
        // rows.
        names->contents = table.get();
        table->setDataSource(names);
        setView(table);
        search = make<UISearchDisplayController>(bar, self<UIViewController>());
        search->setDelegate(names);
        search->setSearchResultsDataSource(names);
    }
    Ref<Names> names = make<Names>();
    Ref<UITableView> table;
    Ref<UISearchBar> bar;
    Ref<UISearchDisplayController> search;
};

class SearchApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        screen = make<Screen>();
        // Asking for the view makes the controller run loadView, which creates the table, the bar
        // and the search controller that the test uses.
        screen->view()->setFrame(UIScreen::mainScreen()->applicationFrame());
        window->addSubview(screen->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<Screen> screen;
};

// Reads the texts from the visible cells and not from the data source, so it tells what a user
// would see.
std::vector<std::string> shown(UITableView& table) {
    std::vector<std::string> out;
    for (NSIndexPath path : table.indexPathsForVisibleRows())
        out.push_back(table.cellForRowAtIndexPath(path)->textLabel()->text());
    return out;
}

} // namespace

TEST(SearchDisplay, TypingShowsFilteredResultsAndCancelEndsTheSearch) {
    UITestDriver driver;
    auto app = make<SearchApp>();
    driver.start(app);
    Screen& screen = *app->screen;
    Names& names = *screen.names;
    // Screen does not register the search controller itself; creating it with this view controller
    // has to be enough.
    EXPECT_EQ(screen.searchDisplayController(), screen.search.get());
    ASSERT_TRUE(driver.tap("Search"));
    EXPECT_TRUE(screen.search->isActive());
    EXPECT_TRUE(screen.bar->showsCancelButton());
    EXPECT_TRUE(driver.application()->isKeyboardVisible());
    EXPECT_EQ(names.log, (std::vector<std::string>{"willBegin", "didBegin"}));

    names.log.clear();
    driver.typeText("an");
    const Ref<UITableView>& results = screen.search->searchResultsTableView();
    // The letters arrive one at a time. The first loads the results table, asks and then shows it;
    // the second just asks again, because the table is already up.
    EXPECT_EQ(names.log, (std::vector<std::string>{"didLoad", "reload? a", "didShow", "reload? an"}));
    ASSERT_NE(results->window(), nullptr) << "the results are on screen";
    // The match respects case: Dana and Hannah contain "an", while Anna has just "An".
    EXPECT_EQ(shown(*results), (std::vector<std::string>{"Dana", "Hannah"}));
    // The bar's bottom edge is converted to window coordinates, and the check allows 20 points of
    // slack.
    EXPECT_GE(results->frame().origin.y, CGRectGetMaxY(screen.bar->convertRectToView(screen.bar->bounds(), nullptr)) - 20)
        << "below the bar";
    ASSERT_TRUE(driver.tap("Hannah")) << "the results sit above the screen's own rows";

    // Two presses take back the two letters typed, which must remove the results.
    driver.pressBackspace();
    driver.pressBackspace();
    EXPECT_EQ(results->window(), nullptr) << "no text, no results";
    EXPECT_EQ(names.log.back(), "didHide");

    names.log.clear();
    // No name contains a small "o", as Ole begins with a capital, so this search also shows that
    // an empty result list still comes up.
    driver.typeText("o");
    ASSERT_TRUE(driver.tap("Cancel"));
    EXPECT_FALSE(screen.search->isActive());
    EXPECT_EQ(screen.bar->text(), "");
    EXPECT_FALSE(screen.bar->showsCancelButton());
    EXPECT_EQ(results->window(), nullptr);
    EXPECT_FALSE(driver.application()->isKeyboardVisible());
    // No didLoad this time, since the results table is used again. It goes away between willEnd
    // and didEnd, and clearing the text on Cancel brings no further reload question.
    EXPECT_EQ(names.log, (std::vector<std::string>{"reload? o", "didShow", "willEnd", "didHide", "didEnd"}));
    EXPECT_EQ(shown(*screen.table).front(), "Anna") << "the screen's own list is back";
}
