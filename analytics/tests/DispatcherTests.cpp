/*
 * Runs the dispatcher against a real collector, the demo forum's, on the local machine. The forum
 * is started once for the suite, while each test gets its own dispatcher and recorder. A test
 * chooses how the collector replies, dispatches numbered hits and serves the main run loop until
 * the recorder has counted the completion. It then compares two views: what the delegate was told
 * and what the collector received, including the connection each hit came over.
 */
#include "analytics/ANDataDispatcher.h"
#include "analytics/tests/AnalyticsTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tools/demo-forum/DemoForum.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace zd {
namespace {

using analytics_test::fixedRandom;
using analytics_test::TemporaryFolder;
using Reply = DemoForum::CollectorReply;

// Counts completions and keeps acknowledged hits in the order reported. Both add up over several
// dispatches until a test replaces the recorder.
struct Recorder : ANDataDispatcherDelegate {
    std::vector<ANHit> acknowledged;
    int completions = 0;
    void dataDispatcherDispatched(ANDataDispatcher&, const ANHit& hit) override { acknowledged.push_back(hit); }
    void dataDispatcherDidComplete(ANDataDispatcher&) override { ++completions; }
};

// Numbers the hits from "from" on, with the number as both id and page: hitsNumbered(200, 101)
// gives ids 101 to 300.
std::vector<ANHit> hitsNumbered(int count, int from = 1) {
    std::vector<ANHit> hits;
    for (int i = from; i < from + count; ++i)
        hits.push_back({"/__an.gif?anwv=4.8mi&anp=%2Fforum%2F" + std::to_string(i) + "&anac=ZA-1", std::uint64_t(i)});
    return hits;
}

class DispatcherTest : public ::testing::Test {
protected:
    // One forum serves the whole suite, so its reply mode and received hits outlive a test;
    // SetUp() resets both. The port is read back from the forum later, as none is chosen here.
    static void SetUpTestSuite() {
        folder = new TemporaryFolder;
        DemoForum::Options options;
        options.databasePath = folder->file("forum.sqlite");
        forum = new DemoForum(options);
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        // The forum goes before the folder, because its database lies in that folder.
        delete forum;
        delete folder;
    }
    // Some tests call this again in mid-test to get a dispatcher with fresh connection and
    // back-off state. The recorder is not replaced here, so its counts carry on, and the reply
    // mode returns to Acknowledge.
    void SetUp() override {
        forum->setCollectorReply(Reply::Acknowledge);
        forum->clearCollectorHits();
        dispatcher = make<ANDataDispatcher>(recorder, "ZendrelAnalytics", "1.4");
        dispatcher->setDestinationHost("127.0.0.1");
        dispatcher->setDestinationPort(forum->collectorPort());
    }
    void TearDown() override { Clock::setFixedNow(std::nullopt); }

    // Serves the main loop until the dispatch has ended.
    void runUntilComplete(int completions = 1) {
        // The count is the recorder's total, not that of the latest dispatch, so a second dispatch
        // waits for 2. The 20 s limit turns a dispatch that never ends into a failure instead of a
        // hang.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (recorder->completions < completions && std::chrono::steady_clock::now() < until)
            RunLoop::main().runMode(DefaultRunLoopMode, 0.02);
        ASSERT_EQ(recorder->completions, completions);
    }
    // The distinct connection numbers among the hits received since the last clearing; the size of
    // the set is the number of connections that carried a hit.
    std::set<int> connections() const {
        std::set<int> numbers;
        for (const auto& hit : forum->collectorHits()) numbers.insert(hit.connection);
        return numbers;
    }

    static inline TemporaryFolder* folder = nullptr;
    static inline DemoForum* forum = nullptr;
    Ref<Recorder> recorder = make<Recorder>();
    Ref<ANDataDispatcher> dispatcher;
};

TEST_F(DispatcherTest, LongHitsArePostedWithTheQueryAsBody) {
    std::string prefix = "/__an.gif?anp=";
    // The two hits lie on either side of the limit: 2036 characters in all still go out as GET,
    // 2037 as POST.
    ANHit get{prefix + std::string(2036 - prefix.size(), 'g'), 1};
    ANHit post{prefix + std::string(2037 - prefix.size(), 'p'), 2};
    dispatcher->dispatchHits({get, post});
    runUntilComplete();
    ASSERT_EQ(recorder->acknowledged.size(), 2u);

    auto received = forum->collectorHits();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].path, "/__an.gif");
    // The first ten characters are "/__an.gif?", so the rest is the bare query. For the POST the
    // same text is expected from the body.
    EXPECT_EQ(received[0].query, get.hitString.substr(10));
    EXPECT_EQ(received[1].method, "POST");
    EXPECT_EQ(received[1].path, "/p/__an.gif");
    EXPECT_EQ(received[1].query, post.hitString.substr(10));
    EXPECT_EQ(received[0].host, "127.0.0.1:" + std::to_string(forum->collectorPort()));
    EXPECT_TRUE(received[0].userAgent.starts_with("ZendrelAnalytics/1.4 (")) << received[0].userAgent;
    // The first semicolon must be the one that opens "; U; CPU ", so the product and platform text
    // before it contains none.
    EXPECT_EQ(received[0].userAgent.find("; U; CPU "), received[0].userAgent.find(';')) << received[0].userAgent;
}

