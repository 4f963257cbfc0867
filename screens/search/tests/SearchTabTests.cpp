// The forum's Search tab: it appears once the search form is registered,
// with its icon, and finds the demo forum's threads.
#include "screens/directory/tests/support/OpeningHarness.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/search/SearchScreens.h"
#include "screens/search/SearchViewController.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UINavigationController.h"

namespace zd::test {
namespace {

class SearchTabTest : public OpeningHarness {
protected:
    void registerScreens() override {
        registerForumScreens();
        registerSearchScreens();
    }

    // Opens the demo forum's tab bar on its Search tab; the form is null
    // (with a failure noted) when it cannot be reached.
    Ref<SearchViewController> openSearchTab() {
        DataManager::sharedDataManager()->cacheForumInfo(12, "Forum 12", forum->baseURL(), "", Value());
        auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(open("zd://forumTabBar/12"));
        if (!tabs) return nullptr;
        EXPECT_TRUE(runUntil([&] { return tabs->requests().empty(); }));
        std::vector<std::string> keys = tabs->tabKeys();
        auto at = std::find(keys.begin(), keys.end(), "search");
        if (at == keys.end()) return nullptr;
        tabs->setSelectedIndex(static_cast<size_t>(at - keys.begin()));
        driver->runUntilIdle();
        navigation = std::dynamic_pointer_cast<UINavigationController>(tabs->selectedViewController());
        if (!navigation) return nullptr;
        return std::dynamic_pointer_cast<SearchViewController>(navigation->viewControllers().front());
    }

    Ref<UINavigationController> navigation;
};

TEST_F(SearchTabTest, TheSearchTabFindsTheForumsThreads) {
    Ref<SearchViewController> form = openSearchTab();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->tabBarItem()->title(), "Search");
    EXPECT_TRUE(form->tabBarItem()->image()) << "tabSearch.png is in the bundle";

    form->keywordField()->setText("steam box");
    form->doSearch();
    Ref<ForumTableViewController> results;
    ASSERT_TRUE(runUntil([&] {
        results = std::dynamic_pointer_cast<ForumTableViewController>(navigation->topViewController());
        return results && !results->isLoading() && results->dataSource();
    }));
    driver->runUntilIdle();
    EXPECT_NE(driver->findViews("Building a steam box from scrap").size(), 0u) << driver->viewTree();
}

// The form gives back the keyboard's room when the keyboard goes while an
// option picker is on top, and comes back whole.
TEST_F(SearchTabTest, TheFormIsWholeAgainAfterTheKeyboardWentUnderAPicker) {
    Ref<SearchViewController> form = openSearchTab();
    ASSERT_TRUE(form);
    const CGFloat whole = form->tableView()->frame().size.height;

    ASSERT_TRUE(driver->tap(form->keywordField()));
    driver->runUntilIdle();
    driver->typeText("steam");
    driver->runUntilIdle();
    ASSERT_LT(form->tableView()->frame().size.height, whole) << "the keyboard takes its room";

    // The "Threads" row lies under the keyboard: scrolled to, then tapped.
    NSIndexPath threads = NSIndexPath::indexPathForRow(0, 3);
    form->tableView()->scrollToRowAtIndexPath(threads, UITableViewScrollPositionMiddle, false);
    driver->runUntilIdle();
    Ref<UITableViewCell> cell = form->tableView()->cellForRowAtIndexPath(threads);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver->tap(cell));
    ASSERT_TRUE(runUntil([&] { return navigation->topViewController() != form; }));
    driver->runUntilIdle();
    navigation->popViewControllerAnimated(true);
    ASSERT_TRUE(runUntil([&] { return navigation->topViewController() == form; }));
    driver->runUntilIdle();

    EXPECT_FALSE(form->keywordField()->isFirstResponder());
    EXPECT_EQ(form->tableView()->frame().size.height, whole);
}

} // namespace
} // namespace zd::test
