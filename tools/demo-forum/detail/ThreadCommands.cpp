// The thread view's road beyond plain threads: news articles with their
// comments ("get_cms_article"), thread votes on the voting site
// ("digg_topic" and the vote keys of "get_thread"), and on the site with the
// newest add-on the per-post keys older add-ons lack: deletions, likes and
// the picture list "zd_images". Also the seed these need, and a long thread
// of varied posts for paging through.

#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/Records.h"
#include "tools/demo-forum/detail/Seed.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zd::demo {

namespace {

// The UNIQUE thread_id means a thread can back at most one article. The defaults let a plain
// article be inserted with only its id and thread. The pair keys of post_likes and thread_votes
// hold each member to one like per post and one vote per thread, and diggTopic relies on that key
// to ignore a repeated vote.
constexpr const char* ThreadSchema = R"SQL(
CREATE TABLE articles (
    id INTEGER PRIMARY KEY,
    thread_id INTEGER NOT NULL UNIQUE REFERENCES threads (id),
    template TEXT NOT NULL DEFAULT 'text',
    video TEXT);
CREATE TABLE post_deletions (
    post_id INTEGER PRIMARY KEY REFERENCES posts (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    reason TEXT);
CREATE TABLE post_likes (
    post_id INTEGER NOT NULL REFERENCES posts (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    PRIMARY KEY (post_id, user_id));
CREATE TABLE thread_votes (
    thread_id INTEGER NOT NULL REFERENCES threads (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    PRIMARY KEY (thread_id, user_id));
)SQL";

// The match is exact, so "YES" and "yes" are true but "Yes", "TRUE" and "on" are false.
bool flag(const Context& ctx, std::string_view name) {
    std::string value = ctx.field(name);
    return value == "1" || value == "YES" || value == "yes" || value == "true";
}

// Returns 0 for an unknown thread. diggTopic takes 0 as not found, so no forum may have the id 0.
std::int64_t threadForum(Context& ctx, std::int64_t threadID) {
    return ctx.db.scalar("SELECT forum_id FROM threads WHERE id = ?1", 0, threadID);
}

std::int64_t voteCount(Context& ctx, std::int64_t threadID) {
    return ctx.db.scalar("SELECT COUNT(*) FROM thread_votes WHERE thread_id = ?1", 0, threadID);
}

// ---- Articles

Reply getCmsArticle(Context& ctx) {
    auto article = ctx.db.prepare("SELECT a.thread_id, a.template, a.video, t.title, t.forum_id FROM articles a "
                                  "JOIN threads t ON t.id = a.thread_id WHERE a.id = ?1");
    article.bindAll(ctx.number("articleid"));
    if (!article.step()) return Reply::failure("Invalid article specified.");
    std::int64_t threadID = article.integer(0);
    std::string kind = article.text(1);
    std::optional<std::string> video = article.optionalText(2);
    std::string title = article.text(3);
    std::int64_t forumID = article.integer(4);
    // The forum is known only after the lookup, so access is checked here, before any post is
    // read. The refusal is passed on unchanged.
    if (auto refusal = checkForumAccess(ctx, forumID)) return *refusal;

    // The thread's first post is the article; the others are its comments.
    int perPage = perPageField(ctx, 15);
    // One is taken off for the article's own post: 16 posts are 15 comments. The max keeps a
    // thread without posts at 0 instead of -1.
    std::int64_t comments = std::max<std::int64_t>(
        0, ctx.db.scalar("SELECT COUNT(*) FROM posts WHERE thread_id = ?1", 0, threadID) - 1);
    std::int64_t requested = ctx.number("page", 1);
    // Pages are counted in comments, so clampPage gets the comment count and not the number of
    // posts. Requests below 1 are settled before it is called.
    int page = requested < 1 ? 1 : clampPage(requested, comments, perPage);
    bool signatures = flag(ctx, "signature");

    Array posts;
    // Appends a run of the thread's posts to the reply, in id order. It is called once for the
    // article and once for the page of comments, so both get records of the same form.
    auto addPosts = [&](std::int64_t limit, std::int64_t offset) {
        auto rows = ctx.db.prepare("SELECT id, user_id, created, title, body FROM posts WHERE thread_id = ?1 "
                                   "ORDER BY id LIMIT ?2 OFFSET ?3");
        rows.bindAll(threadID, limit, offset);
        while (rows.step()) {
            Value post = postRecord(ctx, {rows.integer(0), rows.integer(1), rows.integer(2), rows.text(3), rows.text(4)},
                                    signatures);
            post.set("forum_id", forumID);
            posts.push_back(std::move(post));
        }
    };
    // The article is sent with the first page only and does not count towards perPage. With 15 per
    // page, page 1 holds up to 16 posts and later pages up to 15.
    if (page == 1) {
        addPosts(1, 0);
        // posts.back() is the article at this point. These two keys must be set before the
        // comments are appended, or they would land on a comment.
        if (kind == "video" && video) posts.back().set("video", expandOrigin(*video, ctx.origin));
        auto forum = ctx.db.prepare("SELECT name FROM forums WHERE id = ?1");
        if (forum.bindAll(forumID).step()) posts.back().set("forum_title", forum.text(0));
    }
    // The added 1 steps over the article's own post; without it the article would come back as the
    // first comment.
    addPosts(perPage, 1 + pageStart(page, perPage));

    Dictionary data;
    data.set("posts", std::move(posts));
    // Despite its name the key carries the number of comments, without the article, to agree with
    // the paging above.
    data.set("total_posts", comments);
    // This is the page actually served, which can differ from the one asked for.
    data.set("page", page);
    data.set("title", title);
    data.set("threadid", threadID);
    data.set("canpost", ctx.member.has_value());
    data.set("canattach", false);
    return Reply::ok(std::move(data));
}

// ---- Thread votes (the voting site only)

bool isVotingSite(const Context& ctx) { return ctx.site.key == demo_seed::VotingSiteKey; }
bool isNewestAddonSite(const Context& ctx) { return ctx.site.key == demo_seed::NewestAddonSiteKey; }

// The checks run from the site to the member, the thread and the forum's access, and nothing is
// written until all have passed. The member check must stay ahead of the insert, which reads
// ctx.member->id.
Reply diggTopic(Context& ctx) {
    if (!isVotingSite(ctx)) return Reply::failure("Voting is not enabled on this forum.");
    if (!ctx.member) return Reply::failure("You must be logged in to vote for a thread.");
    std::int64_t threadID = ctx.number("threadid");
    std::int64_t forumID = threadForum(ctx, threadID);
    if (!forumID) return Reply::failure("Invalid thread specified. If you followed a valid link, please notify the administrator.");
    if (auto refusal = checkForumAccess(ctx, forumID)) return *refusal;
    // A second vote by the same member counts once.
    ctx.db.run("INSERT OR IGNORE INTO thread_votes (thread_id, user_id) VALUES (?1, ?2)", threadID, ctx.member->id);
    // The votes are counted after the insert, so the number includes this vote. A repeated vote
    // returns the same number as before.
    return Reply::ok(Dictionary{{"diggs", voteCount(ctx, threadID)}});
}

// ---- What the newer add-ons add to each post

std::string likesText(Context& ctx, std::int64_t postID) {
    // Sorting by name keeps the text the same from one request to the next. The liker who is named
    // is the first by name, not the first who liked the post.
    auto likers = ctx.db.prepare("SELECT u.name FROM post_likes l JOIN users u ON u.id = l.user_id WHERE l.post_id = ?1 "
                                 "ORDER BY u.name");
    likers.bindAll(postID);
    std::vector<std::string> names;
    while (likers.step()) names.push_back(likers.text(0));
    if (names.empty()) return {};
    // One liker is named alone and two are both named. From three on only the first is named and
    // the rest become a linked count, so three likers read as the first name "and 2 others".
    std::string text = "Liked by <b>" + names.front() + "</b>";
    if (names.size() == 2) text += " and <b>" + names[1] + "</b>";
    if (names.size() > 2)
        text += " and <a href=\"zd://likes/" + std::to_string(postID) + "\">" + std::to_string(names.size() - 1) +
                " others</a>";
    return text;
}

// Works on a finished post record and reads post_id, userid, images and image_thumbs from it, so
// it must run after the plain handler has built the post.
void addNewestAddonKeys(Context& ctx, Value& post) {
    std::int64_t postID = post["post_id"].integerValue();
    auto deletion = ctx.db.prepare("SELECT u.name, d.reason FROM post_deletions d JOIN users u ON u.id = d.user_id "
                                   "WHERE d.post_id = ?1");
    deletion.bindAll(postID);
    // The primary key on post_id allows one deletion per post, so a single step is enough. A post
    // that is not deleted gets none of these keys, and del_reason is also left out when the reason
    // is NULL.
    if (deletion.step()) {
        post.set("deleted", true);
        post.set("del_username", deletion.text(0));
        if (auto reason = deletion.optionalText(1)) post.set("del_reason", *reason);
    }
    // For a guest this is false, so canlike tests for a member separately. A member cannot like
    // their own post.
    bool own = ctx.member && ctx.member->id == post["userid"].integerValue();
    post.set("canlike", ctx.member.has_value() && !own);
    // "likes" tells whether this member likes the post; it is not a count. The member test comes
    // first because the query needs the member's id, and a guest gets false.
    post.set("likes", ctx.member && ctx.db.scalar("SELECT 1 FROM post_likes WHERE post_id = ?1 AND user_id = ?2", 0,
                                                  postID, ctx.member->id) == 1);
    if (std::string text = likesText(ctx, postID); !text.empty()) post.set("likestext", text);

    // Every other picture comes without a thumbnail of its own, as the
    // add-on sends pictures it could not make one for.
    Array pictures;
    const Value& images = post["images"];
    const Value& thumbs = post["image_thumbs"];
    // The two lists are matched by index. With three images and three thumbnails, entries 0 and 2
    // get "tmb" and entry 1 does not; with only one thumbnail, just entry 0 does.
    for (size_t i = 0; i < images.size(); ++i) {
        Dictionary picture{{"img", images.at(i)}};
        if (i % 2 == 0 && i < thumbs.size()) picture.set("tmb", thumbs.at(i));
        pictures.push_back(std::move(picture));
    }
    post.set("zd_images", std::move(pictures));
}

// Holds the get_thread handler that addThreadCommands found in the table. It is set before the
// wrapper is installed, so it is not null when the wrapper runs from there. There is one for the
// whole process, shared by every table.
Command plainGetThread = nullptr;

Reply getThreadWithSiteKeys(Context& ctx) {
    // The plain handler does the whole request first, and a failure is returned untouched. The
    // code below only adds keys to a successful reply, and a site matching neither test gets the
    // plain reply.
    Reply reply = plainGetThread(ctx);
    if (!reply.success) return reply;
    if (isVotingSite(ctx)) {
        std::int64_t threadID = ctx.number("threadid");
        reply.data.set("show_diggs", true);
        reply.data.set("digg_count", voteCount(ctx, threadID));
        // A guest gets false without a query. The comparison with 1 turns the found row, or the
        // fallback 0, into a boolean.
        reply.data.set("has_digged", ctx.member && ctx.db.scalar("SELECT 1 FROM thread_votes WHERE thread_id = ?1 AND "
                                                                 "user_id = ?2",
                                                                 0, threadID, ctx.member->id) == 1);
    }
    if (isNewestAddonSite(ctx)) {
        // This is a reference into the reply, so the loop changes the posts in place and nothing
        // has to be written back.
        Value& posts = reply.data.mutableDictionary()["posts"];
        for (Value& post : posts.mutableArray()) addNewestAddonKeys(ctx, post);
    }
    return reply;
}

// ---- Seed

// Varied posts for the long thread: short and long, quotes, pictures,
// links and smilies, deterministic for every seed.
std::string benchPost(int index) {
    static const std::vector<std::string> lines = {
        "Still at it. Today the glue-up went better than last week.",
        "Has anyone tried hide glue for this? I keep hearing it forgives mistakes.",
        "Three coats of oil, a day between each, and it finally looks right :)",
        "I measured again and the frame is out by two millimetres over the diagonal.",
        "The trick is to stop before you think you are done ;)",
        "Swapped the blade for a finer one and the tear-out is gone.",
        "Photos later, the light in the shed is terrible in the evening.",
        "Half the fun is the planning. The other half is fixing the plan.",
    };
    std::string body = lines[static_cast<size_t>(index) % lines.size()];
    if (index % 3 == 0) body += "\n\n" + lines[static_cast<size_t>(index * 7 + 3) % lines.size()];
    if (index % 5 == 0) body = "[quote=juniper]" + lines[static_cast<size_t>(index + 1) % lines.size()] + "[/quote]\n" + body;
    // Each picture gets its own number, such as 307 for index 7. {origin} is stored as it stands,
    // and the replies fill it in for the site that is asked.
    if (index % 7 == 0) body += "\n[img]{origin}/images/photo/" + std::to_string(300 + index) + ".png[/img]";
    if (index % 11 == 0) body += "\nMore in [url=https://example.org/build-log/" + std::to_string(index) + "]my build log[/url].";
    if (index % 13 == 0) body += "\n\n[b]Update:[/b] " + lines[static_cast<size_t>(index / 13) % lines.size()];
    if (index % 17 == 0) {
        for (int line = 0; line < 6; ++line) body += "\n" + lines[static_cast<size_t>(index + line) % lines.size()];
    }
    return body;
}

// The index counts from 0 in id order, so 2 means the third post. A thread with too few posts
// gives 0, which is no post's id, so the seed needs a thread that is long enough.
std::int64_t nthPost(Database& db, std::int64_t threadID, int index) {
    return db.scalar("SELECT id FROM posts WHERE thread_id = ?1 ORDER BY id LIMIT 1 OFFSET ?2", 0, threadID, index);
}

} // namespace

void addThreadCommands(std::map<std::string, Command, std::less<>>& table) {
    table["get_cms_article"] = &getCmsArticle;
    table["digg_topic"] = &diggTopic;
    // get_thread must already be in the table, or the site keys are not added. The second test
    // matters when this runs twice: without it the wrapper would be stored as the plain handler
    // and would call itself without end.
    if (auto plain = table.find("get_thread"); plain != table.end() && plain->second != &getThreadWithSiteKeys) {
        plainGetThread = plain->second;
        plain->second = &getThreadWithSiteKeys;
    }
}

// Only the two places named here have an ad, and any other gives an empty string. As place has
// been matched by then, it can go into the link as it is. The origin is put before the picture
// path so that the picture is loaded from the forum's own address.
std::string houseAdPage(std::string_view place, const std::string& origin) {
    std::string line;
    if (place == "tt") line = "Harbourlight Makers Fair: tickets for the spring fair are out";
    else if (place == "tb") line = "Sharpening day at the Harbour Office, bring your own stones";
    else return {};
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>House ad</title></head>"
           "<body style=\"margin:0;font:15px sans-serif;background:#f4efe4\">"
           "<a style=\"display:block;padding:16px;color:#2e5e78\" href=\"https://example.org/harbourlight-fair?from=" +
           std::string(place) + "\">" + line + "</a>"
           "<img src=\"" + origin + "/images/photo/9.png?w=120&amp;h=60\" alt=\"\" style=\"margin-left:16px\"></body></html>";
}

void seedThreadContent(Database& db, std::time_t now) {
    using namespace demo_seed;
    // Turns an age in minutes into a timestamp in seconds, so ago(60) is now minus 3600. The
    // minutes are widened to 64 bits before they are multiplied.
    auto ago = [now](int minutes) { return static_cast<std::int64_t>(now) - static_cast<std::int64_t>(minutes) * 60; };
    constexpr int Marlow = 1, Odette = 2, Juniper = 3, Tomasz = 4, Reeve = 5, Quill = 6, Demo = 7, Fennimore = 8;
    // The tables must exist before the inserts below. The users, the forums, the long thread with
    // its posts and the member thread are not made here and must have been seeded already.
    db.exec(ThreadSchema);
    auto insertThread = [&](int id, const std::string& title) {
        db.run("INSERT INTO threads (id, forum_id, title, prefix, sticky) VALUES (?1, ?2, ?3, NULL, 0)", id,
               ShowAndTellForumID, title);
    };
    // Post ids are assigned on insertion and threads are read in id order, so posts must be
    // inserted in reading order. The first one inserted becomes the opening post, and for an
    // article that is the article itself.
    auto insertPost = [&](int thread, int user, int minutesAgo, const std::string& title, const std::string& body) {
        db.run("INSERT INTO posts (thread_id, user_id, created, title, body) VALUES (?1, ?2, ?3, ?4, ?5)", thread, user,
               ago(minutesAgo), title, body);
        return db.lastInsertID();
    };

    // The long thread, 500 posts over the last 500 hours.
    const std::string benchTitle = "Build log: a year of weekend projects";
    insertThread(BenchThreadID, benchTitle);
    // Posters take turns by index modulo 8, which must match the length of this array. The age is
    // (BenchThreadPosts - i) hours, so later posts are newer and the last one is an hour old.
    const int posters[] = {Juniper, Tomasz, Reeve, Quill, Fennimore, Odette, Marlow, Demo};
    for (int i = 0; i < BenchThreadPosts; ++i)
        insertPost(BenchThreadID, posters[i % 8], (BenchThreadPosts - i) * 60, i == 0 ? benchTitle : "Re: " + benchTitle,
                   benchPost(i));

    // Two news articles: one without comments, one with a video and comments.
    const std::string notice = "Workshop open day moves to Saturday";
    insertThread(ArticleThreadID, notice);
    insertPost(ArticleThreadID, Marlow, 2 * 24 * 60, notice,
               "The open day moves from Sunday to [b]Saturday[/b] this month. Same time, same place, more biscuits.");
    // Template and video are left to their defaults, 'text' and NULL, so getCmsArticle adds no
    // "video" key.
    db.run("INSERT INTO articles (id, thread_id) VALUES (?1, ?2)", ArticleID, ArticleThreadID);

    const std::string film = "Video: steaming ribs for the canoe";
    insertThread(VideoArticleThreadID, film);
    insertPost(VideoArticleThreadID, Juniper, 5 * 24 * 60, film,
               "A short film of the steam box in use: thirty ribs in an afternoon.\n" "[img]{origin}/images/photo/77.png[/img]");
    const int commenters[] = {Reeve, Demo, Odette, Tomasz};
    const char* remarks[] = {"Great film, the clamping sequence is really clear.", "Thanks for posting this :)",
                             "Pinned on the front page for a week.", "What music is that in the background?"};
    // The article is 120 hours old and the first comment 118, with each further comment an hour
    // newer. VideoArticleComments must stay at or below 118, or the last ones would be dated now
    // or later. Author and remark share the index modulo 4, so each remark keeps its author.
    for (int i = 0; i < VideoArticleComments; ++i)
        insertPost(VideoArticleThreadID, commenters[i % 4], (5 * 24 - 2 - i) * 60, "Re: " + film, remarks[i % 4]);
    // The embed template as the add-on sends it: width, height, width, height.
    db.run("INSERT INTO articles (id, thread_id, template, video) VALUES (?1, ?2, 'video', ?3)", VideoArticleID,
           VideoArticleThreadID,
           "<div style=\"width:%.0fpx;height:%dpx;background:#000\"><video width=\"%.0f\" height=\"%d\" "
           "poster=\"{origin}/images/photo/78.png\" controls></video></div>");

    // On the newest add-on's site: two deleted posts (one with a reason)
    // and likes in the long thread of the main forum.
    db.run("INSERT INTO post_deletions (post_id, user_id, reason) VALUES (?1, ?2, ?3)", nthPost(db, LongThreadID, 2),
           Odette, "Off topic");
    // With a NULL reason the fifth post shows who deleted it but has no del_reason key.
    db.run("INSERT INTO post_deletions (post_id, user_id, reason) VALUES (?1, ?2, NULL)", nthPost(db, LongThreadID, 4),
           Marlow);
    // Three likes on the first post lead likesText to its form with a linked count.
    for (int user : {Juniper, Tomasz, Reeve})
        db.run("INSERT INTO post_likes (post_id, user_id) VALUES (?1, ?2)", nthPost(db, LongThreadID, 0), user);
    // Together with the next insert this gives the second post two likers, the case where both are
    // named. The demo member also sees "likes" as true here.
    db.run("INSERT INTO post_likes (post_id, user_id) VALUES (?1, ?2)", nthPost(db, LongThreadID, 1), Demo);
    db.run("INSERT INTO post_likes (post_id, user_id) VALUES (?1, ?2)", nthPost(db, LongThreadID, 1), Quill);

    // Votes: the demo member has voted for the member thread, not for the
    // long one.
    for (int user : {Marlow, Odette, Juniper})
        db.run("INSERT INTO thread_votes (thread_id, user_id) VALUES (?1, ?2)", LongThreadID, user);
    // The member thread therefore shows has_digged as true to the demo member. The long thread
    // starts with three votes, and a vote by the demo member takes it to four.
    db.run("INSERT INTO thread_votes (thread_id, user_id) VALUES (?1, ?2)", MemberThreadID, Demo);
}

} // namespace zd::demo
