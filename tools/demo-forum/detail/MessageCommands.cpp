// Private messages (folders, lists, single messages) and the conversations
// that XenForo and IP.Board forums have instead.

#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/BBCode.h"
#include "tools/demo-forum/detail/Records.h"

namespace zd::demo {

namespace {

// Marker values a client may send in "page" instead of a page number; getConversation compares
// against both before it clamps anything.
constexpr std::int64_t FirstUnreadPage = 7571719;
constexpr std::int64_t LastPage = 9999999;

// Each handler below calls this first and then uses ctx.member without checking it, so the call
// has to stay ahead of any such use. An empty result means the handler may go on.
std::optional<Reply> refuse(Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to use private messages.");
    if (ctx.config.privateMessagesOff)
        return Reply::failure("Private messaging has been turned off for your account.", CodeMessagesOff);
    return std::nullopt;
}

// MyBB numbers its inbox 1 and sent folder 2; the other engines 0 and -1.
std::int64_t inboxFolder(const Context& ctx) { return ctx.engineIs("mybb") ? 1 : 0; }
// getMessages compares the requested folder with these two ids; one that matches neither gives an
// empty list, not a failure.
std::int64_t sentFolder(const Context& ctx) { return ctx.engineIs("mybb") ? 2 : -1; }

// Joins the recipients' names in alphabetical order. Rows marked deleted are not filtered out, so
// a recipient who has removed the message is still named to the others.
std::string recipientNames(Context& ctx, std::int64_t pmID) {
    std::string names;
    auto rows = ctx.db.prepare("SELECT u.name FROM pm_recipients r JOIN users u ON u.id = r.user_id WHERE r.pm_id = ?1 "
                               "ORDER BY u.name");
    rows.bindAll(pmID);
    while (rows.step()) names += (names.empty() ? "" : ", ") + rows.text(0);
    return names;
}

Reply getFolders(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    Dictionary folders;
    // vBulletin and MyBB clients add their own inbox and sent tabs; the
    // add-on lists only further folders, of which the demo has none.
    if (!ctx.engineIs("vb") && !ctx.engineIs("mybb")) {
        folders.set("0", "Inbox");
        folders.set("-1", "Sent Messages");
    }
    return Reply::ok(Dictionary{{"folders", std::move(folders)}});
}

Reply getMessages(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    std::int64_t folder = ctx.number("folderid", inboxFolder(ctx));
    int perPage = perPageField(ctx, 10);
    bool sent = folder == sentFolder(ctx);
    bool inbox = folder == inboxFolder(ctx);
    std::int64_t me = ctx.member->id;

    // The count has to pick the same rows as the list query below, or the page numbers drift from
    // what is shown. A sent message hangs on the sender's own flag, a received one on the
    // recipient's row.
    const char* countSQL = sent ? "SELECT COUNT(*) FROM pms WHERE sender_id = ?1 AND sender_deleted = 0"
                                : "SELECT COUNT(*) FROM pm_recipients WHERE user_id = ?1 AND deleted = 0";
    std::int64_t total = sent || inbox ? ctx.db.scalar(countSQL, 0, me) : 0;
    int page = clampPage(ctx.number("page", 1), total, perPage);

    Array messages;
    if (sent || inbox) {
        // Both statements return the same seven columns in the same order, so one loop reads
        // either. The sent list puts a literal 0 where the inbox has the unread flag. Column 6 is
        // the sender's name in both, which for sent messages is the member; the recipients come
        // from recipientNames.
        auto rows = ctx.db.prepare(
            sent ? "SELECT p.id, p.title, p.body, p.sender_id, p.created, 0, u.name FROM pms p "
                   "JOIN users u ON u.id = p.sender_id WHERE p.sender_id = ?1 AND p.sender_deleted = 0 "
                   "ORDER BY p.created DESC LIMIT ?2 OFFSET ?3"
                 : "SELECT p.id, p.title, p.body, p.sender_id, p.created, r.unread, u.name FROM pms p "
                   "JOIN users u ON u.id = p.sender_id JOIN pm_recipients r ON r.pm_id = p.id "
                   "WHERE r.user_id = ?1 AND r.deleted = 0 ORDER BY p.created DESC LIMIT ?2 OFFSET ?3");
        // Page 3 at 10 per page skips (3 - 1) * 10 = 20 rows. The cast comes before the
        // multiplication, so the product is computed in 64 bits.
        rows.bindAll(me, perPage, static_cast<std::int64_t>(page - 1) * perPage);
        while (rows.step()) {
            std::int64_t id = rows.integer(0), sender = rows.integer(3);
            Dictionary message;
            message.set("id", id);
            message.set("title", rows.text(1));
            message.set("message", previewText(rows.text(2), 120));
            message.set("username", rows.text(6));
            message.set("to_usernames", recipientNames(ctx, id));
            message.set("pm_timestamp", dateText(rows.integer(4), ctx.now));
            message.set("new_pm", rows.integer(5));
            message.set("avatarurl", avatarURL(ctx, sender));
            messages.push_back(std::move(message));
        }
    }
    return Reply::ok(Dictionary{{"pms", std::move(messages)}, {"total_pms", total}});
}

Reply getMessage(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    std::int64_t id = ctx.number("pmid");
    std::int64_t me = ctx.member->id;
    // Finds the message only while the member still holds a copy, as sender or as recipient. The
    // inner SELECT gives NULL when the member has no live received copy, which is how a sender's
    // view is told from a recipient's.
    auto row = ctx.db.prepare(
        "SELECT p.sender_id, p.created, p.title, p.body, "
        "(SELECT unread FROM pm_recipients WHERE pm_id = p.id AND user_id = ?2 AND deleted = 0) FROM pms p "
        "WHERE p.id = ?1 AND ((p.sender_id = ?2 AND p.sender_deleted = 0) OR EXISTS "
        "(SELECT 1 FROM pm_recipients WHERE pm_id = p.id AND user_id = ?2 AND deleted = 0))");
    row.bindAll(id, me);
    if (!row.step()) return Reply::failure("Invalid message specified.");
    // Read before the UPDATE below, so pm_unread reports the state from before this opening: the
    // first reading answers true, the next one false.
    bool unread = !row.isNull(4) && row.integer(4) != 0;
    // Built as a forum post so that a message gets the same rendering and author fields; the
    // values are then copied below under the names of the message reply, such as "text" to
    // "message".
    Value post = postRecord(ctx, {id, row.integer(0), row.integer(1), row.text(2), row.text(3)}, false);
    if (unread) ctx.db.run("UPDATE pm_recipients SET unread = 0 WHERE pm_id = ?1 AND user_id = ?2", id, me);

    Dictionary data;
    data.set("id", id);
    data.set("title", post["title"]);
    data.set("message", post["text"]);
    data.set("username", post["username"]);
    data.set("userid", post["userid"]);
    data.set("to_usernames", recipientNames(ctx, id));
    data.set("pm_timestamp", post["post_timestamp"]);
    data.set("avatarurl", post["avatarurl"]);
    data.set("online", post["online"]);
    data.set("quotable", post["quotable"]);
    data.set("images", post["images"]);
    data.set("image_thumbs", post["image_thumbs"]);
    data.set("pm_unread", unread);
    return Reply::ok(std::move(data));
}

// Needs a logged-in member, so refuse must have passed. Without a matching row the scalar falls
// back to 0 and the answer is false.
bool isMember(Context& ctx, std::int64_t conversationID) {
    return ctx.db.scalar("SELECT 1 FROM conversation_members WHERE conversation_id = ?1 AND user_id = ?2", 0,
                         conversationID, ctx.member->id) == 1;
}

Reply getConversations(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    std::int64_t me = ctx.member->id;
    int perPage = perPageField(ctx, 10);
    std::int64_t total = ctx.db.scalar("SELECT COUNT(*) FROM conversation_members WHERE user_id = ?1", 0, me);
    int page = clampPage(ctx.number("page", 1), total, perPage);
    // Only 1 previews the first message; any other value, or none, previews the last.
    bool previewFirst = ctx.number("previewtype", 2) == 1;

    Array conversations;
    // Conversations are ordered by the time of their newest message, while the first and last
    // messages are picked by lowest and highest id. The total above counts the same memberships,
    // so paging agrees with it.
    auto rows = ctx.db.prepare(
        "SELECT c.id, c.title, m.last_read_message_id, "
        "(SELECT MAX(id) FROM conversation_messages WHERE conversation_id = c.id), "
        "(SELECT MIN(id) FROM conversation_messages WHERE conversation_id = c.id), "
        "(SELECT COUNT(*) FROM conversation_messages WHERE conversation_id = c.id) "
        "FROM conversations c JOIN conversation_members m ON m.conversation_id = c.id WHERE m.user_id = ?1 "
        "ORDER BY (SELECT MAX(created) FROM conversation_messages WHERE conversation_id = c.id) DESC "
        "LIMIT ?2 OFFSET ?3");
    rows.bindAll(me, perPage, static_cast<std::int64_t>(page - 1) * perPage);
    while (rows.step()) {
        std::int64_t lastID = rows.integer(3);
        auto last = ctx.db.prepare("SELECT m.user_id, u.name, m.created FROM conversation_messages m "
                                   "JOIN users u ON u.id = m.user_id WHERE m.id = ?1");
        last.bindAll(lastID);
        last.step();
        auto preview = ctx.db.prepare("SELECT body FROM conversation_messages WHERE id = ?1");
        preview.bindAll(previewFirst ? rows.integer(4) : lastID);
        Dictionary conversation;
        conversation.set("conversation_id", rows.integer(0));
        conversation.set("title", rows.text(1));
        conversation.set("preview", preview.step() ? previewText(preview.text(0), 120) : std::string());
        conversation.set("username", last.text(1));
        conversation.set("lastmessagetime", dateText(last.integer(2), ctx.now));
        // Message ids grow, so one comparison is enough: last read 40 and newest 42 gives 1. A
        // member added by insertConversation starts at 0, which makes the conversation new until
        // it is opened.
        conversation.set("new_posts", lastID > rows.integer(2) ? 1 : 0);
        conversation.set("avatarurl", avatarURL(ctx, last.integer(0)));
        conversation.set("total_messages", rows.integer(5));
        conversations.push_back(std::move(conversation));
    }
    // "canstart" comes from the same check that startConversation applies, so the client's offer
    // and the server's answer agree.
    return Reply::ok(Dictionary{
        {"conversations", std::move(conversations)}, {"total_conversations", total}, {"canstart", mayStartConversations(ctx)}});
}

Reply getConversation(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    std::int64_t id = ctx.number("conversationid");
    auto row = ctx.db.prepare("SELECT title FROM conversations WHERE id = ?1");
    row.bindAll(id);
    // A conversation that does not exist and one the member is not in get the same failure, so the
    // reply does not reveal which ids are in use.
    if (!row.step() || !isMember(ctx, id)) return Reply::failure("Invalid conversation specified.");
    std::string title = row.text(0);
    std::int64_t me = ctx.member->id;

    int perPage = perPageField(ctx, 15);
    std::int64_t total = ctx.db.scalar("SELECT COUNT(*) FROM conversation_messages WHERE conversation_id = ?1", 0, id);
    std::int64_t requested = ctx.number("page", 1), gotoPost = 0;
    int page;
    // The markers are handled before clampPage, which would otherwise take them for ordinary page
    // numbers.
    if (requested == LastPage) {
        page = pageCount(total, perPage);
    } else if (requested == FirstUnreadPage) {
        std::int64_t lastRead = ctx.db.scalar(
            "SELECT last_read_message_id FROM conversation_members WHERE conversation_id = ?1 AND user_id = ?2", 0, id, me);
        // The lowest id above the last one read. With everything read there is none and gotoPost
        // is 0, so position below becomes the total and the last page is shown.
        gotoPost = ctx.db.scalar("SELECT MIN(id) FROM conversation_messages WHERE conversation_id = ?1 AND id > ?2", 0,
                                 id, lastRead);
        std::int64_t position = gotoPost ? ctx.db.scalar(
            "SELECT COUNT(*) FROM conversation_messages WHERE conversation_id = ?1 AND id <= ?2", 0, id, gotoPost) : total;
        // Rounds the message's position up to its page: the 17th message at 15 per page gives (17
        // + 14) / 15 = 2.
        page = clampPage((position + perPage - 1) / perPage, total, perPage);
    } else {
        page = clampPage(requested, total, perPage);
    }

    Array posts;
    std::int64_t lastShown = 0;
    // The order by id has to match the position count above, which counts ids up to gotoPost; with
    // another order the first unread message could land on a different page.
    auto rows = ctx.db.prepare("SELECT id, user_id, created, body FROM conversation_messages WHERE conversation_id = ?1 "
                               "ORDER BY id LIMIT ?2 OFFSET ?3");
    rows.bindAll(id, perPage, static_cast<std::int64_t>(page - 1) * perPage);
    while (rows.step()) {
        // Rows come in id order, so after the loop this holds the highest id on the page.
        lastShown = rows.integer(0);
        posts.push_back(postRecord(ctx, {lastShown, rows.integer(1), rows.integer(2), title, rows.text(3)}, false));
    }
    // MAX keeps the mark from moving back: with 40 read, opening an older page that ends at 15
    // leaves 40. An empty page changes nothing. The update must follow the first-unread lookup,
    // which relies on the old mark.
    if (lastShown)
        ctx.db.run("UPDATE conversation_members SET last_read_message_id = MAX(last_read_message_id, ?3) "
                   "WHERE conversation_id = ?1 AND user_id = ?2",
                   id, me, lastShown);

    // Names the other members only; the reader is left out, unlike in recipientNames, which lists
    // every recipient.
    std::string recipients;
    auto others = ctx.db.prepare("SELECT u.name FROM conversation_members m JOIN users u ON u.id = m.user_id "
                                 "WHERE m.conversation_id = ?1 AND m.user_id <> ?2 ORDER BY u.name");
    others.bindAll(id, me);
    while (others.step()) recipients += (recipients.empty() ? "" : ", ") + others.text(0);

    Dictionary data;
    data.set("posts", std::move(posts));
    data.set("total_posts", total);
    data.set("page", page);
    data.set("title", title);
    data.set("recipients", recipients);
    data.set("canpost", true);
    data.set("canattach", false);
    // Sent only when the first unread message was asked for and one exists, so its absence tells
    // the client there is nothing to jump to.
    if (gotoPost) data.set("gotopostid", gotoPost);
    return Reply::ok(std::move(data));
}

} // namespace

// The handlers live in an unnamed namespace, so other files reach them only through this table,
// under these command names.
void addMessageCommands(std::map<std::string, Command, std::less<>>& table) {
    table["get_pm_folders"] = &getFolders;
    table["get_pms"] = &getMessages;
    table["get_pm"] = &getMessage;
    table["get_conversations"] = &getConversations;
    table["get_conversation"] = &getConversation;
}

} // namespace zd::demo
