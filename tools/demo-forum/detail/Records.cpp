/*
 * Turns database rows into the values the demo forum sends its clients: thread and post records,
 * dates, links in the form each forum engine uses, unread counts and page arithmetic. The two
 * record builders draw on the smaller helpers; threadRecord, for instance, uses lastReadPost for
 * its new_posts mark, which markRead moves forward. The functions keep no state between calls: the
 * context brings the database, the site, the time of the request and the member, if any. For a
 * guest the read marks and unread counts come out as 0 and no mark is stored.
 */
#include "tools/demo-forum/detail/Records.h"

#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/SiteUnread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace zd::demo {

namespace {

// A member seen this recently counts as online.
constexpr std::time_t OnlineWindow = 15 * 60;
constexpr size_t PreviewCharacters = 120;

std::string formatLocal(std::time_t when, const char* pattern) {
    std::tm local{};
    localtime_r(&when, &local);
    // Room for 63 characters and the terminator. strftime returns 0 when the text does not fit,
    // which here gives an empty string.
    char buffer[64];
    size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, length);
}

long dayNumber(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_year * 400L + local.tm_yday;
}

} // namespace

std::string dateText(std::time_t when, std::time_t now) {
    long days = dayNumber(now) - dayNumber(when);
    if (days == 0) return "Today, " + formatLocal(when, "%H:%M");
    if (days == 1) return "Yesterday, " + formatLocal(when, "%H:%M");
    return formatLocal(when, "%d %b %Y, %H:%M");
}

std::string dayText(std::time_t when) { return formatLocal(when, "%d %b %Y"); }

std::string urlEncode(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, and unsigned, so that a byte above 0x7F gives two indexes from 0 to 15 and
    // not a negative one. A space becomes %20, a two-byte UTF-8 letter two such groups.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0x0f];
        }
    }
    return out;
}

std::string avatarURL(const Context& ctx, std::int64_t userID) {
    return ctx.origin + "/images/avatar/" + std::to_string(userID) + ".png";
}

// The image's address is encoded whole, so a ? or & inside it stays part of the url parameter.
std::string thumbnailURL(const Context& ctx, const std::string& imageURL) {
    return ctx.siteURL() + "/zendrel/image.php?w=80&h=80&url=" + urlEncode(imageURL);
}

std::string threadLink(const Context& ctx, std::int64_t threadID) {
    std::string id = std::to_string(threadID);
    const std::string base = ctx.siteURL();
    if (ctx.engineIs("vb")) return base + "/showthread.php?t=" + id;
    if (ctx.engineIs("phpbb")) return base + "/viewtopic.php?t=" + id;
    if (ctx.engineIs("mybb")) return base + "/showthread.php?tid=" + id;
    if (ctx.engineIs("ipb")) return base + "/index.php?/topic/" + id + "-/";
    return base + "/threads/" + id + "/";
}

// Only the mybb and ipb links need threadID; the other forms name the post by its id alone.
std::string postLink(const Context& ctx, std::int64_t postID, std::int64_t threadID) {
    std::string id = std::to_string(postID);
    const std::string base = ctx.siteURL();
    if (ctx.engineIs("vb")) return base + "/showthread.php?p=" + id;
    if (ctx.engineIs("phpbb")) return base + "/viewtopic.php?p=" + id;
    if (ctx.engineIs("mybb"))
        return base + "/showthread.php?tid=" + std::to_string(threadID) + "&pid=" + id + "#pid" + id;
    if (ctx.engineIs("ipb"))
        return base + "/index.php?/topic/" + std::to_string(threadID) + "-/page__view__findpost__p__" + id;
    return base + "/posts/" + id + "/";
}

std::int64_t lastReadPost(Context& ctx, std::int64_t threadID) {
    if (!ctx.member) return 0;
    return ctx.db.scalar("SELECT last_post_id FROM thread_reads WHERE user_id = ?1 AND thread_id = ?2", 0,
                         ctx.member->id, threadID);
}

