// Registration and the push account's link to a member.
//
// "register" without a user name tells what the site's form needs (a
// birthday or not, its rules as HTML); with one it creates the member. The
// site's own registration page asks the same and creates members alike.
// vBulletin sites receive "password_md5" instead of the password; the
// member's stored hash is then of that digest, marked "md5$", and later
// logins are checked by the digest of the typed password. On sites that
// confirm e-mail addresses a new member's login is answered, but not
// authenticated, until the address is confirmed. A login may name
// the person's push account ("zd_username"); "remove_zd_user" makes the
// site forget it.
#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/Secrets.h"
#include "tools/demo-forum/detail/SitePages.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

namespace zd::demo {

namespace {

constexpr std::string_view DigestMark = "md5$";

struct RegistrationRules {
    bool birthday = false;
    bool emailVerify = false;
};

// vBulletin sites ask for a birthday. The forum's own site and XenForo
// sites have new members confirm their e-mail address before they may
// log in; the directory's other sites let them in at once.
RegistrationRules rulesFor(const Context& ctx) {
    return {ctx.engineIs("vb"), ctx.site.key.empty() || ctx.engineIs("xen")};
}

std::string siteName(Context& ctx) {
    if (ctx.site.key.empty()) {
        auto row = ctx.db.prepare("SELECT value FROM settings WHERE key = 'name'");
        if (row.step()) return row.text(0);
        return "this forum";
    }
    auto row = ctx.db.prepare("SELECT name FROM directory_forums WHERE site_key = ?1");
    row.bindAll(ctx.site.key);
    return row.step() ? row.text(0) : "this forum";
}

// The rules as the site's pages show them; name is HTML.
std::string rulesBody(const std::string& name) {
    return "<h2>Rules of " + name + "</h2><ol>"
           "<li>Be kind: criticise the work, never the person.</li>"
           "<li>Keep threads on their topic; start a new one for a new question.</li>"
           "<li>No advertising outside the Marketplace.</li>"
           "<li>Post only pictures you took or may share.</li>"
           "</ol><p>Moderators may edit or remove posts that break these rules.</p>";
}

std::string rulesHTML(const std::string& name) {
    return "<html><head><meta name=\"viewport\" content=\"width=device-width\"></head><body>" + rulesBody(name) +
           "</body></html>";
}

std::string trimmed(std::string text) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

// The day as a date field writes it, on this machine's calendar.
std::string isoDate(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// A birthday as the site's page writes it (year first, "1961-04-02") or as
// the app does (month first, "04/02/1961"), given back year first so that
// days compare as text. Nothing for any other text or for a day no
// calendar has.
std::optional<std::string> birthdayDay(const std::string& text) {
    auto digits = [&](size_t at, size_t count) {
        int value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() != 10) return std::nullopt;
    int year = -1, month = -1, day = -1;
    if (text[4] == '-' && text[7] == '-') year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    else if (text[2] == '/' && text[5] == '/') month = digits(0, 2), day = digits(3, 2), year = digits(6, 4);
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                           std::chrono::day{unsigned(day)}};
    if (!date.ok()) return std::nullopt;
    char written[40];
    std::snprintf(written, sizeof written, "%04d-%02d-%02d", year, month, day);
    return written;
}

void ensureAwaiting(Database& db) {
    db.run("CREATE TABLE IF NOT EXISTS awaiting_members (user_id INTEGER PRIMARY KEY REFERENCES users (id))");
}

bool isDigest(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isdigit(c) || (c >= 'A' && c <= 'F');
           });
}

// Creates the member the form names, with the password stored as given
// (a hash, marked for a digest); refuses a form that misses what the site
// asks for, or a name already taken.
Reply createMember(Context& ctx, const std::string& stored) {
    RegistrationRules rules = rulesFor(ctx);
    std::string name = trimmed(ctx.field("username")), email = trimmed(ctx.field("email"));
    if (name.empty() || name.size() > 64) return Reply::failure("Please enter a user name of 1 to 64 characters.");
    if (email.find('@') == std::string::npos) return Reply::failure("Please enter a valid e-mail address.");
    const std::string birthday = trimmed(ctx.field("birthday"));
    if (rules.birthday && birthday.empty()) return Reply::failure("Please enter your birthday.");
    if (!birthday.empty()) {
        const std::optional<std::string> day = birthdayDay(birthday);
        if (!day) return Reply::failure("Please enter your birthday as a date.");
        if (*day > isoDate(ctx.now)) return Reply::failure("Please enter a birthday that is not in the future.");
    }
    if (ctx.db.scalar("SELECT COUNT(*) FROM users WHERE name = ?1", 0, name) > 0)
        return Reply::failure("That user name is already in use. Please choose another one.");
    ctx.db.run("INSERT INTO users (name, password_hash, title, joined, last_active) VALUES (?1, ?2, ?3, ?4, ?4)", name,
               stored, "New Member", static_cast<std::int64_t>(ctx.now));
    if (rules.emailVerify) {
        ensureAwaiting(ctx.db);
        ctx.db.run("INSERT INTO awaiting_members (user_id) VALUES (?1)", ctx.db.lastInsertID());
    }
    return Reply::ok(Dictionary{{"emailverify", rules.emailVerify}});
}

