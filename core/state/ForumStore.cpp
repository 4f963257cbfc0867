/*
 * Places the forum database on disk, checks and migrates it, and reads and writes its rows over
 * one SQLite connection. copyDBToFinalPath() gives the path, open() wraps a connection to it in a
 * ForumStore, and the destructor closes that connection. health() should be asked before the store
 * is relied on, and updateDatabase() has to succeed before the row methods, because
 * cacheForumInfo() writes the favs column that the migration adds to older stores. Most failures
 * come back as an empty, zero or false answer and not as an exception.
 */
#include "core/state/ForumStore.h"

#include "core/database/SQLDatabase.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zd {

namespace {

// Copies under a name of this process's own and renames it into place, so
// a copy cut short (a full disk, a kill) never leaves a store that looks
// whole; the store holds the person's forums, so only they may read it.
bool copyStore(const std::string& shippedStore, const std::string& target, Error* error) {
    namespace fs = std::filesystem;
    // The process id keeps two instances that copy at the same time out of each other's partial
    // file. One left over under the same id is removed first, because copy_file refuses to
    // overwrite an existing file.
    const std::string partial = target + ".partial-" + std::to_string(::getpid());
    std::error_code code;
    fs::remove(partial, code);
    fs::copy_file(shippedStore, partial, code);
    // The rights are narrowed before the rename, so the copy doesn't appear under its final name
    // with the wider rights of the shipped file.
    if (!code) fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, code);
    if (!code && ::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        // Another instance placed its copy first: that one is the store.
        if (errno == EEXIST) code.clear();
        else if (errno == EINVAL || errno == ENOSYS) {
            // EINVAL and ENOSYS mean that the file system or the kernel doesn't know the
            // no-replace flag. A plain rename would replace an existing target, so its presence is
            // checked first; a target already there leaves the code clear and counts as success.
            if (!FileManager::fileExists(target) && ::rename(partial.c_str(), target.c_str()) != 0)
                code.assign(errno, std::generic_category());
        } else {
            code.assign(errno, std::generic_category());
        }
    }
    // A separate code, so that the clean-up can't overwrite the outcome of the copy. After a
    // successful rename there is no partial file left, and removing an absent file is no error.
    std::error_code ignored;
    fs::remove(partial, ignored);
    if (code && error)
        *error = Error::withDescription(FileManager::ErrorDomain, code.value(),
                                        "Cannot copy \"" + shippedStore + "\": " + code.message());
    return !code;
}

} // namespace

std::optional<std::string> ForumStore::copyDBToFinalPath(const std::string& documentsDirectory,
                                                         const std::string& bundleName,
                                                         const std::string& shippedStore) {
    const std::string folder = Paths::join(documentsDirectory, bundleName);
    const std::string target = Paths::join(folder, FileName);

    bool isDirectory = false;
    if (FileManager::fileExists(folder, &isDirectory)) {
        if (!isDirectory) return std::nullopt;
        // A store already in place is answered untouched; copying again would put the shipped
        // store over the person's forums.
        if (FileManager::fileExists(target)) return target;
        Error error("", 0);
        if (copyStore(shippedStore, target, &error)) return target;
        zlog("DBCopy: Error copying database = %s", error.description().c_str());
        return std::nullopt;
    }

    Error error("", 0);
    // A failure here is only logged, because the copy below decides the answer: without a folder
    // it fails too and nothing is returned.
    if (!FileManager::createDirectory(folder, true, &error)) zlog("DBCopy: Failed to create directory.");
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    if (copyStore(shippedStore, target, &error)) return target;
    zlog("DBCopy: Failed to copy database %s to %s: error = %s", shippedStore.c_str(), target.c_str(),
         error.description().c_str());
    return std::nullopt;
}

ForumStore::ForumStore(std::string path, Ref<SQLDatabase> db) : path_(std::move(path)), db_(std::move(db)) {}

ForumStore::~ForumStore() {
    if (db_) db_->close();
}

std::unique_ptr<ForumStore> ForumStore::open(const std::string& path) {
    Ref<SQLDatabase> db = SQLDatabase::databaseWithPath(path);
    if (!db->openWithFlags(SQLDatabase::OpenReadWrite)) return nullptr;
    db->setLogsErrors(true);
    // The constructor is private, so std::make_unique can't reach it.
    return std::unique_ptr<ForumStore>(new ForumStore(path, std::move(db)));
}

