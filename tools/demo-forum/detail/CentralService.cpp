/*
 * Answers the directory and push commands that arrive as one HTTP form, using the database as its
 * only store. handle() bundles the form, the origin and the current time into a Request, picks a
 * handler by the "cmd" field and wraps the handler's Reply in a JSON envelope. The listing
 * commands first collect the ordered ids of all matches and pass them to forumPage(), which reads
 * full rows for the requested page only. The push commands check the password through
 * authenticate(), except when they create an account. The database is held by reference, so it
 * must outlive the service.
 */
#include "tools/demo-forum/detail/CentralService.h"

#include "platform/foundation/Log.h"
#include "tools/demo-forum/detail/JsonText.h"
#include "tools/demo-forum/detail/OpeningSites.h"
#include "tools/demo-forum/detail/Records.h"
#include "tools/demo-forum/detail/Secrets.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace zd::demo {

namespace {

// Reports keep at most this much of each field.
constexpr size_t ReportFieldLimit = 64 * 1024;

// Holds references to the caller's form and origin, so it must not outlive the handle() call that
// builds it. The time is taken once, so all rows written by one command carry the same time.
struct Request {
    Database& db;
    const Form& form;
    const std::string& origin;
    std::time_t now;

    // A missing field and an empty one look the same to the handlers.
    std::string field(std::string_view name) const {
        auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    }
    // The fallback applies only when the text does not start with a number: "12abc" gives 12,
    // while "" and "abc" give the fallback.
    std::int64_t number(std::string_view name, std::int64_t fallback) const {
        std::string text = field(name);
        char* end = nullptr;
        long long value = std::strtoll(text.c_str(), &end, 10);
        return end == text.c_str() ? fallback : value;
    }
};

struct PushAccount {
    std::int64_t id;
    std::string name;
    bool verified;
};

std::optional<PushAccount> authenticate(Request& request) {
    // Hashed once, on the first call, and then checked whenever the name is unknown. A refusal
    // thus costs one verification either way, and its timing does not tell whether the name
    // exists.
    static const std::string decoy = hashPassword("decoy password");
    auto row = request.db.prepare("SELECT id, name, password_hash, verified FROM push_accounts WHERE name = ?1");
    row.bindAll(request.field("username"));
    if (!row.step()) {
        verifyPassword(request.field("password"), decoy);
        return std::nullopt;
    }
    if (!verifyPassword(request.field("password"), row.text(2))) return std::nullopt;
    return PushAccount{row.integer(0), row.text(1), row.integer(3) != 0};
}

// Keyed by account and token: a token seen before updates its row instead of adding a second one.
// Without a token, active = 0 switches off the account's devices and any other value changes
// nothing.
void registerDevice(Request& request, std::int64_t accountID) {
    std::string token = request.field("token");
    bool active = request.number("active", 1) != 0;
    if (token.empty()) {
        // Logging out names no device: every device of the account stops.
        if (!active) request.db.run("UPDATE push_devices SET active = 0, updated = ?2 WHERE account_id = ?1", accountID,
                                    static_cast<std::int64_t>(request.now));
        return;
    }
    // A missing or empty forumid is passed on as no value rather than as an empty string.
    std::optional<std::string> forum;
    if (!request.field("forumid").empty()) forum = request.field("forumid");
    // An update replaces the optional settings too: a client that leaves out "notices" sets it
    // back to 0 instead of keeping the stored value.
    request.db.run("INSERT INTO push_devices (account_id, token, active, notices, forum_id, branded, updated) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (account_id, token) DO UPDATE SET "
                   "active = excluded.active, notices = excluded.notices, forum_id = excluded.forum_id, "
                   "branded = excluded.branded, updated = excluded.updated",
                   accountID, token, active, request.number("notices", 0), forum, request.number("branded", 0) != 0,
                   static_cast<std::int64_t>(request.now));
}

Reply push(Request& request) {
    std::string name = request.field("username"), password = request.field("password");
    if (request.number("create", 0) == 1) {
        std::string email = request.field("email");
        if (name.empty() || password.empty() || email.empty())
            return Reply::failure("A user name, a password and an e-mail address are needed to create an account.");
        // The check and the insert below are separate statements. They fit together only because
        // the caller serialises the calls.
        if (request.db.scalar("SELECT COUNT(*) FROM push_accounts WHERE name = ?1", 0, name))
            return Reply::failure("That user name is already taken.");
        request.db.run("INSERT INTO push_accounts (name, email, password_hash, verified) VALUES (?1, ?2, ?3, 0)", name,
                       email, hashPassword(password));
        // The id must be read before registerDevice() inserts its own row, which would change what
        // the last insert was. As an argument it is evaluated in time.
        registerDevice(request, request.db.lastInsertID());
        return Reply::ok(Dictionary{{"verified", false}, {"username", name}});
    }
    // Without create = 1 the same command logs in to an existing account and updates the device.
    auto account = authenticate(request);
    if (!account) return Reply::failure("The push user name or password is not correct.");
    registerDevice(request, account->id);
    return Reply::ok(Dictionary{{"verified", account->verified}, {"username", account->name}});
}

Reply getPush(Request& request) {
    auto account = authenticate(request);
    if (!account) return Reply::ok(Value()); // the account is no longer valid
    return Reply::ok(Dictionary{{"verified", account->verified}, {"username", account->name}});
}

// An id that is not in the directory matches no row, and the client still gets a successful, empty
// reply.
Reply forumOpened(Request& request) {
    request.db.run("UPDATE directory_forums SET opens = opens + 1 WHERE id = ?1", request.number("forumid", 0));
    return Reply::ok(Dictionary());
}

Reply reportUnparsable(Request& request) {
    auto capped = [&](std::string_view name) {
        std::string value = request.field(name);
        // Example: a three-byte character starting at byte 65535 has its second byte at the limit,
        // 65536. That is a continuation byte, so the end moves back to 65535 and the whole
        // character is dropped. Reading value[end] is in range because the size exceeds the limit.
        if (value.size() > ReportFieldLimit) {
            // Back to the start of the character the limit falls in.
            size_t end = ReportFieldLimit;
            while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
            value.resize(end);
        }
        return value;
    };
    request.db.run("INSERT INTO reports (received, url, postdata, response, version, appname) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   static_cast<std::int64_t>(request.now), capped("url"), capped("postdata"), capped("response"),
                   capped("version"), capped("appname"));
    return Reply::ok(Dictionary());
}

// The row must select id, name, description and site_key in this order, as forumPage() does.
Value forumRecord(Request& request, Statement& row) {
    std::string key = row.text(3);
    // A recorded move wins. Otherwise an empty key means the origin itself, and a key such as
    // "abc" means the origin followed by "/sites/abc".
    std::string address = movedForumURL(request.db, row.integer(0))
                              .value_or(request.origin + (key.empty() ? "" : "/sites/" + key));
    return Dictionary{{"id", row.integer(0)}, {"name", row.text(1)}, {"desc", row.text(2)}, {"forum_url", address}};
}

// One page of directory forums, in the given order, and the total.
Reply forumPage(Request& request, const std::vector<std::int64_t>& ids, Array categories) {
    // A reload asks for every page seen so far at once: the cap stays far
    // above what a person pages through, as the forums' own lists do.
    int perPage = static_cast<int>(std::clamp<std::int64_t>(request.number("perpage", 10), 1, 10000));
    const std::int64_t start = pageStart(request.number("page", 1), perPage);
    Array forums;
    auto row = request.db.prepare("SELECT id, name, description, site_key FROM directory_forums WHERE id = ?1");
    // With 25 ids, a start of 20 and 10 per page, this reads indexes 20 to 24. A start past the
    // end gives an empty list, while the total still counts all matches.
    for (std::int64_t i = start; i < static_cast<std::int64_t>(ids.size()) && i < start + perPage; ++i) {
        // One prepared statement serves the whole page, so it has to be reset before the next id
        // can be bound.
        row.reset();
        row.bindAll(ids[static_cast<size_t>(i)]);
        if (row.step()) forums.push_back(forumRecord(request, row));
    }
    return Reply::ok(Dictionary{{"cats", std::move(categories)},
                                {"forums", std::move(forums)},
                                {"total_forums", static_cast<std::int64_t>(ids.size())}});
}

// The category is optional because the queries over the whole directory have no parameter to bind.
// It must be given exactly when the SQL contains ?1.
std::vector<std::int64_t> forumIDs(Request& request, const char* sql, std::optional<std::int64_t> category) {
    std::vector<std::int64_t> ids;
    auto rows = request.db.prepare(sql);
    if (category) rows.bindAll(*category);
    while (rows.step()) ids.push_back(rows.integer(0));
    return ids;
}

// "new" and "popular" list the whole directory and ignore the category id. Any other type shows
// one category: its subcategories and its own forums, page by page.
Reply getForums(Request& request) {
    std::string type = request.field("type");
    if (type == "new")
        return forumPage(request, forumIDs(request, "SELECT id FROM directory_forums ORDER BY listed DESC, id", {}), {});
    if (type == "popular")
        return forumPage(request, forumIDs(request, "SELECT id FROM directory_forums ORDER BY opens DESC, id", {}), {});

    std::int64_t category = request.number("id", 0);
    Array categories;
    auto rows = request.db.prepare("SELECT id, name, description FROM directory_categories WHERE parent_id = ?1 ORDER BY name");
    rows.bindAll(category);
    while (rows.step()) {
        categories.push_back(Dictionary{{"id", rows.integer(0)},
                                        {"name", rows.text(1)},
                                        {"desc", rows.text(2)},
                                        {"iconurl", request.origin + "/central/icon.php?category=" +
                                                        std::to_string(rows.integer(0))}});
    }
    std::string sort = request.field("sort");
    // The client's text only selects one of these fixed queries and never becomes part of the SQL.
    // Unknown sort names fall back to the most opened first. In the date and opens orders the id
    // settles ties, so equal forums do not change places between pages.
    const char* sql = sort == "date"   ? "SELECT id FROM directory_forums WHERE category_id = ?1 ORDER BY listed DESC, id"
                      : sort == "name" ? "SELECT id FROM directory_forums WHERE category_id = ?1 ORDER BY name COLLATE NOCASE"
                                       : "SELECT id FROM directory_forums WHERE category_id = ?1 ORDER BY opens DESC, id";
    return forumPage(request, forumIDs(request, sql, category), std::move(categories));
}

// A forum matches when every word occurs somewhere in its name or description, in any order. A
// search without words matches every forum, since all_of() is true for an empty list.
Reply searchForums(Request& request) {
    std::vector<std::string> terms;
    std::string text = request.field("search");
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    std::istringstream stream(text);
    for (std::string word; stream >> word;) terms.push_back(word);

    std::vector<std::int64_t> ids;
    auto rows = request.db.prepare("SELECT id, lower(name || ' ' || description) FROM directory_forums ORDER BY opens DESC, id");
    while (rows.step()) {
        std::string haystack = rows.text(1);
        // This is a plain substring test, so "art" also finds "cartoon". Both sides were
        // lowercased beforehand.
        if (std::all_of(terms.begin(), terms.end(), [&](const std::string& t) { return haystack.find(t) != std::string::npos; }))
            ids.push_back(rows.integer(0));
    }
    return forumPage(request, ids, {});
}

} // namespace

