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

namespace zd::test {
namespace {

class SearchTabTest : public OpeningHarness {
protected:
    void registerScreens() override {
        registerForumScreens();
        registerSearchScreens();
    }
};

TEST_F(SearchTabTest, TheSearchTabFindsTheForumsThreads) {
    DataManager::sharedDataManager()->cacheForumInfo(12, "Forum 12", forum->baseURL(), "", Value());
    auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(open("zd://forumTabBar/12"));
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(runUntil([&] { return tabs->requests().empty(); }));
    std::vector<std::string> keys = tabs->tabKeys();
    auto at = std::find(keys.begin(), keys.end(), "search");
    ASSERT_NE(at, keys.end());

    tabs->setSelectedIndex(static_cast<size_t>(at - keys.begin()));
    driver->runUntilIdle();
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(tabs->selectedViewController());
    ASSERT_TRUE(navigation);
    auto form = std::dynamic_pointer_cast<SearchViewController>(navigation->viewControllers().front());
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

} // namespace
} // namespace zd::test
