/*
 * Answers the add-on's commands and site pages for one forum site per request. A request becomes a
 * Context, resolveSession fills in its member and session digest from the cookie, and the command
 * looked up in the table works on that Context and returns a Reply, which handle wraps in the JSON
 * envelope. Later steps read what earlier ones left in the Context, so a login or logout also
 * changes the envelope and the cookies of its own answer. Sessions and forum unlocks are kept in
 * the database under the digest of the cookie's token, and both the forum check and the list of
 * locked forums rest on the same map of guarding forums.
 */
#include "tools/demo-forum/detail/AddonService.h"
#include "tools/demo-forum/detail/SitePages.h"
#include "tools/demo-forum/detail/OpeningSites.h"

#include "platform/foundation/Log.h"
#include "tools/demo-forum/detail/JsonText.h"
#include "tools/demo-forum/detail/Records.h"
#include "tools/demo-forum/detail/Secrets.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace zd::demo {

namespace {

// In seconds: 2,592,000. It serves both as the longest idle time of a session row and as the
// cookie's Max-Age.
constexpr std::time_t SessionLifetime = 30 * 24 * 3600;

// The root site gives "/", and a site with the base path "/sites/cars" gives "/sites/cars/", so
// the browser sends that cookie only below that site.
std::string cookiePath(const Context& ctx) { return ctx.site.basePath.empty() ? "/" : ctx.site.basePath + "/"; }

// The value of the cookie called name in a Cookie header, "" when absent.
std::string cookieValue(std::string_view header, std::string_view name) {
    // Each round cuts one pair off the front. With "a=1; zdsession=xy" the first round reads "a=1"
    // and leaves " zdsession=xy", whose leading space is dropped before the comparison.
    while (!header.empty()) {
        size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        size_t equals = pair.find('=');
        // The whole name must match, because the root site's cookie name is the beginning of the
        // other sites' names. Only the first "=" splits the pair, so a value may contain more of
        // them; the first matching pair wins.
        if (equals != std::string_view::npos && pair.substr(0, equals) == name) return std::string(pair.substr(equals + 1));
    }
    return {};
}

// Replaces the request's session with a new one; without a userID it is a guest session, stored
// with a null user. The new digest goes into the Context at once, so code later in the same
// request, such as the unlock in checkForumAccess, refers to the new row.
void startSession(Context& ctx, std::optional<std::int64_t> userID) {
    if (!ctx.sessionHash.empty()) ctx.db.run("DELETE FROM sessions WHERE token_hash = ?1", ctx.sessionHash);
    // Idle sessions of all sites are cleared here, whenever a new one starts, by the same limit
    // that resolveSession applies.
    ctx.db.run("DELETE FROM sessions WHERE last_seen < ?1", static_cast<std::int64_t>(ctx.now - SessionLifetime));
    // The token itself goes only into the cookie; the table gets its digest, so the stored rows
    // cannot be used as cookies.
    std::string token = randomToken();
    ctx.sessionHash = sha256Hex(token);
    ctx.db.run("INSERT INTO sessions (token_hash, site, user_id, created, last_seen) VALUES (?1, ?2, ?3, ?4, ?4)",
               ctx.sessionHash, ctx.site.key, userID, static_cast<std::int64_t>(ctx.now));
    ctx.setCookies.push_back(AddonService::cookieName(ctx.site) + "=" + token + "; Path=" + cookiePath(ctx) +
                             "; Max-Age=" + std::to_string(SessionLifetime) + "; HttpOnly; SameSite=Lax");
}

// Does nothing without a session. Otherwise it also clears the digest and the member from the
// Context, so the envelope of this same answer no longer carries the member's notice counts.
void endSession(Context& ctx) {
    if (ctx.sessionHash.empty()) return;
    ctx.db.run("DELETE FROM sessions WHERE token_hash = ?1", ctx.sessionHash);
    ctx.sessionHash.clear();
    ctx.member.reset();
    // The name and path must equal those startSession used, or the browser would keep the old
    // cookie beside this one; Max-Age=0 makes it drop the cookie.
    ctx.setCookies.push_back(AddonService::cookieName(ctx.site) + "=deleted; Path=" + cookiePath(ctx) +
                             "; Max-Age=0; HttpOnly; SameSite=Lax");
}

// Finds the member with these credentials. Unknown names cost as much as
// wrong passwords, so the reply time does not tell which names exist.
std::optional<Member> authenticate(Database& db, const std::string& name, const std::string& password) {
    // Hashed once, on the first call, and then reused for each unknown name.
    static const std::string decoy = hashPassword("decoy password");
    auto user = db.prepare("SELECT id, name, password_hash, moderator FROM users WHERE name = ?1");
    user.bindAll(name);
    if (!user.step()) {
        verifyPassword(password, decoy);
        return std::nullopt;
    }
    if (!passwordMatches(password, user.text(2))) return std::nullopt;
    return Member{user.integer(0), user.text(1), user.integer(3) != 0};
}

// What the login reply tells about the forum, besides who is logged in.
void addForumSettings(Context& ctx, Dictionary& data) {
    data.set("v", ctx.site.version);
    data.set("p", ctx.site.engine);
    data.set("requires_authentication", ctx.config.membersOnly || siteIsMembersOnly(ctx.db, ctx.site));
    if (!ctx.config.analyticsAccount.empty()) data.set("ana", ctx.config.analyticsAccount);
    if (!ctx.config.adPublisher.empty()) data.set("adpub", ctx.config.adPublisher);
    // The settings table describes the root site only; a site with a key gets its own settings
    // from addSiteSettings and stops here.
    if (!ctx.site.key.empty()) return addSiteSettings(ctx.db, ctx.site, data);
    auto settings = ctx.db.prepare("SELECT key, value FROM settings WHERE key <> 'name' ORDER BY key");
    while (settings.step()) {
        std::string key = settings.text(0), value = settings.text(1);
        // For these two keys the row's presence is what counts: the reply carries the number 1
        // whatever value is stored. "cms" becomes a boolean, and the other values go out as stored
        // text.
        if (key == "reg" || key == "albums") data.set(key, 1);
        else if (key == "cms") data.set(key, value == "1");
        else data.set(key, value);
    }
}

// A member banned on the site signs in nowhere there until the ban ends.
std::optional<Reply> refuseBanned(Context& ctx, std::int64_t memberID) {
    std::optional<std::string> reason = activeBan(ctx.db, ctx.site.key, memberID, ctx.now);
    if (!reason) return std::nullopt;
    return Reply::failure(reason->empty() ? "You have been banned from this forum."
                                          : "You have been banned from this forum for the following reason: " + *reason);
}

// Checks run from credentials to ban to confirmation, so a ban's reason is told only to someone
// who knows the password. A session starts only after all three have passed.
Reply login(Context& ctx) {
    std::string name = ctx.field("username"), password = ctx.field("password");
    Dictionary data;
    // A login with neither name nor password ends the current session and still succeeds, which
    // lets a client read the forum's settings as a guest.
    if (name.empty() && password.empty()) {
        endSession(ctx);
        data.set("authenticated", false);
        addForumSettings(ctx, data);
        return Reply::ok(std::move(data));
    }
    auto member = authenticate(ctx.db, name, password);
    if (!member) return Reply::failure("Invalid user name or password.");
    if (auto refusal = refuseBanned(ctx, member->id)) return *refusal;
    // The credentials are right but the address is unconfirmed: the reply is a success with
    // "authenticated" false, and no new session is started.
    if (awaitsConfirmation(ctx.db, member->id)) {
        data.set("authenticated", false);
        addForumSettings(ctx, data);
        return Reply::ok(std::move(data));
    }
    startSession(ctx, member->id);
    // Must come before rememberPushName, which receives nothing but the Context, and it makes
    // handle add the notice counts to this reply.
    ctx.member = member;
    rememberPushName(ctx);
    data.set("authenticated", true);
    data.set("username", member->name);
    data.set("userid", member->id);
    addForumSettings(ctx, data);
    return Reply::ok(std::move(data));
}

Reply logout(Context& ctx) {
    endSession(ctx);
    return Reply::ok(Dictionary{{"requires_authentication", ctx.config.membersOnly || siteIsMembersOnly(ctx.db, ctx.site)}});
}

// The home screen's unread poll: credentials in the form, no session.
Reply getNewUpdates(Context& ctx) {
    auto member = authenticate(ctx.db, ctx.field("username"), ctx.field("password"));
    if (!member) return Reply::failure("Invalid user name or password.");
    if (auto refusal = refuseBanned(ctx, member->id)) return *refusal;
    // Set for this request only, so that the two counters know whose messages and subscriptions to
    // count; no session row or cookie is made.
    ctx.member = member;
    return Reply::ok(Dictionary{{"pm_notices", unreadMessages(ctx)}, {"sub_notices", unreadSubscriptions(ctx)}});
}

// Fills sessionHash and member from the cookie. On a missing, overlong, unknown or expired token
// it returns with both unset, and the request goes on as a guest's.
void resolveSession(Context& ctx, const std::string& cookieHeader) {
    std::string token = cookieValue(cookieHeader, AddonService::cookieName(ctx.site));
    // The length limit keeps an oversized cookie from being hashed and looked up.
    if (token.empty() || token.size() > 128) return;
    std::string digest = sha256Hex(token);
    // The left join keeps guest sessions, which have no user, in the result. The site is part of
    // the condition, so a token issued by one site is not accepted by another.
    auto session = ctx.db.prepare("SELECT s.user_id, u.name, u.moderator, s.last_seen FROM sessions s "
                                  "LEFT JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?1 AND s.site = ?2");
    session.bindAll(digest, ctx.site.key);
    if (!session.step()) return;
    // Measured from the last request, not from the login, since each accepted request renews
    // last_seen below. Exactly 30 days still passes, as in the clean-up of startSession.
    if (ctx.now - session.integer(3) > SessionLifetime) {
        ctx.db.run("DELETE FROM sessions WHERE token_hash = ?1", digest);
        return;
    }
    ctx.sessionHash = digest;
    // A null user is a guest session: the digest is kept for its forum unlocks, but no member is
    // set.
    if (!session.isNull(0)) ctx.member = Member{session.integer(0), session.text(1), session.integer(2) != 0};
    ctx.db.run("UPDATE sessions SET last_seen = ?2 WHERE token_hash = ?1", digest, static_cast<std::int64_t>(ctx.now));
    if (ctx.member)
        ctx.db.run("UPDATE users SET last_active = ?2 WHERE id = ?1", ctx.member->id, static_cast<std::int64_t>(ctx.now));
}

// Forums behind a password, with the forums below them.
std::map<std::int64_t, std::int64_t> protectingForum(Database& db) {
    std::map<std::int64_t, std::pair<std::int64_t, bool>> forums; // id -> (parent, has password)
    auto all = db.prepare("SELECT id, COALESCE(parent_id, 0), password_hash IS NOT NULL FROM forums");
    while (all.step()) forums[all.integer(0)] = {all.integer(1), all.integer(2) != 0};
    std::map<std::int64_t, std::int64_t> result;
    for (const auto& [id, entry] : forums) {
        // Walk up; the forum nearest the top with a password guards the rest.
        std::int64_t at = id;
        // The depth limit ends the walk should the parents form a loop.
        for (int depth = 0; at != 0 && depth < 32; ++depth) {
            auto it = forums.find(at);
            if (it == forums.end()) break;
            // Later hits overwrite earlier ones, so the topmost wins. If forum 1 and its child 2
            // both have passwords and 3 lies below 2, then 3 is first mapped to 2 and then to 1.
            if (it->second.second) result[id] = at;
            at = it->second.first;
        }
    }
    return result;
}

// Expects the id of the guarding forum, not of the forum being read, because unlocks are stored
// under the guard.
bool unlocked(Context& ctx, std::int64_t forumID) {
    return !ctx.sessionHash.empty() &&
           ctx.db.scalar("SELECT 1 FROM session_unlocks WHERE token_hash = ?1 AND forum_id = ?2", 0, ctx.sessionHash,
                         forumID) == 1;
}

} // namespace

