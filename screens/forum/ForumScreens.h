// Registers the forum screens with the class registry (the URL map creates
// them by name) and marks the forum paths as ones content links may open.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerForumScreens() has run.
inline constexpr URLMapRegistration ForumScreenAddresses[] = {
    {.pattern = "zd://forumTabBar/(initWithForumID:)", .className = "ForumTabBarController"},
    {.pattern = "zd://forumTableView/(initWithForumID:)",
     .className = "ForumTableViewController", .contentLinks = true},
    {.pattern = "zd://forumTableViewJump/(initWithForumIDJump:)",
     .className = "ForumTableViewController", .contentLinks = true},
};

void registerForumScreens();

} // namespace zd
