// With the subscriptions and news screens registered, a forum's tab bar
// shows their tabs: "Subscribed" always, "News" for a forum with news.
#include "core/state/DataManager.h"
#include "core/state/KeychainCredentials.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/detail/BarButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/directory/tests/support/OpeningHarness.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/news/NewsScreens.h"
#include "screens/search/SearchScreens.h"
#include "screens/subscriptions/SubscriptionScreens.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zd {
namespace {

// Registers just the forum, subscriptions and news screens, so the tabs can be checked without
// those of other screens. Derived fixtures extend registerScreens() to add more.
class SubscribedAndNewsTabsTest : public test::OpeningHarness {
protected:
    void registerScreens() override {
        registerForumScreens();
        registerSubscriptionScreens();
        registerNewsScreens();
    }
};

// With messages and who's online too, a forum with news has more tabs than
// the bar holds: Search and Subscribed are reached through More.
class MoreTabsTest : public SubscribedAndNewsTabsTest {
protected:
    void registerScreens() override {
        SubscribedAndNewsTabsTest::registerScreens();
        // Search gets its real screen because it is opened below. The messages and who's online
        // tabs only have to exist to fill the bar, so plain view controllers do for them.
        registerSearchScreens();
        ClassRegistry& registry = ClassRegistry::shared();
        registry.registerInitializer("PMTableViewController", "init", [] { return make<LTViewController>(); });
        registry.registerInitializer("OnlineTableViewController", "init", [] { return make<LTViewController>(); });
    }

    // The titles of the More stack's bar buttons, left to right; system
    // items (Search, Action) show as "*".
    std::vector<std::string> moreBarButtons(const Ref<UITabBarController>& tabs) {
        // Lets a running transition finish first, as the frames read below decide the order.
        driver->runUntilIdle();
        const Ref<UINavigationBar>& bar = tabs->moreNavigationController()->navigationBar();
        std::vector<Ref<UIView>> buttons;
        for (const Ref<UIView>& view : bar->subviews())
            if (dynamic_cast<detail::BarButton*>(view.get()) && !view->isHidden()) buttons.push_back(view);
        // The order of subviews is the order of stacking, not of position, so the buttons are
        // sorted by their left edge.
        std::sort(buttons.begin(), buttons.end(),
                  [](const Ref<UIView>& a, const Ref<UIView>& b) { return a->frame().origin.x < b->frame().origin.x; });
        std::vector<std::string> titles;
        for (const Ref<UIView>& view : buttons) {
            // The static cast is sound because only views that passed the dynamic cast above are
            // in the list.
            const Ref<UIBarButtonItem>& item = static_cast<detail::BarButton&>(*view).item();
            titles.push_back(item->title().empty() ? "*" : item->title());
        }
        return titles;
    }

