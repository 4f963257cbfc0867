// The add-on request and its reply envelope against the demo forum started
// in-process: the client fields, logins, the envelope (failures, code 54,
// the unread counts) and the Parse Error report. The screens' convention
// built on them is ZDAddonRequests' (AddonRequestsTests.cpp).
#include "core/addon/AddonReply.h"
#include "core/addon/ReportAlertView.h"
#include "core/addon/tests/support/AddonTestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"

#include <gtest/gtest.h>

#include <thread>

namespace zd::test {
namespace {

using AddonRequestTest = AddonFixture;

// The name must match exactly, case included, and the search stops at the first hit.
bool hasCookieNamed(const Value& archive, std::string_view name) {
    for (const Value& cookie : archive["cookies"].array())
        if (cookie["Name"].string() == name) return true;
    return false;
}

class DismissRecorder : public UIAlertViewDelegate {
public:
    void alertViewDidDismissWithButtonIndex(UIAlertView&, long index) override { dismissedWith = index; }
    // A button index starts at 0, so -1 tells "never dismissed" apart from a press on the first
    // button.
    long dismissedWith = -1;
};

// Nothing is sent here: the values are read straight off a freshly made request, so a failure
// points at how requests are set up and not at the network or the forum.
TEST_F(AddonRequestTest, EveryRequestCarriesTheClientFieldsAndTheFixedSettings) {
    auto request = command("login");
    request->setMode(3);
    EXPECT_EQ(request->getPostValueForKey("zdp"), "ip");
    EXPECT_EQ(request->getPostValueForKey("zdv"), Bundle::main().shortVersion());
    EXPECT_EQ(request->timeOutSeconds(), 10.0);
    EXPECT_EQ(request->numberOfTimesToRetryOnTimeout(), 2);
    EXPECT_TRUE(request->shouldUseRFC2616RedirectBehaviour());
    EXPECT_TRUE(request->shouldPresentAuthenticationDialog());
    EXPECT_EQ(request->url().absoluteString(), forum->baseURL() + "/zendrel/request.php");

    // copy() is cast back to the add-on type because mode() is asked of it next; the null check
    // stops the test before a copy of another type would be dereferenced.
    auto copy = cast<ZDFormDataRequest>(request->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mode(), 3);
    EXPECT_EQ(copy->postData(), request->postData());

    EXPECT_EQ(ZDFormDataRequest::centralServiceURL(), forum->centralURL() + "/zendrel/request.php");
    EXPECT_EQ(ZDFormDataRequest::forumIconURL(), forum->centralURL() + "/icon.php");
    // This comes last because it takes away the current forum that the address checks above depend
    // on.
    data().setCurrentForumID(std::nullopt);
    EXPECT_EQ(ZDFormDataRequest::forumEndpointURL(), std::nullopt) << "no forum, no address to send to";
}

TEST_F(AddonRequestTest, ALoginWithoutCredentialsIsAGuestSessionWithEmptyCounts) {
    // Starts as a string so that silence can be told from an empty result: if the notification
    // were never posted, this would still be "not posted" and the comparison with an empty
    // dictionary would fail.
    Value counts = "not posted";
    // The handler writes to counts by reference, so the token is declared after it and is
    // therefore destroyed before it.
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        SetCountsNotification, [&](const Notification& note) { counts = note.userInfo; });

