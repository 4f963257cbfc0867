// What the add-on's commands share: the request context, the reply they
// return and the table that maps command names to them.
//
// A command reads its form fields and the signed-in member from Context,
// works on the database (the caller holds its lock) and returns a Reply;
// AddonService wraps that in the envelope. Commands are grouped by the
// screens that send them, one detail/*Commands.cpp file a group, each with
// an add…Commands(table) declared below and called, in order, by
// AddonService's constructor: a later group may replace or wrap an entry
// of an earlier one. A new command joins its group's add…Commands; a new
// group needs its declaration here and its call there.
#pragma once

#include "platform/foundation/Value.h"
#include "tools/demo-forum/detail/Sqlite.h"

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd::demo {

using Form = std::map<std::string, std::string, std::less<>>;

// One forum site the server answers for: the root one, or one of the
// directory's forums under "/sites/<key>".
struct Site {
    std::string key;      // "" for the root site
    std::string basePath; // "" or "/sites/<key>"
    std::string engine;
    std::string version;
};

struct SiteConfig {
    bool membersOnly = false;
    bool privateMessagesOff = false;
    int ads = 0;
    // The login reply's "ana"; empty: the forum counts no page views.
    std::string analyticsAccount;
    // The login reply's "adpub"; empty: the forum names no ad publisher.
    std::string adPublisher;
};

struct Member {
    std::int64_t id = 0;
    std::string name;
    bool moderator = false;
};

struct Reply {
    bool success = true;
    Value data;
    std::string message;
    int code = 0; // 0: none

    static Reply ok(Value data) { return {true, std::move(data), {}, 0}; }
    static Reply failure(std::string message, int code = 0) { return {false, Value(), std::move(message), code}; }
};

// Codes of the envelope.
constexpr int CodeForumPassword = 54;
constexpr int CodeMessagesOff = 55;

// A file part of a multipart form, read apart from the fields.
struct UploadedFile {
    std::string fieldName, fileName, contentType, content;
};

struct Context {
    Database& db;
    const Site& site;
    const SiteConfig& config;
    const Form& form;
    std::string origin;  // "http://127.0.0.1:PORT"
    std::time_t now = 0;
    std::optional<Member> member;
    std::string sessionHash; // digest of the session cookie, "" without one
    // Cookies the reply sets ("name=value; Path=...").
    std::vector<std::string> setCookies;
    // The form's file parts; none for a form without files.
    const std::vector<UploadedFile>* files = nullptr;

    std::string siteURL() const { return origin + site.basePath; }
    bool has(std::string_view name) const { return form.find(name) != form.end(); }
    std::string field(std::string_view name) const;
    // The field's leading integer, or fallback when absent or not a number.
    std::int64_t number(std::string_view name, std::int64_t fallback = 0) const;
    bool engineIs(std::string_view prefix) const { return site.engine.starts_with(prefix); }
};

using Command = Reply (*)(Context&);

// Registered commands, by name.
void addForumCommands(std::map<std::string, Command, std::less<>>& table);
void addMessageCommands(std::map<std::string, Command, std::less<>>& table);
void addSearchCommands(std::map<std::string, Command, std::less<>>& table);
void addAccountCommands(std::map<std::string, Command, std::less<>>& table);
// Sending and deleting messages, starting and leaving conversations, and
// the seed of the long message lists (detail/MessageWriteCommands.cpp).
void addMessageWriteCommands(std::map<std::string, Command, std::less<>>& table);
void seedMessageLists(Database& db, std::time_t now);
// New members (title "New Member") may not start conversations.
bool mayStartConversations(Context& ctx);

// A typed password against a member's stored hash (of the password, or of
// its MD5 digest for members who registered through a vBulletin site).
bool passwordMatches(std::string_view password, std::string_view stored);
// A login that names the person's push account ("zd_username") links it to
// the member on this site; linkedPushNames lists a site's links.
void rememberPushName(Context& ctx);
std::vector<std::string> linkedPushNames(Database& db, const std::string& siteKey);
// A member who registered on a site that confirms e-mail addresses and has
// not confirmed yet.
bool awaitsConfirmation(Database& db, std::int64_t memberID);
// After addForumCommands: it adds the site keys to "get_thread".
void addThreadCommands(std::map<std::string, Command, std::less<>>& table);
// The house ad page for "ad.php?p=" ("tt" above the posts, "tb" below);
// empty for any other place.
std::string houseAdPage(std::string_view place, const std::string& origin);
void addForumListCommands(std::map<std::string, Command, std::less<>>& table);

// Per-forum settings of the forum list (detail/ForumListCommands.cpp): the
// prefixes a forum offers, whether it requires one, its icon's file name.
void seedForumListSettings(Database& db);
Value forumPrefixes(Context& ctx, std::int64_t forumID);
bool forumRequiresPrefix(Context& ctx, std::int64_t forumID);
std::optional<std::string> forumIcon(Context& ctx, std::int64_t forumID);
void addAttachmentCommands(std::map<std::string, Command, std::less<>>& table);
// After addThreadCommands: it adds the spam right to "get_thread" on one site.
void addModerationCommands(std::map<std::string, Command, std::less<>>& table);
// Deleting as the forum does, for moderators and members alike
// (detail/ModerationCommands.cpp): the post or the thread with every row
// that refers to it, however deep, so no reference is left dangling (the
// pictures of its posts too); a thread goes with its last post.
void deletePostWithDependents(Database& db, std::int64_t postID);
void deleteThreadWithDependents(Database& db, std::int64_t threadID);
// The reason of the member's ban on the site ("" when none was given), or
// nullopt when the member is not banned there now.
std::optional<std::string> activeBan(Database& db, const std::string& siteKey, std::int64_t userID, std::time_t now);
// After addForumCommands: the old add-on's site gets its own "get_poll" and
// "vote_poll" (detail/PollCommands.cpp).
void addPollCommands(std::map<std::string, Command, std::less<>>& table);
// The control path's refusal: the next deletion of an attachment fails.
void refuseNextAttachmentDeletion(Database& db);
// The next upload of an attachment keeps nothing and answers success
// without an attachment id.
void answerNextUploadWithoutID(Database& db);
struct AttachmentRecord {
    std::int64_t id = 0, forumID = 0, threadID = 0, postStartTime = 0;
    std::string member, fileName;
    size_t size = 0;
};
std::vector<AttachmentRecord> attachmentRecords(Database& db);
// Where the server serves an attachment: the origin, this path and the id.
inline constexpr const char* AttachmentPath = "/attachments/";
// The post just written takes the member's pictures uploaded under the
// request's "poststarttime" for its forum (and thread).
void attachUploadsToPost(Context& ctx, std::int64_t postID, std::int64_t forumID, std::int64_t threadID);
// The addresses of the pictures attached to a thread's post, oldest first.
std::vector<std::string> postAttachmentAddresses(Context& ctx, std::int64_t postID);
// Whether a post of the thread has a picture attached to it.
bool threadHasAttachments(Context& ctx, std::int64_t threadID);
// A picture a member sent, as it was sent.
struct StoredPicture {
    std::string contentType;
    std::vector<std::uint8_t> bytes;
};
std::optional<StoredPicture> attachmentPicture(Database& db, std::int64_t id);
// An album photo a member uploaded (detail/ProfileCommands.cpp); nullopt
// for a seeded one or an unknown id.
std::optional<StoredPicture> albumPhotoPicture(Database& db, std::int64_t photoID);
inline constexpr const char* AlbumPhotoPath = "/images/album/";
// Profiles, albums and who is online (detail/ProfileCommands.cpp); after
// addSearchCommands, as it lets "search" take a member's id.
void addProfileCommands(std::map<std::string, Command, std::less<>>& table);
void seedProfiles(Database& db);
// After addThreadCommands: replies, edits, deletions, reports, likes and
// subscriptions, and the per-post keys of "get_thread" and "get_post".
void addPostActionCommands(std::map<std::string, Command, std::less<>>& table);

// Subscriptions, favourite-forum data, news sections and the guide forum
// (detail/SubscriptionNewsCommands.cpp); the seed runs inside the seed's
// transaction, after the thread view's content.
void addSubscriptionNewsCommands(std::map<std::string, Command, std::less<>>& table);
void seedSubscriptionNews(Database& db);
// Whether the forum's thread rows carry "wd_guide_thread".
bool isGuideForum(Context& ctx, std::int64_t forumID);

// Whether the context may read the forum: nullopt when it may, otherwise
// the failure (code 54 for a password the session has not given; a
// correct "password" field unlocks the forum for the session).
std::optional<Reply> checkForumAccess(Context& ctx, std::int64_t forumID);
// The ids of the forums the context may not read (locked by a password).
std::vector<std::int64_t> lockedForums(Context& ctx);

} // namespace zd::demo
