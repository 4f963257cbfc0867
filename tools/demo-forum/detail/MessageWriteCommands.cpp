// Writing private messages and conversations: sending and deleting
// messages, starting and leaving conversations; and the seed of the long
// lists the message screens page through (a member with 16 messages in the
// inbox and 11 conversations, another with 15 messages).

#include "tools/demo-forum/detail/Addon.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zd::demo {

namespace {

// MessageCommands.cpp has a function of the same name and content; both are local to their file,
// so a change to who may use messages has to be made in both.
std::optional<Reply> refuse(Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to use private messages.");
    if (ctx.config.privateMessagesOff)
        return Reply::failure("Private messaging has been turned off for your account.", CodeMessagesOff);
    return std::nullopt;
}

// Text of nothing but blanks gives an empty string, which the callers use as their test for "not
// filled in". For "  Ann " first is 2 and last is 4, so 3 characters are kept.
std::string trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The member ids of the ";"-separated names, or the failure naming those
// that are no member (or no names at all).
std::optional<Reply> resolveRecipients(Context& ctx, std::vector<std::int64_t>& ids) {
    std::string names = ctx.field("recipients"), unknown;
    size_t start = 0;
    // The bound is inclusive so that an empty field still makes one pass and ends as "no
    // recipient". The last name sets start to size + 1, which stops the loop; after a trailing ";"
    // one more pass sees an empty name and skips it.
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string::npos) end = names.size();
        std::string name = trimmed(std::string_view(names).substr(start, end - start));
        start = end + 1;
        if (name.empty()) continue;
        std::int64_t id = ctx.db.scalar("SELECT id FROM users WHERE name = ?1 COLLATE NOCASE", 0, name);
        // Unknown names are gathered instead of failing at the first, so the reply lists them all.
        // A name given twice, in whatever letter case, adds its id once and so gets one recipient
        // row.
        if (id == 0) unknown += (unknown.empty() ? "" : ", ") + name;
        else if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    if (!unknown.empty()) return Reply::failure("The following users were not found: " + unknown);
    if (ids.empty()) return Reply::failure("Please enter at least one recipient.");
    // Title and message are checked here too, so both senders share the checks. Trimming serves
    // only the test; the text is stored as it was typed.
    if (trimmed(ctx.field("title")).empty()) return Reply::failure("Please enter a title.");
    if (trimmed(ctx.field("message")).empty()) return Reply::failure("Please enter a message.");
    return std::nullopt;
}

Reply sendMessage(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    std::vector<std::int64_t> recipients;
    if (auto refusal = resolveRecipients(ctx, recipients)) return *refusal;
    // Nothing is written until every check has passed, so a refused message leaves no rows behind.
    ctx.db.run("INSERT INTO pms (sender_id, created, title, body) VALUES (?1, ?2, ?3, ?4)", ctx.member->id,
               static_cast<std::int64_t>(ctx.now), ctx.field("title"), ctx.field("message"));
    // Taken before the recipient rows go in, because SQLite's last insert id follows the newest
    // insert.
    std::int64_t id = ctx.db.lastInsertID();
    for (std::int64_t recipient : recipients)
        ctx.db.run("INSERT INTO pm_recipients (pm_id, user_id, unread) VALUES (?1, ?2, 1)", id, recipient);
    return Reply::ok(Value());
}

// Deletes the member's copy of the message: the one received when the
// member has one, else the one sent (the client names only the message, so
// a message sent to oneself leaves the inbox first). The other members'
// copies stay.
Reply deleteMessage(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    const std::int64_t id = ctx.number("pm"), me = ctx.member->id;
    // The received copy is tried first and the function returns, so one call removes one copy. For
    // a message sent to oneself a second call then reaches the sent copy.
    if (ctx.db.scalar("SELECT 1 FROM pm_recipients WHERE pm_id = ?1 AND user_id = ?2 AND deleted = 0", 0, id, me) == 1) {
        ctx.db.run("UPDATE pm_recipients SET deleted = 1 WHERE pm_id = ?1 AND user_id = ?2", id, me);
        return Reply::ok(Value());
    }
    if (ctx.db.scalar("SELECT 1 FROM pms WHERE id = ?1 AND sender_id = ?2 AND sender_deleted = 0", 0, id, me) == 1) {
        // Only a flag is set: the row has to stay for the recipients, whose queries join to it.
        ctx.db.run("UPDATE pms SET sender_deleted = 1 WHERE id = ?1", id);
        return Reply::ok(Value());
    }
    return Reply::failure("Invalid message specified.");
}

// Writes the conversation, its first message and its members, in that order, since the later rows
// need the ids of the earlier ones. The caller must have checked the recipients.
std::int64_t insertConversation(Context& ctx, const std::vector<std::int64_t>& others) {
    std::int64_t me = ctx.member->id;
    ctx.db.run("INSERT INTO conversations (title, starter_id) VALUES (?1, ?2)", ctx.field("title"), me);
    std::int64_t id = ctx.db.lastInsertID();
    ctx.db.run("INSERT INTO conversation_messages (conversation_id, user_id, created, body) VALUES (?1, ?2, ?3, ?4)", id,
               me, static_cast<std::int64_t>(ctx.now), ctx.field("message"));
    std::int64_t message = ctx.db.lastInsertID();
    // The starter's mark is set to their own message, so the conversation does not show as new to
    // them.
    ctx.db.run("INSERT INTO conversation_members (conversation_id, user_id, last_read_message_id) VALUES (?1, ?2, ?3)",
               id, me, message);
    // The others start at 0, below any message id, so the first message counts as unread. The
    // starter is skipped when also named as a recipient, having a member row already.
    for (std::int64_t other : others)
        if (other != me)
            ctx.db.run("INSERT INTO conversation_members (conversation_id, user_id, last_read_message_id) "
                       "VALUES (?1, ?2, 0)",
                       id, other);
    return id;
}