void markRead(Context& ctx, std::int64_t threadID, std::int64_t postID) {
    if (!ctx.member) return;
    // MAX keeps the mark from moving back: with 90 stored, a call for post 40 leaves 90.
    ctx.db.run("INSERT INTO thread_reads (user_id, thread_id, last_post_id) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (user_id, thread_id) DO UPDATE SET last_post_id = MAX(last_post_id, excluded.last_post_id)",
               ctx.member->id, threadID, postID);
}

// Gives an empty Value for an unknown thread, and also when the last post or its author is not
// found, as in a thread without posts, so callers have to be ready for it.
Value threadRecord(Context& ctx, std::int64_t threadID, const ListOptions& options) {
    auto thread = ctx.db.prepare("SELECT t.title, t.prefix, t.forum_id, f.name, COUNT(p.id), MIN(p.id), MAX(p.id) "
                                 "FROM threads t JOIN forums f ON f.id = t.forum_id "
                                 "LEFT JOIN posts p ON p.thread_id = t.id WHERE t.id = ?1 GROUP BY t.id");
    thread.bindAll(threadID);
    if (!thread.step()) return Value();
    std::int64_t lastPostID = thread.integer(6);

    auto last = ctx.db.prepare("SELECT p.user_id, u.name, p.created FROM posts p JOIN users u ON u.id = p.user_id "
                               "WHERE p.id = ?1");
    last.bindAll(lastPostID);
    if (!last.step()) return Value();

    Dictionary record;
    record.set("thread_id", threadID);
    record.set("thread_title", thread.text(0));
    if (auto prefix = thread.optionalText(1)) record.set("prefix", *prefix);
    if (options.withPreview) {
        // Type 1 previews the opening post, other types the latest one. Ids stand in for time
        // here: the lowest is taken as the first post, the highest as the last.
        std::int64_t previewPost = options.previewType == 1 ? thread.integer(5) : lastPostID;
        auto body = ctx.db.prepare("SELECT body FROM posts WHERE id = ?1");
        body.bindAll(previewPost);
        record.set("thread_preview", body.step() ? previewText(body.text(0), PreviewCharacters) : std::string());
    }
    record.set("post_username", last.text(1));
    record.set("post_lastposttime", dateText(last.integer(2), ctx.now));
    record.set("new_posts", ctx.member && lastReadPost(ctx, threadID) < lastPostID ? 1 : 0);
    record.set("avatarurl", avatarURL(ctx, last.integer(0)));
    // A picture in a post's text counts as one attached to it.
    record.set("attach", threadHasAttachments(ctx, threadID) ||
                             ctx.db.scalar("SELECT 1 FROM posts WHERE thread_id = ?1 AND body LIKE '%[img]%' LIMIT 1",
                                           0, threadID) == 1);
    record.set("poll", ctx.db.scalar("SELECT 1 FROM polls WHERE thread_id = ?1", 0, threadID) == 1);
    // The opening post is not counted, so a thread of 5 posts shows 4.
    record.set("total_posts", std::max<std::int64_t>(0, thread.integer(4) - 1));
    record.set("forum_id", thread.integer(2));
    if (options.withForumTitle) record.set("forum_title", thread.text(3));
    return record;
}

