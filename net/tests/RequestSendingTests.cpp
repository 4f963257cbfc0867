/*
 * Sends requests through NKHTTPRequest and checks the bytes and connections that a local server
 * saw, along with the error or result left on the request object. A test typically registers a
 * handler, configures a request, runs it with startSynchronous() and then reads the server's
 * recorded requests, which works because the call returns only once the request has finished.
 * Failure tests also look at the server's side, since a request refused while being built must
 * leave no trace there. Bundle information and the proxy environment variables are process-wide,
 * so the tests that change them reset them before ending. Body files live in the test temp
 * directory, under a different name for each test.
 */
#include "net/tests/support/RequestTestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zd;
using namespace zd::test;

// The method sent depends on the body: GET or DELETE with "x=1" goes out as POST with
// Content-Length 3, PUT keeps its name, and with an empty body GET and DELETE stay as they are and
// carry no Content-Length.
TEST(RequestSending, MethodAndLengthFollowTheBody) {
    TestHTTPServer server;
    server.route("/echo", echo);
    struct Case {
        const char* method;
        std::string body;
        const char* sentMethod;
        bool hasLength;
    };
    const Case cases[] = {
        {"GET", "x=1", "POST", true}, {"DELETE", "x=1", "POST", true}, {"PUT", "x=1", "PUT", true},
        {"GET", "", "GET", false},    {"DELETE", "", "DELETE", false},
    };
    for (const Case& c : cases) {
        auto request = requestFor(server, "/echo");
        request->setRequestMethod(c.method);
        // Runs for the empty cases too: appending zero bytes must not count as having a body, or
        // GET would turn into POST.
        request->appendPostData(c.body.data(), c.body.size());
        request->startSynchronous();
        // The recorded request is only meaningful after a successful run; on an error
        // lastRequest() could still hold the previous case.
        ASSERT_FALSE(request->error()) << c.method;
        RecordedRequest seen = server.lastRequest();
        EXPECT_EQ(seen.method, c.sentMethod) << c.method << " with " << c.body.size() << " bytes";
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.headers.contains("Content-Length"), c.hasLength) << c.method;
        if (c.hasLength) {
            EXPECT_EQ(seen.headers["Content-Length"], std::to_string(c.body.size()));
        }
    }
}

// A method is an HTTP token: one that could end the request line or smuggle
// a header of its own never reaches the wire.
TEST(RequestSending, AMethodThatIsNotATokenIsRefused) {
    TestHTTPServer server;
    server.route("/echo", echo);
    // Each entry breaks the token rule in its own way: a whole request line with CRLF, a bare line
    // feed, a space, a separator character, no characters at all, and the DEL control character.
    const char* refused[] = {"GET /evil HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET", "GET\nX-Injected: 1", "GET X",
                             "PO(ST", "", "G\x7fT"};
    for (const char* method : refused) {
        auto request = requestFor(server, "/echo");
        request->setRequestMethod(method);
        request->startSynchronous();
        ASSERT_TRUE(request->error()) << method;
        EXPECT_EQ(request->error()->code(), NKInternalErrorWhileBuildingRequestType) << method;
    }
    // Checked once after the loop, so it covers all the refused methods: the error has to come
    // while the request is being built, before anything is sent.
    EXPECT_EQ(server.requestCount(), 0u);

    // The check must not be a fixed list of known methods or letters only. A hyphen is a legal
    // token character, so this one is sent unchanged.
    auto custom = requestFor(server, "/echo");
    custom->setRequestMethod("M-SEARCH");
    custom->startSynchronous();
    ASSERT_FALSE(custom->error());
    EXPECT_EQ(server.lastRequest().method, "M-SEARCH");
}

