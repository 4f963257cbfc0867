// Pictures attached to a post before it is sent: "upload_attachment" keeps
// one under the forum, thread and post start time of the post being
// written and answers its id; "delete_attachment" takes one of the
// member's own back. The post sent under that start time takes the
// member's pictures, and the thread and single-post replies list them with
// the post's own. Only the newest pictures are kept, within a count and a
// byte total, so uploads never fill the disk.

#include "tools/demo-forum/detail/Addon.h"

#include <string_view>

namespace zd::demo {

namespace {

constexpr std::int64_t MostKeptAttachments = 200;
constexpr std::int64_t MostKeptAttachmentBytes = 48 * 1024 * 1024;

// Made on first use. The references are declared, so that deleting a
// thread or a post takes the pictures meant for it (a deletion follows the
// declared references), and a picture goes with its post's link to it.
void ensureTables(Database& db) {
    db.run("CREATE TABLE IF NOT EXISTS attachments ("
           "id INTEGER PRIMARY KEY, site TEXT NOT NULL, forum_id INTEGER NOT NULL, "
           "thread_id INTEGER REFERENCES threads (id), "
           "post_start_time INTEGER NOT NULL, user_id INTEGER NOT NULL, file_name TEXT NOT NULL, "
           "content_type TEXT NOT NULL, data BLOB NOT NULL, created INTEGER NOT NULL)");
    db.run("CREATE TABLE IF NOT EXISTS refused_commands (command TEXT NOT NULL)");
    db.run("CREATE TABLE IF NOT EXISTS post_attachments (attachment_id INTEGER PRIMARY KEY, "
           "post_id INTEGER NOT NULL REFERENCES posts (id))");
    db.run("CREATE TRIGGER IF NOT EXISTS post_attachment_takes_its_picture AFTER DELETE ON post_attachments "
           "BEGIN DELETE FROM attachments WHERE id = OLD.attachment_id; END");
}

// Drops the oldest pictures beyond the count and the byte total. One
// upload is far below the total, so the newest always stays.
void keepNewestAttachments(Database& db) {
    db.run("DELETE FROM attachments WHERE id IN (SELECT id FROM (SELECT id, "
           "ROW_NUMBER() OVER (ORDER BY id DESC) AS place, SUM(LENGTH(data)) OVER (ORDER BY id DESC) AS bytes "
           "FROM attachments) WHERE place > ?1 OR bytes > ?2)",
           MostKeptAttachments, MostKeptAttachmentBytes);
    db.run("DELETE FROM post_attachments WHERE attachment_id NOT IN (SELECT id FROM attachments)");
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
    ensureTables(ctx.db);
    // An add-on that says yes without saying to what, as a broken one may.
    if (ctx.db.scalar("SELECT COUNT(*) FROM refused_commands WHERE command = 'upload_attachment'", 0) > 0) {
        ctx.db.run("DELETE FROM refused_commands WHERE rowid = "
                   "(SELECT MIN(rowid) FROM refused_commands WHERE command = 'upload_attachment')");
        return Reply::ok(Dictionary{});
    }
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

    std::vector<std::uint8_t> bytes(file->content.begin(), file->content.end());
    auto insert = ctx.db.prepare("INSERT INTO attachments (site, forum_id, thread_id, post_start_time, user_id, "
                                 "file_name, content_type, data, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.bindAll(ctx.site.key, forumID, threadID, postStartTime, ctx.member->id, file->fileName, file->contentType);
    insert.bindBlob(8, bytes);
    insert.bind(9, static_cast<std::int64_t>(ctx.now));
    insert.run();
    const std::int64_t id = ctx.db.lastInsertID();
    keepNewestAttachments(ctx.db);
    return Reply::ok(Dictionary{{"attachmentid", id}});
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
    ctx.db.run("DELETE FROM post_attachments WHERE attachment_id = ?1", id);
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

void answerNextUploadWithoutID(Database& db) {
    ensureTables(db);
    db.run("INSERT INTO refused_commands (command) VALUES ('upload_attachment')");
}

void attachUploadsToPost(Context& ctx, std::int64_t postID, std::int64_t forumID, std::int64_t threadID) {
    if (!ctx.member || !ctx.has("poststarttime")) return;
    ensureTables(ctx.db);
    // A picture uploaded for a new thread names no thread; one for a reply
    // names the thread it was meant for.
    ctx.db.run("INSERT OR IGNORE INTO post_attachments (attachment_id, post_id) SELECT id, ?1 FROM attachments "
               "WHERE site = ?2 AND user_id = ?3 AND post_start_time = ?4 AND forum_id = ?5 AND "
               "(thread_id IS NULL OR thread_id = ?6) AND id NOT IN (SELECT attachment_id FROM post_attachments)",
               postID, ctx.site.key, ctx.member->id, ctx.number("poststarttime", -1), forumID, threadID);
}

std::vector<std::string> postAttachmentAddresses(Context& ctx, std::int64_t postID) {
    ensureTables(ctx.db);
    std::vector<std::string> addresses;
    auto rows = ctx.db.prepare("SELECT a.id FROM post_attachments l JOIN attachments a ON a.id = l.attachment_id "
                               "WHERE l.post_id = ?1 AND a.site = ?2 ORDER BY a.id");
    rows.bindAll(postID, ctx.site.key);
    while (rows.step()) addresses.push_back(ctx.origin + AttachmentPath + std::to_string(rows.integer(0)));
    return addresses;
}

bool threadHasAttachments(Context& ctx, std::int64_t threadID) {
    ensureTables(ctx.db);
    return ctx.db.scalar("SELECT 1 FROM post_attachments l JOIN attachments a ON a.id = l.attachment_id "
                         "JOIN posts p ON p.id = l.post_id WHERE p.thread_id = ?1 AND a.site = ?2 LIMIT 1",
                         0, threadID, ctx.site.key) == 1;
}

std::optional<StoredPicture> attachmentPicture(Database& db, std::int64_t id) {
    ensureTables(db);
    auto row = db.prepare("SELECT content_type, data FROM attachments WHERE id = ?1");
    row.bindAll(id);
    if (!row.step()) return std::nullopt;
    return StoredPicture{row.text(0), row.blob(1)};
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
