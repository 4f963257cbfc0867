/*
 * Exercises a request queue against a test HTTP server whose routes choose how slowly, or whether,
 * they reply. The tests share one shape: set up routes, attach a watcher and perhaps progress
 * recorders, add requests, call go(), then pump the main loop until the watcher hears the queue
 * finish. Setup comes before go() because the queue starts out suspended and its callbacks arrive
 * through the main loop. Afterwards the tests compare three views of the run: the events the
 * watcher logged, the queue's own counters, and what the server recorded.
 */
#include "net/NKFormDataRequest.h"
#include "net/NKNetworkQueue.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace zd;
using namespace zd::test;

namespace {

// The queue's delegate: what it heard, in order.
class QueueWatcher : public Object {
public:
    std::vector<std::string> events;
    // Filled in step with the "failed" events, so the first entry belongs to the first failure. A
    // request that reports failure without an error is logged as 0.
    std::vector<int> failureCodes;
    int queueFinished = 0;
    // Latches: one callback off the main thread turns it false for the rest of the test, whatever
    // comes later.
    bool allOnMainThread = true;

    void started(NKHTTPRequest&) { note("started"); }
    void headers(NKHTTPRequest&) { note("headers"); }
    void finished(NKHTTPRequest&) { note("finished"); }
    void failed(NKHTTPRequest& request) {
        note("failed");
        failureCodes.push_back(request.error() ? request.error()->code() : 0);
    }
    void done(NKNetworkQueue&) {
        note("queue finished");
        ++queueFinished;
    }
    size_t count(const std::string& event) const { return static_cast<size_t>(std::ranges::count(events, event)); }

    // Hooks up the delegate and the five callbacks. Call it before go(), or early events such as
    // "started" can be missed and the counts come out short.
    void watch(NKNetworkQueue& queue) {
        queue.setDelegate(self<QueueWatcher>());
        queue.setRequestDidStartSelector(&QueueWatcher::started);
        queue.setRequestDidReceiveResponseHeadersSelector(&QueueWatcher::headers);
        queue.setRequestDidFinishSelector(&QueueWatcher::finished);
        queue.setRequestDidFailSelector(&QueueWatcher::failed);
        queue.setQueueDidFinishSelector(&QueueWatcher::done);
    }

private:
    void note(const char* event) {
        events.emplace_back(event);
        allOnMainThread = allOnMainThread && isMainThread();
    }
};

class ProgressRecorder : public Object, public NKProgressDelegate {
public:
    std::vector<float> progress;
    void setProgress(float value) override { progress.push_back(value); }
    // Returns -1 when nothing was reported, which keeps "no progress yet" apart from a reported 0.
    float last() const { return progress.empty() ? -1.0f : progress.back(); }
};

// Arrival times at the server, to count requests in flight there.
class ArrivalLog {
public:
    void note() {
        std::lock_guard lock(mutex_);
        times_.push_back(std::chrono::steady_clock::now());
    }
    // The most requests that arrived within `window` of each other. With
    // replies held longer than the window, all of them were in flight at once.
    size_t mostWithin(std::chrono::milliseconds window) const {
        std::lock_guard lock(mutex_);
        size_t most = 0;
        for (auto t : times_)
            most = std::max(most, static_cast<size_t>(std::ranges::count_if(
                                      times_, [&](auto u) { return u <= t && t - u < window; })));
        return most;
    }

private:
    // Mutable so that the const reader can lock it too; the server's handler writes while the test
    // may read.
    mutable std::mutex mutex_;
    std::vector<std::chrono::steady_clock::time_point> times_;
};

// Holds back the reply for the given seconds, which keeps the request in flight long enough for a
// test to act on it or overlap it with others.
Reply slowReply(double seconds, std::string body = "ok") {
    Reply reply = Reply::text(std::move(body));
    reply.headerDelay = seconds;
    return reply;
}

Reply dropReply() {
    Reply reply;
    reply.dropWithoutReply = true;
    return reply;
}

// Creates and queues `count` requests for one path, without starting the queue. The returned
// references let a test inspect the requests after the queue has dropped them. The URL is
// dereferenced unchecked, so the path must form a valid one.
std::vector<Ref<NKHTTPRequest>> addRequests(NKNetworkQueue& queue, const TestHTTPServer& server,
                                            std::string_view path, int count) {
    std::vector<Ref<NKHTTPRequest>> requests;
    for (int i = 0; i < count; ++i) {
        auto request = NKHTTPRequest::requestWithURL(*URL::parse(server.url(path)));
        queue.addOperation(request);
        requests.push_back(request);
    }
    return requests;
}

} // namespace