ForumStore::Health ForumStore::health() {
    // Must be called before another statement runs on the connection, since it reads the last
    // error. The mask reduces an extended SQLite code to its primary one: SQLITE_BUSY_SNAPSHOT,
    // 517, becomes 5, which is SQLITE_BUSY.
    auto failure = [this] {
        switch (db_->lastErrorCode() & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return Health::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return Health::Locked;
        default: return Health::Unreadable;
        }
    };
    // quick_check answers the single row "ok" for a sound file and descriptions of the problems
    // otherwise. No text at all means that the statement itself failed, so the error code decides.
    std::optional<std::string> check = db_->stringForQuery("PRAGMA quick_check");
    if (!check) return failure();
    if (check != "ok") return Health::Damaged;
    if (db_->tableExists("forums")) return Health::Readable;
    // An empty file (an interrupted copy) is a valid database without the
    // table; an error on the way is the error's to tell.
    return db_->hadError() ? failure() : Health::Damaged;
}

int ForumStore::schemaVersion() {
    if (!db_->tableExists("version")) return 0;
    return db_->intForQuery("SELECT version FROM version");
}

bool ForumStore::updateDatabase() {
    Ref<SQLResultSet> versionTable = db_->executeQuery("PRAGMA table_info(version)");
    // table_info gives one row per column and none for a missing table, so a first row proves that
    // the version table exists.
    if (versionTable && versionTable->next()) {
        versionTable->close();
        Ref<SQLResultSet> version = db_->executeQuery("SELECT version FROM version");
        if (version && version->next()) {
            // Any version other than 0 counts as current. A later schema version would need this
            // test to compare with CurrentVersion, or stores at version 1 would skip its
            // migration.
            bool current = version->intForColumn("version") != 0;
            version->close();
            if (current) return true;
        }
    }

    // Every step can run again on a store that a failed attempt left behind,
    // and all of them land together or not at all.
    if (!db_->beginTransaction()) return false;
    // Names the step that failed. The chain below stops at the first failure, so no later
    // statement runs before the rollback. The column is looked for first because SQLite's ADD
    // COLUMN has no "if not exists" form, and the version row is deleted before it is inserted so
    // that a repeated run still leaves one row.
    const char* failed = nullptr;
    if (!db_->executeUpdate("CREATE TABLE IF NOT EXISTS version (version integer)")) {
        failed = "creating the version table";
    } else if (!db_->columnExists("forums", "favs") &&
               !db_->executeUpdate("ALTER TABLE forums ADD COLUMN favs varchar")) {
        failed = "adding the favs column";
    } else if (!db_->executeUpdate("UPDATE forums SET favs = ? WHERE favorite = 1", "-1")) {
        failed = "carrying favourites over";
    } else if (!db_->executeUpdate("DELETE FROM version") ||
               !db_->executeUpdate("INSERT INTO version (version) values (?)", CurrentVersion)) {
        failed = "writing the version";
    }
    if (failed) {
        zlog("Forum store: migration stopped while %s; the store stays at version %d", failed, schemaVersion());
        db_->rollback();
        return false;
    }
    // The steps count only once the commit succeeds, so its result is the answer.
    return db_->commit();
}

std::int64_t ForumStore::cacheForumInfo(std::int64_t forumID, const Value& name, const Value& forumURL,
                                        const Value& favs, const Value& iconData) {
    std::optional<std::int64_t> rowID;
    if (Ref<SQLResultSet> rows = db_->executeQuery("SELECT * FROM forums WHERE forumID = ?", forumID)) {
        if (rows->next()) rowID = rows->longLongIntForColumn("id");
        // The lookup is finished before the write to the same table begins.
        rows->close();
    }
    // An update replaces all four stored values and merges nothing, so a caller that wants to keep
    // the old favourites or icon must pass them in again.
    if (rowID) {
        bool written =
            db_->executeUpdate("UPDATE forums SET name = ?, forumURL = ?, forumID = ?, favs = ?, iconData = ? WHERE id = ?",
                               name, forumURL, forumID, favs, iconData, *rowID);
        return written ? *rowID : 0;
    }
    bool written = db_->executeUpdate("INSERT INTO forums (name, forumURL, forumID, favs, iconData) values (?, ?, ?, ?, ?)",
                                      name, forumURL, forumID, favs, iconData);
    return written ? db_->lastInsertRowId() : 0;
}

