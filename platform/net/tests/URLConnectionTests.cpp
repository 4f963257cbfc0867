/*
 * Runs real connections against an HTTP server inside the test process and checks what their
 * delegate hears. A Recorder starts one connection, turns the main run loop until it has finished,
 * failed or run out of time, and keeps the response, body, redirects and error for the test to
 * compare. Routes shape the server's replies with delays, small pieces or a cut body to bring
 * about timeouts, lost connections and cancelling.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/URLConnection.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

// Records what a connection told it and decides on redirects as told.
struct Recorder : Object, URLConnectionDelegate {
    bool followRedirects = true;
    std::vector<std::string> redirects;
    Ref<HTTPURLResponse> response;
    std::string body;
    std::optional<Error> error;
    bool finished = false;
    bool cancelOnData = false;
    Ref<URLConnection> connection;

    // Returning nullopt refuses the redirect, and the redirect response then becomes the final
    // answer. Each entry joins the redirect's status with the target that is proposed next.
    std::optional<URLRequest> connectionWillSendRequest(URLConnection&, URLRequest request,
                                                        const HTTPURLResponse& redirect) override {
        redirects.push_back(std::to_string(redirect.statusCode()) + " " + request.url.absoluteString());
        if (!followRedirects) return std::nullopt;
        return request;
    }
    void connectionDidReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>& r) override { response = r; }
    void connectionDidReceiveData(URLConnection& c, std::span<const std::uint8_t> bytes) override {
        body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (cancelOnData) c.cancel();
    }
    void connectionDidFinishLoading(URLConnection&) override { finished = true; }
    void connectionDidFailWithError(URLConnection&, const Error& e) override { error = e; }

    // A cancelled connection sets neither, so load() then waits until its deadline.
    bool done() const { return finished || error; }

    // Callbacks come in while the main run loop turns, so the wait turns it instead of sleeping.
    // It also returns when time runs out, so callers have to check finished or error before they
    // read the response.
    void load(URLRequest request, double seconds = 5) {
        // The recorder owns the connection and hands over only weakSelf, so the two don't keep
        // each other alive.
        connection = make<URLConnection>(std::move(request), weakSelf<Recorder>());
        connection->start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) RunLoop::main().runMode(DefaultRunLoopMode, 0.05);
    }
};

URLRequest requestFor(const std::string& url) {
    URLRequest request;
    request.url = *URL::parse(url);
    return request;
}

} // namespace

TEST(URLConnection, DeliversStatusEveryHeaderAndBodyAndSendsHeadersAndCookies) {
    TestHTTPServer server;
    server.route("/a", [](const RecordedRequest&) {
        Reply reply = Reply::text("hello world");
        reply.status = 203;
        reply.headers.add("X-One", "1");
        reply.headers.add("Set-Cookie", "token=abc; Path=/");
        return reply;
    });
    // Cookie storage is shared by the process, so leftovers from other tests are cleared first;
    // the Cookie header checked below can then only come from this reply's Set-Cookie.
    HTTPCookieStorage::shared().removeAllCookies();
    auto first = make<Recorder>();
    URLRequest request = requestFor(server.url("/a"));
    request.headers.set("X-Asked", "yes");
    first->load(request);
    ASSERT_TRUE(first->finished);
    EXPECT_EQ(first->response->statusCode(), 203);
    EXPECT_EQ(first->response->valueForHTTPHeaderField("x-one"), "1");
    EXPECT_EQ(first->response->expectedContentLength(), 11);
    EXPECT_EQ(first->body, "hello world");
    EXPECT_EQ(server.lastRequest().headers["X-Asked"], "yes");

    auto second = make<Recorder>();
    second->load(requestFor(server.url("/a")));
    ASSERT_TRUE(second->finished);
    EXPECT_EQ(server.lastRequest().headers["Cookie"], "token=abc");
    HTTPCookieStorage::shared().removeAllCookies();
}

TEST(URLConnection, OffersEachRedirectAndARefusedOneIsTheAnswer) {
    TestHTTPServer server;
    // The first target is relative and the second absolute, but the delegate has to see both as
    // absolute URLs.
    server.route("/one", [&](const RecordedRequest&) { return Reply::redirect(302, "/two"); });
    server.route("/two", [&](const RecordedRequest&) { return Reply::redirect(301, server.url("/three")); });
    server.route("/three", [](const RecordedRequest&) { return Reply::text("end"); });

    auto follow = make<Recorder>();
    follow->load(requestFor(server.url("/one")));
    ASSERT_TRUE(follow->finished);
    EXPECT_EQ(follow->redirects, (std::vector<std::string>{"302 " + server.url("/two"), "301 " + server.url("/three")}));
    EXPECT_EQ(follow->response->statusCode(), 200);
    EXPECT_EQ(follow->body, "end");

    auto refuse = make<Recorder>();
    refuse->followRedirects = false;
    // The load above made three requests, so the records are emptied to let a count of 1 prove
    // that /two wasn't fetched.
    server.clearRecords();
    refuse->load(requestFor(server.url("/one")));
    ASSERT_TRUE(refuse->finished);
    EXPECT_EQ(refuse->response->statusCode(), 302);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(URLConnection, FailuresAreURLDomainErrors) {
    TestHTTPServer server;
    server.route("/cut", [](const RecordedRequest&) {
        Reply reply = Reply::text(std::string(5000, 'x'));
        // Content-Length still says 5000, but the server closes after 100 body bytes, so the
        // client can tell that the body is short.
        reply.cutBodyAfter = 100;
        return reply;
    });
    server.route("/slow", [](const RecordedRequest&) {
        Reply reply = Reply::text("late");
        reply.headerDelay = 2;
        return reply;
    });
    auto cut = make<Recorder>();
    cut->load(requestFor(server.url("/cut")));
    ASSERT_TRUE(cut->error);
    EXPECT_EQ(cut->error->domain(), NSURLErrorDomain);
    EXPECT_EQ(cut->error->code(), NSURLErrorNetworkConnectionLost);

    auto slow = make<Recorder>();
    URLRequest request = requestFor(server.url("/slow"));
    request.timeoutInterval = 0.3;
    slow->load(request);
    ASSERT_TRUE(slow->error);
    EXPECT_EQ(slow->error->code(), NSURLErrorTimedOut);

    auto unsupported = make<Recorder>();
    // The text parses as a URL, so the refusal comes from the connection and arrives as an
    // ordinary failure callback.
    unsupported->load(requestFor("ftp://127.0.0.1/x"));
    ASSERT_TRUE(unsupported->error);
    EXPECT_EQ(unsupported->error->code(), NSURLErrorUnsupportedURL);
}

TEST(URLConnection, ADrippingHostMeetsTheDeadlineAndCredentialsStayWithTheirOrigin) {
    TestHTTPServer server;
    server.route("/drip", [](const RecordedRequest&) {
        Reply reply = Reply::text(std::string(400, 'x'));
        reply.pieceSize = 4;
        reply.pieceDelay = 0.1; // forty seconds in all, never idle for long
        return reply;
    });
    auto drip = make<Recorder>();
    URLRequest request = requestFor(server.url("/drip"));
    // The body is 100 pieces of 4 bytes, one every 0.1 seconds, so it would take about ten
    // seconds. No gap comes near the timeout of 5, which leaves the deadline of 0.5 to end the
    // load after roughly 20 bytes.
    request.timeoutInterval = 5;
    request.deadlineInterval = 0.5;
    drip->load(request, 30);
    ASSERT_TRUE(drip->error);
    EXPECT_EQ(drip->error->code(), NSURLErrorTimedOut);
    EXPECT_LT(drip->body.size(), 400u);

    // A second server on the same host has another port and is therefore another origin. Its route
    // sends back the Authorization header it got, so the body shows whether the header came along.
    TestHTTPServer other;
    other.route("/landing", [](const RecordedRequest& r) {
        return Reply::text(r.headers.value("Authorization").value_or("none"));
    });
    server.route("/away", [&](const RecordedRequest&) { return Reply::redirect(302, other.url("/landing")); });
    server.route("/home", [&](const RecordedRequest&) { return Reply::redirect(302, server.url("/stay")); });
    server.route("/stay", [](const RecordedRequest& r) {
        return Reply::text(r.headers.value("Authorization").value_or("none"));
    });
    for (auto [path, expected] : {std::pair{"/away", "none"}, std::pair{"/home", "Basic dTpw"}}) {
        auto recorder = make<Recorder>();
        URLRequest sent = requestFor(server.url(path));
        sent.headers.set("Authorization", "Basic dTpw");
        recorder->load(sent);
        EXPECT_EQ(recorder->body, expected) << path;
    }
}

TEST(URLConnection, CancelStopsEveryFurtherCallback) {
    TestHTTPServer server;
    server.route("/big", [](const RecordedRequest&) {
        Reply reply = Reply::text(std::string(200000, 'y'));
        reply.pieceSize = 1000;
        reply.pieceDelay = 0.01;
        return reply;
    });
    auto recorder = make<Recorder>();
    recorder->cancelOnData = true;
    // The body is 200 pieces at 0.01 seconds, about 2 seconds in all, so it is still under way
    // when the wait ends at 0.5. A late finish or error would show up within that time.
    recorder->load(requestFor(server.url("/big")), 0.5);
    EXPECT_FALSE(recorder->finished);
    EXPECT_FALSE(recorder->error);
    EXPECT_GT(recorder->body.size(), 0u);
    EXPECT_LT(recorder->body.size(), 200000u);
}