TEST(RequestSending, CookiesUserAgentAndEncodingHeaders) {
    TestHTTPServer server;
    server.route("/h", echo);
    auto request = requestFor(server, "/h");
    HTTPCookie a = *HTTPCookie::fromProperties(Dictionary{{"Name", "a"}, {"Value", "1"}, {"Domain", "127.0.0.1"}});
    HTTPCookie b = *HTTPCookie::fromProperties(Dictionary{{"Name", "b"}, {"Value", "2"}, {"Domain", "127.0.0.1"}});
    // The Cookie header is later compared as a whole string, so the order given here matters and
    // an extra cookie from elsewhere would fail the test.
    request->setRequestCookies({a, b});
    request->setUseCookiePersistence(false);
    request->addRequestHeader("User-Agent", "Mine/1.0");
    // Caller headers are treated differently: the User-Agent is kept, while this value is replaced
    // by "gzip" because compressed responses are still allowed on this request.
    request->addRequestHeader("Accept-Encoding", "br");
    request->startSynchronous();
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.headers["Cookie"], "a=1; b=2");
    EXPECT_EQ(seen.headers["User-Agent"], "Mine/1.0");
    EXPECT_EQ(seen.headers["Accept-Encoding"], "gzip");
    EXPECT_FALSE(seen.headers.contains("Expect"));

    auto plain = requestFor(server, "/h");
    // With compressed responses off and no header added by the caller, Accept-Encoding must be
    // absent altogether, not merely empty.
    plain->setAllowCompressedResponse(false);
    plain->startSynchronous();
    seen = server.lastRequest();
    std::string agent = seen.headers["User-Agent"];
    // Only the two ends of the default agent are pinned, name and version in front and locale at
    // the back; what stands between them is left open.
    EXPECT_TRUE(agent.starts_with("Zendrel " + Bundle::main().shortVersion() + " (")) << agent;
    EXPECT_TRUE(agent.ends_with("; " + Locale::currentIdentifier() + ")")) << agent;
    EXPECT_FALSE(seen.headers.contains("Accept-Encoding"));

    // This replaces static state shared by all requests. The build number differs from the short
    // version here, and the agent then shows both, as "1.2 rv:345".
    NKHTTPRequest::setBundleInformation(Dictionary{{"CFBundleName", "Zendrel"},
                                                   {"CFBundleShortVersionString", "1.2"},
                                                   {"CFBundleVersion", "345"}});
    EXPECT_TRUE(NKHTTPRequest::defaultUserAgentString().starts_with("Zendrel 1.2 rv:345 ("));
    // Puts the main bundle's values back for later tests. The check above is an EXPECT, so this
    // line runs even when that check fails.
    NKHTTPRequest::setBundleInformation(Bundle::main().infoDictionary());
}

TEST(RequestSending, ConnectionRecordsAreReusedPerHostSchemeAndPort) {
    TestHTTPServer server;
    TestHTTPServer other;
    server.route("/a", echo);
    other.route("/a", echo);

    auto first = requestFor(server, "/a");
    first->startSynchronous();
    auto second = requestFor(server, "/a");
    second->startSynchronous();
    auto elsewhere = requestFor(other, "/a");
    elsewhere->startSynchronous();

    // The IDs are dereferenced next, so the test has to stop here if one of them is missing.
    ASSERT_TRUE(first->connectionID() && second->connectionID() && elsewhere->connectionID());
    EXPECT_EQ(*first->connectionID(), *second->connectionID());
    EXPECT_NE(*first->connectionID(), *elsewhere->connectionID());
    // Equal IDs alone would only show matching bookkeeping. The server's own count, and the
    // connection noted on each recorded request, show that one socket carried both.
    EXPECT_EQ(server.connectionCount(), 1);
    std::vector<RecordedRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].connection, seen[1].connection);

    // Opting out must also keep a request off the connection already open to this server, so the
    // count goes from 1 to 2.
    auto unpersisted = requestFor(server, "/a");
    unpersisted->setShouldAttemptPersistentConnection(false);
    unpersisted->startSynchronous();
    EXPECT_FALSE(unpersisted->error());
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(RequestSending, ACertificateThatDoesNotValidateFailsUnlessCheckingIsOff) {
    TestHTTPServer server(TestHTTPServer::Options{.tls = true});
    server.route("/secure", [](const RecordedRequest&) { return Reply::text("secret"); });

    auto checked = requestFor(server, "/secure");
    checked->startSynchronous();
    ASSERT_TRUE(checked->error());
    EXPECT_EQ(checked->error()->code(), NKConnectionFailureErrorType);
    EXPECT_EQ(checked->error()->localizedDescription(),
              "A connection failure occurred: SSL problem (possibly a bad/expired/self-signed certificate)");
    // The handshake fails before any HTTP is written, so the server has no request to record.
    EXPECT_EQ(server.requestCount(), 0u);

    auto unchecked = requestFor(server, "/secure");
    unchecked->setValidatesSecureCertificate(false);
    unchecked->startSynchronous();
    // The streamed message is evaluated only when the assertion fails, so error() is not
    // dereferenced on success.
    ASSERT_FALSE(unchecked->error()) << unchecked->error()->description();
    EXPECT_EQ(bodyOf(*unchecked), "secret");
}

