/*
 * Checks what a request makes of the replies it gets: redirects, text encodings, gzip and chunked
 * bodies, size limits, downloads and cookies. It also checks which connections are kept, closed or
 * dialled again. Each test scripts a server in its own process, runs requests against it and
 * compares the request's state with the server's records of requests and connections. Kept
 * connections belong to the thread that opened them, so it matters whether a request runs
 * synchronously on the test's thread or asynchronously on the network thread. The cookie store is
 * shared by the process and is emptied around the tests that depend on it.
 */
#include "net/tests/support/RequestTestSupport.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>

using namespace zd;
using namespace zd::test;

namespace {

// Returns an empty string for a file that cannot be opened, so comparing with an expected text
// also fails when the file is absent.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sockets of this process connected to `port` that the peer has closed but
// this side still holds open (CLOSE-WAIT).
int halfClosedSocketsTo(int port) {
    std::set<std::string> ours;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(dir)) {
            // readlink adds no terminating zero. The zeroed buffer and the size of one less
            // guarantee one.
            char target[64] = {};
            std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // A socket's link reads like "socket:[12345]", 14 characters. Skipping 8 and taking 14
            // - 9 = 5 leaves "12345", the inode.
            if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string_view(target).starts_with("socket:["))
                ours.insert(std::string(target + 8, std::strlen(target) - 9));
        }
        ::closedir(dir);
    }
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // The fields are split at spaces, so the two queue sizes, joined by a colon, count as one
        // field, and so does the timer with its time. The inode is the tenth.
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        // Addresses are hexadecimal, with the port after the colon: "0100007F:1F90" gives 1F90,
        // which is 8080.
        int remotePort = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
        // State 08 is CLOSE-WAIT. The inode check leaves out sockets of other processes that
        // happen to use the same remote port.
        if (remotePort == port && state == "08" && ours.contains(inode)) ++count;
    }
    return count;
}

} // namespace

TEST(RequestResponse, RedirectsChangeOrKeepTheMethodByStatus) {
    TestHTTPServer server;
    server.route("/target", [](const RecordedRequest& r) {
        // Reports back what arrived after the redirect. A GET without body or type gives "GET
        // type= ua=Mine", with two spaces because the body between them is empty.
        std::string reply = r.method + " " + r.body + " type=" + r.headers["Content-Type"] + " ua=" + r.headers["User-Agent"];
        return Reply::text(reply);
    });
    for (int status : {301, 302, 303, 307}) {
        server.route("/" + std::to_string(status), [status](const RecordedRequest&) { return Reply::redirect(status, "/target"); });
    }
    struct Case {
        int status;
        bool rfc2616;
        const char* expected;
    };
    // By default 301 and 302 turn a POST into a GET and drop the body with its Content-Type, while
    // the caller's User-Agent stays. The RFC 2616 setting keeps the method for those two. 303
    // becomes a GET even with the setting, and 307 keeps the POST even without it.
    const Case cases[] = {
        {302, false, "GET  type= ua=Mine"},           {301, false, "GET  type= ua=Mine"},
        {302, true, "POST a=1 type=text/x ua=Mine"}, {301, true, "POST a=1 type=text/x ua=Mine"},
        {303, true, "GET  type= ua=Mine"},           {307, false, "POST a=1 type=text/x ua=Mine"},
    };
    for (const Case& c : cases) {
        auto request = requestFor(server, "/" + std::to_string(c.status));
        request->setShouldUseRFC2616RedirectBehaviour(c.rfc2616);
        request->appendPostData(Data{'a', '=', '1'});
        request->addRequestHeader("Content-Type", "text/x");
        request->addRequestHeader("User-Agent", "Mine");
        request->startSynchronous();
        ASSERT_FALSE(request->error());
        EXPECT_EQ(bodyOf(*request), c.expected) << c.status << (c.rfc2616 ? " rfc2616" : "");
        // The request's address moves on to the target, while the original address keeps what the
        // caller asked for.
        EXPECT_EQ(request->url().path(), "/target");
        EXPECT_EQ(request->originalURL().path(), "/" + std::to_string(c.status));
        EXPECT_EQ(request->redirectCount(), 1);
    }
}

TEST(RequestResponse, FiveRedirectsAreFollowedASixthFails) {
    TestHTTPServer server;
    // The number in the path is how many redirects are still to come: /5 leads to /4 and so on
    // down to /0, which answers with text.
    server.setFallback([](const RecordedRequest& r) {
        int step = std::stoi(r.path.substr(1));
        if (step == 0) return Reply::text("arrived");
        return Reply::redirect(302, "/" + std::to_string(step - 1));
    });
    auto five = requestFor(server, "/5");
    five->startSynchronous();
    ASSERT_FALSE(five->error());
    EXPECT_EQ(bodyOf(*five), "arrived");
    // Six exchanges, five redirects and the final reply, all used the same connection.
    EXPECT_EQ(server.connectionCount(), 1);

    // This needs a sixth redirect to reach /0, one more than is allowed.
    auto six = requestFor(server, "/6");
    six->startSynchronous();
    ASSERT_TRUE(six->error());
    EXPECT_EQ(six->error()->code(), NKTooMuchRedirectionErrorType);
    EXPECT_EQ(six->error()->localizedDescription(), "The request failed because it redirected too many times");
}