Value postRecord(Context& ctx, const PostSource& post, bool withSignature) {
    auto author = ctx.db.prepare("SELECT name, title, joined, signature, last_active, "
                                 "(SELECT COUNT(*) FROM posts WHERE user_id = users.id) FROM users WHERE id = ?1");
    author.bindAll(post.userID);
    author.step();

    std::string source = expandOrigin(post.body, ctx.origin);
    RenderedText rendered = renderBBCode(source);
    Array images, thumbnails;
    for (const std::string& image : rendered.images) {
        images.emplace_back(image);
        thumbnails.emplace_back(thumbnailURL(ctx, image));
    }
    // The same rule as mayChange in PostActionCommands.cpp, which decides when the edit arrives,
    // so the two should change together.
    bool canEdit = ctx.member && (ctx.member->id == post.userID || ctx.member->moderator);

    Dictionary record;
    record.set("post_id", post.id);
    record.set("title", post.title);
    record.set("text", rendered.markup);
    record.set("quotable", source);
    record.set("username", author.text(0));
    record.set("userid", post.userID);
    record.set("post_timestamp", dateText(post.created, ctx.now));
    record.set("avatarurl", avatarURL(ctx, post.userID));
    record.set("usertitle", author.text(1));
    record.set("numposts", author.integer(5));
    record.set("joindate", dayText(author.integer(2)));
    record.set("online", ctx.now - author.integer(4) < OnlineWindow ? 1 : 0);
    record.set("images", std::move(images));
    record.set("image_thumbs", std::move(thumbnails));
    std::string signature = author.text(3);
    if (withSignature && !signature.empty()) record.set("sig", renderBBCode(expandOrigin(signature, ctx.origin)).markup);
    record.set("canedit", canEdit);
    if (canEdit) record.set("edittext", source);
    return record;
}

int unreadMessages(Context& ctx) {
    if (!ctx.member) return 0;
    if (ctx.engineIs("xen") || ctx.engineIs("ipb")) {
        // A conversation counts once, however many new messages it holds. One without messages has
        // a NULL MAX(id), and a comparison with NULL is not true, so it is not counted.
        return static_cast<int>(ctx.db.scalar(
            "SELECT COUNT(*) FROM conversation_members m WHERE m.user_id = ?1 AND "
            "(SELECT MAX(id) FROM conversation_messages WHERE conversation_id = m.conversation_id) > m.last_read_message_id",
            0, ctx.member->id));
    }
    return static_cast<int>(ctx.db.scalar(
               "SELECT COUNT(*) FROM pm_recipients WHERE user_id = ?1 AND unread = 1 AND deleted = 0", 0,
               ctx.member->id)) +
           siteUnreadMessages(ctx);
}

int unreadSubscriptions(Context& ctx) {
    if (!ctx.member) return 0;
    // A subscribed thread the member has not opened has no read mark; COALESCE makes that 0, so it
    // counts as unread once it has posts. Without it the comparison would be NULL and the thread
    // left out.
    return static_cast<int>(ctx.db.scalar(
        "SELECT COUNT(*) FROM subscriptions s WHERE s.user_id = ?1 AND "
        "(SELECT MAX(id) FROM posts WHERE thread_id = s.thread_id) > "
        "COALESCE((SELECT last_post_id FROM thread_reads r WHERE r.user_id = s.user_id AND r.thread_id = s.thread_id), 0)",
        0, ctx.member->id));
}

int pageCount(std::int64_t total, int perPage) {
    // Rounds up: 41 items at 20 a page give (41 + 19) / 20 = 3. An empty list still has 1 page.
    // perPage must not be 0, as it divides.
    return static_cast<int>(std::max<std::int64_t>(1, (total + perPage - 1) / perPage));
}

int clampPage(std::int64_t page, std::int64_t total, int perPage) {
    // Page 9 of 45 items at 20 a page becomes 3, and 0 or less becomes 1.
    return static_cast<int>(std::clamp<std::int64_t>(page, 1, pageCount(total, perPage)));
}

std::int64_t pageStart(std::int64_t page, int perPage) {
    perPage = std::max(perPage, 1);
    // The upper bound keeps the product below from overflowing, however large a page is asked for.
    // Page 3 at 20 a page starts at 40; a page of 0 or less starts at 0.
    page = std::clamp<std::int64_t>(page, 1, std::numeric_limits<std::int64_t>::max() / perPage);
    return (page - 1) * perPage;
}

int perPageField(const Context& ctx, int fallback) {
    // The lower bound of 1 is what pageCount needs for its division.
    return static_cast<int>(std::clamp<std::int64_t>(ctx.number("perpage", fallback), 1, 10000));
}

} // namespace zd::demo
