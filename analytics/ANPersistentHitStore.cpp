/*
 * Keeps built hits in a SQLite file, together with the session, campaign and visitor variables
 * they are built from. Opening creates the tables, loads the session row and converts an older
 * events layout. putEvent then works in one transaction: it starts a session if none is active,
 * fills in the event, merges stored variables, stamps the campaign and inserts one hit per
 * account. peekHits reads the oldest hits and deleteHit removes one at a time. Clearing
 * sessionStarted_, as startNewSession and setReferrer do, makes the next new event open a session.
 */
#include "analytics/ANPersistentHitStore.h"

#include "analytics/ANHitBuilder.h"
#include "analytics/ANUtils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace zd {

namespace {

// Holds a single row, which updateSession replaces. It is read with SELECT * by column position,
// so the column order must match initializeSession. A timestamp_first of 0 means no session has
// started yet.
constexpr const char* kANSessionSchema =
    "CREATE TABLE IF NOT EXISTS session ( 'timestamp_first' INTEGER PRIMARY KEY, 'timestamp_previous' INTEGER NOT "
    "NULL, 'timestamp_current' INTEGER NOT NULL, 'visits' INTEGER NOT NULL, 'store_id' INTEGER NOT NULL);";
// AUTOINCREMENT keeps the ids of deleted hits from being used again, so an id names one hit for
// good and id order is insertion order.
constexpr const char* kANHitSchema =
    "CREATE TABLE IF NOT EXISTS hits ( 'hit_id' INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, 'hit_string' TEXT NOT "
    "NULL);";
// The older layout's table. openDataBase takes its presence in a file without a hits table as the
// sign that a migration is due.
constexpr const char* kANEventsSchema =
    "CREATE TABLE IF NOT EXISTS events ( 'event_id' INTEGER PRIMARY KEY, 'random_val' INTEGER NOT NULL, "
    "'timestamp_first' INTEGER NOT NULL, 'timestamp_previous' INTEGER NOT NULL, 'timestamp_current' INTEGER NOT "
    "NULL, 'visits' INTEGER NOT NULL, 'category' CHAR(256) NOT NULL, 'action' CHAR(256) NOT NULL, 'label' "
    "CHAR(256), 'value' INTEGER);";
// Has one row per slot, seeded when the database opens and updated in place afterwards.
constexpr const char* kANCustomVariableCacheSchema =
    "CREATE TABLE IF NOT EXISTS custom_var_cache ( 'cv_id' INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, 'cv_scope' "
    "INTEGER NOT NULL, 'cv_index' INTEGER NOT NULL, 'cv_name' CHAR(64) NOT NULL, 'cv_value' CHAR(64) NOT NULL);";
// A referrer_timestamp of 0 marks a campaign that no hit has carried yet.
constexpr const char* kANReferrerSchema =
    "CREATE TABLE IF NOT EXISTS referrer ( 'referrer' TEXT NOT NULL, 'referrer_timestamp' INTEGER NOT NULL, "
    "'referrer_visit' INTEGER NOT NULL, 'referrer_index' INTEGER NOT NULL);";

// Each text below is also the key under which Database keeps the prepared statement.
constexpr const char* BeginSQL = "BEGIN TRANSACTION;";
constexpr const char* EndSQL = "END TRANSACTION;";
constexpr const char* RollbackSQL = "ROLLBACK;";
constexpr const char* UpdateCustomVarSQL = "UPDATE custom_var_cache SET cv_scope=?,cv_name=?, cv_value=? WHERE cv_index=?;";
constexpr const char* SelectSessionSQL = "SELECT * FROM session;";
constexpr const char* InsertSessionSQL =
    "INSERT INTO session (timestamp_first, timestamp_previous, timestamp_current, visits, store_id) VALUES (?, ?, ?, "
    "?, ?);";
constexpr const char* DeleteSessionSQL = "DELETE from session;";
constexpr const char* SelectReferrerSQL = "SELECT * FROM referrer;";
constexpr const char* InsertHitSQL = "INSERT INTO hits (hit_string) VALUES (?);";
constexpr const char* SelectHitsSQL = "SELECT * FROM hits ORDER BY hit_id LIMIT ?;";
constexpr const char* DeleteHitSQL = "DELETE FROM hits WHERE hit_id = ?;";
constexpr const char* CountHitsSQL = "SELECT COUNT(*) FROM hits;";
constexpr const char* DeleteReferrerSQL = "DELETE FROM referrer;";
constexpr const char* InsertReferrerSQL =
    "INSERT INTO referrer (referrer, referrer_timestamp, referrer_visit, referrer_index) VALUES (?, ?, ?, ?);";
constexpr const char* SelectCustomVarSQL = "SELECT * FROM custom_var_cache WHERE cv_index=?;";
constexpr const char* InsertCustomVarSQL =
    "INSERT INTO custom_var_cache (cv_scope,cv_index,cv_name,cv_value) VALUES (?, ?, ?, ?);";
// The column order here differs from the table's; putCustomVariables reads index, name, value and
// scope by these positions.
constexpr const char* SelectVisitorVarsSQL =
    "SELECT cv_index, cv_name, cv_value, cv_scope  FROM custom_var_cache WHERE cv_scope=?;";
constexpr const char* SelectVisitorVarSQL = "SELECT cv_value FROM custom_var_cache WHERE cv_scope=? AND cv_index=?;";
constexpr const char* TableExistsSQL = "SELECT name FROM sqlite_master WHERE type='table' AND name=?";
constexpr const char* SelectEventsSQL = "SELECT * FROM events ORDER BY event_id LIMIT ?;";
constexpr const char* SelectItemSQL = "SELECT * FROM items WHERE event_id = ?;";
constexpr const char* SelectTransactionSQL = "SELECT * FROM transactions WHERE event_id = ?;";
constexpr const char* SelectLegacyVarsSQL = "SELECT * FROM custom_variables WHERE event_id=?;";

// A kept statement in use: bound, stepped, and reset when it goes out of
// scope so that it never holds the database open between calls.
class Query {
public:
    // A null statement is accepted and stands for one that could not be prepared; callers test the
    // object before they bind or step.
    explicit Query(sqlite3_stmt* statement) : statement_(statement) {}
    ~Query() {
        if (statement_) {
            // The reset must come before the next bind, since SQLite refuses to bind to a
            // statement that is still being stepped.
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    // Parameters count from 1, while the columns read below count from 0. Returning the query lets
    // binds and the step be chained.
    Query& bind(int index, std::int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    Query& bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary string may
        // be bound.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return sqlite3_step(statement_); }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::optional<std::string> text(int column) const {
        // SQLite owns these bytes only until the next step or reset, so they are copied. The
        // length is asked for after the text, since fetching the text may convert the column.
        auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        if (!bytes) return std::nullopt;
        return std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
    }
    std::string textOrEmpty(int column) const { return text(column).value_or(std::string()); }
    // Goes through the text form of the column; a NULL column gives 0.
    double real(int column) const { return std::atof(textOrEmpty(column).c_str()); }

private:
    sqlite3_stmt* statement_;
};

std::int32_t nowSeconds() { return static_cast<std::int32_t>(std::floor(Clock::now().seconds)); }

} // namespace

struct ANPersistentHitStore::Database {
    sqlite3* connection = nullptr;
    // std::less<> allows lookup by string_view without building a std::string for each call.
    std::map<std::string, sqlite3_stmt*, std::less<>> kept;