// Both servers share one host and differ in port only, which is enough to make them different
// origins.
TEST(RequestResponse, ARedirectToAnotherOriginCarriesNoCredentialsOrCookies) {
    TestHTTPServer first;
    TestHTTPServer second;
    HTTPCookieStorage::shared().removeAllCookies();
    second.route("/landing", echo);
    // Status 307 keeps the method and the body, so the second server must still see the POST with
    // its x. The cookie is set by the redirect itself and is in the store before the next request
    // is built.
    first.route("/login", [&](const RecordedRequest&) {
        Reply reply = Reply::redirect(307, second.url("/landing"));
        reply.headers.add("Set-Cookie", "session=abc; Path=/");
        return reply;
    });
    auto request = requestFor(first, "/login");
    request->setUsername("ann");
    request->setPassword("secret");
    request->addRequestHeader("Authorization", "Bearer token");
    request->setRequestCookies({*HTTPCookie::fromProperties(Dictionary{{"Name", "mine"}, {"Value", "1"}, {"Domain", "127.0.0.1"}})});
    request->appendPostData(Data{'x'});
    request->startSynchronous();
    ASSERT_FALSE(request->error());
    EXPECT_EQ(bodyOf(*request), "POST x");
    RecordedRequest landed = second.lastRequest();
    EXPECT_FALSE(landed.headers.contains("Authorization"));
    // The caller's own cookie stays behind; the store's, kept per host and
    // not per port, is looked up again for the new address.
    EXPECT_EQ(landed.headers["Cookie"], "session=abc");
    // The user name and password, joined by a colon and written in Base64. They take the place of
    // the Authorization header that the caller added.
    EXPECT_EQ(first.lastRequest().headers["Authorization"], "Basic YW5uOnNlY3JldA==");
    // The first server saw the caller's cookie alone, since its own cookie came only with the
    // reply.
    EXPECT_EQ(first.lastRequest().headers["Cookie"], "mine=1");
    HTTPCookieStorage::shared().removeAllCookies();
}

TEST(RequestResponse, ABodyDoesNotFollowARedirectFromHTTPSToHTTP) {
    TestHTTPServer secure(TestHTTPServer::Options{.tls = true});
    TestHTTPServer plain;
    plain.route("/in-the-clear", echo);
    // A 307 asks for the same body to be sent again, here to an address without encryption.
    secure.route("/form", [&](const RecordedRequest&) { return Reply::redirect(307, plain.url("/in-the-clear")); });
    auto request = requestFor(secure, "/form");
    // With the certificate check off, the error below can only come from the redirect.
    request->setValidatesSecureCertificate(false);
    request->appendPostData(Data{'p', 'w'});
    request->startSynchronous();
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code(), NKInternalErrorWhileBuildingRequestType);
    // The refusal comes before anything is sent to the plain server.
    EXPECT_EQ(plain.requestCount(), 0u);
}

TEST(RequestResponse, ConnectionReuseFollowsTheReplyHeaders) {
    struct Case {
        const char* name;
        std::string version;
        HTTPHeaders headers;
        bool reusable;
        double timeout;
    };
    // HTTP/1.1 connections are kept unless the reply says close, HTTP/1.0 ones only when it says
    // Keep-Alive. The server's timeout replaces the default of 60 seconds, but a low max of 5
    // makes the connection unusable for reuse and leaves the default in place.
    const Case cases[] = {
        {"plain 1.1", "HTTP/1.1", {}, true, 60},
        {"close", "HTTP/1.1", {{"Connection", "close"}}, false, 60},
        {"timeout 15 max 100", "HTTP/1.1", {{"Keep-Alive", "timeout=15, max=100"}}, true, 15},
        {"timeout 15 max 5", "HTTP/1.1", {{"Keep-Alive", "timeout=15, max=5"}}, false, 60},
        {"1.0 without keep-alive", "HTTP/1.0", {}, false, 60},
        {"1.0 with keep-alive", "HTTP/1.0", {{"Connection", "Keep-Alive"}}, true, 60},
    };
    for (const Case& c : cases) {
        // A new server for each case, so that its connection count starts from nothing.
        TestHTTPServer server;
        server.route("/r", [&](const RecordedRequest&) {
            Reply reply = Reply::text("x");
            reply.version = c.version;
            for (const auto& [name, value] : c.headers.fields()) reply.headers.set(name, value);
            return reply;
        });
        auto request = requestFor(server, "/r");
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << c.name;
        EXPECT_EQ(request->connectionCanBeReused(), c.reusable) << c.name;
        EXPECT_EQ(request->persistentConnectionTimeoutSeconds(), c.timeout) << c.name;

        // A second request shows what really happens to the connection: one in total if it was
        // kept, two if it was not.
        auto next = requestFor(server, "/r");
        next->startSynchronous();
        ASSERT_FALSE(next->error()) << c.name;
        EXPECT_EQ(server.connectionCount(), c.reusable ? 1 : 2) << c.name;
    }
}

