/*
 * Runs requests against a local test server and checks what they report: time-outs, progress, HEAD
 * twins and replies from a cache. Each test has its own server, whose handler for a path decides
 * how the reply behaves, and requests run by startSynchronous or runAsynchronously. Routes,
 * delegates and options are set before the start. What the delegates recorded is then compared
 * with what the server saw. Some callbacks come through the main loop, so several tests run it a
 * little longer before looking.
 */
#include "net/tests/support/RequestTestSupport.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

Reply silence(const RecordedRequest&) {
    Reply reply;
    reply.silent = true;
    return reply;
}

// The setProgress values are kept in order of arrival, so a test can check both ends and that none
// goes back. The byte callbacks carry increments and are summed.
class ProgressRecorder : public Object, public NKProgressDelegate {
public:
    std::vector<float> progress;
    std::int64_t sent = 0, received = 0, uploadSize = 0, downloadSize = 0;

    void setProgress(float value) override { progress.push_back(value); }
    void requestDidSendBytes(NKHTTPRequest&, std::int64_t bytes) override { sent += bytes; }
    void requestDidReceiveBytes(NKHTTPRequest&, std::int64_t bytes) override { received += bytes; }
    void requestIncrementUploadSizeBy(NKHTTPRequest&, std::int64_t bytes) override { uploadSize += bytes; }
    void requestIncrementDownloadSizeBy(NKHTTPRequest&, std::int64_t bytes) override { downloadSize += bytes; }
};

} // namespace

TEST(RequestStatus, ASilentServerTimesOut) {
    TestHTTPServer server;
    server.route("/silent", silence);
    auto request = requestFor(server, "/silent");
    request->setTimeOutSeconds(0.3);
    auto delegate = runAsynchronously(request);
    ASSERT_TRUE(delegate->failure);
    EXPECT_EQ(delegate->failure->code(), NKRequestTimedOutErrorType);
    EXPECT_EQ(delegate->failure->localizedDescription(), "The request timed out");
    EXPECT_EQ(server.requestCount(), 1u);
}

// A time-out restarts the request as often as allowed, with the same body,
// but within the sends a request may make without a reply: two unless the
// caller allows more.
TEST(RequestStatus, TimeOutsAreRetriedAsOftenAsAllowedWithTheSameBody) {
    struct Case {
        const char* name;
        int maxSends;
        int retries;
        size_t attempts;
    };
    // Two limits meet here: the two retries allowed below would make three sends, but the send
    // limit may cut that down. The default of two sends leaves one retry and two attempts; three
    // sends leave both retries and three attempts.
    for (const Case& c : {Case{"as made", NKHTTPRequest::DefaultMaxSendsWithoutReply, 1, 2},
                          Case{"three sends allowed", 3, 2, 3}}) {
        SCOPED_TRACE(c.name);
        TestHTTPServer server;
        server.route("/silent", silence);
        auto request = requestFor(server, "/silent");
        request->setTimeOutSeconds(0.2);
        request->setNumberOfTimesToRetryOnTimeout(2);
        request->setMaxSendsWithoutReply(c.maxSends);
        request->appendPostData(Data{'c', 'm', 'd'});
        auto started = std::chrono::steady_clock::now();
        request->startSynchronous();
        // One and a half times the 0.2 s time-out is 0.3 s, so two attempts take about 0.6 s and
        // three about 0.9 s.
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code(), NKRequestTimedOutErrorType);
        EXPECT_EQ(request->retryCount(), c.retries);
        std::vector<RecordedRequest> attempts = server.requests();
        ASSERT_EQ(attempts.size(), c.attempts);
        for (const RecordedRequest& attempt : attempts) EXPECT_EQ(attempt.body, "cmd");
        // A small body, taken in whole by the transport, gets one and a half
        // time-outs per attempt.
        EXPECT_GE(elapsed, static_cast<double>(c.attempts) * 0.3 - 0.05);
    }
}

TEST(RequestStatus, ASlowButSteadyReplyDoesNotTimeOut) {
    TestHTTPServer server;
    // Sixteen characters in pieces of two make eight pieces, about 1.2 s in all. Each 0.15 s gap
    // is a quarter of the time-out, so arriving data has to restart the clock.
    server.route("/slow", [](const RecordedRequest&) {
        Reply reply = Reply::text(std::string(16, 'x'));
        reply.pieceSize = 2;
        reply.pieceDelay = 0.15;
        reply.chunked = true;
        return reply;
    });
    // Twice the time-out in all, but never silent for long.
    auto request = requestFor(server, "/slow");
    request->setTimeOutSeconds(0.6);
    request->startSynchronous();
    // The streamed text is evaluated only when the assertion fails, so a null error() is not
    // dereferenced on success.
    ASSERT_FALSE(request->error()) << request->error()->description();
    EXPECT_EQ(bodyOf(*request), std::string(16, 'x'));
}