    auto request = command("login");
    run(request);
    ASSERT_EQ(requestDelegate->finished, 1);
    AddonReply reply = AddonReply::parse(*request);
    ASSERT_TRUE(reply.succeeded()) << reply.message();
    reply.passOnSharedKeys();
    EXPECT_FALSE(reply.data()["authenticated"].boolValue());
    EXPECT_EQ(reply.envelope()["p"].string(), "vb41");
    EXPECT_EQ(counts, Value(Dictionary())) << "a reply without counts still posts setCounts";
    EXPECT_EQ(alertMessages(), "");
}

TEST_F(AddonRequestTest, ALoginWithCredentialsKeepsItsSessionCookieBeforeTheScreenHears) {
    Value counts;
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        SetCountsNotification, [&](const Notification& note) { counts = note.userInfo; });
    // Both start false, so the checks further down also fail if the end callback never runs.
    bool cookieSavedFirst = false, indicatorHiddenFirst = false;
    // The order can be seen only from inside this callback. Once the loop below has finished, the
    // cookie would be saved and the indicator hidden whichever came first.
    requestDelegate->onEnd = [&](NKHTTPRequest&, bool) {
        cookieSavedFirst = hasCookieNamed(data().pCookies(), "zdsession");
        indicatorHiddenFirst = !driver.application()->isNetworkActivityIndicatorVisible();
    };

    auto request = command("login", {{"username", demo_seed::MemberName}, {"password", MemberPassword}});
    request->startAsynchronous();
    // Read before the run loop gets a turn, so the indicator has to be showing by the time
    // startAsynchronous() returns, not at some later step.
    EXPECT_TRUE(driver.application()->isNetworkActivityIndicatorVisible());
    ASSERT_TRUE(driver.runUntil([&] { return requestDelegate->ended(); }, 20));

    EXPECT_TRUE(cookieSavedFirst);
    EXPECT_TRUE(indicatorHiddenFirst);
    AddonReply reply = AddonReply::parse(*request);
    ASSERT_TRUE(reply.succeeded()) << reply.message();
    reply.passOnSharedKeys();
    EXPECT_EQ(reply.data()["username"].string(), demo_seed::MemberName);
    EXPECT_EQ(counts["pm_notices"].integerValue(), 2);
    // Checks that the key is there, whatever its number.
    EXPECT_TRUE(counts.contains("sub_notices"));
}

// A request handed around as the engine's type (by a queue, a helper, a
// retry) shows the indicator all the same, started either way.
TEST_F(AddonRequestTest, StartedThroughTheEngineItStillShowsTheIndicator) {
    // Samples the indicator at the moment the engine announces the start; after a synchronous
    // start has returned, that moment is already past.
    class StartWatcher : public RecordingRequestDelegate {
    public:
        void requestStarted(NKHTTPRequest&) override {
            shownAtStart = UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
        }
        bool shownAtStart = false;
    };
    for (bool synchronous : {false, true}) {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        // A new watcher for each pass keeps the finished count at 1 and the start flag false until
        // this pass sets it.
        auto watcher = make<StartWatcher>();
        requestDelegate = watcher;
        // Held as the engine's type on purpose: a start method that merely hid the engine's,
        // instead of overriding it, would not be reached through this reference.
        Ref<NKHTTPRequest> engine = command("get_new_updates");
        if (synchronous) {
            engine->startSynchronous();
        } else {
            engine->startAsynchronous();
            ASSERT_TRUE(driver.runUntil([&] { return watcher->ended(); }, 20));
        }
        EXPECT_TRUE(watcher->shownAtStart);
        EXPECT_EQ(watcher->finished, 1);
        // Lets work still queued on the main loop run before the indicator is looked at; the
        // synchronous pass has not served the loop itself.
        driver.runUntilIdle();
        EXPECT_FALSE(driver.application()->isNetworkActivityIndicatorVisible()) << "and hides it at the end";
    }
}