TEST(RequestResponse, TextEncodingComesFromTheCharset) {
    TestHTTPServer server;
    // The last two bytes are the UTF-8 form of é.
    const std::string cafe = "caf\xC3\xA9";
    server.route("/utf8", [&](const RecordedRequest&) { return Reply::text(cafe, "text/html; charset=utf-8"); });
    server.route("/none", [&](const RecordedRequest&) { return Reply::text(cafe, "text/html"); });
    server.route("/latin1", [](const RecordedRequest&) { return Reply::text("caf\xE9", "text/plain; charset=\"ISO-8859-1\""); });

    auto utf8 = requestFor(server, "/utf8");
    utf8->startSynchronous();
    EXPECT_EQ(utf8->responseEncoding(), UTF8StringEncoding);
    EXPECT_EQ(bodyOf(*utf8), cafe);

    auto none = requestFor(server, "/none");
    none->startSynchronous();
    EXPECT_EQ(none->responseEncoding(), ISOLatin1StringEncoding);
    // Without a charset each byte is read as one Latin-1 character. C3 and A9 become two
    // characters, and each of them takes two bytes when written as UTF-8.
    EXPECT_EQ(bodyOf(*none), "caf\xC3\x83\xC2\xA9");

    auto latin1 = requestFor(server, "/latin1");
    latin1->startSynchronous();
    // The single Latin-1 byte E9 is converted to the two UTF-8 bytes of é. The quotes around the
    // charset are not part of its name.
    EXPECT_EQ(bodyOf(*latin1), cafe);
}

// Only the parameter named "charset" itself names the encoding: not one
// whose name ends so, nor text inside another parameter's quoted value,
// and a name matches whole, NULs and all.
TEST(RequestResponse, OnlyTheCharsetParameterNamesTheEncoding) {
    using namespace std::string_literals;
    struct Case {
        // A std::string and not a char pointer, because two of the cases contain a NUL at which a
        // C string would end.
        std::string contentType;
        StringEncoding encoding;
    };
    // When charset appears twice, the first one counts. Letter case, quotes and spaces around the
    // equals sign do not matter. A value that stands alone as "charset=utf-8" is in the place of
    // the media type and so is no parameter.
    const Case cases[] = {
        {"text/html; charset=utf-8", UTF8StringEncoding},
        {"text/html;CHARSET=\"Windows-1251\"", WindowsCP1251StringEncoding},
        {"text/html; charset = utf-8 ; q=1", UTF8StringEncoding},
        {"text/html; format=flowed; charset=utf-8; charset=windows-1251", UTF8StringEncoding},
        {"text/html; xcharset=utf-8", ISOLatin1StringEncoding},
        {"text/html; xcharset=utf-8; charset=windows-1251", WindowsCP1251StringEncoding},
        {"text/html; mycharset=windows-1251; charset=utf-8", UTF8StringEncoding},
        {"text/html; title=\"a; charset=utf-8\"", ISOLatin1StringEncoding},
        {"text/html; title=\"a; charset=utf-8\"; charset=windows-1251", WindowsCP1251StringEncoding},
        {"text/html; charset=utf-8\0junk"s, ISOLatin1StringEncoding},
        {"text/html; charset=\"utf-8\0\""s, ISOLatin1StringEncoding},
        {"charset=utf-8", ISOLatin1StringEncoding},
        {"text/html; charset=", ISOLatin1StringEncoding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        // Latin-1 is passed as the fallback, so in this table it means that no usable charset was
        // found.
        EXPECT_EQ(NKHTTPRequest::stringEncodingFromContentType(c.contentType, ISOLatin1StringEncoding), c.encoding);
    }
}

TEST(RequestResponse, GzipAndChunkedBodies) {
    TestHTTPServer server;
    std::string text;
    // 2000 numbered lines, 18890 bytes in all, repetitive enough for gzip to shrink them well.
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
    server.route("/gzip", [&](const RecordedRequest&) {
        Reply reply = Reply::text(text);
        reply.gzip = true;
        return reply;
    });
    server.route("/chunked-gzip", [&](const RecordedRequest&) {
        Reply reply = Reply::text(text);
        reply.gzip = true;
        reply.chunked = true;
        reply.pieceSize = 1000;
        return reply;
    });
    server.route("/cut-gzip", [&](const RecordedRequest&) {
        Reply reply = Reply::text(text);
        reply.gzip = true;
        // Only the first 100 bytes of the compressed stream are sent, so inflating cannot reach
        // its end.
        reply.truncateGzipTo = 100;
        return reply;
    });
    for (const char* path : {"/gzip", "/chunked-gzip"}) {
        auto request = requestFor(server, path);
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << path;
        EXPECT_TRUE(request->isResponseCompressed());
        // The raw data stays compressed, as it came from the server; bodyOf gives the inflated
        // text.
        EXPECT_LT(request->rawResponseData().size(), text.size());
        EXPECT_EQ(bodyOf(*request), text) << path;
    }
    auto cut = requestFor(server, "/cut-gzip");
    auto delegate = runAsynchronously(cut);
    EXPECT_EQ(delegate->events.back(), "failed");
    ASSERT_TRUE(cut->error());
    // A body that cannot be inflated fails the request, although the transfer itself was complete,
    // and no partial text is handed out.
    EXPECT_EQ(cut->error()->code(), NKFileManagementError);
    EXPECT_FALSE(cut->responseData());
}

TEST(RequestResponse, AReplyCutBeforeItsHeadersEndIsAConnectionFailure) {
    TestHTTPServer server;
    server.route("/cut", [](const RecordedRequest&) {
        Reply reply;
        // The reply stops in the middle of a header name, after a complete status line.
        reply.raw = "HTTP/1.1 200 OK\r\nContent-Ty";
        return reply;
    });
    auto request = requestFor(server, "/cut");
    auto delegate = runAsynchronously(request);
    EXPECT_EQ(delegate->events.back(), "failed");
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code(), NKConnectionFailureErrorType);
    EXPECT_EQ(request->error()->localizedDescription(), "A connection failure occurred");
    // The status line did arrive, but without the end of the headers its 200 is not taken over.
    EXPECT_EQ(request->responseStatusCode(), 0);
    // The server had the request: it is not sent again.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.connectionCount(), 1);
}

