// A screen's requests in flight against the demo forum: each reply in its
// own mode, the refusals and alerts of the convention, the one silent
// resend, cancelling, and a screen that goes before its replies arrive.
#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonRequests.h"
#include "core/addon/ZDFailedSendAlert.h"
#include "core/addon/tests/support/AddonTestSupport.h"
#include "net/NKIdleClock.h"
#include "net/NKNetworkQueue.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIContentLoadFailure.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zd::test {
namespace {

// A screen that keeps its requests and writes down what it hears.
class RecordingScreen : public Object, public ZDAddonRequestsDelegate {
public:
    RecordingScreen() : requests(make<ZDAddonRequests>(*this)) {}

    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override {
        log += "ok " + std::to_string(request.mode()) + ";";
        lastData = reply.data();
        if (onSuccess) onSuccess();
    }
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override {
        log += "refused " + std::to_string(request.mode()) + " code " + std::to_string(reply.code()) + ";";
        return handlesCode && reply.code() == *handlesCode;
    }
    bool addonReplyUnreadable(ZDFormDataRequest& request) override {
        log += "unreadable " + std::to_string(request.mode()) + ";";
        return takesUnreadable;
    }
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override {
        log += "alert " + std::to_string(request.mode()) + ";";
    }
    void addonShowLoading(bool show) override { log += show ? "loading;" : "loaded;"; }

    Ref<ZDAddonRequests> requests;
    std::string log;
    Value lastData;
    std::optional<std::int64_t> handlesCode;
    bool takesUnreadable = false;
    std::function<void()> onSuccess;
};

class AddonRequestsTest : public AddonFixture {
protected:
    std::string alerts() {
        driver.runUntilIdle();
        return alertMessages();
    }
    bool settle(const std::function<bool()>& done) { return driver.runUntil(done, 20); }

    Ref<RecordingScreen> screen = make<RecordingScreen>();
};

TEST_F(AddonRequestsTest, ARequestCarriesItsModeAndCommandAndItsReplyIsHeardInThatMode) {
    Value counts = "not posted";
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        SetCountsNotification, [&](const Notification& note) { counts = note.userInfo; });

    auto request = screen->requests->send(4, "get_forum", {{"forumid", std::to_string(demo_seed::HandToolsForumID)}},
                                          {.showLoading = true});
    ASSERT_NE(request, nullptr);
    std::vector<std::string> keys;
    for (const NKFormValuePart& field : request->postData()) keys.push_back(field.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"zdp", "zdv", "cmd", "forumid"}));
    EXPECT_EQ(request->mode(), 4);
    EXPECT_TRUE(screen->requests->isLoading(4));
    EXPECT_FALSE(screen->requests->isLoading(1));

    ASSERT_TRUE(settle([&] { return !screen->requests->isLoading(); }));
    EXPECT_EQ(screen->log, "loading;loaded;ok 4;");
    EXPECT_TRUE(screen->lastData.isDictionary());
    EXPECT_EQ(counts, Value(Dictionary())) << "setCounts goes out before the screen reads the reply";
    EXPECT_EQ(request->delegate(), nullptr) << "a handled request is let go";
    EXPECT_EQ(alerts(), "");

    data().setCurrentForumID(std::nullopt);
    EXPECT_EQ(screen->requests->send(1, "get_thread"), nullptr) << "no forum, nothing sent";
    EXPECT_FALSE(screen->requests->isLoading());
}

// The directory, a push report and another forum's poll answer for no open
// forum: their replies must not wipe its counts.
TEST_F(AddonRequestsTest, ARequestMarkedSoLeavesTheOpenForumsCountsAlone) {
    int posted = 0;
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        SetCountsNotification, [&](const Notification&) { posted++; });

    auto central = ZDAddonRequests::makeCentralRequest(3, "get_forums", {{"type", "new"}});
    EXPECT_EQ(central->url().absoluteString(), forum->centralURL() + "/zendrel/request.php");
    EXPECT_EQ(central->getPostValueForKey("cmd"), "get_forums");
    screen->requests->start(central, {.passOnSharedKeys = false});
    screen->requests->send(4, "get_forum", {{"forumid", std::to_string(demo_seed::HandToolsForumID)}},
                           {.passOnSharedKeys = false});
    ASSERT_TRUE(settle([&] { return !screen->requests->isLoading(); }));
    EXPECT_NE(screen->log.find("ok 3;"), std::string::npos) << screen->log;
    EXPECT_NE(screen->log.find("ok 4;"), std::string::npos) << screen->log;
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(alerts(), "");
}

