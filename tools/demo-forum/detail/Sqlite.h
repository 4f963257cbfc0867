// A thin RAII layer over sqlite3 for the demo forum's own file.
//
// SQL text in this tool is fixed at compile time, so a statement that does
// not prepare is a programming error (std::logic_error). A step that fails
// at run time (a full disk, a locked file) throws std::runtime_error, which
// the request handler turns into a failed reply. Values are always bound as
// parameters, never spliced into the SQL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zd::demo {

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::nullopt_t);
    template <typename T> Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, std::nullopt);
    }
    Statement& bindBlob(int index, const std::vector<std::uint8_t>& bytes);

    // Binds the arguments to ?1, ?2, ... in order.
    template <typename... Args> Statement& bindAll(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    int integer32(int column) const { return static_cast<int>(integer(column)); }
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens or creates the file; on failure returns the reason.
    std::optional<std::string> open(const std::string& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs one or more statements without parameters.
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql);

    // Runs sql with the arguments bound; for statements without rows.
    template <typename... Args> void run(std::string_view sql, const Args&... args) {
        prepare(sql).bindAll(args...).run();
    }
    // The first column of the first row as an integer, or fallback.
    template <typename... Args> std::int64_t scalar(std::string_view sql, std::int64_t fallback, const Args&... args) {
        auto statement = prepare(sql);
        statement.bindAll(args...);
        return statement.step() && !statement.isNull(0) ? statement.integer(0) : fallback;
    }

    std::int64_t lastInsertID() const;
    int changes() const;

private:
    sqlite3* db_ = nullptr;
};

// Runs a block of statements inside one transaction; rolls back when an
// exception leaves the block.
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

} // namespace zd::demo