TEST(RequestSending, BodiesFromFilesAndCompressedBodies) {
    TestHTTPServer server;
    server.route("/up", [](const RecordedRequest& r) {
        Reply reply = Reply::text(r.body);
        reply.headers.set("X-Encoding", r.headers["Content-Encoding"]);
        return reply;
    });

    std::string path = testing::TempDir() + "upload-body.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the request reads it.
    std::ofstream(path) << "from a file";
    auto fromFile = requestFor(server, "/up");
    fromFile->setShouldStreamPostDataFromDisk(true);
    fromFile->appendPostDataFromFile(path);
    fromFile->startSynchronous();
    ASSERT_FALSE(fromFile->error());
    EXPECT_EQ(server.lastRequest().body, "from a file");
    // No method was set, so the body taken from the file is what makes this a POST.
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_TRUE(fromFile->postBodyFilePath().empty()) << "the request's own body file is gone";

    auto compressed = requestFor(server, "/up");
    // A long run of one letter compresses well, which makes the size comparison below dependable.
    std::string text(5000, 'z');
    compressed->appendPostData(text.data(), text.size());
    compressed->setShouldCompressRequestBody(true);
    compressed->startSynchronous();
    ASSERT_FALSE(compressed->error());
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.headers["Content-Encoding"], "gzip");
    Data wire(seen.body.begin(), seen.body.end());
    EXPECT_LT(wire.size(), text.size());
    // Unpacking the recorded bytes shows the body is real gzip data and not just labelled as such
    // by the header.
    std::optional<Data> inflated = NKHTTPRequest::uncompressZippedData(wire);
    ASSERT_TRUE(inflated);
    EXPECT_EQ(std::string(inflated->begin(), inflated->end()), text);
    ::unlink(path.c_str());
}

TEST(RequestSending, AnUploadFileThatVanishedFailsNamingIt) {
    TestHTTPServer server;
    server.route("/up", echo);
    std::string path = testing::TempDir() + "vanishing-body.txt";
    std::ofstream(path) << "soon gone";
    auto request = requestFor(server, "/up");
    request->setShouldStreamPostDataFromDisk(true);
    request->setPostBodyFilePath(path);
    // Building the body first and deleting the file afterwards places the loss between preparation
    // and sending.
    request->buildPostBody();
    ::unlink(path.c_str());
    request->startSynchronous();
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code(), NKInternalErrorWhileBuildingRequestType);
    // The message must contain the full path, so whoever reads the error knows which file is
    // missing.
    EXPECT_NE(request->error()->localizedDescription().find(path), std::string::npos);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(RequestSending, HTTPVersionOneAndBasicCredentials) {
    TestHTTPServer server;
    server.route("/v", echo);
    auto request = requestFor(server, "/v");
    request->setUseHTTPVersionOne(true);
    request->setUsername("ann");
    request->setPassword("secret");
    request->startSynchronous();
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.version, "HTTP/1.0");
    // The value is Base64 of "ann:secret": "ann" gives YW5u, ":se" gives OnNl, "cre" gives Y3Jl,
    // and the last "t" is padded to dA==.
    EXPECT_EQ(seen.headers["Authorization"], "Basic YW5uOnNlY3JldA==");
}