TEST(RequestStatus, AccurateDownloadProgressReachesTheWhole) {
    TestHTTPServer server;
    // Six pieces of 50000 bytes, spaced out, give the request time to report steps in between; the
    // test wants at least three progress values.
    server.route("/big", [](const RecordedRequest&) {
        Reply reply = Reply::text(std::string(300000, 'b'));
        reply.pieceSize = 50000;
        reply.pieceDelay = 0.15;
        return reply;
    });
    auto request = requestFor(server, "/big");
    auto progress = make<ProgressRecorder>();
    request->setDownloadProgressDelegate(progress);
    auto delegate = runAsynchronously(request);
    // runAsynchronously returns once the delegate has heard the end; this extra turn lets progress
    // calls still queued arrive before the recorder is read.
    runMainLoopFor(0.05);
    EXPECT_EQ(delegate->events.back(), "finished");
    EXPECT_EQ(progress->downloadSize, 300000);
    EXPECT_EQ(progress->received, 300000);
    ASSERT_GE(progress->progress.size(), 3u);
    EXPECT_EQ(progress->progress.front(), 0.0f);
    EXPECT_EQ(progress->progress.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress->progress.begin(), progress->progress.end()));
}

TEST(RequestStatus, WithoutAccurateProgressTheIndicatorJumpsOnceAtTheEnd) {
    TestHTTPServer server;
    server.route("/big", [](const RecordedRequest&) { return Reply::text(std::string(100000, 'b')); });
    auto request = requestFor(server, "/big");
    request->setShowAccurateProgress(false);
    auto progress = make<ProgressRecorder>();
    request->setDownloadProgressDelegate(progress);
    runAsynchronously(request);
    runMainLoopFor(0.05);
    // Nothing comes between 0 and 1, and the received sum is a single unit for the whole download,
    // not its 100000 bytes.
    EXPECT_EQ(progress->progress, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(progress->received, 1);
}

TEST(RequestStatus, UploadProgressAddsUpToTheBody) {
    TestHTTPServer server;
    // The reply is the number of body bytes that reached the server, so matching it with 3145728
    // shows the upload arrived whole.
    server.route("/up", [](const RecordedRequest& r) { return Reply::text(std::to_string(r.body.size())); });
    auto request = requestFor(server, "/up");
    std::string body(3 * 1024 * 1024, 'u');
    request->appendPostData(body.data(), body.size());
    auto progress = make<ProgressRecorder>();
    request->setUploadProgressDelegate(progress);
    auto delegate = runAsynchronously(request);
    runMainLoopFor(0.05);
    EXPECT_EQ(bodyOf(*request), std::to_string(body.size()));
    EXPECT_EQ(progress->sent, progress->uploadSize);
    ASSERT_FALSE(progress->progress.empty());
    EXPECT_EQ(progress->progress.back(), 1.0f);
}

TEST(RequestStatus, AHEADTwinLearnsTheSizeForItsMainRequest) {
    TestHTTPServer server;
    server.route("/file", [](const RecordedRequest&) { return Reply::text(std::string(1234, 'f')); });
    auto main = requestFor(server, "/file");
    main->addRequestHeader("X-Asked-By", "queue");
    auto delegate = make<RecordingDelegate>();
    main->setDelegate(delegate);
    auto progress = make<ProgressRecorder>();
    main->setDownloadProgressDelegate(progress);

    auto twin = main->HEADRequest();
    EXPECT_EQ(twin->mainRequest(), main);
    twin->startSynchronous();
    ASSERT_FALSE(twin->error());
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, "HEAD");
    EXPECT_EQ(seen.headers["X-Asked-By"], "queue");
    // The main request was never started: this length and the size its progress delegate hears
    // come from the twin's reply alone.
    EXPECT_EQ(main->contentLength(), 1234u);
    runMainLoopFor(0.05);
    EXPECT_TRUE(delegate->events.empty()) << "a twin reports nothing of its own";
    EXPECT_EQ(progress->downloadSize, 1234);

    // Now the failing case: the connection drops without a reply, and the twin's error must end up
    // on the main request, whose delegate hears one "failed" and no "started".
    server.route("/gone", [](const RecordedRequest&) {
        Reply reply;
        reply.dropWithoutReply = true;
        return reply;
    });
    auto other = requestFor(server, "/gone");
    auto otherDelegate = make<RecordingDelegate>();
    other->setDelegate(otherDelegate);
    auto failingTwin = other->HEADRequest();
    failingTwin->startSynchronous();
    runMainLoopFor(0.05);
    EXPECT_EQ(otherDelegate->events, std::vector<std::string>{"failed"});
    ASSERT_TRUE(other->error());
    EXPECT_EQ(other->error()->code(), NKConnectionFailureErrorType);
}

