/*
 * Runs SQL text on one SQLite connection and turns SQLite's result codes into cursors, booleans
 * and log lines. Queries and updates both refuse to start while another call holds the in-use
 * flag, then raise it and let prepare deliver a handle with its arguments bound. From there they
 * part: a query wraps the handle in a statement and cursor without stepping it, while an update
 * steps it at once and then resets or finalizes it. With caching on, handles are kept by their SQL
 * text for the next call. The connection must be opened first, and closing it empties the cache
 * before the handle goes.
 */
#include "core/database/SQLDatabase.h"

#include "core/database/detail/SQLBusyRetry.h"
#include "platform/foundation/Log.h"

#include <sqlite3.h>

#include <charconv>
#include <stdexcept>

namespace zd {

// The header writes these flags as plain numbers and does not include sqlite3.h, so a mismatch has
// to stop the build here.
static_assert(SQLDatabase::OpenReadOnly == SQLITE_OPEN_READONLY);
static_assert(SQLDatabase::OpenReadWrite == SQLITE_OPEN_READWRITE);
static_assert(SQLDatabase::OpenCreate == SQLITE_OPEN_CREATE);

namespace {

// Clears the in-use flag on every way out of a call.
class InUseScope {
public:
    // The caller must test the flag before building a scope. The destructor clears it
    // unconditionally, so a nested scope would release the outer call's claim.
    explicit InUseScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~InUseScope() { flag_ = false; }
    InUseScope(const InUseScope&) = delete;
    InUseScope& operator=(const InUseScope&) = delete;

private:
    bool& flag_;
};

// A decimal whose text is a whole number that fits 64 bits binds as an
// integer, so ids keep every digit.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "42" gives 42, while "4.5" stops at the dot, an empty text
    // has no digits and 9223372036854775808 is out of range. Those three answer nullopt.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

// A statement ready to run: either the cache's, or a fresh handle that the
// caller finalizes or hands to a statement object.
struct SQLDatabase::Prepared {
    // Nothing here finalizes the handle on destruction, so each early exit after preparing has to
    // do it.
    sqlite3_stmt* handle = nullptr;
    // Null means the handle is fresh. Later steps use this to choose between resetting and
    // finalizing.
    Ref<SQLStatement> cached;
};

Ref<SQLDatabase> SQLDatabase::databaseWithPath(std::string path) { return make<SQLDatabase>(std::move(path)); }

SQLDatabase::SQLDatabase(std::string path) : databasePath_(std::move(path)) {}

SQLDatabase::~SQLDatabase() {
    clearCachedStatements();
    // Cursors still open keep their statements; the connection then goes
    // once the last of them is finalized.
    if (db_) sqlite3_close_v2(db_);
}

std::string SQLDatabase::sqliteLibVersion() { return sqlite3_libversion(); }

bool SQLDatabase::open() {
    if (db_) return true;
    // sqlite3_open opens for reading and writing and creates a missing file. Use openWithFlags
    // without OpenCreate to have a missing file fail instead.
    int rc = sqlite3_open(databasePath_.c_str(), &db_);
    if (rc != SQLITE_OK) {
        zlog("error opening!: %d", rc);
        // SQLite usually hands back a handle even when opening fails, and it must be closed.
        // Nulling db_ afterwards lets a later open try again.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool SQLDatabase::openWithFlags(int flags) {
    // A connection that is already open is kept as it is, so different flags take effect only
    // after close.
    if (db_) return true;
    int rc = sqlite3_open_v2(databasePath_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        zlog("error opening!: %d", rc);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

void SQLDatabase::close() {
    clearCachedStatements();
    if (!db_) return;
    detail::SQLBusyRetry busy(busyRetryTimeout_, maxBusyWait_);
    for (;;) {
        // sqlite3_close answers SQLITE_BUSY while statements are not finalized, for example one an
        // open cursor still reads through.
        int rc = sqlite3_close(db_);
        if (rc == SQLITE_OK) break;
        if (rc == SQLITE_BUSY) {
            if (busy.again()) continue;
            zlog("%s:%d", __func__, __LINE__);
            zlog("Database busy, unable to close");
            // db_ is left set on this path, so the connection stays open and close can be called
            // again.
            return;
        }
        zlog("error closing!: %d", rc);
        break;
    }
    db_ = nullptr;
}

// ---------------------------------------------------------------- cache

void SQLDatabase::clearCachedStatements() {
    for (auto& [query, statement] : cachedStatements_) statement->close();
    cachedStatements_.clear();
}

Ref<SQLStatement> SQLDatabase::cachedStatementForQuery(std::string_view query) const {
    // The key is the exact text: "select 1" and "SELECT 1" are separate entries.
    auto found = cachedStatements_.find(std::string(query));
    return found == cachedStatements_.end() ? nullptr : found->second;
}

void SQLDatabase::setCachedStatement(const Ref<SQLStatement>& statement, std::string query) {
    // This has to precede the next line, which moves the text away. An entry already stored under
    // the same text is replaced, but a cursor holding its own Ref keeps the old statement.
    statement->setQuery(query);
    cachedStatements_[std::move(query)] = statement;
}

void SQLDatabase::setShouldCacheStatements(bool on) {
    shouldCacheStatements_ = on;
    if (!on) clearCachedStatements();
}

bool SQLDatabase::goodConnection() {
    if (!db_) return false;
    // The cursor is never stepped: a statement that prepares is proof enough, so a database
    // without tables also answers true. The probe is an ordinary query and fails while another
    // call is in use.
    Ref<SQLResultSet> cursor = executeQuery("select name from sqlite_master where type='table'");
    if (!cursor) return false;
    cursor->close();
    return true;
}

// ---------------------------------------------------------------- running

void SQLDatabase::compainAboutInUse() {
    std::string text = format("The SQLDatabase %s is currently in use.", databasePath_.c_str());
    zlog("%s", text.c_str());
    if (crashOnErrors_) assertionFailed("!inUse", text, __FILE__, __LINE__);
}

void SQLDatabase::logPrepareError(std::string_view sql) {
    // With logging off this returns before the assertion below, so crashOnErrors has no effect
    // here, whereas the in-use complaint heeds it regardless.
    if (!logsErrors_) return;
    std::string line = format("DB Error: %d \"%s\"", lastErrorCode(), lastErrorMessage().c_str());
    zlog("%s", line.c_str());
    zlog("DB Query: %.*s", static_cast<int>(sql.size()), sql.data());
    if (crashOnErrors_) assertionFailed("prepared", line, __FILE__, __LINE__);
}

// Steps 3 to 5 shared by queries and updates: find or prepare the
// statement, then bind the arguments.
std::optional<SQLDatabase::Prepared> SQLDatabase::prepare(const char* operation, std::string_view sql,
                                                          const Array& arguments) {
    if (traceExecution_)
        zlog("%s %s: %.*s", databasePath_.c_str(), operation, static_cast<int>(sql.size()), sql.data());
    if (!db_) {
        zlog("The SQLDatabase %s is not open.", databasePath_.c_str());
        return std::nullopt;
    }

    Prepared prepared;
    if (shouldCacheStatements_) prepared.cached = cachedStatementForQuery(sql);
    // A cached statement that an open cursor reads through is that cursor's:
    // binding anew would change its arguments or fail mid-run, and stepping
    // would go on with its rows. The query gets a statement of its own,
    // which the cache then keeps.
    if (prepared.cached && (prepared.cached->inUse() || !prepared.cached->statement())) prepared.cached = nullptr;
    if (prepared.cached) {
        prepared.handle = prepared.cached->statement();
    } else {
        detail::SQLBusyRetry busy(busyRetryTimeout_, maxBusyWait_);
        for (;;) {
            // The byte length is passed because a string_view need not end in a zero. No tail
            // pointer is requested: SQLite compiles the first statement of the text and ignores
            // what follows it.
            int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &prepared.handle, nullptr);
            if (rc == SQLITE_OK) break;
            sqlite3_finalize(prepared.handle);
            prepared.handle = nullptr;
            if (rc == SQLITE_BUSY) {
                if (busy.again()) continue;
                zlog("%s:%d Database busy (%s)", operation, __LINE__, databasePath_.c_str());
                zlog("Database busy");
                return std::nullopt;
            }
            logPrepareError(sql);
            return std::nullopt;
        }
    }

    const int parameters = sqlite3_bind_parameter_count(prepared.handle);
    // Too few arguments throw instead of answering a failure, while surplus ones are ignored: two
    // parameters and three values bind the first two.
    if (static_cast<size_t>(parameters) > arguments.size()) {
        // The statement must be settled before the throw. A cached one stays in the cache and is
        // reset; a fresh one has no other owner and would leak.
        if (prepared.cached)
            prepared.cached->reset();
        else
            sqlite3_finalize(prepared.handle);
        throw std::invalid_argument(format("%s: the statement takes %d arguments, %zu given: %.*s", operation,
                                           parameters, arguments.size(), static_cast<int>(sql.size()), sql.data()));
    }
    for (int i = 0; i < parameters; ++i) {
        const Value& argument = arguments[static_cast<size_t>(i)];
        if (traceExecution_) zlog("obj: %s", argument.description().c_str());
        // A refused argument (one over SQLite's length limit) would run the
        // statement with NULL in its place.
        if (bindObject(argument, i + 1, prepared.handle) != SQLITE_OK) {
            // Logging comes first because it reads the connection's last error, which later SQLite
            // calls may overwrite.
            logPrepareError(sql);
            // If the third argument is refused, the first two are already bound. Clearing keeps
            // them out of a cached statement's next run.
            sqlite3_clear_bindings(prepared.handle);
            if (!prepared.cached) sqlite3_finalize(prepared.handle);
            return std::nullopt;
        }
    }
    return prepared;
}

int SQLDatabase::bindObject(const Value& object, int column, sqlite3_stmt* statement) {
    switch (object.type()) {
    case Value::Type::Null: return sqlite3_bind_null(statement, column);
    case Value::Type::Data: {
        const Data& bytes = object.data();
        // A null pointer would bind NULL; an empty blob is still a blob.
        static const std::uint8_t empty = 0;
        return sqlite3_bind_blob64(statement, column, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                                   SQLITE_TRANSIENT);
    }
    case Value::Type::Date: return sqlite3_bind_double(statement, column, object.date().seconds);
    case Value::Type::Bool: return sqlite3_bind_int(statement, column, object.boolValue() ? 1 : 0);
    case Value::Type::Integer: return sqlite3_bind_int64(statement, column, object.integerValue());
    case Value::Type::Decimal:
        // A double holds only 53 bits of precision: 9007199254740993 would become
        // 9007199254740992, but bound as an integer it stays exact. A text such as "0.5" takes the
        // double path below.
        if (auto whole = wholeNumber(object.decimalIf()->text)) return sqlite3_bind_int64(statement, column, *whole);
        return sqlite3_bind_double(statement, column, object.doubleValue());
    case Value::Type::String: {
        std::string_view text = object.string();
        return sqlite3_bind_text64(statement, column, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case Value::Type::Array:
    case Value::Type::Dictionary: {
        // Collections are stored as their description. The text dies with this block, so
        // SQLITE_TRANSIENT, which makes SQLite copy it during the call, is required.
        std::string text = object.description();
        return sqlite3_bind_text64(statement, column, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
    // Reached only for a type that no case handles. The nonzero code makes prepare give up.
    return SQLITE_MISUSE;
}

Ref<SQLResultSet> SQLDatabase::executeQueryWithArgumentsInArray(std::string_view sql, const Array& arguments) {
    // This tests the flag alone, not inUse(), which is also true during a transaction and would
    // block every query inside one.
    if (inUse_) {
        compainAboutInUse();
        return nullptr;
    }
    // The flag covers this call, not the cursor's life, so other statements may run while the
    // cursor is open.
    InUseScope scope(inUse_);
    std::optional<Prepared> prepared = prepare("executeQuery", sql, arguments);
    if (!prepared) return nullptr;
    Ref<SQLStatement> statement = prepared->cached;
    if (!statement) {
        statement = make<SQLStatement>(prepared->handle, std::string(sql));
        if (shouldCacheStatements_) setCachedStatement(statement, std::string(sql));
    }
    // The cursor gets a weak reference and so does not keep the database alive. For a database not
    // held by a Ref, the reference is empty.
    Weak<SQLDatabase> parent = std::static_pointer_cast<SQLDatabase>(weak_from_this().lock());
    Ref<SQLResultSet> cursor = SQLResultSet::resultSetWithStatement(statement, std::move(parent));
    cursor->setQuery(std::string(sql));
    statement->setUseCount(statement->useCount() + 1);
    return cursor;
}

bool SQLDatabase::executeUpdateWithArgumentsInArray(std::string_view sql, const Array& arguments) {
    if (inUse_) {
        compainAboutInUse();
        return false;
    }
    InUseScope scope(inUse_);
    std::optional<Prepared> prepared = prepare("executeUpdate", sql, arguments);
    if (!prepared) return false;
    sqlite3_stmt* handle = prepared->handle;

    // Stepping gets a retry budget of its own besides the one used in prepare, so a single update
    // may wait through both.
    detail::SQLBusyRetry busy(busyRetryTimeout_, maxBusyWait_);
    int rc;
    for (;;) {
        rc = sqlite3_step(handle);
        if (rc != SQLITE_BUSY) break;
        if (busy.again()) continue;
        zlog("%s:%d Database busy (%s)", "executeUpdate", __LINE__, databasePath_.c_str());
        zlog("Database busy");
        break;
    }
    ZD_ASSERT(rc != SQLITE_ROW, "executeUpdate runs statements that yield no rows");
    // A busy result was already logged in the loop, so it is left out here.
    if (rc != SQLITE_DONE && rc != SQLITE_BUSY) {
        if (rc == SQLITE_ERROR)
            zlog("Error calling sqlite3_step (%d: %s) SQLITE_ERROR", rc, sqlite3_errmsg(db_));
        else if (rc == SQLITE_MISUSE)
            zlog("Error calling sqlite3_step (%d: %s) SQLITE_MISUSE", rc, sqlite3_errmsg(db_));
        else
            zlog("Unknown error calling sqlite3_step (%d: %s) eu", rc, sqlite3_errmsg(db_));
        zlog("DB Query: %.*s", static_cast<int>(sql.size()), sql.data());
    }

    Ref<SQLStatement> cached = prepared->cached;
    // A fresh handle enters the cache even when its step failed, since the compiled statement can
    // be run again.
    if (!cached && shouldCacheStatements_) {
        cached = make<SQLStatement>(handle, std::string(sql));
        setCachedStatement(cached, std::string(sql));
    }
    if (cached) {
        cached->setUseCount(cached->useCount() + 1);
        // Resetting repeats the error of a failed step, so a constraint violation still ends in
        // false. It also makes the statement bindable again, as SQLite refuses to bind one that is
        // mid-run.
        rc = sqlite3_reset(handle);
    } else {
        // Finalizing answers the step's error, if there was one.
        rc = sqlite3_finalize(handle);
    }
    return rc == SQLITE_OK;
}

std::int64_t SQLDatabase::lastInsertRowId() {
    if (inUse_) {
        compainAboutInUse();
        return 0;
    }
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int SQLDatabase::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

std::string SQLDatabase::lastErrorMessage() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

// Without a connection this is SQLITE_MISUSE, so hadError answers true on a database that is not
// open.
int SQLDatabase::lastErrorCode() const { return db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE; }

bool SQLDatabase::hadError() const {
    int code = lastErrorCode();
    // SQLITE_ROW (100) and SQLITE_DONE (101) report progress, not failure. A constraint error (19)
    // lies inside the range.
    return code > SQLITE_OK && code < SQLITE_ROW;
}

// ---------------------------------------------------------------- transactions

bool SQLDatabase::beginTransaction() {
    // EXCLUSIVE takes the write lock at once, so a competing connection makes this call wait or
    // fail rather than a later statement.
    bool ok = executeUpdate("BEGIN EXCLUSIVE TRANSACTION;");
    if (ok) inTransaction_ = true;
    return ok;
}

bool SQLDatabase::beginDeferredTransaction() {
    // DEFERRED takes no lock until the first read or write, so a busy database may show up only in
    // a later statement.
    bool ok = executeUpdate("BEGIN DEFERRED TRANSACTION;");
    if (ok) inTransaction_ = true;
    return ok;
}

bool SQLDatabase::commit() {
    bool ok = executeUpdate("COMMIT TRANSACTION;");
    // A failed commit, for instance on a busy database, leaves the flag set, so the caller can
    // commit again or roll back. The flag follows these methods and setInTransaction, not a BEGIN
    // or COMMIT passed to executeUpdate directly.
    if (ok) inTransaction_ = false;
    return ok;
}

bool SQLDatabase::rollback() {
    bool ok = executeUpdate("ROLLBACK TRANSACTION;");
    if (ok) inTransaction_ = false;
    return ok;
}

bool SQLDatabase::setKey(std::string_view) { return false; }
bool SQLDatabase::rekey(std::string_view) { return false; }

} // namespace zd
