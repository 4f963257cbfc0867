/*
 * Drives the request queue and its caches against two HTTP servers run by the test program, and
 * checks what delegates hear, how many requests reach a server and what the cache keeps. A typical
 * test sets a route, sends a request with a recording delegate, turns the main loop until that
 * delegate has heard an ending, then compares events, bodies and counters. A cache can answer
 * inside the call to send, so tests look at its result before they turn the loop. Queue, cache and
 * clock are shared by the whole process and replaced for each test, and each route must be in
 * place before the request that needs it goes out.
 */
#include "lattice/network/LTModel.h"
#include "lattice/network/LTURLResponse.h"
#include "lattice/network/tests/NetworkTestSupport.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/net/URLConnection.h"
#include "platform/foundation/LoopClock.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <chrono>


using namespace zd;
using namespace zd::test;

namespace {

// Adds two servers to the shared fixture. As members they are built before SetUp runs and
// destroyed after TearDown, so the queue cancels what is left while both servers still exist.
class RequestQueue : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        server.route("/text", [](const RecordedRequest&) { return Reply::text("body"); });
        // The delay keeps a load open long enough for the test to send further requests for it, or
        // cancel one, before the reply arrives.
        server.route("/slow", [](const RecordedRequest&) {
            Reply reply = Reply::text("slow body");
            reply.headerDelay = 0.4;
            return reply;
        });
    }

    // One request with what the test needs to judge it. Tests that fill it by hand may leave the
    // response null, and body() must not be called on those.
    struct Sent {
        Ref<LTURLRequest> request;
        Ref<RecordingDelegate> delegate;
        Ref<LTURLDataResponse> response;
        bool answeredAtOnce = false;
    };

    // Sends a path that begins with a slash to the fixture's first server; anything else is taken
    // as a complete URL, which is how tests reach the second one.
    Sent send(const std::string& path, std::int32_t policy = LTURLRequestCachePolicyDefault) {
        Sent sent;
        sent.delegate = make<RecordingDelegate>();
        sent.request = LTURLRequest::requestWithURL(path.starts_with("/") ? server.url(path) : path, sent.delegate);
        sent.request->setCachePolicy(policy);
        sent.response = make<LTURLDataResponse>();
        // The response must be attached before the send, because a cached answer is delivered
        // inside that call.
        sent.request->setResponse(sent.response);
        sent.answeredAtOnce = sent.request->send();
        return sent;
    }

    static std::string body(const Sent& sent) {
        const auto& data = sent.response->data();
        return data ? std::string(data->begin(), data->end()) : "<none>";
    }

    TestHTTPServer server;
    // Another host for the loads that share the slots: another port.
    TestHTTPServer other;
};

} // namespace

