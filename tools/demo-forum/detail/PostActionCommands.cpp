// What a reader does to posts and threads: reply (to a thread, a post or an
// article's comment thread), edit, delete, report, like, reply in a
// conversation, subscribe and unsubscribe; and, on every thread page and
// single post, whether the member may delete the post ("candelete") and who
// liked it ("likesusers"). Every command needs a signed-in member.

#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/Records.h"

#include <string>

namespace zd::demo {

namespace {

// Made on first use, so a forum seeded before reports existed takes them too.
constexpr const char* ReportSchema = R"SQL(
CREATE TABLE IF NOT EXISTS post_reports (
    id INTEGER PRIMARY KEY,
    post_id INTEGER NOT NULL REFERENCES posts (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    reason TEXT NOT NULL);
)SQL";

const char* const NoThread = "Invalid thread specified. If you followed a valid link, please notify the administrator.";
const char* const NoPost = "Invalid post specified. If you followed a valid link, please notify the administrator.";

// Returns the refusal to send, or nullopt for a signed-in member. The commands below call it
// first, because what follows reads ctx.member without another test.
std::optional<Reply> needMember(Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to do that.");
    return std::nullopt;
}

// Gives 0 when no thread has this id, so callers use the result as an existence test as well as
// for the forum's id.
std::int64_t threadForum(Context& ctx, std::int64_t threadID) {
    return ctx.db.scalar("SELECT forum_id FROM threads WHERE id = ?1", 0, threadID);
}

std::int64_t postThread(Context& ctx, std::int64_t postID) {
    return ctx.db.scalar("SELECT thread_id FROM posts WHERE id = ?1", 0, postID);
}

// The member wrote the post or moderates.
bool mayChange(Context& ctx, std::int64_t postID) {
    // A guest stops at the first test. A moderator passes without the post being looked up, so
    // this does not show that the post exists: postEdit and deletePost ask postThread first.
    return ctx.member && (ctx.member->moderator ||
                          ctx.db.scalar("SELECT user_id FROM posts WHERE id = ?1", 0, postID) == ctx.member->id);
}

std::string likers(Context& ctx, std::int64_t postID) {
    // The inner join leaves out a like whose user row is gone. Names come sorted and joined as in
    // "Ann, Ben"; a post without likes gives an empty string.
    auto rows = ctx.db.prepare("SELECT u.name FROM post_likes l JOIN users u ON u.id = l.user_id WHERE l.post_id = ?1 "
                               "ORDER BY u.name");
    rows.bindAll(postID);
    std::string names;
    while (rows.step()) names += (names.empty() ? "" : ", ") + rows.text(0);
    return names;
}

// The pictures sent with the post follow those of its text, in every
// list the client may read them from.
void addAttachments(Context& ctx, Value& post, std::int64_t postID) {
    for (const std::string& address : postAttachmentAddresses(ctx, postID)) {
        // The address and its thumbnail are appended as a pair, which keeps images and
        // image_thumbs parallel: entry 2 of one belongs to entry 2 of the other.
        post.mutableDictionary()["images"].mutableArray().emplace_back(address);
        post.mutableDictionary()["image_thumbs"].mutableArray().emplace_back(thumbnailURL(ctx, address));
        // Only where the site sends the list: an empty one would stand for no pictures.
        if (post.contains("zd_images")) post.mutableDictionary()["zd_images"].mutableArray().emplace_back(Dictionary{{"img", address}});
    }
}

// Works on a finished post record and reads post_id from it, so that key must already be set.
// candelete is set either way, likesusers only when somebody liked the post.
void addPostKeys(Context& ctx, Value& post) {
    std::int64_t id = post["post_id"].integerValue();
    post.set("candelete", mayChange(ctx, id));
    if (std::string names = likers(ctx, id); !names.empty()) post.set("likesusers", names);
    addAttachments(ctx, post, id);
}

// The commands the wrappers below call through to. addPostActionCommands fills each one before it
// puts the matching wrapper in the table, so a wrapper reached through the table has a command to
// call.
Command plainGetThread = nullptr;
Command plainGetPost = nullptr;

Reply getThreadWithPostKeys(Context& ctx) {
    Reply reply = plainGetThread(ctx);
    if (!reply.success) return reply;
    for (Value& post : reply.data.mutableDictionary()["posts"].mutableArray()) addPostKeys(ctx, post);
    return reply;
}

Reply getPostWithPostKeys(Context& ctx) {
    Reply reply = plainGetPost(ctx);
    if (reply.success) addPostKeys(ctx, reply.data);
    return reply;
}

// ---- Posting

Reply postReply(Context& ctx) {
    if (auto refusal = needMember(ctx)) return *refusal;
    // The target as each engine's client names it: the thread, or the
    // post replied to (whose thread wins when both are given).
    std::int64_t threadID = ctx.has("postid") ? postThread(ctx, ctx.number("postid")) : ctx.number("threadid");
    // With postid present, 0 means the post is unknown; without it, a bad threadid falls through
    // to the forum lookup and gets NoThread.
    if (ctx.has("postid") && !threadID) return Reply::failure(NoPost);
    std::int64_t forumID = threadForum(ctx, threadID);
    if (!forumID) return Reply::failure(NoThread);
    // Comes before the closed test, so a member kept out of the forum gets that refusal and does
    // not learn whether the thread is closed.
    if (auto refusal = checkForumAccess(ctx, forumID)) return *refusal;
    if (!ctx.member->moderator && ctx.db.scalar("SELECT closed FROM threads WHERE id = ?1", 0, threadID) == 1)
        return Reply::failure("This thread is closed: only moderators may reply.");
    std::string message = ctx.field("message");
    // Tested before the signature is appended, so a signature alone does not make a reply.
    if (message.empty()) return Reply::failure("The message you have entered is too short.");
    if (ctx.has("sig")) message += "\n\n" + ctx.field("sig");
    ctx.db.run("INSERT INTO posts (thread_id, user_id, created, body) VALUES (?1, ?2, ?3, ?4)", threadID,
               ctx.member->id, static_cast<std::int64_t>(ctx.now), message);
    // Must directly follow the INSERT: SQLite keeps one last row id per connection, and a later
    // insert, such as one made while attaching uploads, would replace it.
    std::int64_t postID = ctx.db.scalar("SELECT last_insert_rowid()", 0);
    attachUploadsToPost(ctx, postID, forumID, threadID);
    return Reply::ok(Dictionary{{"postid", postID}, {"threadid", threadID}});
}

Reply postEdit(Context& ctx) {
    if (auto refusal = needMember(ctx)) return *refusal;
    std::int64_t postID = ctx.number("postid");
    if (!postThread(ctx, postID)) return Reply::failure(NoPost);
    if (!mayChange(ctx, postID)) return Reply::failure("You do not have permission to edit this post.");
    std::string message = ctx.field("message");
    if (message.empty()) return Reply::failure("The message you have entered is too short.");
    // Only the body changes; author, creation time and thread stay as they were.
    ctx.db.run("UPDATE posts SET body = ?2 WHERE id = ?1", postID, message);
    return Reply::ok(Dictionary{{"postid", postID}});
}

Reply deletePost(Context& ctx) {
    if (auto refusal = needMember(ctx)) return *refusal;
    std::int64_t postID = ctx.number("postid");
    std::int64_t threadID = postThread(ctx, postID);
    // threadid is optional, but if sent it must name the post's own thread: post 12 of thread 3,
    // sent with threadid 4, gets NoPost and stays.
    if (!threadID || (ctx.has("threadid") && ctx.number("threadid") != threadID)) return Reply::failure(NoPost);
    if (!mayChange(ctx, postID)) return Reply::failure("You do not have permission to delete this post.");
    // A reported or soft-deleted post, a liked one, one with pictures: what
    // refers to it goes with it.
    Transaction transaction(ctx.db);
    deletePostWithDependents(ctx.db, postID);
    transaction.commit();
    return Reply::ok(Dictionary{{"postid", postID}});
}

Reply reportPost(Context& ctx) {
    if (auto refusal = needMember(ctx)) return *refusal;
    std::int64_t postID = ctx.number("postid");
    if (!postThread(ctx, postID)) return Reply::failure(NoPost);
    std::string reason = ctx.field("reason");
    if (reason.empty()) return Reply::failure("Please give a reason for the report.");
    // Has to run before the INSERT, which would fail on a database without the table.
    ctx.db.exec(ReportSchema);
    // The table has no unique key on post and member, so a second report by the same member adds
    // another row.
    ctx.db.run("INSERT INTO post_reports (post_id, user_id, reason) VALUES (?1, ?2, ?3)", postID, ctx.member->id, reason);
    return Reply::ok(Dictionary());
}

// A second like by the same member takes the first back.
Reply likePost(Context& ctx) {
    if (auto refusal = needMember(ctx)) return *refusal;
    std::int64_t postID = ctx.number("postid");
    if (!postThread(ctx, postID)) return Reply::failure(NoPost);
    // Looks for the pair of post and member: no row leads to an INSERT, an existing one to a
    // DELETE, so three calls in a row leave the post liked. The reply is empty both ways and does
    // not tell which happened.
    if (ctx.db.scalar("SELECT 1 FROM post_likes WHERE post_id = ?1 AND user_id = ?2", 0, postID, ctx.member->id) == 1)
        ctx.db.run("DELETE FROM post_likes WHERE post_id = ?1 AND user_id = ?2", postID, ctx.member->id);
    else
        ctx.db.run("INSERT INTO post_likes (post_id, user_id) VALUES (?1, ?2)", postID, ctx.member->id);
    return Reply::ok(Dictionary());
}

Reply replyConversation(Context& ctx) {
    if (auto refusal = needMember(ctx)) return *refusal;
    std::int64_t id = ctx.number("conversationid");
    // Membership stands in for existence too: an unknown conversation and one the member does not
    // belong to get the same answer.
    if (ctx.db.scalar("SELECT 1 FROM conversation_members WHERE conversation_id = ?1 AND user_id = ?2", 0, id,
                      ctx.member->id) != 1)
        return Reply::failure("Invalid conversation specified.");
    std::string message = ctx.field("message");
    if (message.empty()) return Reply::failure("The message you have entered is too short.");
    if (ctx.has("sig")) message += "\n\n" + ctx.field("sig");
    ctx.db.run("INSERT INTO conversation_messages (conversation_id, user_id, created, body) VALUES (?1, ?2, ?3, ?4)", id,
               ctx.member->id, static_cast<std::int64_t>(ctx.now), message);
    return Reply::ok(Dictionary{{"messageid", ctx.db.scalar("SELECT last_insert_rowid()", 0)}});
}

// ---- Subscriptions

Reply subscribeThread(Context& ctx) {
    if (auto refusal = needMember(ctx)) return *refusal;
    std::int64_t threadID = ctx.number("threadid");
    if (!threadForum(ctx, threadID)) return Reply::failure(NoThread);
    // A repeat that would break a unique key is skipped by OR IGNORE, and the command still
    // answers with success.
    ctx.db.run("INSERT OR IGNORE INTO subscriptions (user_id, thread_id) VALUES (?1, ?2)", ctx.member->id, threadID);
    return Reply::ok(Dictionary());
}

Reply unsubscribeThread(Context& ctx) {
    if (auto refusal = needMember(ctx)) return *refusal;
    std::int64_t threadID = ctx.number("threadid");
    if (!threadForum(ctx, threadID)) return Reply::failure(NoThread);
    ctx.db.run("DELETE FROM subscriptions WHERE user_id = ?1 AND thread_id = ?2", ctx.member->id, threadID);
    return Reply::ok(Dictionary());
}

} // namespace

// Must run after get_thread and get_post are registered, since a name not yet in the table is left
// unwrapped. The other names are assigned outright and replace an entry of the same name.
void addPostActionCommands(std::map<std::string, Command, std::less<>>& table) {
    table["post_reply"] = &postReply;
    table["post_edit"] = &postEdit;
    table["delete_post"] = &deletePost;
    table["report"] = &reportPost;
    table["like"] = &likePost;
    table["reply_conversation"] = &replyConversation;
    table["subscribe_thread"] = &subscribeThread;
    table["unsubscribe_thread"] = &unsubscribeThread;
    // The second test keeps a repeated call from storing the wrapper as its own plain command,
    // which would make getThreadWithPostKeys call itself without end.
    if (auto plain = table.find("get_thread"); plain != table.end() && plain->second != &getThreadWithPostKeys) {
        plainGetThread = plain->second;
        plain->second = &getThreadWithPostKeys;
    }
    if (auto plain = table.find("get_post"); plain != table.end() && plain->second != &getPostWithPostKeys) {
        plainGetPost = plain->second;
        plain->second = &getPostWithPostKeys;
    }
}

} // namespace zd::demo