CentralService::CentralService(Database& db, Site rootSite) : db_(db), rootSite_(std::move(rootSite)) {}

// Exceptions derived from std::exception that a handler throws end here as a failure reply, so the
// client still gets an envelope.
HttpAnswer CentralService::handle(const Form& form, const std::string& origin) {
    Request request{db_, form, origin, std::time(nullptr)};
    std::string command = request.field("cmd");
    Reply reply;
    try {
        if (command == "push") reply = push(request);
        else if (command == "getpush") reply = getPush(request);
        else if (command == "p") reply = forumOpened(request);
        else if (command == "report_unparsable") reply = reportUnparsable(request);
        else if (command == "get_forums") reply = getForums(request);
        else if (command == "search_forums") reply = searchForums(request);
        else reply = Reply::failure("Unknown command.");
    } catch (const std::exception& e) {
        zlog("demo forum: central command %s failed: %s", command.c_str(), e.what());
        reply = Reply::failure("The service could not answer because of a database error.");
    }
    // The envelope carries either "data" or "message", never both, depending on "success".
    Dictionary envelope;
    envelope.set("success", reply.success);
    if (reply.success) envelope.set("data", std::move(reply.data));
    else envelope.set("message", reply.message);
    HttpAnswer answer;
    answer.body = jsonText(envelope);
    return answer;
}