Reply registerMember(Context& ctx) {
    if (!ctx.has("username"))
        return Reply::ok(Dictionary{{"birthday", rulesFor(ctx).birthday}, {"rules", rulesHTML(siteName(ctx))}});
    std::string stored;
    if (ctx.engineIs("vb")) {
        std::string digest = ctx.field("password_md5");
        if (!isDigest(digest)) return Reply::failure("The password could not be read.");
        stored = std::string(DigestMark) + hashPassword(digest);
    } else {
        std::string password = ctx.field("password");
        if (password.empty()) return Reply::failure("Please enter a password.");
        stored = hashPassword(password);
    }
    return createMember(ctx, stored);
}

std::string field(const std::string& label, const std::string& name, const std::string& type, const std::string& value,
                  const std::string& limits = "") {
    return "<p><label>" + label + "<br><input name=\"" + name + "\" type=\"" + type + "\" value=\"" + escapedHTML(value) +
           "\" " + (limits.empty() ? "" : limits + " ") + "required></label></p>";
}

void ensurePushNames(Database& db) {
    db.run("CREATE TABLE IF NOT EXISTS push_names (site TEXT NOT NULL, user_id INTEGER NOT NULL REFERENCES users (id), "
           "zd_username TEXT NOT NULL, PRIMARY KEY (site, user_id))");
}

Reply removePushName(Context& ctx) {
    ensurePushNames(ctx.db);
    ctx.db.run("DELETE FROM push_names WHERE site = ?1 AND zd_username = ?2", ctx.site.key, ctx.field("zd_username"));
    return Reply::ok(Dictionary());
}

} // namespace

bool passwordMatches(std::string_view password, std::string_view stored) {
    if (stored.starts_with(DigestMark))
        return verifyPassword(md5UpperHex(password), stored.substr(DigestMark.size()));
    return verifyPassword(password, stored);
}

bool awaitsConfirmation(Database& db, std::int64_t memberID) {
    ensureAwaiting(db);
    return db.scalar("SELECT COUNT(*) FROM awaiting_members WHERE user_id = ?1", 0, memberID) > 0;
}

std::vector<std::string> linkedPushNames(Database& db, const std::string& siteKey) {
    ensurePushNames(db);
    std::vector<std::string> names;
    auto rows = db.prepare("SELECT zd_username FROM push_names WHERE site = ?1 ORDER BY user_id");
    rows.bindAll(siteKey);
    while (rows.step()) names.push_back(rows.text(0));
    return names;
}

void rememberPushName(Context& ctx) {
    if (!ctx.member || ctx.field("zd_username").empty()) return;
    ensurePushNames(ctx.db);
    ctx.db.run("INSERT INTO push_names (site, user_id, zd_username) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (site, user_id) DO UPDATE SET zd_username = excluded.zd_username",
               ctx.site.key, ctx.member->id, ctx.field("zd_username"));
}

SitePage registrationPage(Context& ctx) {
    const std::string name = siteName(ctx);
    const std::string title = "Register at " + name;
    std::string notice;
    if (ctx.has("username")) {
        std::string password = ctx.field("password");
        Reply made = password.empty() ? Reply::failure("Please enter a password.")
                                      : createMember(ctx, ctx.engineIs("vb") ? std::string(DigestMark) +
                                                                                   hashPassword(md5UpperHex(password))
                                                                             : hashPassword(password));
        if (made.success) {
            std::string done = made.data["emailverify"].boolValue()
                                   ? "Thank you for registering with the forum. An e-mail with instructions on how to "
                                     "activate your account is on its way."
                                   : "Thank you for registering with the forum - you can now log into your account.";
            return {200, webPage(title, "<h1>" + escapedHTML(title) + "</h1><p>" + done + "</p>")};
        }
        notice = "<p class=\"refused\">" + escapedHTML(made.message) + "</p>";
    }
    const std::string rules = rulesBody(escapedHTML(name));
    std::string form = "<form method=\"post\">" + field("User Name", "username", "text", ctx.field("username")) +
                       field("Password", "password", "password", "") +
                       field("Email Address", "email", "email", ctx.field("email"));
    if (rulesFor(ctx).birthday)
        form += field("Birthday", "birthday", "date", ctx.field("birthday"),
                      "min=\"1900-01-01\" max=\"" + isoDate(ctx.now) + "\"");
    form += "<p><label><input name=\"agree\" type=\"checkbox\" required> I agree to the forum's rules</label></p>"
            "<p><button type=\"submit\">Register</button></p></form>";
    return {200, webPage(title, "<h1>" + escapedHTML(title) + "</h1>" + notice + rules + form)};
}

void addAccountCommands(std::map<std::string, Command, std::less<>>& table) {
    table["register"] = &registerMember;
    table["remove_zd_user"] = &removePushName;
}

} // namespace zd::demo