// The home screen runs its polls in a queue that tells when all have ended;
// each reply must have been read by then.
TEST_F(AddonRequestsTest, ARequestAQueueRunsIsReadBeforeTheQueueHearsOfIt) {
    Ref<NKNetworkQueue> queue = NKNetworkQueue::queue();
    queue->setDelegate(screen);
    queue->setRequestDidFinishSelector([](Object& owner, NKHTTPRequest&) {
        static_cast<RecordingScreen&>(owner).log += "queue;";
    });
    auto request = ZDAddonRequests::makeRequest(5, "get_forum", {{"forumid", "6"}});
    screen->requests->add(request);
    EXPECT_TRUE(screen->requests->isLoading(5));
    EXPECT_FALSE(request->inProgress()) << "added, not started";
    queue->addOperation(request);
    queue->go();
    ASSERT_TRUE(settle([&] { return queue->requestsCount() == 0 && !screen->requests->isLoading(); }));
    EXPECT_EQ(screen->log, "loaded;ok 5;queue;");
}

TEST_F(AddonRequestsTest, RefusalsAndUnreadableRepliesShowTheirAlertUnlessTheScreenTakesThem) {
    struct Case {
        const char* name;
        std::string cmd;
        Dictionary fields;
        std::optional<std::int64_t> screenHandles;
        bool notJSON;
        std::string log;
        std::string alert;
        bool screenTakesUnreadable = false;
    };
    const Case cases[] = {
        {"refusal", "login", {{"username", demo_seed::MemberName}, {"password", "wrong"}}, std::nullopt, false,
         "refused 2 code 0;alert 2;", "Error: Invalid user name or password.\n"},
        {"forum password asked by the screen", "get_forum", {{"forumid", demo_seed::ProtectedForumID}}, 54, false,
         "refused 2 code 54;", ""},
        {"forum password on a screen without the prompt", "get_forum", {{"forumid", demo_seed::ProtectedForumID}},
         std::nullopt, false, "refused 2 code 54;alert 2;", "Error: "},
        {"not JSON", "login", {}, std::nullopt, true, "unreadable 2;alert 2;", "Parse Error: "},
        {"not JSON told by the screen", "login", {}, std::nullopt, true, "unreadable 2;", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen = make<RecordingScreen>();
        screen->handlesCode = c.screenHandles;
        screen->takesUnreadable = c.screenTakesUnreadable;
        forum->setFailure({c.notJSON ? DemoForum::FailureKind::NotJSON : DemoForum::FailureKind::None,
                           DemoForum::FailureScope::Forum, 1, 0});
        auto request = ZDAddonRequests::makeRequest(2, c.cmd);
        for (const auto& [key, value] : c.fields) request->setPostValue(value, key.str());
        screen->requests->start(request);
        ASSERT_TRUE(settle([&] { return !screen->requests->isLoading(); }));
        EXPECT_EQ(screen->log, "loaded;" + c.log);
        std::string shown = alerts();
        EXPECT_EQ(shown.substr(0, c.alert.size()), c.alert) << shown;
        if (!c.alert.empty()) {
            EXPECT_TRUE(press("OK"));
        }
    }
}

TEST_F(AddonRequestsTest, ALostConnectionIsSentAgainOnceSilently) {
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 1, 0});
    auto first = screen->requests->send(7, "get_forum", {{"forumid", "6"}}, {.showLoading = true});
    ASSERT_TRUE(settle([&] { return screen->requests->inFlight().front() != first; }));
    auto again = screen->requests->inFlight().front();
    EXPECT_EQ(again->mode(), 7);
    EXPECT_EQ(again->errorCount(), 1);
    EXPECT_EQ(again->postData(), first->postData());
    EXPECT_EQ(first->delegate(), nullptr);

    ASSERT_TRUE(settle([&] { return !screen->requests->isLoading(); }));
    EXPECT_EQ(screen->log, "loading;loaded;ok 7;");
    EXPECT_EQ(alerts(), "");
}