std::optional<Bytes> CentralService::forumIcon(std::int64_t forumID) {
    // Only ids and a size go into the drawing call below, so this count is what turns an unlisted
    // id into nullopt.
    if (db_.scalar("SELECT COUNT(*) FROM directory_forums WHERE id = ?1", 0, forumID) == 0) return std::nullopt;
    return forumIconPNG(static_cast<std::uint32_t>(forumID), 64);
}

std::optional<Bytes> CentralService::categoryIcon(std::int64_t categoryID) {
    if (db_.scalar("SELECT COUNT(*) FROM directory_categories WHERE id = ?1", 0, categoryID) == 0) return std::nullopt;
    // The offset keeps the two kinds of icon apart: category 5 asks for number 1005, where forum 5
    // asks for 5.
    return forumIconPNG(static_cast<std::uint32_t>(1000 + categoryID), 64);
}

// The empty key stands for the root site, which comes from the constructor and not from the
// directory table. For other keys the path matches the one forumRecord() builds for a forum that
// has not moved.
std::optional<Site> CentralService::site(const std::string& key) {
    if (key.empty()) return rootSite_;
    auto row = db_.prepare("SELECT engine, version FROM directory_forums WHERE site_key = ?1");
    row.bindAll(key);
    if (!row.step()) return std::nullopt;
    return Site{key, "/sites/" + key, row.text(0), row.text(1)};
}

} // namespace zd::demo