    // Each screen More opens keeps its own left button and the way back.
    void checkTheWayBack(const char* device) {
        // Opens a forum with too many tabs for the bar, then enters each listed screen through
        // More, compares the buttons and goes back. Each pass has to end on the More list, since
        // the next one starts by picking from it.
        DataManager& data = *DataManager::sharedDataManager();
        data.cacheForumInfo(12, "Forum 12", forum->baseURL() + "/sites/lathe-and-loom", "", Value());
        // Logged in, Subscribed shows its "Exit".
        data.credentials().storeForumCredentials("12", {demo_seed::MemberName, "harbour-demo"});
        auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(open("zd://forumTabBar/12"));
        ASSERT_TRUE(tabs);
        // Waits for the tab bar's own requests to finish, because the set of tabs depends on what
        // the forum answers.
        ASSERT_TRUE(runUntil([&] { return tabs->requests().empty(); }));
        driver->runUntilIdle();
        ASSERT_TRUE(data.loggedIn());
        // Without more controllers than the bar can show there would be no More tab, and the taps
        // below would fail for a less obvious reason.
        ASSERT_GT(tabs->viewControllers().size(), UITabBarController::maximumVisibleTabs);
        struct Case {
            const char* tab;
            std::vector<std::string> buttons;
        };
        // Left to right: the way back, the screen's own left button, then a system item on the
        // right. A screen that replaced the back button with its own would lose the first entry.
        const Case cases[] = {
            {"Subscribed", {"More", "Exit", "*"}},
            {"Search", {"More", "Clear", "*"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.tab);
            ASSERT_TRUE(driver->tap("More"));
            ASSERT_TRUE(driver->tap(c.tab)) << driver->viewTree();
            // The root of the More stack is its list, so a size above 1 means that the chosen
            // screen has been pushed.
            ASSERT_TRUE(runUntil([&] { return tabs->moreNavigationController()->viewControllers().size() > 1; }, 120));
            EXPECT_EQ(moreBarButtons(tabs), c.buttons);
            EXPECT_TRUE(driver->savePNG(test::picturePath(std::string("more-") + c.tab + "-" + device + ".png")));
            // The back button is the first "More" of the bar, left of the title.
            const Ref<UINavigationBar>& bar = tabs->moreNavigationController()->navigationBar();
            Ref<UIView> back;
            for (const Ref<UIView>& view : bar->subviews())
                if (auto* button = dynamic_cast<detail::BarButton*>(view.get()); button && button->item()->title() == "More")
                    back = view;
            ASSERT_TRUE(back);
            // Tapped as a view and not by its title, since the tab at the bottom is called "More"
            // as well.
            ASSERT_TRUE(driver->tap(back));
            ASSERT_TRUE(runUntil([&] { return tabs->moreNavigationController()->viewControllers().size() == 1; }, 120))
                << "back on the More list";
        }
    }
};

class MoreTabsOnTabletTest : public MoreTabsTest {
protected:
    // Sets the profile in the driver's options, so the inherited check runs unchanged on a tablet
    // from the start.
    UITestDriver::Options driverOptions() override {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        return options;
    }
};

TEST_F(MoreTabsTest, AScreenOpenedFromMoreKeepsItsButtonsAndTheWayBack) { checkTheWayBack("phone"); }

TEST_F(MoreTabsOnTabletTest, AScreenOpenedFromMoreKeepsItsButtonsAndTheWayBack) { checkTheWayBack("tablet"); }

TEST_F(SubscribedAndNewsTabsTest, TheTabsAppearWhereTheForumAllowsThem) {
    struct Case {
        const char* site; // the one with news, or the root one without
        bool news;
    };
    // The empty name is the root forum, whose address gets no "/sites/" part.
    for (const Case& c : {Case{"", false}, Case{"lathe-and-loom", true}}) {
        SCOPED_TRACE(*c.site ? c.site : "root");
        // Both passes use id 12, so the second one overwrites the first one's record with the new
        // address.
        DataManager::sharedDataManager()->cacheForumInfo(12, "Forum 12",
                                                          forum->baseURL() + (*c.site ? std::string("/sites/") + c.site : ""),
                                                          "", Value());
        auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(open("zd://forumTabBar/12"));
        ASSERT_TRUE(tabs);
        ASSERT_TRUE(runUntil([&] { return tabs->requests().empty(); }));
        driver->runUntilIdle();
        std::vector<std::string> keys = tabs->tabKeys();
        // "subs" is expected in both passes, while "news" has to match the case.
        EXPECT_NE(std::find(keys.begin(), keys.end(), "subs"), keys.end());
        EXPECT_EQ(std::find(keys.begin(), keys.end(), "news") != keys.end(), c.news);
        std::vector<std::string> titles;
        // The keys say which tabs were chosen, the titles what the controllers made for them show.
        // Checking both catches a tab that was chosen but got the wrong screen.
        for (const Ref<UIViewController>& tab : tabs->viewControllers()) titles.push_back(tab->tabBarItem()->title());
        EXPECT_NE(std::find(titles.begin(), titles.end(), "Subscribed"), titles.end());
        EXPECT_EQ(std::find(titles.begin(), titles.end(), "News") != titles.end(), c.news);
        // Clears the stack, so the second pass does not find the tab bar of the first site.
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

} // namespace
} // namespace zd
