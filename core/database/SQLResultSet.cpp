/*
 * Steps a prepared statement row by row and converts the current row's columns to C++ types. The
 * constructor marks the shared statement as in use, next() moves it on, and close() resets it and
 * gives it back; next() closes by itself on anything but a row. Getters by name turn the name into
 * an index first, and the index getters check it with hasColumn(), so a closed cursor or an
 * unknown column reads as zero or no value and never reaches SQLite.
 */
#include "core/database/SQLResultSet.h"

#include "core/database/SQLDatabase.h"
#include "core/database/SQLStatement.h"
#include "core/database/detail/SQLBusyRetry.h"
#include "core/database/detail/SQLNames.h"
#include "platform/foundation/Log.h"

#include <sqlite3.h>

#include <algorithm>

namespace zd {

Ref<SQLResultSet> SQLResultSet::resultSetWithStatement(Ref<SQLStatement> statement, Weak<SQLDatabase> parentDatabase) {
    return make<SQLResultSet>(std::move(statement), std::move(parentDatabase));
}

SQLResultSet::SQLResultSet(Ref<SQLStatement> statement, Weak<SQLDatabase> parentDatabase)
    : parentDB_(std::move(parentDatabase)), statement_(std::move(statement)) {
    // The mark is set on construction, before any step, because the arguments of a cursor not yet
    // read must not be replaced either.
    if (statement_) statement_->setInUse(true);
}

SQLResultSet::~SQLResultSet() { close(); }

void SQLResultSet::close() {
    if (statement_) {
        // Reset comes before the mark is cleared, so whoever takes the statement next finds it
        // rewound. Dropping the reference makes a second close() do nothing here.
        statement_->reset();
        statement_->setInUse(false);
    }
    statement_.reset();
    parentDB_.reset();
}

bool SQLResultSet::next() {
    // The handle is null after close(), and also when the statement object itself was closed while
    // this cursor still held it.
    sqlite3_stmt* handle = statement_ ? statement_->statement() : nullptr;
    if (!handle) {
        zlog("Error calling sqlite3_step (%d: %s) rs", SQLITE_MISUSE, sqlite3_errstr(SQLITE_MISUSE));
        lastStepResult_ = SQLITE_MISUSE;
        close();
        return false;
    }
    // The strong reference keeps the database alive while the loop runs. If it is already gone,
    // stepping still works, with no retry count and the default time limit.
    Ref<SQLDatabase> parent = parentDB_.lock();
    detail::SQLBusyRetry busy(parent ? parent->busyRetryTimeout() : 0,
                              parent ? parent->maxBusyWait() : SQLDatabase::kDefaultMaxBusyWait);
    int rc;
    for (;;) {
        rc = sqlite3_step(handle);
        if (rc != SQLITE_BUSY) break;
        // again() has already slept when it answers true, so the loop does not spin.
        if (busy.again()) continue;
        zlog("%s:%d Database busy (%s)", "next", __LINE__, parent ? parent->databasePath().c_str() : "");
        zlog("Database busy");
        break;
    }
    lastStepResult_ = rc;
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_ERROR || rc == SQLITE_MISUSE)
        zlog("Error calling sqlite3_step (%d: %s) rs", rc, sqlite3_errmsg(sqlite3_db_handle(handle)));
    else if (rc != SQLITE_DONE && rc != SQLITE_BUSY)
        zlog("Unknown error calling sqlite3_step (%d: %s) rs", rc, sqlite3_errmsg(sqlite3_db_handle(handle)));
    // Closing comes after the logging, which reads the error message through the handle. A cursor
    // that gave up on a busy database is closed too and cannot be stepped again.
    close();
    return false;
}

// Tells whether the last next() landed on a row; it does not look ahead, so it is still true on
// the final row.
bool SQLResultSet::hasAnotherRow() const { return lastStepResult_ == SQLITE_ROW; }

// ---------------------------------------------------------------- columns

bool SQLResultSet::hasColumn(int index) const {
    // The -1 of a failed name lookup is stopped here, as is any index at or past the column count.
    return statement_ && statement_->statement() && index >= 0 && index < sqlite3_column_count(statement_->statement());
}

