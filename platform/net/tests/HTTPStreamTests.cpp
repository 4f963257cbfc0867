/*
 * Drives HTTP streams against a local test server and checks what a client sees: events, head,
 * body, errors and connection reuse. An exchange registers itself as the stream's client and
 * schedules the stream on the main run loop. Its run() then opens the stream and turns the loop
 * until an end or error event arrives or time runs out. Routes have to be registered before the
 * exchange runs, and results are read after it.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPStream.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

// Runs one exchange on the main loop and collects what the client heard.
struct Exchange {
    Ref<HTTPStream> stream;
    std::string body;
    std::vector<HTTPStream::Event> events;
    // Set by a failure as well as by a normal end, so a true run() means the exchange finished,
    // not that it succeeded.
    bool done = false;

    explicit Exchange(Ref<HTTPStream> s) : stream(std::move(s)) {
        // The callback captures this, so an exchange must stay at the same address for as long as
        // its stream can still deliver events.
        stream->setClient([this](HTTPStream::Event event) {
            events.push_back(event);
            if (event == HTTPStream::Event::HasBytesAvailable) {
                // Reads until the stream returns 0, so a body longer than 4096 bytes is gathered
                // in pieces and none waits for another event.
                std::uint8_t buffer[4096];
                while (size_t n = stream->read(buffer, sizeof buffer)) body.append(reinterpret_cast<char*>(buffer), n);
            }
            if (event == HTTPStream::Event::EndEncountered || event == HTTPStream::Event::ErrorOccurred) done = true;
        });
        stream->schedule(RunLoop::main(), DefaultRunLoopMode);
    }

    // Turns the loop in slices of at most 0.05 seconds, so the deadline is checked even when no
    // event comes. Returns false when the stream won't open or the deadline passes first.
    bool run(double seconds = 5) {
        if (!stream->open()) return false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done && std::chrono::steady_clock::now() < deadline) RunLoop::main().runMode(DefaultRunLoopMode, 0.05);
        return done;
    }
};

Ref<HTTPStream> get(const std::string& url) {
    return make<HTTPStream>(HTTPMessage::request("GET", *URL::parse(url)));
}

} // namespace

TEST(HTTPStream, ReadsHeadAndBodyAndReusesTheConnection) {
    TestHTTPServer server;
    server.route("/a", [](const RecordedRequest&) {
        Reply reply = Reply::text("hello");
        // The comma inside this value and the different case of the next name check that repeated
        // fields stay two values, neither joined nor split.
        reply.headers.add("Set-Cookie", "a=1, b");
        reply.headers.add("set-cookie", "c=2");
        return reply;
    });
    Exchange first(get(server.url("/a")));
    ASSERT_TRUE(first.run());
    EXPECT_EQ(first.body, "hello");
    const HTTPMessage* head = first.stream->responseHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->statusCode(), 200);
    EXPECT_EQ(head->statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(head->header("content-type"), "text/plain");
    EXPECT_EQ(head->headers().values("Set-Cookie"), (std::vector<std::string>{"a=1, b", "c=2"}));
    EXPECT_FALSE(first.stream->connectionWasReused());
    EXPECT_EQ(first.events.front(), HTTPStream::Event::OpenCompleted);
    EXPECT_EQ(first.events.back(), HTTPStream::Event::EndEncountered);

    Exchange second(get(server.url("/a")));
    ASSERT_TRUE(second.run());
    EXPECT_TRUE(second.stream->connectionWasReused());
    EXPECT_EQ(server.connectionCount(), 1);

    // The flag makes the stream pass over a connection it could reuse, so the server's count rises
    // from 1 to 2.
    Exchange third(get(server.url("/a")));
    third.stream->setShouldForceNewConnection(true);
    ASSERT_TRUE(third.run());
    EXPECT_FALSE(third.stream->connectionWasReused());
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(HTTPStream, SendsBodyWithoutExpectOrDefaultContentType) {
    TestHTTPServer server;
    server.route("/post", [](const RecordedRequest& r) { return Reply::text(r.body); });
    auto body = std::make_shared<Data>(Data{'x', '=', '1'});
    HTTPMessage message = HTTPMessage::request("PUT", *URL::parse(server.url("/post")));
    message.setHeader("Content-Length", "3");
    Exchange exchange(make<HTTPStream>(message, body));
    ASSERT_TRUE(exchange.run());
    EXPECT_EQ(exchange.body, "x=1");
    RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "PUT");
    EXPECT_FALSE(r.headers.contains("Expect"));
    EXPECT_FALSE(r.headers.contains("Content-Type"));
    EXPECT_EQ(r.headers["Content-Length"], "3");
    EXPECT_EQ(exchange.stream->bodyBytesWritten(), 3u);
}

TEST(HTTPStream, CloseBeforeTheHeadEndsIsALostConnection) {
    TestHTTPServer server;
    server.route("/cut", [](const RecordedRequest&) {
        Reply reply;
        // The text stops inside a field name, before the blank line that ends a head, so the 200
        // already sent must not count as a reply.
        reply.raw = "HTTP/1.1 200 OK\r\nContent-Le";
        return reply;
    });
    Exchange exchange(get(server.url("/cut")));
    ASSERT_TRUE(exchange.run());
    EXPECT_EQ(exchange.events.back(), HTTPStream::Event::ErrorOccurred);
    ASSERT_TRUE(exchange.stream->error());
    EXPECT_EQ(exchange.stream->error()->code(), static_cast<int>(HTTPStreamErrorKind::ConnectionLost))
        << exchange.stream->error()->description();
}

TEST(HTTPStream, AnOversizedHeadIsToldAsSuch) {
    TestHTTPServer server;
    server.route("/huge", [](const RecordedRequest&) {
        Reply reply;
        // 400 * 1024 makes one field of 409600 bytes. The error has to speak of the header and not
        // of memory.
        reply.raw = "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(400 * 1024, 'a') + "\r\n\r\n";
        return reply;
    });
    Exchange exchange(get(server.url("/huge")));
    ASSERT_TRUE(exchange.run(30));
    ASSERT_TRUE(exchange.stream->error());
    std::string text = exchange.stream->error()->localizedDescription();
    EXPECT_NE(text.find("header"), std::string::npos) << text;
    EXPECT_EQ(text.find("memory"), std::string::npos) << text;
}