TEST(NetworkQueue, TenRequestsWithALimitOfFourNeverRunMoreThanFourAtTheServer) {
    TestHTTPServer server;
    ArrivalLog arrivals;
    server.route("/slow", [&](const RecordedRequest&) {
        arrivals.note();
        // The delay must stay longer than the 250 ms window measured below. A fifth request has to
        // wait for a reply, at least 300 ms after the first arrivals, and so falls outside their
        // window.
        return slowReply(0.3);
    });
    auto queue = NKNetworkQueue::queue();
    auto watcher = make<QueueWatcher>();
    watcher->watch(*queue);
    // The limit is not set here, so this pins the default that the later count of 4 relies on.
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 4);
    auto requests = addRequests(*queue, server, "/slow", 10);
    EXPECT_EQ(queue->requestsCount(), 10);

    // Nothing runs before go().
    runMainLoopFor(0.2);
    EXPECT_EQ(server.requestCount(), 0u);

    queue->go();
    ASSERT_TRUE(runMainLoopUntil([&] { return watcher->queueFinished > 0; }, 10));
    // Keeps pumping after the finish, so that a second "queue finished" or a stray late event
    // would show up in the counts. The other tests do the same.
    runMainLoopFor(0.1);

    EXPECT_EQ(server.requestCount(), 10u);
    EXPECT_EQ(arrivals.mostWithin(std::chrono::milliseconds(250)), 4u);
    EXPECT_EQ(watcher->count("started"), 10u);
    EXPECT_EQ(watcher->count("headers"), 10u);
    EXPECT_EQ(watcher->count("finished"), 10u);
    EXPECT_EQ(watcher->queueFinished, 1);
    EXPECT_EQ(watcher->events.back(), "queue finished");
    EXPECT_TRUE(watcher->allOnMainThread);
    EXPECT_EQ(queue->requestsCount(), 0);
}

