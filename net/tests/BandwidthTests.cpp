// The shared bandwidth account, the throttled body stream, and throttled
// transfers against a loopback server, timed by the settable clock.
#include "net/NKHTTPRequest.h"
#include "net/NKInputStream.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <map>

using namespace zd;
using namespace zd::test;

namespace {


class FakeSource : public ReachabilitySource {
public:
    std::uint32_t flags = ReachabilityFlagReachable;
    std::optional<std::uint32_t> flagsForKey(const std::string&) override { return flags; }
};

class Bandwidth : public ::testing::Test {
protected:
    void SetUp() override {
        // The account lives for the process: each test starts long after
        // anything an earlier one left in it.
        static double nextStart = 1'000'000;
        start = nextStart += 1000;
        Clock::setFixedNow(Date{start});
        ReachabilitySource::setShared(source);
    }
    void TearDown() override {
        NKHTTPRequest::setShouldThrottleBandwidthForWWAN(false);
        ReachabilitySource::setShared(nullptr);
        Clock::setFixedNow(std::nullopt);
    }
    // Opens a window at the current time holding `bytes`.
    static void openWindowWith(unsigned long bytes) {
        NKHTTPRequest::measureBandwidthUsage();
        NKHTTPRequest::incrementBandwidthUsedInLastSecond(bytes);
    }
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    double start = 0;
};

std::string bytesOf(size_t count) {
    std::string body(count, '\0');
    for (size_t i = 0; i < count; ++i) body[i] = static_cast<char>('a' + i % 23);
    return body;
}

} // namespace

TEST_F(Bandwidth, WithoutALimitNothingIsThrottledButTheAverageIsKept) {
    EXPECT_FALSE(NKHTTPRequest::isBandwidthThrottled());
    openWindowWith(3000);
    Clock::advance(1.5);
    NKHTTPRequest::measureBandwidthUsage();
    EXPECT_EQ(NKHTTPRequest::averageBandwidthUsedPerSecond(), 3000u);
    EXPECT_FALSE(NKHTTPRequest::bandwidthThrottlingWakeUpTime());

    // A body read is never shortened without a limit.
    auto stream = NKInputStream::inputStreamWithData(std::make_shared<const Data>(8192, 'x'), nullptr);
    ASSERT_TRUE(stream->open());
    std::uint8_t buffer[8192];
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 8192);

    // A window without bytes empties the history before its 0 goes in.
    Clock::advance(3.2);
    NKHTTPRequest::measureBandwidthUsage(); // closes the window holding the read
    Clock::advance(1.5);
    NKHTTPRequest::measureBandwidthUsage();
    EXPECT_EQ(NKHTTPRequest::averageBandwidthUsedPerSecond(), 0u);
}

TEST_F(Bandwidth, AWindowOverTheLimitSetsTheWakeUpTimeByTheExcess) {
    NKHTTPRequest::setMaxBandwidthPerSecond(10000);
    EXPECT_TRUE(NKHTTPRequest::isBandwidthThrottled());
    openWindowWith(15000);
    NKHTTPRequest::measureBandwidthUsage();
    ASSERT_TRUE(NKHTTPRequest::bandwidthThrottlingWakeUpTime());
    EXPECT_DOUBLE_EQ(NKHTTPRequest::bandwidthThrottlingWakeUpTime()->seconds, start + 1.5);
}

TEST_F(Bandwidth, BodyReadsAreCutToWhatTheWindowHasLeft) {
    struct Case {
        unsigned long counted;
        size_t asked;
        long read;
        bool wakesAtWindowEnd;
    };
    const Case cases[] = {
        {0, 4096, 2500, false},   // a quarter of the limit at most
        {9000, 4096, 1000, false}, // what is left of this second
        {12000, 4096, 1, true},   // nothing left: one byte, and wait for the next window
        {0, 100, 100, false},     // short reads stay as asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counted);
        Clock::advance(10); // a fresh window for each case
        NKHTTPRequest::setMaxBandwidthPerSecond(10000);
        openWindowWith(c.counted);
        auto stream = NKInputStream::inputStreamWithData(std::make_shared<const Data>(8192, 'x'), nullptr);
        ASSERT_TRUE(stream->open());
        std::uint8_t buffer[8192];
        EXPECT_EQ(stream->read(buffer, c.asked), c.read);
        std::optional<Date> wakeUp = NKHTTPRequest::bandwidthThrottlingWakeUpTime();
        EXPECT_EQ(wakeUp && wakeUp->seconds == Clock::now().seconds + 1, c.wakesAtWindowEnd);
    }
}

