/*
 * Exercises the hit store on real SQLite files in a temporary folder, with the clock fixed and the
 * random source answering known numbers. Events go in through putEvent() and are checked as
 * finished hit strings through peekHits(), so visitor, session and referrer state is mostly seen
 * in the cookie it produces. Several tests open a second store on the same file to see what
 * persists. Others prepare the file with plain SQL first, to reach a full store or an older
 * layout.
 */
#include "analytics/ANHitBuilder.h"
#include "analytics/ANPersistentHitStore.h"
#include "analytics/tests/AnalyticsTestSupport.h"
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sys/stat.h>

namespace zd {
namespace {

using analytics_test::fixedRandom;
using analytics_test::TemporaryFolder;

// The cookie texts below spell out this second and the ones after it, 1700000001 and 1700000100.
constexpr std::int32_t T0 = 1700000000;

// Works through a connection of its own, next to the store's, and closes it before returning. The
// message is null on success, and sqlite3_free accepts that.
void runSQL(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(result, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

class HitStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixedNow(Date{double(T0)});
        builder->setEnvironment({320, 480, "en", "us"});
        builder->setAccountIDs({"ZA-1"});
    }
    void TearDown() override { Clock::setFixedNow(std::nullopt); }

    std::unique_ptr<ANPersistentHitStore> open(std::uint32_t storeID = 42) {
        // A new file takes the first draw as its store id; later draws answer 5. A file that
        // already has an id keeps it, whatever is passed here.
        return std::make_unique<ANPersistentHitStore>(builder, folder.file("hits.sql"), fixedRandom({storeID, 5}));
    }
    static ANEvent pageview(const std::string& path = "/forum/1") {
        return ANEvent(kANPageviewEventCategory, path, std::nullopt, -1);
    }
    // The limit -1 asks for all the hits. They come oldest first, so the last one belongs to the
    // event just put.
    static std::string lastHit(ANPersistentHitStore& store) {
        std::vector<ANHit> hits = store.peekHits(-1);
        return hits.empty() ? std::string() : hits.back().hitString;
    }

    TemporaryFolder folder;
    std::shared_ptr<ANHitBuilder> builder = std::make_shared<ANHitBuilder>();
};

TEST_F(HitStoreTest, SamplingKeepsVisitorsBelowTheRate) {
    struct Case {
        unsigned rate;
        std::int32_t visitor;
        bool stored;
    };
    // The outcomes follow the visitor id modulo 10000 compared with a hundred times the rate. At
    // 50 the bound is 5000: 4999 is kept, 5000 is not, and 14999 counts as 4999. Rate 0 drops even
    // visitor 0, and rate 100 keeps 9999.
    const Case cases[] = {{50, 4999, true}, {50, 5000, false}, {50, 14999, true}, {0, 0, false}, {100, 9999, true}};
    auto store = open();
    for (const Case& c : cases) {
        store->setSampleRate(c.rate);
        ANEvent event = pageview();
        event.visitorId = c.visitor;
        unsigned before = store->storedHits();
        Error error("none", 0);
        // Leaving an event out of the sample is no error, so putEvent() succeeds and only the
        // count tells the difference.
        EXPECT_TRUE(store->putEvent(event, &error)) << c.visitor;
        EXPECT_EQ(store->storedHits(), before + (c.stored ? 1 : 0)) << "rate " << c.rate << " visitor " << c.visitor;
    }
}

TEST_F(HitStoreTest, AThousandHitsFillTheStoreUntilOneIsDelivered) {
    open(); // creates the file
    // One transaction around the 999 inserts spares a commit for each of them.
    std::string fill = "BEGIN;";
    for (int i = 0; i < 999; ++i) fill += "INSERT INTO hits (hit_string) VALUES ('/__an.gif?old');";
    runSQL(folder.file("hits.sql"), fill + "COMMIT;");

    auto store = open();
    EXPECT_EQ(store->storedHits(), 999u);
    // The thousandth hit still fits; the next is refused with an error and not stored.
    EXPECT_TRUE(store->putEvent(pageview()));
    Error error("none", 0);
    EXPECT_FALSE(store->putEvent(pageview(), &error));
    EXPECT_EQ(error, Error(kANPersistentEventStoreErrorDomain, kANTrackerInvalidInputError));

    std::vector<ANHit> oldest = store->peekHits(2);
    ASSERT_EQ(oldest.size(), 2u);
    EXPECT_LT(oldest[0].hitId, oldest[1].hitId);
    // Deleting one hit makes room for exactly one more, which brings the store back to 1000.
    EXPECT_TRUE(store->deleteHit(oldest[0].hitId));
    EXPECT_TRUE(store->putEvent(pageview()));
    EXPECT_EQ(store->peekHits(-1).size(), 1000u);
}

TEST_F(HitStoreTest, SessionsCountVisitsAndNeverShareASecond) {
    auto store = open();
    // There is no visitor id for ads until a first event has opened a session.
    EXPECT_FALSE(store->visitorIDForAds());
    ASSERT_TRUE(store->putEvent(pageview()));
    // In a first session the first, previous and current times are the same second and the visit
    // count is 1. The visitor number 42 is the store id.
    EXPECT_NE(lastHit(*store).find("__ana%3D1.42.1700000000.1700000000.1700000000.1%3B"), std::string::npos);
    EXPECT_EQ(store->visitorIDForAds(), "42.1700000000");

    ASSERT_TRUE(store->putEvent(pageview())); // same session
    EXPECT_EQ(store->visits(), 1);

    // The clock has not moved, so the new session would start in the second of the old one. Its
    // time is pushed on to 1700000001 instead, the old time becomes the previous one, and the
    // visits rise to 2.
    store->startNewSession();
    ASSERT_TRUE(store->putEvent(pageview()));
    EXPECT_NE(lastHit(*store).find("__ana%3D1.42.1700000000.1700000000.1700000001.2%3B"), std::string::npos)
        << lastHit(*store);

    Clock::advance(100);
    auto reopened = open(7); // the store id stays that of the file
    EXPECT_EQ(reopened->storeID(), 42);
    EXPECT_TRUE(reopened->sessionStarted());
    // A hundred seconds on, the real time is later than the last session's and is used as it is.
    // The pushed-on 1700000001 is now the previous time, which shows that it was written to the
    // file.
    reopened->startNewSession();
    ASSERT_TRUE(reopened->putEvent(pageview()));
    EXPECT_NE(lastHit(*reopened).find("__ana%3D1.42.1700000000.1700000001.1700000100.3%3B"), std::string::npos)
        << lastHit(*reopened);
    EXPECT_EQ(reopened->sessionIDForAds(), "1700000100");
}

TEST_F(HitStoreTest, VisitorVariablesReturnWithTheFirstHitOfEverySession) {
    auto store = open();
    ANEvent first = pageview();
    first.customVariableBuffer.emplace();
    // Visitor scope makes the store remember the variable beyond its hit; in the hit it shows as
    // scope 1 in "11(2!1)".
    first.customVariableBuffer->addCustomVariable({2, "member", "yes", ANCustomVariable::Visitor});
    ASSERT_TRUE(store->putEvent(first));
    EXPECT_NE(lastHit(*store).find("&ane=8(2!member)9(2!yes)11(2!1)"), std::string::npos);
    EXPECT_EQ(store->getVisitorCustomVarAtSlot(2), "yes");

    ASSERT_TRUE(store->putEvent(pageview()));
    EXPECT_EQ(lastHit(*store).find("&ane="), std::string::npos) << "not again in the same session";

    store->startNewSession();
    // The event itself has no variables: the remembered one is added by the store because this hit
    // opens the session.
    ASSERT_TRUE(store->putEvent(pageview()));
    EXPECT_NE(lastHit(*store).find("&ane=8(2!member)9(2!yes)11(2!1)"), std::string::npos);

    // A page-level variable at the same index takes the slot over.
    ANEvent replacing = pageview();
    replacing.customVariableBuffer.emplace();
    replacing.customVariableBuffer->addCustomVariable({2, "member", "no", ANCustomVariable::Page});
    ASSERT_TRUE(store->putEvent(replacing));
    // The remembered variable is gone at once, and the new session below shows that the page-level
    // one was not remembered in its place.
    EXPECT_FALSE(store->getVisitorCustomVarAtSlot(2));
    store->startNewSession();
    ASSERT_TRUE(store->putEvent(pageview()));
    EXPECT_EQ(lastHit(*store).find("&ane="), std::string::npos);
}

TEST_F(HitStoreTest, ReferrersNeedACampaignAndJoinTheNextSession) {
    struct Case {
        std::string referrer;
        std::optional<std::string> formatted;
    };
    // A campaign name without "=" counts as missing, while a clid does without a campaign. In the
    // last case the plus sign is read as a space, the empty term is left out, and source, campaign
    // and medium come in a fixed order whatever the input's.
    const Case cases[] = {
        {"an_source=s&an_medium=m", std::nullopt},
        {"an_source=s&an_medium=m&an_campaign", std::nullopt},
        {"clid=abc", "anclid=abc"},
        {"an_campaign=spring sale&an_medium=mail&an_source=list+one&an_term=", "ancsr=list%20one|anccn=spring%20sale|ancmd=mail"},
    };
    for (const Case& c : cases) EXPECT_EQ(ANPersistentHitStore::formatReferrer(c.referrer), c.formatted) << c.referrer;

    auto store = open();
    Error error("none", 0);
    // A refused referrer reports invalid input under the tracker's error domain, not the store's.
    EXPECT_FALSE(store->setReferrer("an_source=s", &error));
    EXPECT_EQ(error, Error(kANTrackerErrorDomain, kANTrackerInvalidInputError));

    ASSERT_TRUE(store->putEvent(pageview()));
    ASSERT_TRUE(store->setReferrer("clid=abc"));
    // Accepting a referrer ends the running session, so that the next event opens one to which the
    // referrer belongs.
    EXPECT_FALSE(store->sessionStarted());
    ASSERT_TRUE(store->putEvent(pageview()));
    // Decoded, the numbers are the session's start 1700000001, its visit count 2 and the
    // referrer's index 1. The start is one second on because the clock stands still.
    EXPECT_NE(lastHit(*store).find("%2B__anz%3D1.1700000001.2.1.anclid%3Dabc%3B"), std::string::npos) << lastHit(*store);
    EXPECT_EQ(store->getReferrer()->index, 1);

    ASSERT_TRUE(store->setReferrer("clid=def"));
    EXPECT_EQ(store->getReferrer()->index, 2) << "a referrer that has been sent makes room for the next";
}

TEST_F(HitStoreTest, StoredEventsOfTheOlderLayoutBecomeHits) {
    // The file is laid out by hand before a store has touched it: a page view with one custom
    // variable and an item event with its row in items. The times 500, 600 and 700 are far from
    // the fixed clock, so a recomputed time would show.
    runSQL(folder.file("hits.sql"),
           "CREATE TABLE events ('event_id' INTEGER PRIMARY KEY, 'random_val' INTEGER NOT NULL, 'timestamp_first' "
           "INTEGER NOT NULL, 'timestamp_previous' INTEGER NOT NULL, 'timestamp_current' INTEGER NOT NULL, 'visits' "
           "INTEGER NOT NULL, 'category' CHAR(256) NOT NULL, 'action' CHAR(256) NOT NULL, 'label' CHAR(256), "
           "'value' INTEGER);"
           "CREATE TABLE items (item_id INTEGER PRIMARY KEY, event_id INTEGER, order_id TEXT, sku TEXT, name TEXT, "
           "category TEXT, price TEXT, count TEXT);"
           "CREATE TABLE transactions (tran_id INTEGER PRIMARY KEY, event_id INTEGER, order_id TEXT, store TEXT, "
           "total TEXT, tax TEXT, shipping TEXT);"
           "CREATE TABLE custom_variables (cv_id INTEGER PRIMARY KEY, event_id INTEGER, scope INTEGER, cv_index "
           "INTEGER, name TEXT, value TEXT);"
           "INSERT INTO events VALUES (1, 11, 500, 600, 700, 4, '__##ANPAGEVIEW##__', '/thread/9', NULL, -1);"
           "INSERT INTO events VALUES (2, 12, 500, 600, 700, 4, '__##ANITEM##__', '', '', 0);"
           "INSERT INTO custom_variables VALUES (1, 1, 3, 1, 'device_type', 'Linux');"
           "INSERT INTO items VALUES (1, 2, 'o1', 'sku', 'Saw', 'Tools', '2.5', '3');");
    // Opening the store is what converts the events. The file had no store id, so the drawn 42
    // becomes the visitor in the cookies.
    auto store = open();
    std::vector<ANHit> hits = store->peekHits(-1);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NE(hits[0].hitString.find("ann=11&"), std::string::npos);
    EXPECT_NE(hits[0].hitString.find("&anp=%2Fthread%2F9&anac=ZA-1&ane=8(1!device_type)9(1!Linux)11(1!3)"),
              std::string::npos)
        << hits[0].hitString;
    EXPECT_NE(hits[0].hitString.find("__ana%3D1.42.500.600.700.4%3B"), std::string::npos) << "stored times kept";
    // Price and count were stored as text: "2.5" is read as a number and written with six
    // decimals, "3" as a whole number.
    EXPECT_NE(hits[1].hitString.find("&ant=item&antid=o1&anipc=sku&anipn=Saw&aniva=Tools&anipr=2.500000&aniqt=3"),
              std::string::npos)
        << hits[1].hitString;
    EXPECT_FALSE(store->sessionStarted()) << "migrated events open no session";

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder.file("hits.sql").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* tables = nullptr;
    // The inner query sorts the names and leaves out SQLite's own tables. Of the old layout,
    // items, transactions and custom_variables must be gone.
    sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name)", -1, &tables, nullptr);
    ASSERT_EQ(sqlite3_step(tables), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)),
                 "custom_var_cache,events,hits,referrer,session");
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(tables);
    sqlite3_close(db);
}