TEST_F(AddonRequestsTest, ASecondLossOrACommandNeverRepeatedShowsTheConnectionError) {
    struct Case {
        const char* name;
        const char* command;
        bool resend;
        int attempts;
    };
    for (const Case& c : {Case{"lost twice", "get_thread", true, 2}, Case{"never repeated", "post_reply", false, 1}}) {
        SCOPED_TRACE(c.name);
        screen = make<RecordingScreen>();
        forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 0, 0});
        int started = 0;
        auto request = screen->requests->send(3, c.command, {{"threadid", "136"}}, {.showLoading = true});
        ASSERT_TRUE(request);
        EXPECT_EQ(request->numberOfTimesToRetryOnTimeout() > 0, c.resend) << "a time-out repeats only what may be";
        EXPECT_EQ(request->shouldResendOnConnectionLoss(), c.resend) << "nor does the transport";
        ASSERT_TRUE(settle([&] {
            for (const auto& running : screen->requests->inFlight()) started = std::max(started, running->errorCount() + 1);
            return !screen->requests->isLoading();
        }));
        forum->setFailure({});
        EXPECT_EQ(started, c.attempts);
        EXPECT_EQ(screen->log, "loading;loaded;alert 3;");
        std::string shown = alerts();
        EXPECT_EQ(shown.rfind("Error: Connection error: ", 0), 0u) << shown;
        EXPECT_GT(shown.size(), std::string("Error: Connection error: \n").size()) << "the error is named";
        EXPECT_TRUE(press("OK"));
    }
}

// A forum that reads each command and drops the connection without a
// reply. The transport sends a command again on the next idle kept-alive
// connection each time one turns out dead; with the silent resend on top,
// whatever the number of idle connections, a command reaches the forum no
// more often than a time-out's retries would send it (three times in all),
// and once when it must never be repeated.
TEST_F(AddonRequestsTest, ACommandTheForumReadsAndDropsArrivesAtMostThreeTimes) {
    struct Case {
        const char* name;
        int idleConnections;
        const char* command;
        size_t arrivals;
    };
    for (const Case& c : {Case{"1 idle", 1, "mark_read", 3}, Case{"4 idle", 4, "mark_read", 3},
                          Case{"1 idle, never repeated", 1, "vote_poll", 1},
                          Case{"4 idle, never repeated", 4, "vote_poll", 1}}) {
        SCOPED_TRACE(c.name);
        screen = make<RecordingScreen>();
        TestHTTPServer server;
        server.route("/warm", [](const RecordedRequest&) {
            Reply reply = Reply::text("warm");
            reply.headerDelay = 0.3; // the warming requests overlap, so each dials a connection
            return reply;
        });
        server.route("/zendrel/request.php", [](const RecordedRequest&) {
            Reply reply;
            reply.dropWithoutReply = true;
            return reply;
        });
        std::vector<Ref<NKHTTPRequest>> warming;
        auto warmDelegate = std::make_shared<RecordingRequestDelegate>();
        for (int i = 0; i < c.idleConnections; ++i) {
            warming.push_back(NKHTTPRequest::requestWithURL(*URL::parse(server.url("/warm"))));
            warming.back()->setDelegate(Weak<NKHTTPRequestDelegate>(warmDelegate));
            warming.back()->startAsynchronous();
        }
        ASSERT_TRUE(settle([&] { return warmDelegate->finished == c.idleConnections; }));
        ASSERT_EQ(server.connectionCount(), c.idleConnections);

        auto request = ZDFormDataRequest::requestWithURL(*URL::parse(server.url("/zendrel/request.php")));
        request->setMode(5);
        request->setPostValue(c.command, "cmd");
        request->setPostValue("12", "threadid");
        screen->requests->start(request);
        ASSERT_TRUE(settle([&] { return !screen->requests->isLoading(); }));
        size_t arrivals = 0;
        for (const RecordedRequest& r : server.requests()) arrivals += r.method == "POST";
        EXPECT_EQ(arrivals, c.arrivals);
        EXPECT_EQ(alerts().rfind("Error: Connection error: ", 0), 0u);
        EXPECT_TRUE(press("OK"));
    }
}

