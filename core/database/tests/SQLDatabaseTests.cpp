/*
 * Exercises the database, its cursors and its statement cache against real SQLite files. Each test
 * starts with a new temporary folder and an open connection holding an empty forums table, and the
 * folder is deleted afterwards, so no rows pass from one test to another. The tests cover binding
 * and reading values, failed and refused calls, transactions, schema lookups, cached statements
 * and cursors read side by side. The lock test opens a second connection on the same path to make
 * the first one wait.
 */
#include "core/database/SQLDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <thread>

namespace zd {
namespace {

class SQLDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "zd-sql-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so afterwards the pattern holds
        // the real folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (folder / "Zendrel.db").string();
        db = SQLDatabase::databaseWithPath(path);
        ASSERT_TRUE(db->open());
        db->setLogsErrors(true);
        ASSERT_TRUE(db->executeUpdate("CREATE TABLE forums (id INTEGER PRIMARY KEY, name TEXT UNIQUE, forumURL TEXT, "
                                      "forumID TEXT, favs BLOB, iconData BLOB, rating REAL, added REAL, big INTEGER)"));
    }
    void TearDown() override {
        // The fixture lets go of the connection before the folder with its file is removed.
        db.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::string path;
    Ref<SQLDatabase> db;
};

TEST_F(SQLDatabaseTest, WritesAndReadsEveryKindOfArgument) {
    // 2 to the power 40 does not fit in 32 bits, so a getter or binding that narrowed it would be
    // noticed.
    const std::int64_t big = std::int64_t{1} << 40;
    Data icon = {0, 1, 2, 255};
    ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name, forumURL, forumID, favs, iconData, rating, added, big) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                  "Support", "http://example.org/forum", Value::decimal("12"), nullptr, icon,
                                  Value::decimal("4.5"), Date{1318283742.5}, big));
    EXPECT_EQ(db->lastInsertRowId(), 1);
    EXPECT_EQ(db->changes(), 1);

    Ref<SQLResultSet> cursor = db->executeQuery("SELECT * FROM forums WHERE name = ?", "Support");
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(cursor->next());
    // The table declares the column as name; the lookup lowercases both sides, so NAME finds it.
    EXPECT_EQ(cursor->stringForColumn("NAME"), "Support");
    EXPECT_EQ(cursor->stringForColumn("forumurl"), "http://example.org/forum");
    // A whole decimal binds as an integer: "12", never "12.0".
    EXPECT_EQ(cursor->stringForColumn("forumID"), "12");
    EXPECT_TRUE(cursor->columnIsNull("favs"));
    // One NULL column is read three ways: as null, as no string and as the number 0.
    EXPECT_EQ(cursor->stringForColumn("favs"), std::nullopt);
    EXPECT_EQ(cursor->intForColumn("favs"), 0);
    EXPECT_EQ(cursor->dataForColumn("iconData"), icon);
    EXPECT_EQ(cursor->dataNoCopyForColumn("iconData")->size(), 4u);
    EXPECT_DOUBLE_EQ(cursor->doubleForColumn("rating"), 4.5);
    // The half second survives because added is a REAL column and .5 has an exact binary form.
    EXPECT_EQ(cursor->dateForColumn("added"), Date{1318283742.5});
    EXPECT_EQ(cursor->longForColumn("big"), big);
    EXPECT_EQ(cursor->longLongIntForColumn("big"), big);
    EXPECT_EQ(cursor->intForColumnIndex(0), 1);
    EXPECT_EQ(cursor->columnNameForIndex(1), "name");
    EXPECT_STREQ(cursor->UTF8StringForColumnName("name"), "Support");

    Value record;
    cursor->kvcMagic(record);
    EXPECT_EQ(record["name"].string(), "Support");
    // kvcMagic skips NULL columns, so the key is absent and not present with an empty value.
    EXPECT_FALSE(record.contains("favs"));

    // The name is unique, so this step reaches the end. next() then closes the cursor, which is
    // why statement() is null below.
    EXPECT_FALSE(cursor->next());
    EXPECT_FALSE(cursor->hasAnotherRow());
    EXPECT_EQ(cursor->statement(), nullptr);
}