// Follows one URL through a load, an answer from disk and a reload. The load is stamped with the
// fixed clock's first time. After 100 seconds the disk still answers; after a further 604800 the
// entry is 604900 seconds old and a second request goes to the server.
TEST_F(RequestQueue, LoadsStoresAndThenAnswersFromTheDiskCache) {
    Sent first = send("/text");
    EXPECT_FALSE(first.answeredAtOnce);
    EXPECT_TRUE(first.request->isLoading());
    ASSERT_TRUE(runUntil([&] { return first.delegate->ended(); }));
    EXPECT_EQ(first.delegate->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(body(first), "body");
    EXPECT_FALSE(first.request->isLoading());
    EXPECT_FALSE(first.request->respondedFromCache());
    EXPECT_EQ(first.request->timestamp(), Clock::now());
    // The count of active loads covers the whole process, so a load that ends without lowering it
    // would also upset later checks.
    EXPECT_EQ(LTNetworkRequestCount(), 0);

    // A restart: a new cache object on the same folder, a new queue. The
    // old cache writes on its own thread; a program that ends lets its
    // writes land first.
    LTURLCache::sharedCache()->waitForPendingWrites();
    // The new cache starts with no images or data in memory, so the answer below has to come from
    // the folder. From here on the shared cache and queue are no longer the fixture's own members.
    LTURLCache::setSharedCache(make<LTURLCache>(cacheName));
    LTURLRequestQueue::setMainQueue(make<LTURLRequestQueue>());
    Clock::advance(100);
    Sent again = send("/text");
    EXPECT_TRUE(again.answeredAtOnce);
    // There is no "start", since nothing was loaded: an answer from the cache is heard as a finish
    // alone.
    EXPECT_EQ(again.delegate->events, (std::vector<std::string>{"finish"}));
    EXPECT_TRUE(again.request->respondedFromCache());
    // The timestamp tells when the data was stored, not when it was handed over, hence the 100
    // seconds of difference.
    EXPECT_EQ(again.request->timestamp()->seconds, Clock::now().seconds - 100);
    EXPECT_EQ(body(again), "body");
    EXPECT_EQ(server.requestCount(), 1u);

    // Older than the request allows: loaded again.
    Clock::advance(604800);
    Sent stale = send("/text");
    EXPECT_FALSE(stale.answeredAtOnce);
    ASSERT_TRUE(runUntil([&] { return stale.delegate->ended(); }));
    EXPECT_EQ(server.requestCount(), 2u);
}

// Three equal GET requests join one load. Cancelling one must detach that request alone: the other
// two still get the whole body, and the server's count of one shows that the transfer was neither
// dropped nor begun again.
TEST_F(RequestQueue, EqualGetRequestsShareOneTransfer) {
    Sent a = send("/slow");
    Sent b = send("/slow");
    Sent c = send("/slow");
    c.request->cancel();
    // Checked without turning the loop, so the cancel has to reach the delegate before cancel()
    // returns.
    EXPECT_EQ(c.delegate->events, (std::vector<std::string>{"start", "cancel"}));
    ASSERT_TRUE(runUntil([&] { return a.delegate->ended() && b.delegate->ended(); }));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(a.delegate->events.back(), "finish");
    EXPECT_EQ(b.delegate->events.back(), "finish");
    EXPECT_EQ(body(a), "slow body");
    EXPECT_EQ(body(b), "slow body");
}

// Two POSTs to one URL have equal cache keys but must stay separate loads. The first is cancelled
// while its reply is held back, and the second still has to finish.
TEST_F(RequestQueue, APostNeverTakesTheLoadOfAnotherWithTheSameKey) {
    server.route("/form", [](const RecordedRequest& r) {
        Reply reply = Reply::text("got " + std::to_string(r.body.size()));
        reply.headerDelay = 0.2;
        return reply;
    });
    // Sets no response, as only the events matter here. The network policy keeps the cache from
    // answering either request.
    auto post = [&] {
        Sent sent;
        sent.delegate = make<RecordingDelegate>();
        sent.request = LTURLRequest::requestWithURL(server.url("/form"), sent.delegate);
        sent.request->setHttpMethod("POST");
        sent.request->setCachePolicy(LTURLRequestCachePolicyNetwork);
        sent.request->send();
        return sent;
    };
    Sent first = post();
    Sent second = post();
    // Stops the test if the keys differ, since it would then say nothing about requests that share
    // one.
    ASSERT_EQ(first.request->cacheKey(), second.request->cacheKey());
    first.request->cancel();
    EXPECT_EQ(first.delegate->events.back(), "cancel");
    ASSERT_TRUE(runUntil([&] { return second.delegate->ended(); }));
    EXPECT_EQ(second.delegate->events.back(), "finish");
    EXPECT_EQ(server.lastRequest().method, "POST");
}

// Seven loads compete for five slots. Loads 0 to 3 fill the first host's share and load 4, for the
// other host, takes the fifth slot, so 5 and 6 wait. When load 0 ends, load 5 takes its place and
// the servers have seen six requests.
TEST_F(RequestQueue, AtMostFiveLoadsAndAWaitingOneStartsWhenALoadEnds) {
    auto slowButTheFirst = [](const RecordedRequest& r) {
        Reply reply = Reply::text("x");
        // Only /n0 answers early, so one slot frees well before the others do, and the sixth
        // arrival can be traced to it.
        reply.headerDelay = r.path == "/n0" ? 0.2 : 1.0;
        return reply;
    };
    server.setFallback(slowButTheFirst);
    other.setFallback(slowButTheFirst);
    // Four loads of one host, its share, then three of another.
    std::vector<Sent> sent;
    for (int i = 0; i < 7; ++i) {
        const std::string path = "/n" + std::to_string(i);
        sent.push_back(send(i < 4 ? path : other.url(path)));
    }
    auto arrived = [&] { return server.requestCount() + other.requestCount(); };
    EXPECT_EQ(queue->totalLoading(), 5);
    EXPECT_EQ(LTNetworkRequestCount(), 5);
    ASSERT_TRUE(runUntil([&] { return arrived() >= 5; }));
    // A little more loop time lets a sixth request show itself if the limit did not hold. It is
    // kept short against the 0.2 seconds before /n0 is answered.
    RunLoop::main().runMode(DefaultRunLoopMode, 0.1);
    EXPECT_EQ(arrived(), 5u);

    // The waiting loads start in the same turn as the loads that end, not
    // 0.3 seconds later: the queue starts the next waiting loaders as soon
    // as a load's outcome has been dispatched.
    ASSERT_TRUE(runUntil([&] { return sent[0].delegate->ended(); }));
    // Still five, not four: the freed slot has been filled by the time the loop gives control
    // back.
    EXPECT_EQ(queue->totalLoading(), 5);
    EXPECT_TRUE(sent[5].request->isLoading());
    // The limit of 0.2 seconds lies below the 0.3 named above, so a start that came from a timer
    // of that length would be too late.
    EXPECT_TRUE(runUntil([&] { return arrived() == 6; }, 0.2));
    ASSERT_TRUE(runUntil([&] {
        return std::ranges::all_of(sent, [](const Sent& s) { return s.delegate->ended(); });
    }));
    for (const Sent& s : sent) EXPECT_EQ(s.delegate->events.back(), "finish");
    EXPECT_EQ(arrived(), 7u);
    EXPECT_EQ(LTNetworkRequestCount(), 0);
}

// Loads past a host's share wait for one of its slots; nothing polls while
// they wait, and the next starts in the turn a slot frees.
TEST_F(RequestQueue, ALoadPastItsHostsShareWaitsWithoutPollingForASlot) {
    queue->setStallLimit(0, 0); // only the connections' own long limits keep timers
    server.setFallback([](const RecordedRequest& r) {
        Reply reply = Reply::text("x");
        // Only /a0 gets a reply. The others keep their slots until the test cancels them, so the
        // test decides when a slot frees.
        reply.silent = r.path != "/a0";
        return reply;
    });
    std::vector<Sent> sent;
    for (int i = 0; i < 6; ++i) sent.push_back(send("/a" + std::to_string(i), LTURLRequestCachePolicyNetwork));
    // Six were sent and four may run, so the fifth and sixth are waiting although the queue as a
    // whole has a slot to spare.
    ASSERT_EQ(queue->totalLoading(), LTURLRequestQueue::MaxLoadsPerHost);

    // The first ends: the fifth takes its slot, the sixth still waits. Once
    // the transfers have settled, the main loop has nothing due for a long
    // while (only the loads' own long limits), however long the sixth waits.
    ASSERT_TRUE(runUntil([&] { return sent[0].delegate->ended(); }, 120));
    // The number is unchanged because the fifth has replaced the first.
    EXPECT_EQ(queue->totalLoading(), LTURLRequestQueue::MaxLoadsPerHost);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 5u; }, 120));
    // Waits for a moment when no timer is due within a minute. A timer that kept looking for a
    // free slot would be set again and again at short range, so that moment would not come within
    // the 30 seconds and the check would fail.
    EXPECT_TRUE(runUntil(
        [] {
            // An empty value means that no timer is set in this mode, which counts as quiet too.
            std::optional<std::chrono::steady_clock::time_point> due = RunLoop::main().nextTimerDate(DefaultRunLoopMode);
            return !due || *due - LoopClock::now() > std::chrono::seconds(60);
        },
        30))
        << "something polls while the waiting load can only wait for a slot";

    // The second ends (cancelled): the sixth takes its slot at once.
    sent[1].request->cancel();
    // Read right after the cancel with no turn of the loop between, so the sixth has to be started
    // inside cancel() itself.
    EXPECT_EQ(queue->totalLoading(), LTURLRequestQueue::MaxLoadsPerHost);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 6u; }, 120)) << "the sixth reached its host";
}