// A forum too slow to answer in time: each time-out sends the read again,
// as often as the add-on request allows, and the answer to the third send
// is the screen's. The time-outs are measured on a held clock, moved past
// one only once a send has gone unanswered: however slowly a loaded machine
// serves the third send, it is not timed out too.
TEST_F(AddonRequestsTest, AReadThatTimesOutTwiceSucceedsWhenAnsweredTheThirdTime) {
    struct Held {
        Held() { NKIdleClock::setHeld(true); }
        ~Held() { NKIdleClock::setHeld(false); }
    } held;
    TestHTTPServer server;
    std::atomic<int> arrived = 0;
    server.route("/zendrel/request.php", [&](const RecordedRequest&) {
        Reply reply = Reply::text(R"({"success":true,"data":{"title":"Third time"}})", "application/json");
        reply.silent = ++arrived <= 2;
        return reply;
    });
    auto request = ZDFormDataRequest::requestWithURL(*URL::parse(server.url("/zendrel/request.php")));
    request->setMode(8);
    request->setPostValue("get_thread", "cmd");
    request->setPostValue("136", "threadid");
    screen->requests->start(request, {.showLoading = true});
    for (int unanswered = 1; unanswered <= 2; ++unanswered) {
        ASSERT_TRUE(driver.runUntil([&] { return arrived >= unanswered; }));
        // Past the time-out, and past the longer one a send whose body may
        // still be on its way gets.
        NKIdleClock::advance(2 * request->timeOutSeconds());
    }
    ASSERT_TRUE(driver.runUntil([&] { return !screen->requests->isLoading(); }));
    EXPECT_EQ(screen->log, "loading;loaded;ok 8;");
    EXPECT_EQ(screen->lastData["title"], Value("Third time"));
    EXPECT_EQ(alerts(), "");
    EXPECT_EQ(arrived, 3);
    for (const RecordedRequest& sent : server.requests()) EXPECT_EQ(sent.body, server.requests().front().body);
}

// A list screen that shows a failed load's notice until its content comes.
class ListScreen : public RecordingScreen, public UIContentLoadFailureDisplay {
public:
    void setContentLoadFailure(std::optional<UIContentLoadFailure> failure) override {
        notice = failure ? failure->message : "";
    }
    std::string notice;
};

