// ForumStore: the forums the person has opened, kept in a small SQLite file.
//
// One row per forum holds its name, base address, the forum's id, its
// favourite sub-forums and its icon. The data manager places the file on
// first launch by copying the store that ships as a bundle resource, opens
// one connection for the life of the process, brings the schema up to date
// with updateDatabase() and answers the screens' lookups and writes through
// the methods below. Every value reaches SQLite as a bound argument.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class SQLDatabase;

class ForumStore {
public:
    static constexpr const char* FileName = "Zendrel.db";
    // The shipped store: the bundle resource "Zendrel" of type "sqlite".
    static constexpr const char* ResourceName = "Zendrel.sqlite";
    // The schema version that updateDatabase() brings a store to.
    static constexpr int CurrentVersion = 1;

    // The store file "<documents>/<bundle name>/Zendrel.db", copied from
    // `shippedStore` when it isn't there yet; nothing when the folder is
    // taken by a file or the copy fails.
    static std::optional<std::string> copyDBToFinalPath(const std::string& documentsDirectory,
                                                        const std::string& bundleName,
                                                        const std::string& shippedStore);

    // Opens the file; null when SQLite can't open it.
    static std::unique_ptr<ForumStore> open(const std::string& path);
    ~ForumStore();

    const std::string& path() const { return path_; }

    // What a first look at the file finds. Only a Damaged store may be set
    // aside: SQLite reports it corrupt or not a database, or it lacks its
    // table (an interrupted copy). A Locked one is held by another process
    // (busy after the connection's own retries); Unreadable covers the rest
    // (permissions, I/O errors), which the file itself may not be to blame for.
    enum class Health { Readable, Damaged, Locked, Unreadable };
    Health health();
    bool isReadable() { return health() == Health::Readable; }

    // Brings an older store to the current schema in one transaction: a
    // statement that fails undoes the others and leaves the version as it
    // was. True when the store is current afterwards.
    bool updateDatabase();
    // The version row's value; 0 without one.
    int schemaVersion();

    // Updates the row of `forumID`, or inserts one; answers the row id, or 0
    // when the write failed.
    std::int64_t cacheForumInfo(std::int64_t forumID, const Value& name, const Value& forumURL, const Value& favs,
                                const Value& iconData);
    // The forum record, or null when no row holds the forum.
    Value getForumInfoForForumID(std::int64_t forumID);
    // The forum's base address; nothing when no row or no address.
    std::optional<std::string> forumURLForForumID(std::int64_t forumID);
    void nukeForumInfo();
    // Every forum whose address lies on the origin (scheme, host and port)
    // of `previous` moves, path and all, to the origin of `current`: the
    // forums of a local server that came back on another port. Answers how
    // many moved.
    int moveOrigin(std::string_view previous, std::string_view current);

    // Favourite lists as the "favs" column keeps them: ids joined by ",".
    static std::vector<std::string> splitFavorites(std::string_view favs);
    static std::string joinFavorites(const std::vector<std::string>& favorites);

    // The connection, for diagnostics and tests.
    SQLDatabase& database() { return *db_; }

private:
    ForumStore(std::string path, Ref<SQLDatabase> db);

    std::string path_;
    Ref<SQLDatabase> db_;
};

} // namespace zd