    ~Database() {
        // Statements must be finalized before the close: sqlite3_close refuses to close a
        // connection that still has any.
        for (auto& entry : kept) sqlite3_finalize(entry.second);
        sqlite3_close(connection);
    }

    // The statement for sql, prepared on first use and kept; null (logged
    // with failureMessage) when it cannot be prepared.
    sqlite3_stmt* statement(const char* sql, const char* failureMessage = "Error: Failed to prepare statement: %d") {
        // Hands out the same statement for the same text, so two live Query objects must not share
        // one text: the first to go would reset the other.
        if (auto found = kept.find(std::string_view(sql)); found != kept.end()) return found->second;
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(connection, sql, -1, &prepared, nullptr) != SQLITE_OK) {
            zlog(failureMessage, sqlite3_errcode(connection));
            sqlite3_finalize(prepared);
            // A failure is not kept, so the next call tries to prepare the statement again.
            return nullptr;
        }
        kept.emplace(sql, prepared);
        return prepared;
    }

    // Runs a statement that is not kept; its step result (SQLITE_DONE on
    // success), or the prepare failure's code.
    int run(const std::string& sql) {
        // Only the first statement in sql is compiled and run, so each call takes one statement.
        sqlite3_stmt* prepared = nullptr;
        int result = sqlite3_prepare_v2(connection, sql.c_str(), -1, &prepared, nullptr);
        if (result == SQLITE_OK) result = sqlite3_step(prepared);
        sqlite3_finalize(prepared);
        return result;
    }

    // Answers false both for a missing table and for a lookup that could not be prepared.
    bool tableExists(const char* name) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(connection, TableExistsSQL, -1, &prepared, nullptr) != SQLITE_OK) {
            zlog("Error: Failed to prepare table exists statement: %d", sqlite3_errcode(connection));
            return false;
        }
        // SQLITE_STATIC makes no copy; name stays alive until the statement is finalized below.
        sqlite3_bind_text(prepared, 1, name, -1, SQLITE_STATIC);
        bool exists = sqlite3_step(prepared) == SQLITE_ROW;
        sqlite3_finalize(prepared);
        return exists;
    }

    // For statements without parameters that return no rows: anything but SQLITE_DONE counts as
    // failure. The statement is reset again before the caller goes on.
    bool simple(const char* sql) {
        Query query(statement(sql));
        return query && query.step() == SQLITE_DONE;
    }

    int code() const { return sqlite3_errcode(connection); }
    const char* message() const { return sqlite3_errmsg(connection); }
};