// A list left without its content hears why, and how to load it again,
// whether the connection was lost or the reply could not be read; a
// command that must not arrive twice leaves nothing to send again.
TEST_F(AddonRequestsTest, AFailedLoadIsToldToTheListWithAWayToLoadItAgain) {
    class FailureList : public RecordingScreen, public UIContentLoadFailureDisplay {
    public:
        void setContentLoadFailure(std::optional<UIContentLoadFailure> failure) override { shown = std::move(failure); }
        std::optional<UIContentLoadFailure> shown;
    };
    struct Case {
        const char* name;
        DemoForum::FailureKind failure;
        const char* command;
        std::string alert;
        std::optional<std::string> notice;
    };
    const std::string forumID = std::to_string(demo_seed::HandToolsForumID);
    const Case cases[] = {
        {"lost twice", DemoForum::FailureKind::DropConnection, "get_forum", "Error: Connection error: ",
         "The connection to the server was lost."},
        {"not JSON", DemoForum::FailureKind::NotJSON, "get_forum", "Parse Error: ", "The server's reply could not be read."},
        {"not JSON to a command never repeated", DemoForum::FailureKind::NotJSON, "post_reply", "Parse Error: ",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = make<FailureList>();
        forum->setFailure({c.failure, DemoForum::FailureScope::Forum, 0, 0});
        list->requests->send(1, c.command, {{"forumid", forumID}, {"threadid", "136"}});
        ASSERT_TRUE(settle([&] { return !list->requests->isLoading(); }));
        forum->setFailure({});
        std::string shown = alerts();
        EXPECT_EQ(shown.substr(0, c.alert.size()), c.alert) << shown;
        EXPECT_TRUE(press("OK"));
        EXPECT_EQ(list->shown ? std::optional<std::string>(list->shown->message) : std::nullopt, c.notice);
        if (!list->shown) continue;
        ASSERT_TRUE(list->shown->retry);
        list->shown->retry();
        ASSERT_TRUE(settle([&] { return !list->requests->isLoading(); }));
        EXPECT_NE(list->log.find("ok 1;"), std::string::npos) << list->log;
        EXPECT_FALSE(list->shown) << "the load answered takes the notice away";
        EXPECT_EQ(alerts(), "");
    }
}

// A reply whose lists hold more elements than any list a person reads is
// refused whole, with the very error a reply over 64 MB gets, and is not
// sent for again; one whose lists hold a million in all keeps every one.
TEST_F(AddonRequestsTest, AReplyOfMoreThanAMillionListElementsIsRefusedAsOneOver64MBIs) {
    std::string body;
    TestHTTPServer server;
    server.route("/zendrel/request.php", [&body](const RecordedRequest&) { return Reply::text(body, "application/json"); });
    // Two lists of zeros, counted together; the members of the envelope
    // and of "data" count for nothing.
    auto zeros = [](size_t first, size_t second) {
        auto list = [](size_t count) {
            std::string text = "[";
            text.reserve(2 * count + 2);
            for (size_t i = 0; i < count; ++i) text += i ? ",0" : "0";
            return text + "]";
        };
        return R"({"success":true,"data":{"total":2,"list":)" + list(first) + R"(,"more":)" + list(second) + "}}";
    };
    struct Case {
        const char* name;
        std::string body;
        std::string refusal; // empty: read
    };
    const std::string address = server.url("/zendrel/request.php");
    const Case cases[] = {
        {"a million elements", zeros(600'000, AddonReply::MaxElements - 600'000), ""},
        {"one element more", zeros(600'000, AddonReply::MaxElements - 600'000 + 1),
         "The reply from " + address + " holds more than the 1000000 elements a reply may have"},
        {"a byte over 64 MB",
         R"({"success":true,"data":{"text":")" + std::string(ZDFormDataRequest::MaxReplyBytes, 'x') + R"("}})",
         "The reply from " + address + " is larger than the 67108864 bytes a reply may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body = c.body;
        server.clearRecords();
        screen = make<RecordingScreen>();
        auto request = ZDFormDataRequest::requestWithURL(*URL::parse(address));
        request->setMode(1);
        request->setPostValue("get_forum", "cmd");
        screen->requests->start(request);
        ASSERT_TRUE(settle([&] { return !screen->requests->isLoading(); }));
        EXPECT_EQ(server.requestCount(), 1u) << "a refused reply is not asked for again";
        if (c.refusal.empty()) {
            EXPECT_EQ(screen->log, "loaded;ok 1;");
            EXPECT_EQ(screen->lastData["list"].array().size() + screen->lastData["more"].array().size(),
                      AddonReply::MaxElements);
            EXPECT_EQ(alerts(), "");
            continue;
        }
        EXPECT_EQ(screen->log, "loaded;alert 1;");
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code(), NKResponseTooLargeErrorType);
        EXPECT_EQ(alerts(), "Error: Connection error: " + c.refusal + "\n");
        EXPECT_TRUE(press("OK"));
    }
}

// A list whose load failed keeps its notice (and its "Try Again") while
// other commands of the screen succeed, as a post sent from it does; only
// its own load, answered, takes the notice away.
TEST_F(AddonRequestsTest, OnlyTheFailedLoadAnsweredClearsItsNotice) {
    auto list = make<ListScreen>();
    const std::string forumID = std::to_string(demo_seed::HandToolsForumID);
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 0, 0});
    list->requests->send(1, "get_forum", {{"forumid", forumID}});
    ASSERT_TRUE(driver.runUntil([&] { return !list->requests->isLoading(); }, 120));
    forum->setFailure({});
    EXPECT_TRUE(press("OK"));
    ASSERT_FALSE(list->notice.empty()) << "the failed load is told";

    list->requests->send(2, "get_forum", {{"forumid", forumID}});
    ASSERT_TRUE(driver.runUntil([&] { return !list->requests->isLoading(); }, 120));
    EXPECT_NE(list->log.find("ok 2;"), std::string::npos) << list->log;
    EXPECT_FALSE(list->notice.empty()) << "another command's answer leaves the notice";

    list->requests->send(1, "get_forum", {{"forumid", forumID}});
    ASSERT_TRUE(driver.runUntil([&] { return !list->requests->isLoading(); }, 120));
    EXPECT_EQ(list->notice, "") << "the load's own answer clears it";
    EXPECT_EQ(alerts(), "");
}

