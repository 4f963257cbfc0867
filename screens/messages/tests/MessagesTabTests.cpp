// The forum tab bar with the message screens registered: the Messages tab
// shows the engine's screen, which hears of a changed unread count.
#include "core/state/DataManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/directory/tests/support/OpeningHarness.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/messages/MessageScreens.h"
#include "screens/messages/PMTableViewController.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Opens the forum tab bar through its URL, as the program does, and digs out the root screen of
// one tab. A null result stands for each step that failed, so a test needs a single ASSERT_TRUE on
// the cast screen.
class MessagesTabTest : public test::OpeningHarness {
protected:
    void registerScreens() override {
        registerForumScreens();
        registerMessageScreens();
    }

    // The root screen of the forum's Messages tab.
    Ref<UIViewController> messagesTab(const std::string& site) {
        // The forum is cached first because the URL below names it by its id 12 alone. An empty
        // site gives the demo forum's base URL itself, while "north-ridge" adds
        // "/sites/north-ridge" to it.
        DataManager::sharedDataManager()->cacheForumInfo(
            12, "Forum 12", forum->baseURL() + (site.empty() ? "" : "/sites/" + site), "", Value());
        auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(open("zd://forumTabBar/12"));
        if (!tabs) return nullptr;
        // The keys are read only once the tab bar has no request outstanding, so that they are
        // those of the finished bar.
        runUntil([&] { return tabs->requests().empty(); });
        driver->runUntilIdle();
        std::vector<std::string> keys = tabs->tabKeys();
        auto found = std::find(keys.begin(), keys.end(), "pms");
        if (found == keys.end()) return nullptr;
        // The keys and the view controllers run in parallel, so the position of "pms" in one is
        // the index into the other.
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(
            tabs->viewControllers()[static_cast<size_t>(found - keys.begin())]);
        return navigation ? navigation->viewControllers().front() : nullptr;
    }

    static void postCounts(int messages) {
        NotificationCenter::defaultCenter().post("setCounts", nullptr, Value(Dictionary{{"pm_notices", messages}}));
    }
};

TEST_F(MessagesTabTest, PrivateMessagesHaveTheTabOnVBulletin) {
    auto screen = cast<PMTableViewController>(messagesTab(""));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->tabBarItem()->title(), "Messages");
    // Checked before the post, so that the true value afterwards can only be put down to the
    // notification.
    EXPECT_FALSE(screen->reloadOnAppear());
    postCounts(3);
    EXPECT_TRUE(screen->reloadOnAppear());
}

TEST_F(MessagesTabTest, ConversationsHaveTheTabOnXenForo) {
    auto screen = cast<ConversationViewController>(messagesTab("north-ridge"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->tabBarItem()->title(), "Conversations");
    postCounts(2);
    EXPECT_TRUE(screen->reloadOnAppear());
}

} // namespace
} // namespace zd