TEST_F(SQLDatabaseTest, BooleansIntegersAndDatesBindByKind) {
    // The column has no declared type, so SQLite stores each value as it was bound and typeof
    // shows the binding itself.
    ASSERT_TRUE(db->executeUpdate("CREATE TABLE t (v)"));
    // The last number is above 2 to the power 53, where a double can no longer hold every integer;
    // a detour through floating point would change its digits.
    ASSERT_TRUE(db->executeUpdate("INSERT INTO t VALUES (?), (?), (?), (?), (?)", true, false, 7, Date{2.5},
                                  Value::decimal("12345678901234567")));
    Ref<SQLResultSet> cursor = db->executeQuery("SELECT typeof(v), v FROM t");
    std::vector<std::string> seen;
    while (cursor->next()) seen.push_back(*cursor->stringForColumnIndex(0) + ":" + *cursor->stringForColumnIndex(1));
    EXPECT_EQ(seen, (std::vector<std::string>{"integer:1", "integer:0", "integer:7", "real:2.5",
                                              "integer:12345678901234567"}));
}

TEST_F(SQLDatabaseTest, ArgumentsMayGoAwayRightAfterBinding) {
    // 300 characters are too long for a string's inline buffer, so the text sits on the heap and a
    // binding that kept only a pointer would read changed memory.
    const std::string name(300, 'n');
    ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name, iconData) VALUES (?, ?)", name, Data(5000, 7)));
    Ref<SQLResultSet> cursor;
    {
        Value key = std::string(300, 'n');
        Value bytes = Data(5000, 7);
        cursor = db->executeQuery("SELECT count(*) FROM forums WHERE name = ? AND iconData = ?", key, bytes);
        // Both values are freed and their memory reused before the query runs.
        key = std::string(300, 'x');
        bytes = Data(5000, 9);
    }
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(cursor->next());
    // A count of 0 would mean that the statement compared against the overwritten values.
    EXPECT_EQ(cursor->intForColumnIndex(0), 1);
    cursor->close();
}

TEST_F(SQLDatabaseTest, QueriesRunOnlyWhenStepped) {
    ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name) VALUES ('a'), ('b')"));
    // Opening the cursor only prepares the statement; SQLite does its work in sqlite3_step, which
    // next() calls. Closing without a step therefore deletes nothing, and both rows are still
    // counted.
    Ref<SQLResultSet> unstepped = db->executeQuery("DELETE FROM forums");
    ASSERT_TRUE(unstepped);
    unstepped->close();
    EXPECT_EQ(db->intForQuery("SELECT count(*) FROM forums"), 2);
    EXPECT_TRUE(db->executeUpdate("DELETE FROM forums"));
    EXPECT_EQ(db->intForQuery("SELECT count(*) FROM forums"), 0);
}

TEST_F(SQLDatabaseTest, FailuresAnswerFalseAndKeepTheReason) {
    ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name) VALUES (?)", "dup"));
    // The name column is UNIQUE, so the second insert breaks the constraint; 19 is SQLite's
    // constraint error.
    EXPECT_FALSE(db->executeUpdate("INSERT INTO forums (name) VALUES (?)", "dup"));
    EXPECT_EQ(db->lastErrorCode(), 19);
    EXPECT_NE(db->lastErrorMessage().find("UNIQUE"), std::string::npos);
    EXPECT_TRUE(db->hadError());

    // An error in preparing the query shows up as a null cursor, whereas a query that merely
    // matches nothing gives a cursor whose first next() is false.
    EXPECT_EQ(db->executeQuery("SELECT nothing FROM nowhere"), nullptr);
    EXPECT_EQ(db->lastErrorCode(), 1);

    Ref<SQLResultSet> empty = db->executeQuery("SELECT name FROM forums WHERE name = ?", "missing");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->next());
    // The first false closed the cursor, so this call takes the branch without a statement and
    // must answer false again.
    EXPECT_FALSE(empty->next());
    EXPECT_EQ(db->intForQuery("SELECT id FROM forums WHERE name = ?", "missing"), 0);
    EXPECT_EQ(db->stringForQuery("SELECT name FROM forums WHERE name = ?", "missing"), std::nullopt);
    EXPECT_EQ(db->stringForQuery("SELECT name FROM forums WHERE name = ?", "dup"), "dup");
    // 5 shifted left by 33 is 42949672960, beyond 32 bits, so the value must stay 64 bits wide
    // both when bound and when read.
    EXPECT_EQ(db->longForQuery("SELECT ?", std::int64_t{5} << 33), std::int64_t{5} << 33);

    Ref<SQLResultSet> cursor = db->executeQuery("SELECT name FROM forums");
    ASSERT_TRUE(cursor->next());
    // The lookup's -1 goes on into the index getters, which treat it as a NULL column.
    EXPECT_EQ(cursor->columnIndexForName("nope"), -1);
    EXPECT_EQ(cursor->stringForColumn("nope"), std::nullopt);
    EXPECT_EQ(cursor->intForColumn("nope"), 0);
    cursor->close();

    // Two placeholders with one argument is a caller's mistake, reported by an exception instead
    // of false. The connection must not stay marked as in use after the throw.
    EXPECT_THROW(db->executeUpdate("INSERT INTO forums (name, forumURL) VALUES (?, ?)", "one"), std::invalid_argument);
    EXPECT_FALSE(db->inUse());
}