namespace {

// A cache holding one reply in memory, enough to see the engine's hooks.
class MemoryCache : public NKCacheDelegate {
public:
    int policy = NKOnlyLoadIfNotCachedCachePolicy;
    // Set while a reply is held. Removal and clearing reset this and leave body alone, so the
    // headers decide whether anything is cached. Lookups ignore which request asks.
    std::optional<HTTPHeaders> headers;
    Data body;
    int stored = 0;

    int defaultCachePolicy() const override { return policy; }
    void removeCachedDataForRequest(NKHTTPRequest&) override { headers.reset(); }
    bool isCachedDataCurrentForRequest(NKHTTPRequest&) override { return true; }
    void storeResponseForRequest(NKHTTPRequest& request, double) override {
        ++stored;
        headers = request.responseHeaders();
        body = request.responseData().value_or(Data());
    }
    std::optional<HTTPHeaders> cachedHeadersForRequest(NKHTTPRequest&) override { return headers; }
    std::optional<Data> cachedResponseDataForRequest(NKHTTPRequest&) override { return body; }
    // The path only signals that a reply is held, empty meaning none; the body itself comes from
    // cachedResponseDataForRequest.
    std::string pathToCachedResponseDataForRequest(NKHTTPRequest&) override { return headers ? "memory" : ""; }
    std::string pathToCachedResponseHeadersForRequest(NKHTTPRequest&) override { return headers ? "memory" : ""; }
    void clearCachedResponsesForStoragePolicy(int) override { headers.reset(); }
};

} // namespace

TEST(RequestStatus, ACachedReplyAnswersWithoutTheServer) {
    TestHTTPServer server;
    server.route("/page", [](const RecordedRequest&) { return Reply::text("fresh page"); });
    auto cache = std::make_shared<MemoryCache>();

    auto first = NKHTTPRequest::requestWithURLUsingCache(*URL::parse(server.url("/page")), cache);
    first->startSynchronous();
    ASSERT_FALSE(first->error());
    EXPECT_FALSE(first->didUseCachedResponse());
    EXPECT_EQ(cache->stored, 1);

    // Both requests share one cache. The second finds the stored reply, so the server's count
    // stays at one and nothing is stored again.
    auto second = NKHTTPRequest::requestWithURLUsingCache(*URL::parse(server.url("/page")), cache);
    auto delegate = runAsynchronously(second);
    EXPECT_EQ(delegate->events.back(), "finished");
    EXPECT_TRUE(second->didUseCachedResponse());
    EXPECT_EQ(bodyOf(*second), "fresh page");
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(cache->stored, 1);
}

// Revalidation answered from the cache while the server is still sending:
// the request is done, so its exchange must stop rather than run on unseen.
TEST(RequestStatus, ARevalidatedReplyFromTheCacheStopsTheExchange) {
    TestHTTPServer server;
    int served = 0;
    server.route("/page", [&](const RecordedRequest&) {
        // The first reply fills the cache at once. Later ones send 40 bytes, one per 0.1 s, so the
        // exchange would last about 4 s.
        if (served++ == 0) return Reply::text("fresh page");
        Reply reply = Reply::text(std::string(40, 'x'));
        reply.pieceSize = 1;
        reply.pieceDelay = 0.1;
        return reply;
    });
    auto cache = std::make_shared<MemoryCache>();
    // Under this policy the server is asked although a reply is cached;
    // isCachedDataCurrentForRequest then answers true, and the stored page is used.
    cache->policy = NKReloadIfDifferentCachePolicy;
    NKHTTPRequest::requestWithURLUsingCache(*URL::parse(server.url("/page")), cache)->startSynchronous();
    ASSERT_EQ(cache->stored, 1);

    auto second = NKHTTPRequest::requestWithURLUsingCache(*URL::parse(server.url("/page")), cache);
    auto delegate = runAsynchronously(second);
    EXPECT_EQ(delegate->events.back(), "finished");
    EXPECT_TRUE(second->didUseCachedResponse());
    EXPECT_EQ(bodyOf(*second), "fresh page");
    // One second is well short of the 4 s the slow reply needs, so an exchange left running would
    // fail this wait.
    EXPECT_TRUE(runMainLoopUntil([] { return !NKHTTPRequest::isNetworkInUse(); }, 1))
        << "the exchange went on after the request finished from the cache";
}

