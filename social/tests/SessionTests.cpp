// The session without its dialogs: when it counts as valid, logout against
// the demo forum's stand-in (the token goes with "auth.expireSession", the
// login host's cookies go, the session ends), and the REST entry that
// takes its method from the parameters.
#include "platform/foundation/Clock.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UITestDriver.h"
#include "social/SocialNet.h"
#include "social/tests/support/SocialStandIn.h"

#include <gtest/gtest.h>

namespace zd::test {
namespace {

// Tests SocialNet without opening a dialog: a table of tokens and expiry dates under a fixed
// clock, then logout and REST requests against a demo forum started for each test. The SessionTest
// fixture points the process-wide settings at that forum and clears the shared cookies before and
// after. Session events are gathered here, while request outcomes are counted apart. What was sent
// is read from the forum's request log, and the tests run the driver until the log shows it.
class Recorder : public SocialNetSessionDelegate {
public:
    void snDidLogin() override { events.push_back("login"); }
    void snDidNotLogin(bool cancelled) override { events.push_back(cancelled ? "cancelled" : "failed"); }
    void snDidLogout() override { events.push_back("logout"); }
    std::vector<std::string> events;
};

TEST(SocialNetSession, ValidOnlyWithATokenAndAnExpiryLaterThanNow) {
    // With now fixed at 1000, the expiries 999, 1000 and 1001 lie around the limit: only 1001 is
    // valid, so a session is over at the very second of its expiry.
    Clock::setFixedNow(Date{1000});
    struct Case {
        const char* what;
        std::optional<std::string> token;
        std::optional<Date> expiry;
        bool valid;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, false},
        {"a token without expiry", "t", std::nullopt, false},
        {"an expiry without token", std::nullopt, Date{2000}, false},
        {"expired", "t", Date{999}, false},
        {"expiring now", "t", Date{1000}, false},
        {"later", "t", Date{1001}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SocialNet session("4242");
        session.setAccessToken(c.token);
        session.setExpirationDate(c.expiry);
        EXPECT_EQ(session.isSessionValid(), c.valid);
    }
    // The fixed time is shared by the whole process and would otherwise reach later tests. The
    // loop uses EXPECT, so a failed case still gets here.
    Clock::setFixedNow(std::nullopt);
}

class SessionTest : public ::testing::Test {
protected:
    // The forum must run before the settings are pointed at it, because their addresses hold the
    // port it was given. A fatal failure in here keeps the test body from running, though TearDown
    // still follows.
    void SetUp() override {
        forum = std::make_unique<ProcessDemoForum>("social-session");
        ASSERT_FALSE(forum->start(0));
        pointSettingsAt(*forum);
        driver.emplace();
        driver->start(make<UIApplicationDelegate>());
        HTTPCookieStorage::shared().removeAllCookies();
    }
    void TearDown() override {
        driver.reset();
        SNSettings::shared() = {};
        HTTPCookieStorage::shared().removeAllCookies();
    }
    size_t cookiesFor(const std::string& address) {
        return HTTPCookieStorage::shared().cookiesForURL(*URL::parse(address)).size();
    }