// An argument SQLite refuses to bind (here a blob or text over the length
// limit) must fail the statement, not store NULL in its place; a cached
// statement stays usable afterwards.
TEST_F(SQLDatabaseTest, AnArgumentSQLiteRefusesFailsTheStatement) {
    // The limit belongs to this connection alone. The 200-byte values exceed it, while the 10-byte
    // blob further down fits.
    sqlite3_limit(db->sqliteHandle(), SQLITE_LIMIT_LENGTH, 100);
    const Data blob(200, 7);
    const std::string text(200, 'x');
    // The first pass prepares statements afresh and the second goes through the cache, where a
    // failed binding could spoil a statement that is used again.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached statements" : "fresh statements");
        db->setShouldCacheStatements(cached);
        EXPECT_FALSE(db->executeUpdate("INSERT INTO forums (name, favs) VALUES (?, ?)", "blob", blob));
        EXPECT_EQ(db->lastErrorCode(), SQLITE_TOOBIG);
        EXPECT_FALSE(db->executeUpdate("INSERT INTO forums (name, forumURL) VALUES (?, ?)", "text", text));
        EXPECT_EQ(db->lastErrorCode(), SQLITE_TOOBIG);
        EXPECT_EQ(db->executeQuery("SELECT id FROM forums WHERE favs = ?", blob), nullptr);
        EXPECT_EQ(db->lastErrorCode(), SQLITE_TOOBIG);
        EXPECT_FALSE(db->inUse());
        // Neither refused insert may leave a row behind, not even one with NULL in place of the
        // value.
        EXPECT_EQ(db->intForQuery("SELECT count(*) FROM forums"), 0);

        EXPECT_TRUE(db->executeUpdate("INSERT INTO forums (name, favs) VALUES (?, ?)", "small", Data(10, 1)));
        EXPECT_EQ(db->intForQuery("SELECT length(favs) FROM forums WHERE name = ?", "small"), 10);
        // The second pass expects an empty table and inserts the unique name small again.
        ASSERT_TRUE(db->executeUpdate("DELETE FROM forums"));
    }
}

TEST_F(SQLDatabaseTest, TransactionsCommitAndRollBack) {
    ASSERT_TRUE(db->beginTransaction());
    EXPECT_TRUE(db->inTransaction());
    // An open transaction counts as use of the connection, although no call is running.
    EXPECT_TRUE(db->inUse());
    ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name) VALUES ('gone')"));
    ASSERT_TRUE(db->rollback());
    EXPECT_FALSE(db->inTransaction());
    // Back at 0, the rollback has undone the insert; the deferred transaction below ends in a
    // commit, and its row stays.
    EXPECT_EQ(db->intForQuery("SELECT count(*) FROM forums"), 0);

    ASSERT_TRUE(db->beginDeferredTransaction());
    ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name) VALUES ('kept')"));
    ASSERT_TRUE(db->commit());
    EXPECT_FALSE(db->inUse());
    EXPECT_EQ(db->intForQuery("SELECT count(*) FROM forums"), 1);
}