// A screen that keeps a lost command for the person's answer, as the
// message and registration screens do.
class RetryingScreen : public RecordingScreen, public UIAlertViewDelegate {
public:
    bool addonRequestFailed(ZDFormDataRequest& request) override {
        failedSend.show(request, weakSelf<RetryingScreen>());
        return true;
    }
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override {
        if (!failedSend.isShownBy(alert)) return;
        again = failedSend.answer(buttonIndex);
        if (again) requests->start(again);
        answered++;
    }

    ZDFailedSendAlert failedSend{3};
    Ref<ZDFormDataRequest> again;
    int answered = 0;
};

TEST_F(AddonRequestsTest, ALostCommandGoesAgainOnlyOnRetryAsAFreshCopy) {
    struct Case {
        const char* button;
        bool sentAgain;
    };
    for (const Case& c : {Case{"OK", false}, Case{"Retry", true}}) {
        SCOPED_TRACE(c.button);
        auto retrying = make<RetryingScreen>();
        forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 0, 0});
        auto first = retrying->requests->send(3, "get_forum", {{"forumid", std::to_string(demo_seed::HandToolsForumID)}});
        ASSERT_TRUE(first);
        first->setErrorCount(1); // its one silent resend is spent
        ASSERT_TRUE(settle([&] { return !retrying->requests->isLoading(); }));
        forum->setFailure({});
        EXPECT_EQ(alerts().rfind("Error: Connection error: ", 0), 0u);
        ASSERT_TRUE(press(c.button));
        EXPECT_EQ(retrying->answered, 1);
        EXPECT_EQ(retrying->again != nullptr, c.sentAgain);
        EXPECT_EQ(retrying->failedSend.answer(1), nullptr) << "an answered failure is let go";
        if (!c.sentAgain) continue;
        EXPECT_NE(retrying->again, first);
        EXPECT_EQ(retrying->again->mode(), 3);
        EXPECT_EQ(retrying->again->errorCount(), 0) << "the copy starts with no failures behind it";
        EXPECT_EQ(retrying->again->postData(), first->postData());
        ASSERT_TRUE(settle([&] { return !retrying->requests->isLoading(); }));
        EXPECT_NE(retrying->log.find("ok 3;"), std::string::npos) << retrying->log;
    }
}

TEST_F(AddonRequestsTest, CancelledRequestsAndAScreenThatHasGoneHearNothing) {
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 0, 200});
    screen->requests->send(2, "get_forum", {{"forumid", "6"}});
    screen->requests->send(2, "get_forum", {{"forumid", "5"}});
    screen->requests->send(4, "get_forum", {{"forumid", "6"}});
    screen->requests->cancel(2);
    EXPECT_FALSE(screen->requests->isLoading(2));
    ASSERT_TRUE(settle([&] { return !screen->requests->isLoading(); }));
    driver.runUntil([] { return false; }, 1);
    EXPECT_EQ(screen->log, "loaded;ok 4;") << "only the request still wanted is heard";

    // The screen lets go of itself while it reads a reply; the next one
    // finds nobody.
    Weak<RecordingScreen> gone = screen;
    auto second = screen->requests->send(5, "get_forum", {{"forumid", "5"}});
    screen->requests->send(6, "get_forum", {{"forumid", "6"}});
    screen->onSuccess = [&] { screen.reset(); };
    ASSERT_TRUE(settle([&] { return gone.expired(); }));
    driver.runUntil([] { return false; }, 1);
    EXPECT_EQ(alerts(), "");
    EXPECT_EQ(second->delegate(), nullptr);
}

} // namespace
} // namespace zd::test