int SQLResultSet::columnIndexForName(std::string_view name) {
    // The names are read once and outlive close(). If the cursor was closed before the first
    // lookup, the list stays empty and the lookup gives -1.
    if (!columnNamesSetup_ && statement_ && statement_->statement()) {
        sqlite3_stmt* handle = statement_->statement();
        const int count = sqlite3_column_count(handle);
        columnNames_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* column = sqlite3_column_name(handle, i);
            columnNames_.push_back(detail::asciiLowercased(column ? column : ""));
        }
        columnNamesSetup_ = true;
    }
    std::string wanted = detail::asciiLowercased(name);
    auto found = std::find(columnNames_.begin(), columnNames_.end(), wanted);
    // When two columns share a name, as in a join, the leftmost one is found.
    if (found != columnNames_.end()) return static_cast<int>(found - columnNames_.begin());
    zlog("Warning: I could not find the column named '%s'.", wanted.c_str());
    return -1;
}

std::string SQLResultSet::columnNameForIndex(int index) const {
    if (!hasColumn(index)) return {};
    const char* name = sqlite3_column_name(statement_->statement(), index);
    return name ? name : "";
}

int SQLResultSet::intForColumnIndex(int index) const {
    return hasColumn(index) ? sqlite3_column_int(statement_->statement(), index) : 0;
}

std::int64_t SQLResultSet::longForColumnIndex(int index) const { return longLongIntForColumnIndex(index); }

std::int64_t SQLResultSet::longLongIntForColumnIndex(int index) const {
    return hasColumn(index) ? sqlite3_column_int64(statement_->statement(), index) : 0;
}

bool SQLResultSet::boolForColumnIndex(int index) const { return intForColumnIndex(index) != 0; }

double SQLResultSet::doubleForColumnIndex(int index) const {
    return hasColumn(index) ? sqlite3_column_double(statement_->statement(), index) : 0.0;
}

bool SQLResultSet::columnIndexIsNull(int index) const {
    // A column that does not exist counts as NULL, which is how the optional getters come to
    // answer nullopt for it.
    return !hasColumn(index) || sqlite3_column_type(statement_->statement(), index) == SQLITE_NULL;
}

const char* SQLResultSet::UTF8StringForColumnIndex(int index) const {
    if (columnIndexIsNull(index)) return nullptr;
    return reinterpret_cast<const char*>(sqlite3_column_text(statement_->statement(), index));
}

std::optional<std::string> SQLResultSet::stringForColumnIndex(int index) const {
    if (columnIndexIsNull(index)) return std::nullopt;
    sqlite3_stmt* handle = statement_->statement();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
    if (!text) return std::string();
    // The length is asked for after the text, since reading a number as text changes its byte
    // count. Passing it on keeps any NUL bytes inside the text.
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(handle, index)));
}

std::optional<Date> SQLResultSet::dateForColumnIndex(int index) const {
    if (columnIndexIsNull(index)) return std::nullopt;
    // Without the NULL check above, a missing date would read as 0.0, the start of 1970.
    return Date{doubleForColumnIndex(index)};
}

std::optional<std::span<const std::uint8_t>> SQLResultSet::dataNoCopyForColumnIndex(int index) const {
    if (columnIndexIsNull(index)) return std::nullopt;
    sqlite3_stmt* handle = statement_->statement();
    // The length is asked for after the pointer, which may convert the column.
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle, index));
    size_t length = static_cast<size_t>(sqlite3_column_bytes(handle, index));
    // SQLite gives a null pointer for a zero-length blob; that is an empty span, distinct from the
    // nullopt of a NULL column.
    if (!bytes) return std::span<const std::uint8_t>();
    return std::span<const std::uint8_t>(bytes, length);
}

std::optional<Data> SQLResultSet::dataForColumnIndex(int index) const {
    auto bytes = dataNoCopyForColumnIndex(index);
    if (!bytes) return std::nullopt;
    return Data(bytes->begin(), bytes->end());
}

void SQLResultSet::kvcMagic(Value& object) const {
    if (!statement_ || !statement_->statement()) return;
    sqlite3_stmt* handle = statement_->statement();
    const int count = sqlite3_column_count(handle);
    for (int i = 0; i < count; ++i) {
        // Keys keep the letter case SQLite reports, unlike the lowercased names used for lookups.
        if (auto text = stringForColumnIndex(i)) object.set(columnNameForIndex(i), std::move(*text));
    }
}

} // namespace zd
