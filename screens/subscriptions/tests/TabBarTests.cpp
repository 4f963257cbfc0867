// With the subscriptions and news screens registered, a forum's tab bar
// shows their tabs: "Subscribed" always, "News" for a forum with news.
#include "core/state/DataManager.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/directory/tests/support/OpeningHarness.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/news/NewsScreens.h"
#include "screens/subscriptions/SubscriptionScreens.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zd {
namespace {

class SubscribedAndNewsTabsTest : public test::OpeningHarness {
protected:
    void registerScreens() override {
        registerForumScreens();
        registerSubscriptionScreens();
        registerNewsScreens();
    }
};

TEST_F(SubscribedAndNewsTabsTest, TheTabsAppearWhereTheForumAllowsThem) {
    struct Case {
        const char* site; // the one with news, or the root one without
        bool news;
    };
    for (const Case& c : {Case{"", false}, Case{"lathe-and-loom", true}}) {
        SCOPED_TRACE(*c.site ? c.site : "root");
        DataManager::sharedDataManager()->cacheForumInfo(12, "Forum 12",
                                                          forum->baseURL() + (*c.site ? std::string("/sites/") + c.site : ""),
                                                          "", Value());
        auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(open("zd://forumTabBar/12"));
        ASSERT_TRUE(tabs);
        ASSERT_TRUE(runUntil([&] { return tabs->requests().empty(); }));
        driver->runUntilIdle();
        std::vector<std::string> keys = tabs->tabKeys();
        EXPECT_NE(std::find(keys.begin(), keys.end(), "subs"), keys.end());
        EXPECT_EQ(std::find(keys.begin(), keys.end(), "news") != keys.end(), c.news);
        std::vector<std::string> titles;
        for (const Ref<UIViewController>& tab : tabs->viewControllers()) titles.push_back(tab->tabBarItem()->title());
        EXPECT_NE(std::find(titles.begin(), titles.end(), "Subscribed"), titles.end());
        EXPECT_EQ(std::find(titles.begin(), titles.end(), "News") != titles.end(), c.news);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

} // namespace
} // namespace zd
