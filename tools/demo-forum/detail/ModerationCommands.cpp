// Moderation: the forums a thread may move to, deleting threads and posts
// (also as spam, banning their authors), moving threads and banning
// members. Only moderators may; staff are never affected users of a spam
// clean-up nor banned. Each action is kept in the moderation log; a move
// really moves the thread, deletions and bans are recorded only, so the
// seeded content stays whole for the next demo.
//
// On the Tidewater site a moderator's "mod" bits also carry 0x80, the
// right to handle spam. Staff are left out of the affected users; XenForo's
// spam cleaner refuses ("no_spam") a thread started by staff or posts
// written by staff.

#include "tools/demo-forum/detail/Addon.h"

#include <algorithm>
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

Reply getForums(Context& ctx) {
    if (!threadExists(ctx, ctx.number("threadid"))) return Reply::failure("Invalid thread specified.");
    Array forums;
    auto rows = ctx.db.prepare("SELECT id, name FROM forums WHERE is_category = 0 AND link IS NULL ORDER BY position, id");
    while (rows.step()) forums.push_back(Dictionary{{"id", rows.integer(0)}, {"title", rows.text(1)}});
    return Reply::ok(Dictionary{{"forums", std::move(forums)}});
}

Reply deleteContent(Context& ctx, const std::string& action) {
    const bool posts = action == "dodeleteposts" || (action == "dodeletespam" && ctx.field("type") == "post");
    std::string subject;
    if (posts) {
        std::vector<std::int64_t> ids = idList(ctx.field("postids"));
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
    logAction(ctx, action + (type == "1" ? " soft" : " physical"), subject);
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

// The thread screen's own actions: toggles and stickies of the thread, and
// deleting or undeleting without the moderation form. Recorded only.
Reply threadAction(Context& ctx, const std::string& action) {
    static const std::set<std::string, std::less<>> onThread{"openclosethread", "stick", "unstick", "lock", "unlock",
                                                             "deletethread"};
    if (onThread.contains(action)) {
        if (!threadExists(ctx, ctx.number("threadid"))) return Reply::failure("Invalid thread specified.");
        logAction(ctx, action, "thread " + ctx.field("threadid"));
        return Reply::ok(Dictionary{{"done", true}});
    }
    std::vector<std::int64_t> ids = idList(ctx.field("postids"));
    if (ids.empty()) return Reply::failure("No posts were selected.");
    for (std::int64_t id : ids)
        if (ctx.db.scalar("SELECT 1 FROM posts WHERE id = ?1", 0, id) != 1) return Reply::failure("Invalid post specified.");
    logAction(ctx, action, "posts " + ctx.field("postids"));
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
    static const std::set<std::string, std::less<>> periods = {
        "D_1", "D_2", "D_3", "D_4", "D_5", "D_6", "D_7", "D_10", "D_14", "D_21",
        "M_1", "M_2", "M_3", "M_4", "M_5", "M_6", "Y_1", "Y_2", "PERMANENT"};
    if (!isModerator(ctx)) return refusal();
    auto user = ctx.db.prepare("SELECT id, moderator FROM users WHERE id = ?1");
    user.bindAll(ctx.number("userid"));
    if (!user.step()) return Reply::failure("Invalid user specified.");
    if (user.integer(1) != 0) return Reply::failure("You may not ban a member of staff.");
    if (!periods.contains(ctx.field("period"))) return Reply::failure("Invalid ban period specified.");
    std::optional<std::string> group;
    if (ctx.has("usergroupid")) {
        group = ctx.field("usergroupid");
        if (!banGroups(ctx).contains(*group)) return Reply::failure("Invalid user group specified.");
    }
    ensureTables(ctx.db);
    ctx.db.run("INSERT INTO bans (site, user_id, usergroup_id, period, reason, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               ctx.site.key, user.integer(0), group, ctx.field("period"), ctx.field("reason"),
               static_cast<std::int64_t>(ctx.now));
    logAction(ctx, "ban_user " + ctx.field("period"), "user " + std::to_string(user.integer(0)));
    return Reply::ok(Dictionary{{"banned", true}});
}

Command getThreadBeforeModeration = nullptr;

Reply getThreadWithSpamRight(Context& ctx) {
    Reply reply = getThreadBeforeModeration(ctx);
    if (reply.success && ctx.site.key == SpamSiteKey && isModerator(ctx))
        reply.data["mod"] = reply.data["mod"].integerValue() | SpamRight;
    return reply;
}

} // namespace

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
