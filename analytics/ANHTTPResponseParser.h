// ANHTTPResponseParser: reads the collector's replies as they arrive, in
// pieces of any size, and tells its delegate of each one.
//
// A 200 reply is an acknowledgement (with whether the connection stays
// open); any other status, or a reply that breaks the parser's bounds, is a
// refusal, after which the rest of the connection's bytes are ignored until
// reset(). Only the current line is kept, never more than MaxLineLength
// bytes, and bodies are counted rather than stored, so a peer cannot make
// the parser hold more than one line whatever it sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

class ANHTTPResponseParser {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void responseParsed(bool persistentConnection) = 0;
        virtual void parseError(int statusCode) = 0;
    };

    static constexpr size_t MaxLineLength = 8192;
    static constexpr std::int64_t MaxContentLength = 1 << 20;
    // Header names and values are read up to these lengths.
    static constexpr size_t MaxNameLength = 31;
    static constexpr size_t MaxValueLength = 15;
    // The status reported for a reply the parser cannot read.
    static constexpr int MalformedReplyStatus = 500;

    // The delegate outlives the parser (it owns it).
    explicit ANHTTPResponseParser(Delegate& delegate) : delegate_(delegate) {}

    // Forgets a half-read reply; the connection's persistence stays as read.
    void reset();
    void parseResponse(const char* bytes, size_t length);

    bool persistentConnection() const { return persistentConnection_; }
    bool failed() const { return state_ == State::Failed; }

private:
    enum class State { StatusLine, Headers, Body, Failed };

    // Each returns false when it refused the reply.
    bool lineEnded();
    bool parseStatusLine(std::string_view line);
    bool parseHeader(std::string_view line);
    void complete();
    void refuse(int status);

    Delegate& delegate_;
    State state_ = State::StatusLine;
    std::string line_;
    std::int64_t contentLength_ = 0;
    std::int64_t bodyRead_ = 0;
    bool persistentConnection_ = true;
    // Bumped by reset(), so a delegate that resets from inside a callback
    // stops the chunk being parsed.
    std::uint64_t generation_ = 0;
};

} // namespace zd