    std::unique_ptr<ProcessDemoForum> forum;
    std::optional<UITestDriver> driver;
};

TEST_F(SessionTest, LogoutExpiresTheTokenAtTheNetworkDropsTheLoginHostsCookiesAndEndsTheSession) {
    // The login host and the forum each hold a cookie; only the first must go.
    fetch(SNSettings::shared().loginHostURL);
    fetch(forum->baseURL() + "/social/login");
    // Both counts are checked before logout; without that, the zero expected for the login host
    // afterwards could mean that no cookie was ever set.
    ASSERT_EQ(cookiesFor(SNSettings::shared().loginHostURL), 1u);
    ASSERT_EQ(cookiesFor(forum->baseURL() + "/"), 1u);

    auto session = make<SocialNet>("4242");
    const std::string token = issuedToken(*forum);
    ASSERT_FALSE(token.empty());
    session->setAccessToken(token);
    session->setExpirationDate(Date{Clock::now().seconds + 3600});
    auto listener = std::make_shared<Recorder>();
    session->logout(listener);

    // The test hasn't run the driver since it called logout, so these checks show that the session
    // ends at once and doesn't wait for the network's answer.
    EXPECT_EQ(listener->events, std::vector<std::string>{"logout"});
    EXPECT_FALSE(session->isSessionValid());
    EXPECT_FALSE(session->accessToken());
    EXPECT_FALSE(session->expirationDate());
    EXPECT_EQ(cookiesFor(SNSettings::shared().loginHostURL), 0u);
    EXPECT_EQ(cookiesFor(forum->baseURL() + "/"), 1u) << "the forum's cookies stay";

    ASSERT_TRUE(driver->runUntil([&] { return !socialRequests(*forum, "method/auth.expireSession").empty(); }, 20));
    const Value sent = socialRequests(*forum, "method/auth.expireSession").back();
    EXPECT_EQ(sent["(signed in)"].stringValue(), "yes") << "the token it was issued";
    // The forum's log replaces the value of a field whose name contains "token", so the token
    // can't be compared here; the "(signed in)" mark vouches for it instead.
    EXPECT_EQ(sent["access_token"].stringValue(), "(removed)");
    EXPECT_EQ(sent["format"].stringValue(), "json");
    EXPECT_EQ(sent["sdk"].stringValue(), "ios");
    EXPECT_EQ(sent["sdk_version"].stringValue(), "2");

    // Logged out, the next request carries no token.
    session->logout(listener);
    // The first request stays in the log, so waiting for two entries makes sure that back() is the
    // second one.
    ASSERT_TRUE(driver->runUntil([&] { return socialRequests(*forum, "method/auth.expireSession").size() == 2; }, 20));
    EXPECT_FALSE(socialRequests(*forum, "method/auth.expireSession").back().contains("access_token"));
}

// Keeps counts instead of flags, so a request reported twice gives 2 and is not taken for one that
// ended once.
class RequestOutcomes : public SNRequestDelegate {
public:
    void requestDidLoad(SNRequest&, const Value&) override { ++loaded; }
    void requestDidFailWithError(SNRequest&, const Error&) override { ++failed; }
    int loaded = 0;
    int failed = 0;
};

TEST_F(SessionTest, ANewRequestLeavesTheOnesInFlightToEnd) {
    // A second logout within the first's round trip: the first still goes
    // out with the token it ends.
    auto session = make<SocialNet>("4242");
    session->setAccessToken(issuedToken(*forum));
    session->setExpirationDate(Date{Clock::now().seconds + 3600});
    auto listener = std::make_shared<Recorder>();
    session->logout(listener);
    session->logout(listener);
    ASSERT_TRUE(driver->runUntil([&] { return socialRequests(*forum, "method/auth.expireSession").size() == 2; }, 20))
        << "the first logout's request was cancelled by the second";
    // Counted over both entries, since two requests in flight at once may arrive in either order.
    int signedIn = 0;
    for (const Value& sent : socialRequests(*forum, "method/auth.expireSession"))
        signedIn += sent["(signed in)"].stringValue() == "yes";
    EXPECT_EQ(signedIn, 1) << "the token went with one of them";

    // Each request started is heard to its end, whatever came after it.
    auto first = std::make_shared<RequestOutcomes>();
    auto second = std::make_shared<RequestOutcomes>();
    SNParams none;
    session->requestWithMethodName("auth.expireSession", none, "GET", first);
    SNParams other;
    session->requestWithMethodName("users.getInfo", other, "GET", second);
    ASSERT_TRUE(driver->runUntil([&] { return first->loaded + first->failed == 1 && second->loaded + second->failed == 1; }, 20));
    EXPECT_EQ(first->loaded, 1);
    EXPECT_EQ(second->failed, 1) << "the stand-in knows no such method";
    // The count belongs to no single session or delegate, and it may reach zero only after the
    // last callback, hence a wait of its own.
    EXPECT_TRUE(driver->runUntil([] { return SNRequest::requestsInFlight() == 0; }, 20)) << "ended requests are let go";
}

TEST_F(SessionTest, ARestRequestTakesItsMethodFromTheParameters) {
    auto session = make<SocialNet>("4242");
    SNParams none{{"uid", std::string("7")}};
    EXPECT_FALSE(session->requestWithParams(none, {})) << "no method, no request";

    SNParams params{{"method", std::string("users.getInfo")}, {"uid", std::string("7")}};
    // The method moves from the caller's own map into the address, so the call changes params:
    // method users.getInfo and uid 7 become /social/method/users.getInfo with only uid left to
    // send.
    Ref<SNRequest> request = session->requestWithParams(params, {});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url(), forum->baseURL() + "/social/method/users.getInfo");
    EXPECT_FALSE(params.contains("method"));
    EXPECT_EQ(session->lastRequest(), request);
    ASSERT_TRUE(driver->runUntil([&] { return !socialRequests(*forum, "method/users.getInfo").empty(); }, 20));
    const Value sent = socialRequests(*forum, "method/users.getInfo").back();
    EXPECT_EQ(sent["uid"].stringValue(), "7");
    EXPECT_FALSE(sent.contains("method"));
}

} // namespace
} // namespace zd::test