// IP.Board asks whether the recipients share one conversation
// ("invitation") or each get a copy ("copy").
Reply startConversation(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    if (!mayStartConversations(ctx)) return Reply::failure("You may not start conversations yet.");
    std::vector<std::int64_t> recipients;
    if (auto refusal = resolveRecipients(ctx, recipients)) return *refusal;
    std::string type = ctx.field("type");
    if (ctx.engineIs("ipb") && type != "invitation" && type != "copy")
        return Reply::failure("Please choose how the conversation is sent.");
    // With three recipients, "copy" makes three conversations of two members each, while an
    // invitation makes one of four. Other engines take the shared form whatever "type" says.
    if (ctx.engineIs("ipb") && type == "copy") {
        for (std::int64_t recipient : recipients) insertConversation(ctx, {recipient});
    } else {
        insertConversation(ctx, recipients);
    }
    return Reply::ok(Value());
}

// XenForo asks whether later messages bring the conversation back
// ("delete") or never ("delete_ignore").
Reply leaveConversation(Context& ctx) {
    if (auto refusal = refuse(ctx)) return *refusal;
    std::int64_t id = ctx.number("conversationid");
    if (ctx.db.scalar("SELECT 1 FROM conversation_members WHERE conversation_id = ?1 AND user_id = ?2", 0, id,
                      ctx.member->id) != 1)
        return Reply::failure("Invalid conversation specified.");
    std::string type = ctx.field("delete_type");
    if (ctx.engineIs("xen") && type != "delete" && type != "delete_ignore")
        return Reply::failure("Please choose how to leave the conversation.");
    // Only the membership goes; the messages stay for the remaining members. From here on
    // getConversation refuses this member, since it checks the same row.
    ctx.db.run("DELETE FROM conversation_members WHERE conversation_id = ?1 AND user_id = ?2", id, ctx.member->id);
    return Reply::ok(Value());
}

} // namespace

// The comparison is done in SQL and yields 1 or 0; a missing user falls back to 0. It stands
// outside the unnamed namespace because getConversations uses it as well.
bool mayStartConversations(Context& ctx) {
    return ctx.member &&
           ctx.db.scalar("SELECT title <> 'New Member' FROM users WHERE id = ?1", 0, ctx.member->id) == 1;
}

void addMessageWriteCommands(std::map<std::string, Command, std::less<>>& table) {
    table["send_pm"] = &sendMessage;
    table["delete_pm"] = &deleteMessage;
    table["start_conversation"] = &startConversation;
    table["leave_conversation"] = &leaveConversation;
}

// Looks its members up by name, so the users must be in the database before this runs.
void seedMessageLists(Database& db, std::time_t now) {
    auto id = [&](const char* name) { return db.scalar("SELECT id FROM users WHERE name = ?1", 0, std::string(name)); };
    const std::int64_t fennimore = id("fennimore"), quill = id("quill"), tomasz = id("tomasz");
    const std::vector<std::int64_t> senders = {id("marlow"), id("odette"), id("juniper"), tomasz, id("reeve")};
    // Senders rotate by i % 5: note 1 comes from senders[1], note 5 from senders[0]. Each note is
    // i hours old, so note 1 is the newest and heads the list.
    auto send = [&](std::int64_t to, int count, const char* topic) {
        for (int i = 1; i <= count; ++i) {
            db.run("INSERT INTO pms (sender_id, created, title, body) VALUES (?1, ?2, ?3, ?4)",
                   senders[static_cast<size_t>(i) % senders.size()], static_cast<std::int64_t>(now) - i * 3600,
                   std::string(topic) + " " + std::to_string(i), "Note " + std::to_string(i) + " about the " + topic + ".");
            // Seeded as read, so none of these notes shows up as new.
            db.run("INSERT INTO pm_recipients (pm_id, user_id, unread) VALUES (?1, ?2, 0)", db.lastInsertID(), to);
        }
    };
    // At the default of 10 per page, 16 notes fill one page and leave 6 for a second.
    send(fennimore, 16, "Workshop rota");
    send(quill, 14, "Glue trial");

    // Eleven is one more than the default page of 10, so the list needs a second page.
    // Conversation 1 is an hour old and the most recent.
    for (int i = 1; i <= 11; ++i) {
        db.run("INSERT INTO conversations (title, starter_id) VALUES (?1, ?2)", "Lathe parts " + std::to_string(i),
               tomasz);
        std::int64_t conversation = db.lastInsertID();
        db.run("INSERT INTO conversation_messages (conversation_id, user_id, created, body) VALUES (?1, ?2, ?3, ?4)",
               conversation, tomasz, static_cast<std::int64_t>(now) - i * 3600,
               "Part " + std::to_string(i) + " is on the bench.");
        std::int64_t message = db.lastInsertID();
        // The newest one is unread for fennimore.
        db.run("INSERT INTO conversation_members (conversation_id, user_id, last_read_message_id) VALUES (?1, ?2, ?3)",
               conversation, fennimore, i == 1 ? 0 : message);
        db.run("INSERT INTO conversation_members (conversation_id, user_id, last_read_message_id) VALUES (?1, ?2, ?3)",
               conversation, tomasz, message);
    }
}

} // namespace zd::demo
