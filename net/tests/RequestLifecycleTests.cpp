/*
 * Checks a request from creation to its end: synchronous and asynchronous starts, the order of the
 * delegate's reports, cancelling, failures and copying. Most tests talk to a server inside the
 * same process, whose handlers script the reply and whose records show what was really sent.
 * Delegate reports are queued on the main loop, so a test must run that loop before it can expect
 * to hear anything. The cookie store and the default time-out are shared by the whole process, and
 * the tests that change them put them back.
 */
#include "net/tests/support/RequestTestSupport.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

using namespace zd;
using namespace zd::test;

TEST(RequestLifecycle, SynchronousGETWithTheDefaults) {
    TestHTTPServer server;
    server.route("/hello", [](const RecordedRequest&) { return Reply::text("hello"); });
    auto request = requestFor(server, "/hello");
    // This default is process-wide and can be changed, so the check relies on other tests
    // restoring 10 seconds after they set another value.
    EXPECT_EQ(request->timeOutSeconds(), 10.0);
    EXPECT_EQ(request->numberOfTimesToRetryOnTimeout(), 0);
    EXPECT_TRUE(request->validatesSecureCertificate());
    request->startSynchronous();
    ASSERT_FALSE(request->error()) << request->error()->description();
    EXPECT_TRUE(request->complete());
    EXPECT_EQ(request->responseStatusCode(), 200);
    EXPECT_EQ(bodyOf(*request), "hello");
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.headers["Accept-Encoding"], "gzip");
    // A GET without a body announces no length at all, not a length of zero.
    EXPECT_FALSE(seen.headers.contains("Content-Length"));
}

TEST(RequestLifecycle, AsynchronousCallbacksArriveOnTheMainThreadInOrder) {
    TestHTTPServer server;
    server.route("/hello", [](const RecordedRequest&) { return Reply::text("hello"); });
    auto request = requestFor(server, "/hello");
    auto delegate = runAsynchronously(request);
    // Comparing the whole list checks order and number together: a report that came twice would
    // fail as surely as one out of place.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"started", "headers", "finished"}));
    EXPECT_TRUE(delegate->allOnMainThread);
    EXPECT_EQ(bodyOf(*request), "hello");
}