// Ten images of a host that drips its bytes hold no slot another host's
// image needs: the quick one loads while they all still drip.
TEST_F(RequestQueue, AHostThatDripsLeavesASlotForAnotherHostsImages) {
    queue->setStallLimit(0, 0); // dripping steadily enough: only the sharing of slots is at stake
    server.setFallback([](const RecordedRequest&) {
        // At 8 bytes each half second, 100000 bytes take 12500 pieces, or about 6250 seconds. None
        // of these loads can end by itself within the 60 seconds allowed below.
        Reply reply = Reply::text(std::string(100000, 'd'));
        reply.pieceSize = 8;
        reply.pieceDelay = 0.5;
        return reply;
    });
    other.route("/quick", [](const RecordedRequest&) { return Reply::text("quick"); });
    std::vector<Sent> dripping;
    for (int i = 0; i < 10; ++i) dripping.push_back(send("/drip" + std::to_string(i), LTURLRequestCachePolicyNetwork));
    // Sent last, behind six loads that still wait for their host. The queue has to pass over them
    // to give the fifth slot to this one.
    Sent quick = send(other.url("/quick"), LTURLRequestCachePolicyNetwork);
    auto anyDripEnded = [&] { return std::ranges::any_of(dripping, [](const Sent& s) { return s.delegate->ended(); }); };
    // Also stops when a slow load ends, so a broken queue is noticed then rather than when the
    // time is up.
    ASSERT_TRUE(runUntil([&] { return quick.delegate->ended() || anyDripEnded(); }, 60));
    EXPECT_EQ(quick.delegate->events.back(), "finish");
    EXPECT_EQ(body(quick), "quick");
    EXPECT_FALSE(anyDripEnded()) << "the quick one did not wait for a slow one to end";
    // The quick load has given its slot back, yet six loads still wait: a free slot does not let a
    // host go past its share.
    EXPECT_EQ(queue->totalLoading(), LTURLRequestQueue::MaxLoadsPerHost) << "the host keeps its share";
}

