// Search and the "Current" lists: results are kept as a numbered search so
// that later pages ("search_searchid") come from the same list.

#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/Records.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace zd::demo {

namespace {

constexpr std::time_t Day = 24 * 3600;

// The fields stand in the column order of the query in readablePosts, which fills them by
// position, so the two have to change together.
struct PostHit {
    std::int64_t postID, threadID, forumID, userID, created;
    std::string threadTitle, body, userName;
};

// Folds byte by byte. The lambda takes unsigned char because std::tolower is undefined for the
// negative values that high bytes have where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream stream{lower(text)};
    for (std::string word; stream >> word;) out.push_back(word);
    return out;
}

// Every post the context may read, newest first.
std::vector<PostHit> readablePosts(Context& ctx) {
    auto locked = lockedForums(ctx);
    std::vector<PostHit> hits;
    // The id settles posts created in the same second, so the order is fixed; threadsOf and the
    // stable sort in sortHits build on it.
    auto rows = ctx.db.prepare("SELECT p.id, p.thread_id, t.forum_id, p.user_id, p.created, t.title, p.body, u.name "
                               "FROM posts p JOIN threads t ON t.id = p.thread_id JOIN users u ON u.id = p.user_id "
                               "ORDER BY p.created DESC, p.id DESC");
    while (rows.step()) {
        if (std::find(locked.begin(), locked.end(), rows.integer(2)) != locked.end()) continue;
        hits.push_back({rows.integer(0), rows.integer(1), rows.integer(2), rows.integer(3), rows.integer(4), rows.text(5),
                        rows.text(6), rows.text(7)});
    }
    return hits;
}

// The root is in the set itself, and each round adds the forums whose parent is already there, so
// a search in a forum covers its subforums at all depths. UNION ALL keeps repeats, so the walk
// ends only while the parent links form no loop.
std::set<std::int64_t> forumTree(Context& ctx, std::int64_t root) {
    std::set<std::int64_t> tree;
    auto rows = ctx.db.prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                               "SELECT f.id FROM forums f JOIN tree ON f.parent_id = tree.id) SELECT id FROM tree");
    rows.bindAll(root);
    while (rows.step()) tree.insert(rows.integer(0));
    return tree;
}

// Threads in the order their newest matching post appears.
std::vector<std::int64_t> threadsOf(const std::vector<PostHit>& hits) {
    // insert reports whether a thread is new, so only its first hit counts: hits in threads 5, 3,
    // 5, 8 give 5, 3, 8.
    std::vector<std::int64_t> threads;
    std::set<std::int64_t> seen;
    for (const PostHit& hit : hits)
        if (seen.insert(hit.threadID).second) threads.push_back(hit.threadID);
    return threads;
}

// item is a post id with showPosts and a thread id without it. A post result starts from the
// thread's row and then overwrites preview, author, time and avatar with the post's own, so
// threadRecord has to run first. A post that is gone gives a null Value, which page leaves out.
Value resultRecord(Context& ctx, std::int64_t item, bool showPosts) {
    ListOptions options{true, 2, true};
    if (!showPosts) return threadRecord(ctx, item, options);
    auto post = ctx.db.prepare("SELECT p.thread_id, p.body, u.name, p.created, p.user_id FROM posts p "
                               "JOIN users u ON u.id = p.user_id WHERE p.id = ?1");
    post.bindAll(item);
    if (!post.step()) return Value();
    Value record = threadRecord(ctx, post.integer(0), options);
    record.set("thread_preview", previewText(post.text(1), 160));
    record.set("post_username", post.text(2));
    record.set("post_lastposttime", dateText(post.integer(3), ctx.now));
    record.set("avatarurl", avatarURL(ctx, post.integer(4)));
    record.set("post_id", item);
    record.set("jump_to_post", 1);
    return record;
}

// Serves a fresh search and its later pages alike. Only ids are stored, so the records are read
// anew for each page. total counts the ids, even those that yield no record, so a page may hold
// fewer rows than perPage.
Reply page(Context& ctx, std::int64_t searchID) {
    auto search = ctx.db.prepare("SELECT show_posts, items FROM searches WHERE id = ?1");
    search.bindAll(searchID);
    if (!search.step()) return Reply::failure("This search has expired. Please search again.");
    bool showPosts = search.integer(0) != 0;
    std::vector<std::int64_t> items;
    std::istringstream list{search.text(1)};
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) items.push_back(std::atoll(item.c_str()));

    int perPage = perPageField(ctx, 10);
    auto total = static_cast<std::int64_t>(items.size());
    const std::int64_t start = pageStart(ctx.number("page", 1), perPage);
    Array records;
    for (std::int64_t i = start; i < total && i < start + perPage; ++i) {
        Value record = resultRecord(ctx, items[static_cast<size_t>(i)], showPosts);
        if (!record.isNull()) records.push_back(std::move(record));
    }
    // A search without results gets one row with a null "error"; a page past the end of a list
    // that has ids gets an empty array.
    if (total == 0) records.push_back(Dictionary{{"error", nullptr}});
    return Reply::ok(Dictionary{{"threads", std::move(records)}, {"total_threads", total}, {"searchid", searchID}});
}