// The indicator ends in the same main-thread step in which the delegate
// hears: a loop served one step at a time never finds it hidden with the
// reply still on its way, so whoever waits for the network to fall quiet
// sees the reply delivered. Sent from another thread, whose hooks queue all
// their main-thread work before the main loop runs any of it. (With the
// other kinds of network work beside it, as the program wires them:
// app/tests/NetworkIndicatorTests.cpp.)
TEST_F(AddonRequestTest, TheIndicatorGoesOnlyWithTheReply) {
    UIApplication& application = *driver.application();
    struct Case {
        const char* name;
        std::string url; // empty: the forum's endpoint
    };
    // One request ends with a reply and the other with an error, since both endings must keep the
    // same order. The second address is port 1 of this machine, where normally nothing listens.
    const Case cases[] = {
        {"a reply", ""},
        {"a connection refused", "http://127.0.0.1:1/zendrel/request.php"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto watcher = make<RecordingRequestDelegate>();
        requestDelegate = watcher;
        Ref<ZDFormDataRequest> request = command("get_new_updates");
        // This request replaces the one command() made, so its command field and its delegate have
        // to be set again by hand.
        if (!c.url.empty()) {
            request = ZDFormDataRequest::requestWithURL(URL::parse(c.url).value());
            request->setPostValue("get_new_updates", "cmd");
            request->setDelegate(watcher);
        }
        // The lambda holds its own reference, so the request stays alive for as long as the thread
        // uses it.
        std::thread sender([request] { request->startSynchronous(); });
        // Joined before the main loop is served, so the thread's main-thread work is all waiting
        // in the queue. A synchronous start that itself waited for the main thread would hang
        // here.
        sender.join();
        // Set if a step leaves the indicator hidden while the delegate has not heard. If one step
        // hid it and the next told the delegate, the look between them would catch it; done in a
        // single step, there is nothing to catch. The first step handled must therefore already
        // leave it showing. The loop ends when no queued source is left.
        bool hiddenEarly = false;
        // One queued step at a time, as a loop that looks between steps.
        while (RunLoop::main().runMode(DefaultRunLoopMode, 0, true) == RunLoop::RunResult::HandledSource)
            if (!application.isNetworkActivityIndicatorVisible() && !watcher->ended()) hiddenEarly = true;
        EXPECT_TRUE(watcher->ended());
        EXPECT_FALSE(hiddenEarly) << "the indicator went before the delegate heard";
        EXPECT_FALSE(application.isNetworkActivityIndicatorVisible());
    }
}

TEST_F(AddonRequestTest, AFailureCarriesTheAddonsMessageAndAForumPasswordItsCode) {
    auto login = command("login", {{"username", demo_seed::MemberName}, {"password", "wrong"}});
    run(login);
    AddonReply refused = AddonReply::parse(*login);
    // A refusal is still a well-formed reply: parsed yet not succeeded, unlike the reply that is
    // not JSON in the next test.
    EXPECT_TRUE(refused.isParsed());
    EXPECT_FALSE(refused.succeeded());
    EXPECT_EQ(refused.message(), "Invalid user name or password.");
    EXPECT_EQ(refused.code(), 0);

    auto protectedForum = command("get_forum", {{"forumid", demo_seed::ProtectedForumID}});
    requestDelegate = make<RecordingRequestDelegate>();
    // The request was made before the new recorder existed, so the recorder has to be attached
    // explicitly.
    protectedForum->setDelegate(requestDelegate);
    run(protectedForum);
    AddonReply reply = AddonReply::parse(*protectedForum);
    EXPECT_FALSE(reply.succeeded());
    EXPECT_EQ(reply.code(), AddonReply::ForumPasswordCode);
    EXPECT_EQ(alertMessages(), "") << "reading a reply shows nothing";
}

TEST_F(AddonRequestTest, AReplyThatIsNotJSONIsReportedWithoutThePassword) {
    // Both logins in this test have to come back unreadable, while the report sent between them
    // must still get through; hence the failure is limited to the forum's scope.
    forum->setFailure({DemoForum::FailureKind::NotJSON, DemoForum::FailureScope::Forum, 2, 0});
    auto recorder = make<DismissRecorder>();

    auto login = command("login", {{"username", demo_seed::MemberName}, {"password", MemberPassword}});
    // A second secret under another key, with a value of its own that can be searched for in what
    // is sent.
    login->setPostValue("0F3A", "md5password");
    run(login);
    EXPECT_FALSE(AddonReply::parse(*login).isParsed());
    make<ReportAlertView>(*login, recorder)->show();
    auto alerts = UIAlertView::visibleAlertViews();
    // Asserted, not expected, because front() on an empty list is undefined.
    ASSERT_EQ(alerts.size(), 1u);
    auto report = cast<ReportAlertView>(alerts.front());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->title(), "Parse Error");
    EXPECT_NE(report->response().find("<html>"), std::string::npos);
    // With neither key present this loop would pass without checking anything; the search for
    // "(removed)" in the sent report below closes that gap.
    for (const NKFormValuePart& field : report->postData()) {
        if (field.key == "password" || field.key == "md5password") {
            EXPECT_EQ(field.value, "(removed)");
        }
    }

    ASSERT_TRUE(press("Report"));
    EXPECT_EQ(recorder->dismissedWith, ReportAlertView::ReportButtonIndex);
    // The report travels over the network after the alert has gone, so its arrival is waited for.
    ASSERT_TRUE(driver.runUntil([&] { return forum->reports().size() == 1; }, 20));
    DemoForum::Report sent = forum->reports().front();
    EXPECT_EQ(sent.url, forum->baseURL() + "/zendrel/request.php");
    EXPECT_NE(sent.postData.find("login"), std::string::npos);
    EXPECT_NE(sent.postData.find("(removed)"), std::string::npos);
    // The whole posted text is searched, so the password would be found under whatever key it
    // appeared.
    EXPECT_EQ(sent.postData.find(MemberPassword), std::string::npos);
    EXPECT_EQ(sent.postData.find("0F3A"), std::string::npos);
    EXPECT_NE(sent.response.find("<html>"), std::string::npos);
    EXPECT_EQ(sent.version, Bundle::main().shortVersion());
    EXPECT_EQ(sent.appName, Bundle::main().displayName());

    // "OK" sends nothing.
    requestDelegate = make<RecordingRequestDelegate>();
    auto again = command("login");
    run(again);
    EXPECT_FALSE(AddonReply::parse(*again).isParsed()) << again->responseString().value_or("");
    make<ReportAlertView>(*again)->show();
    ASSERT_TRUE(press("OK"));
    // Gives a report sent by mistake the time to arrive; the count then stays at the 1 left by the
    // first alert.
    driver.runUntilIdle();
    EXPECT_EQ(forum->reports().size(), 1u);
}