// A load whose bytes come slower than the floor ends as timed out; one that
// moves fast enough is left alone.
TEST_F(RequestQueue, ALoadThatBarelyMovesEndsAsTimedOut) {
    queue->setStallLimit(/*minBytesPerSecond=*/1000, /*seconds=*/0.5);
    server.setFallback([](const RecordedRequest& r) {
        const bool steady = r.path == "/steady";
        Reply reply = Reply::text(std::string(steady ? 20000 : 100000, 's'));
        // The slow loads bring 8 bytes each 0.1 seconds, about 80 a second and far under the floor
        // of 1000. The steady one brings 2000 at a time, about 20000 a second. Its ten pieces take
        // around a second, longer than the half second over which speed is judged, so it really is
        // put to the test.
        reply.pieceSize = steady ? 2000 : 8;
        reply.pieceDelay = 0.1;
        return reply;
    });
    Sent steady = send("/steady", LTURLRequestCachePolicyNetwork);
    std::vector<Sent> dripping;
    // Three slow loads and the steady one make four, the host's share, so all of them run from the
    // start and none waits for a slot.
    for (int i = 0; i < 3; ++i) dripping.push_back(send("/drip" + std::to_string(i), LTURLRequestCachePolicyNetwork));
    ASSERT_TRUE(runUntil([&] {
        return std::ranges::all_of(dripping, [](const Sent& s) { return s.delegate->ended(); }) &&
               steady.delegate->ended();
    }, 60));
    for (const Sent& s : dripping) {
        // Must hold before the next line reads the error, which the delegate sets only when it
        // hears a failure.
        ASSERT_EQ(s.delegate->events.back(), "fail");
        EXPECT_EQ(s.delegate->error->code(), NSURLErrorTimedOut);
    }
    EXPECT_EQ(steady.delegate->events.back(), "finish");
    EXPECT_EQ(body(steady).size(), 20000u);
    EXPECT_EQ(queue->totalLoading(), 0);
}