// ---- Opening

std::string ANPersistentHitStore::defaultPath() {
    return Paths::join(Paths::libraryDirectory(), DatabaseFileName);
}

ANPersistentHitStore::ANPersistentHitStore(std::shared_ptr<ANHitBuilder> hitBuilder, std::optional<std::string> path,
                                           ANRandomSource random)
    : hitBuilder_(std::move(hitBuilder)), random_(std::move(random)) {
    namespace fs = std::filesystem;
    // With an error_code the filesystem calls do not throw. Their failures are passed over here,
    // and opening the database decides whether the store can work.
    std::error_code ignored;
    std::string file;
    if (path) {
        // A given path is used as it is, without touching folders or looking for an older file in
        // Documents.
        file = *path;
    } else {
        file = defaultPath();
        // The folder holds what this person read: it is theirs alone,
        // whatever the umask (or an earlier run) made of it.
        fs::create_directories(Paths::libraryDirectory(), ignored);
        fs::permissions(Paths::libraryDirectory(), fs::perms::owner_all, fs::perm_options::replace, ignored);
        std::string legacy = Paths::join(Paths::documentsDirectory(), DatabaseFileName);
        // The comparison keeps the database from being taken for its own older copy if both
        // folders are the same.
        if (fs::exists(legacy, ignored) && legacy != file) {
            // When both files exist the one in Library wins and the one in Documents is removed
            // without being merged.
            if (fs::exists(file, ignored)) {
                std::error_code removal;
                if (fs::remove(legacy, removal)) zlog("Deleted hit store database in Documents.");
                else zlog("Failed to delete hit store database in Documents: %s", removal.message().c_str());
            } else {
                std::error_code move;
                fs::rename(legacy, file, move);
                if (!move) {
                    zlog("Moved hit store database from Documents to Library.");
                } else {
                    zlog("Failed to move database from Documents to Library: %s", move.message().c_str());
                    // If the move fails the old file is given up, and opening goes on to create an
                    // empty database in Library.
                    fs::remove(legacy, ignored);
                }
            }
        }
    }
    // A null db_ marks a store without a database. putEvent, setReferrer and deleteHit then fail,
    // and peekHits returns nothing.
    if (!openDataBase(file)) db_.reset();
}

ANPersistentHitStore::~ANPersistentHitStore() = default;

bool ANPersistentHitStore::hasDatabase() const { return db_ != nullptr; }

