// The forum store on real SQLite files in a temporary folder: placing the
// shipped store, migrating older stores, and every record operation.
#include "core/database/SQLDatabase.h"
#include "core/state/ForumStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace zd {
namespace {

namespace fs = std::filesystem;

// The store as releases before the favourites list shipped it.
constexpr const char* kOldSchema =
    "CREATE TABLE forums (id INTEGER PRIMARY KEY, name TEXT, forumURL TEXT, forumID INTEGER, "
    "favorite INTEGER NOT NULL DEFAULT 0, iconData BLOB)";

class ForumStoreFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep test processes that run at the same time
        // out of each other's folders.
        root = fs::temp_directory_path() /
               ("zd-forumstore-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed before TearDown may have left a folder under the same name, and its
        // old stores would make the CREATE TABLE in makeStore fail.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // A store file made by running `statements`.
    std::string makeStore(const std::string& name, std::initializer_list<const char*> statements) {
        std::string path = (root / name).string();
        Ref<SQLDatabase> db = SQLDatabase::databaseWithPath(path);
        // The ASSERT macros return without a value, so they do not compile in a function that
        // returns one. Failures here are recorded and the helper goes on.
        EXPECT_TRUE(db->open());
        for (const char* sql : statements) EXPECT_TRUE(db->executeUpdate(sql)) << sql;
        // Closed before the path is handed out, so the file is complete on disk when a test copies
        // it, measures it or opens it again.
        db->close();
        return path;
    }

    std::unique_ptr<ForumStore> openStore(const std::string& path) {
        auto store = ForumStore::open(path);
        // A failed open is recorded as a test failure, and the null pointer still goes back to the
        // caller.
        EXPECT_TRUE(store);
        return store;
    }

    fs::path root;
};

TEST_F(ForumStoreFiles, FirstLaunchCopiesTheShippedStoreOnce) {
    std::string shipped = makeStore("shipped.sqlite", {kOldSchema});
    std::string documents = (root / "documents").string();

    std::optional<std::string> path = ForumStore::copyDBToFinalPath(documents, "Zendrel", shipped);
    // Neither "documents" nor the folder inside it exists yet, so the call has to make both
    // levels. The name is used twice, for the folder and for the file.
    ASSERT_EQ(path, (root / "documents/Zendrel/Zendrel.db").string());
    EXPECT_EQ(fs::file_size(*path), fs::file_size(shipped));

    // The next launch finds the file and leaves it alone.
    std::ofstream(*path, std::ios::app) << "x";
    // The extra byte marks the file: a second copy would bring it back to the shipped size. The
    // temporary stream closes at the end of its statement, so the byte is already counted here.
    auto grown = fs::file_size(*path);
    EXPECT_EQ(ForumStore::copyDBToFinalPath(documents, "Zendrel", shipped), path);
    EXPECT_EQ(fs::file_size(*path), grown);

    // The folder exists but the store was removed: copied again.
    fs::remove(*path);
    EXPECT_EQ(ForumStore::copyDBToFinalPath(documents, "Zendrel", shipped), path);
    EXPECT_TRUE(fs::exists(*path));
}

TEST_F(ForumStoreFiles, TheCopyIsTheOwnersOnlyAndAFailedOneLeavesNothing) {
    std::string shipped = makeStore("shipped.sqlite", {kOldSchema});
    // The shipped file is made readable by everyone (0644), so a copy that merely took over its
    // mode would fail the 0600 check below.
    fs::permissions(shipped, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    std::string documents = (root / "documents").string();
    std::optional<std::string> path = ForumStore::copyDBToFinalPath(documents, "Zendrel", shipped);
    ASSERT_TRUE(path);
    struct stat info {};
    ASSERT_EQ(::stat(path->c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
    // bits, so a stray one of those fails the check as well.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((root / "documents/Zendrel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // A copy that fails (here: a folder where the shipped file should be)
    // leaves nothing behind, not even its temporary file.
    fs::create_directories(root / "broken.sqlite/inside");
    EXPECT_EQ(ForumStore::copyDBToFinalPath(documents, "Other", (root / "broken.sqlite").string()), std::nullopt);
    // The folder itself stays after a failed copy. fs::is_empty throws for a missing path, so this
    // line also needs the folder to exist.
    EXPECT_TRUE(fs::is_empty(root / "documents/Other"));
}

TEST_F(ForumStoreFiles, NoPathWhenTheFolderIsTakenOrTheShippedStoreIsMissing) {
    std::string documents = (root / "documents").string();
    fs::create_directories(documents);
    std::ofstream(root / "documents/Zendrel") << "a file where the folder belongs";
    EXPECT_EQ(ForumStore::copyDBToFinalPath(documents, "Zendrel", makeStore("s.sqlite", {kOldSchema})),
              std::nullopt);

    EXPECT_EQ(ForumStore::copyDBToFinalPath(documents, "Other", (root / "missing.sqlite").string()), std::nullopt);
    // The first call may have made the folder, so the second one goes through the case where the
    // folder is there and the store is not.
    EXPECT_EQ(ForumStore::copyDBToFinalPath(documents, "Other", (root / "missing.sqlite").string()), std::nullopt)
        << "a folder left by a failed copy still yields no store";
}

TEST_F(ForumStoreFiles, MigratesAnOlderStoreOnce) {
    auto store = openStore(makeStore("old.db", {kOldSchema,
                                                "INSERT INTO forums (name, forumURL, forumID, favorite) "
                                                "VALUES ('Fav', 'http://a.example', 5, 1)",
                                                "INSERT INTO forums (name, forumURL, forumID, favorite) "
                                                "VALUES ('Plain', 'http://b.example', 6, 0)"}));
    // The old schema has no version table, and a store without one counts as version 0.
    EXPECT_EQ(store->schemaVersion(), 0);
    ASSERT_TRUE(store->updateDatabase());
    EXPECT_EQ(store->schemaVersion(), 1);
    // The old favorite flag of 1 becomes the list "-1". A forum that was no favourite keeps NULL
    // in the new column, and NULL columns are left out of the record.
    EXPECT_EQ(store->getForumInfoForForumID(5)["favs"], Value("-1"));
    EXPECT_FALSE(store->getForumInfoForForumID(6).contains("favs"));

    // Current now: a second launch changes nothing.
    store->cacheForumInfo(5, "Fav", "http://a.example", "12", nullptr);
    // The list was changed to "12" first, so that carrying the old flag over a second time would
    // show up as "-1".
    ASSERT_TRUE(store->updateDatabase());
    EXPECT_EQ(store->getForumInfoForForumID(5)["favs"], Value("12"));
    EXPECT_EQ(store->database().intForQuery("SELECT count(*) FROM version"), 1);
}

TEST_F(ForumStoreFiles, FinishesAStoreThatAnEarlierAttemptLeftHalfDone) {
    // The column and the version table exist, but the version is still 0 and the favourite has not
    // been carried over. The migration has to skip the ALTER TABLE, which SQLite refuses for a
    // column that is already there, and must not add a second version row.
    auto store = openStore(makeStore("half.db", {kOldSchema, "ALTER TABLE forums ADD COLUMN favs varchar",
                                                 "CREATE TABLE version (version integer)",
                                                 "INSERT INTO version VALUES (0)",
                                                 "INSERT INTO forums (forumID, favorite) VALUES (9, 1)"}));
    ASSERT_TRUE(store->updateDatabase());
    EXPECT_EQ(store->schemaVersion(), 1);
    EXPECT_EQ(store->database().intForQuery("SELECT count(*) FROM version"), 1);
    EXPECT_EQ(store->getForumInfoForForumID(9)["favs"], Value("-1"));
}

TEST_F(ForumStoreFiles, AFailedMigrationChangesNothing) {
    // Updates of the forums table are refused, so carrying favourites over fails.
    auto store = openStore(makeStore(
        "refusing.db", {kOldSchema, "INSERT INTO forums (forumID, favorite) VALUES (5, 1)",
                        "CREATE TRIGGER refuse BEFORE UPDATE ON forums BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
    // RAISE(ABORT) undoes just the statement that failed and leaves earlier ones of the
    // transaction in place. The new table and column disappear because the whole migration is
    // rolled back as one transaction, which SQLite allows for schema changes too.
    EXPECT_FALSE(store->updateDatabase());
    EXPECT_EQ(store->schemaVersion(), 0);
    EXPECT_FALSE(store->database().tableExists("version")) << "the version table went with the rest";
    EXPECT_FALSE(store->database().columnExists("forums", "favs")) << "the new column went with the rest";

    // Once the obstacle is gone, the next launch migrates.
    store->database().executeUpdate("DROP TRIGGER refuse");
    // This runs on the same connection, so the failed attempt must not have left its transaction
    // open: SQLite refuses a BEGIN inside another transaction.
    EXPECT_TRUE(store->updateDatabase());
    EXPECT_EQ(store->schemaVersion(), 1);
}

TEST_F(ForumStoreFiles, RecordsRoundTrip) {
    auto store = openStore(makeStore("records.db", {kOldSchema}));
    ASSERT_TRUE(store->updateDatabase());

    // The zero byte in the middle catches an icon handled as a C string, which would end after the
    // first four of its seven bytes.
    const Data icon{0x89, 'P', 'N', 'G', 0, 1, 2};
    // The quotes and the DROP TABLE in the name would break the statement if the text were pasted
    // into the SQL instead of bound as a value.
    std::int64_t row = store->cacheForumInfo(42, "Forum \"one\"'; DROP TABLE forums; --", "http://one.example",
                                             "-1,12", icon);
    ASSERT_GT(row, 0);
    // Saving a known forum id again keeps its row and overwrites all the fields passed. A null
    // list or icon clears the stored one rather than leaving it alone, as the two missing keys
    // below show.
    EXPECT_EQ(store->cacheForumInfo(42, "Renamed", "http://one.example/new", nullptr, nullptr), row)
        << "one row per forum id";

    Value record = store->getForumInfoForForumID(42);
    // The row id comes back as text, while forumID comes back as a number.
    EXPECT_EQ(record["id"], Value(std::to_string(row)));
    EXPECT_EQ(record["forumID"], Value(42));
    EXPECT_EQ(record["name"], Value("Renamed"));
    EXPECT_EQ(record["forumURL"], Value("http://one.example/new"));
    EXPECT_FALSE(record.contains("favs")) << "NULL columns are left out";
    EXPECT_FALSE(record.contains("iconData"));
    EXPECT_EQ(store->forumURLForForumID(42), "http://one.example/new");

    store->cacheForumInfo(43, "Quoted", "", "7", icon);
    EXPECT_EQ(store->getForumInfoForForumID(43)["iconData"], Value(icon));
    EXPECT_EQ(store->forumURLForForumID(43), std::nullopt) << "an empty address is no address";
    EXPECT_EQ(store->forumURLForForumID(44), std::nullopt);
    EXPECT_TRUE(store->getForumInfoForForumID(44).isNull());

    store->nukeForumInfo();
    EXPECT_TRUE(store->getForumInfoForForumID(42).isNull());
    // Clearing the store deletes the rows and keeps the table, so the store can be filled again
    // without a migration.
    EXPECT_TRUE(store->database().tableExists("forums"));
}

// A local forum server that starts on another port takes its forums along;
// forums elsewhere, even on the same host, stay where they are.
TEST_F(ForumStoreFiles, ForumsFollowTheirServerToANewOrigin) {
    auto store = openStore(makeStore("moves.db", {kOldSchema}));
    ASSERT_TRUE(store->updateDatabase());
    struct Case {
        std::int64_t forumID;
        std::string before, after;
    };
    // After the old origin the address must end or go on with "/" or "?". Row 4 begins with the
    // same text, but its port is 400011; row 5 has a shorter port, row 6 another scheme, and row 7
    // holds the host and port later in its path.
    const Case cases[] = {
        {1, "http://127.0.0.1:40001", "http://127.0.0.1:40777"},
        {2, "http://127.0.0.1:40001/sites/patchwork", "http://127.0.0.1:40777/sites/patchwork"},
        {3, "http://127.0.0.1:40001?forum=3", "http://127.0.0.1:40777?forum=3"},
        {4, "http://127.0.0.1:400011/sites/other", "http://127.0.0.1:400011/sites/other"},
        {5, "http://127.0.0.1:4000/sites/other", "http://127.0.0.1:4000/sites/other"},
        {6, "https://127.0.0.1:40001/sites/tls", "https://127.0.0.1:40001/sites/tls"},
        {7, "http://forum.example/sites/127.0.0.1:40001", "http://forum.example/sites/127.0.0.1:40001"},
        {8, "", ""},
    };
    for (const Case& c : cases) store->cacheForumInfo(c.forumID, "Forum", c.before, "-1", Value());

    // The slash at the end of the old origin is ignored. The result is the number of forums moved,
    // here rows 1 to 3.
    EXPECT_EQ(store->moveOrigin("http://127.0.0.1:40001/", "http://127.0.0.1:40777"), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(store->getForumInfoForForumID(c.forumID)["forumURL"], Value(c.after));
    }
    // Three forums now have this origin, yet none is counted, because the two addresses are the
    // same once the slash is dropped.
    EXPECT_EQ(store->moveOrigin("http://127.0.0.1:40777", "http://127.0.0.1:40777/"), 0) << "the same origin";
    // An empty text is a prefix of every address, so without this rule each forum would be given
    // the new origin.
    EXPECT_EQ(store->moveOrigin("", "http://127.0.0.1:40777"), 0) << "no previous address";
}

TEST_F(ForumStoreFiles, TellsADamagedFileFromAStore) {
    std::string garbage = (root / "garbage.db").string();
    std::ofstream(garbage) << std::string(4096, 'z');
    auto store = ForumStore::open(garbage);
    ASSERT_TRUE(store) << "SQLite opens lazily";
    // SQLite reads the file header on first use, not on opening, so the damage shows up in this
    // query and not in open().
    EXPECT_FALSE(store->isReadable());

    // An empty file is a valid database without tables to SQLite, so just looking for a read error
    // would not be enough to refuse it.
    std::ofstream(root / "empty.db").flush();
    auto empty = ForumStore::open((root / "empty.db").string());
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isReadable()) << "a store without its table (an interrupted copy) is no store";

    EXPECT_FALSE(ForumStore::open((root / "missing.db").string())) << "a store is never made from nothing";

    EXPECT_TRUE(openStore(makeStore("good.db", {kOldSchema}))->isReadable());
}

TEST(ForumStore, FavoriteLists) {
    struct Case {
        std::string favs;
        std::vector<std::string> list;
    };
    // The empty text is an empty list, not a list of one empty entry, although both would join to
    // "". The trailing comma in "12," keeps its empty entry, so that joining gives back the same
    // text.
    const Case cases[] = {{"", {}}, {"-1", {"-1"}}, {"-1,12,7", {"-1", "12", "7"}}, {"12,", {"12", ""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.favs);
        EXPECT_EQ(ForumStore::splitFavorites(c.favs), c.list);
        EXPECT_EQ(ForumStore::joinFavorites(c.list), c.favs);
    }
}

} // namespace
} // namespace zd