// Saves the ids under a new number and answers at once with the page this request asks for. Each
// call also removes searches older than a day, after which page reports their numbers as expired.
Reply store(Context& ctx, const std::vector<std::int64_t>& items, bool showPosts) {
    std::string list;
    for (std::int64_t item : items) list += std::to_string(item) + ",";
    ctx.db.run("DELETE FROM searches WHERE created < ?1", static_cast<std::int64_t>(ctx.now - Day));
    ctx.db.run("INSERT INTO searches (created, show_posts, items) VALUES (?1, ?2, ?3)", static_cast<std::int64_t>(ctx.now),
               showPosts, list);
    return page(ctx, ctx.db.lastInsertID());
}

Reply recentThreads(Context& ctx, std::int64_t days) {
    // Clamping comes before the multiplication by Day, so a huge number cannot overflow it, and
    // zero or less counts as one day.
    days = std::clamp<std::int64_t>(days, 1, 3650);
    std::vector<PostHit> hits = readablePosts(ctx);
    std::erase_if(hits, [&](const PostHit& hit) { return hit.created < ctx.now - days * Day; });
    return store(ctx, threadsOf(hits), false);
}

// The session's start stands for the member's last visit; a guest's is a day ago.
std::time_t lastVisit(Context& ctx) {
    std::int64_t started = ctx.sessionHash.empty()
                               ? 0
                               : ctx.db.scalar("SELECT created FROM sessions WHERE token_hash = ?1", 0, ctx.sessionHash);
    // A start of 0 means that no session row was found; a member then gets the last day, as a
    // guest does.
    return ctx.member && started > 0 ? static_cast<std::time_t>(started) : ctx.now - Day;
}

bool startsThread(Context& ctx, const PostHit& hit) {
    return ctx.db.scalar("SELECT MIN(id) FROM posts WHERE thread_id = ?1", 0, hit.threadID) == hit.postID;
}

// Orders the hits, newest first, by the field named (most in the first
// place); the sort fields the demo does not keep leave the order by date.
void sortHits(Context& ctx, std::vector<PostHit>& hits, const std::string& field) {
    // Sorts by descending key, text or number; being stable, it leaves hits with equal keys newest
    // first.
    auto byText = [&](auto key) {
        std::stable_sort(hits.begin(), hits.end(), [&](const PostHit& a, const PostHit& b) { return key(a) > key(b); });
    };
    if (field == "title" || field == "topictitle" || field == "postsubject") {
        byText([](const PostHit& hit) { return lower(hit.threadTitle); });
    } else if (field == "postusername" || field == "author") {
        byText([](const PostHit& hit) { return lower(hit.userName); });
    } else if (field == "forum") {
        byText([](const PostHit& hit) { return hit.forumID; });
    } else if (field == "replycount" || field == "threadstart") {
        // Asks the database once per thread instead of at each comparison. The count includes the
        // opening post, which adds one to each thread and so does not change their order.
        std::map<std::int64_t, std::int64_t> keys;
        const char* sql = field == "replycount" ? "SELECT COUNT(*) FROM posts WHERE thread_id = ?1"
                                                : "SELECT MIN(created) FROM posts WHERE thread_id = ?1";
        for (const PostHit& hit : hits)
            if (!keys.contains(hit.threadID)) keys[hit.threadID] = ctx.db.scalar(sql, 0, hit.threadID);
        byText([&](const PostHit& hit) { return keys[hit.threadID]; });
    }
}