Value ForumStore::getForumInfoForForumID(std::int64_t forumID) {
    Ref<SQLResultSet> rows = db_->executeQuery("SELECT * FROM forums WHERE forumID = ?", forumID);
    // A failed query and an unknown forum look the same to the caller: both give a null value.
    if (!rows || !rows->next()) return {};

    Dictionary record;
    // The row id goes into the record as text, while forumID stays a number.
    record.set("id", std::to_string(rows->longLongIntForColumn("id")));
    record.set("forumID", static_cast<long long>(rows->longLongIntForColumn("forumID")));
    // A column without text is left out of the record, so readers must expect the key to be
    // missing.
    for (const char* column : {"name", "forumURL", "favs"})
        if (std::optional<std::string> text = rows->stringForColumn(column)) record.set(column, std::move(*text));
    if (std::optional<Data> icon = rows->dataForColumn("iconData")) record.set("iconData", std::move(*icon));
    rows->close();
    return record;
}

std::optional<std::string> ForumStore::forumURLForForumID(std::int64_t forumID) {
    std::optional<std::string> url = db_->stringForQuery("SELECT forumURL FROM forums WHERE forumID = ?", forumID);
    // An empty address is folded into "nothing", so that callers need only one test.
    if (url && url->empty()) return std::nullopt;
    return url;
}

// Removes the rows but keeps the table and the version row, so the store stays readable and isn't
// migrated again.
void ForumStore::nukeForumInfo() { db_->executeUpdate("DELETE FROM forums"); }

namespace {

// "http://127.0.0.1:8080" of "http://127.0.0.1:8080/sites/x"; empty for an
// address without a scheme or host.
std::string originOf(std::string_view address) {
    const size_t scheme = address.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return {};
    // The search starts behind "://", or the slashes of the scheme would be taken for the start of
    // the path. An address without a path gives npos, and the whole of it is the origin.
    const size_t path = address.find_first_of("/?#", scheme + 3);
    std::string_view origin = address.substr(0, path);
    return origin.size() > scheme + 3 ? std::string(origin) : std::string();
}

} // namespace

int ForumStore::moveOrigin(std::string_view previous, std::string_view current) {
    const std::string from = originOf(previous), to = originOf(current);
    // An unusable address on either side, or an unchanged origin, moves nothing and leaves the
    // table alone.
    if (from.empty() || to.empty() || from == to) return 0;
    // Compared as text, so a longer port on the same host ("…:80" and
    // "…:8080") never matches: the origin must end where the address does
    // or where its path begins.
    const auto length = static_cast<std::int64_t>(from.size());
    bool moved = db_->executeUpdate(
        "UPDATE forums SET forumURL = ? || substr(forumURL, ?) WHERE forumURL = ? OR "
        "(substr(forumURL, 1, ?) = ? AND substr(forumURL, ?, 1) IN ('/', '?', '#'))",
        to, length + 1, from, length, from, length + 1);
    return moved ? db_->changes() : 0;
}

std::vector<std::string> ForumStore::splitFavorites(std::string_view favs) {
    std::vector<std::string> favorites;
    // Without this an empty column would come back as a list of one empty id.
    if (favs.empty()) return favorites;
    // Empty entries are kept: "12,,7" gives "12", "" and "7".
    for (size_t start = 0;;) {
        size_t comma = favs.find(',', start);
        favorites.emplace_back(favs.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return favorites;
}

// The reverse of splitFavorites(). Nothing is escaped, so an id must not contain a comma.
std::string ForumStore::joinFavorites(const std::vector<std::string>& favorites) {
    std::string favs;
    for (size_t i = 0; i < favorites.size(); ++i) {
        if (i > 0) favs += ',';
        favs += favorites[i];
    }
    return favs;
}

} // namespace zd
