/*
 * Drives ANTracker from its public calls down to the requests a demo forum's collector receives.
 * Tracking calls write hits to a store in the library folder; a dispatch, by hand or by timer,
 * sends them and deletes those acknowledged. The tests look at both ends: stored() for what was
 * written, and the forum's collector hits and the Listener for what was sent. One forum serves the
 * whole suite, while each test has its own tracker, listener and library folder. Asynchronous
 * deliveries need the main run loop to turn, which runUntil() does.
 */
#include "analytics/ANPersistentHitStore.h"
#include "analytics/ANTracker.h"
#include "analytics/tests/AnalyticsTestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "tools/demo-forum/DemoForum.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace zd {
namespace {

using analytics_test::TemporaryFolder;
using Reply = DemoForum::CollectorReply;

// Keeps each delivered hit and, for each finished dispatch, the pair of dispatched and failed
// counts.
struct Listener : ANTrackerDelegate {
    std::vector<std::string> hits;
    std::vector<std::pair<unsigned, unsigned>> completions;
    void hitDispatched(const std::string& hit) override { hits.push_back(hit); }
    void trackerDispatchDidComplete(ANTracker&, unsigned dispatched, unsigned failed) override {
        completions.emplace_back(dispatched, failed);
    }
};

class TrackerTest : public ::testing::Test {
protected:
    // The forum is started once for all tests; its collector's reply mode and received hits
    // therefore carry over unless SetUp resets them.
    static void SetUpTestSuite() {
        forumFolder = new TemporaryFolder;
        DemoForum::Options options;
        options.databasePath = forumFolder->file("forum.sqlite");
        forum = new DemoForum(options);
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        delete forumFolder;
    }
    void SetUp() override {
        setenv("ZENDREL_LIBRARY_DIR", library.path().c_str(), 1);
        // A test may leave the collector silent, so each one begins with acknowledgements and an
        // empty list.
        forum->setCollectorReply(Reply::Acknowledge);
        forum->clearCollectorHits();
        tracker->setCollector("127.0.0.1", forum->collectorPort());
    }
    void TearDown() override {
        // Stops the tracker before the library folder with its store is removed.
        tracker->stopTracker();
        unsetenv("ZENDREL_LIBRARY_DIR");
    }

    // With period 0 the tests dispatch by hand; only the timer test passes another period. A
    // failed ASSERT here leaves this helper only, not the calling test.
    void start(int period = 0) { ASSERT_TRUE(tracker->startTrackerWithAccountID("ZA-1", period, listener)); }
    // Turns the main run loop in slices of 20 milliseconds until the condition holds or the time
    // is up. The condition is checked once more at the end, so a success in the last slice still
    // counts.
    template <typename Condition> void runUntil(Condition condition, double seconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition() && std::chrono::steady_clock::now() < until)
            RunLoop::main().runMode(DefaultRunLoopMode, 0.02);
        ASSERT_TRUE(condition());
    }
    // Reads all the hits, oldest first, and leaves them in the store.
    std::vector<ANHit> stored() { return tracker->persistentHitStore()->peekHits(-1); }
    static bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    static inline TemporaryFolder* forumFolder = nullptr;
    static inline DemoForum* forum = nullptr;
    TemporaryFolder library;
    Ref<ANTracker> tracker = make<ANTracker>();
    Ref<Listener> listener = make<Listener>();
};

