// The saved navigation history as start-up rewrites it: a table of saved
// histories, push forums and the restore-session preference.
#include "core/addon/LaunchHistory.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace zd {
namespace {

// Builds entries that hold a URL and nothing else; an entry with more keys has to be put in
// afterwards.
Value history(std::initializer_list<const char*> urls) {
    Array entries;
    for (const char* url : urls) entries.push_back(Dictionary{{NavigatorURLKey, url}});
    return entries;
}

TEST(LaunchHistory, SavedHistoriesAndPushForumsBecomeTheseHistories) {
    Value tabBarWithState = Dictionary{{NavigatorURLKey, "zd://forumTabBar/5-3"}, {"__important__", 1}};
    Value saved = history({"zd://home", "zd://forumTableView/12", "zd://forumTabBar/5-3", "zd://threadTableView/105"});
    // The plain entry at index 2 gives way to one with an extra key, so the restoring row passes
    // only if the saved entry comes back whole; one rebuilt from its URL would lack __important__.
    saved.mutableArray()[2] = tabBarWithState;
    Value home = homeHistoryEntry();

    struct Case {
        const char* name;
        Value saved;
        std::optional<std::string> pushForum;
        bool restoreSession;
        // No value stands for no answer, which is not the same as a history of home alone:
        // restoring from nothing saved still expects home.
        std::optional<Value> expected;
    };
    const Case cases[] = {
        {"push forum", saved, "7", false, Array{home, Dictionary{{NavigatorURLKey, "zd://forumTabBar/7--1"}}}},
        {"push wins over restoring", saved, "7", true, Array{home, Dictionary{{NavigatorURLKey, "zd://forumTabBar/7--1"}}}},
        {"restore keeps the first tab bar with its state", saved, {}, true, Array{home, tabBarWithState}},
        {"restore without a tab bar", history({"zd://home", "zd://threadTableView/9"}), {}, true, Array{home}},
        {"restore of two tab bars", history({"zd://forumTabBar/2", "zd://forumTabBar/3"}), {}, true,
         Array{home, Dictionary{{NavigatorURLKey, "zd://forumTabBar/2"}}}},
        {"restore of nothing saved", Value(), {}, true, Array{home}},
        {"restore past entries that are no screens", Array{"zd://forumTabBar/4", 3, Dictionary{}}, {}, true, Array{home}},
        {"restore only what is a tab bar, not what names one",
         history({"http://evil.example/?zd://forumTabBar/4", "zd://forumTabBarX/4"}), {}, true, Array{home}},
        {"neither: left alone", saved, {}, false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(launchHistory(c.saved, c.pushForum, c.restoreSession), c.expected) << c.name;
    // The rows compare against this same home, so a change in homeHistoryEntry could pass them
    // unnoticed; its exact keys are pinned here.
    EXPECT_EQ(home, Value(Dictionary{{HideNavbarWhenPushedKey, 1}, {NavigatorURLKey, "zd://home"}}));
}

} // namespace
} // namespace zd
