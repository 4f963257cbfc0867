// What the directory's forums tell a client that opens them, and the plain
// pages the in-app browser is shown.
//
// Each directory site has login settings of its own ("navbg", "cms",
// "cms_section", "albums", "reg"; some have none at all), and one admits
// members only. A test may move a directory entry to another address, as
// a forum that changed hosts would be listed. The pages under "/pages/"
// have a title, links between them and one link in another program's
// scheme.
#pragma once

#include "platform/foundation/Value.h"
#include "tools/demo-forum/detail/Addon.h"

#include <optional>
#include <string>

namespace zd::demo {

// The directory site that admits members only.
inline constexpr const char* MembersOnlySiteKey = "granite-trail";

// Creates the tables and seeds the sites' settings; part of the seed.
void seedOpeningSites(Database& db);

// The login settings of a directory site (not the root one) into data.
void addSiteSettings(Database& db, const Site& site, Dictionary& data);
bool siteIsMembersOnly(Database& db, const Site& site);

// The address the directory lists for a forum when it was moved.
std::optional<std::string> movedForumURL(Database& db, std::int64_t forumID);
void moveDirectoryForum(Database& db, std::int64_t forumID, const std::string& forumURL);

// The page "/pages/<name>.html", or nothing.
std::optional<std::string> plainPage(std::string_view name);

} // namespace zd::demo
