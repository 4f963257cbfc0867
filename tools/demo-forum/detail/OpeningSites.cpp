/*
 * Keeps per-site login settings and moved forum addresses in two database tables, and builds a few
 * fixed HTML pages in memory. seedOpeningSites has to run before the functions that query, since
 * it creates both tables. Settings are stored as text and get their reply types only when
 * addSiteSettings copies them out. The members-only mark lives in the same table but is read by
 * its own query.
 */
#include "tools/demo-forum/detail/OpeningSites.h"

namespace zd::demo {

namespace {

// One row of site_settings. A site and key pair may appear once in the list below, as the pair is
// the table's primary key and a second insert would fail.
struct SiteSetting {
    const char* site;
    const char* key;
    const char* value;
};

// "north-ridge" gives a tint of two parts, which a client ignores;
// "signal-path", "copper-kettle" and others give nothing at all.
constexpr SiteSetting Settings[] = {
    {"lathe-and-loom", "navbg", "120,60,30"}, {"lathe-and-loom", "cms", "1"},
    {"lathe-and-loom", "cms_section", "3"},   {"lathe-and-loom", "albums", "1"},
    {"lathe-and-loom", "reg", "1"},           {"north-ridge", "navbg", "10,20"},
    {"north-ridge", "reg", "1"},              {"tidewater", "navbg", "0,90,110"},
    {"tidewater", "albums", "1"},             {MembersOnlySiteKey, "members_only", "1"},
    {MembersOnlySiteKey, "navbg", "70,80,60"},
};

} // namespace

// The CREATE statements have no IF NOT EXISTS, so this expects a database without these tables.
void seedOpeningSites(Database& db) {
    db.exec("CREATE TABLE site_settings (site_key TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, "
            "PRIMARY KEY (site_key, key));"
            "CREATE TABLE directory_moves (forum_id INTEGER PRIMARY KEY, forum_url TEXT NOT NULL);");
    for (const SiteSetting& setting : Settings)
        db.run("INSERT INTO site_settings (site_key, key, value) VALUES (?1, ?2, ?3)", setting.site, setting.key,
               setting.value);
}

// Adds one entry to data for each stored row, so a site without rows leaves data untouched.
// "members_only" is filtered out here and so does not reach the client as a setting.
void addSiteSettings(Database& db, const Site& site, Dictionary& data) {
    auto rows = db.prepare("SELECT key, value FROM site_settings WHERE site_key = ?1 AND key <> 'members_only' "
                           "ORDER BY key");
    rows.bindAll(site.key);
    while (rows.step()) {
        std::string key = rows.text(0), value = rows.text(1);
        // The types differ by key: "reg" and "albums" become the number 1 whatever text is stored,
        // "cms" a boolean, and the rest, such as "navbg" and "cms_section", stay text. To switch
        // "reg" or "albums" off, leave the row out; storing "0" would still give 1.
        if (key == "reg" || key == "albums") data.set(key, 1);
        else if (key == "cms") data.set(key, value == "1");
        else data.set(key, value);
    }
}

// A site with an empty key is answered without a query. For others the primary key allows one
// matching row at most, so the count is 0 or 1.
bool siteIsMembersOnly(Database& db, const Site& site) {
    if (site.key.empty()) return false;
    return db.scalar("SELECT COUNT(*) FROM site_settings WHERE site_key = ?1 AND key = 'members_only' AND value = '1'",
                     0, site.key) != 0;
}

// Gives nullopt when the forum has no row, which tells an unmoved forum from a moved one.
std::optional<std::string> movedForumURL(Database& db, std::int64_t forumID) {
    auto row = db.prepare("SELECT forum_url FROM directory_moves WHERE forum_id = ?1");
    row.bindAll(forumID);
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

// An empty address undoes the move by deleting the row, and does nothing if there was none.
// Otherwise a second move of the same forum replaces the first address.
void moveDirectoryForum(Database& db, std::int64_t forumID, const std::string& forumURL) {
    if (forumURL.empty()) {
        db.run("DELETE FROM directory_moves WHERE forum_id = ?1", forumID);
        return;
    }
    db.run("INSERT INTO directory_moves (forum_id, forum_url) VALUES (?1, ?2) "
           "ON CONFLICT (forum_id) DO UPDATE SET forum_url = excluded.forum_url",
           forumID, forumURL);
}

// Takes the bare name, "rules" for "/pages/rules.html"; an unknown name gives nullopt.
std::optional<std::string> plainPage(std::string_view name) {
    // Each link is a tall block, so a test can tap it at a known place.
    constexpr const char* head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    // Begins by closing the title that head left open, so the page's title text must stand between
    // head and style.
    constexpr const char* style = "</title><style>body{margin:0;font:16px sans-serif}"
                                  "a{display:block;height:60px;line-height:60px;padding-left:10px}</style></head><body>";
    constexpr const char* tail = "</body></html>";
    if (name == "welcome")
        return std::string(head) + "Welcome to Harbourlight" + style +
               "<a id=\"rules\" href=\"/pages/rules.html\">Forum rules</a>"
               "<a id=\"mail\" href=\"mailto:hello@harbourlight.example\">Write to the makers</a>"
               "<p>Harbourlight Makers is a forum for people who make things.</p>" +
               tail;
    if (name == "rules")
        return std::string(head) + "Forum Rules" + style +
               "<a id=\"welcome\" href=\"/pages/welcome.html\">Back to the welcome page</a>"
               "<p>Be kind, credit your sources and post photos of your work.</p>" +
               tail;
    if (name == "tablet")
        return std::string(head) + "Tablet Edition" + style + "<p>The welcome page, laid out for a wide screen.</p>" +
               tail;
    return std::nullopt;
}

} // namespace zd::demo
