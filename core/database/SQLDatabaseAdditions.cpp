// The schema helpers of SQLDatabase.
#include "core/database/SQLDatabase.h"
#include "core/database/detail/SQLNames.h"

#include <algorithm>

namespace zd {

namespace {

// A name written as an SQL identifier: in double quotes, inner quotes
// doubled, so no name can change what the statement does.
std::string quotedIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        // An inner quote is written twice, so we"ird comes out as "we""ird" and SQLite reads it
        // back as one name.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

bool SQLDatabase::tableExists(std::string_view tableName) {
    // The name is bound, not quoted, and both sides are lowercased, so FORUMS finds forums.
    // Temporary tables are listed in sqlite_temp_master and are not found here.
    Ref<SQLResultSet> cursor = executeQuery(
        "select [sql] from sqlite_master where [type] = 'table' and lower(name) = ?", detail::asciiLowercased(tableName));
    if (!cursor) return false;
    bool exists = cursor->next();
    // A row that was found leaves the cursor open and its statement in use, so it is closed before
    // returning.
    cursor->close();
    return exists;
}

Ref<SQLResultSet> SQLDatabase::getSchema() {
    return executeQuery("SELECT type, name, tbl_name, rootpage, sql FROM (SELECT * FROM sqlite_master UNION ALL "
                        "SELECT * FROM sqlite_temp_master) WHERE type != 'meta' AND name NOT LIKE 'sqlite_%' "
                        "ORDER BY tbl_name, type DESC, name");
}

Ref<SQLResultSet> SQLDatabase::getTableSchema(std::string_view tableName) {
    return executeQuery("PRAGMA table_info(" + quotedIdentifier(tableName) + ")");
}

bool SQLDatabase::columnExists(std::string_view tableName, std::string_view columnName) {
    const std::string column = detail::asciiLowercased(columnName);
    // An unknown table gives a cursor without rows, so it answers false just as a missing column
    // does.
    Ref<SQLResultSet> cursor = getTableSchema(detail::asciiLowercased(tableName));
    if (!cursor) return false;
    bool exists = false;
    while (!exists && cursor->next()) exists = detail::asciiLowercased(cursor->stringForColumn("name").value_or("")) == column;
    cursor->close();
    return exists;
}

} // namespace zd