// An absent field and an empty one both give ""; use has() to tell them apart.
std::string Context::field(std::string_view name) const {
    auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
}

std::int64_t Context::number(std::string_view name, std::int64_t fallback) const {
    auto it = form.find(name);
    if (it == form.end()) return fallback;
    std::string_view text = it->second;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::int64_t value = 0;
    // Reads as far as the digits go: " 12abc" gives 12 and "-3" gives -3. "abc", "+5" and a number
    // too large for 64 bits give the fallback.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end != text.data() ? value : fallback;
}

// Tests existence first, then the guard, then the session's unlock, and only then the "password"
// field. Since the unlock is stored for the guard, one correct password opens each forum that
// guard protects.
std::optional<Reply> checkForumAccess(Context& ctx, std::int64_t forumID) {
    if (ctx.db.scalar("SELECT COUNT(*) FROM forums WHERE id = ?1", 0, forumID) == 0)
        return Reply::failure("Invalid forum specified. If you followed a valid link, please notify the administrator.");
    auto guards = protectingForum(ctx.db);
    auto guard = guards.find(forumID);
    if (guard == guards.end() || unlocked(ctx, guard->second)) return std::nullopt;
    std::string password = ctx.field("password");
    if (password.empty()) return Reply::failure("This forum is protected by a password.", CodeForumPassword);
    auto stored = ctx.db.prepare("SELECT password_hash FROM forums WHERE id = ?1");
    stored.bindAll(guard->second);
    if (!stored.step() || !verifyPassword(password, stored.text(0)))
        return Reply::failure("The forum password is not correct.", CodeForumPassword);
    // An unlock row needs a session digest, so a guest without a session gets one here, along with
    // its cookie.
    if (ctx.sessionHash.empty()) startSession(ctx, ctx.member ? std::optional(ctx.member->id) : std::nullopt);
    ctx.db.run("INSERT OR IGNORE INTO session_unlocks (token_hash, forum_id) VALUES (?1, ?2)", ctx.sessionHash,
               guard->second);
    return std::nullopt;
}