TEST_F(HitStoreTest, TheFileMovesFromDocumentsToLibrary) {
    // Separate folders stand in for the two places, so the user's own files are not touched.
    TemporaryFolder documents, library;
    setenv("ZENDREL_DOCUMENTS_DIR", documents.path().c_str(), 1);
    setenv("ZENDREL_LIBRARY_DIR", library.path().c_str(), 1);
    std::string legacy = documents.file(ANPersistentHitStore::DatabaseFileName);
    std::string current = library.file(ANPersistentHitStore::DatabaseFileName);
    {
        // The block ends the store's life, and with it its use of the file, before the next store
        // looks for that file.
        ANPersistentHitStore old(builder, legacy);
        ASSERT_TRUE(old.putEvent(pageview()));
    }
    {
        // Constructed without a path, the store uses the library folder and first brings over a
        // file left in the documents folder, with its hit.
        ANPersistentHitStore moved(builder);
        EXPECT_EQ(moved.storedHits(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(legacy));
    { ANPersistentHitStore another(builder, legacy); }
    {
        // The block before has put a new, empty database in the old place. It must not replace the
        // library's file, and it is removed all the same.
        ANPersistentHitStore kept(builder);
        EXPECT_EQ(kept.storedHits(), 1u) << "the library's file wins";
    }
    EXPECT_FALSE(std::filesystem::exists(legacy));
    EXPECT_TRUE(std::filesystem::exists(current));
    // The variables belong to the whole process and would redirect stores in later tests to
    // deleted folders.
    unsetenv("ZENDREL_DOCUMENTS_DIR");
    unsetenv("ZENDREL_LIBRARY_DIR");
}

// The library folder the store makes is its owner's alone, even under a
// umask that would let everyone in.
TEST_F(HitStoreTest, TheLibraryFolderIsTheOwnersAloneWhateverTheUmask) {
    TemporaryFolder home;
    // The path is named but not created, as the test is about the mode the store gives a folder it
    // makes itself.
    const std::string library = home.file("library");
    setenv("ZENDREL_LIBRARY_DIR", library.c_str(), 1);
    // With a umask of 0 nothing is masked out, so the store has to ask for the narrow mode itself.
    // The old value is put back right after, since it holds for the whole process.
    const mode_t before = ::umask(0);
    { ANPersistentHitStore store(builder); }
    ::umask(before);
    unsetenv("ZENDREL_LIBRARY_DIR");
    struct stat folder{};
    ASSERT_EQ(::stat(library.c_str(), &folder), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(HitStoreTest, WithoutADatabaseEveryEventIsRefused) {
    // A path given explicitly does not get its missing folders made, so the database cannot be
    // opened. The constructor still finishes, and the object answers calls with refusals or empty
    // results.
    ANPersistentHitStore store(builder, folder.file("missing/folder/hits.sql"));
    EXPECT_FALSE(store.hasDatabase());
    Error error("none", 0);
    EXPECT_FALSE(store.putEvent(pageview(), &error));
    EXPECT_EQ(error, Error(kANPersistentEventStoreErrorDomain, kANPersistentEventStoreNoDatabaseError));
    EXPECT_TRUE(store.peekHits(-1).empty());
    EXPECT_FALSE(store.deleteHit(1));
    // The same lack is reported with the tracker's domain and code here, while putEvent() uses the
    // store's own.
    EXPECT_FALSE(store.setReferrer("clid=a", &error));
    EXPECT_EQ(error, Error(kANTrackerErrorDomain, kANTrackerNoDatabaseError));
}

} // namespace
} // namespace zd