TEST_F(DispatcherTest, PipelinedBatchesShareOneConnectionUpToFiveBatches) {
    // A hundred hits make batches of 30, 30, 30 and 10, within the five allowed, so one dispatch
    // delivers them all.
    dispatcher->dispatchHits(hitsNumbered(100));
    runUntilComplete();
    EXPECT_EQ(recorder->acknowledged.size(), 100u);
    EXPECT_EQ(recorder->acknowledged.back().hitId, 100u) << "acknowledged in order";
    EXPECT_EQ(connections(), std::set<int>{*connections().begin()});
    EXPECT_TRUE(dispatcher->pipelineMode());

    // Two hundred hits would need seven batches. The dispatch ends after five, leaving 50 hits
    // unacknowledged and the total at 250.
    dispatcher->dispatchHits(hitsNumbered(200, 101));
    runUntilComplete(2);
    EXPECT_EQ(recorder->acknowledged.size(), 100u + 5 * 30) << "five batches of thirty per dispatch";
}

TEST_F(DispatcherTest, APeerThatClosesTurnsPipeliningOffForGood) {
    for (Reply reply : {Reply::HTTP10, Reply::ConnectionClose}) {
        // The dispatcher of the previous round has pipelining off for good, so each round needs a
        // new one. The reply is set afterwards because SetUp() resets it.
        SetUp();
        forum->setCollectorReply(reply);
        dispatcher->dispatchHits(hitsNumbered(10));
        runUntilComplete();
        EXPECT_FALSE(dispatcher->pipelineMode());
        EXPECT_EQ(recorder->acknowledged.size(), 5u) << "one hit per connection, five per dispatch";
        EXPECT_EQ(connections().size(), 5u);
        EXPECT_EQ(forum->collectorHits().size(), 5u);

        // The collector now keeps connections open again, yet the dispatcher must not return to
        // pipelining. The received hits are not cleared, so 5 and 3 make 8 connections.
        forum->setCollectorReply(Reply::Acknowledge);
        dispatcher->dispatchHits(hitsNumbered(3, 11));
        runUntilComplete(2);
        EXPECT_EQ(recorder->acknowledged.size(), 8u);
        EXPECT_EQ(connections().size(), 8u) << "still one hit per connection";
        // The next round's SetUp() hands this recorder to its dispatcher. With the old one, counts
        // would start at 2 completions and 8 hits.
        recorder = make<Recorder>();
    }
}

TEST_F(DispatcherTest, ServiceUnavailableBacksOffAtRandomUpTo256Seconds) {
    forum->setCollectorReply(Reply::ServiceUnavailable);
    dispatcher->dispatchHits(hitsNumbered(3));
    runUntilComplete();
    EXPECT_TRUE(recorder->acknowledged.empty());
    EXPECT_EQ(dispatcher->lastStatusCode(), 503);

    // The whole interval each time: 2, 4 ... 256, and 256 again.
    Clock::setFixedNow(Date{1000});
    // The largest 32-bit draw selects the full interval, which makes the random delay exact. With
    // the clock fixed at 1000, the delay can be read straight off the date.
    dispatcher->setRandomSource(fixedRandom({0xFFFFFFFFu}));
    for (double interval : {2, 4, 8, 16, 32, 64, 128, 256, 256}) {
        dispatcher->dispatchHits(hitsNumbered(1));
        ASSERT_TRUE(dispatcher->deferredSendDate());
        EXPECT_DOUBLE_EQ(dispatcher->deferredSendDate()->seconds - 1000, interval);
        // Drops the waiting dispatch before its date. The interval survives this, or the next
        // round would not find it doubled.
        dispatcher->cancelDispatch();
    }
    // The three hits are those of the first dispatch, which the collector received and answered
    // with 503.
    EXPECT_TRUE(forum->collectorHits().size() == 3) << "nothing sent while backing off";

    // A small draw sends soon; success puts the interval back at 2 s.
    dispatcher->setRandomSource(fixedRandom({0x00100000u}));
    forum->setCollectorReply(Reply::Acknowledge);
    // Counting on from the present value keeps the check independent of whether cancelled
    // dispatches reported a completion.
    int before = recorder->completions;
    dispatcher->dispatchHits(hitsNumbered(2));
    // Waiting for the deferred date counts as busy, though nothing has been sent yet.
    EXPECT_TRUE(dispatcher->isBusy());
    runUntilComplete(before + 1);
    EXPECT_EQ(recorder->acknowledged.size(), 2u);
    dispatcher->dispatchHits(hitsNumbered(1));
    EXPECT_FALSE(dispatcher->deferredSendDate());
    EXPECT_EQ(dispatcher->retryInterval(), 2.0);
    runUntilComplete(before + 2);
}

