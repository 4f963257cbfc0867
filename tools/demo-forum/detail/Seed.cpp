/*
 * Empties the database and fills it with the demo forum's tables and content. seedDatabase drops
 * the old tables, then creates the schema and inserts the rows in one transaction, with rows that
 * others refer to going in first, since foreign keys are enforced. Ages in the content are counted
 * back from the now passed in, so the forum looks equally fresh whenever it is seeded. Ids that
 * SQLite assigns are collected on the way, because votes, read marks and conversation members are
 * given as positions or counts and have to be turned into ids. schemaVersion reads back the
 * version stored by the seed.
 */
#include "tools/demo-forum/detail/Seed.h"
#include "tools/demo-forum/detail/OpeningSites.h"

#include "tools/demo-forum/detail/Addon.h"
#include "tools/demo-forum/detail/SeedContent.h"
#include "tools/demo-forum/detail/Secrets.h"
#include "tools/demo-forum/detail/SiteUnread.h"

#include <map>

namespace zd::demo {

namespace {

// The statements have no IF NOT EXISTS, so they need the empty database that dropEverything
// leaves. Names of users and push accounts are unique without regard to ASCII case. Columns
// without NOT NULL, such as a forum's parent_id, link and password_hash, use NULL for "none".
// Deleting a session also deletes its session_unlocks rows, while the other references block the
// deletion of a row still in use.
constexpr const char* Schema = R"SQL(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    title TEXT NOT NULL,
    joined INTEGER NOT NULL,
    signature TEXT NOT NULL DEFAULT '',
    moderator INTEGER NOT NULL DEFAULT 0,
    last_active INTEGER NOT NULL);
CREATE TABLE forums (
    id INTEGER PRIMARY KEY,
    parent_id INTEGER REFERENCES forums (id),
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    is_category INTEGER NOT NULL DEFAULT 0,
    link TEXT,
    password_hash TEXT);
CREATE TABLE threads (
    id INTEGER PRIMARY KEY,
    forum_id INTEGER NOT NULL REFERENCES forums (id),
    title TEXT NOT NULL,
    prefix TEXT,
    sticky INTEGER NOT NULL DEFAULT 0,
    closed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE posts (
    id INTEGER PRIMARY KEY,
    thread_id INTEGER NOT NULL REFERENCES threads (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    created INTEGER NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    body TEXT NOT NULL);
CREATE INDEX posts_by_thread ON posts (thread_id, id);
CREATE TABLE announcements (
    id INTEGER PRIMARY KEY,
    forum_id INTEGER NOT NULL REFERENCES forums (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    created INTEGER NOT NULL,
    title TEXT NOT NULL,
    body TEXT NOT NULL);
CREATE TABLE polls (
    id INTEGER PRIMARY KEY,
    thread_id INTEGER NOT NULL UNIQUE REFERENCES threads (id),
    question TEXT NOT NULL,
    multiple INTEGER NOT NULL DEFAULT 0);
CREATE TABLE poll_options (
    id INTEGER PRIMARY KEY,
    poll_id INTEGER NOT NULL REFERENCES polls (id),
    position INTEGER NOT NULL,
    title TEXT NOT NULL);
CREATE TABLE poll_votes (
    poll_id INTEGER NOT NULL REFERENCES polls (id),
    option_id INTEGER NOT NULL REFERENCES poll_options (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    PRIMARY KEY (poll_id, option_id, user_id));
CREATE TABLE thread_reads (
    user_id INTEGER NOT NULL REFERENCES users (id),
    thread_id INTEGER NOT NULL REFERENCES threads (id),
    last_post_id INTEGER NOT NULL,
    PRIMARY KEY (user_id, thread_id));
CREATE TABLE subscriptions (
    user_id INTEGER NOT NULL REFERENCES users (id),
    thread_id INTEGER NOT NULL REFERENCES threads (id),
    PRIMARY KEY (user_id, thread_id));
CREATE TABLE pms (
    id INTEGER PRIMARY KEY,
    sender_id INTEGER NOT NULL REFERENCES users (id),
    created INTEGER NOT NULL,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    sender_deleted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE pm_recipients (
    pm_id INTEGER NOT NULL REFERENCES pms (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    unread INTEGER NOT NULL DEFAULT 1,
    deleted INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (pm_id, user_id));
CREATE TABLE conversations (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    starter_id INTEGER NOT NULL REFERENCES users (id));
CREATE TABLE conversation_members (
    conversation_id INTEGER NOT NULL REFERENCES conversations (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    last_read_message_id INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (conversation_id, user_id));
CREATE TABLE conversation_messages (
    id INTEGER PRIMARY KEY,
    conversation_id INTEGER NOT NULL REFERENCES conversations (id),
    user_id INTEGER NOT NULL REFERENCES users (id),
    created INTEGER NOT NULL,
    body TEXT NOT NULL);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    site TEXT NOT NULL,
    user_id INTEGER REFERENCES users (id),
    created INTEGER NOT NULL,
    last_seen INTEGER NOT NULL);
CREATE TABLE session_unlocks (
    token_hash TEXT NOT NULL REFERENCES sessions (token_hash) ON DELETE CASCADE,
    forum_id INTEGER NOT NULL REFERENCES forums (id),
    PRIMARY KEY (token_hash, forum_id));
CREATE TABLE searches (
    id INTEGER PRIMARY KEY,
    created INTEGER NOT NULL,
    show_posts INTEGER NOT NULL,
    items TEXT NOT NULL);
CREATE TABLE directory_categories (
    id INTEGER PRIMARY KEY,
    parent_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL);
CREATE TABLE directory_forums (
    id INTEGER PRIMARY KEY,
    category_id INTEGER NOT NULL REFERENCES directory_categories (id),
    name TEXT NOT NULL,
    description TEXT NOT NULL,
    site_key TEXT NOT NULL UNIQUE,
    engine TEXT NOT NULL,
    version TEXT NOT NULL,
    listed INTEGER NOT NULL,
    opens INTEGER NOT NULL DEFAULT 0);
CREATE TABLE push_accounts (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    email TEXT NOT NULL,
    password_hash TEXT NOT NULL,
    verified INTEGER NOT NULL DEFAULT 0);
CREATE TABLE push_devices (
    account_id INTEGER NOT NULL REFERENCES push_accounts (id),
    token TEXT NOT NULL,
    active INTEGER NOT NULL,
    notices INTEGER NOT NULL DEFAULT 0,
    forum_id TEXT,
    branded INTEGER NOT NULL DEFAULT 0,
    updated INTEGER NOT NULL,
    PRIMARY KEY (account_id, token));
CREATE TABLE reports (
    id INTEGER PRIMARY KEY,
    received INTEGER NOT NULL,
    url TEXT NOT NULL,
    postdata TEXT NOT NULL,
    response TEXT NOT NULL,
    version TEXT NOT NULL,
    appname TEXT NOT NULL);
)SQL";

// The names are collected before the first drop, so the list is not read while the schema changes
// under it. With foreign keys off the tables can go in whatever order they are listed; enforcement
// is on again afterwards, and the inserts of the seed run under it. SQLite's internal tables are
// skipped because they cannot be dropped.
void dropEverything(Database& db) {
    std::vector<std::string> tables;
    auto list = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (list.step()) tables.push_back(list.text(0));
    db.exec("PRAGMA foreign_keys = OFF");
    for (const std::string& table : tables) db.exec("DROP TABLE IF EXISTS \"" + table + "\"");
    db.exec("PRAGMA foreign_keys = ON");
}

} // namespace

// Gives 0 for a database without a meta table, without a version row or with a value that is not a
// number. The table is looked up first because preparing a query on a missing table is an error in
// SQLite.
int schemaVersion(Database& db) {
    if (db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'", 0) == 0) return 0;
    auto statement = db.prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    return statement.step() ? std::atoi(statement.text(0).c_str()) : 0;
}

void seedDatabase(Database& db, const SeedSecrets& secrets, std::time_t now) {
    const SeedContent& content = seedContent();
    // Minutes are widened before the multiplication, so the seconds are counted in 64 bits:
    // ago(90) is now less 5400.
    auto ago = [now](int minutes) { return static_cast<std::int64_t>(now) - static_cast<std::int64_t>(minutes) * 60; };

    dropEverything(db);
    Transaction transaction(db);
    db.exec(Schema);
    db.run("INSERT INTO meta (key, value) VALUES ('schema_version', ?1), ('seeded', ?2)", std::to_string(SchemaVersion),
           std::to_string(now));
    for (const auto& [key, value] : content.settings) db.run("INSERT INTO settings (key, value) VALUES (?1, ?2)", key, value);

    // Every seeded member and the push account share one password, so they
    // share its digest: a seed then costs two key derivations instead of one
    // per member, which is most of a fresh start.
    const std::string memberHash = hashPassword(secrets.memberPassword);
    // Users, forums and threads keep the ids given in the content, since posts, votes and messages
    // name them by those ids.
    for (const SeedUser& user : content.users) {
        db.run("INSERT INTO users (id, name, password_hash, title, joined, signature, moderator, last_active) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
               user.id, user.name, memberHash, user.title, ago(user.joinedDaysAgo * 24 * 60),
               user.signature, user.moderator, ago(user.activeMinutesAgo));
    }

    // Counts the forums placed so far under each parent, with 0 for the top level. Forums with the
    // parents 0, 1, 1, 0 get the positions 0, 0, 1, 1, so the order of the content is the order
    // among siblings.
    std::map<int, int> positions;
    for (const SeedForum& forum : content.forums) {
        std::optional<std::int64_t> parent;
        // Parent 0 is stored as NULL, which the foreign key does not check. A real parent is
        // checked at once, so it must stand before its children in the content.
        if (forum.parent) parent = forum.parent;
        std::optional<std::string> link, password;
        if (!forum.link.empty()) link = forum.link;
        // Unlike the members' shared digest, each protected forum gets its own salt and costs a
        // key derivation of its own.
        if (forum.passwordProtected) password = hashPassword(secrets.forumPassword);
        db.run("INSERT INTO forums (id, parent_id, position, name, description, is_category, link, password_hash) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
               forum.id, parent, positions[forum.parent]++, forum.name, forum.description, forum.category, link, password);
    }

    // Post ids of each thread, in order, for the read marks below.
    std::map<int, std::vector<std::int64_t>> postIDs;
    // Prepared once and used for all posts. It is reset before each round because SQLite refuses
    // new values on a statement that has run and was not reset.
    auto insertPost = db.prepare("INSERT INTO posts (thread_id, user_id, created, title, body) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const SeedThread& thread : content.threads) {
        std::optional<std::string> prefix;
        if (!thread.prefix.empty()) prefix = thread.prefix;
        db.run("INSERT INTO threads (id, forum_id, title, prefix, sticky) VALUES (?1, ?2, ?3, ?4, ?5)", thread.id,
               thread.forum, thread.title, prefix, thread.sticky);
        bool first = true;
        for (const SeedPost& post : thread.posts) {
            insertPost.reset();
            insertPost.bindAll(thread.id, post.user, ago(post.minutesAgo), first ? thread.title : "Re: " + thread.title,
                               post.body);
            insertPost.run();
            // The id must be read before another insert replaces it. The vector follows the order
            // of the posts, so index 2 holds the id of the thread's third post.
            postIDs[thread.id].push_back(db.lastInsertID());
            first = false;
        }
    }

    for (const SeedAnnouncement& announcement : content.announcements) {
        db.run("INSERT INTO announcements (forum_id, user_id, created, title, body) VALUES (?1, ?2, ?3, ?4, ?5)",
               announcement.forum, announcement.user, ago(announcement.minutesAgo), announcement.title, announcement.body);
    }

    for (const SeedPoll& poll : content.polls) {
        db.run("INSERT INTO polls (thread_id, question, multiple) VALUES (?1, ?2, ?3)", poll.thread, poll.question,
               poll.multiple);
        std::int64_t pollID = db.lastInsertID();
        std::vector<std::int64_t> optionIDs;
        for (size_t i = 0; i < poll.options.size(); ++i) {
            db.run("INSERT INTO poll_options (poll_id, position, title) VALUES (?1, ?2, ?3)", pollID,
                   static_cast<int>(i), poll.options[i]);
            optionIDs.push_back(db.lastInsertID());
        }
        // A vote names its option by position from 0, so option 1 is the second id collected
        // above. A position outside the poll throws and ends the seed.
        for (const auto& [user, option] : poll.votes)
            db.run("INSERT INTO poll_votes (poll_id, option_id, user_id) VALUES (?1, ?2, ?3)", pollID,
                   optionIDs.at(static_cast<size_t>(option)), user);
    }

    for (const SeedMessage& message : content.messages) {
        db.run("INSERT INTO pms (sender_id, created, title, body) VALUES (?1, ?2, ?3, ?4)", message.from,
               ago(message.minutesAgo), message.title, message.body);
        // One message is stored once, with a row for each recipient; the unread flag of the
        // content applies to all of them.
        std::int64_t pmID = db.lastInsertID();
        for (int recipient : message.to)
            db.run("INSERT INTO pm_recipients (pm_id, user_id, unread) VALUES (?1, ?2, ?3)", pmID, recipient,
                   message.unread);
    }

    for (const SeedConversation& conversation : content.conversations) {
        // The first member listed is taken as the starter, so a conversation needs at least one
        // member.
        db.run("INSERT INTO conversations (title, starter_id) VALUES (?1, ?2)", conversation.title,
               conversation.members.front());
        std::int64_t conversationID = db.lastInsertID();
        std::vector<std::int64_t> messageIDs;
        for (const SeedPost& message : conversation.messages) {
            db.run("INSERT INTO conversation_messages (conversation_id, user_id, created, body) VALUES (?1, ?2, ?3, ?4)",
                   conversationID, message.user, ago(message.minutesAgo), message.body);
            messageIDs.push_back(db.lastInsertID());
        }
        for (size_t i = 0; i < conversation.members.size(); ++i) {
            // read runs parallel to members and counts messages: 3 becomes the id at index 2, and
            // 0 or less is stored as 0, for nothing read. A list that is too short, or a count
            // beyond the messages, throws.
            int read = conversation.read.at(i);
            std::int64_t lastRead = read > 0 ? messageIDs.at(static_cast<size_t>(read) - 1) : 0;
            db.run("INSERT INTO conversation_members (conversation_id, user_id, last_read_message_id) VALUES (?1, ?2, ?3)",
                   conversationID, conversation.members[i], lastRead);
        }
    }

    for (const auto& [user, thread] : content.subscriptions)
        db.run("INSERT INTO subscriptions (user_id, thread_id) VALUES (?1, ?2)", user, thread);
    for (const SeedRead& read : content.reads) {
        const auto& ids = postIDs.at(read.thread);
        // A negative count marks the whole thread as read, and 3 marks it up to its third post.
        // Zero is not allowed here: less one it wraps to a huge index and at throws, so a thread
        // nobody has read has no entry in reads. The thread must have seeded posts, or the lookup
        // above throws.
        std::int64_t last = read.postsRead < 0 ? ids.back() : ids.at(static_cast<size_t>(read.postsRead) - 1);
        db.run("INSERT INTO thread_reads (user_id, thread_id, last_post_id) VALUES (?1, ?2, ?3)", read.user, read.thread,
               last);
    }

    // Categories bring their own ids because the directory's forums refer to them; the forums
    // themselves are numbered by SQLite.
    for (const SeedDirectoryCategory& category : content.directoryCategories)
        db.run("INSERT INTO directory_categories (id, parent_id, name, description) VALUES (?1, ?2, ?3, ?4)", category.id,
               category.parent, category.name, category.description);
    for (const SeedDirectoryForum& forum : content.directoryForums)
        db.run("INSERT INTO directory_forums (category_id, name, description, site_key, engine, version, listed, opens) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
               forum.category, forum.name, forum.description, forum.key, forum.engine, forum.version,
               ago(forum.daysListed * 24 * 60), forum.opens);

    // The account starts out verified, and shares the members' password through memberHash.
    db.run("INSERT INTO push_accounts (name, email, password_hash, verified) VALUES (?1, ?2, ?3, 1)", "demo",
           "demo@example.org", memberHash);

    // These steps get a database whose basic rows are in place, and they run before the commit, so
    // what they write through db belongs to the same transaction.
    seedOpeningSites(db);
    seedThreadContent(db, now);
    seedForumListSettings(db);
    seedSiteUnread(db);
    seedProfiles(db);
    seedMessageLists(db, now);
    seedPolls(db, now);
    seedSubscriptionNews(db);

    // The schema version was written in this same transaction, so it becomes visible only together
    // with the complete content, and a seed that stops halfway does not leave a current version
    // behind.
    transaction.commit();
}

} // namespace zd::demo
