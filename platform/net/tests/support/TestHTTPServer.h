// TestHTTPServer: a scriptable HTTP/1.1 server on 127.0.0.1 for the tests.
//
// It listens on an ephemeral port (plain, or TLS with a self-signed
// certificate made at start), serves every connection from one thread and
// records each request with the number of the TCP connection it came on, so
// tests can count connections at the server. Each path is answered by a
// handler that returns a Reply; the Reply says what goes on the wire:
// status, version, headers, a body sent whole, chunked, gzip-compressed,
// cut short, slowly, or not at all, and whether the connection then stays
// open, is dropped at once, or is dropped once idle.
//
//     TestHTTPServer server;
//     server.route("/hello", [](const RecordedRequest&) { return Reply::text("hi"); });
//     ... request server.url("/hello") ...
//     EXPECT_EQ(server.connectionCount(), 1);
#pragma once

#include "platform/net/HTTPHeaders.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd::test {

struct RecordedRequest {
    // 1 for the first connection the server accepted, 2 for the next...
    int connection = 0;
    std::string method;
    std::string target; // as in the request line: path and query
    std::string path;
    std::string query;
    std::string version; // "HTTP/1.1"
    HTTPHeaders headers;
    std::string body;
};

struct Reply {
    int status = 200;
    std::string reason; // from the status when empty
    std::string version = "HTTP/1.1";
    HTTPHeaders headers;
    std::string body;

    // Framing and encoding.
    bool chunked = false;
    bool gzip = false;                         // compress the body, add "Content-Encoding: gzip"
    std::optional<size_t> truncateGzipTo;      // keep only this many compressed bytes (framed as complete)
    bool contentLength = true;                 // without it (and unchunked) the body ends at close
    // Send only this many bytes of the framed body, then close.
    std::optional<size_t> cutBodyAfter;

    // Timing.
    bool silent = false;       // read the request, never answer
    double headerDelay = 0;    // seconds before anything is sent
    size_t pieceSize = 0;      // with pieceDelay: the body in pieces this big...
    double pieceDelay = 0;     // ...this many seconds apart

    // The connection afterwards.
    bool keepAlive = true;             // false: "Connection: close", then close
    bool closeAfterReply = false;      // close although the reply kept the connection alive
    std::optional<double> closeIdleAfter; // drop the connection once idle this long
    bool dropWithoutReply = false;     // close at once, answering nothing
    std::string raw;                   // these bytes verbatim instead of a reply, then close

    static Reply text(std::string body, std::string contentType = "text/plain");
    static Reply redirect(int status, std::string location);
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class TestHTTPServer {
public:
    struct Options {
        bool tls = false;
        // Serve at most this many connections at once, as a server with that
        // many workers does; more wait unanswered until one closes. 0: no limit.
        int maxOpenConnections = 0;
    };

    TestHTTPServer();
    explicit TestHTTPServer(Options options);
    ~TestHTTPServer();
    TestHTTPServer(const TestHTTPServer&) = delete;
    TestHTTPServer& operator=(const TestHTTPServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port><path>" (https for a TLS server).
    std::string url(std::string_view path = "/") const;

    // Answers requests whose path (without query) is `path`. Unrouted paths
    // get 404 unless a fallback is set.
    void route(std::string path, Handler handler);
    void setFallback(Handler handler);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    RecordedRequest lastRequest() const;
    // Connections accepted since start (or the last clearRecords()).
    int connectionCount() const;
    int openConnectionCount() const;
    void clearRecords();

    // Waits until at least `count` requests have arrived.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Closes every connection that is not in the middle of an exchange.
    void dropIdleConnections();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zd::test