// A server with eight workers answers "Keep-Alive: timeout=5, max=5" and
// keeps each connection, and so a worker, until it has idled five seconds.
// The engine does not reuse such connections: unless it closes them, the
// ninth request waits for a worker.
TEST(RequestResponse, AConnectionTheEngineWillNotReuseIsClosed) {
    // The ninth connection has to wait while eight are open, which makes connections that were not
    // closed show up as lost time.
    TestHTTPServer server({.maxOpenConnections = 8});
    server.route("/r", [](const RecordedRequest&) {
        Reply reply = Reply::text("x");
        reply.headers.set("Keep-Alive", "timeout=5, max=5");
        reply.closeIdleAfter = 5;
        return reply;
    });
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 12; ++i) {
        auto request = requestFor(server, "/r");
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << i << ": " << request->error()->description();
        EXPECT_FALSE(request->connectionCanBeReused());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Twelve requests need more than the eight workers. Had the engine left its connections open,
    // the ninth would have waited for the 5 seconds of idling, well past this limit.
    EXPECT_LT(seconds, 3.0) << "a request waited for a worker held by an idle connection";
    EXPECT_EQ(server.connectionCount(), 12);
    // Closing takes a moment to reach the server, so the count is polled for up to 2 seconds.
    EXPECT_TRUE(runMainLoopUntil([&] { return server.openConnectionCount() == 0; }, 2))
        << server.openConnectionCount() << " connections left open";
}

TEST(RequestResponse, AReplyThatEndsBeforeItsHeadLeavesNoSocketBehind) {
    TestHTTPServer server;
    server.route("/cut", [](const RecordedRequest&) {
        Reply reply;
        reply.raw = "HTTP/1.1 200 OK\r\nContent-Ty";
        return reply;
    });
    for (int i = 0; i < 5; ++i) {
        auto request = requestFor(server, "/cut");
        request->startSynchronous();
        ASSERT_TRUE(request->error());
    }
    // Each of the five failures had its own connection, so there are five sockets that could have
    // been left behind.
    EXPECT_EQ(server.connectionCount(), 5);
    runMainLoopFor(0.1);
    // The server has closed its ends. An end that the engine forgot to close would sit in
    // CLOSE-WAIT and be counted.
    EXPECT_EQ(halfClosedSocketsTo(server.port()), 0);
}

TEST(RequestResponse, ALostReusedConnectionIsRetriedOnceOnANewOne) {
    TestHTTPServer server;
    int dropped = 0;
    server.route("/warm", [](const RecordedRequest&) { return Reply::text("warm"); });
    server.route("/flaky", [&](const RecordedRequest&) {
        // Only the first arrival is dropped without an answer; the next one gets a reply.
        if (dropped++ == 0) {
            Reply reply;
            reply.dropWithoutReply = true;
            return reply;
        }
        return Reply::text("second time lucky");
    });
    // Leaves an idle connection for the next request. Both run on this thread, which is what lets
    // the second reuse it.
    requestFor(server, "/warm")->startSynchronous();
    auto request = requestFor(server, "/flaky");
    request->startSynchronous();
    ASSERT_FALSE(request->error()) << request->error()->description();
    EXPECT_EQ(bodyOf(*request), "second time lucky");
    std::vector<RecordedRequest> seen = server.requests();
    // The warm-up, the dropped attempt and the retry. The two comparisons that follow show which
    // connection each of them used.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].connection, seen[1].connection) << "the second request reused the connection";
    EXPECT_NE(seen[1].connection, seen[2].connection) << "the retry dialled afresh";
}

