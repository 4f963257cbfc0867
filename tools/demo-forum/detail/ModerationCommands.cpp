// Moderation: the forums a thread may move to, deleting threads and posts
// (also as spam, with the spammers' other posts, banning them), moving,
// closing and sticking threads and banning members. Only moderators may;
// staff are never affected users of a spam clean-up nor banned. Each action
// is applied as a forum would and kept in the moderation log:
// - a deletion, soft or physical, takes the posts (or the thread) away for
//   everybody, with what refers to them, and a thread left without posts
//   goes too; undeleting restores posts the forum shows as deleted;
// - a closed thread takes replies from moderators only;
// - a banned member's sessions on the site end and logins are refused
//   until the ban runs out.
// "reseed" (or a new schema) brings the seeded content back.
//
// On the Tidewater site a moderator's "mod" bits also carry 0x80, the
// right to handle spam. Staff are left out of the affected users; XenForo's
// spam cleaner refuses ("no_spam") a thread started by staff or posts
// written by staff.

#include "tools/demo-forum/detail/Addon.h"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>

namespace zd::demo {

namespace {

constexpr int SpamRight = 0x80;
constexpr const char* SpamSiteKey = "tidewater";

Reply refusal() { return Reply::failure("You do not have permission to access this page."); }

void ensureTables(Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS moderation_log (id INTEGER PRIMARY KEY, site TEXT NOT NULL, "
            "moderator_id INTEGER NOT NULL, action TEXT NOT NULL, subject TEXT NOT NULL, created INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS bans (id INTEGER PRIMARY KEY, site TEXT NOT NULL, user_id INTEGER NOT NULL, "
            "usergroup_id TEXT, period TEXT NOT NULL, reason TEXT NOT NULL, created INTEGER NOT NULL)");
}

void logAction(Context& ctx, const std::string& action, const std::string& subject) {
    ensureTables(ctx.db);
    ctx.db.run("INSERT INTO moderation_log (site, moderator_id, action, subject, created) VALUES (?1, ?2, ?3, ?4, ?5)",
               ctx.site.key, ctx.member->id, action, subject, static_cast<std::int64_t>(ctx.now));
}

bool isModerator(const Context& ctx) { return ctx.member && ctx.member->moderator; }

// Deletes the rows of `table` that `where` (with ?1 = id) picks, after the
// rows of every table that refers to them, however deep, so that no
// reference is left dangling; tables made on first use are found too.
// Table and column names come from the database's own catalogue.
void deleteWithDependents(Database& db, const std::string& table, const std::string& where, std::int64_t id) {
    std::vector<std::array<std::string, 3>> references; // referring table, its column, the column referred to
    auto tables = db.prepare("SELECT m.name, k.\"from\", COALESCE(k.\"to\", 'id') FROM sqlite_master m, "
                             "pragma_foreign_key_list(m.name) k WHERE m.type = 'table' AND k.\"table\" = ?1");
    tables.bindAll(table);
    while (tables.step()) references.push_back({tables.text(0), tables.text(1), tables.text(2)});
    for (const auto& [child, column, referred] : references) {
        if (child == table) continue;
        deleteWithDependents(db, child,
                             "\"" + column + "\" IN (SELECT \"" + referred + "\" FROM \"" + table + "\" WHERE " + where + ")",
                             id);
    }
    db.run("DELETE FROM \"" + table + "\" WHERE " + where, id);
}

} // namespace

void deleteThreadWithDependents(Database& db, std::int64_t threadID) {
    deleteWithDependents(db, "posts", "thread_id = ?1", threadID);
    deleteWithDependents(db, "threads", "id = ?1", threadID);
}

void deletePostWithDependents(Database& db, std::int64_t postID) {
    std::int64_t threadID = db.scalar("SELECT thread_id FROM posts WHERE id = ?1", 0, postID);
    deleteWithDependents(db, "posts", "id = ?1", postID);
    if (threadID && db.scalar("SELECT COUNT(*) FROM posts WHERE thread_id = ?1", 0, threadID) == 0)
        deleteThreadWithDependents(db, threadID);
}

namespace {

bool isStaff(Database& db, std::int64_t userID) {
    return db.scalar("SELECT moderator FROM users WHERE id = ?1", 0, userID) != 0;
}

// The ban's length in days; 0 for a permanent ban.
std::int64_t banDays(std::string_view period) {
    std::int64_t count = std::atoll(std::string(period.size() > 2 ? period.substr(2) : "0").c_str());
    if (period.starts_with("D_")) return count;
    if (period.starts_with("M_")) return count * 30;
    if (period.starts_with("Y_")) return count * 365;
    return 0;
}

// The user groups a banned member may be moved into, by engine.
Dictionary banGroups(const Context& ctx) {
    if (ctx.engineIs("vb")) return Dictionary{{"8", "Banned Users"}, {"12", "Suspended Members"}};
    if (ctx.engineIs("mybb")) return Dictionary{{"7", "Banned"}};
    return {};
}

std::vector<std::int64_t> idList(const std::string& text) {
    std::vector<std::int64_t> ids;
    std::istringstream list{text};
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) ids.push_back(std::atoll(item.c_str()));
    return ids;
}

struct Author {
    std::int64_t id;
    std::string name;
    bool staff;
};

// The authors of a thread's posts, or of the posts named, in order of first appearance.
std::vector<Author> authors(Context& ctx, std::optional<std::int64_t> threadID, const std::vector<std::int64_t>& postIDs) {
    std::vector<Author> found;
    std::set<std::int64_t> seen;
    auto add = [&](std::int64_t postID) {
        auto row = ctx.db.prepare("SELECT u.id, u.name, u.moderator FROM posts p JOIN users u ON u.id = p.user_id "
                                  "WHERE p.id = ?1");
        row.bindAll(postID);
        if (row.step() && seen.insert(row.integer(0)).second)
            found.push_back({row.integer(0), row.text(1), row.integer(2) != 0});
    };
    if (threadID) {
        auto posts = ctx.db.prepare("SELECT id FROM posts WHERE thread_id = ?1 ORDER BY id");
        posts.bindAll(*threadID);
        std::vector<std::int64_t> ids;
        while (posts.step()) ids.push_back(posts.integer(0));
        for (std::int64_t id : ids) add(id);
    } else {
        for (std::int64_t id : postIDs) add(id);
    }
    return found;
}

bool threadExists(Context& ctx, std::int64_t threadID) {
    return ctx.db.scalar("SELECT 1 FROM threads WHERE id = ?1", 0, threadID) == 1;
}

const std::set<std::string, std::less<>>& banPeriods() {
    static const std::set<std::string, std::less<>> periods = {
        "D_1", "D_2", "D_3", "D_4", "D_5", "D_6", "D_7", "D_10", "D_14", "D_21",
        "M_1", "M_2", "M_3", "M_4", "M_5", "M_6", "Y_1", "Y_2", "PERMANENT"};
    return periods;
}

// Checks the ban's fields: nullopt when they are fine, else the failure.
std::optional<Reply> refuseBanFields(Context& ctx) {
    if (!banPeriods().contains(ctx.field("period"))) return Reply::failure("Invalid ban period specified.");
    if (ctx.has("usergroupid") && !banGroups(ctx).contains(ctx.field("usergroupid")))
        return Reply::failure("Invalid user group specified.");
    return std::nullopt;
}

// Bans the member on this site (fields checked) and ends the member's
// sessions there.
void recordBan(Context& ctx, std::int64_t userID) {
    std::optional<std::string> group;
    if (ctx.has("usergroupid")) group = ctx.field("usergroupid");
    ensureTables(ctx.db);
    ctx.db.run("INSERT INTO bans (site, user_id, usergroup_id, period, reason, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               ctx.site.key, userID, group, ctx.field("period"), ctx.field("reason"), static_cast<std::int64_t>(ctx.now));
    ctx.db.run("DELETE FROM sessions WHERE site = ?1 AND user_id = ?2", ctx.site.key, userID);
    logAction(ctx, "ban_user " + ctx.field("period"), "user " + std::to_string(userID));
}

Reply getForums(Context& ctx) {
    if (!threadExists(ctx, ctx.number("threadid"))) return Reply::failure("Invalid thread specified.");
    Array forums;
    auto rows = ctx.db.prepare("SELECT id, name FROM forums WHERE is_category = 0 AND link IS NULL ORDER BY position, id");
    while (rows.step()) forums.push_back(Dictionary{{"id", rows.integer(0)}, {"title", rows.text(1)}});
    return Reply::ok(Dictionary{{"forums", std::move(forums)}});
}

Reply deleteContent(Context& ctx, const std::string& action) {
    const bool spam = action == "dodeletespam";
    const bool posts = action == "dodeleteposts" || (spam && ctx.field("type") == "post");
    std::vector<std::int64_t> ids;
    std::string subject;
    if (posts) {
        ids = idList(ctx.field("postids"));
        if (ids.empty()) return Reply::failure("No posts were selected.");
        for (std::int64_t id : ids)
            if (ctx.db.scalar("SELECT 1 FROM posts WHERE id = ?1", 0, id) != 1) return Reply::failure("Invalid post specified.");
        subject = "posts " + ctx.field("postids");
    } else {
        if (!threadExists(ctx, ctx.number("threadid"))) return Reply::failure("Invalid thread specified.");
        subject = "thread " + ctx.field("threadid");
    }
    std::string type = ctx.field("deletetype");
    if (type != "1" && type != "2") return Reply::failure("Invalid deletion type.");
    // The spammers: the users named, staff left out.
    std::vector<std::int64_t> spammers;
    if (spam) {
        for (std::int64_t user : idList(ctx.field("userids")))
            if (ctx.db.scalar("SELECT 1 FROM users WHERE id = ?1", 0, user) == 1 && !isStaff(ctx.db, user))
                spammers.push_back(user);
        if (ctx.field("banusers") == "1" && !spammers.empty())
            if (auto refusal = refuseBanFields(ctx)) return *refusal;
    }

    Transaction transaction(ctx.db);
    if (posts) {
        for (std::int64_t id : ids) deletePostWithDependents(ctx.db, id);
    } else {
        deleteThreadWithDependents(ctx.db, ctx.number("threadid"));
    }
    if (spam && ctx.field("deleteother") == "1") {
        for (std::int64_t user : spammers) {
            std::vector<std::int64_t> theirs;
            auto rows = ctx.db.prepare("SELECT id FROM posts WHERE user_id = ?1");
            rows.bindAll(user);
            while (rows.step()) theirs.push_back(rows.integer(0));
            for (std::int64_t id : theirs) deletePostWithDependents(ctx.db, id);
        }
    }
    logAction(ctx, action + (type == "1" ? " soft" : " physical"), subject);
    if (spam && ctx.field("banusers") == "1")
        for (std::int64_t user : spammers) recordBan(ctx, user);
    transaction.commit();
    return Reply::ok(Dictionary{{"deleted", true}});
}

Reply moveThread(Context& ctx) {
    std::int64_t threadID = ctx.number("threadid"), forumID = ctx.number("destforumid");
    if (!threadExists(ctx, threadID)) return Reply::failure("Invalid thread specified.");
    if (ctx.db.scalar("SELECT 1 FROM forums WHERE id = ?1 AND is_category = 0 AND link IS NULL", 0, forumID) != 1)
        return Reply::failure("Invalid destination forum specified.");
    std::string redirect = ctx.field("redirect");
    if (redirect != "none" && redirect != "perm") return Reply::failure("Invalid redirect specified.");
    ctx.db.run("UPDATE threads SET forum_id = ?2 WHERE id = ?1", threadID, forumID);
    if (ctx.engineIs("vb") && !ctx.field("title").empty())
        ctx.db.run("UPDATE threads SET title = ?2 WHERE id = ?1", threadID, ctx.field("title"));
    logAction(ctx, "domovethread " + redirect, "thread " + std::to_string(threadID));
    return Reply::ok(Dictionary{{"moved", true}});
}

// The thread screen's own actions: closing, opening and sticking the
// thread (vBulletin's "openclosethread" and "stick" toggle), deleting it,
// and deleting or undeleting posts without the moderation form.
Reply threadAction(Context& ctx, const std::string& action) {
    static const std::set<std::string, std::less<>> onThread{"openclosethread", "stick", "unstick", "lock", "unlock",
                                                             "deletethread"};
    if (onThread.contains(action)) {
        std::int64_t threadID = ctx.number("threadid");
        if (!threadExists(ctx, threadID)) return Reply::failure("Invalid thread specified.");
        const bool toggles = ctx.engineIs("vb");
        if (action == "deletethread") deleteThreadWithDependents(ctx.db, threadID);
        else if (action == "openclosethread") ctx.db.run("UPDATE threads SET closed = 1 - closed WHERE id = ?1", threadID);
        else if (action == "lock" || action == "unlock")
            ctx.db.run("UPDATE threads SET closed = ?2 WHERE id = ?1", threadID, action == "lock" ? 1 : 0);
        else if (action == "stick" && toggles) ctx.db.run("UPDATE threads SET sticky = 1 - sticky WHERE id = ?1", threadID);
        else ctx.db.run("UPDATE threads SET sticky = ?2 WHERE id = ?1", threadID, action == "stick" ? 1 : 0);
        logAction(ctx, action, "thread " + ctx.field("threadid"));
        return Reply::ok(Dictionary{{"done", true}});
    }
    std::vector<std::int64_t> ids = idList(ctx.field("postids"));
    if (ids.empty()) return Reply::failure("No posts were selected.");
    for (std::int64_t id : ids)
        if (ctx.db.scalar("SELECT 1 FROM posts WHERE id = ?1", 0, id) != 1) return Reply::failure("Invalid post specified.");
    Transaction transaction(ctx.db);
    for (std::int64_t id : ids) {
        if (action == "deleteposts") deletePostWithDependents(ctx.db, id);
        else ctx.db.run("DELETE FROM post_deletions WHERE post_id = ?1", id);
    }
    logAction(ctx, action, "posts " + ctx.field("postids"));
    transaction.commit();
    return Reply::ok(Dictionary{{"done", true}});
}

Reply moderation(Context& ctx) {
    if (!isModerator(ctx)) return refusal();
    std::string action = ctx.field("do");
    if (action == "openclosethread" || action == "stick" || action == "unstick" || action == "lock" ||
        action == "unlock" || action == "deletethread" || action == "deleteposts" || action == "undeleteposts")
        return threadAction(ctx, action);
    if (action == "getforums") return getForums(ctx);
    if (action == "dodeletethread" || action == "dodeleteposts" || action == "dodeletespam") return deleteContent(ctx, action);
    if (action == "domovethread") return moveThread(ctx);
    return Reply::failure("Unknown moderation action.");
}

Reply getSpamData(Context& ctx) {
    if (!isModerator(ctx)) return refusal();
    std::vector<Author> affected;
    if (ctx.has("threadid")) {
        if (!threadExists(ctx, ctx.number("threadid"))) return Reply::failure("Invalid thread specified.");
        affected = authors(ctx, ctx.number("threadid"), {});
    } else {
        affected = authors(ctx, std::nullopt, idList(ctx.field("postids")));
    }
    if (affected.empty()) return Reply::failure("No posts were selected.");
    // A thread is judged by its starter, posts by every author.
    bool staff = ctx.has("threadid") ? affected.front().staff
                                     : std::any_of(affected.begin(), affected.end(), [](const Author& a) { return a.staff; });
    if (ctx.engineIs("xen") && staff) return Reply::ok(Dictionary{{"no_spam", true}});
    Array users, userIDs;
    for (const Author& author : affected) {
        if (author.staff) continue;
        users.push_back(author.name);
        userIDs.push_back(std::to_string(author.id));
    }
    Dictionary data{{"users", users}, {"userids", std::move(userIDs)}, {"punitive", users.empty() ? 0 : 1}};
    data.set("ban_usergroups", banGroups(ctx));
    return Reply::ok(std::move(data));
}

Reply getBanData(Context& ctx) {
    if (!isModerator(ctx)) return refusal();
    return Reply::ok(Dictionary{{"ban_usergroups", banGroups(ctx)}});
}

Reply banUser(Context& ctx) {
    if (!isModerator(ctx)) return refusal();
    auto user = ctx.db.prepare("SELECT id, moderator FROM users WHERE id = ?1");
    user.bindAll(ctx.number("userid"));
    if (!user.step()) return Reply::failure("Invalid user specified.");
    if (user.integer(1) != 0) return Reply::failure("You may not ban a member of staff.");
    if (auto refusal = refuseBanFields(ctx)) return *refusal;
    recordBan(ctx, user.integer(0));
    return Reply::ok(Dictionary{{"banned", true}});
}

Command getThreadBeforeModeration = nullptr;

Reply getThreadWithSpamRight(Context& ctx) {
    Reply reply = getThreadBeforeModeration(ctx);
    if (reply.success && ctx.site.key == SpamSiteKey && isModerator(ctx))
        reply.data.set("mod", reply.data["mod"].integerValue() | SpamRight);
    return reply;
}

} // namespace

std::optional<std::string> activeBan(Database& db, const std::string& siteKey, std::int64_t userID, std::time_t now) {
    ensureTables(db);
    auto bans = db.prepare("SELECT period, reason, created FROM bans WHERE site = ?1 AND user_id = ?2 ORDER BY id DESC");
    bans.bindAll(siteKey, userID);
    while (bans.step()) {
        std::int64_t days = banDays(bans.text(0));
        if (days == 0 || bans.integer(2) + days * 24 * 3600 > static_cast<std::int64_t>(now)) return bans.text(1);
    }
    return std::nullopt;
}

void addModerationCommands(std::map<std::string, Command, std::less<>>& table) {
    table["moderation"] = &moderation;
    table["get_spam_data"] = &getSpamData;
    table["get_ban_data"] = &getBanData;
    table["ban_user"] = &banUser;
    if (auto plain = table.find("get_thread"); plain != table.end() && plain->second != &getThreadWithSpamRight) {
        getThreadBeforeModeration = plain->second;
        plain->second = &getThreadWithSpamRight;
    }
}

} // namespace zd::demo
