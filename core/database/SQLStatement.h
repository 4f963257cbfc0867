// SQLStatement: one prepared SQLite statement, as the statement cache and
// the result sets keep it.
//
// The object owns its handle and finalizes it when closed or released;
// useCount counts how often it was executed or opened as a cursor.
#pragma once

#include "platform/foundation/Object.h"

#include <string>

struct sqlite3_stmt;

namespace zd {

class SQLStatement : public Object {
public:
    SQLStatement(sqlite3_stmt* statement, std::string query);
    ~SQLStatement() override;

    // Finalizes the handle, when there is one, and forgets it.
    void close();
    // Makes the statement ready to run again from its first row.
    void reset();

    sqlite3_stmt* statement() const { return statement_; }
    const std::string& query() const { return query_; }
    void setQuery(std::string query) { query_ = std::move(query); }
    int useCount() const { return useCount_; }
    void setUseCount(int useCount) { useCount_ = useCount; }
    // An open cursor reads through it; the cache then prepares the query
    // afresh rather than rebind or step it under that cursor.
    bool inUse() const { return inUse_; }
    void setInUse(bool inUse) { inUse_ = inUse; }

    // "<SQLStatement 0x...> 3 hit(s) for query select ...".
    std::string description() const;

private:
    sqlite3_stmt* statement_;
    std::string query_;
    int useCount_ = 0;
    bool inUse_ = false;
};

} // namespace zd
