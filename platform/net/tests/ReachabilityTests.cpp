/*
 * Tests reachability against a source whose flags the test sets, so no real network is asked. The
 * fixture installs that source before any reachability object is made, and queries and the
 * notifier then read flags from it by key. A table checks how flags turn into a status, and the
 * last test turns the main run loop by hand to receive change notifications.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/net/tests/support/FakeReachabilitySource.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <netinet/in.h>

using namespace zd;

namespace {

using FakeSource = test::FakeReachabilitySource;

class ReachabilityTest : public ::testing::Test {
protected:
    // The source is shared by the whole process, so it goes in before each test and comes out
    // after it; otherwise a later test would read these flags.
    void SetUp() override { ReachabilitySource::setShared(source); }
    void TearDown() override { ReachabilitySource::setShared(nullptr); }
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
};

} // namespace

TEST_F(ReachabilityTest, StatusFollowsTheFlags) {
    constexpr std::uint32_t R = ReachabilityFlagReachable, T = ReachabilityFlagTransientConnection,
                            C = ReachabilityFlagConnectionRequired, Tr = ReachabilityFlagConnectionOnTraffic,
                            I = ReachabilityFlagInterventionRequired, W = ReachabilityFlagIsWWAN,
                            D = ReachabilityFlagIsDirect, L = ReachabilityFlagIsLocalAddress;
    struct Case {
        std::uint32_t flags;
        NetworkStatus internet;
        NetworkStatus localWiFi;
    };
    const Case cases[] = {
        {0, NotReachable, NotReachable},
        {R | W, ReachableViaWWAN, NotReachable},
        {R, ReachableViaWiFi, NotReachable},
        {R | T, ReachableViaWiFi, NotReachable},
        {R | C | T, NotReachable, NotReachable},
        {R | C | Tr, ReachableViaWiFi, NotReachable},
        {R | I, NotReachable, NotReachable},
        {R | D | L, ReachableViaWiFi, ReachableViaWiFi},
        {C | D, NotReachable, NotReachable},
    };
    auto internet = Reachability::reachabilityForInternetConnection();
    auto local = Reachability::reachabilityForLocalWiFi();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(internet->networkStatusForFlags(c.flags), c.internet);
        EXPECT_EQ(local->networkStatusForFlags(c.flags), c.localWiFi);
    }
}

TEST_F(ReachabilityTest, QueriesReadTheSourceAndUnreadableFlagsMeanUnreachable) {
    auto internet = Reachability::reachabilityForInternetConnection();
    EXPECT_FALSE(internet->isReachable());
    // The map has no entry yet, so the source answers nullopt, which has to read as flags of zero.
    EXPECT_EQ(internet->reachabilityFlags(), 0u);

    source->flags["InternetConnection"] = ReachabilityFlagReachable | ReachabilityFlagConnectionRequired |
                                          ReachabilityFlagConnectionOnTraffic;
    EXPECT_TRUE(internet->isReachable());
    EXPECT_TRUE(internet->isReachableViaWiFi());
    EXPECT_TRUE(internet->isConnectionRequired());
    EXPECT_TRUE(internet->isConnectionOnDemand());
    EXPECT_FALSE(internet->isInterventionRequired());
}

TEST_F(ReachabilityTest, KeysNameTheTarget) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.1.10", &address.sin_addr);
    EXPECT_EQ(Reachability::reachabilityWithAddress(address)->key(), "192.168.1.10");
    EXPECT_EQ(Reachability::reachabilityWithHostName("forum.example")->key(), "forum.example");
    EXPECT_FALSE(Reachability::reachabilityWithHostName(""));
    EXPECT_TRUE(Reachability::reachabilityWithHostName("a")->isEqual(*Reachability::reachabilityWithHostName("a")));
}

TEST_F(ReachabilityTest, AChangeIsPostedOnTheRunLoopTheNotifierStartedOn) {
    auto internet = Reachability::reachabilityForInternetConnection();
    // Set before the notifier starts, so that these flags are its starting point and the first
    // wait sees no change.
    source->flags["InternetConnection"] = ReachabilityFlagReachable;
    int posted = 0;
    bool onMain = true;
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        kReachabilityChangedNotification,
        [&](const Notification& n) {
            ++posted;
            onMain = onMain && isMainThread();
            EXPECT_EQ(n.object, internet);
        },
        internet);
    ASSERT_TRUE(internet->startNotifier(0.01));
    // Notifications arrive through the main run loop, so the test has to turn it; a plain sleep
    // would leave them undelivered.
    auto runFor = [](double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) RunLoop::main().runMode(DefaultRunLoopMode, 0.01);
    };
    runFor(0.1);
    EXPECT_EQ(posted, 0); // nothing changed yet

    source->flags["InternetConnection"] = 0;
    runFor(0.1);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(internet->isReachable());
    EXPECT_TRUE(onMain);

    internet->stopNotifier();
    // This is a real change again, from zero to reachable, so a notifier still running would raise
    // the count to 2.
    source->flags["InternetConnection"] = ReachabilityFlagReachable;
    runFor(0.1);
    EXPECT_EQ(posted, 1);
}
