/*
 * Feeds literal HTTP replies to ANHTTPResponseParser and compares what it reports with the
 * expected list of events. The parser calls back into a Recorder, which turns each callback into
 * text, so one vector comparison checks the number, order and kind of outcomes. Most tests go
 * through parse(), which makes a fresh parser per input; the reset test drives its own parser
 * because it needs the parser to live on after a callback.
 */
#include "analytics/ANHTTPResponseParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zd {
namespace {

// Records what the parser reported, as text: "ok", "ok close", "error 503".
struct Recorder : ANHTTPResponseParser::Delegate {
    std::vector<std::string> events;
    void responseParsed(bool persistent) override { events.push_back(persistent ? "ok" : "ok close"); }
    void parseError(int status) override { events.push_back("error " + std::to_string(status)); }
};

// Cuts the bytes into chunks of `piece`, the last one shorter. With the default npos the first
// step moves `at` past any size, so the whole input goes in as one chunk. A piece of 0 would never
// advance.
std::vector<std::string> parse(const std::string& bytes, size_t piece = std::string::npos) {
    Recorder recorder;
    ANHTTPResponseParser parser(recorder);
    for (size_t at = 0; at < bytes.size(); at += piece)
        parser.parseResponse(bytes.data() + at, std::min(piece, bytes.size() - at));
    return recorder.events;
}

// The body is exactly the five bytes announced, so a reply appended to this one starts where the
// parser expects it.
const std::string Acknowledgement = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 5\r\n\r\nGIF89";

TEST(ResponseParser, RepliesSplitAnywhereParseAsWhole) {
    // The middle reply has no Content-Length and must count as having no body, or it would swallow
    // the third.
    const std::string three = Acknowledgement + "HTTP/1.1 200 OK\r\n\r\n" + Acknowledgement;
    const std::vector<std::string> expected = {"ok", "ok", "ok"};
    // The first reply is 63 bytes of head and 5 of body, so a piece of 64 ends one byte into the
    // body, while 1 and 2 split the line ends.
    for (size_t piece : {std::string::npos, size_t(1), size_t(2), size_t(7), size_t(64)})
        EXPECT_EQ(parse(three, piece), expected) << "pieces of " << piece;
}

TEST(ResponseParser, StatusAndHeadersDecideTheOutcome) {
    struct Case {
        std::string reply;
        std::vector<std::string> events;
    };
    // Twenty nines are more than an unsigned 64-bit integer can hold.
    const std::string big(20, '9');
    // HTTP/1.0 closes without being told to, and header names and values match in any case. The
    // 503 is followed by a good reply that must not be reported, as an error ends the reading.
    // Malformed replies are reported as 500 whatever status they carry. The long Connection value
    // is cut to "close-but-not-q", which is still not "close".
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", {"ok close"}},
        {"HTTP/1.1 200 OK\r\nconnection:\t CLOSE\r\n\r\n", {"ok close"}},
        {"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\n", {"ok"}},
        {"HTTP/1.1 503 Service Unavailable\r\n\r\n" + Acknowledgement, {"error 503"}},
        {"HTTP/1.1 200\r\n\r\n", {"error 500"}},
        {"HTTP/1.1 2x0 OK\r\n\r\n", {"error 500"}},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", {"error 500"}},
        {"HTTP/1.1 200 OK\r\nContent-Length: " + big + "\r\n\r\n", {"error 500"}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", {"error 500"}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n", {"error 500"}},
        // Names past 31 characters and values past 15 are cut, never read on.
        {"HTTP/1.1 200 OK\r\nContent-Length-But-Much-Longer-Than-That: 7\r\n\r\n", {"ok"}},
        {"HTTP/1.1 200 OK\r\nConnection: close-but-not-quite\r\n\r\n", {"ok"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.reply), c.events) << c.reply;
}

TEST(ResponseParser, ALineBeyondTheCapFailsTheReply) {
    // No line end ever comes, so the parser has to give up on length alone, and report it once.
    std::string endless = "HTTP/1.1 200 OK\r\nX-Padding: " + std::string(ANHTTPResponseParser::MaxLineLength, 'a');
    EXPECT_EQ(parse(endless, 1000), std::vector<std::string>{"error 500"});
    EXPECT_EQ(parse(std::string(ANHTTPResponseParser::MaxLineLength + 1, 'H')), std::vector<std::string>{"error 500"});
}

TEST(ResponseParser, ResetInsideACallbackStopsTheChunk) {
    struct Resetting : Recorder {
        // Set after construction, since the parser needs its delegate first.
        ANHTTPResponseParser* parser = nullptr;
        void responseParsed(bool persistent) override {
            Recorder::responseParsed(persistent);
            parser->reset();
        }
    } recorder;
    ANHTTPResponseParser parser(recorder);
    recorder.parser = &parser;
    std::string two = Acknowledgement + Acknowledgement;
    parser.parseResponse(two.data(), two.size());
    // The second reply was in the same chunk, and the reset drops it.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"ok"});
    parser.parseResponse(Acknowledgement.data(), Acknowledgement.size());
    EXPECT_EQ(recorder.events.size(), 2u) << "a reset parser reads the next reply";
}

} // namespace
} // namespace zd