TEST_F(TrackerTest, PagePathsGetALeadingSlash) {
    // A placeholder that differs from the expected errors, so a comparison passes only if the call
    // filled it in.
    Error error("none", 0);
    EXPECT_FALSE(tracker->trackPageview("/forum/1", &error));
    EXPECT_EQ(error, Error(kANTrackerErrorDomain, kANTrackerNotStartedError));

    start();
    struct Case {
        std::optional<std::string> path;
        std::optional<std::string> anp; // nullopt: refused
    };
    // "thread/7" gains its slash and is stored as "%2Fthread%2F7". The closing "&" in the expected
    // text makes sure that nothing follows the path.
    const Case cases[] = {{"/forum/12", "anp=%2Fforum%2F12&"}, {"thread/7", "anp=%2Fthread%2F7&"}, {"", "anp=%2F&"},
                          {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        bool tracked = tracker->trackPageview(c.path, &error);
        EXPECT_EQ(tracked, c.anp.has_value());
        if (c.anp) EXPECT_TRUE(contains(stored().back().hitString, *c.anp)) << stored().back().hitString;
        else EXPECT_EQ(error, Error(kANTrackerErrorDomain, kANTrackerInvalidInputError));
    }
}

TEST_F(TrackerTest, CustomVariablesAreCheckedAndTravelWithOneHit) {
    const std::string name64(64, 'n'), name65(65, 'n');
    struct Case {
        int index;
        std::optional<std::string> name, value;
        int scope;
        bool accepted;
    };
    // Slots run from 1 to 5, scopes 0 and 4 are out of range, and a name or value may have 64
    // characters. The last value is 65 bytes long but 64 characters, as the accented letter takes
    // two bytes in UTF-8: the limit counts characters.
    const Case cases[] = {
        {1, name64, "v", 3, true},      {1, name65, "v", 3, false},   {1, "n", name65, 3, false},
        {0, "n", "v", 3, false},        {6, "n", "v", 3, false},      {1, "n", "v", 0, false},
        {1, "n", "v", 4, false},        {1, std::nullopt, "v", 3, false}, {1, "n", std::nullopt, 3, false},
        {5, "n", "\xC3\xA9" + std::string(63, 'e'), 2, true},
    };
    Error error("none", 0);
    EXPECT_FALSE(tracker->setCustomVariableAtIndex(1, "n", "v", &error));
    EXPECT_EQ(error, Error(kANTrackerErrorDomain, kANTrackerNotStartedError));
    start();
    for (const Case& c : cases)
        EXPECT_EQ(tracker->setCustomVariableAtIndex(c.index, c.name, c.value, c.scope, nullptr), c.accepted)
            << c.index << " scope " << c.scope;

    // Slots 1 and 5 are still set from the accepted cases, and the refused attempts on slot 1 must
    // not have changed its name. With slot 2 added, the hit lists 1, 2 and 5, each with its number
    // because 3 and 4 are empty.
    ASSERT_TRUE(tracker->setCustomVariableAtIndex(2, "device_type", "Linux"));
    ASSERT_TRUE(tracker->trackPageview("/forum/1"));
    EXPECT_TRUE(contains(stored().back().hitString, "&ane=8(1!" + name64 + "*2!device_type*5!n)"))
        << stored().back().hitString;
    ASSERT_TRUE(tracker->trackPageview("/forum/2"));
    EXPECT_FALSE(contains(stored().back().hitString, "&ane=")) << "consumed by the page view before";

    // The visitor variable is read back after an event has been tracked, so it can still be looked
    // up once a hit was made. Slot 6 does not exist and gives nullopt, not an error.
    ASSERT_TRUE(tracker->setCustomVariableAtIndex(4, "member", "yes", ANCustomVariable::Visitor));
    ASSERT_TRUE(tracker->trackEvent("Posts", "Reply", std::nullopt, -1));
    EXPECT_EQ(tracker->getVisitorCustomVarAtIndex(4), "yes");
    EXPECT_EQ(tracker->getVisitorCustomVarAtIndex(6), std::nullopt);
}

TEST_F(TrackerTest, FiveHundredEventsPerStart) {
    start();
    tracker->setSampleRate(0); // counted, never written
    // These use up the allowance exactly, so the next call is the first to be refused.
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(tracker->trackPageview("/forum/1")) << i;
    Error error("none", 0);
    // Asked twice, as a refusal must not free a place for the next event.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(tracker->trackEvent("c", "a", std::nullopt, -1, &error));
        EXPECT_EQ(error, Error(kANTrackerErrorDomain, kANTrackerEventsPerSessionLimitError));
    }
    start(); // a second start keeps the count
    EXPECT_FALSE(tracker->trackPageview("/forum/1"));
    // Only a stop followed by a start clears the count.
    tracker->stopTracker();
    start();
    EXPECT_TRUE(tracker->trackPageview("/forum/1"));

    tracker->setSampleRate(101);
    EXPECT_EQ(tracker->sampleRate(), 0u) << "an invalid rate leaves the old one";
    tracker->setSampleRate(100);
}