TEST_F(DispatcherTest, RepliesTrickledInPiecesAreAcknowledged) {
    forum->setCollectorReply(Reply::Trickle);
    dispatcher->dispatchHits(hitsNumbered(4));
    runUntilComplete();
    EXPECT_EQ(recorder->acknowledged.size(), 4u);
}

TEST_F(DispatcherTest, ASilentCollectorEndsTheDispatchAfterTheTimeOut) {
    forum->setCollectorReply(Reply::Silence);
    dispatcher->setResponseTimeout(0.3);
    auto started = std::chrono::steady_clock::now();
    dispatcher->dispatchHits(hitsNumbered(3));
    runUntilComplete();
    EXPECT_TRUE(recorder->acknowledged.empty());
    EXPECT_FALSE(dispatcher->isBusy());
    // The lower bound is 50 ms under the time-out, to leave room for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));

    // The synchronous call reports the same silence through its return value.
    EXPECT_FALSE(dispatcher->dispatchHitsSynchronously(hitsNumbered(2), 0.3));
    EXPECT_TRUE(recorder->acknowledged.empty());
}

TEST_F(DispatcherTest, ACollectorDrippingItsRepliesIsCutOffByTheTimeOut) {
    // Thirty replies a few bytes at a time take seconds; bytes arriving all
    // along do not push the time-out back.
    forum->setCollectorReply(Reply::Trickle);
    dispatcher->setResponseTimeout(0.3);
    dispatcher->dispatchHits(hitsNumbered(30));
    runUntilComplete();
    EXPECT_FALSE(dispatcher->isBusy());
    // Some replies may get through before the cut, so the test asks for fewer than 30 and not for
    // none.
    EXPECT_LT(recorder->acknowledged.size(), 30u);
}

TEST_F(DispatcherTest, SynchronousDispatchWaitsForEveryAcknowledgement) {
    EXPECT_TRUE(dispatcher->dispatchHitsSynchronously(hitsNumbered(5), 10));
    EXPECT_EQ(recorder->acknowledged.size(), 5u);
    // The synchronous call goes through the same delegate and reports its completion once.
    EXPECT_EQ(recorder->completions, 1);

    forum->setCollectorReply(Reply::HTTP10);
    EXPECT_TRUE(dispatcher->dispatchHitsSynchronously(hitsNumbered(3, 6), 10)) << "reconnecting for each hit";
    EXPECT_EQ(recorder->acknowledged.size(), 8u);

    forum->setCollectorReply(Reply::Acknowledge);
    // Pipelining is off after the HTTP10 replies, so a new dispatcher is needed. The recorder
    // stays, which is why 30 more acknowledgements make 38.
    SetUp();
    // Hits 9 to 39 are one more than a batch holds. Thirty are acknowledged and the last is left
    // over, so the call returns false.
    EXPECT_FALSE(dispatcher->dispatchHitsSynchronously(hitsNumbered(31, 9), 0.5)) << "one pipelined batch only";
    EXPECT_EQ(recorder->acknowledged.size(), 38u);
}

TEST_F(DispatcherTest, DryRunAcknowledgesWithoutSendingOnlyWhenConnected) {
    dispatcher->setDryRun(true);
    // Forty hits exceed one batch of thirty, so the dry run has to go through more than one.
    dispatcher->dispatchHits(hitsNumbered(40));
    runUntilComplete();
    EXPECT_EQ(recorder->acknowledged.size(), 40u);
    EXPECT_TRUE(forum->collectorHits().empty());

    // A port nobody listens on any more.
    TemporaryFolder other;
    DemoForum::Options options;
    options.databasePath = other.file("forum.sqlite");
    DemoForum stopped(options);
    // Starting and stopping a second forum yields a port number that was just in use and is now
    // closed.
    ASSERT_FALSE(stopped.start(0));
    int port = stopped.collectorPort();
    stopped.stop();
    dispatcher->setDestinationPort(port);
    dispatcher->dispatchHits(hitsNumbered(3));
    runUntilComplete(2);
    // The failed connection still completes the dispatch, but acknowledges nothing, so the hits
    // would not be lost.
    EXPECT_EQ(recorder->acknowledged.size(), 40u);
}

} // namespace
} // namespace zd