bool ANPersistentHitStore::openDataBase(const std::string& path) {
    // The file says which pages this person read: keep it to its owner.
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Creating the file before SQLite does is what gives it the 0600 mode. The descriptor must be
    // closed before SQLite opens the file, because closing any descriptor of a file drops the
    // process's POSIX locks on it.
    if (descriptor >= 0) ::close(descriptor);

    db_ = std::make_unique<Database>();
    // SQLite may hand back a connection even when opening fails; it is held in db_, so the
    // Database destructor closes it.
    if (sqlite3_open_v2(path.c_str(), &db_->connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        zlog("Unable to open analytics database");
        return false;
    }
    auto create = [&](const char* schema, const char* message) {
        // The schemas say IF NOT EXISTS, so a table that is already there also ends in SQLITE_DONE
        // and keeps its rows.
        int result = db_->run(schema);
        if (result != SQLITE_DONE) zlog(message, db_->code());
        return result == SQLITE_DONE;
    };
    if (!create(kANSessionSchema, "Error: Failed to prepare create session statement: %d")) return false;
    bool migrate = false;
    // This check must run before the events table is created below. An older file has events but
    // no hits and is migrated; a new file has neither, and a migrated one has hits, so both are
    // left alone.
    if (!db_->tableExists("hits")) {
        if (!create(kANHitSchema, "Error: Failed to prepare create hits statement: %d")) return false;
        migrate = db_->tableExists("events");
    }
    if (!create(kANEventsSchema, "Error: Failed to prepare create events stmt: %d")) return false;
    if (!create(kANCustomVariableCacheSchema, "Error: Failed to prepare create customvariable cache stmt: %d"))
        return false;
    // putCustomVariables only updates rows, so each slot needs one before the first event. Rows
    // that exist keep their values. A failure here does not stop the opening.
    for (int index = 1; index <= kANMaxCustomVariables; ++index) {
        Query existing(db_->statement(SelectCustomVarSQL, "Error: Failed to prepare select custom var cache statement: %d"));
        if (!existing) break;
        if (existing.bind(1, index).step() == SQLITE_ROW) continue;
        Query insert(db_->statement(InsertCustomVarSQL, "Error: Failed to prepare insert custom var cache statement: %d"));
        if (!insert) break;
        insert.bind(1, ANCustomVariable::Page).bind(2, index).bind(3, "").bind(4, "").step();
    }
    if (!create(kANReferrerSchema, "Error: Failed to prepare create referrer stmt: %d")) return false;

    const std::pair<const char*, const char*> fixed[] = {
        {BeginSQL, "Error: Failed to prepare begin transaction statement: %d"},
        {EndSQL, "Error: Failed to prepare end transaction statement: %d"},
        {RollbackSQL, "Error: Failed to prepare rollback statement: %d"},
        {UpdateCustomVarSQL, "Error: Failed to prepare custom_var_cache update statment: %d"},
        {SelectSessionSQL, "Error: Failed to prepare select session statement: %d"},
        {InsertSessionSQL, "Error: Failed to prepare update record statement: %d"},
        {DeleteSessionSQL, "Error: Failed to prepare delete session statement: %d"},
        {SelectReferrerSQL, "Error: Failed to prepare select referrer statement: %d"},
    };
    // Preparing early brings failures to the log at once, but does not fail the opening: a
    // statement that is missing from the cache is tried again when it is used.
    for (const auto& [sql, message] : fixed)
        if (!db_->statement(sql, message)) break;
    // The session comes before the migration, because migrated events take their visitor id from
    // storeID_.
    initializeSession();
    // The older layout's events become hits once the statements they are
    // stored with exist.
    if (migrate) migrateEventsToHits();
    countHits();
    return true;
}

// ---- Session

void ANPersistentHitStore::initializeSession() {
    Query select(db_->statement(SelectSessionSQL));
    if (!select) return;
    int result = select.step();
    // A row from an earlier run is resumed: the same store id, times and visit count carry on.
    if (result == SQLITE_ROW) {
        timestampFirst_ = static_cast<std::int32_t>(select.integer(0));
        timestampPrevious_ = static_cast<std::int32_t>(select.integer(1));
        timestampCurrent_ = static_cast<std::int32_t>(select.integer(2));
        visits_ = static_cast<std::int32_t>(select.integer(3));
        storeID_ = static_cast<std::int32_t>(select.integer(4));
        std::optional<ANReferrer> referrer = getReferrer();
        // The stored session goes on unless it never started or a campaign is still waiting. With
        // timestamp_first 1000 and a referrer stamped 1000 it resumes; with a referrer timestamp
        // of 0 the next new event opens a session for that campaign.
        sessionStarted_ = timestampFirst_ != 0 && !(referrer && referrer->timestamp == 0);
        return;
    }
    if (result != SQLITE_DONE) {
        zlog("Error: Failed to read session from database '%s'", db_->message());
        return;
    }
    sessionStarted_ = false;
    useStoredVisitorVars_ = true;
    // Clearing the top bit keeps the id from being negative: -1 means "not set" in an event, and
    // the sampling test takes a remainder of the id.
    storeID_ = static_cast<std::int32_t>(random_() & 0x7fffffffu);
    Query insert(db_->statement(InsertSessionSQL));
    // The row of zeros saves the store id at once, so it survives a restart even if no event is
    // ever put.
    if (!insert || insert.bind(1, 0).bind(2, 0).bind(3, 0).bind(4, 0).bind(5, storeID_).step() != SQLITE_DONE)
        zlog("Error: Failed to set session information '%s'", db_->message());
}

// Moves the session times forward and replaces the stored row. putEvent calls it inside its
// transaction, so the delete and the insert are committed together.
int ANPersistentHitStore::updateSession() {
    std::int32_t now = nowSeconds();
    // In the very first session all three times are equal and the visit count is 1.
    if (timestampFirst_ == 0) {
        timestampFirst_ = timestampPrevious_ = timestampCurrent_ = now;
        visits_ = 1;
    } else {
        // The old current time must be saved before it is overwritten. With current 1000 and now
        // 1600, previous becomes 1000 and current 1600; with now 1000, current becomes 1001.
        timestampPrevious_ = timestampCurrent_;
        timestampCurrent_ = now;
        // Two sessions in one second still differ.
        if (timestampPrevious_ == timestampCurrent_) timestampCurrent_ = now + 1;
        ++visits_;
    }
    sessionStarted_ = true;
    {
        // The inner block ends the delete query, and so resets its statement, before the insert
        // runs.
        Query remove(db_->statement(DeleteSessionSQL));
        if (!remove || remove.step() != SQLITE_DONE) {
            zlog("Error: Failed to delete session record from database '%s'", db_->message());
            return db_->code();
        }
    }
    Query insert(db_->statement(InsertSessionSQL));
    if (!insert || insert.bind(1, timestampFirst_)
                           .bind(2, timestampPrevious_)
                           .bind(3, timestampCurrent_)
                           .bind(4, visits_)
                           .bind(5, storeID_)
                           .step() != SQLITE_DONE) {
        zlog("Error: Failed to insert session record into database '%s'", db_->message());
        return db_->code();
    }
    return SQLITE_DONE;
}

// Only marks the session as ended. Times and visit count change when the next new event calls
// updateSession, so ending a session twice without events counts one visit.
void ANPersistentHitStore::startNewSession() {
    sessionStarted_ = false;
    // The first event of the new session picks up the stored visitor variables again.
    useStoredVisitorVars_ = true;
    countHits();
}

std::optional<std::string> ANPersistentHitStore::visitorIDForAds() const {
    // Before the session starts timestampFirst_ may still be 0, so no id is given. Store id 42 and
    // first visit 1000 give "42.1000".
    if (!sessionStarted_) return std::nullopt;
    return format("%d.%d", storeID_, timestampFirst_);
}

std::optional<std::string> ANPersistentHitStore::sessionIDForAds() const {
    if (!sessionStarted_) return std::nullopt;
    return format("%d", timestampCurrent_);
}

// ---- Events and hits

bool ANPersistentHitStore::fail(Error* error, std::int64_t code, const char* domain) {
    // The caller may pass null when it does not want the error. The result is always false, so a
    // failing method can report and return in one statement.
    if (error) *error = Error(domain, code);
    return false;
}

// Ordinary events may open a session; migration calls the longer form with false so that old
// events do not count as a new visit.
bool ANPersistentHitStore::putEvent(ANEvent event, Error* error) { return putEvent(std::move(event), true, error); }

bool ANPersistentHitStore::putEvent(ANEvent event, bool allowSessionUpdate, Error* error) {
    // Refusals come before the transaction begins, so they leave the database and the session as
    // they were.
    if (!db_) return fail(error, kANPersistentEventStoreNoDatabaseError);
    if (storedHits_ >= MaxStoredHits) return fail(error, kANTrackerInvalidInputError);
    if (sampleRate_ != 100) {
        std::int64_t id = event.visitorId == -1 ? storeID_ : event.visitorId;
        // Sampling goes by visitor id, so at a given rate a visitor is wholly in or wholly out. At
        // rate 25 the limit is 2500: id 1231200 has remainder 1200 and is kept, id 1234567 has
        // 4567 and is dropped.
        if (id % 10000 >= static_cast<std::int64_t>(sampleRate_) * 100) {
            if (debug_) zlog("User has been sampled out. Aborting hit.");
            // A sampled-out event counts as accepted, so the caller sees no error.
            return true;
        }
    }

    if (!db_->simple(BeginSQL)) {
        zlog("Error: Failed begin transaction from database '%s'", db_->message());
        return fail(error, db_->code());
    }
    auto rollBack = [&] {
        // The code is read before the rollback, which would replace it with its own result.
        int code = db_->code();
        db_->simple(RollbackSQL);
        return fail(error, code);
    };

    // The session must be current before its times are copied into the event below.
    if (!sessionStarted_ && allowSessionUpdate && updateSession() != SQLITE_DONE) return rollBack();
    // Migrated events already carry their times, visit count and random number, and keep them; new
    // events get the current session's.
    if (!event.isSessionInitialized()) {
        event.randomVal = static_cast<std::int32_t>(random_() & 0x7fffffffu);
        event.timestampFirst = timestampFirst_;
        event.timestampPrevious = timestampPrevious_;
        event.timestampCurrent = timestampCurrent_;
        event.visits = visits_;
    }
    // The store's setting replaces whatever the event held.
    event.anonymizeIp = anonymizeIp_;
    if (event.visitorId == -1) event.visitorId = storeID_;
    if (event.category != kANTransactionEventCategory && event.category != kANItemEventCategory)
        putCustomVariables(event);

    std::optional<ANReferrer> referrer;
    // Runs after the session update, since a new campaign is stamped with the current session's
    // time and visit count.
    if (!getAndUpdateReferrer(referrer)) return rollBack();

    unsigned inserted = 0;
    // All accounts' hits go in together: one failed insert rolls back those before it, along with
    // the session row and referrer changes.
    for (const std::string& hit : hitBuilder_->constructHitRequestPath(event, referrer)) {
        Query insert(db_->statement(InsertHitSQL, "Error: Failed to prepare insert hit statement: %d"));
        if (!insert) return rollBack();
        if (insert.bind(1, hit).step() != SQLITE_DONE) {
            zlog("Error: Failed to insert hit into database '%s'", db_->message());
            return rollBack();
        }
        ++inserted;
    }
    if (!db_->simple(EndSQL)) return rollBack();
    // The count changes only after the commit, so a rollback needs no correction. Two accounts add
    // 2.
    storedHits_ += inserted;
    return true;
}

void ANPersistentHitStore::putCustomVariables(ANEvent& event) {
    // Stored visitor variables are merged into one event after the flag is set, then not again
    // until a new session sets it.
    if (useStoredVisitorVars_) {
        if (!event.customVariableBuffer) event.customVariableBuffer.emplace();
        Query visitorVars(db_->statement(SelectVisitorVarsSQL, "Error: Failed to prepare select custom_var_cache statement: %d"));
        if (visitorVars) {
            visitorVars.bind(1, ANCustomVariable::Visitor);
            while (visitorVars.step() == SQLITE_ROW) {
                int index = static_cast<int>(visitorVars.integer(0));
                // The event's own variable wins over the stored one. A stored index outside the
                // slots is skipped as well.
                if (event.customVariableBuffer->isSlotAvailable(index))
                    event.customVariableBuffer->addCustomVariable({index, visitorVars.textOrEmpty(1),
                                                                   visitorVars.textOrEmpty(2),
                                                                   static_cast<int>(visitorVars.integer(3))});
            }
        }
        useStoredVisitorVars_ = false;
    }
    if (!event.customVariableBuffer) return;
    // Writes the event's variables back to the cache, so the latest use of a slot, whatever its
    // scope, is what the cache holds. Empty slots leave their rows alone.
    for (int index = 1; index <= kANMaxCustomVariables; ++index) {
        const ANCustomVariable* variable = event.customVariableBuffer->customVariableAt(index);
        if (!variable) continue;
        Query update(db_->statement(UpdateCustomVarSQL));
        if (!update || update.bind(1, variable->scope)
                               .bind(2, variable->name)
                               .bind(3, variable->value)
                               .bind(4, index)
                               .step() != SQLITE_DONE) {
            // A cache failure is logged and ends the writing, but the event itself is still
            // stored.
            zlog("Error: Failed to update custom var cache for database '%s'", db_->message());
            return;
        }
    }
}

// Returns the oldest hits first and leaves them in the table; a hit goes only when deleteHit is
// called with its id.
std::vector<ANHit> ANPersistentHitStore::peekHits(int count) {
    std::vector<ANHit> hits;
    if (!db_) return hits;
    Query select(db_->statement(SelectHitsSQL, "Error: Failed to prepare select hit statement: %d"));
    if (!select) return hits;
    // A negative count asks for as many as the store's limit.
    select.bind(1, count < 0 ? static_cast<std::int64_t>(MaxStoredHits) : count);
    while (select.step() == SQLITE_ROW)
        hits.push_back({select.textOrEmpty(1), static_cast<std::uint64_t>(select.integer(0))});
    return hits;
}

bool ANPersistentHitStore::deleteHit(std::uint64_t hitId) {
    if (!db_) return false;
    Query remove(db_->statement(DeleteHitSQL, "Error: Failed to prepare delete hit statement: %d"));
    if (!remove) return false;
    if (remove.bind(1, static_cast<std::int64_t>(hitId)).step() != SQLITE_DONE) {
        zlog("Error: Failed to delete hit from database '%s'", db_->message());
        return false;
    }
    // The check keeps the count from dropping below zero.
    if (storedHits_ > 0) --storedHits_;
    return true;
}

void ANPersistentHitStore::countHits() {
    if (!db_) return;
    Query count(db_->statement(CountHitsSQL, "Error: Failed to prepare count records statement: %d"));
    if (!count) return;
    // The table's own row count replaces the running one, which corrects any drift between them.
    if (count.step() == SQLITE_ROW) storedHits_ = static_cast<unsigned>(count.integer(0));
    else zlog("Error: Failed to read from database '%s'", db_->message());
}

// ---- Custom variables and referrer

std::optional<std::string> ANPersistentHitStore::getVisitorCustomVarAtSlot(int index) {
    if (!db_) return std::nullopt;
    Query select(db_->statement(SelectVisitorVarSQL, "Error: Failed to prepare custom var cache select statement: %d"));
    // The scope must match too: a slot last used for a session or page variable gives nothing
    // here.
    if (!select || select.bind(1, ANCustomVariable::Visitor).bind(2, index).step() != SQLITE_ROW) return std::nullopt;
    return select.text(0);
}

// Turns a campaign query into the cookie's form. "an_campaign=may&an_medium=email&an_source=news"
// becomes "ancsr=news|anccn=may|ancmd=email": the order comes from the table below, not from the
// input.
std::optional<std::string> ANPersistentHitStore::formatReferrer(const std::string& referrer) {
    ANUtils::QueryParams params = ANUtils::paramsFromQuery(referrer);
    // Gives null both for a missing key and for a key without a value.
    auto value = [&](const char* key) -> const std::optional<std::string>* {
        auto found = params.find(key);
        return found != params.end() && found->second ? &found->second : nullptr;
    };
    // A campaign needs either a clid or all three of campaign, medium and source; otherwise the
    // text is refused.
    bool usable = value("clid") || (value("an_campaign") && value("an_medium") && value("an_source"));
    if (!usable) return std::nullopt;

    static const std::pair<const char*, const char*> renamed[] = {
        {"an_id", "ancid"},      {"an_source", "ancsr"}, {"clid", "anclid"},       {"an_campaign", "anccn"},
        {"an_medium", "ancmd"}, {"an_term", "anctr"},   {"an_content", "ancct"},
    };
    std::string formatted;
    for (const auto& [key, cookieKey] : renamed) {
        const std::optional<std::string>* found = value(key);
        // A key with an empty value is left out, so no entry ends in a bare equals sign.
        if (!found || (*found)->empty()) continue;
        std::string text;
        // Spaces and plus signs both become "%20"; other characters pass unchanged.
        for (char c : **found) text += (c == ' ' || c == '+') ? std::string("%20") : std::string(1, c);
        if (!formatted.empty()) formatted += "|";
        formatted += std::string(cookieKey) + "=" + text;
    }
    return formatted;
}

// The table holds at most one campaign, because writeReferrer deletes before it inserts; the first
// row is enough.
std::optional<ANReferrer> ANPersistentHitStore::getReferrer() {
    if (!db_) return std::nullopt;
    Query select(db_->statement(SelectReferrerSQL));
    if (!select || select.step() != SQLITE_ROW) return std::nullopt;
    return ANReferrer{select.textOrEmpty(0), static_cast<std::int32_t>(select.integer(1)),
                      static_cast<std::int32_t>(select.integer(2)), static_cast<std::int32_t>(select.integer(3))};
}

namespace {

// Replaces the stored referrer inside the caller's transaction.
bool writeReferrer(sqlite3* connection, Query remove, Query insert, const ANReferrer& referrer) {
    // Both queries belong to this call and are reset by the time it is over, so neither is active
    // when the caller commits or rolls back.
    if (!remove) {
        zlog("Error: Failed to prepare delete referrer statement: %d", sqlite3_errcode(connection));
        return false;
    }
    if (remove.step() != SQLITE_DONE) {
        zlog("Error: Failed to delete referrer from database '%s'", sqlite3_errmsg(connection));
        return false;
    }
    if (!insert) {
        zlog("Error: Failed to prepare intsert referrer statement: %d", sqlite3_errcode(connection));
        return false;
    }
    if (insert.bind(1, referrer.referrer)
            .bind(2, referrer.timestamp)
            .bind(3, referrer.visit)
            .bind(4, referrer.index)
            .step() != SQLITE_DONE) {
        zlog("Error: Failed to insert referrer from database '%s'", sqlite3_errmsg(connection));
        return false;
    }
    return true;
}

} // namespace

bool ANPersistentHitStore::getAndUpdateReferrer(std::optional<ANReferrer>& referrer) {
    referrer = getReferrer();
    // A nonzero timestamp means an earlier event already claimed the campaign, so it goes out
    // unchanged.
    if (!referrer || referrer->timestamp != 0) return true;
    // The first event to carry the campaign fixes its time and visit. The write is part of
    // putEvent's transaction, so a rollback leaves the campaign unclaimed.
    referrer->timestamp = timestampCurrent_;
    referrer->visit = visits_;
    return writeReferrer(db_->connection, Query(db_->statement(DeleteReferrerSQL)),
                         Query(db_->statement(InsertReferrerSQL)), *referrer);
}

bool ANPersistentHitStore::setReferrer(const std::string& text, Error* error) {
    // The text is checked before the database, so unusable text gives the input error even in a
    // store without a database.
    std::optional<std::string> formatted = formatReferrer(text);
    if (!formatted) return fail(error, kANTrackerInvalidInputError, kANTrackerErrorDomain);
    if (!db_) return fail(error, kANTrackerNoDatabaseError, kANTrackerErrorDomain);
    std::optional<ANReferrer> stored = getReferrer();
    // The index counts campaigns that reached an event. None stored gives 1; a stored one with
    // index 1 and a timestamp gives 2; one with index 2 that was never claimed is replaced and
    // keeps 2.
    std::int32_t index = !stored ? 1 : stored->timestamp > 0 ? stored->index + 1 : stored->index;

    if (!db_->simple(BeginSQL)) return fail(error, db_->code());
    // Timestamp and visit 0 mark the campaign as unclaimed until getAndUpdateReferrer stamps it.
    if (!writeReferrer(db_->connection, Query(db_->statement(DeleteReferrerSQL)),
                       Query(db_->statement(InsertReferrerSQL)), ANReferrer{*formatted, 0, 0, index})) {
        int code = db_->code();
        db_->simple(RollbackSQL);
        return fail(error, code);
    }
    if (!db_->simple(EndSQL)) return fail(error, db_->code());
    // A new campaign begins a new session with the next event. After a restart, initializeSession
    // reaches the same result from the zero timestamp.
    sessionStarted_ = false;
    return true;
}

// ---- The older layout

void ANPersistentHitStore::migrateEventsToHits() {
    bool hasLegacyVariables = db_->tableExists("custom_variables");
    // The events are read into memory first, so no select on the old tables is active while hits
    // are written and tables dropped.
    std::vector<ANEvent> events;
    {
        Query select(db_->statement(SelectEventsSQL, "Error: Failed to prepare select event statement: %d"));
        if (select) {
            // Takes the oldest events, up to the number of hits the store may hold.
            select.bind(1, MaxStoredHits);
            while (select.step() == SQLITE_ROW)
                events.emplace_back(select.integer(0), static_cast<std::int32_t>(select.integer(1)),
                                    static_cast<std::int32_t>(select.integer(2)),
                                    static_cast<std::int32_t>(select.integer(3)),
                                    static_cast<std::int32_t>(select.integer(4)),
                                    static_cast<std::int32_t>(select.integer(5)), select.textOrEmpty(6),
                                    select.textOrEmpty(7), select.text(8),
                                    static_cast<std::int32_t>(select.integer(9)));
        }
    }
    for (ANEvent& event : events) {
        if (event.category == kANTransactionEventCategory) {
            Query select(db_->statement(SelectTransactionSQL, "Error preparing select_transaction_statement_: %d"));
            // The detail row is found by event id. If there is none, the event goes on without its
            // transaction.
            if (select && select.bind(1, event.eventID).step() == SQLITE_ROW)
                event.transaction = ANTransaction{select.textOrEmpty(2), select.text(3), select.real(4),
                                                  select.real(5), select.real(6)};
        } else if (event.category == kANItemEventCategory) {
            Query select(db_->statement(SelectItemSQL, "Error preparing select_item_statement_: %d"));
            if (select && select.bind(1, event.eventID).step() == SQLITE_ROW)
                event.item = ANItem{select.textOrEmpty(2), select.textOrEmpty(3), select.text(4), select.text(5),
                                    select.real(6), std::atoi(select.textOrEmpty(7).c_str())};
        } else if (hasLegacyVariables) {
            Query select(db_->statement(SelectLegacyVarsSQL, "Error: Failed to prepare select custom_variables statement: %d"));
            if (select) {
                // Rows are collected in a separate buffer, so an event without any valid variable
                // keeps no buffer at all.
                select.bind(1, event.eventID);
                ANCustomVariableBuffer variables;
                while (select.step() == SQLITE_ROW)
                    variables.addCustomVariable({static_cast<int>(select.integer(3)), select.textOrEmpty(4),
                                                 select.textOrEmpty(5), static_cast<int>(select.integer(2))});
                if (variables.hasCustomVariables()) event.customVariableBuffer = std::move(variables);
            }
        }
    }
    // The legacy statements read tables that are about to go.
    for (const char* sql : {SelectEventsSQL, SelectItemSQL, SelectTransactionSQL, SelectLegacyVarsSQL})
        if (auto found = db_->kept.find(std::string_view(sql)); found != db_->kept.end()) {
            // Finalizing and erasing go together: a finalized statement left in the cache would be
            // handed out again and finalized a second time by the destructor.
            sqlite3_finalize(found->second);
            db_->kept.erase(found);
        }
    // putEvent checks storedHits_ against the limit, so the count must be right before the first
    // event is put.
    countHits();
    // An event that putEvent refuses is lost, since its table is dropped next.
    for (ANEvent& event : events) putEvent(std::move(event), false, nullptr);
    // An older file need not have all four tables, so each is looked up before it is dropped.
    for (const char* table : {"events", "items", "transactions", "custom_variables"})
        if (db_->tableExists(table) && db_->run(format("drop table %s;", table)) != SQLITE_DONE)
            zlog("Error: Failed to prepare delete table statement: %d", db_->code());
    // The events table is made again, empty. Later openings find a hits table and do not migrate
    // again.
    if (int result = db_->run(kANEventsSchema); result != SQLITE_DONE)
        zlog("Error: Failed to prepare create events stmt: %d", result);
}

} // namespace zd