TEST_F(Bandwidth, TheMobileModeFollowsTheNetworkKind) {
    source->flags = ReachabilityFlagReachable | ReachabilityFlagIsWWAN;
    NKHTTPRequest::setShouldThrottleBandwidthForWWAN(true);
    EXPECT_EQ(NKHTTPRequest::maxBandwidthPerSecond(), 14800u);
    EXPECT_TRUE(NKHTTPRequest::isBandwidthThrottled()); // read at once

    // The notifier polls the fake source on the main loop.
    source->flags = ReachabilityFlagReachable;
    EXPECT_TRUE(runMainLoopUntil([] { return !NKHTTPRequest::isBandwidthThrottled(); }, 5));
    source->flags = ReachabilityFlagReachable | ReachabilityFlagIsWWAN;
    EXPECT_TRUE(runMainLoopUntil([] { return NKHTTPRequest::isBandwidthThrottled(); }, 5));

    NKHTTPRequest::setShouldThrottleBandwidthForWWAN(false);
    EXPECT_FALSE(NKHTTPRequest::isBandwidthThrottled());
    EXPECT_EQ(NKHTTPRequest::maxBandwidthPerSecond(), 0u);
    // No longer listening: a change of network leaves the account alone.
    runMainLoopFor(1.3);
    EXPECT_FALSE(NKHTTPRequest::isBandwidthThrottled());
}

// Moves the clock on a second at a time until the request is done; answers
// the clock seconds it took.
static double clockSecondsUntilDone(RecordingDelegate& delegate) {
    double seconds = 0;
    while (!delegate.done() && seconds < 60) {
        Clock::advance(1);
        seconds += 1;
        runMainLoopFor(0.3); // a status tick or more
    }
    return seconds;
}

TEST_F(Bandwidth, ADownloadKeepsToTheLimitByTheClock) {
    TestHTTPServer server;
    const std::string body = bytesOf(100000);
    server.route("/big", [&](const RecordedRequest&) { return Reply::text(body); });

    NKHTTPRequest::setMaxBandwidthPerSecond(10000);
    auto request = requestFor(server, "/big");
    auto delegate = make<RecordingDelegate>();
    request->setDelegate(delegate);
    request->startAsynchronous();
    // With the clock standing still the stream stays paused.
    runMainLoopFor(1.0);
    EXPECT_FALSE(delegate->done());
    EXPECT_LT(request->totalBytesRead(), body.size());

    double seconds = clockSecondsUntilDone(*delegate);
    ASSERT_EQ(delegate->events.back(), "finished");
    EXPECT_EQ(bodyOf(*request), body);
    // 100000 bytes at 10000 a second, less the first window's head start.
    EXPECT_GE(seconds, 8);
}

TEST_F(Bandwidth, AnUploadKeepsToTheLimitByTheClockAndArrivesWhole) {
    TestHTTPServer server;
    server.route("/up", [](const RecordedRequest& r) { return Reply::text(std::to_string(r.body.size())); });
    const std::string body = bytesOf(40000);

    NKHTTPRequest::setMaxBandwidthPerSecond(10000);
    auto request = requestFor(server, "/up");
    request->appendPostData(body.data(), body.size());
    auto delegate = make<RecordingDelegate>();
    request->setDelegate(delegate);
    request->startAsynchronous();
    runMainLoopFor(1.0);
    EXPECT_FALSE(delegate->done());

    double seconds = clockSecondsUntilDone(*delegate);
    ASSERT_EQ(delegate->events.back(), "finished");
    EXPECT_EQ(server.lastRequest().body, body);
    EXPECT_GE(seconds, 3);
}

TEST_F(Bandwidth, WithoutALimitATransferNeedsNoClockAtAll) {
    TestHTTPServer server;
    const std::string body = bytesOf(100000);
    server.route("/big", [&](const RecordedRequest&) { return Reply::text(body); });
    auto request = requestFor(server, "/big");
    request->appendPostData(body.data(), body.size());
    auto delegate = runAsynchronously(request);
    ASSERT_EQ(delegate->events.back(), "finished");
    EXPECT_EQ(bodyOf(*request), body);
    EXPECT_EQ(server.lastRequest().body, body);
}