// Asks for five replies that do not come, so each request that starts keeps its place until it is
// cancelled. The fifth can reach the server only when one of the others gives its place up.
TEST(RequestLifecycle, AFifthRequestWaitsUntilOneOfFourFinishes) {
    TestHTTPServer server;
    server.route("/hold", [](const RecordedRequest&) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
    std::vector<Ref<NKHTTPRequest>> requests;
    std::vector<Ref<RecordingDelegate>> delegates;
    for (int i = 0; i < 5; ++i) {
        auto request = requestFor(server, "/hold");
        auto delegate = make<RecordingDelegate>();
        request->setDelegate(delegate);
        request->startAsynchronous();
        requests.push_back(request);
        delegates.push_back(delegate);
    }
    ASSERT_TRUE(server.waitForRequests(4));
    // The wait above ends as soon as four requests are in; this pause gives a fifth the time to
    // show up wrongly before the count is taken.
    runMainLoopFor(0.3);
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(server.connectionCount(), 4);

    // The first request started is taken to be among the four running ones. Cancelling one that
    // was still waiting would free no place.
    requests[0]->cancel();
    ASSERT_TRUE(server.waitForRequests(5));
    // This cancels the first request a second time, and the checks below still expect a plain
    // cancel error from it.
    for (auto& r : requests) r->cancel();
    // The failures arrive through the main loop, so all five delegates must be done before their
    // errors are read.
    ASSERT_TRUE(runMainLoopUntil([&] {
        for (auto& d : delegates)
            if (!d->done()) return false;
        return true;
    }));
    for (auto& d : delegates) {
        ASSERT_TRUE(d->failure);
        EXPECT_EQ(d->failure->code(), NKRequestCancelledErrorType);
    }
}

TEST(RequestLifecycle, CancelBeforeRunningFailsAndCancelAfterFinishingChangesNothing) {
    TestHTTPServer server;
    server.route("/hello", [](const RecordedRequest&) { return Reply::text("hello"); });

    auto early = requestFor(server, "/hello");
    auto earlyDelegate = make<RecordingDelegate>();
    early->setDelegate(earlyDelegate);
    // The request has not been started, yet the cancel alone must produce a report, and that
    // report comes through the main loop.
    early->cancel();
    ASSERT_TRUE(runMainLoopUntil([&] { return earlyDelegate->done(); }));
    // There is no "started" event, because the request did not get as far as running.
    EXPECT_EQ(earlyDelegate->events, (std::vector<std::string>{"failed"}));
    EXPECT_EQ(earlyDelegate->failure->code(), NKRequestCancelledErrorType);
    EXPECT_EQ(earlyDelegate->failure->localizedDescription(), "The request was cancelled");

    auto late = requestFor(server, "/hello");
    auto lateDelegate = runAsynchronously(late);
    late->cancel();
    // Leaves time for a wrong second report to arrive before the list is checked again.
    runMainLoopFor(0.2);
    EXPECT_EQ(lateDelegate->events, (std::vector<std::string>{"started", "headers", "finished"}));
    EXPECT_FALSE(late->error());
    // Only the late request counts here: the early one was cancelled before it could connect.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(RequestLifecycle, BadAddressesFailWithCodeFive) {
    // A default-made URL holds no address. The request can still be created, and the failure comes
    // when it starts.
    auto none = NKHTTPRequest::requestWithURL(URL());
    none->startSynchronous();
    ASSERT_TRUE(none->error());
    EXPECT_EQ(none->error()->code(), NKUnableToCreateRequestErrorType);
    EXPECT_EQ(none->error()->localizedDescription(), "Unable to create request (bad url?)");
    EXPECT_TRUE(none->complete());

    // This address parses well, so the refusal comes from the request, which does not take the ftp
    // scheme.
    auto ftp = NKHTTPRequest::requestWithURL(*URL::parse("ftp://127.0.0.1/file"));
    ftp->startSynchronous();
    ASSERT_TRUE(ftp->error());
    EXPECT_EQ(ftp->error()->code(), NKUnableToCreateRequestErrorType);
}

// The copy takes over the finished body but not the finished headers. Those must be built again,
// and the caller's own header must survive that.
TEST(RequestLifecycle, ACopyResendsTheBuiltBodyAndRebuildsItsHeaders) {
    TestHTTPServer server;
    server.route("/echo", [](const RecordedRequest& r) { return Reply::text(r.body); });
    auto request = requestFor(server, "/echo");
    // No method is set anywhere in this test; appending a body is enough to turn the request into
    // a POST, as the check on the server's record shows.
    request->appendPostData(Data{'a', '=', '1'});
    request->addRequestHeader("X-Mine", "kept");
    request->startSynchronous();
    ASSERT_FALSE(request->error());

    auto again = request->copy();
    EXPECT_TRUE(again->haveBuiltPostBody());
    EXPECT_FALSE(again->haveBuiltRequestHeaders());
    again->startSynchronous();
    ASSERT_FALSE(again->error());
    EXPECT_EQ(bodyOf(*again), "a=1");
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "a=1");
    // The three bytes of "a=1". A rebuilt header must agree with the body that was carried over.
    EXPECT_EQ(seen.headers["Content-Length"], "3");
    EXPECT_EQ(seen.headers["X-Mine"], "kept");
}

// An exception in a step of the request fails it with code 10, described by
// the exception's message, the kind of exception as the reason; the log line
// leaves out the query, which may carry a token.
TEST(RequestLifecycle, AnExceptionWhileStartingFailsWithItsMessage) {
    // Puts an exception into the step that builds the body, which the engine calls while starting
    // the request.
    struct ThrowingRequest : NKHTTPRequest {
        std::function<void()> raise;
        using NKHTTPRequest::NKHTTPRequest;
        // The function must be set before the start: calling an empty std::function throws
        // std::bad_function_call, and the test would then see the wrong exception.
        void buildPostBody() override { raise(); }
    };
    struct Case {
        std::function<void()> raise;
        const char* description;
        const char* reason;
    };
    // The first exception derives from std::exception and so has a message and a type to report.
    // The thrown integer has neither, so fixed texts stand in for both.
    const Case cases[] = {
        {[] { throw std::runtime_error("the form could not be written"); }, "the form could not be written",
         "std::runtime_error"},
        {[] { throw 42; }, "An unknown exception was raised while starting the request", "UnknownException"},
    };
    for (const Case& c : cases) {
        auto request = make<ThrowingRequest>(*URL::parse("http://127.0.0.1:9/method?access_token=s3cret"));
        request->raise = c.raise;
        ::testing::internal::CaptureStderr();
        request->startSynchronous();
        // Ends the capture of stderr. It comes before the first ASSERT, since an early return with
        // the capture still on would swallow the output of later tests.
        const std::string logged = ::testing::internal::GetCapturedStderr();
        // The request was made for port 9, but the expected text has no port: the logged address
        // leaves that out along with the query.
        EXPECT_NE(logged.find("http://127.0.0.1/method"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("s3cret"), std::string::npos) << logged;
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code(), NKUnhandledExceptionError);
        EXPECT_EQ(request->error()->localizedDescription(), c.description);
        EXPECT_EQ(request->error()->localizedFailureReason(), c.reason);
    }
}

