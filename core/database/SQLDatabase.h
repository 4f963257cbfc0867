// SQLDatabase: one SQLite connection with bound-argument statements.
//
// The forum store opens its file once (databaseWithPath, open), reads with
// executeQuery and the cursor's next and column getters, writes with
// executeUpdate, and closes each cursor when done. Arguments are Values,
// bound to the "?" parameters in order and copied into SQLite, so they may
// go away as soon as the call returns. A busy database is retried every
// 20 microseconds until busyRetryTimeout retries or maxBusyWait have passed,
// then the call fails with SQLite's error. Failures answer null, false or 0,
// are logged when logsErrors is on, and leave lastErrorCode and
// lastErrorMessage readable. One call runs at a time on one object.
#pragma once

#include "core/database/SQLResultSet.h"
#include "core/database/SQLStatement.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace zd {

class SQLDatabase : public Object {
public:
    // Flags of openWithFlags, as SQLite numbers them.
    static constexpr int OpenReadOnly = 0x01;
    static constexpr int OpenReadWrite = 0x02;
    static constexpr int OpenCreate = 0x04;

    static constexpr std::chrono::milliseconds kDefaultMaxBusyWait{2000};

    static Ref<SQLDatabase> databaseWithPath(std::string path);
    // Keeps the path; does not open.
    explicit SQLDatabase(std::string path);
    ~SQLDatabase() override;

    static std::string sqliteLibVersion();

    const std::string& databasePath() const { return databasePath_; }
    sqlite3* sqliteHandle() const { return db_; }

    bool open();
    bool openWithFlags(int flags);
    void close();

    // ---- Statement cache (off unless shouldCacheStatements is set)
    void clearCachedStatements();
    Ref<SQLStatement> cachedStatementForQuery(std::string_view query) const;
    void setCachedStatement(const Ref<SQLStatement>& statement, std::string query);

    // Whether the connection is open and answers a query of the schema.
    bool goodConnection();

    // ---- Running statements
    // Prepares and binds; the statement runs only as the cursor's next steps
    // it, so data-changing SQL belongs in executeUpdate.
    template <typename... Args> Ref<SQLResultSet> executeQuery(std::string_view sql, const Args&... args) {
        return executeQueryWithArgumentsInArray(sql, Array{Value(args)...});
    }
    Ref<SQLResultSet> executeQueryWithArgumentsInArray(std::string_view sql, const Array& arguments);
    // Prepares, binds and runs to completion; a statement that yields rows
    // is a programming error.
    template <typename... Args> bool executeUpdate(std::string_view sql, const Args&... args) {
        return executeUpdateWithArgumentsInArray(sql, Array{Value(args)...});
    }
    bool executeUpdateWithArgumentsInArray(std::string_view sql, const Array& arguments);

    std::int64_t lastInsertRowId();
    int changes() const;
    std::string lastErrorMessage() const;
    int lastErrorCode() const;
    bool hadError() const;

    // ---- Transactions
    bool beginTransaction();
    bool beginDeferredTransaction();
    bool commit();
    bool rollback();

    // No encryption: both always answer false.
    bool setKey(std::string_view key);
    bool rekey(std::string_view key);

    void compainAboutInUse();
    // Answers SQLite's result code; anything but 0 means the argument is not bound.
    int bindObject(const Value& object, int column, sqlite3_stmt* statement);