// How often a POST reaches a server that reads it and then drops the
// connection: only a reused connection that died before any byte of the
// reply may be dialled again, and never for a request marked not to be.
TEST(RequestResponse, APostTheServerReadAndDroppedIsSentAgainOnlyWhenThatIsSafe) {
    struct Case {
        const char* name;
        bool reused;
        // The server sends a status line and nothing more, instead of dropping the connection in
        // silence.
        bool replyHeadStarted;
        bool mayResend;
        size_t arrivals;
    };
    // A new connection that fails is not tried again, marked or not. On a reused one the POST
    // arrives twice: once on the old connection, and once on a new one if the request allows it.
    // When part of a reply has been seen, the server has begun to act on the request and it stays
    // at one.
    const Case cases[] = {
        {"fresh connection", false, false, true, 1},
        {"fresh connection, marked", false, false, false, 1},
        {"reused connection", true, false, true, 2},
        {"reused connection, marked", true, false, false, 1},
        {"reused connection, reply begun", true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHTTPServer server;
        server.route("/warm", [](const RecordedRequest&) { return Reply::text("warm"); });
        server.route("/post", [&](const RecordedRequest&) {
            Reply reply;
            if (c.replyHeadStarted) reply.raw = "HTTP/1.1 200 OK\r\n";
            else reply.dropWithoutReply = true;
            return reply;
        });
        // On the network thread, as the POST runs: a connection serves again
        // only the thread that opened it.
        if (c.reused) runAsynchronously(requestFor(server, "/warm"));
        auto request = requestFor(server, "/post");
        request->setRequestMethod("POST");
        request->appendPostData("message=hello", 13);
        request->setShouldResendOnConnectionLoss(c.mayResend);
        auto delegate = runAsynchronously(request);
        ASSERT_TRUE(delegate->done());
        EXPECT_EQ(delegate->events.back(), "failed");
        // The second sending is hidden from the delegate, which hears of one start only.
        EXPECT_EQ(delegate->count("started"), 1u);
        size_t posts = 0;
        // Counts the POSTs alone, since the server's records also hold the warm-up GET.
        for (const RecordedRequest& r : server.requests()) posts += r.method == "POST";
        EXPECT_EQ(posts, c.arrivals);
    }
}

// Opens `count` kept-alive connections to the server on the network thread
// (asynchronous requests that overlap, so each dials its own) and lets them
// go idle there.
namespace {
// At most four requests run at once, so a count above four would not give that many connections: a
// waiting request would take over one that has become free.
void warmConnections(TestHTTPServer& server, int count) {
    server.route("/warm", [](const RecordedRequest&) {
        Reply reply = Reply::text("warm");
        // Holding each reply back keeps all the connections busy at the same time. Without it an
        // early one could be free again and serve the next request.
        reply.headerDelay = 0.3;
        return reply;
    });
    std::vector<Ref<NKHTTPRequest>> requests;
    std::vector<Ref<RecordingDelegate>> delegates;
    for (int i = 0; i < count; ++i) {
        requests.push_back(requestFor(server, "/warm"));
        delegates.push_back(make<RecordingDelegate>());
        requests.back()->setDelegate(delegates.back());
        requests.back()->startAsynchronous();
    }
    // The result is not checked here, so the caller has to check the server's connection count
    // before relying on it.
    runMainLoopUntil([&] {
        return std::all_of(delegates.begin(), delegates.end(), [](const auto& d) { return d->done(); });
    }, 30);
}
} // namespace

// curl sends a request again by itself on the next idle connection each
// time a kept-alive one turns out dead. However many lie idle, a POST the
// server reads and then drops reaches it at most twice in all, and once
// when it must never be repeated.
TEST(RequestResponse, APostReachesAServerThatDropsItAtMostTwiceWhateverTheIdleConnections) {
    struct Case {
        const char* name;
        int idleConnections;
        bool mayResend;
        size_t arrivals;
    };
    // The number of arrivals depends on the marking only: the rows with four idle connections
    // expect the same as those with one.
    const Case cases[] = {
        {"1 idle", 1, true, 2},
        {"4 idle", 4, true, 2},
        {"1 idle, marked", 1, false, 1},
        {"4 idle, marked", 4, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHTTPServer server;
        server.route("/vote", [](const RecordedRequest&) {
            Reply reply;
            reply.dropWithoutReply = true;
            return reply;
        });
        warmConnections(server, c.idleConnections);
        // Makes sure the idle connections exist, since without them the case would only be testing
        // a fresh connection.
        ASSERT_EQ(server.connectionCount(), c.idleConnections);
        auto request = requestFor(server, "/vote");
        request->setRequestMethod("POST");
        request->appendPostData("cmd=vote_poll", 13);
        request->setShouldResendOnConnectionLoss(c.mayResend);
        auto delegate = runAsynchronously(request, 30);
        ASSERT_TRUE(delegate->done());
        EXPECT_EQ(delegate->events.back(), "failed");
        // After the last permitted sending the loss is reported as an ordinary connection failure.
        EXPECT_EQ(delegate->failure->code(), NKConnectionFailureErrorType);
        size_t posts = 0;
        for (const RecordedRequest& r : server.requests()) posts += r.method == "POST";
        EXPECT_EQ(posts, c.arrivals);
        EXPECT_EQ(request->sendsWithoutReply(), static_cast<int>(c.arrivals)) << "the request knows how often it went";
    }
}

// A request left as made is bounded: a server that offers more than the
// default size gets a failure, not the program's memory, and the request
// has a deadline; a caller that means to take more lifts the bound.
TEST(RequestResponse, ARequestLeftAsMadeRefusesAReplyPastTheDefaultBound) {
    struct Case {
        const char* name;
        bool chunked;
        bool lifted;
    };
    const Case cases[] = {
        {"announced", false, false},
        {"chunked", true, false},
        {"announced, bound lifted", false, true},
    };
    // One byte more than the default bound, the smallest body that has to be refused.
    const std::string body(NKHTTPRequest::DefaultMaxResponseSize + 1, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHTTPServer server;
        server.route("/big", [&](const RecordedRequest&) {
            Reply reply = Reply::text(body);
            // A chunked reply has no length in its headers, so the excess can be noticed only
            // while the body is being read.
            reply.chunked = c.chunked;
            return reply;
        });
        auto request = requestFor(server, "/big");
        EXPECT_GT(request->deadlineSeconds(), 0) << "a request as made has a deadline";
        // Zero means no limit here, not a limit of zero bytes.
        if (c.lifted) request->setMaxResponseSize(0);
        auto delegate = runAsynchronously(request, 60);
        ASSERT_TRUE(delegate->done());
        if (c.lifted) {
            EXPECT_EQ(delegate->events.back(), "finished");
            // With the bound lifted, the same body must arrive complete, down to its last byte.
            EXPECT_EQ(request->rawResponseData().size(), body.size());
            continue;
        }
        ASSERT_EQ(delegate->events.back(), "failed");
        EXPECT_EQ(delegate->failure->code(), NKResponseTooLargeErrorType);
    }
}

// A reply past the request's limit fails as soon as it is seen to be, however
// it is framed; one within it arrives whole.
TEST(RequestResponse, AReplyLargerThanTheLimitFailsEarly) {
    struct Case {
        const char* name;
        size_t bodySize;
        bool chunked;
        bool announced;
        bool fails;
    };
    // The limit is 5000 bytes, so 4000 fit and 400000 do not. The three failing rows differ in how
    // the end of the body is made known: by a length, by chunks, or by closing the connection.
    const Case cases[] = {
        {"within the limit", 4000, false, true, false},
        {"announced too large", 400000, false, true, true},
        {"chunked", 400000, true, false, true},
        {"unannounced, ends at close", 400000, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHTTPServer server;
        server.route("/big", [&](const RecordedRequest&) {
            Reply reply = Reply::text(std::string(c.bodySize, 'x'));
            reply.chunked = c.chunked;
            reply.contentLength = c.announced;
            // With neither a length nor chunks, closing the connection is the only way to mark the
            // end of the body.
            if (!c.announced && !c.chunked) reply.keepAlive = false;
            return reply;
        });
        auto request = requestFor(server, "/big");
        request->setMaxResponseSize(5000);
        auto delegate = runAsynchronously(request);
        ASSERT_TRUE(delegate->done());
        if (!c.fails) {
            EXPECT_EQ(delegate->events.back(), "finished");
            EXPECT_EQ(bodyOf(*request).size(), c.bodySize);
            continue;
        }
        ASSERT_EQ(delegate->events.back(), "failed");
        EXPECT_EQ(delegate->failure->code(), NKResponseTooLargeErrorType);
        EXPECT_NE(delegate->failure->localizedDescription().find("larger than"), std::string::npos);
        // Data that was already read when the limit was passed may still be there, hence the
        // allowance. The sum is 267144, below the 400000 of the body, so keeping the whole reply
        // would fail the check.
        EXPECT_LT(request->rawResponseData().size(), 5000u + 262144u) << "the body is not kept past the limit";
    }
}

TEST(RequestResponse, ADeadlineEndsAReplyThatNeverStopsDripping) {
    TestHTTPServer server;
    server.route("/drip", [](const RecordedRequest&) {
        // 400 bytes in pieces of 4 make 100 pieces, one every 0.1 seconds, or about 10 seconds for
        // the whole reply.
        Reply reply = Reply::text(std::string(400, 'x'));
        reply.pieceSize = 4;
        reply.pieceDelay = 0.1;
        return reply;
    });
    auto request = requestFor(server, "/drip");
    // Data keeps arriving much more often than every 5 seconds, so it is the deadline of half a
    // second that ends the request.
    request->setTimeOutSeconds(5);
    // Two retries are allowed after a time-out. Without them, the single arrival checked at the
    // end would prove nothing.
    request->setNumberOfTimesToRetryOnTimeout(2);
    request->setDeadlineSeconds(0.5);
    auto delegate = runAsynchronously(request, 30);
    ASSERT_TRUE(delegate->done());
    // A missed deadline is reported with the same code as a time-out.
    EXPECT_EQ(delegate->failure->code(), NKRequestTimedOutErrorType);
    EXPECT_EQ(server.requestCount(), 1u) << "a deadline is not retried";
}

TEST(RequestResponse, ADroppedIdleKeepAliveConnectionIsReplacedQuietly) {
    TestHTTPServer server;
    server.route("/a", [](const RecordedRequest&) { return Reply::text("a"); });
    requestFor(server, "/a")->startSynchronous();
    // The server closes the connection while it lies idle, so the next request finds the one it
    // wanted to reuse dead.
    server.dropIdleConnections();
    auto request = requestFor(server, "/a");
    request->startSynchronous();
    ASSERT_FALSE(request->error());
    EXPECT_EQ(bodyOf(*request), "a");
    // The first connection and its replacement; the caller sees no error from the change.
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(RequestResponse, CancelWhileTheBodyStreamsStopsIt) {
    TestHTTPServer server;
    server.route("/slow", [](const RecordedRequest&) {
        // 100 bytes in pieces of 10 take about a second, long enough to cancel in the middle.
        Reply reply = Reply::text(std::string(100, 's'));
        reply.pieceSize = 10;
        reply.pieceDelay = 0.1;
        return reply;
    });
    auto request = requestFor(server, "/slow");
    auto delegate = make<RecordingDelegate>();
    request->setDelegate(delegate);
    request->startAsynchronous();
    ASSERT_TRUE(runMainLoopUntil([&] { return request->totalBytesRead() >= 20; }));
    request->cancel();
    ASSERT_TRUE(runMainLoopUntil([&] { return delegate->done(); }));
    // Read only after the failure was reported, since a piece may still come in between the cancel
    // and the moment it takes effect.
    std::uint64_t readAtCancel = request->totalBytesRead();
    // At one piece every 0.1 seconds, a transfer that was still running would add about three more
    // in this time.
    runMainLoopFor(0.3);
    EXPECT_EQ(delegate->events.back(), "failed");
    EXPECT_EQ(delegate->failure->code(), NKRequestCancelledErrorType);
    EXPECT_EQ(request->totalBytesRead(), readAtCancel);
    // Shows that the cancel came before the end of the body; otherwise the unchanged count would
    // mean nothing.
    EXPECT_LT(readAtCancel, 100u);
}

TEST(RequestResponse, ADownloadToAFileReplacesWhatWasThere) {
    TestHTTPServer server;
    server.route("/file", [](const RecordedRequest&) {
        Reply reply = Reply::text("new contents");
        reply.gzip = true;
        return reply;
    });
    server.route("/plain", [](const RecordedRequest&) { return Reply::text("plain contents"); });
    std::string destination = testing::TempDir() + "download.txt";
    // One reply has to be inflated on its way to the file and the other is stored as it came; both
    // must end up at the destination.
    for (const char* path : {"/file", "/plain"}) {
        // Longer than either new text, so writing over it without shortening the file would leave
        // a tail of the old contents.
        std::ofstream(destination) << "old contents that are longer";
        auto request = requestFor(server, path);
        request->setDownloadDestinationPath(destination);
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << request->error()->description();
        EXPECT_EQ(readFile(destination), std::string(path) == "/file" ? "new contents" : "plain contents");
        // After a successful download no temporary path is left on the request.
        EXPECT_TRUE(request->temporaryFileDownloadPath().empty());
    }
    ::unlink(destination.c_str());
}

// A plain download takes the earlier file's place in one step: the folder
// sees the new file arrive under the name, never the name deleted first
// (a reader in between would find no file, and a failed move would leave
// none). From another file system the copy is made beside it and renamed.
TEST(RequestResponse, APlainDownloadReplacesTheEarlierFileWithoutDeletingItFirst) {
    TestHTTPServer server;
    server.route("/plain", [](const RecordedRequest&) { return Reply::text("plain contents"); });
    // The process number in the name keeps test runs at the same time out of each other's folder.
    const std::string folder = testing::TempDir() + "plain-download-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    const std::string destination = folder + "download.txt";
    // The second case needs two file systems, because a file cannot simply be renamed from one to
    // the other. Different device numbers prove that there are two; if they match, or /dev/shm is
    // absent, that case is skipped.
    struct stat folderInfo {}, sharedMemoryInfo {};
    const bool otherFileSystem = ::stat(folder.c_str(), &folderInfo) == 0 &&
                                 ::stat("/dev/shm", &sharedMemoryInfo) == 0 && folderInfo.st_dev != sharedMemoryInfo.st_dev;
    struct Case {
        const char* name;
        std::string temporaryFolder; // empty: the engine's own
    };
    for (const Case& c : {Case{"the engine's temporary file", ""}, Case{"from another file system", "/dev/shm/"}}) {
        SCOPED_TRACE(c.name);
        if (!c.temporaryFolder.empty() && !otherFileSystem) continue;
        std::ofstream(destination) << "the earlier file";
        // The watch begins after the earlier file was written, so only the download shows up in
        // it. Without IN_NONBLOCK the last read below would wait for events that do not come.
        int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
        auto request = requestFor(server, "/plain");
        request->setDownloadDestinationPath(destination);
        if (!c.temporaryFolder.empty())
            request->setTemporaryFileDownloadPath(c.temporaryFolder + "zendrel-download-" + std::to_string(::getpid()));
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << request->error()->description();
        EXPECT_EQ(readFile(destination), "plain contents");
        std::vector<std::string> events;
        // The kernel writes event records straight into the buffer, so it must be aligned for
        // them.
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                // Files with other names, such as a copy being prepared beside the destination,
                // are left out of the list.
                if (event->len && std::string(event->name) == "download.txt")
                    events.push_back(event->mask & IN_DELETE ? "deleted" : event->mask & IN_MOVED_FROM ? "moved away" : "arrived");
                // Records vary in length: a fixed head is followed by as many bytes of name as its
                // len field says.
                at += sizeof(inotify_event) + event->len;
            }
        ::close(watch);
        // One rename onto the name gives exactly one "arrived". Deleting first would add an event,
        // and writing into the old file would give none, as changes of content are not watched.
        EXPECT_EQ(events, std::vector<std::string>{"arrived"}) << "the name only ever held a whole file";
        std::vector<std::string> left;
        // Looks at the whole folder, since the event list above says nothing about files under
        // other names.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"download.txt"}) << "nothing half-written stays behind";
        EXPECT_TRUE(request->temporaryFileDownloadPath().empty());
    }
    std::filesystem::remove_all(folder);
}

// A download whose gzip body stops inflating half-way fails and leaves the
// file it was to replace as it was, with no partial file beside it.
TEST(RequestResponse, ADownloadThatFailsToInflateLeavesTheEarlierFile) {
    TestHTTPServer server;
    std::string text(200000, 'n');
    // Changes every fifth letter. 200000 equal letters would shrink to so few bytes that a cut at
    // 400 might take nothing away.
    for (size_t i = 0; i < text.size(); i += 5) text[i] = static_cast<char>('a' + i % 23);
    server.route("/file", [&](const RecordedRequest&) {
        Reply reply = Reply::text(text);
        reply.gzip = true;
        reply.truncateGzipTo = 400; // framed as whole, but the stream stops inside
        return reply;
    });
    const std::string folder = testing::TempDir() + "inflate-failure-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    const std::string destination = folder + "download.txt";
    std::ofstream(destination) << "the earlier file";
    auto request = requestFor(server, "/file");
    request->setDownloadDestinationPath(destination);
    request->startSynchronous();
    ASSERT_TRUE(request->error());
    // The contents must be intact, not merely the name: the new text may not be written into the
    // file before all of it has been inflated.
    EXPECT_TRUE(readFile(destination) == "the earlier file") << "the earlier file is as it was";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"download.txt"}) << "nothing half-written stays behind";
    std::filesystem::remove_all(folder);
}

TEST(RequestResponse, CookiesFromRepliesGoToTheStoreAndBack) {
    HTTPCookieStorage::shared().removeAllCookies();
    // The session's cookie list is kept apart from the store and is counted below, so it has to
    // start empty too.
    NKHTTPRequest::setSessionCookies({});
    TestHTTPServer server;
    server.route("/set", [](const RecordedRequest&) {
        Reply reply = Reply::text("set");
        reply.headers.add("Set-Cookie", "sid=42; Path=/; HttpOnly");
        // The value contains a comma. Joining the two Set-Cookie lines and splitting them at
        // commas would tear this cookie apart.
        reply.headers.add("Set-Cookie", "theme=dark, blue; Path=/");
        return reply;
    });
    server.route("/get", echo);
    auto set = requestFor(server, "/set");
    set->startSynchronous();
    ASSERT_EQ(set->responseCookies().size(), 2u);
    EXPECT_EQ(NKHTTPRequest::sessionCookies().size(), 2u);
    auto get = requestFor(server, "/get");
    get->startSynchronous();
    // Both cookies come back in one header, in the order they were set and without their
    // attributes.
    EXPECT_EQ(server.lastRequest().headers["Cookie"], "sid=42; theme=dark, blue");

    auto without = requestFor(server, "/get");
    // With persistence off, the request does not take cookies from the store, although both are
    // still in it.
    without->setUseCookiePersistence(false);
    without->startSynchronous();
    EXPECT_FALSE(server.lastRequest().headers.contains("Cookie"));

    NKHTTPRequest::clearSession();
    // Clearing the session empties the shared store as well, not only the session's own list.
    EXPECT_TRUE(HTTPCookieStorage::shared().cookies().empty());
}

TEST(RequestResponse, DataCanGoToTheDelegateInsteadOfMemory) {
    TestHTTPServer server;
    server.route("/stream", [](const RecordedRequest&) { return Reply::text(std::string(40000, 'd')); });
    auto request = requestFor(server, "/stream");
    size_t received = 0;
    bool onMain = true;
    // With a data function set, the body is handed over in pieces and not gathered in the request.
    // The function changes local variables of this test, so they must live until the request is
    // done.
    request->setDidReceiveDataSelector([&](NKHTTPRequestDelegate&, NKHTTPRequest&, const Data& data) {
        received += data.size();
        onMain = onMain && isMainThread();
    });
    auto delegate = runAsynchronously(request);
    EXPECT_EQ(delegate->events.back(), "finished");
    // The sizes of all pieces add up to the whole body, so none was lost or delivered twice.
    EXPECT_EQ(received, 40000u);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(request->rawResponseData().empty());
}

// The redirect's reply kept its connection alive; the exchange that follows
// it must still be cut, not left running, when it is cancelled or times out.
TEST(RequestResponse, CancelOrTimeOutAfterAKeptAliveRedirectClosesTheConnection) {
    TestHTTPServer server;
    server.route("/hop", [](const RecordedRequest&) { return Reply::redirect(302, "/silent"); });
    server.route("/silent", [](const RecordedRequest&) {
        Reply reply;
        reply.silent = true;
        return reply;
    });
    for (bool byCancel : {true, false}) {
        auto request = requestFor(server, "/hop");
        // In the cancel pass the time-out is too long to interfere; in the other pass it is what
        // ends the request.
        request->setTimeOutSeconds(byCancel ? 10 : 0.3);
        auto delegate = make<RecordingDelegate>();
        request->setDelegate(delegate);
        // The server serves both passes, so the wait below counts from the number of requests it
        // had already seen.
        size_t before = server.requestCount();
        request->startAsynchronous();
        // Two more requests are the redirect and the silent exchange after it. Only then is the
        // request in the state that the test is about.
        ASSERT_TRUE(server.waitForRequests(before + 2));
        if (byCancel) request->cancel();
        ASSERT_TRUE(runMainLoopUntil([&] { return delegate->done(); }));
        EXPECT_EQ(delegate->failure->code(), byCancel ? NKRequestCancelledErrorType : NKRequestTimedOutErrorType);
        // The server's end closes only when the engine's does, since the silent reply does not
        // finish by itself.
        EXPECT_TRUE(runMainLoopUntil([&] { return server.openConnectionCount() == 0; }, 2))
            << (byCancel ? "cancel" : "time-out") << " left the connection open";
    }
}

// The server names the idle time-out; one too large for the clock must not
// overflow into a record that has already expired.
TEST(RequestResponse, AnEnormousKeepAliveTimeOutStillKeepsTheConnection) {
    TestHTTPServer server;
    server.route("/r", [](const RecordedRequest&) {
        Reply reply = Reply::text("x");
        // This number of seconds is larger than a 64-bit integer can hold, so it has to be limited
        // before it is added to a time.
        reply.headers.set("Keep-Alive", "timeout=99999999999999999999, max=100");
        return reply;
    });
    auto first = requestFor(server, "/r");
    first->startSynchronous();
    ASSERT_FALSE(first->error());
    EXPECT_TRUE(first->connectionCanBeReused());
    auto second = requestFor(server, "/r");
    second->startSynchronous();
    ASSERT_FALSE(second->error());
    // The same connection ID on both requests shows that the record was still valid when the
    // second one looked for it, and the server's count of one confirms it.
    EXPECT_EQ(*first->connectionID(), *second->connectionID());
    EXPECT_EQ(server.connectionCount(), 1);
}