TEST(NetworkQueue, AnEmptyQueueNeverFinishesAndGoBeforeAddingRunsAtOnce) {
    TestHTTPServer server;
    server.route("/a", [](const RecordedRequest&) { return Reply::text("abc"); });
    auto queue = NKNetworkQueue::queue();
    auto watcher = make<QueueWatcher>();
    watcher->watch(*queue);
    // Accurate progress is what makes a queue send HEAD requests, so it has to be on for the GET
    // check below to prove anything.
    queue->setShowAccurateProgress(true);
    queue->go();
    runMainLoopFor(0.2);
    // Going with no requests is not a finish; the event comes once requests have been added and
    // have ended.
    EXPECT_EQ(watcher->queueFinished, 0);

    // Running already: no HEAD request goes first to learn the size.
    auto requests = addRequests(*queue, server, "/a", 2);
    ASSERT_TRUE(runMainLoopUntil([&] { return watcher->queueFinished > 0; }));
    for (const RecordedRequest& seen : server.requests()) EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST(NetworkQueue, CountedProgressStandsAtTwoOfFourAfterTwoFinish) {
    TestHTTPServer server;
    server.route("/fast", [](const RecordedRequest&) { return Reply::text(std::string(5000, 'f')); });
    server.route("/slow", [](const RecordedRequest&) { return slowReply(1.0, std::string(5000, 's')); });
    auto queue = NKNetworkQueue::queue();
    auto watcher = make<QueueWatcher>();
    watcher->watch(*queue);
    auto indicator = make<ProgressRecorder>();
    queue->setDownloadProgressDelegate(indicator);
    // Setting the delegate reports 0 right away, before anything is queued.
    EXPECT_EQ(indicator->progress, std::vector<float>{0.0f});

    auto requests = addRequests(*queue, server, "/fast", 2);
    auto slow = addRequests(*queue, server, "/slow", 2);
    // Without accurate progress a request counts as one unit, whatever its size. The 5000-byte
    // bodies would make a mix-up with bytes obvious.
    EXPECT_EQ(queue->totalBytesToDownload(), 4u);
    queue->go();
    // The slow replies are held for a second, which leaves time to see the halfway point: 2 of 4
    // units is 0.5, a value a float holds exactly.
    ASSERT_TRUE(runMainLoopUntil([&] { return watcher->count("finished") == 2; }));
    runMainLoopFor(0.1);
    EXPECT_EQ(queue->bytesDownloadedSoFar(), 2u);
    EXPECT_EQ(indicator->last(), 0.5f);

    ASSERT_TRUE(runMainLoopUntil([&] { return watcher->queueFinished > 0; }));
    runMainLoopFor(0.05);
    EXPECT_EQ(queue->bytesDownloadedSoFar(), 4u);
    EXPECT_EQ(indicator->last(), 1.0f);
}

TEST(NetworkQueue, AccurateProgressAddsUpBodiesAndRepliesInBytes) {
    TestHTTPServer server;
    // Answers with the size of the body it received, so the length of this reply depends on the
    // upload.
    server.route("/up", [](const RecordedRequest& r) { return Reply::text(std::to_string(r.body.size())); });
    server.route("/down", [](const RecordedRequest&) { return Reply::text(std::string(200000, 'd')); });
    auto queue = NKNetworkQueue::queue();
    auto watcher = make<QueueWatcher>();
    watcher->watch(*queue);
    queue->setShowAccurateProgress(true);
    auto up = make<ProgressRecorder>();
    auto down = make<ProgressRecorder>();
    queue->setUploadProgressDelegate(up);
    queue->setDownloadProgressDelegate(down);

    std::uint64_t bodies = 0;
    std::vector<Ref<NKHTTPRequest>> requests;
    for (size_t size : {300000u, 700000u}) {
        auto form = NKFormDataRequest::requestWithURL(*URL::parse(server.url("/up")));
        form->setData(Data(size, 'u'), "attachment");
        queue->addOperation(form);
        // Read after addOperation(), since adding the form is what builds its body.
        bodies += form->postLength(); // built when added, to count it
        requests.push_back(form);
    }
    // The data alone is 1000000 bytes; the form's own framing around it makes the sum larger.
    EXPECT_GT(bodies, 1000000u);
    EXPECT_EQ(queue->totalBytesToUpload(), bodies);
    auto gets = addRequests(*queue, server, "/down", 2);
    queue->go();
    ASSERT_TRUE(runMainLoopUntil([&] { return watcher->queueFinished > 0; }, 10));
    runMainLoopFor(0.1);

    // The server sees two HEADs as well, yet the watcher hears four finishes: the size requests
    // are not reported to the delegate.
    EXPECT_EQ(watcher->count("finished"), 4u);
    // The GETs asked for their size first.
    std::vector<RecordedRequest> seen = server.requests();
    EXPECT_EQ(std::ranges::count_if(seen, [](const RecordedRequest& r) { return r.method == "HEAD"; }), 2);
    // Two GETs of 200000 bytes; each upload is answered with its length in digits.
    EXPECT_EQ(queue->totalBytesToDownload(), 400000u + std::to_string(requests[0]->postLength()).size() +
                                                 std::to_string(requests[1]->postLength()).size());
    EXPECT_EQ(queue->bytesDownloadedSoFar(), queue->totalBytesToDownload());
    EXPECT_EQ(queue->bytesUploadedSoFar(), queue->totalBytesToUpload());
    EXPECT_EQ(up->last(), 1.0f);
    EXPECT_EQ(down->last(), 1.0f);
}

TEST(NetworkQueue, AFailureCancelsTheRestUnlessTurnedOff) {
    TestHTTPServer server;
    server.route("/slow", [](const RecordedRequest&) { return slowReply(0.6); });
    server.route("/broken", [](const RecordedRequest&) { return dropReply(); });

    for (bool cancelOnFailure : {true, false}) {
        auto queue = NKNetworkQueue::queue();
        auto watcher = make<QueueWatcher>();
        watcher->watch(*queue);
        queue->setShouldCancelAllRequestsOnFailure(cancelOnFailure);
        auto slow = addRequests(*queue, server, "/slow", 3);
        // Added last, but the default limit of 4 lets it run beside the three slow ones. It drops
        // while they are still held for 0.6 s, so there is something left to cancel.
        auto broken = addRequests(*queue, server, "/broken", 1);
        queue->go();
        ASSERT_TRUE(runMainLoopUntil([&] { return watcher->queueFinished > 0; }, 10)) << cancelOnFailure;
        runMainLoopFor(0.1);

        EXPECT_EQ(watcher->queueFinished, 1);
        EXPECT_EQ(watcher->events.back(), "queue finished");
        EXPECT_EQ(queue->requestsCount(), 0);
        EXPECT_EQ(watcher->failureCodes.front(), NKConnectionFailureErrorType);
        if (cancelOnFailure) {
            // The order matters: the failure that set off the cancelling is reported first, then
            // the three requests it took down.
            EXPECT_EQ(watcher->failureCodes,
                      (std::vector<int>{NKConnectionFailureErrorType, NKRequestCancelledErrorType,
                                        NKRequestCancelledErrorType, NKRequestCancelledErrorType}));
            EXPECT_EQ(watcher->count("finished"), 0u);
        } else {
            EXPECT_EQ(watcher->failureCodes.size(), 1u);
            EXPECT_EQ(watcher->count("finished"), 3u);
        }
    }
}

TEST(NetworkQueue, CancellingTheWholeQueueFailsEveryRequestWithCode4) {
    TestHTTPServer server;
    server.route("/slow", [](const RecordedRequest&) { return slowReply(2.0); });
    auto queue = NKNetworkQueue::queue();
    auto watcher = make<QueueWatcher>();
    watcher->watch(*queue);
    auto requests = addRequests(*queue, server, "/slow", 10);
    queue->go();
    // Waits until four requests have reached the server, so the cancel hits both running and
    // waiting ones. Their 2 s delay keeps them from finishing first.
    ASSERT_TRUE(server.waitForRequests(4));
    runMainLoopFor(0.05);
    EXPECT_EQ(queue->totalBytesToDownload(), 10u);
    queue->cancelAllOperations();
    // The totals drop to zero within the call itself, before the main loop has delivered the
    // failures.
    EXPECT_EQ(queue->totalBytesToDownload(), 0u);
    EXPECT_EQ(queue->totalBytesToUpload(), 0u);
    ASSERT_TRUE(runMainLoopUntil([&] { return watcher->queueFinished > 0; }));
    runMainLoopFor(0.1);

    EXPECT_EQ(watcher->failureCodes, std::vector<int>(10, NKRequestCancelledErrorType));
    EXPECT_EQ(watcher->queueFinished, 1);
    EXPECT_EQ(queue->requestsCount(), 0);
    EXPECT_EQ(server.requestCount(), 4u); // the six waiting never went out
    for (const auto& request : requests) {
        EXPECT_TRUE(request->isCancelled());
        // A cancelled request is marked at once but may finish a little later, hence the polling.
        EXPECT_TRUE(runMainLoopUntil([&] { return request->isFinished(); }, 2));
    }
    // Operations can leave the queue after its request count has reached 0, so this is waited for
    // separately.
    EXPECT_TRUE(runMainLoopUntil([&] { return queue->operationCount() == 0; }, 2));

    // A queue given up before it ran: cancelled, then let go, nothing goes out.
    server.clearRecords();
    auto unstarted = NKNetworkQueue::queue();
    auto unstartedWatcher = make<QueueWatcher>();
    unstartedWatcher->watch(*unstarted);
    auto never = addRequests(*unstarted, server, "/slow", 3);
    unstarted->cancelAllOperations();
    unstarted->go();
    ASSERT_TRUE(runMainLoopUntil([&] { return unstartedWatcher->queueFinished > 0; }));
    EXPECT_EQ(unstartedWatcher->failureCodes, std::vector<int>(3, NKRequestCancelledErrorType));
    EXPECT_TRUE(runMainLoopUntil([&] { return unstarted->operationCount() == 0; }, 2));
    EXPECT_EQ(server.requestCount(), 0u);

    // On an idle queue it only clears the counters.
    auto idle = NKNetworkQueue::queue();
    auto idleWatcher = make<QueueWatcher>();
    idleWatcher->watch(*idle);
    idle->cancelAllOperations();
    runMainLoopFor(0.05);
    // With no requests to fail, the cancel reports nothing, not even a queue finish.
    EXPECT_TRUE(idleWatcher->events.empty());
    EXPECT_TRUE(idle->isSuspended());
    EXPECT_EQ(idle->requestsCount(), 0);
}

TEST(NetworkQueue, RequestsThatFailedBeforeRunningAreCountedOff) {
    TestHTTPServer server;
    server.route("/form", [](const RecordedRequest&) { return Reply::text("ok"); });
    auto queue = NKNetworkQueue::queue();
    auto watcher = make<QueueWatcher>();
    watcher->watch(*queue);
    // Otherwise the first of the two expected failures would cancel the good request.
    queue->setShouldCancelAllRequestsOnFailure(false);

    // Failed while its own delegate listened, before it joined the queue.
    auto early = NKFormDataRequest::requestWithURL(*URL::parse(server.url("/form")));
    auto own = make<RecordingDelegate>();
    early->setDelegate(own);
    early->setFile("/nonexistent/a.jpg", "f");
    // setFile() records the error immediately, so this request enters the queue already failed.
    ASSERT_TRUE(early->error());
    // Its file goes missing only when the body is built, on the network thread.
    auto late = NKFormDataRequest::requestWithURL(*URL::parse(server.url("/form")));
    late->setFile("/nonexistent/b.jpg", "f");
    auto fine = NKFormDataRequest::requestWithURL(*URL::parse(server.url("/form")));
    fine->setPostValue("x", "cmd");
    for (const Ref<NKFormDataRequest>& r : {early, late, fine}) queue->addOperation(r);
    queue->go();
    ASSERT_TRUE(runMainLoopUntil([&] { return watcher->queueFinished > 0; }));
    runMainLoopFor(0.1);

    EXPECT_EQ(watcher->count("failed"), 2u);
    EXPECT_EQ(watcher->count("finished"), 1u);
    EXPECT_EQ(watcher->queueFinished, 1);
    // Its own delegate heard the failure once, before queueing; joining the queue tells the
    // watcher without telling this one again.
    EXPECT_EQ(own->count("failed"), 1u);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(NetworkQueue, MisuseResetAndCopy) {
    auto queue = NKNetworkQueue::queue();
    try {
        queue->addOperation(make<BlockOperation>([] {}));
        FAIL() << "a plain operation was accepted";
    } catch (const NKInvalidRequestException& e) {
        EXPECT_STREQ(e.what(), "AttemptToAddInvalidRequest: Attempted to add an object that was not an "
                               "NKHTTPRequest to an NKNetworkQueue");
    }
    // Unlike addOperation(), this ignores a plain operation without throwing, and neither counter
    // moves.
    queue->addHEADOperation(make<BlockOperation>([] {}));
    EXPECT_EQ(queue->operationCount(), 0u);
    EXPECT_EQ(queue->requestsCount(), 0);

    auto watcher = make<QueueWatcher>();
    watcher->watch(*queue);
    auto indicator = make<ProgressRecorder>();
    queue->setUploadProgressDelegate(indicator);
    queue->setShouldCancelAllRequestsOnFailure(false);
    queue->setShowAccurateProgress(true);
    queue->setMaxConcurrentOperationCount(3);
    queue->setUserInfo(Dictionary{{"screen", "home"}});

    auto copy = queue->copy();
    EXPECT_EQ(copy->delegate(), watcher);
    EXPECT_EQ(copy->uploadProgressDelegate(), indicator);
    EXPECT_FALSE(copy->shouldCancelAllRequestsOnFailure());
    EXPECT_TRUE(copy->showAccurateProgress());
    EXPECT_EQ(copy->userInfo()["screen"].string(), "home");
    // The limit is not copied: the original was set to 3, while the copy has the default 4.
    EXPECT_EQ(copy->maxConcurrentOperationCount(), 4);
    EXPECT_TRUE(copy->isSuspended());

    // Runs the queue first, so the suspended state checked at the end is the work of reset().
    queue->go();
    queue->reset();
    EXPECT_EQ(queue->delegate(), nullptr);
    EXPECT_EQ(queue->uploadProgressDelegate(), nullptr);
    EXPECT_TRUE(queue->isSuspended());
}