TEST_F(SQLDatabaseTest, SchemaHelpersQuoteTableNames) {
    EXPECT_TRUE(db->tableExists("FORUMS"));
    EXPECT_FALSE(db->tableExists("threads"));
    EXPECT_TRUE(db->columnExists("forums", "ForumURL"));
    EXPECT_FALSE(db->columnExists("forums", "missing"));

    // A name is a name, never SQL.
    EXPECT_FALSE(db->columnExists("forums); DROP TABLE forums; --", "name"));
    EXPECT_TRUE(db->tableExists("forums"));
    // The table's name is we"ird: the doubled quote is SQL escaping and the backslashes belong to
    // C++. The lookup below passes the plain name, so it passes only if the helper doubles the
    // quote itself.
    ASSERT_TRUE(db->executeUpdate("CREATE TABLE \"we\"\"ird\" (\"odd col\" TEXT)"));
    EXPECT_TRUE(db->columnExists("we\"ird", "odd col"));

    Ref<SQLResultSet> schema = db->getSchema();
    std::vector<std::string> names;
    while (schema->next()) names.push_back(schema->stringForColumn("name").value_or(""));
    EXPECT_NE(std::find(names.begin(), names.end(), "forums"), names.end());
    EXPECT_TRUE(db->goodConnection());
}

TEST_F(SQLDatabaseTest, CachedStatementsAreReused) {
    db->setShouldCacheStatements(true);
    // The integers 0, 1 and 2 are stored as text because the column is TEXT. That is why the
    // comparison with "1" below counts two rows.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name) VALUES (?)", i));
    Ref<SQLStatement> insert = db->cachedStatementForQuery("INSERT INTO forums (name) VALUES (?)");
    ASSERT_TRUE(insert);
    // Three executions of the same SQL text share one statement, so its counter stands at 3; a
    // statement prepared anew each time would not get there.
    EXPECT_EQ(insert->useCount(), 3);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(db->intForQuery("SELECT count(*) FROM forums WHERE name >= ?", "1"), 2);
    EXPECT_EQ(db->cachedStatementForQuery("SELECT count(*) FROM forums WHERE name >= ?")->useCount(), 2);
    db->close();
    // Closing the connection empties the cache, since its statements belong to that connection.
    EXPECT_EQ(db->cachedStatementForQuery("SELECT count(*) FROM forums WHERE name >= ?"), nullptr);
}

// Two cursors of one cached query at once: the second must not step on with
// the first one's statement and arguments.
TEST_F(SQLDatabaseTest, ACachedQueryStillBeingReadIsNotSharedWithTheNextCursor) {
    db->setShouldCacheStatements(true);
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name, big) VALUES (?, ?)", i, i));
    const char* query = "SELECT big FROM forums WHERE big > ? ORDER BY big";
    // With 0 as argument this cursor yields 1, 2, 3, 4. It is left open on 1, so its statement is
    // in use when the same query is opened again.
    Ref<SQLResultSet> first = db->executeQuery(query, 0);
    ASSERT_TRUE(first && first->next());
    EXPECT_EQ(first->intForColumnIndex(0), 1);

    Ref<SQLResultSet> second = db->executeQuery(query, 2);
    ASSERT_TRUE(second && second->next());
    // An argument of 2 makes 3 the first match. The first cursor must then go on to 2, which shows
    // that its own argument and position were kept.
    EXPECT_EQ(second->intForColumnIndex(0), 3);
    ASSERT_TRUE(first->next());
    EXPECT_EQ(first->intForColumnIndex(0), 2);
    first->close();
    second->close();

    // Nor may a cursor that has not stepped yet have its arguments replaced.
    Ref<SQLResultSet> unread = db->executeQuery(query, 1);
    Ref<SQLResultSet> later = db->executeQuery(query, 3);
    ASSERT_TRUE(unread && unread->next());
    EXPECT_EQ(unread->intForColumnIndex(0), 2);
    ASSERT_TRUE(later && later->next());
    EXPECT_EQ(later->intForColumnIndex(0), 4);
    unread->close();
    later->close();

    // Once they are closed the cache serves the query again.
    EXPECT_EQ(db->intForQuery(query, 3), 4);
}