// A request takes the default when it is created and keeps it. The first one therefore stays at 10
// seconds although the default changes to 3.5 before it is asked.
TEST(RequestLifecycle, TheDefaultTimeOutAppliesToRequestsMadeAfterIt) {
    auto before = NKHTTPRequest::requestWithURL(*URL::parse("http://127.0.0.1/"));
    NKHTTPRequest::setDefaultTimeOutSeconds(3.5);
    auto after = NKHTTPRequest::requestWithURL(*URL::parse("http://127.0.0.1/"));
    // Puts the process-wide default back, since the test of the defaults expects 10 seconds.
    NKHTTPRequest::setDefaultTimeOutSeconds(10.0);
    EXPECT_EQ(before->timeOutSeconds(), 10.0);
    EXPECT_EQ(after->timeOutSeconds(), 3.5);
}

TEST(RequestLifecycle, ADelegateClearedBeforeItsCallbackRunsHearsNothing) {
    TestHTTPServer server;
    server.route("/hello", [](const RecordedRequest&) { return Reply::text("hello"); });
    auto request = requestFor(server, "/hello");
    auto delegate = make<RecordingDelegate>();
    request->setDelegate(delegate);
    request->startAsynchronous();
    // The reports are queued on the main loop, which does not run until the
    // request is done.
    while (!request->complete()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // By now the reports are waiting in the queue. Who receives them is decided when they run, not
    // when they were queued.
    request->setDelegate({});
    runMainLoopFor(0.2);
    // Not even "started" may be heard, although the request ran to its end while the delegate was
    // still set.
    EXPECT_TRUE(delegate->events.empty());
}

// A custom function takes the place of the matching delegate method, and a null one silences that
// report altogether. Reports without a custom function still go to the delegate.
TEST(RequestLifecycle, CustomSelectorsReplaceTheDelegatesMethods) {
    TestHTTPServer server;
    server.route("/hello", [](const RecordedRequest&) { return Reply::text("hello"); });
    auto request = requestFor(server, "/hello");
    std::vector<std::string> heard;
    request->setDidFinishSelector([&](NKHTTPRequestDelegate&, NKHTTPRequest& r) { heard.push_back(bodyOf(r)); });
    request->setDidStartSelector(nullptr);
    auto delegate = make<RecordingDelegate>();
    request->setDelegate(delegate);
    request->startAsynchronous();
    ASSERT_TRUE(runMainLoopUntil([&] { return !heard.empty(); }));
    // Runs the loop a little longer, so that a second finish report, or one sent to the delegate
    // as well, would be noticed.
    runMainLoopFor(0.1);
    EXPECT_EQ(heard, std::vector<std::string>{"hello"});
    // Of the usual three events only the headers remain: the start was silenced and the finish
    // went to the function above.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"headers"});
}

namespace {

// A cache that holds the network thread in the start step of the request
// that asks it, until released: a way to make work queue up behind it.
class GateCache : public NKCacheDelegate {
public:
    // Must be set before the request starts, because waiting on a shared_future without a state is
    // undefined.
    std::shared_future<void> gate;
    // A promise can be fulfilled once only; a second call would throw std::future_error. One cache
    // object therefore serves a single request that asks for the policy once.
    std::promise<void> entered;

    int defaultCachePolicy() const override {
        // The method is const in the interface, but fulfilling the promise changes it. The cast is
        // allowed because the object itself was not created const.
        const_cast<GateCache*>(this)->entered.set_value();
        gate.wait();
        return NKIgnoreCachePolicy;
    }
    // The remaining methods behave as an empty cache that stores nothing, so the request goes to
    // the server once the gate opens.
    void removeCachedDataForRequest(NKHTTPRequest&) override {}
    bool isCachedDataCurrentForRequest(NKHTTPRequest&) override { return false; }
    void storeResponseForRequest(NKHTTPRequest&, double) override {}
    std::optional<HTTPHeaders> cachedHeadersForRequest(NKHTTPRequest&) override { return std::nullopt; }
    std::optional<Data> cachedResponseDataForRequest(NKHTTPRequest&) override { return std::nullopt; }
    std::string pathToCachedResponseDataForRequest(NKHTTPRequest&) override { return {}; }
    std::string pathToCachedResponseHeadersForRequest(NKHTTPRequest&) override { return {}; }
    void clearCachedResponsesForStoragePolicy(int) override {}
};

} // namespace

// A cancel sent before a synchronous start on another thread lands on the
// network thread only after that start: it must still stop the request on
// the thread that runs it, and end its run.
TEST(RequestLifecycle, ACancelThatOvertakesASynchronousStartStillEndsIt) {
    TestHTTPServer server;
    server.route("/silent", [](const RecordedRequest&) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
    server.route("/hello", [](const RecordedRequest&) { return Reply::text("hello"); });

    std::promise<void> open;
    auto cache = std::make_shared<GateCache>();
    cache->gate = open.get_future().share();
    // This request asks the cache for its policy on the network thread and stays there until the
    // gate opens.
    auto blocker = NKHTTPRequest::requestWithURLUsingCache(*URL::parse(server.url("/hello")), cache);
    blocker->startAsynchronous();
    cache->entered.get_future().wait(); // the network thread is held now

    auto request = requestFor(server, "/silent");
    request->setTimeOutSeconds(30);
    // The work of this cancel on the network thread now waits behind the held request, while the
    // call itself returns at once.
    request->cancel();
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    // The synchronous start blocks its caller, so it gets a thread of its own and the test can
    // measure how long it takes to return.
    std::thread caller([&] {
        request->startSynchronous();
        returned.set_value();
    });
    // The held request has not been sent yet, so the one request counted here is the one for
    // /silent. This proves that the synchronous run is under way before the cancel lands.
    ASSERT_TRUE(server.waitForRequests(1));
    // Opens the gate: the network thread goes on and reaches the queued cancel.
    open.set_value();
    // Three seconds is far below the request's time-out of 30, so a run that ends in time was
    // ended by the cancel.
    bool ended = done.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    if (ended) {
        caller.join();
    } else {
        // Joining would wait for the time-out, and destroying a std::thread that is neither joined
        // nor detached ends the program.
        caller.detach();
    }
    ASSERT_TRUE(ended) << "the synchronous run went on after the cancel";
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code(), NKRequestCancelledErrorType);
    EXPECT_TRUE(request->isCancelled());
}

// A copy of a request that compresses a body file must send compressed
// bytes of the announced length, as the original did.
TEST(RequestLifecycle, ACopyOfACompressedFileBodySendsItCompressed) {
    TestHTTPServer server;
    server.route("/up", [](const RecordedRequest& r) { return Reply::text(r.body); });
    std::string path = testing::TempDir() + "copy-compressed-body.txt";
    std::string text(5000, 'z');
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the request reads it.
    std::ofstream(path) << text;

    auto request = requestFor(server, "/up");
    request->setShouldStreamPostDataFromDisk(true);
    request->setPostBodyFilePath(path);
    request->setShouldCompressRequestBody(true);
    request->startSynchronous();
    ASSERT_FALSE(request->error());

    auto again = request->copy();
    again->startSynchronous();
    ASSERT_FALSE(again->error()) << again->error()->description();
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.headers["Content-Encoding"], "gzip");
    // The length must be that of the compressed bytes as sent, not the 5000 of the file.
    EXPECT_EQ(seen.headers["Content-Length"], std::to_string(seen.body.size()));
    std::optional<Data> inflated = NKHTTPRequest::uncompressZippedData(Data(seen.body.begin(), seen.body.end()));
    ASSERT_TRUE(inflated) << "the copy sent the body uncompressed";
    EXPECT_EQ(std::string(inflated->begin(), inflated->end()), text);
    ::unlink(path.c_str());
}

