// Pictures attached to a post before it is sent: "upload_attachment" keeps
// one under the forum, thread and post start time of the post being
// written and answers its id; "delete_attachment" takes one of the
// member's own back. The pictures stay apart from the posts: no post
// command reads them back.

#include "tools/demo-forum/detail/Addon.h"

#include <string_view>

namespace zd::demo {

namespace {

// Made on first use, so a database seeded before attachments existed
// gains the tables without a reseed.
void ensureTables(Database& db) {
    db.run("CREATE TABLE IF NOT EXISTS attachments ("
           "id INTEGER PRIMARY KEY, site TEXT NOT NULL, forum_id INTEGER NOT NULL, thread_id INTEGER, "
           "post_start_time INTEGER NOT NULL, user_id INTEGER NOT NULL, file_name TEXT NOT NULL, "
           "content_type TEXT NOT NULL, data BLOB NOT NULL, created INTEGER NOT NULL)");
    db.run("CREATE TABLE IF NOT EXISTS refused_commands (command TEXT NOT NULL)");
}

// Only pictures are kept: PNG, JPEG or GIF by their first bytes.
bool isPicture(std::string_view bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xff\xd8\xff") || bytes.starts_with("GIF87a") ||
           bytes.starts_with("GIF89a");
}

const UploadedFile* fileNamed(const Context& ctx, std::string_view name) {
    if (!ctx.files) return nullptr;
    for (const UploadedFile& file : *ctx.files)
        if (file.fieldName == name) return &file;
    return nullptr;
}

Reply uploadAttachment(Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to attach files.");
    std::int64_t forumID = ctx.number("forumid");
    if (auto refusal = checkForumAccess(ctx, forumID)) return *refusal;
    std::optional<std::int64_t> threadID;
    if (ctx.has("threadid")) {
        threadID = ctx.number("threadid");
        if (ctx.db.scalar("SELECT COUNT(*) FROM threads WHERE id = ?1 AND forum_id = ?2", 0, *threadID, forumID) == 0)
            return Reply::failure("Invalid thread specified.");
    }
    std::int64_t postStartTime = ctx.number("poststarttime", -1);
    if (postStartTime < 0) return Reply::failure("The post start time is missing.");
    const UploadedFile* file = fileNamed(ctx, "attachment");
    if (!file || file->content.empty()) return Reply::failure("No file was uploaded.");
    if (!isPicture(file->content)) return Reply::failure("Only pictures (PNG, JPEG or GIF) may be attached.");

    ensureTables(ctx.db);
    std::vector<std::uint8_t> bytes(file->content.begin(), file->content.end());
    auto insert = ctx.db.prepare("INSERT INTO attachments (site, forum_id, thread_id, post_start_time, user_id, "
                                 "file_name, content_type, data, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.bindAll(ctx.site.key, forumID, threadID, postStartTime, ctx.member->id, file->fileName, file->contentType);
    insert.bindBlob(8, bytes);
    insert.bind(9, static_cast<std::int64_t>(ctx.now));
    insert.run();
    return Reply::ok(Dictionary{{"attachmentid", ctx.db.lastInsertID()}});
}

Reply deleteAttachment(Context& ctx) {
    if (!ctx.member) return Reply::failure("You must be logged in to remove attachments.");
    ensureTables(ctx.db);
    if (ctx.db.scalar("SELECT COUNT(*) FROM refused_commands WHERE command = 'delete_attachment'", 0) > 0) {
        ctx.db.run("DELETE FROM refused_commands WHERE rowid = "
                   "(SELECT MIN(rowid) FROM refused_commands WHERE command = 'delete_attachment')");
        return Reply::failure("The attachment could not be removed right now. Please try again later.");
    }
    std::int64_t id = ctx.number("attachmentid", -1);
    std::int64_t postStartTime = ctx.number("poststarttime", -1);
    // Only the member's own picture, of the post being written.
    if (ctx.db.scalar("SELECT COUNT(*) FROM attachments WHERE id = ?1 AND site = ?2 AND user_id = ?3 AND "
                      "post_start_time = ?4",
                      0, id, ctx.site.key, ctx.member->id, postStartTime) == 0)
        return Reply::failure("You may not remove that attachment.");
    ctx.db.run("DELETE FROM attachments WHERE id = ?1", id);
    return Reply::ok(Dictionary{{"attachmentid", id}});
}

} // namespace

void addAttachmentCommands(std::map<std::string, Command, std::less<>>& table) {
    table["upload_attachment"] = &uploadAttachment;
    table["delete_attachment"] = &deleteAttachment;
}

void refuseNextAttachmentDeletion(Database& db) {
    ensureTables(db);
    db.run("INSERT INTO refused_commands (command) VALUES ('delete_attachment')");
}

std::vector<AttachmentRecord> attachmentRecords(Database& db) {
    ensureTables(db);
    std::vector<AttachmentRecord> records;
    auto rows = db.prepare("SELECT a.id, a.forum_id, COALESCE(a.thread_id, 0), a.post_start_time, "
                           "COALESCE(u.name, ''), a.file_name, LENGTH(a.data) FROM attachments a "
                           "LEFT JOIN users u ON u.id = a.user_id ORDER BY a.id");
    while (rows.step())
        records.push_back({rows.integer(0), rows.integer(1), rows.integer(2), rows.integer(3), rows.text(4),
                           rows.text(5), static_cast<size_t>(rows.integer(6))});
    return records;
}

} // namespace zd::demo