TEST_F(TrackerTest, DispatchDeliversStoredHitsAndDeletesThem) {
    start();
    for (const char* page : {"/forum/1", "/thread/2", "/pm/3"}) ASSERT_TRUE(tracker->trackPageview(page));
    // Stopping does not send or discard the three hits; they stay in the library folder's store.
    tracker->stopTracker();
    start(); // stored hits wait for the next start
    ASSERT_EQ(stored().size(), 3u);

    forum->setCollectorReply(Reply::Silence);
    // Shortens the wait for the silent collector to half a second, well within runUntil's ten.
    tracker->getDispatcher()->setResponseTimeout(0.5);
    ASSERT_TRUE(tracker->dispatch());
    EXPECT_FALSE(tracker->dispatch()) << "busy";
    runUntil([&] { return listener->completions.size() == 1; });
    // Only one request went out, but the two hits that waited behind it are counted as failed too.
    EXPECT_EQ(listener->completions.back(), std::make_pair(0u, 3u));
    EXPECT_EQ(stored().size(), 3u) << "a silent collector loses nothing";

    forum->setCollectorReply(Reply::Acknowledge);
    ASSERT_TRUE(tracker->dispatch());
    runUntil([&] { return listener->completions.size() == 2; });
    EXPECT_EQ(listener->completions.back(), std::make_pair(3u, 0u));
    EXPECT_EQ(listener->hits.size(), 3u);
    EXPECT_TRUE(stored().empty());
    auto received = forum->collectorHits();
    // One request from the failed round and three from the repeated one.
    ASSERT_EQ(received.size(), 4u) << "the silent collector heard the first request only";
    EXPECT_TRUE(contains(received.back().query, "anp=%2Fpm%2F3&anac=ZA-1")) << received.back().query;
    EXPECT_TRUE(contains(received.back().query, "&anqt=")) << "queue time added when sent";

    // An empty store makes dispatch() return false, the same answer as when it is busy.
    EXPECT_FALSE(tracker->dispatch()) << "nothing to send";
    ASSERT_TRUE(tracker->trackPageview("/forum/4"));
    EXPECT_TRUE(tracker->dispatchSynchronous(5));
    EXPECT_TRUE(stored().empty());
}

TEST_F(TrackerTest, TheTimerStopsWhenIdleAndTheNextEventRestartsIt) {
    start(1);
    ASSERT_TRUE(tracker->trackPageview("/forum/1"));
    runUntil([&] { return forum->collectorHits().size() == 1; }, 5);
    // The next tick finds nothing and stops the timer ...
    auto idle = std::chrono::steady_clock::now() + std::chrono::milliseconds(2200);
    while (std::chrono::steady_clock::now() < idle) RunLoop::main().runMode(DefaultRunLoopMode, 0.05);
    // The wait of 2.2 seconds spans two periods of one second. A tick with an empty store reports
    // no completion, so the count stays at the one real dispatch.
    EXPECT_EQ(listener->completions.size(), 1u);
    // ... and a page view starts it again.
    ASSERT_TRUE(tracker->trackPageview("/forum/2"));
    // Nothing here calls dispatch(), so the second hit can arrive only through the restarted
    // timer.
    runUntil([&] { return forum->collectorHits().size() == 2; }, 5);
}

TEST_F(TrackerTest, ItemsWithoutATransactionGetAnEmptyOne) {
    start();
    ASSERT_TRUE(tracker->addItem("order-9", "SKU-1", 4.5, 2.9, "Chisel", std::nullopt));
    Error error("none", 0);
    // An item needs an order to belong to. The refused one leaves nothing behind, as the count of
    // two hits below shows.
    EXPECT_FALSE(tracker->addItem("", "SKU-1", 1, 1, std::nullopt, std::nullopt, &error));
    EXPECT_EQ(error, Error(kANTrackerErrorDomain, kANTrackerInvalidInputError));
    ASSERT_TRUE(tracker->trackTransactions());
    std::vector<ANHit> hits = stored();
    ASSERT_EQ(hits.size(), 2u);
    // The transaction made for the item carries only its order number, the amounts being empty and
    // not zero, and is stored ahead of the item.
    EXPECT_TRUE(contains(hits[0].hitString, "&ant=tran&antid=order-9&antst=&antto=&anttx=&antsp=&")) << hits[0].hitString;
    // The price is written with six decimals, the quantity 2.9 is cut to 2 and not rounded, and
    // the missing category leaves "aniva=" empty.
    EXPECT_TRUE(contains(hits[1].hitString, "&ant=item&antid=order-9&anipc=SKU-1&anipn=Chisel&aniva=&anipr=4.500000&aniqt=2&"))
        << hits[1].hitString;
    EXPECT_TRUE(tracker->trackTransactions()) << "the maps are empty again";
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(TrackerTest, SeveralAccountsGetAHitEach) {
    // The comma separates two accounts, and one page view is stored once for each, in the order
    // given.
    ASSERT_TRUE(tracker->startTrackerWithAccountID("ZA-1,ZA-2", 0));
    ASSERT_TRUE(tracker->trackPageview("/"));
    std::vector<ANHit> hits = stored();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_TRUE(contains(hits[0].hitString, "&anac=ZA-1&"));
    EXPECT_TRUE(contains(hits[1].hitString, "&anac=ZA-2&"));
    // Where a single account is wanted, the first of the list is used.
    EXPECT_EQ(tracker->accountIDForAdk(), "ZA-1");
}

} // namespace
} // namespace zd
