#include "tools/demo-forum/detail/SitePages.h"

#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/OpeningSites.h"
#include "tools/demo-forum/detail/Records.h"

#include <charconv>
#include <optional>

namespace zd::demo {

namespace {

enum class Subject { Thread, Post, Forum, Announcements, Registration };

struct Address {
    Subject subject;
    std::int64_t id;
};

std::optional<std::int64_t> idOf(std::string_view digits) {
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size() || id <= 0) return std::nullopt;
    return id;
}

// The value of `name` in "a=1&b=2" (words and numbers only, so nothing to decode).
std::string_view parameter(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return {};
}

// "N-", "N-title" or "N-/..." after an IP.Board route: the leading number.
std::optional<std::int64_t> leadingID(std::string_view text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == text.size() || text[digits] != '-') return std::nullopt;
    return idOf(text.substr(0, digits));
}

// "N/" or "N" after a XenForo route.
std::optional<std::int64_t> routeID(std::string_view path, std::string_view route) {
    if (!path.starts_with(route)) return std::nullopt;
    path.remove_prefix(route.size());
    if (path.ends_with('/')) path.remove_suffix(1);
    return idOf(path);
}

std::optional<Address> addressOf(const Context& ctx, std::string_view path, std::string_view query) {
    auto found = [](Subject subject, std::optional<std::int64_t> id) -> std::optional<Address> {
        if (!id) return std::nullopt;
        return Address{subject, *id};
    };
    auto numbered = [&](Subject subject, std::string_view name) {
        std::string_view value = parameter(query, name);
        return value.empty() ? std::nullopt : found(subject, idOf(value));
    };
    auto either = [](std::optional<Address> first, std::optional<Address> second) { return first ? first : second; };
    const Address registration{Subject::Registration, 0};
    if (ctx.engineIs("vb") && path == "/register.php") return registration;
    if (ctx.engineIs("phpbb") && path == "/ucp.php" && parameter(query, "mode") == "register") return registration;
    if (ctx.engineIs("mybb") && path == "/member.php" && parameter(query, "action") == "register") return registration;
    if (ctx.engineIs("xen") && path == "/index.php" && query == "register") return registration;
    if (ctx.engineIs("ipb") && path == "/index.php" && parameter(query, "app") == "core" &&
        parameter(query, "module") == "global" && parameter(query, "section") == "register")
        return registration;
    if (ctx.engineIs("vb")) {
        if (path == "/showthread.php") return either(numbered(Subject::Thread, "t"), numbered(Subject::Post, "p"));
        if (path == "/forumdisplay.php") return numbered(Subject::Forum, "f");
        if (path == "/announcement.php") return numbered(Subject::Announcements, "f");
    } else if (ctx.engineIs("phpbb")) {
        if (path == "/viewtopic.php") return either(numbered(Subject::Thread, "t"), numbered(Subject::Post, "p"));
        if (path == "/viewforum.php") return numbered(Subject::Forum, "f");
    } else if (ctx.engineIs("mybb")) {
        if (path == "/showthread.php") return numbered(Subject::Thread, "tid");
        if (path == "/forumdisplay.php") return numbered(Subject::Forum, "fid");
    } else if (ctx.engineIs("xen")) {
        if (auto id = routeID(path, "/threads/")) return found(Subject::Thread, id);
        if (auto id = routeID(path, "/posts/")) return found(Subject::Post, id);
        if (auto id = routeID(path, "/forums/")) return found(Subject::Forum, id);
    } else if (ctx.engineIs("ipb") && path == "/index.php") {
        if (query.starts_with("/topic/")) return found(Subject::Thread, leadingID(query.substr(7)));
        if (query.starts_with("/forum/")) return found(Subject::Forum, leadingID(query.substr(7)));
    }
    return std::nullopt;
}

} // namespace

std::string webPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" + escapedHTML(title) + "</title><style>body{margin:0 10px;font:16px sans-serif}"
           ".post{border-top:1px solid #ccc;padding:8px 0}.by{color:#666;font-size:13px}</style></head><body>" + body +
           "</body></html>";
}