std::vector<std::int64_t> lockedForums(Context& ctx) {
    std::vector<std::int64_t> locked;
    // Goes through the map in order of id, so the result is ascending, with one unlock lookup for
    // each protected forum.
    for (const auto& [forum, guard] : protectingForum(ctx.db))
        if (!unlocked(ctx, guard)) locked.push_back(forum);
    return locked;
}

// The three commands of this file go in first, and the groups follow in an order that matters,
// because a group may wrap an entry that is already there. Check the "After ..." notes at the
// declarations before moving a call.
AddonService::AddonService(Database& db, SiteConfig config) : db_(db), config_(config) {
    commands_["login"] = &login;
    commands_["logout"] = &logout;
    commands_["get_new_updates"] = &getNewUpdates;
    addForumCommands(commands_);
    addMessageCommands(commands_);
    addSearchCommands(commands_);
    addAccountCommands(commands_);
    addThreadCommands(commands_);
    addForumListCommands(commands_);
    addAttachmentCommands(commands_);
    addModerationCommands(commands_);
    addProfileCommands(commands_);
    addMessageWriteCommands(commands_);
    addPostActionCommands(commands_);
    addPollCommands(commands_);
    addSubscriptionNewsCommands(commands_);
}

// Needs only the cookie, so the form and origin stay empty. It is not a pure read: resolving the
// session also renews its times. A database error is logged, not passed on to the caller.
bool AddonService::hasMember(const Site& site, const std::string& cookieHeader) {
    // A named object, because Context holds the form by reference and a temporary would be gone
    // before it is used.
    const Form noForm;
    Context ctx{db_, site, config_, noForm, {}, std::time(nullptr), std::nullopt, {}, {}, nullptr};
    try {
        resolveSession(ctx, cookieHeader);
    } catch (const std::exception& e) {
        zlog("demo forum: reading a session failed: %s", e.what());
    }
    return ctx.member.has_value();
}