TEST_F(SQLDatabaseTest, ACallWhileInUseIsRefused) {
    // Setting the flag by hand imitates a call arriving while another is under way. The refusal is
    // by return value, and clearing the flag is enough to make the same update work.
    db->setInUse(true);
    EXPECT_FALSE(db->executeUpdate("DELETE FROM forums"));
    EXPECT_EQ(db->executeQuery("SELECT 1"), nullptr);
    EXPECT_EQ(db->lastInsertRowId(), 0);
    db->setInUse(false);
    EXPECT_TRUE(db->executeUpdate("DELETE FROM forums"));
}

TEST_F(SQLDatabaseTest, OpenFailsForAnUnreachableFile) {
    // SQLite creates a missing file but not missing folders, so this open fails.
    auto missing = SQLDatabase::databaseWithPath((folder / "no" / "such" / "dir.db").string());
    EXPECT_FALSE(missing->open());
    EXPECT_FALSE(missing->goodConnection());
    auto readOnly = SQLDatabase::databaseWithPath((folder / "absent.db").string());
    // Opening read-only does not create the file either, so the absent database is an error.
    EXPECT_FALSE(readOnly->openWithFlags(SQLDatabase::OpenReadOnly));
    EXPECT_FALSE(SQLDatabase::sqliteLibVersion().empty());
}

// A second connection holds the write lock: retries are bounded by count or
// by time, then the call fails with SQLite's busy error.
TEST_F(SQLDatabaseTest, LockedDatabaseIsRetriedThenFails) {
    auto holder = SQLDatabase::databaseWithPath(path);
    ASSERT_TRUE(holder->open());
    // The lock lasts until the holder commits, which happens only in the thread near the end.
    ASSERT_TRUE(holder->beginTransaction());

    db->setBusyRetryTimeout(3);
    EXPECT_FALSE(db->executeUpdate("INSERT INTO forums (name) VALUES (?)", "blocked"));
    EXPECT_EQ(db->lastErrorCode(), 5);
    EXPECT_FALSE(db->inUse());

    // A count of 0 leaves the time limit as the only bound, so the next attempt ends by the clock.
    db->setBusyRetryTimeout(0);
    db->setMaxBusyWait(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(db->executeUpdate("INSERT INTO forums (name) VALUES (?)", "blocked"));
    auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound is exact, because retrying stops only once the limit has passed. The upper
    // one is generous so that a slow machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(db->lastErrorCode(), 5);

    Ref<SQLResultSet> cursor = db->executeQuery("SELECT count(*) FROM forums");
    // The lock may already stop the query from being prepared, giving null, or stop its first
    // step. A count always yields a row otherwise, so a false next() means the read was blocked.
    if (cursor) {
        EXPECT_FALSE(cursor->next());
    }

    // Released while the retries run: the write goes through.
    db->setMaxBusyWait(std::chrono::seconds(5));
    // The commit comes after about 50 milliseconds, well within the five seconds allowed, so the
    // insert meets the lock first and succeeds on a later retry.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder->commit();
    });
    EXPECT_TRUE(db->executeUpdate("INSERT INTO forums (name) VALUES (?)", "after"));
    // The thread uses holder by reference, so it must end before that variable goes out of scope.
    release.join();
    // Only the last insert counts; the two blocked ones left nothing behind.
    EXPECT_EQ(db->intForQuery("SELECT count(*) FROM forums"), 1);
}

TEST_F(SQLDatabaseTest, CursorOutlivingItsDatabaseIsSafe) {
    ASSERT_TRUE(db->executeUpdate("INSERT INTO forums (name) VALUES ('a'), ('b')"));
    Ref<SQLResultSet> cursor = db->executeQuery("SELECT name FROM forums ORDER BY name");
    ASSERT_TRUE(cursor->next());
    // The cursor refers to the database weakly, so this drops the fixture's reference in the
    // middle of a read. The cursor's own hold on the statement must be enough to read the current
    // row and step to the next.
    db.reset();
    EXPECT_EQ(cursor->stringForColumnIndex(0), "a");
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->stringForColumnIndex(0), "b");
    EXPECT_FALSE(cursor->next());
}

} // namespace
} // namespace zd
