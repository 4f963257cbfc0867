#include "tools/demo-forum/detail/SiteUnread.h"

namespace zd::demo {

namespace {

// Files seeded before the table existed lack it; they have no extras.
void ensureTable(Database& db) {
    db.run("CREATE TABLE IF NOT EXISTS site_unread (site_key TEXT NOT NULL, user_id INTEGER NOT NULL "
           "REFERENCES users (id), messages INTEGER NOT NULL, PRIMARY KEY (site_key, user_id))");
}

} // namespace

void seedSiteUnread(Database& db) {
    ensureTable(db);
    db.run("INSERT INTO site_unread (site_key, user_id, messages) SELECT ?1, id, ?2 FROM users WHERE name = ?3",
           demo_seed::SiteUnreadKey, demo_seed::SiteUnreadMessages, demo_seed::MemberName);
}

int siteUnreadMessages(Context& ctx) {
    if (!ctx.member || ctx.site.key.empty()) return 0;
    ensureTable(ctx.db);
    return static_cast<int>(ctx.db.scalar("SELECT messages FROM site_unread WHERE site_key = ?1 AND user_id = ?2", 0,
                                          ctx.site.key, ctx.member->id));
}

} // namespace zd::demo
