// What the forum list screen sends besides reading: marking forums read
// and starting threads, and the per-forum settings behind them (an icon,
// whether a thread prefix is required or offered at all).

#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/Records.h"

#include <algorithm>

namespace zd::demo {

namespace {

// The longest subject and message a new thread may have.
constexpr size_t MaxSubject = 250;
// This limit and MaxSubject count bytes, not characters, because they are compared with
// std::string::size().
constexpr size_t MaxMessage = 60000;

// The forums in the tree under root (root itself included).
std::vector<std::int64_t> forumTree(Context& ctx, std::int64_t root) {
    // The query starts from root and keeps adding forums whose parent is already in the tree.
    // UNION ALL does not drop repeats, so parent links must never form a loop, or the recursion
    // would not end.
    std::vector<std::int64_t> tree;
    auto rows = ctx.db.prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                               "SELECT f.id FROM forums f JOIN tree ON f.parent_id = tree.id) SELECT id FROM tree");
    rows.bindAll(root);
    while (rows.step()) tree.push_back(rows.integer(0));
    return tree;
}

// Takes one forum with its subforums when forumid is given, otherwise every forum except the
// locked ones. The reply's "marked" counts forums, not threads.
Reply markRead(Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to mark forums read.");
    std::vector<std::int64_t> forums;
    if (ctx.has("forumid")) {
        std::int64_t forumID = ctx.number("forumid");
        if (auto refusal = checkForumAccess(ctx, forumID)) return *refusal;
        forums = forumTree(ctx, forumID);
    } else {
        auto all = ctx.db.prepare("SELECT id FROM forums");
        while (all.step()) forums.push_back(all.integer(0));
        for (std::int64_t locked : lockedForums(ctx)) std::erase(forums, locked);
    }
    Transaction transaction(ctx.db);
    for (std::int64_t forum : forums) {
        // The highest post id in a thread serves as its read mark: with posts 3, 8 and 12 the mark
        // is 12. The inner join leaves out threads that have no posts.
        auto threads = ctx.db.prepare("SELECT t.id, MAX(p.id) FROM threads t JOIN posts p ON p.thread_id = t.id "
                                      "WHERE t.forum_id = ?1 GROUP BY t.id");
        // The demo:: qualifier below picks the three-argument function that marks one thread, not
        // the command of the same name here.
        threads.bindAll(forum);
        while (threads.step()) demo::markRead(ctx, threads.integer(0), threads.integer(1));
    }
    transaction.commit();
    return Reply::ok(Dictionary{{"marked", static_cast<std::int64_t>(forums.size())}});
}

// Every refusal comes before the transaction opens, so a rejected request writes neither a thread
// nor a post.
Reply postMessage(Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to post.");
    std::int64_t forumID = ctx.number("forumid");
    if (auto refusal = checkForumAccess(ctx, forumID)) return *refusal;
    if (ctx.db.scalar("SELECT is_category FROM forums WHERE id = ?1", 0, forumID) == 1 ||
        ctx.db.scalar("SELECT link IS NOT NULL FROM forums WHERE id = ?1", 0, forumID) == 1)
        return Reply::failure("This forum does not accept new threads.");
    std::string subject = ctx.field("subject"), message = ctx.field("message");
    // Empty text counts as blank too, since all_of is true for an empty range. The unsigned char
    // parameter matters: isspace is undefined for negative values, which bytes above 127 can be as
    // plain char.
    auto blank = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    };
    if (blank(subject)) return Reply::failure("Please enter a subject for your thread.");
    if (blank(message)) return Reply::failure("Please enter a message.");
    if (subject.size() > MaxSubject || message.size() > MaxMessage) return Reply::failure("Your thread is too long.");

    std::optional<std::string> prefix;
    const bool required = ctx.db.scalar("SELECT prefix_required FROM forum_options WHERE forum_id = ?1", 0, forumID) == 1;
    // The column is a negative, so the test is inverted: no_prefixes = 1 means that none are
    // offered.
    const bool offered = ctx.db.scalar("SELECT no_prefixes FROM forum_options WHERE forum_id = ?1", 0, forumID) != 1;
    if (ctx.has("prefixid")) {
        auto caption = ctx.db.prepare("SELECT caption FROM forum_prefixes WHERE prefix_id = ?1");
        caption.bindAll(ctx.field("prefixid"));
        // A forum that offers no prefixes refuses even a known id; elsewhere the id must have a
        // row in forum_prefixes.
        if (!offered || !caption.step()) return Reply::failure("That prefix is not available in this forum.");
        // The thread stores the caption itself, not the id, so renaming a prefix later leaves
        // existing threads as they were.
        prefix = caption.text(0);
    } else if (required) {
        // A forum must not have both flags set: a thread without a prefix would fail here and one
        // with a prefix above.
        return Reply::failure("You must choose a prefix for threads in this forum.");
    }
    if (!ctx.field("sig").empty()) message += "\n\n" + ctx.field("sig");