TEST(RequestSending, ProxySettingsFromTheEnvironment) {
    // The test server acts as a plain HTTP proxy: it sees the absolute URL.
    TestHTTPServer proxy;
    proxy.setFallback([](const RecordedRequest& r) { return Reply::text("via proxy " + r.target); });
    ::setenv("http_proxy", ("127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
    ::unsetenv("no_proxy");
    // The .invalid domain is reserved and does not resolve, so a reply can only have come through
    // the proxy.
    auto request = NKHTTPRequest::requestWithURL(*URL::parse("http://forum.invalid/page"));
    request->startSynchronous();
    ::unsetenv("http_proxy");
    // The variable is cleared before this assertion, because a failure returns at once and would
    // otherwise leave the proxy set for later tests.
    ASSERT_FALSE(request->error()) << request->error()->description();
    EXPECT_EQ(bodyOf(*request), "via proxy http://forum.invalid/page");
    EXPECT_EQ(request->proxyHost(), "127.0.0.1");
    EXPECT_EQ(request->proxyPort(), proxy.port());
}

// A SOCKS client opens with its version: 4 or 5. The listener takes one
// connection, keeps that first byte and hangs up.
TEST(RequestSending, ASOCKSProxyIsSpokenToInTheVersionTheSettingsName) {
    for (auto [scheme, version] : {std::pair{"socks4", 4}, std::pair{"socks5", 5}}) {
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the system picks a free one at bind; getsockname then writes the
        // chosen port back into this structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Listening starts before the request does, so the connection can queue even if the thread
        // has not reached accept yet.
        ASSERT_EQ(::listen(listener, 1), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        std::future<int> greeting = std::async(std::launch::async, [listener] {
            int connection = ::accept(listener, nullptr, nullptr);
            unsigned char first = 0;
            ssize_t n = connection >= 0 ? ::recv(connection, &first, 1, 0) : -1;
            if (connection >= 0) ::close(connection);
            // Returning -1 keeps a missing connection or an early close apart from a real first
            // byte of 4 or 5.
            return n == 1 ? int(first) : -1;
        });
        std::string proxy = std::string(scheme) + "://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        ::setenv("http_proxy", proxy.c_str(), 1);
        ::unsetenv("no_proxy");
        auto request = NKHTTPRequest::requestWithURL(*URL::parse("http://127.0.0.1:9/page"));
        // Shorter than the five-second wait on the greeting below.
        request->setTimeOutSeconds(3);
        request->startSynchronous();
        ::unsetenv("http_proxy");
        // The listener hangs up after one byte, so failure is expected; what matters is the proxy
        // type and the byte received.
        EXPECT_TRUE(request->error());
        EXPECT_EQ(request->proxyType(), NKProxyTypeSOCKS);
        ASSERT_EQ(greeting.wait_for(std::chrono::seconds(5)), std::future_status::ready) << scheme;
        EXPECT_EQ(greeting.get(), version) << scheme;
        ::close(listener);
    }
}

// The compressed copy of a caller's body file is the request's own
// temporary file: it goes when the request is done with it.
TEST(RequestSending, TheCompressedCopyOfACallersBodyFileIsRemoved) {
    TestHTTPServer server;
    server.route("/up", [](const RecordedRequest& r) { return Reply::text(r.body); });
    std::string path = testing::TempDir() + "callers-body.txt";
    std::ofstream(path) << std::string(3000, 'c');
    auto request = requestFor(server, "/up");
    request->setShouldStreamPostDataFromDisk(true);
    request->setPostBodyFilePath(path);
    request->setShouldCompressRequestBody(true);
    // Building the body now creates the compressed copy, so its path can be noted while the
    // request still holds it.
    request->buildPostBody();
    std::string compressed = request->compressedPostBodyFilePath();
    ASSERT_FALSE(compressed.empty());
    request->startSynchronous();
    ASSERT_FALSE(request->error());
    // Releasing the request comes before the file checks, so a copy removed only on destruction
    // also passes.
    request.reset();
    EXPECT_NE(::access(compressed.c_str(), F_OK), 0) << "left behind: " << compressed;
    EXPECT_EQ(::access(path.c_str(), F_OK), 0) << "the caller's own file stays";
    ::unlink(path.c_str());
}

// A body file that changed size after the request measured it would send
// bytes past the announced length onto the connection, where the server
// reads them as a request of its own: the request fails instead.
TEST(RequestSending, ABodyFileThatChangedSizeFailsInsteadOfOverrunningItsLength) {
    TestHTTPServer server;
    server.route("/up", echo);
    std::string path = testing::TempDir() + "growing-body.txt";
    std::ofstream(path) << "0123456789";
    auto request = requestFor(server, "/up");
    request->setShouldStreamPostDataFromDisk(true);
    request->setPostBodyFilePath(path);
    request->buildPostBody();
    ASSERT_EQ(request->postLength(), 10u);
    // Appending keeps the ten measured bytes intact and adds 35 more, making 45. The first ten
    // would fill the announced length exactly and the rest would read as a complete second
    // request.
    std::ofstream(path, std::ios::app) << "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
    request->startSynchronous();
    // Gives stray bytes time to reach the server and be recorded before the list is searched.
    runMainLoopFor(0.2);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code(), NKInternalErrorWhileBuildingRequestType);
    // Only the appended request is ruled out; the test does not say whether the original one
    // reached the server before failing.
    for (const RecordedRequest& seen : server.requests()) EXPECT_NE(seen.path, "/smuggled");
    ::unlink(path.c_str());
}