// A body appended with streaming on goes to a temporary file of the
// engine's own, removed when the request ends. A copy made while it exists
// carries the body; one made later has none, and must fail at once rather
// than announce a length it cannot send and wait for the time-out.
TEST(RequestLifecycle, ACopyCarriesItsBodyOrFailsButNeverSendsALengthAlone) {
    TestHTTPServer server;
    server.route("/up", [](const RecordedRequest& r) { return Reply::text(r.body); });
    // 16 bytes of form fields and 3000 of filler, 3016 in all.
    const std::string text = "name=value&more=" + std::string(3000, 'x');
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        // Forgets the requests of the previous pass, so that the count at the end is for this pass
        // alone.
        server.clearRecords();
        auto request = requestFor(server, "/up");
        request->setShouldStreamPostDataFromDisk(true);
        request->setShouldCompressRequestBody(compressed);
        request->appendPostData(text.data(), text.size());
        // Taken before the start, while the temporary file is still there.
        auto early = request->copy();
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << request->error()->description();
        // Taken after the end, when the temporary file has been removed and there is no body left
        // to carry over.
        auto late = request->copy();

        early->setTimeOutSeconds(3);
        early->startSynchronous();
        ASSERT_FALSE(early->error()) << early->error()->description();
        RecordedRequest seen = server.lastRequest();
        EXPECT_EQ(seen.headers["Content-Length"], std::to_string(seen.body.size()));
        Data wire(seen.body.begin(), seen.body.end());
        // In the compressed pass the bytes are inflated before the comparison; in the plain pass
        // they are compared as they came.
        std::optional<Data> sent = compressed ? NKHTTPRequest::uncompressZippedData(wire) : wire;
        ASSERT_TRUE(sent);
        EXPECT_EQ(std::string(sent->begin(), sent->end()), text);

        late->setTimeOutSeconds(3);
        auto started = std::chrono::steady_clock::now();
        late->startSynchronous();
        ASSERT_TRUE(late->error());
        EXPECT_NE(late->error()->code(), NKRequestTimedOutErrorType) << late->error()->description();
        // The time-out is 3 seconds, so an error within 1 second cannot have come from waiting it
        // out.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 1.0);
        EXPECT_EQ(server.requestCount(), 2u) << "only the original and the early copy reached the server";
    }
}