Reply search(Context& ctx) {
    if (ctx.field("search_id") == "current") return recentThreads(ctx, ctx.number("days", 1));

    auto terms = words(ctx.field("query"));
    std::string user = lower(ctx.field("searchuser"));
    if (terms.empty() && user.empty()) return Reply::failure("Please enter some words to search for, or a user name.");
    bool titleOnly = ctx.field("titleonly") == "1";
    bool exactName = ctx.field("exactname") == "1";
    bool showPosts = ctx.field("showposts") == "1";
    bool starterOnly = ctx.field("starteronly") == "1" && !user.empty();
    bool older = ctx.field("beforeafter") == "before";
    // More days than the clock has counted reach back to the start anyway.
    std::int64_t days = std::min<std::int64_t>(ctx.number("searchdate", 0), ctx.now / Day + 1);
    std::optional<std::time_t> since;
    if (days > 0) since = ctx.now - days * Day;
    if (ctx.field("searchdate") == "lastvisit") since = lastVisit(ctx);
    std::optional<std::set<std::int64_t>> forums;
    if (ctx.number("forumid", 0) > 0) forums = forumTree(ctx, ctx.number("forumid"));

    std::vector<PostHit> hits = readablePosts(ctx);
    // A hit is dropped at the first test it fails. Forum and date come first because they need no
    // database call, while startsThread runs a query for each hit that gets that far. A post made
    // exactly at the limit counts as newer, so "before" drops it.
    std::erase_if(hits, [&](const PostHit& hit) {
        if (forums && !forums->contains(hit.forumID)) return true;
        if (since && (older ? hit.created >= *since : hit.created < *since)) return true;
        if (starterOnly && !startsThread(ctx, hit)) return true;
        if (!user.empty()) {
            std::string name = lower(hit.userName);
            if (exactName ? name != user : name.find(user) == std::string::npos) return true;
        }
        std::string title = lower(hit.threadTitle), body = titleOnly ? std::string() : lower(hit.body);
        // Each term must occur in the title or the body, also inside a longer word: "cat dog"
        // finds a post with "dogma" in a thread titled "Cats". A search by user name alone has no
        // terms, and all_of is then true.
        return !std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
            return title.find(term) != std::string::npos || body.find(term) != std::string::npos;
        });
    });
    sortHits(ctx, hits, ctx.field("sortby"));
    // This turns ties round as well, so hits with equal keys now run oldest first.
    if (ctx.field("sortorder") == "ascending") std::reverse(hits.begin(), hits.end());

    std::vector<std::int64_t> items;
    if (showPosts) {
        for (const PostHit& hit : hits) items.push_back(hit.postID);
    } else {
        items = threadsOf(hits);
    }
    return store(ctx, items, showPosts);
}

Reply searchNew(Context& ctx) {
    if (ctx.field("do") == "getdaily") return recentThreads(ctx, ctx.number("days", 1));
    // Read marks belong to members, so a guest gets the threads of the last day instead.
    if (!ctx.member) return recentThreads(ctx, 1);
    std::vector<PostHit> hits = readablePosts(ctx);
    std::map<std::int64_t, std::int64_t> lastRead;
    // Posts count as new by id, not by date: with a mark of 40, posts 38 and 40 go and 41 stays.
    // The map saves asking for the same thread's mark again at each of its posts.
    std::erase_if(hits, [&](const PostHit& hit) {
        auto known = lastRead.find(hit.threadID);
        if (known == lastRead.end()) known = lastRead.emplace(hit.threadID, lastReadPost(ctx, hit.threadID)).first;
        return hit.postID <= known->second;
    });
    return store(ctx, threadsOf(hits), false);
}

Reply searchByID(Context& ctx) { return page(ctx, ctx.number("searchid", 0)); }

// A member's threads or posts, by member id (the signed-in member without one).
Reply searchFindUser(Context& ctx) {
    std::int64_t userID = ctx.has("userid") ? ctx.number("userid") : (ctx.member ? ctx.member->id : 0);
    auto user = ctx.db.prepare("SELECT name FROM users WHERE id = ?1");
    user.bindAll(userID);
    if (!user.step()) return Reply::failure("Invalid user specified.");
    // The changes go into a copy, so the request's own form stays as sent. Fields left alone, such
    // as showposts and sortby, still steer the search.
    Form form = ctx.form;
    form.insert_or_assign("searchuser", user.text(0));
    form.insert_or_assign("exactname", std::string("1"));
    form.erase("query");
    Context byName{ctx.db, ctx.site, ctx.config, form, ctx.origin, ctx.now, ctx.member, ctx.sessionHash, {}};
    Reply reply = search(byName);
    // The search ran on a Context with a cookie list of its own, so cookies set there must be
    // moved over to reach the caller's reply.
    for (std::string& cookie : byName.setCookies) ctx.setCookies.push_back(std::move(cookie));
    return reply;
}

} // namespace

void addSearchCommands(std::map<std::string, Command, std::less<>>& table) {
    table["search"] = &search;
    table["search_getnew"] = &searchNew;
    table["search_searchid"] = &searchByID;
    table["search_finduser"] = &searchFindUser;
}

} // namespace zd::demo