    // ---- Convenience queries: the first column of the first row.
    template <typename... Args> std::optional<std::string> stringForQuery(std::string_view sql, const Args&... args) {
        return firstValueForQuery(sql, Array{Value(args)...}, &SQLResultSet::stringForColumnIndex);
    }
    template <typename... Args> int intForQuery(std::string_view sql, const Args&... args) {
        return firstValueForQuery(sql, Array{Value(args)...}, &SQLResultSet::intForColumnIndex);
    }
    template <typename... Args> std::int64_t longForQuery(std::string_view sql, const Args&... args) {
        return firstValueForQuery(sql, Array{Value(args)...}, &SQLResultSet::longForColumnIndex);
    }
    template <typename... Args> bool boolForQuery(std::string_view sql, const Args&... args) {
        return firstValueForQuery(sql, Array{Value(args)...}, &SQLResultSet::boolForColumnIndex);
    }
    template <typename... Args> double doubleForQuery(std::string_view sql, const Args&... args) {
        return firstValueForQuery(sql, Array{Value(args)...}, &SQLResultSet::doubleForColumnIndex);
    }
    template <typename... Args> std::optional<Data> dataForQuery(std::string_view sql, const Args&... args) {
        return firstValueForQuery(sql, Array{Value(args)...}, &SQLResultSet::dataForColumnIndex);
    }

    // ---- Schema
    // Table names compare without regard to letter case.
    bool tableExists(std::string_view tableName);
    // Every table, index, view and trigger, temporary ones included.
    Ref<SQLResultSet> getSchema();
    // One row per column of the table ("cid", "name", "type", ...).
    Ref<SQLResultSet> getTableSchema(std::string_view tableName);
    bool columnExists(std::string_view tableName, std::string_view columnName);

    // ---- Settings
    bool logsErrors() const { return logsErrors_; }
    void setLogsErrors(bool on) { logsErrors_ = on; }
    // Turns logged errors and the in-use complaint into assertion failures.
    bool crashOnErrors() const { return crashOnErrors_; }
    void setCrashOnErrors(bool on) { crashOnErrors_ = on; }
    // Logs every statement and every bound argument.
    bool traceExecution() const { return traceExecution_; }
    void setTraceExecution(bool on) { traceExecution_ = on; }
    // A free flag for a pool of connections; nothing here reads it.
    bool checkedOut() const { return checkedOut_; }
    void setCheckedOut(bool on) { checkedOut_ = on; }
    // Retries a busy database gets before the call fails; 0 leaves only the
    // maxBusyWait bound.
    int busyRetryTimeout() const { return busyRetryTimeout_; }
    void setBusyRetryTimeout(int retries) { busyRetryTimeout_ = retries; }
    std::chrono::milliseconds maxBusyWait() const { return maxBusyWait_; }
    void setMaxBusyWait(std::chrono::milliseconds wait) { maxBusyWait_ = wait; }
    bool shouldCacheStatements() const { return shouldCacheStatements_; }
    void setShouldCacheStatements(bool on);

    // A call is running, or a transaction begun here is open.
    bool inUse() const { return inUse_ || inTransaction_; }
    void setInUse(bool on) { inUse_ = on; }
    bool inTransaction() const { return inTransaction_; }
    void setInTransaction(bool on) { inTransaction_ = on; }

private:
    friend class SQLResultSet;
    struct Prepared;

    std::optional<Prepared> prepare(const char* operation, std::string_view sql, const Array& arguments);
    void logPrepareError(std::string_view sql);

    template <typename Getter>
    auto firstValueForQuery(std::string_view sql, const Array& arguments, Getter getter)
        -> decltype((std::declval<SQLResultSet&>().*getter)(0)) {
        Ref<SQLResultSet> cursor = executeQueryWithArgumentsInArray(sql, arguments);
        decltype((std::declval<SQLResultSet&>().*getter)(0)) result{};
        if (!cursor) return result;
        if (cursor->next()) result = ((*cursor).*getter)(0);
        cursor->close();
        return result;
    }

    sqlite3* db_ = nullptr;
    std::string databasePath_;
    bool logsErrors_ = false;
    bool crashOnErrors_ = false;
    bool inUse_ = false;
    bool inTransaction_ = false;
    bool traceExecution_ = false;
    bool checkedOut_ = false;
    int busyRetryTimeout_ = 0;
    std::chrono::milliseconds maxBusyWait_ = kDefaultMaxBusyWait;
    bool shouldCacheStatements_ = false;
    std::unordered_map<std::string, Ref<SQLStatement>> cachedStatements_;
};

} // namespace zd