namespace {

std::string page(const std::string& title, const std::string& body) { return webPage(title, body); }

SitePage notice(int status, const std::string& title, const std::string& message) {
    return {status, page(title, "<h1>" + escapedHTML(title) + "</h1><p>" + escapedHTML(message) + "</p>")};
}

SitePage missing(const std::string& what) {
    return notice(404, "Not Found", "Invalid " + what + " specified. If you followed a valid link, please notify the administrator.");
}

std::string link(const std::string& address, const std::string& text) {
    return "<a href=\"" + escapedHTML(address) + "\">" + escapedHTML(text) + "</a>";
}

// The row's first columns: the post's id, its author's name, when it was
// written and its source.
std::string postHTML(Context& ctx, Statement& row) {
    return "<div class=\"post\" id=\"post" + std::to_string(row.integer(0)) + "\"><div class=\"by\">" +
           escapedHTML(row.text(1)) + ", " + escapedHTML(dateText(row.integer(2), ctx.now)) + "</div>" +
           renderBBCode(expandOrigin(row.text(3), ctx.origin), Flavour::Html).markup + "</div>";
}

SitePage threadPage(Context& ctx, std::int64_t threadID) {
    auto thread = ctx.db.prepare("SELECT t.title, t.forum_id, f.name FROM threads t JOIN forums f ON f.id = t.forum_id "
                                 "WHERE t.id = ?1");
    thread.bindAll(threadID);
    if (!thread.step()) return missing("thread");
    std::string title = thread.text(0), forumName = thread.text(2);
    std::int64_t forumID = thread.integer(1);
    if (auto refusal = checkForumAccess(ctx, forumID)) return notice(403, forumName, refusal->message);
    std::string body = "<p>" + link(forumLink(ctx, forumID), forumName) + "</p><h1>" + escapedHTML(title) + "</h1>";
    auto posts = ctx.db.prepare("SELECT p.id, u.name, p.created, p.body FROM posts p JOIN users u ON u.id = p.user_id "
                                "WHERE p.thread_id = ?1 ORDER BY p.id");
    posts.bindAll(threadID);
    while (posts.step()) body += postHTML(ctx, posts);
    return {200, page(title, body)};
}

// Reads the forum's name and description when the context may read it;
// else the page that says why not.
std::optional<SitePage> refuseForum(Context& ctx, std::int64_t forumID, std::string& name, std::string& description) {
    auto forum = ctx.db.prepare("SELECT name, description FROM forums WHERE id = ?1");
    forum.bindAll(forumID);
    if (!forum.step()) return missing("forum");
    name = forum.text(0);
    description = forum.text(1);
    if (auto refusal = checkForumAccess(ctx, forumID)) return notice(403, name, refusal->message);
    return std::nullopt;
}

SitePage forumPage(Context& ctx, std::int64_t forumID) {
    std::string name, description;
    if (auto refusal = refuseForum(ctx, forumID, name, description)) return *refusal;
    std::string body = "<h1>" + escapedHTML(name) + "</h1><p>" + escapedHTML(description) + "</p><ul>";
    auto children = ctx.db.prepare("SELECT id, name FROM forums WHERE parent_id = ?1 AND link IS NULL ORDER BY position");
    children.bindAll(forumID);
    while (children.step()) body += "<li>" + link(forumLink(ctx, children.integer(0)), children.text(1)) + "</li>";
    body += "</ul><ul>";
    auto threads = ctx.db.prepare("SELECT t.id, t.title FROM threads t WHERE t.forum_id = ?1 "
                                  "ORDER BY t.sticky DESC, (SELECT MAX(created) FROM posts WHERE thread_id = t.id) DESC, t.id DESC");
    threads.bindAll(forumID);
    while (threads.step()) body += "<li>" + link(threadLink(ctx, threads.integer(0)), threads.text(1)) + "</li>";
    return {200, page(name, body + "</ul>")};
}

SitePage announcementsPage(Context& ctx, std::int64_t forumID) {
    std::string name, description;
    if (auto refusal = refuseForum(ctx, forumID, name, description)) return *refusal;
    std::string body = "<p>" + link(forumLink(ctx, forumID), name) + "</p>";
    auto rows = ctx.db.prepare("SELECT a.id, u.name, a.created, a.body, a.title FROM announcements a "
                               "JOIN users u ON u.id = a.user_id WHERE a.forum_id = ?1 ORDER BY a.created DESC");
    rows.bindAll(forumID);
    bool any = false;
    while (rows.step()) {
        any = true;
        body += "<h1>" + escapedHTML(rows.text(4)) + "</h1>" + postHTML(ctx, rows);
    }
    if (!any) return missing("announcement");
    return {200, page(name, body)};
}

} // namespace

std::string forumLink(const Context& ctx, std::int64_t forumID) {
    std::string id = std::to_string(forumID);
    const std::string base = ctx.siteURL();
    if (ctx.engineIs("vb")) return base + "/forumdisplay.php?f=" + id;
    if (ctx.engineIs("phpbb")) return base + "/viewforum.php?f=" + id;
    if (ctx.engineIs("mybb")) return base + "/forumdisplay.php?fid=" + id;
    if (ctx.engineIs("ipb")) return base + "/index.php?/forum/" + id + "-/";
    return base + "/forums/" + id + "/";
}

SitePage sitePage(Context& ctx, std::string_view path, std::string_view query) {
    auto address = addressOf(ctx, path, query);
    // A site for members only still lets a person become one.
    if (address && address->subject == Subject::Registration) return registrationPage(ctx);
    if ((ctx.config.membersOnly || siteIsMembersOnly(ctx.db, ctx.site)) && !ctx.member)
        return notice(403, "Members Only", "You must be logged in to use this forum.");
    if (!address) return missing("address");
    switch (address->subject) {
    case Subject::Thread: return threadPage(ctx, address->id);
    case Subject::Post: {
        std::int64_t threadID = ctx.db.scalar("SELECT thread_id FROM posts WHERE id = ?1", 0, address->id);
        return threadID ? threadPage(ctx, threadID) : missing("post");
    }
    case Subject::Forum: return forumPage(ctx, address->id);
    case Subject::Announcements: return announcementsPage(ctx, address->id);
    case Subject::Registration: break;
    }
    return missing("address");
}

} // namespace zd::demo