    Transaction transaction(ctx.db);
    ctx.db.run("INSERT INTO threads (forum_id, title, prefix, sticky) VALUES (?1, ?2, ?3, 0)", forumID, subject, prefix);
    // Read this before the post is inserted, because that insert replaces the last id.
    std::int64_t threadID = ctx.db.lastInsertID();
    ctx.db.run("INSERT INTO posts (thread_id, user_id, created, title, body) VALUES (?1, ?2, ?3, ?4, ?5)", threadID,
               ctx.member->id, static_cast<std::int64_t>(ctx.now), subject, message);
    std::int64_t postID = ctx.db.lastInsertID();
    attachUploadsToPost(ctx, postID, forumID, threadID);
    // The author has seen the opening post, so the new thread starts out read for them.
    demo::markRead(ctx, threadID, postID);
    transaction.commit();
    return Reply::ok(Dictionary{{"threadid", threadID}, {"postid", postID}});
}

} // namespace

void addForumListCommands(std::map<std::string, Command, std::less<>>& table) {
    table["mark_read"] = &markRead;
    table["post_message"] = &postMessage;
}

void seedForumListSettings(Database& db) {
    // Without IF NOT EXISTS this can run only once per database, and the rows below refer to
    // forums 5, 7, 8 and 9.
    db.run("CREATE TABLE forum_options (forum_id INTEGER PRIMARY KEY REFERENCES forums (id), icon TEXT, "
           "prefix_required INTEGER NOT NULL DEFAULT 0, no_prefixes INTEGER NOT NULL DEFAULT 0)");
    // Prefixes carry no forum id: all forums that offer them share this one list.
    db.run("CREATE TABLE forum_prefixes (prefix_id TEXT PRIMARY KEY, caption TEXT NOT NULL)");
    db.run("INSERT INTO forum_prefixes (prefix_id, caption) VALUES ('1', 'Question'), ('2', 'Finished')");
    // Icons: Woodworking and Electronics; Finishes and Glues requires a
    // prefix, Show and Tell offers none.
    db.run("INSERT INTO forum_options (forum_id, icon, prefix_required, no_prefixes) VALUES "
           "(5, 'woodworking.png', 0, 0), (8, 'radio.png', 0, 0), (7, NULL, 1, 0), (9, NULL, 0, 1)");
}

// Gives an empty array, not a null value, when the forum offers none.
Value forumPrefixes(Context& ctx, std::int64_t forumID) {
    Array prefixes;
    if (ctx.db.scalar("SELECT no_prefixes FROM forum_options WHERE forum_id = ?1", 0, forumID) == 1) return prefixes;
    // The ids are text and sort as text, so '10' would come before '2'.
    auto rows = ctx.db.prepare("SELECT prefix_id, caption FROM forum_prefixes ORDER BY prefix_id");
    while (rows.step()) prefixes.push_back(Dictionary{{"prefixid", rows.text(0)}, {"prefixcaption", rows.text(1)}});
    return prefixes;
}

// Must test the same condition as postMessage, or the list would announce a rule that posting does
// not apply.
bool forumRequiresPrefix(Context& ctx, std::int64_t forumID) {
    return ctx.db.scalar("SELECT prefix_required FROM forum_options WHERE forum_id = ?1", 0, forumID) == 1;
}

std::optional<std::string> forumIcon(Context& ctx, std::int64_t forumID) {
    auto icon = ctx.db.prepare("SELECT icon FROM forum_options WHERE forum_id = ?1");
    icon.bindAll(forumID);
    // A forum without an options row has no icon, so the column is read only after step() has
    // found a row.
    return icon.step() ? icon.optionalText(0) : std::nullopt;
}

} // namespace zd::demo
