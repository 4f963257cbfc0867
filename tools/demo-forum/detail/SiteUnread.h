// Private messages a member has unread on one directory site only.
//
// Every site of the demo forum serves the same members and messages, so a
// client polling two of them would see one count twice. The demo member has
// a few more unread messages on one site (demo_seed::SiteUnreadKey); its
// replies count them in "pm_notices" (messages, not conversations).
#pragma once

#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/detail/Addon.h"

namespace zd::demo {

// Creates the table and seeds the demo member's extra messages; part of the seed.
void seedSiteUnread(Database& db);
// The context member's extra unread messages on the context's site.
int siteUnreadMessages(Context& ctx);

} // namespace zd::demo