HttpAnswer AddonService::sitePage(const Site& site, const std::string& path, const std::string& query,
                                  const std::string& cookieHeader, const std::string& origin, const Form& form) {
    Context ctx{db_, site, config_, form, origin, std::time(nullptr), std::nullopt, {}, {}, nullptr};
    SitePage page;
    try {
        resolveSession(ctx, cookieHeader);
        // The namespace is spelled out because the plain name would find this member function
        // instead of the free one.
        page = demo::sitePage(ctx, path, query);
    } catch (const std::exception& e) {
        zlog("demo forum: site page failed: %s", e.what());
        page = {500, "<!DOCTYPE html><html><body><p>The forum could not answer because of a database error.</p></body></html>"};
    }
    HttpAnswer answer;
    answer.status = page.status;
    answer.body = std::move(page.html);
    answer.contentType = "text/html; charset=utf-8";
    return answer;
}

// The root site's cookie has the path "/" and is therefore also sent to the sites below it;
// separate names keep the two sessions apart when both arrive in one header.
std::string AddonService::cookieName(const Site& site) {
    return site.key.empty() ? "zdsession" : "zdsession_" + site.key;
}

HttpAnswer AddonService::handle(const Site& site, const Form& form, const std::string& cookieHeader,
                                const std::string& origin, const std::vector<UploadedFile>& files) {
    Context ctx{db_, site, config_, form, origin, std::time(nullptr), std::nullopt, {}, {}, &files};
    std::string name = ctx.field("cmd");
    Reply reply;
    try {
        resolveSession(ctx, cookieHeader);
        // These must work without a member on a members-only forum: they sign in or out, register,
        // or check credentials themselves.
        static const std::set<std::string, std::less<>> openToGuests = {"login", "logout", "get_new_updates", "register"};
        auto command = commands_.find(name);
        // Unknown names are refused before the membership check, so a guest gets this message for
        // them on a members-only forum too.
        if (command == commands_.end()) reply = Reply::failure("Unknown command.");
        else if ((config_.membersOnly || siteIsMembersOnly(db_, site)) && !ctx.member && !openToGuests.contains(name))
            reply = Reply::failure("You must be logged in to use this forum.");
        else reply = command->second(ctx);
    } catch (const std::exception& e) {
        zlog("demo forum: command %s failed: %s", name.c_str(), e.what());
        reply = Reply::failure("The forum could not answer because of a database error.");
    }

    Dictionary envelope;
    envelope.set("success", reply.success);
    if (reply.success) {
        envelope.set("data", std::move(reply.data));
    } else {
        envelope.set("message", reply.message);
        // Zero means no code, and the key is then left out.
        if (reply.code) envelope.set("code", reply.code);
    }
    envelope.set("v", site.version);
    envelope.set("p", site.engine);
    envelope.set("ads", config_.ads);
    // The member may come from the session or from a login in this very request; guests get no
    // counts.
    if (ctx.member) {
        // Caught apart from the command, so a failed count costs only the missing notice keys and
        // the finished reply still goes out.
        try {
            envelope.set("pm_notices", unreadMessages(ctx));
            envelope.set("sub_notices", unreadSubscriptions(ctx));
        } catch (const std::exception& e) {
            zlog("demo forum: counting notices failed: %s", e.what());
        }
    }
    HttpAnswer answer;
    answer.body = jsonText(envelope);
    // Moved only now, after the command has had its chance to start or end a session.
    answer.setCookies = std::move(ctx.setCookies);
    return answer;
}

} // namespace zd::demo
