/*
 * Owns one statement handle: close() finalizes it and clears the pointer, so a second close, a
 * later reset or the destructor finds null and makes no SQLite call.
 */
#include "core/database/SQLStatement.h"

#include "platform/foundation/Log.h"

#include <sqlite3.h>

namespace zd {

SQLStatement::SQLStatement(sqlite3_stmt* statement, std::string query)
    : statement_(statement), query_(std::move(query)) {}

SQLStatement::~SQLStatement() { close(); }

void SQLStatement::close() {
    if (statement_) sqlite3_finalize(statement_);
    statement_ = nullptr;
}

void SQLStatement::reset() {
    if (statement_) sqlite3_reset(statement_);
}

std::string SQLStatement::description() const {
    return format("<SQLStatement %p> %d hit(s) for query %s", static_cast<const void*>(this), useCount_, query_.c_str());
}

} // namespace zd
