// SQLResultSet: a cursor over the rows of one query.
//
// next() steps to the following row and answers false at the end, closing
// the cursor itself; the getters then read the current row's columns by
// position or by name (names compare without regard to letter case). An SQL
// NULL reads as 0 or as no value. A cursor holds its statement until it is
// closed or released; it does not keep its database alive.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zd {

class SQLDatabase;
class SQLStatement;

class SQLResultSet : public Object {
public:
    static Ref<SQLResultSet> resultSetWithStatement(Ref<SQLStatement> statement, Weak<SQLDatabase> parentDatabase);
    SQLResultSet(Ref<SQLStatement> statement, Weak<SQLDatabase> parentDatabase);
    ~SQLResultSet() override;

    bool next();
    // Resets and lets go of the statement.
    void close();
    bool hasAnotherRow() const;

    // -1, with a warning, when there is no such column.
    int columnIndexForName(std::string_view name);
    std::string columnNameForIndex(int index) const;

    int intForColumnIndex(int index) const;
    std::int64_t longForColumnIndex(int index) const;
    std::int64_t longLongIntForColumnIndex(int index) const;
    bool boolForColumnIndex(int index) const;
    double doubleForColumnIndex(int index) const;
    std::optional<std::string> stringForColumnIndex(int index) const;
    // The column's number of seconds since 1970-01-01 00:00 UTC.
    std::optional<Date> dateForColumnIndex(int index) const;
    std::optional<Data> dataForColumnIndex(int index) const;
    // The column's bytes as SQLite holds them: valid until the cursor moves
    // or closes.
    std::optional<std::span<const std::uint8_t>> dataNoCopyForColumnIndex(int index) const;
    // The column's NUL-terminated UTF-8 text as SQLite holds it, or null;
    // valid until the cursor moves or closes.
    const char* UTF8StringForColumnIndex(int index) const;
    bool columnIndexIsNull(int index) const;

    int intForColumn(std::string_view name) { return intForColumnIndex(columnIndexForName(name)); }
    std::int64_t longForColumn(std::string_view name) { return longForColumnIndex(columnIndexForName(name)); }
    std::int64_t longLongIntForColumn(std::string_view name) {
        return longLongIntForColumnIndex(columnIndexForName(name));
    }
    bool boolForColumn(std::string_view name) { return boolForColumnIndex(columnIndexForName(name)); }
    double doubleForColumn(std::string_view name) { return doubleForColumnIndex(columnIndexForName(name)); }
    std::optional<std::string> stringForColumn(std::string_view name) {
        return stringForColumnIndex(columnIndexForName(name));
    }
    std::optional<Date> dateForColumn(std::string_view name) { return dateForColumnIndex(columnIndexForName(name)); }
    std::optional<Data> dataForColumn(std::string_view name) { return dataForColumnIndex(columnIndexForName(name)); }
    std::optional<std::span<const std::uint8_t>> dataNoCopyForColumn(std::string_view name) {
        return dataNoCopyForColumnIndex(columnIndexForName(name));
    }
    bool columnIsNull(std::string_view name) { return columnIndexIsNull(columnIndexForName(name)); }
    const char* UTF8StringForColumnName(std::string_view name) {
        return UTF8StringForColumnIndex(columnIndexForName(name));
    }

    // Sets object[column name] to the column's text for every column that
    // is not NULL.
    void kvcMagic(Value& object) const;

    const std::string& query() const { return query_; }
    void setQuery(std::string query) { query_ = std::move(query); }
    const Ref<SQLStatement>& statement() const { return statement_; }
    Weak<SQLDatabase> parentDB() const { return parentDB_; }
    void setParentDB(Weak<SQLDatabase> parent) { parentDB_ = std::move(parent); }

private:
    bool hasColumn(int index) const;

    Weak<SQLDatabase> parentDB_;
    Ref<SQLStatement> statement_;
    std::string query_;
    // Lower-case column names by position, filled on the first lookup by name.
    std::vector<std::string> columnNames_;
    bool columnNamesSetup_ = false;
    int lastStepResult_ = 0;
};

} // namespace zd