// While the queue is suspended, an image in memory is still handed over inside send, but loads
// that need the disk or the network hear "start" and then wait. Resuming answers what the caches
// hold before setSuspended returns; the network load still needs the loop.
TEST_F(RequestQueue, SuspensionHoldsLoadsButNotTheMemoryCache) {
    // The two stores fill different places: this one puts an image in memory, the next puts data
    // on disk.
    cache->storeImage(solidImage(3, 3), server.url("/in-memory"));
    cache->storeData(Data{'d', 'i', 's', 'k'}, server.url("/on-disk"));
    queue->setSuspended(true);

    Sent memory = send("/in-memory");
    EXPECT_TRUE(memory.answeredAtOnce);
    EXPECT_TRUE(memory.request->respondedFromCache());

    Sent disk = send("/on-disk");
    Sent network = send("/text");
    EXPECT_FALSE(disk.answeredAtOnce);
    // Half a second of loop time gives a waiting load the chance to slip out. The events and the
    // server's count show that none did.
    RunLoop::main().runMode(DefaultRunLoopMode, 0.5);
    EXPECT_EQ(disk.delegate->events, (std::vector<std::string>{"start"}));
    EXPECT_EQ(network.delegate->events, (std::vector<std::string>{"start"}));
    EXPECT_EQ(server.requestCount(), 0u);

    // Kept in memory while it waited: answered from there, stamped now.
    Sent later = send("/arrives-in-memory");
    // Stored after the request was queued, so its answer can only come from a second look at
    // memory on resuming. The server has no route for this path.
    cache->storeImage(solidImage(2, 2), server.url("/arrives-in-memory"));

    queue->setSuspended(false);
    EXPECT_EQ(disk.delegate->events, (std::vector<std::string>{"start", "finish"})); // from disk, at once
    EXPECT_EQ(body(disk), "disk");
    // The clock has not moved since the data was stored, so the stored time and the present are
    // equal here.
    EXPECT_EQ(disk.request->timestamp(), Clock::now());
    EXPECT_EQ(later.delegate->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(later.request->timestamp(), Clock::now());
    ASSERT_TRUE(runUntil([&] { return network.delegate->ended(); }));
    // Only /text went to the server; the disk and memory answers cost no request.
    EXPECT_EQ(server.requestCount(), 1u);
}

// Takes one URL through four replies: a fresh body with a tag, a 304 with the body on disk, a 304
// after the cache was emptied, and a tag that cannot be used. The handler reads status and
// etagField by reference, so they are changed only between loads, once the last one has ended.
TEST_F(RequestQueue, EtagsAndNotModifiedReplies) {
    const std::int32_t etagPolicy = LTURLRequestCachePolicyDisk | LTURLRequestCachePolicyEtag;
    std::string etagField = "W/\"abc\"";
    int status = 200;
    server.route("/tagged", [&](const RecordedRequest&) {
        // The 304 carries no text, so the "fresh" seen in the second reply has to come from the
        // disk.
        Reply reply = Reply::text(status == 200 ? "fresh" : "");
        reply.status = status;
        reply.headers.set("ETag", etagField);
        return reply;
    });

    Sent first = send("/tagged", etagPolicy);
    ASSERT_TRUE(runUntil([&] { return first.delegate->ended(); }));
    // What is kept is the quoted part with its quotes. The W/ in front is dropped, and the same
    // form goes back to the server in If-None-Match.
    EXPECT_EQ(cache->etagForKey(first.request->cacheKey()), "\"abc\"");

    // The ETag policy always asks the server, sending the stored tag.
    status = 304;
    Sent second = send("/tagged", etagPolicy);
    EXPECT_FALSE(second.answeredAtOnce);
    ASSERT_TRUE(runUntil([&] { return second.delegate->ended(); }));
    EXPECT_EQ(server.lastRequest().headers["If-None-Match"], "\"abc\"");
    EXPECT_EQ(second.delegate->events.back(), "finish");
    // True although the server was asked, because the body came from the cache.
    EXPECT_TRUE(second.request->respondedFromCache());
    EXPECT_EQ(body(second), "fresh");

    // 304 with nothing kept fails instead of leaving the request hanging.
    cache->removeAll(true);
    // Body and tag are both gone, but the handler still says 304. The request then fails with the
    // HTTP status itself as the code.
    Sent orphan = send("/tagged", etagPolicy);
    ASSERT_TRUE(runUntil([&] { return orphan.delegate->ended(); }));
    EXPECT_EQ(orphan.delegate->events.back(), "fail");
    EXPECT_EQ(orphan.delegate->error->domain(), NSURLErrorDomain);
    EXPECT_EQ(orphan.delegate->error->code(), 304);

    // A field without two quotes stores no tag.
    status = 200;
    etagField = "abc";
    Sent unquoted = send("/tagged", etagPolicy);
    ASSERT_TRUE(runUntil([&] { return unquoted.delegate->ended(); }));
    // The earlier tag went when the cache was emptied, so finding none here means that this reply
    // stored none.
    EXPECT_FALSE(cache->etagForKey(unquoted.request->cacheKey()));
}

// Runs failures of different origin through one image request each: a status from the server, a
// broken transfer, a body that is no image, a missing local file, a bad URL and an unknown host.
// Each must reach the delegate with its own domain and code and leave no data under its URL.
TEST_F(RequestQueue, FailuresReachEveryRequestAndStoreNothing) {
    server.route("/cut", [](const RecordedRequest&) {
        // The body stops after 100 of its 4000 bytes. The load has to report a lost connection and
        // not hand over the short body.
        Reply reply = Reply::text(std::string(4000, 'c'));
        reply.cutBodyAfter = 100;
        return reply;
    });
    // This transfer succeeds; it is the image response that turns the reply down. The error
    // therefore has that class's domain, and the bytes must not be stored.
    server.route("/html", [](const RecordedRequest&) { return Reply::text("<html/>", "text/html"); });

    struct Case {
        std::string path;
        std::string domain;
        std::int64_t code;
    };
    const std::string documentsMissing = "documents://no-such-file.png";
    const Case cases[] = {
        {"/missing", NSURLErrorDomain, 404},
        {"/cut", NSURLErrorDomain, NSURLErrorNetworkConnectionLost},
        {"/html", LTURLImageResponseErrorDomain, 101},
        {documentsMissing, "NSCocoaErrorDomain", 260},
        {"", NSURLErrorDomain, NSURLErrorBadURL},
        // Tried three times in all, then reported as it came.
        {"http://no-such-host.invalid/x", NSURLErrorDomain, NSURLErrorCannotFindHost},
    };
    for (const Case& c : cases) {
        auto delegate = make<RecordingDelegate>();
        const std::string url = c.path.starts_with("/") ? server.url(c.path) : c.path;
        auto request = LTURLRequest::requestWithURL(url, delegate);
        request->setResponse(make<LTURLImageResponse>());
        request->send();
        // A request that failed inside send passes at once, since runUntil asks the condition
        // before it turns the loop.
        ASSERT_TRUE(runUntil([&] { return delegate->ended(); })) << c.path;
        EXPECT_EQ(delegate->events.back(), "fail") << c.path;
        // Guards the two reads of the error that follow.
        ASSERT_TRUE(delegate->error) << c.path;
        EXPECT_EQ(delegate->error->domain(), c.domain) << c.path;
        EXPECT_EQ(delegate->error->code(), c.code) << c.path;
        EXPECT_FALSE(request->isLoading());
        if (!url.empty()) {
            EXPECT_FALSE(cache->hasDataForURL(url)) << c.path;
        }
    }
    EXPECT_EQ(LTNetworkRequestCount(), 0);
}

// The limit is inclusive: with 150000 set, a body of 150000 bytes passes and one of 150001 fails.
// Zero means no limit, so 400000 bytes pass. Both ways of going over give the same error and free
// the slot.
TEST_F(RequestQueue, ContentLengthLimit) {
    server.setFallback([](const RecordedRequest& r) {
        // The path names the size, so /150001 gives 150001 bytes. The query is held apart from the
        // path, which lets "?chunked" follow without spoiling the number.
        const size_t size = std::stoul(r.path.substr(1));
        Reply reply = Reply::text(std::string(size, 'z'));
        // A chunked reply gives no length in advance, so the queue has to count the bytes as they
        // come.
        reply.chunked = r.query == "chunked";
        return reply;
    });
    struct Case {
        std::uint32_t limit;
        std::string path;
        std::string outcome;
    };
    const Case cases[] = {
        {150000, "/150000", "finish"},
        // Announced too large: a failure the delegates hear as one.
        {150000, "/150001", "fail"},
        // No length announced: the bytes themselves pass the limit.
        {150000, "/150001?chunked", "fail"},
        {0, "/400000", "finish"},
    };
    for (const Case& c : cases) {
        // Set before each send, because one queue serves all the cases and would otherwise keep
        // the limit of the last.
        queue->setMaxContentLength(c.limit);
        Sent sent = send(c.path, LTURLRequestCachePolicyNetwork);
        ASSERT_TRUE(runUntil([&] { return sent.delegate->ended(); })) << c.path;
        EXPECT_EQ(sent.delegate->events.back(), c.outcome) << c.path;
        if (c.outcome == "fail") {
            EXPECT_EQ(sent.delegate->error->code(), NSURLErrorDataLengthExceedsMaximum);
        }
        EXPECT_EQ(queue->totalLoading(), 0) << c.path;
    }
    EXPECT_EQ(LTNetworkRequestCount(), 0);
}

// Policies are flags that can be combined. The no-cache flag has to win over the storing that the
// default policy brings, while the response still gets the body.
TEST_F(RequestQueue, NoCachePolicyDeliversWithoutStoring) {
    Sent sent = send("/text", LTURLRequestCachePolicyDefault | LTURLRequestCachePolicyNoCache);
    ASSERT_TRUE(runUntil([&] { return sent.delegate->ended(); }));
    EXPECT_EQ(body(sent), "body");
    EXPECT_FALSE(cache->hasDataForURL(server.url("/text")));
}

// Two equal GETs with different header fields share the load opened for the first. The delay keeps
// it open until the second has been sent.
TEST_F(RequestQueue, ASharedLoadSendsNoneOfItsRequestsFields) {
    server.route("/shared", [](const RecordedRequest&) {
        Reply reply = Reply::text("s");
        reply.headerDelay = 0.2;
        return reply;
    });
    auto first = LTURLRequest::requestWithURL(server.url("/shared"));
    first->setValueForHTTPHeaderField("one", "X-First");
    first->send();
    auto second = LTURLRequest::requestWithURL(server.url("/shared"));
    second->setValueForHTTPHeaderField("two", "X-Second");
    second->send();
    // Neither request has a delegate here, so the test watches isLoading instead of events.
    ASSERT_TRUE(runUntil([&] { return !first->isLoading() && !second->isLoading(); }));
    // The connection opened for the first request alone.
    EXPECT_EQ(server.lastRequest().headers["X-First"], "one");
}

// One object is the delegate of the first request and only the user info of the second. Cancelling
// for it has to end both, and each request's own delegate hears the cancel. The third request has
// no tie to the object and runs on.
TEST_F(RequestQueue, CancellingForAnObjectFindsDelegatesAndUserInfo) {
    auto owner = make<RecordingDelegate>();
    auto helper = make<RecordingDelegate>();
    Sent byDelegate;
    byDelegate.delegate = owner;
    byDelegate.request = LTURLRequest::requestWithURL(server.url("/slow"), owner);
    byDelegate.request->send();
    auto byInfo = LTURLRequest::requestWithURL(server.url("/slow?2"), helper);
    byInfo->setUserInfo(LTUserInfo::weakRef(owner));
    byInfo->send();
    // The queries differ, so these are three loads and not one shared. In this test the name means
    // a request, not the fixture's second server.
    Sent other = send("/slow?3");

    queue->cancelRequestsWithDelegate(owner.get());
    EXPECT_EQ(owner->events, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_EQ(helper->events, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_TRUE(other.request->isLoading());
    // Both cancelled loads have given up their slots by the time the call returns.
    EXPECT_EQ(queue->totalLoading(), 1);
    ASSERT_TRUE(runUntil([&] { return other.delegate->ended(); }));
    EXPECT_EQ(other.delegate->events.back(), "finish");
}

// The call turns the loop itself, so the delegate has heard everything when it returns and no
// runUntil is needed. As with send, false means that the answer did not come from the cache.
TEST_F(RequestQueue, SynchronousSendRunsToItsEnd) {
    Sent sent;
    sent.delegate = make<RecordingDelegate>();
    sent.request = LTURLRequest::requestWithURL(server.url("/text"), sent.delegate);
    sent.response = make<LTURLDataResponse>();
    sent.request->setResponse(sent.response);
    EXPECT_FALSE(sent.request->sendSynchronously());
    EXPECT_EQ(sent.delegate->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(body(sent), "body");
    EXPECT_EQ(queue->totalLoading(), 0);

    // Each load returns once its reply is handled, not when the loop's
    // slice of a second it runs in ends: five together take under five
    // seconds however the machine is loaded.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        // The number in the query gives each request a URL of its own, so none is answered from an
        // earlier one.
        auto again = LTURLRequest::requestWithURL(server.url("/text?" + std::to_string(i)), make<RecordingDelegate>());
        again->setCachePolicy(LTURLRequestCachePolicyNoCache);
        again->setResponse(make<LTURLDataResponse>());
        again->sendSynchronously();
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 5);
}

// The limit goes by decoded size: 500 × 500 pixels at 4 bytes are 1000000 bytes, while half of the
// budget is 500000. The image is handed over but not kept in memory, and its PNG data stays on
// disk for the next request.
TEST_F(RequestQueue, AnImageOverHalfTheBudgetIsDeliveredButReadFromDiskNextTime) {
    const std::string png = pngOf(500, 500);
    server.route("/big.png", [&](const RecordedRequest&) { return Reply::text(png, "image/png"); });
    cache->setMaxByteCount(1'000'000);
    // Lifts the limit on the size of a reply, so that only the memory budget is at work.
    queue->setMaxContentLength(0);
    auto delegate = make<RecordingDelegate>();
    auto request = LTURLRequest::requestWithURL(server.url("/big.png"), delegate);
    auto image = make<LTURLImageResponse>();
    request->setResponse(image);
    request->send();
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    ASSERT_TRUE(image->image());
    // The false argument keeps the lookup to memory; with true it would count the file on disk as
    // well.
    EXPECT_FALSE(cache->hasImageForURL(server.url("/big.png"), false));

    auto again = LTURLRequest::requestWithURL(server.url("/big.png"));
    auto fromDisk = make<LTURLImageResponse>();
    again->setResponse(fromDisk);
    // True means that the file was read and decoded inside this call, which is why the image can
    // be checked on the next line without turning the loop.
    EXPECT_TRUE(again->send());
    EXPECT_TRUE(fromDisk->image());
    EXPECT_EQ(server.requestCount(), 1u);
}

namespace {

// Notes on which thread, and whether inside the loop's own dispatch of a
// perform, each image arrived.
struct ImageDelegate : RecordingDelegate {
    bool allOnMainThread = true;
    void requestDidFinishLoad(LTURLRequest& r) override {
        // Once false it stays false, so one finish on another thread is enough to fail the check.
        // The base call is still needed, as it records the event that ended() looks for.
        allOnMainThread = allOnMainThread && isMainThread();
        RecordingDelegate::requestDidFinishLoad(r);
    }
};

} // namespace

// Loads 24 images at once and cancels every third: 0, 3 and so on to 21, eight in all. The other
// sixteen must finish on the main thread with their own image. A larger image is then used to
// cancel during decoding.
TEST_F(RequestQueue, ImagesDecodedOffTheMainThreadArriveOnTheMainLoop) {
    server.setFallback([](const RecordedRequest& r) {
        // Each image has a size of its own: /img/4 is 24 pixels wide. One delivered to the wrong
        // request would show in its width.
        const size_t side = 20 + std::stoul(r.path.substr(std::string("/img/").size()));
        return Reply::text(pngOf(side, side), "image/png");
    });
    struct Load {
        Ref<LTURLRequest> request;
        Ref<ImageDelegate> delegate;
        Ref<LTURLImageResponse> image;
    };
    std::vector<Load> loads;
    for (int i = 0; i < 24; ++i) {
        Load load{nullptr, make<ImageDelegate>(), make<LTURLImageResponse>()};
        load.request = LTURLRequest::requestWithURL(server.url("/img/" + std::to_string(i)), load.delegate);
        load.request->setResponse(load.image);
        load.request->send();
        loads.push_back(load);
    }
    // Some are given up while they load or decode; every other one ends.
    for (size_t i = 0; i < loads.size(); i += 3) loads[i].request->cancel();
    ASSERT_TRUE(runUntil([&] { return std::ranges::all_of(loads, [](const Load& l) { return l.delegate->ended(); }); }));
    for (size_t i = 0; i < loads.size(); ++i) {
        const Load& load = loads[i];
        if (i % 3 == 0) {
            // The whole list is compared, so an image that arrived after the cancel would show as
            // an extra event.
            EXPECT_EQ(load.delegate->events, (std::vector<std::string>{"start", "cancel"})) << i;
            continue;
        }
        EXPECT_EQ(load.delegate->events.back(), "finish") << i;
        EXPECT_TRUE(load.delegate->allOnMainThread) << i;
        ASSERT_TRUE(load.image->image()) << i;
        EXPECT_EQ(load.image->image()->size().width, CGFloat(20 + i)) << i;
        // The cache has to hold the image that was delivered, not a second decoding of the same
        // bytes.
        EXPECT_EQ(cache->imageForURL(load.request->urlPath(), false), load.image->image()) << i;
    }
    EXPECT_EQ(LTNetworkRequestCount(), 0);
    EXPECT_EQ(queue->totalLoading(), 0);

    // Cancelled while its (large) image decodes: the activity count falls
    // back at once, the image never reaches it, and a new request for the
    // URL loads afresh.
    const std::string url = server.url("/img/1200");
    auto late = make<ImageDelegate>();
    auto request = LTURLRequest::requestWithURL(url, late);
    request->setResponse(make<LTURLImageResponse>());
    request->send();
    // A load gives its slot back when the transfer ends, before its image is decoded. No loads
    // with no ending heard therefore means that decoding is under way. If it was too quick to
    // catch, the block below is skipped.
    ASSERT_TRUE(runUntil([&] { return queue->totalLoading() == 0 || late->ended(); }));
    if (!late->ended()) {
        request->cancel();
        EXPECT_EQ(late->events, (std::vector<std::string>{"start", "cancel"}));
        EXPECT_EQ(LTNetworkRequestCount(), 0);
        auto next = make<ImageDelegate>();
        auto again = LTURLRequest::requestWithURL(url, next);
        auto image = make<LTURLImageResponse>();
        again->setResponse(image);
        again->send();
        ASSERT_TRUE(runUntil([&] { return next->ended(); }));
        EXPECT_EQ(next->events.back(), "finish");
        EXPECT_TRUE(image->image());
        // Asked again after the new load has ended, which gave the abandoned decoding time to
        // finish; its image must still not reach the old delegate.
        EXPECT_EQ(late->events, (std::vector<std::string>{"start", "cancel"}));
    }
    EXPECT_EQ(LTNetworkRequestCount(), 0);
}

// With a cache path that cannot be created, the image is still delivered and stays in memory, and
// a second request is answered from there.
TEST_F(RequestQueue, AFailedDiskWriteKeepsTheImageInMemory) {
    const std::string png = pngOf(30, 20);
    server.route("/pic.png", [&](const RecordedRequest&) { return Reply::text(png, "image/png"); });
    // No folder can be made under a file: the disk cache cannot take it.
    const std::string folder = cache->cachePath();
    cache->setCachePath("/dev/null/cache");
    auto delegate = make<RecordingDelegate>();
    auto request = LTURLRequest::requestWithURL(server.url("/pic.png"), delegate);
    auto image = make<LTURLImageResponse>();
    request->setResponse(image);
    request->send();
    ASSERT_TRUE(runUntil([&] { return delegate->ended(); }));
    // Until the writer has tried and failed, the cache still reports the data as present, so the
    // check below has to come after this wait.
    cache->waitForPendingWrites();
    EXPECT_EQ(delegate->events.back(), "finish");
    ASSERT_TRUE(image->image());
    EXPECT_FALSE(cache->hasDataForURL(server.url("/pic.png")));

    // The next request is answered from memory, without the network.
    auto again = LTURLRequest::requestWithURL(server.url("/pic.png"));
    auto fromMemory = make<LTURLImageResponse>();
    again->setResponse(fromMemory);
    EXPECT_TRUE(again->send());
    EXPECT_EQ(fromMemory->image(), image->image());
    EXPECT_EQ(server.requestCount(), 1u);
    // Put back so that TearDown empties the test's own folder.
    cache->setCachePath(folder);
}