// The store's cookies join a request's list when its headers are built; a
// copy takes the caller's cookies only and asks the store again, so it
// sends each cookie once, with the store's value of now.
TEST(RequestLifecycle, ACopySendsTheStoresCookiesOfNowOnce) {
    HTTPCookieStorage::shared().removeAllCookies();
    TestHTTPServer server;
    server.route("/echo", [](const RecordedRequest& r) { return Reply::text(r.body); });
    URL url = *URL::parse(server.url("/echo"));
    // Stores a cookie with a fixed name, path and host. A second call therefore replaces the first
    // value instead of adding another cookie.
    auto storeSession = [&](const char* value) {
        HTTPCookieStorage::shared().setCookie(
            *HTTPCookie::fromSetCookie(std::string("sid=") + value + "; Path=/", url, Date{0}));
    };
    storeSession("old");
    auto request = NKHTTPRequest::requestWithURL(url);
    request->setRequestCookies({*HTTPCookie::fromSetCookie("mine=1", url, Date{0})});
    request->startSynchronous();
    ASSERT_FALSE(request->error());
    // The caller's cookie comes first and the store's follows it.
    EXPECT_EQ(server.lastRequest().headers["Cookie"], "mine=1; sid=old");

    storeSession("new");
    auto again = request->copy();
    again->startSynchronous();
    ASSERT_FALSE(again->error());
    // Had the copy taken over the complete list of the first request, sid=old would be sent here
    // as well.
    EXPECT_EQ(server.lastRequest().headers["Cookie"], "mine=1; sid=new");
    // The store outlives this test, and a cookie left in it would be sent by later requests to the
    // same host.
    HTTPCookieStorage::shared().removeAllCookies();
}