TEST(SecretFormFields, PasswordsAndTokensAreRemovedAndNothingElse) {
    struct Case {
        const char* key;
        bool secret;
    };
    // "PassWord" shows that case is ignored and "newpassword2" that the word may sit inside a
    // longer key. "pw" is a secret while "pwn_count" is not, so those two letters at the start of
    // a key are not enough.
    const Case cases[] = {
        {"password", true},       {"md5password", true}, {"password_md5", true}, {"PassWord", true},
        {"newpassword2", true},   {"passwd", true},      {"pw", true},           {"securitytoken", true},
        {"token", true},          {"client_secret", true}, {"username", false},  {"cmd", false},
        {"message", false},       {"zdp", false},        {"forumid", false},     {"pwn_count", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZDFormDataRequest::isSecretFormField(c.key), c.secret) << c.key;

    // A secret field keeps its key and its place and loses just its value, so a reader of the
    // report can still see that it was sent.
    auto fields = ZDFormDataRequest::redactedFormFields(
        {{"cmd", "login"}, {"username", "demo"}, {"password", "hunter2"}, {"md5password", "2AB96390"}});
    EXPECT_EQ(fields, (std::vector<NKFormValuePart>{
                          {"cmd", "login"}, {"username", "demo"}, {"password", "(removed)"}, {"md5password", "(removed)"}}));
    // The password goes in unredacted, so the description has to remove it itself. The text is
    // compared exactly: key before value, and no spaces.
    EXPECT_EQ(ZDFormDataRequest::formFieldsDescription({{"cmd", "login"}, {"password", "hunter2"}}),
              R"json([{"key":"cmd","value":"login"},{"key":"password","value":"(removed)"}])json");
}

} // namespace
} // namespace zd::test
